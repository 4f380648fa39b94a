// The sensor's holding registers and the byte layout of every block that crosses the
// line, in both directions. The sensor module decodes what the device sends and
// encodes what it writes; the simulated sensor does the reverse with the same
// functions, so the two sides share one definition of every layout.
//
// A block is a stream of bytes carried by consecutive registers: byte k of a block
// that starts at register R travels in register R + k div 2, as its high byte when k
// is even. On the line the bytes therefore appear in stream order, and the data of a
// read answer (function 3) is the block's stream as it stands. Numbers inside a
// stream are little-endian; reals are IEEE 754 single precision.
//
// Decoders that take bytes from outside check their length first and change nothing
// when the bytes do not form a whole block; fixed-size views cannot be misread.
#pragma once

#include "ROM_Basic.h"
#include "accel_calib.h"
#include "osc_data.h"
#include "osc_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace qor {

// ---- Registers and block sizes (sizes in bytes) ----

inline constexpr std::uint16_t RAM_CONTROL_REG = 0; // control block, read
inline constexpr std::uint16_t RAM_CONTROL_REG_COUNT = 16;
inline constexpr std::size_t RAM_CONTROL_SIZE = 32;
inline constexpr std::uint16_t RAM_COMMAND_REG = 7; // command register, inside the control block

inline constexpr std::uint16_t RAM_DATA_REG = 16; // data block, read
inline constexpr std::uint16_t RAM_DATA_REG_COUNT = 16;
inline constexpr std::size_t RAM_DATA_SIZE = 32;

inline constexpr std::uint16_t DAC_TEST_REG = 100; // DAC test block, written
inline constexpr std::uint16_t DAC_TEST_REG_COUNT = 6;
inline constexpr std::size_t DAC_TEST_SIZE = 12;

inline constexpr std::uint16_t RAM_EXT_REG = 200; // extended block, read
inline constexpr std::uint16_t RAM_EXT_REG_COUNT = 48;
inline constexpr std::size_t RAM_EXT_SIZE = 96;

inline constexpr std::uint16_t PASSWORD_REG = 232; // password, written (inside the extended block)
inline constexpr std::uint16_t PASSWORD_REG_COUNT = 16;
inline constexpr std::size_t PASSWORD_SIZE = 32;

inline constexpr std::uint16_t AS_DATA_REG = 280; // accelerometer data, written
inline constexpr std::uint16_t AS_DATA_REG_COUNT = 8;
inline constexpr std::size_t AS_DATA_SIZE = 16;

// The authorization command goes to the command register and the two after it.
inline constexpr std::uint16_t AUTH_REG = RAM_COMMAND_REG;
inline constexpr std::uint16_t AUTH_REG_COUNT = 3;
inline constexpr std::size_t AUTH_SIZE = 6;

// Configuration memory: 16 pages of 64 bytes in registers 8000 to 8511.
inline constexpr std::uint16_t ROM_PAGE_REG = 8000;
inline constexpr std::size_t ROM_PAGE_SIZE = 64;
inline constexpr std::size_t ROM_PAGE_COUNT = 16;
inline constexpr std::uint16_t ROM_PAGE_REG_COUNT = ROM_PAGE_SIZE / 2;
inline constexpr std::size_t ROM_WORD_COUNT = ROM_MEM_SIZE / 2;
static_assert(ROM_PAGE_SIZE * ROM_PAGE_COUNT == ROM_MEM_SIZE);

// Oscilloscope exchange (function 100): the request's payload and the reply's.
inline constexpr std::size_t OSC_REQUEST_SIZE = 5;
inline constexpr std::size_t OSC_REPLY_SIZE = 460;
inline constexpr std::size_t OSC_REPLY_TABLE_SIZE = 60;
inline constexpr std::size_t OSC_REPLY_SAMPLES = 200;
static_assert(OSC_REPLY_TABLE_SIZE + 2 * OSC_REPLY_SAMPLES == OSC_REPLY_SIZE);
static_assert(OSC_REPLY_SAMPLES <= OscADCMax);

// ---- Values of the control block that the sensor module acts on ----

inline constexpr std::uint8_t RAM_AUTH_GRANTED = 0;  // Auth_Status: access granted
inline constexpr std::uint8_t RAM_AUTH_PASSWORD = 2; // Auth_Status: a password is required
inline constexpr std::uint8_t RAM_STATUS_FAILED = 0; // Status: the last command failed
inline constexpr std::uint8_t RAM_STATUS_CONFIG = 3; // Status: configuration state
inline constexpr std::uint8_t RAM_ERROR_AUTH = 2;    // Error when Status is 0
inline constexpr std::uint8_t RAM_ERROR_AS_DATA = 4; // Error when Status is 0
// Status 1, 2 or 3: a device is there and answering.
constexpr bool RAM_Status_Present(std::uint8_t status) {
  return status >= 1 && status <= 3;
}

// ---- Records ----

