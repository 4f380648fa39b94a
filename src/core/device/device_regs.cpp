/*
 * Converts between the sensor's register blocks and typed records. Little-endian helpers read and
 * write numbers at fixed offsets. Stream_To_Regs and Regs_To_Stream map byte streams onto register
 * values. Read_Answer_Block checks a function-3 answer's byte count and length before each *_Read
 * function hands the block to its decoder. Every encoder has a decoder over the same offsets, so a
 * record passed through both keeps the fields its block carries. The password, authorization,
 * accelerometer, DAC test and oscilloscope blocks are built here, and the clock helpers give the
 * time that authorization carries; nothing is kept between calls.
 */
#include "device_regs.h"

#include <algorithm>
#include <bit>
#include <chrono>

namespace qor {

namespace {

// Little-endian readers and writers over a stream; the callers' fixed-size views
// guarantee the offsets.
std::uint16_t GetU16(const std::uint8_t* p) {
  // p[0] is the low byte: {0x34, 0x12} reads as 0x1234.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened to 32 bits before its shift, so p[3] << 24 cannot overflow a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
float GetF32(const std::uint8_t* p) {
  // The 32 bits become the float's bit pattern with no numeric conversion; PutF32 is the inverse.
  return std::bit_cast<float>(GetU32(p));
}

void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    p[k] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}
void PutF32(std::uint8_t* p, float v) {
  PutU32(p, std::bit_cast<std::uint32_t>(v));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before. Worked:
  // 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 x 146097 + 135080 - 719468
  // = 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Length of the UTF-8 sequence that starts at s[i], or 0 when none does.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  if (lead < 0x80)
    return 1;
  // 0xC0, 0xC1, 0xF5 and above, and the continuation bytes 0x80 to 0xBF start no sequence and give
  // 0.
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4;
  else
    return 0;
  // A sequence cut off by the end of s gives 0, so callers may read up to s[i + n - 1].
  if (i + n > s.size())
    return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
      return 0;
  return n;
}

} // namespace

std::optional<TRAMCommand> RAM_Command_From_Value(std::uint16_t value) {
  // A nonzero low byte means no command: 0x0701 gives nothing, 0x0700 gives cm_SM_Cmd_Auth.
  if ((value & 0xFF) != 0)
    return std::nullopt;
  // Only the enumerators' codes pass; 0, 5, 8 and anything above 9 give nothing.
  switch (value >> 8) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 6:
  case 7:
  case 9:
    return static_cast<TRAMCommand>(value >> 8);
  default:
    return std::nullopt;
  }
}

std::size_t Stream_To_Regs(std::span<const std::uint8_t> stream, std::span<std::uint16_t> regs) {
  // Rounds up so an odd last byte still gets a register: 3 bytes give 2 values, the second with a
  // zero low byte, unless regs holds fewer.
  const std::size_t n = std::min((stream.size() + 1) / 2, regs.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t hi = stream[2 * i];
    const std::uint8_t lo = 2 * i + 1 < stream.size() ? stream[2 * i + 1] : 0;
    regs[i] = static_cast<std::uint16_t>((hi << 8) | lo);
  }
  return n;
}

std::size_t Regs_To_Stream(std::span<const std::uint16_t> regs, std::span<std::uint8_t> stream) {
  // Counts bytes, so a stream of odd length takes only the high byte of the last register it
  // reaches.
  const std::size_t n = std::min(regs.size() * 2, stream.size());
  for (std::size_t k = 0; k < n; ++k)
    stream[k] = static_cast<std::uint8_t>(k % 2 == 0 ? regs[k / 2] >> 8 : regs[k / 2] & 0xFF);
  return n;
}

TBlockResult Read_Answer_Block(std::span<const std::uint8_t> answer, std::uint16_t regCount,
                               std::span<const std::uint8_t>& block) {
  const std::size_t size = 2u * regCount;
  if (answer.empty())
    return br_Short;
  // The count is checked before the length, so a short answer with the wrong count reports
  // br_Byte_Count.
  if (answer[0] != size)
    return br_Byte_Count;
  if (answer.size() < 1 + size)
    return br_Short;
  // block views answer's own bytes after the count byte and is valid only while answer's storage
  // lives.
  block = answer.subspan(1, size);
  return br_Ok;
}

T_RAM_Control RAM_Control_Decode(std::span<const std::uint8_t, RAM_CONTROL_SIZE> block) {
  const std::uint8_t* b = block.data();
  T_RAM_Control c;
  c.DPV = b[0];
  std::copy_n(b + 1, 5, c.Main_ID.begin());
  c.Auth_Status = b[6];
  std::copy_n(b + 7, 5, c.Config_ID.begin());
  c.Status = b[12];
  c.Error = b[13];
  // Bytes 14 and 15, the stream of register 7, are read little-endian; bytes 16 to 19 and 22 to 31
  // are skipped.
  c.Command = GetU16(b + 14);
  c.Board_Ver = b[20];
  c.Board_Mod = b[21];
  return c;
}

