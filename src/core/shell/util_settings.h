// The settings store: everything the utility remembers between runs, in two plain
// records (general settings and oscilloscope settings), loaded from and saved to the
// current user's registry through a backend (registry.h). The launcher owns the one
// store of the program; windows work on copies of the records.
#pragma once

#include "registry.h"
#include "settings_types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qor {

// The baud rates the settings dialog offers for COMBaudrate, in its order (qorctl scan
// tries the same ones).
inline constexpr std::array<std::int32_t, 9> UtilBaudRates{1200,  2400,  4800,  9600,  14400,
                                                           19200, 38400, 57600, 115200};

// COMPort's value for the network gateway of NetPort.
inline constexpr std::string_view UtilNetPortChoice = "NET";

struct TUtilGenSettings {
  std::int32_t Lang = 0;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::string COMPort; // at most 6 characters, such as "COM1"
  std::int32_t COMBaudrate = 0;
  std::uint8_t MBAddress = 0;
  // The line: whether it echoes every request (0 no, 1 yes, 2 find out), and the
  // kernel's RS-485 mode with the delays of the transmitter around a request (ms).
  std::int32_t COMEcho = 0;
  bool COMRS485 = false;
  std::int32_t COMRS485DelayBefore = 0;
  std::int32_t COMRS485DelayAfter = 0;
  // The pace of the sensor operations: 0 the line's (the next command as soon as the
  // line allows), 1 one command per 100 ms tick; any other value is the line's.
  std::int32_t COMPace = 0;
  // The configuration window's write: save the sensor's memory as a data file in
  // ConfBackupDir before, and read it back and compare after.
  bool ConfBackupEn = false;
  bool ConfVerifyEn = false;
  std::string ConfBackupDir{};
  // The network gateway (tcp://HOST:PORT or rtu+tcp://HOST:PORT) that stands for the
  // port while COMPort is UtilNetPortChoice.
  std::string NetPort{};

  bool operator==(const TUtilGenSettings&) const = default;
};

// The port the settings name: COMPort, or NetPort for the network gateway.
inline std::string UtilLinePortName(const TUtilGenSettings& gen) {
  return gen.COMPort == UtilNetPortChoice ? gen.NetPort : gen.COMPort;
}

struct TUtilOscFormSettings {
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  bool operator==(const TUtilOscFormSettings&) const = default;
};

struct TUtilSettings {
  TUtilGenSettings Gen;
  TUtilOscFormSettings OscForm;

  bool operator==(const TUtilSettings&) const = default;
};

// One display profile of the oscilloscope panel.
struct TOscProfile {
  std::string Name;       // at most 32 characters
  std::uint8_t GType = 0; // 0 line, 1 filled area
  TColor LineColor = 0;
  TColor Line2Color = 0;
  TColor BackColor = 0;
  TColor AxesColor = 0;
  TColor GridColor = 0;
  TColor PointerColor = 0;
  TColor MarkerColor = 0;
  std::uint8_t LineWidth = 0;
  std::uint8_t LineAverPoints = 0;
  std::uint8_t Line2Width = 0;
  bool Line2En = false;
  bool PointerEn = false;
  std::uint8_t PointerWidth = 0;
  bool MarkerEn = false;
  std::uint8_t MarkerWidth = 0;
  std::uint8_t IndFontSize = 0;
  double YMin = 0.0;
  double YMax = 0.0;
  bool AxisXDistEn = false;
  std::uint8_t AxisXDistOffset = 0;
  TConvDataEn MeasInd;
  TOscControlData Ctr;

  bool operator==(const TOscProfile&) const = default;
};

inline constexpr std::int32_t OscProfSlots = 5;

struct TOscGenSettings {
  std::int32_t ProfCount = 0;
  std::int32_t ProfIndex = 0;
  std::array<TOscProfile, OscProfSlots> Prof{};

  bool operator==(const TOscGenSettings&) const = default;
};

struct TOscIncSettings {
  std::int32_t Size = 0;
  TColor BackColor = 0;
  TColor AxesColor = 0;
  TColor CursorColor = 0;
  TColor ReverseCursorColor = 0;
  TColor DirectionColor = 0;

  bool operator==(const TOscIncSettings&) const = default;
};

struct TOscNoiseSettings {
  TColor PrevColor = 0;
  TColor NewColor = 0;
  std::uint8_t HorWidth = 0;
  std::uint8_t PrevWidth = 0;
  std::uint8_t NewWidth = 0;
  std::uint8_t EditPSize = 0;

  bool operator==(const TOscNoiseSettings&) const = default;
};

struct TOscSettings {
  TOscGenSettings Osc;
  TOscIncSettings Inc;
  TOscNoiseSettings Noise;
  TColor RefColor = 0; // the reference echo drawn under the live envelope

  bool operator==(const TOscSettings&) const = default;
};

// ProfCount and ProfIndex are kept as stored, whatever they hold; these give the
// numbers that are safe to use with the five slots of Prof.
// The profiles in use: ProfCount limited to 0..5.
std::int32_t OscProfilesInUse(const TOscGenSettings& osc);
// ProfIndex when it names a profile in use, else 0.
std::int32_t OscCurrentProfile(const TOscGenSettings& osc);

// The records as a first start leaves them: every value at its default.
TUtilSettings DefaultUtilSettings();
TOscSettings DefaultOscSettings();

// Cuts a UTF-8 text to at most maxChars characters, never inside a character.
std::string CutToChars(std::string_view text, std::size_t maxChars);

class TUtilitySettingsModule {
public:
  // The current user's settings file (config_dir.h).
  TUtilitySettingsModule();
  explicit TUtilitySettingsModule(const std::filesystem::path& settingsFile);
  explicit TUtilitySettingsModule(std::unique_ptr<IRegistry> registry);

  TUtilSettings FUtilStn;
  TOscSettings FOscStn;

  // Fills both records from the registry, writing the default of every missing
  // value first. A value of the wrong kind takes its default, the load goes on with
  // the values after it, and at the end ERegistryError names the first such value
  // (and how many more there were); the records are then complete. When the registry
  // cannot be reached at all, the records hold the defaults and the error is thrown.
  void LoadReg();
  // Writes both records; ERegistryError when the registry cannot be written (the
  // stored settings then stay as they were).
  void SaveReg();

  // What the backend found about the store itself during loading (a damaged file
  // set aside); empty when there is nothing to tell.
  TSettingsMessage LoadWarning() const { return FReg->Warning(); }

  IRegistry& Registry() { return *FReg; }

private:
  std::unique_ptr<IRegistry> FReg;
};

} // namespace qor