struct T_RAM_Control {
  std::uint8_t DPV = 0;
  std::array<std::uint8_t, 5> Main_ID{}; // [2] nonzero: [3], [4] are the firmware version
  std::uint8_t Auth_Status = 0;
  std::array<std::uint8_t, 5> Config_ID{}; // [0..2] kind, [3] layout version, [4] subversion
  std::uint8_t Status = 0;
  std::uint8_t Error = 0;
  std::uint16_t Command = 0;
  std::uint8_t Board_Ver = 0;
  std::uint8_t Board_Mod = 0;
  friend bool operator==(const T_RAM_Control&, const T_RAM_Control&) = default;
};
static_assert(sizeof(T_RAM_Control) == 18);
static_assert(offsetof(T_RAM_Control, Command) == 14);

struct T_RAM_Data {
  std::uint8_t USS_Status = 0;
  float USS_Temperature = 0;
  float USS_Time = 0;
  float USS_Level = 0;
  float USS_Volume = 0;
  friend bool operator==(const T_RAM_Data&, const T_RAM_Data&) = default;
};
static_assert(sizeof(T_RAM_Data) == 20);
static_assert(offsetof(T_RAM_Data, USS_Temperature) == 4);

struct T_RAM {
  T_RAM_Control Control;
  T_RAM_Data Data;
  friend bool operator==(const T_RAM&, const T_RAM&) = default;
};

struct T_RAM_Ext {
  std::array<char, 20> Dev_SN{}; // the serial number as text, zero-padded by the device
  std::uint16_t FW_Cnt = 0;      // firmware writes
  std::uint32_t FW_Time = 0;     // firmware time, seconds since 1970
  std::uint16_t CF_Cnt = 0;      // configuration writes
  std::uint32_t CF_Time = 0;     // configuration time, seconds since 1970
  // Never filled by a read: what the sensor module last meant to write.
  std::array<std::uint8_t, PASSWORD_SIZE> Password{};
  std::array<std::uint8_t, AS_DATA_SIZE> AS_Data{};
  friend bool operator==(const T_RAM_Ext&, const T_RAM_Ext&) = default;
};

// ---- Commands (register 7): the code travels in the high byte ----

// Scoped, so that the names stay those of the sensor module's commands without
// colliding with its TSMCommand.
enum class TRAMCommand : std::uint8_t {
  cm_SM_Cmd_Write_ROM = 1,     // store the configuration pages written before
  cm_SM_Cmd_Restart = 2,       // restart
  cm_SM_Cmd_Config = 3,        // enter the configuration state
  cm_SM_Cmd_Osc_Start = 4,     // start the oscilloscope mode
  cm_SM_Cmd_Reload_ROM = 6,    // reload the configuration memory before it is read
  cm_SM_Cmd_Auth = 7,          // authorize with the password written before (with the time)
  cm_SM_Cmd_Write_AS_Data = 9, // store the accelerometer data written before
};

// The value written to the command register: code x 256.
constexpr std::uint16_t RAM_Command_Value(TRAMCommand cmd) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(cmd) << 8);
}
// The command a register value stands for: a known code in the high byte and 0 in
// the low byte; anything else is no command.
std::optional<TRAMCommand> RAM_Command_From_Value(std::uint16_t value);

// ---- Register streams ----

// Puts a stream into register values (byte k into value k div 2, high byte when k is
// even; an odd last byte leaves a zero low byte). Writes no more values than regs
// holds and returns how many it wrote.
std::size_t Stream_To_Regs(std::span<const std::uint8_t> stream, std::span<std::uint16_t> regs);
// The reverse: writes no more bytes than stream holds and returns how many it wrote.
std::size_t Regs_To_Stream(std::span<const std::uint16_t> regs, std::span<std::uint8_t> stream);

// A whole block as the register values of a multiple write (function 16).
template <std::size_t N>
std::array<std::uint16_t, N / 2> Block_Regs(const std::array<std::uint8_t, N>& block) {
  static_assert(N % 2 == 0, "a block fills whole registers");
  std::array<std::uint16_t, N / 2> regs{};
  Stream_To_Regs(block, regs);
  return regs;
}

// What a decoder made of the bytes it was given.
enum TBlockResult : std::uint8_t {
  br_Ok,         // decoded; the target holds the new values
  br_Short,      // fewer bytes than the block needs; the target is unchanged
  br_Byte_Count, // a read answer whose byte count does not match the registers asked
                 // for; the target is unchanged
  br_Range,      // a page number beyond the configuration memory; nothing is changed
};

// The block carried by the answer to a read of regCount registers (function 3): the
// answer is the byte count followed by the register values. Bytes after the block are
// not looked at (the Modbus layer checked the frame up to its expected length).
TBlockResult Read_Answer_Block(std::span<const std::uint8_t> answer, std::uint16_t regCount,
                               std::span<const std::uint8_t>& block);

// ---- Control, data and extended blocks (read by the sensor module) ----