std::array<std::uint8_t, RAM_CONTROL_SIZE> RAM_Control_Encode(const T_RAM_Control& c) {
  // out{} zeroes the bytes no field writes, so encoding then decoding returns the same record.
  std::array<std::uint8_t, RAM_CONTROL_SIZE> out{};
  std::uint8_t* b = out.data();
  b[0] = c.DPV;
  std::copy(c.Main_ID.begin(), c.Main_ID.end(), b + 1);
  b[6] = c.Auth_Status;
  std::copy(c.Config_ID.begin(), c.Config_ID.end(), b + 7);
  b[12] = c.Status;
  b[13] = c.Error;
  PutU16(b + 14, c.Command);
  b[20] = c.Board_Ver;
  b[21] = c.Board_Mod;
  return out;
}

T_RAM_Data RAM_Data_Decode(std::span<const std::uint8_t, RAM_DATA_SIZE> block) {
  const std::uint8_t* b = block.data();
  T_RAM_Data d;
  d.USS_Status = b[0];
  // The floats start at the odd offset 1, so each is assembled byte by byte; bytes 17 to 31 are
  // not used.
  d.USS_Temperature = GetF32(b + 1);
  d.USS_Time = GetF32(b + 5);
  d.USS_Level = GetF32(b + 9);
  d.USS_Volume = GetF32(b + 13);
  return d;
}

std::array<std::uint8_t, RAM_DATA_SIZE> RAM_Data_Encode(const T_RAM_Data& d) {
  std::array<std::uint8_t, RAM_DATA_SIZE> out{};
  std::uint8_t* b = out.data();
  b[0] = d.USS_Status;
  PutF32(b + 1, d.USS_Temperature);
  PutF32(b + 5, d.USS_Time);
  PutF32(b + 9, d.USS_Level);
  PutF32(b + 13, d.USS_Volume);
  return out;
}

void RAM_Ext_Decode(std::span<const std::uint8_t, RAM_EXT_SIZE> block, T_RAM_Ext& e) {
  const std::uint8_t* b = block.data();
  // All 20 bytes are copied as they stand, with no terminator added.
  std::transform(b, b + e.Dev_SN.size(), e.Dev_SN.begin(),
                 [](std::uint8_t x) { return static_cast<char>(x); });
  e.FW_Cnt = GetU16(b + 20);
  e.FW_Time = GetU32(b + 22);
  e.CF_Cnt = GetU16(b + 26);
  e.CF_Time = GetU32(b + 28);
}

std::array<std::uint8_t, RAM_EXT_SIZE> RAM_Ext_Encode(const T_RAM_Ext& e) {
  std::array<std::uint8_t, RAM_EXT_SIZE> out{};
  std::uint8_t* b = out.data();
  std::transform(e.Dev_SN.begin(), e.Dev_SN.end(), b,
                 [](char x) { return static_cast<std::uint8_t>(x); });
  PutU16(b + 20, e.FW_Cnt);
  PutU32(b + 22, e.FW_Time);
  PutU16(b + 26, e.CF_Cnt);
  PutU32(b + 28, e.CF_Time);
  return out;
}

TBlockResult RAM_Control_Read(std::span<const std::uint8_t> answer, T_RAM_Control& control) {
  std::span<const std::uint8_t> block;
  // On br_Ok the block holds exactly 2 x 16 = 32 bytes, RAM_CONTROL_SIZE, so first<>() fits; on
  // any other result control is untouched.
  const TBlockResult r = Read_Answer_Block(answer, RAM_CONTROL_REG_COUNT, block);
  if (r == br_Ok)
    control = RAM_Control_Decode(block.first<RAM_CONTROL_SIZE>());
  return r;
}

TBlockResult RAM_Data_Read(std::span<const std::uint8_t> answer, T_RAM_Data& data) {
  std::span<const std::uint8_t> block;
  const TBlockResult r = Read_Answer_Block(answer, RAM_DATA_REG_COUNT, block);
  if (r == br_Ok)
    data = RAM_Data_Decode(block.first<RAM_DATA_SIZE>());
  return r;
}

TBlockResult RAM_Ext_Read(std::span<const std::uint8_t> answer, T_RAM_Ext& ext) {
  std::span<const std::uint8_t> block;
  const TBlockResult r = Read_Answer_Block(answer, RAM_EXT_REG_COUNT, block);
  // 48 registers give the 96-byte block; only the fields it carries are overwritten.
  if (r == br_Ok)
    RAM_Ext_Decode(block.first<RAM_EXT_SIZE>(), ext);
  return r;
}

