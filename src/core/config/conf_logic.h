// The configuration window's rules that need no widget: which parts of the window a
// flow refreshes or blanks (the modes), how a device's version is rated, the pairs of
// limits that must be in order before an image is saved or written, the extended
// addresses derived from the interface address, the example of the output page, the
// Information page's texts and the image as it goes to the device. The Qt window binds
// its controls to these; qorctl uses the same version rule.
#pragma once

#include "ROM.h"
#include "device_regs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qor {

// ---- Modes: pending refresh requests of the window's parts ----

enum TConfUIMode : std::uint8_t {
  CONF_UIMODE_IDLE = 0,   // nothing pending
  CONF_UIMODE_RESET = 1,  // show the part as empty and disable it
  CONF_UIMODE_UPDATE = 2, // show the part from the data and enable it
};

struct TConfUIModes {
  TConfUIMode InfFile = CONF_UIMODE_RESET;   // file half of the Information page
  TConfUIMode InfDevice = CONF_UIMODE_RESET; // device half of the Information page
  TConfUIMode PageOther = CONF_UIMODE_RESET; // the three parameter pages

  friend bool operator==(const TConfUIModes&, const TConfUIModes&) = default;
};

// Save, Write and Convert are usable unless both halves of the Information page are
// blank; the parameter pages unless they are.
bool ConfFileButtonsEnabled(const TConfUIModes& modes);
bool ConfPagesEnabled(const TConfUIModes& modes);

// After a file was opened or the image converted, by RM_Check_Ver of the image's
// version (2 newest, 1 older, 0 unsupported).
void ConfModesForImageVersion(TConfUIModes& modes, std::int32_t checkVer);

// The answer to the sensor module's version check (CONFIG_VER_*), with the modes it
// implies: a device that is read shows nothing of a file.
std::int32_t ConfModesForDevice(TConfUIModes& modes, std::uint8_t dpv, std::uint8_t ver,
                                std::uint8_t subver);

// ---- Values of the pages ----

// A parameter read whatever its type: value and limits as numbers.
struct TConfNumRec {
  TROMParamType Type = ROM_PARAM_TYPE_NONE;
  double Value = 0;
  double Min = 0;
  double Max = 0;
};
std::optional<TConfNumRec> ConfReadParam(const T_ROM_Module& rom, std::string_view name);
// Writes a number into a parameter of any type: a Float32 takes it as single precision,
// an integer parameter the low bits of its truncated value (the layout clamps after).
// False when the image has no such parameter.
bool ConfWriteParam(T_ROM_Module& rom, std::string_view name, double value);

// A Float32 parameter shown in an integer field: rounded to the nearest integer with
// halves to even, within the signed 32-bit range.
std::int32_t ConfRoundToInt(float value);

// The pairs of limits that must be in order (first < second) before an image is saved
// or written. Both names of a pair have the same type.
inline constexpr std::size_t ConfLimitPairCount = 7;
struct TConfLimitPair {
  const char* First;
  const char* Second;
};
inline constexpr std::array<TConfLimitPair, ConfLimitPairCount> ConfLimitPairs{{
    {"Calc_Dist_Min", "Calc_Dist_Max"},
    {"Out_Data_Min", "Out_Data_Max"},
    {"Int_IO_Value_Min", "Int_IO_Value_Max"},
    {"Int_IO_FM_Min", "Int_IO_FM_Max"},
    {"Int_IO_PWM_Min", "Int_IO_PWM_Max"},
    {"Int_AO_Value_Min", "Int_AO_Value_Max"},
    {"Int_AO_Volt_Min", "Int_AO_Volt_Max"},
}};

// For each pair, whether it is in order. Integer parameters compare unsigned, the
// others as floating point; a value that cannot be read counts as 0.
std::array<bool, ConfLimitPairCount> ConfCheckPairs(const T_ROM_Module& rom);
bool ConfPairsInOrder(const std::array<bool, ConfLimitPairCount>& pairs);

// Derives the five extended addresses of the compatible protocol from Int_OP_Address a:
// 251 - 5a and the four after it while that lies above a; otherwise the extension is
// switched off. An image without these parameters is left alone.
void ConfUpdateExtAddresses(T_ROM_Module& rom);

// The output value of the example on the output page for the measured value x, by the
// conversion type c (bit 0: polynomial K0 + K1 x; bit 1: relative to Min..Max in
// percent). None for a type the device does not know.
std::optional<double> ConfExampleOutput(std::int32_t c, double x, float k0, float k1, float min,
                                        float max);

// ---- What the pages show for the image's modes ----
// A value the device does not know changes nothing on the page: every answer below is
// none (or holds nones) for it, and the widgets keep what they showed.

// Measurement page. Speed mode 0 (a liquid from the list) shows the liquid list, modes
// 1 and 2 (polynomial, table) the characteristic button instead.
std::optional<bool> ConfSpeedLiquidListShown(std::int32_t speedMode);
// The text ID of the label of the distance maximum: the distance for tank type 0, the
// inner diameter for type 1; none for another type.
const char* ConfDistMaxLabelId(std::int32_t tankType);
// The volume characteristic's button works for volume modes 1 and 2.
bool ConfVolDataEnabled(std::int32_t volMode);

// Output data page, by the conversion type (0..3): the factor fields (bit 0) and the
// minimum and maximum fields (bit 1).
struct TConfDataFields {
  bool Factors = false;
  bool Range = false;
  friend bool operator==(const TConfDataFields&, const TConfDataFields&) = default;
};
std::optional<TConfDataFields> ConfDataFields(std::int32_t convType);

// Interface page, by the interface mode (0 none, 1 RS-485, 2 impulse out, 3 analog out)
// and the impulse mode (1 FM, 2 PWM).
struct TConfIntGroups {
  bool Rs485 = false;    // the serial line, Modbus and compatible-protocol groups
  bool Impulse = false;  // the impulse-out group
  bool ErrorOut = false; // the error-indication group
  bool Analog = false;   // the analog-out group
  // The FM and PWM rows of the impulse group, and their error rows in the error group.
  std::optional<bool> FMRows, FMErrorRow, PWMRows, PWMErrorRow;
  friend bool operator==(const TConfIntGroups&, const TConfIntGroups&) = default;
};
std::optional<TConfIntGroups> ConfIntGroups(std::int32_t intMode, std::int32_t ioMode);

// ---- Information page ----

// The three lines of the file half: name without folder, layout version, checksum.
// `blank` gives each label with ": -". None when no file information is open.
std::array<std::string, 3> ConfFileInfoBlank(std::uint32_t lang);
std::optional<std::array<std::string, 3>> ConfFileInfoText(const T_ROM_Module& rom,
                                                           std::uint32_t lang);

// The device half: serial number, firmware, configuration. The serial number is none
// when the device has not set one (its first byte is zero); it ends at its first zero.
struct TConfDeviceInfo {
  std::optional<std::string> SerialNumber;
  std::string Firmware;
  std::string Config;
};
TConfDeviceInfo ConfDeviceInfoBlank(std::uint32_t lang);
TConfDeviceInfo ConfDeviceInfoText(const T_RAM_Control& control, const T_RAM_Ext& ext,
                                   std::uint32_t lang);

// "dd.mm.yyyy hh:mm:ss" of seconds since 1970 in universal time; "-" for 0.
std::string ConfTimeStr(std::uint32_t seconds);

// ---- The image that goes to the device ----

// A copy of the image with its checksum bytes brought up to date: edits on the pages
// change the parameters but not the checksum that came with the last load, and the
// device stores what it is sent.
void ConfImageForDevice(const T_ROM_Module& rom, TROMMemRef page);

} // namespace qor