T_RAM_Control RAM_Control_Decode(std::span<const std::uint8_t, RAM_CONTROL_SIZE> block);
// The unused bytes are zero.
std::array<std::uint8_t, RAM_CONTROL_SIZE> RAM_Control_Encode(const T_RAM_Control& control);

T_RAM_Data RAM_Data_Decode(std::span<const std::uint8_t, RAM_DATA_SIZE> block);
std::array<std::uint8_t, RAM_DATA_SIZE> RAM_Data_Encode(const T_RAM_Data& data);

// Fills the fields the block carries; Password and AS_Data keep their values.
void RAM_Ext_Decode(std::span<const std::uint8_t, RAM_EXT_SIZE> block, T_RAM_Ext& ext);
// Bytes 32 to 95 are zero: the password area of a read never shows the password.
std::array<std::uint8_t, RAM_EXT_SIZE> RAM_Ext_Encode(const T_RAM_Ext& ext);

// From the answer of the block's read (what OnMBAnswer hands over for function 3).
TBlockResult RAM_Control_Read(std::span<const std::uint8_t> answer, T_RAM_Control& control);
TBlockResult RAM_Data_Read(std::span<const std::uint8_t> answer, T_RAM_Data& data);
TBlockResult RAM_Ext_Read(std::span<const std::uint8_t> answer, T_RAM_Ext& ext);

// ---- Configuration memory ----

// First register of page (0 to 15): 8000 + 32 x page.
constexpr std::uint16_t ROM_Page_Reg(std::size_t page) {
  return static_cast<std::uint16_t>(ROM_PAGE_REG + ROM_PAGE_REG_COUNT * page);
}
// The image as 512 register values (byte 2i high, 2i+1 low of value i); page p is
// values 32p to 32p+31.
std::array<std::uint16_t, ROM_WORD_COUNT> ROM_Words(TROMMemView image);
// Stores the answer to the read of a page into the image at 64 x page.
TBlockResult ROM_Page_Read(std::span<const std::uint8_t> answer, std::size_t page,
                           TROMMemRef image);

// ---- Blocks the sensor module writes ----

// Local date and time as seconds since 1970-01-01 00:00, counted without any time-zone
// conversion (the wall clock read as if it were UTC): what the device takes as "now".
// Injectable, so that tests fix the time.
using TWallClock = std::function<std::int64_t()>;
std::int64_t Local_Time_Seconds();
// Seconds since 1970 of a broken-down date and time (normalized fields) read as UTC.
std::int64_t Wall_Clock_Seconds(const std::tm& t);

// Authorization command: 0x07, 0x00, then the low 32 bits of the time, little-endian.
std::array<std::uint8_t, AUTH_SIZE> Auth_Block(std::int64_t localSeconds);
// The time of an authorization command, or nothing when it is not one.
std::optional<std::uint32_t> Auth_Block_Time(std::span<const std::uint8_t, AUTH_SIZE> block);

// The password's characters (UTF-8) in order, the low 8 bits of each, cut to 32
// characters and filled with zero bytes. A byte that does not start a valid UTF-8
// sequence counts as one character of its own.
std::array<std::uint8_t, PASSWORD_SIZE> Password_Block(std::string_view password);

// Four singles, little-endian: zero angles X, Y, Z and the direction, in radians.
std::array<std::uint8_t, AS_DATA_SIZE> AS_Data_Block(const TCalibData& radians);
TCalibData AS_Data_Calib(std::span<const std::uint8_t, AS_DATA_SIZE> block);

// LowLevel (little-endian), PointsCount, Step, Points_X[0..6], 0.
std::array<std::uint8_t, DAC_TEST_SIZE> DAC_Test_Block(const TDACTestData& data);
TDACTestData DAC_Test_Decode(std::span<const std::uint8_t, DAC_TEST_SIZE> block);

// ---- Oscilloscope exchange (function 100) ----

// Period, Offset (low, high), Power, DAC mode: the low bits of each, as the device
// takes them.
std::array<std::uint8_t, OSC_REQUEST_SIZE> Osc_Request_Block(const TOscControlData& control,
                                                             std::int32_t dacMode);
void Osc_Request_Decode(std::span<const std::uint8_t, OSC_REQUEST_SIZE> block,
                        TOscControlData& control, std::int32_t& dacMode);

// The reply's 460 payload bytes into a frame: the value table, 200 samples (ADC.Size
// 200; the samples beyond are left as they are) and the engineering values converted
// from the table, so that the frame handed on is whole. Bytes after the 460 are not
// looked at; fewer leave the frame unchanged.
TBlockResult Osc_Reply_Decode(std::span<const std::uint8_t> payload, TOscMeasData& frame);
// The reply's payload for a frame: its table and the first 200 samples (those beyond
// ADC.Size are 0; each sample is limited to 0 to 65535).
std::array<std::uint8_t, OSC_REPLY_SIZE> Osc_Reply_Block(const TOscMeasData& frame);

} // namespace qor