std::array<std::uint16_t, ROM_WORD_COUNT> ROM_Words(TROMMemView image) {
  std::array<std::uint16_t, ROM_WORD_COUNT> words{};
  Stream_To_Regs(image, words);
  return words;
}

TBlockResult ROM_Page_Read(std::span<const std::uint8_t> answer, std::size_t page,
                           TROMMemRef image) {
  // The page is checked before the answer, so an out-of-range page reports br_Range whatever the
  // answer holds.
  if (page >= ROM_PAGE_COUNT)
    return br_Range;
  std::span<const std::uint8_t> block;
  const TBlockResult r = Read_Answer_Block(answer, ROM_PAGE_REG_COUNT, block);
  if (r == br_Ok)
    std::copy(block.begin(), block.end(), image.begin() + ROM_PAGE_SIZE * page);
  return r;
}

std::int64_t Wall_Clock_Seconds(const std::tm& t) {
  // tm_year counts from 1900 and tm_mon from 0. Worked: 1970-01-02 01:00:00 gives 1 day, so 86400
  // + 3600 = 90000.
  const std::int64_t days =
      DaysFromCivil(static_cast<std::int64_t>(t.tm_year) + 1900,
                    static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday));
  return days * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

std::int64_t Local_Time_Seconds() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr)
    return static_cast<std::int64_t>(now); // no local time known: the device gets UTC
  // The local wall clock is counted as if it were UTC, so the zone offset and daylight saving are
  // part of the value.
  return Wall_Clock_Seconds(local);
}

std::array<std::uint8_t, AUTH_SIZE> Auth_Block(std::int64_t localSeconds) {
  std::array<std::uint8_t, AUTH_SIZE> out{};
  // Byte 0 is the high byte of register 7 and byte 1 its low byte, so that register holds
  // RAM_Command_Value(cm_SM_Cmd_Auth); the time fills registers 8 and 9.
  out[0] = static_cast<std::uint8_t>(TRAMCommand::cm_SM_Cmd_Auth);
  out[1] = 0;
  // Only the low 32 bits are kept: -1 is sent as 0xFFFFFFFF.
  PutU32(out.data() + 2, static_cast<std::uint32_t>(localSeconds & 0xFFFFFFFF));
  return out;
}

std::optional<std::uint32_t> Auth_Block_Time(std::span<const std::uint8_t, AUTH_SIZE> block) {
  // Both the code and the zero byte after it must match.
  if (block[0] != static_cast<std::uint8_t>(TRAMCommand::cm_SM_Cmd_Auth) || block[1] != 0)
    return std::nullopt;
  return GetU32(block.data() + 2);
}

std::array<std::uint8_t, PASSWORD_SIZE> Password_Block(std::string_view password) {
  std::array<std::uint8_t, PASSWORD_SIZE> out{};
  std::size_t i = 0;
  // n counts characters written and i bytes read; a longer password is cut at 32 characters, and
  // unused bytes of out stay zero.
  for (std::size_t n = 0; n < PASSWORD_SIZE && i < password.size(); ++n) {
    const std::size_t len = Utf8SequenceLength(password, i);
    // len 1 is ASCII; len 0 is a byte that starts no valid sequence, taken as a character of its
    // own.
    if (len <= 1) {
      out[n] = static_cast<std::uint8_t>(password[i]);
      ++i;
      continue;
    }
    // The low 8 bits of the code point: the last continuation byte's six bits and
    // the two lowest bits of the byte before it.
    const auto last = static_cast<unsigned char>(password[i + len - 1]);
    const auto prev = static_cast<unsigned char>(password[i + len - 2]);
    // Worked: é is C3 A9; 0xA9 & 0x3F = 0x29 and (0xC3 & 0x03) << 6 = 0xC0, giving 0xE9.
    // Characters above U+00FF keep only these 8 bits.
    out[n] = static_cast<std::uint8_t>((last & 0x3F) | ((prev & 0x03) << 6));
    i += len;
  }
  return out;
}

std::array<std::uint8_t, AS_DATA_SIZE> AS_Data_Block(const TCalibData& radians) {
  std::array<std::uint8_t, AS_DATA_SIZE> out{};
  PutF32(out.data() + 0, static_cast<float>(radians.Angle_Zero_X));
  PutF32(out.data() + 4, static_cast<float>(radians.Angle_Zero_Y));
  PutF32(out.data() + 8, static_cast<float>(radians.Angle_Zero_Z));
  PutF32(out.data() + 12, static_cast<float>(radians.Angle_Direction));
  return out;
}

TCalibData AS_Data_Calib(std::span<const std::uint8_t, AS_DATA_SIZE> block) {
  const std::uint8_t* b = block.data();
  // The values fill TCalibData's fields in declaration order, which must match AS_Data_Block's
  // order.
  return {GetF32(b), GetF32(b + 4), GetF32(b + 8), GetF32(b + 12)};
}

std::array<std::uint8_t, DAC_TEST_SIZE> DAC_Test_Block(const TDACTestData& d) {
  std::array<std::uint8_t, DAC_TEST_SIZE> out{};
  PutU16(out.data(), d.LowLevel);
  out[2] = d.PointsCount;
  out[3] = d.Step;
  // The points start at byte 4; bytes they do not cover stay zero.
  std::copy(std::begin(d.Points_X), std::end(d.Points_X), out.begin() + 4);
  return out;
}

TDACTestData DAC_Test_Decode(std::span<const std::uint8_t, DAC_TEST_SIZE> block) {
  TDACTestData d;
  d.LowLevel = GetU16(block.data());
  d.PointsCount = block[2];
  d.Step = block[3];
  std::copy_n(block.begin() + 4, DACPointsMax, d.Points_X);
  return d;
}

std::array<std::uint8_t, OSC_REQUEST_SIZE> Osc_Request_Block(const TOscControlData& control,
                                                             std::int32_t dacMode) {
  // Keeps the low 8 bits, so larger values wrap: Offset 0x1234 goes out as 0x34, then 0x12.
  auto low8 = [](std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  return {low8(control.Period), low8(control.Offset), low8(control.Offset >> 8),
          low8(control.Power), low8(dacMode)};
}

void Osc_Request_Decode(std::span<const std::uint8_t, OSC_REQUEST_SIZE> block,
                        TOscControlData& control, std::int32_t& dacMode) {
  control.Period = block[0];
  control.Offset = GetU16(block.data() + 1);
  control.Power = block[3];
  dacMode = block[4];
}

TBlockResult Osc_Reply_Decode(std::span<const std::uint8_t> payload, TOscMeasData& frame) {
  // The length is checked before any write, so a short payload leaves frame untouched.
  if (payload.size() < OSC_REPLY_SIZE)
    return br_Short;
  const std::uint8_t* b = payload.data();
  TOscMeasDataTable& t = frame.Table;
  // Table layout: 8 floats at bytes 0 to 31, 8 unsigned words at 32 to 47, 3 signed words at 48 to
  // 53, 3 ADC words at 54 to 59; samples start at 60.
  for (std::size_t i = 0; i < 8; ++i)
    t.Float[i] = GetF32(b + 4 * i);
  for (std::size_t i = 0; i < 8; ++i)
    t.UInt16[i] = GetU16(b + 32 + 2 * i);
  for (std::size_t i = 0; i < 3; ++i)
    t.Int16[i] = static_cast<std::int16_t>(GetU16(b + 48 + 2 * i));
  for (std::size_t i = 0; i < 3; ++i)
    t.UInt16_ADC[i] = GetU16(b + 54 + 2 * i);
  for (std::size_t i = 0; i < OSC_REPLY_SAMPLES; ++i)
    frame.ADC.Data[i] = GetU16(b + OSC_REPLY_TABLE_SIZE + 2 * i);
  frame.ADC.Size = static_cast<std::int32_t>(OSC_REPLY_SAMPLES);
  // Runs after the table is filled, since the engineering values are computed from it.
  OscMeasDataConvert(frame);
  return br_Ok;
}

std::array<std::uint8_t, OSC_REPLY_SIZE> Osc_Reply_Block(const TOscMeasData& frame) {
  std::array<std::uint8_t, OSC_REPLY_SIZE> out{};
  std::uint8_t* b = out.data();
  const TOscMeasDataTable& t = frame.Table;
  for (std::size_t i = 0; i < 8; ++i)
    PutF32(b + 4 * i, t.Float[i]);
  for (std::size_t i = 0; i < 8; ++i)
    PutU16(b + 32 + 2 * i, t.UInt16[i]);
  for (std::size_t i = 0; i < 3; ++i)
    PutU16(b + 48 + 2 * i, static_cast<std::uint16_t>(t.Int16[i]));
  for (std::size_t i = 0; i < 3; ++i)
    PutU16(b + 54 + 2 * i, t.UInt16_ADC[i]);
  const std::size_t used =
      static_cast<std::size_t>(std::clamp<std::int32_t>(frame.ADC.Size, 0, OSC_REPLY_SAMPLES));
  for (std::size_t i = 0; i < used; ++i)
    PutU16(b + OSC_REPLY_TABLE_SIZE + 2 * i,
           static_cast<std::uint16_t>(std::clamp<std::int32_t>(frame.ADC.Data[i], 0, 0xFFFF)));
  return out;
}

} // namespace qor
