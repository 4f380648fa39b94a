// The register map: byte positions of every block, both directions, and what happens
// to answers that are short or garbled.
#include "device_regs.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace qor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The data part of a function-3 answer: the byte count, then the block.
template <std::size_t N> Bytes Answer(const std::array<std::uint8_t, N>& block) {
  // The answer format carries its byte count in one byte, so a 32-byte control block becomes 33
  // bytes starting with 0x20.
  Bytes a{static_cast<std::uint8_t>(N)};
  a.insert(a.end(), block.begin(), block.end());
  return a;
}

// Each byte gets a different value, so a field read from the wrong offset shows at once; starting
// at 0x10, byte 20 holds 0x24.
template <std::size_t N> std::array<std::uint8_t, N> Counting(std::uint8_t first) {
  std::array<std::uint8_t, N> b{};
  std::iota(b.begin(), b.end(), first);
  return b;
}

// Shifting the integer rather than copying memory puts the single's bits low byte first on any
// host; 1.0f, whose bits are 0x3F800000, becomes 00 00 80 3F.
void PutF32(std::uint8_t* p, float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k)
    p[k] = static_cast<std::uint8_t>(u >> (8 * k));
}

// Five bytes fill three registers: the odd last byte becomes a high byte with a zero low byte, the
// fourth register keeps its 0xAAAA, and the return value counts registers written.
TEST(RegStream, ByteKInRegisterKDiv2HighByteFirst) {
  const Bytes stream{0x01, 0x02, 0x03, 0x04, 0x05};
  std::array<std::uint16_t, 4> regs{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
  EXPECT_EQ(Stream_To_Regs(stream, regs), 3u);
  EXPECT_EQ(regs, (std::array<std::uint16_t, 4>{0x0102, 0x0304, 0x0500, 0xAAAA}));

  // Never more than the target holds, either way.
  std::array<std::uint16_t, 2> two{};
  // A two-register target takes only the first four bytes and reports 2.
  EXPECT_EQ(Stream_To_Regs(stream, two), 2u);
  std::array<std::uint8_t, 3> three{};
  // Going back, each register gives its high byte first, and the copy stops when the 3-byte target
  // is full.
  EXPECT_EQ(Regs_To_Stream(regs, three), 3u);
  EXPECT_EQ(three, (std::array<std::uint8_t, 3>{0x01, 0x02, 0x03}));

  // Block_Regs pairs the block's bytes into half as many registers, high byte first.
  EXPECT_EQ(Block_Regs(std::array<std::uint8_t, 4>{0xAB, 0xCD, 0x00, 0xFF}),
            (std::array<std::uint16_t, 2>{0xABCD, 0x00FF}));
}

// Each block is checked for its start register and register count, and its byte size must be twice
// that count.
TEST(RegMap, RegistersOfTheBlocks) {
  struct Row {
    std::uint16_t reg, count;
    std::size_t size;
    std::uint16_t wantReg, wantCount;
  };
  // The authorization block starts at register 7, inside the control block; register 7 covers
  // control bytes 14 and 15, which hold the Command field.
  const Row rows[] = {
      {RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT, RAM_CONTROL_SIZE, 0, 16},
      {RAM_DATA_REG, RAM_DATA_REG_COUNT, RAM_DATA_SIZE, 16, 16},
      {DAC_TEST_REG, DAC_TEST_REG_COUNT, DAC_TEST_SIZE, 100, 6},
      {RAM_EXT_REG, RAM_EXT_REG_COUNT, RAM_EXT_SIZE, 200, 48},
      {PASSWORD_REG, PASSWORD_REG_COUNT, PASSWORD_SIZE, 232, 16},
      {AS_DATA_REG, AS_DATA_REG_COUNT, AS_DATA_SIZE, 280, 8},
      {AUTH_REG, AUTH_REG_COUNT, AUTH_SIZE, 7, 3},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.reg, r.wantReg);
    EXPECT_EQ(r.count, r.wantCount) << r.reg;
    EXPECT_EQ(r.size, 2u * r.count) << r.reg;
  }
  // The password is the top third of the extended block.
  EXPECT_EQ(PASSWORD_REG + PASSWORD_REG_COUNT, RAM_EXT_REG + RAM_EXT_REG_COUNT);
  // ROM pages start at register 8000 and are 32 registers apart, so page 2 starts at 8064 and page
  // 15 ends at 8511.
  EXPECT_EQ(ROM_Page_Reg(0), 8000);
  EXPECT_EQ(ROM_Page_Reg(2), 8064);
  EXPECT_EQ(ROM_Page_Reg(15) + ROM_PAGE_REG_COUNT - 1, 8511);
}

// Each command value is its code times 256. The Command field is stored low byte first at control
// bytes 14 and 15, while register 7 reads them high byte first, so code 7 arrives as 0x0700, which
// is 1792.
TEST(RegMap, CommandValues) {
  struct Row {
    TRAMCommand cmd;
    std::uint16_t value;
  };
  const Row rows[] = {
      {TRAMCommand::cm_SM_Cmd_Write_ROM, 256},      {TRAMCommand::cm_SM_Cmd_Restart, 512},
      {TRAMCommand::cm_SM_Cmd_Config, 768},         {TRAMCommand::cm_SM_Cmd_Osc_Start, 1024},
      {TRAMCommand::cm_SM_Cmd_Reload_ROM, 1536},    {TRAMCommand::cm_SM_Cmd_Auth, 1792},
      {TRAMCommand::cm_SM_Cmd_Write_AS_Data, 2304},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RAM_Command_Value(r.cmd), r.value);
    EXPECT_EQ(RAM_Command_From_Value(r.value), r.cmd) << r.value;
  }
  // These values are rejected because their high byte is an unlisted code (0, 5, 8, 10, 0xFF) or
  // their low byte is not zero (0x0301, 0x0003).
  for (std::uint16_t v : {0x0000, 0x0301, 0x0500, 0x0800, 0x0A00, 0xFF00, 0x0003})
    EXPECT_EQ(RAM_Command_From_Value(v), std::nullopt) << v;
}

// In the control block, DPV is byte 0, Main_ID bytes 1 to 5, Auth_Status byte 6, Config_ID bytes 7
// to 11, Status byte 12, Error byte 13 and Command bytes 14 and 15; nothing is read from bytes 16
// to 19.
TEST(RAMControl, EveryFieldAtItsByte) {
  auto block = Counting<RAM_CONTROL_SIZE>(0x10);
  block[14] = 0x03; // Command = 3: low byte first
  block[15] = 0x00;
  T_RAM_Control c;
  ASSERT_EQ(RAM_Control_Read(Answer(block), c), br_Ok);
  EXPECT_EQ(c.DPV, 0x10);
  EXPECT_EQ(c.Main_ID, (std::array<std::uint8_t, 5>{0x11, 0x12, 0x13, 0x14, 0x15}));
  EXPECT_EQ(c.Auth_Status, 0x16);
  EXPECT_EQ(c.Config_ID, (std::array<std::uint8_t, 5>{0x17, 0x18, 0x19, 0x1A, 0x1B}));
  EXPECT_EQ(c.Status, 0x1C);
  EXPECT_EQ(c.Error, 0x1D);
  EXPECT_EQ(c.Command, 3);
  EXPECT_EQ(c.Board_Ver, 0x24); // byte 20
  EXPECT_EQ(c.Board_Mod, 0x25); // byte 21

  // Decoding the bare block, with no count byte, shows the low-first order: bytes 0x34 0x12 give
  // 0x1234.
  block[14] = 0x34;
  block[15] = 0x12;
  EXPECT_EQ(RAM_Control_Decode(block).Command, 0x1234);
}

// Byte 0 is the status byte and the four singles follow at bytes 1, 5, 9 and 13, low byte first; a
// byte after them is ignored.
TEST(RAMData, SinglesAtBytes1To16) {
  std::array<std::uint8_t, RAM_DATA_SIZE> block{};
  block[0] = 7;
  PutF32(&block[1], 21.5f);
  PutF32(&block[5], 1234.25f);
  PutF32(&block[9], -0.5f);
  PutF32(&block[13], 1e6f);
  block[17] = 0xEE; // not used
  T_RAM_Data d;
  ASSERT_EQ(RAM_Data_Read(Answer(block), d), br_Ok);
  EXPECT_EQ(d, (T_RAM_Data{7, 21.5f, 1234.25f, -0.5f, 1e6f}));
}

// The serial number fills bytes 0 to 19, and the counters and times follow low byte first. From
// byte 64 on lies the password area (register 232 minus 200 is 32 registers, or 64 bytes), and the
// reader must skip it.
TEST(RAMExt, FieldsAtTheirBytesPasswordAreaIgnored) {
  std::array<std::uint8_t, RAM_EXT_SIZE> block{};
  const std::string sn = "QOR-2024-000123";
  std::copy(sn.begin(), sn.end(), block.begin());
  block[20] = 0x02, block[21] = 0x01;                                     // FW_Cnt 0x0102
  block[22] = 0x78, block[23] = 0x56, block[24] = 0x34, block[25] = 0x12; // FW_Time
  block[26] = 0xFF, block[27] = 0xFF;                                     // CF_Cnt 65535
  block[28] = 0x01, block[29] = 0x00, block[30] = 0x00, block[31] = 0x80; // CF_Time
  for (std::size_t k = 64; k < RAM_EXT_SIZE; ++k)
    block[k] = 0x55; // what the device shows in the password area
  // Password and AS_Data are filled in advance so the test can show that the read leaves them as
  // they were.
  T_RAM_Ext e;
  e.Password.fill(0x61);
  e.AS_Data.fill(0x62);
  ASSERT_EQ(RAM_Ext_Read(Answer(block), e), br_Ok);
  EXPECT_EQ(std::string(e.Dev_SN.data(), sn.size()), sn);
  // The serial number is shorter than 20 bytes, so the zeroed block bytes after it end up in
  // Dev_SN.
  EXPECT_EQ(e.Dev_SN[19], '\0');
  EXPECT_EQ(e.FW_Cnt, 0x0102);
  EXPECT_EQ(e.FW_Time, 0x12345678u);
  EXPECT_EQ(e.CF_Cnt, 65535);
  EXPECT_EQ(e.CF_Time, 0x80000001u);
  EXPECT_EQ(e.Password[0], 0x61);
  EXPECT_EQ(e.AS_Data[15], 0x62);

  // Encoded by the device side, the password never appears.
  const auto out = RAM_Ext_Encode(e);
  // Everything from byte 32 to the end comes out zero, which covers the password area as well as
  // the bytes between.
  EXPECT_TRUE(std::all_of(out.begin() + 32, out.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(RegMap, EncodersAndDecodersRoundTrip) {
  // The fields in order are DPV, Main_ID, Auth_Status, Config_ID, Status, Error, Command,
  // Board_Ver and Board_Mod.
  T_RAM_Control c{4, {1, 1, 77, 2, 7}, 2, {1, 1, 67, 2, 10}, 3, 0, 0xBEEF, 0x21, 0x05};
  EXPECT_EQ(RAM_Control_Decode(RAM_Control_Encode(c)), c);
  T_RAM_Control viaAnswer;
  EXPECT_EQ(RAM_Control_Read(Answer(RAM_Control_Encode(c)), viaAnswer), br_Ok);
  EXPECT_EQ(viaAnswer, c);

  const T_RAM_Data d{0x81, -40.25f, 3.5e-3f, 1999.0f, -0.0f};
  EXPECT_EQ(RAM_Data_Decode(RAM_Data_Encode(d)), d);

  T_RAM_Ext e;
  // There is no terminator here, so the decoder must keep all 20 bytes.
  const std::string sn = "SN-ABCDEFGHIJKLMNOPQ"; // all 20 characters used
  std::copy(sn.begin(), sn.end(), e.Dev_SN.begin());
  e.FW_Cnt = 7, e.FW_Time = 1700000000u, e.CF_Cnt = 65000, e.CF_Time = 0xFFFFFFFFu;
  T_RAM_Ext back;
  // RAM_Ext_Decode fills its second argument and returns no result code.
  RAM_Ext_Decode(RAM_Ext_Encode(e), back);
  EXPECT_EQ(back, e);

  // These values come through the single-precision block unchanged, so exact comparison holds
  // after converting back.
  const TCalibData cal{0.25, -1.5, 3.0, -0.125}; // exact in single precision
  EXPECT_EQ(AS_Data_Calib(AS_Data_Block(cal)), cal);

  TDACTestData t{1500, 5, {10, 20, 30, 40, 50, 250, 0}, 12};
  EXPECT_EQ(DAC_Test_Decode(DAC_Test_Block(t)), t);

  const TOscControlData ctl{9, 20, 65535};
  TOscControlData ctlBack;
  std::int32_t mode = -1;
  // The values are chosen to fit the request's byte widths, so nothing is cut off; dacMode comes
  // back through its own output argument.
  Osc_Request_Decode(Osc_Request_Block(ctl, 2), ctlBack, mode);
  EXPECT_EQ(ctlBack, ctl);
  EXPECT_EQ(mode, 2);

  EXPECT_EQ(Auth_Block_Time(Auth_Block(0x89ABCDEF)), 0x89ABCDEFu);
}

TEST(RegMap, ReadAnswersShortOrGarbledChangeNothing) {
  // The good answer is a 33-byte control block whose Status is 1, so a successful read can be told
  // apart from the 0xEE preset.
  const auto good = Answer(RAM_Control_Encode({4, {}, 0, {}, 1, 0, 0, 0, 0}));
  struct Row {
    const char* what;
    Bytes answer;
    TBlockResult want;
  };
  // Only the count byte changes, while the length stays right; the result is br_Byte_Count rather
  // than br_Short.
  auto withCount = [&](std::uint8_t count) {
    Bytes b = good;
    b[0] = count;
    return b;
  };
  Bytes trailing = good;
  trailing.push_back(0x99);
  // The lone count 32 is correct yet the row expects br_Short, so the length is checked before the
  // count; a longer answer is accepted as it is.
  const Row rows[] = {
      {"empty", {}, br_Short},
      {"count only", {32}, br_Short},
      {"one byte missing", Bytes(good.begin(), good.end() - 1), br_Short},
      {"byte count of another read", withCount(96), br_Byte_Count},
      {"byte count off by one", withCount(31), br_Byte_Count},
      {"a byte after the block", trailing, br_Ok},
  };
  for (const Row& r : rows) {
    T_RAM_Control c;
    c.Status = 0xEE;
    EXPECT_EQ(RAM_Control_Read(r.answer, c), r.want) << r.what;
    // Status changes only when the read succeeds; any failure leaves the output as it was.
    EXPECT_EQ(c.Status, r.want == br_Ok ? 1 : 0xEE) << r.what;

    // Every block reader and the page reader check the same way.
    T_RAM_Data d;
    d.USS_Status = 0xEE;
    T_RAM_Ext e;
    e.FW_Cnt = 0xEE;
    auto image = std::make_unique<std::array<std::uint8_t, ROM_MEM_SIZE>>();
    image->fill(0xEE);
    // The other readers are tried only on failing answers. The data block has the same size as the
    // control block and gives the same code, while the extended block and the page differ in size
    // and must merely fail.
    if (r.want != br_Ok) {
      EXPECT_EQ(RAM_Data_Read(r.answer, d), r.want) << r.what;
      EXPECT_NE(RAM_Ext_Read(r.answer, e), br_Ok) << r.what;
      EXPECT_NE(ROM_Page_Read(r.answer, 1, *image), br_Ok) << r.what;
      EXPECT_EQ(d.USS_Status, 0xEE);
      EXPECT_EQ(e.FW_Cnt, 0xEE);
      // Byte 64 is the first byte of page 1, the page this read is aimed at.
      EXPECT_EQ((*image)[64], 0xEE);
    }
  }
}

TEST(ConfigPages, ImageBytesInRegisterOrder) {
  auto image = std::make_unique<std::array<std::uint8_t, ROM_MEM_SIZE>>();
  // With k * 7 + 3 taken modulo 256, neighbouring bytes differ, so a swapped pair inside a word
  // would show.
  for (std::size_t k = 0; k < ROM_MEM_SIZE; ++k)
    (*image)[k] = static_cast<std::uint8_t>(k * 7 + 3);
  // Word i is image byte 2i in the high half and byte 2i + 1 in the low half, giving 512 words for
  // the 1024 bytes.
  const auto words = ROM_Words(*image);
  // Page 2 is written from register 8064 with image bytes 128 (high) and 129.
  EXPECT_EQ(words[ROM_Page_Reg(2) - ROM_PAGE_REG], ((*image)[128] << 8) | (*image)[129]);
  EXPECT_EQ(words[511], ((*image)[1022] << 8) | (*image)[1023]);

  // A page read puts its 64 bytes at 64 x page and touches nothing else.
  auto back = std::make_unique<std::array<std::uint8_t, ROM_MEM_SIZE>>();
  for (std::size_t p = 0; p < ROM_PAGE_COUNT; ++p) {
    std::array<std::uint8_t, ROM_PAGE_SIZE> page{};
    // Each page's 32 words are turned back into 64 bytes and wrapped as an answer.
    Regs_To_Stream(std::span(words).subspan(ROM_PAGE_REG_COUNT * p, ROM_PAGE_REG_COUNT), page);
    ASSERT_EQ(ROM_Page_Read(Answer(page), p, *back), br_Ok);
    // Pages are read in order, so after page 2 the first byte of page 3, byte 192, is still zero.
    if (p == 2) {
      EXPECT_EQ((*back)[128], (*image)[128]);
      EXPECT_EQ((*back)[192], 0);
    }
  }
  EXPECT_EQ(*back, *image);
  std::array<std::uint8_t, ROM_PAGE_SIZE> page{};
  // A page number equal to the page count is rejected with br_Range, and the image stays as it
  // was.
  EXPECT_EQ(ROM_Page_Read(Answer(page), ROM_PAGE_COUNT, *back), br_Range);
  EXPECT_EQ(*back, *image);
}

// Each UTF-8 character gives the low 8 bits of its code point, a byte that starts no valid
// sequence counts as one character, and the result is cut at 32 characters and zero-filled.
TEST(Password, CharactersLowBitsZeroFilledCutAt32) {
  struct Row {
    const char* what;
    std::string text;
    Bytes start; // the rest is zero
  };
  const Row rows[] = {
      {"three characters", "abc", {0x61, 0x62, 0x63}},
      {"empty", "", {}},
      {"Cyrillic: low 8 bits of U+041F U+0410", "\xD0\x9F\xD0\x90", {0x1F, 0x10}},
      {"three-byte sequence U+20AC",
       "\xE2\x82\xAC"
       "1",
       {0xAC, 0x31}},
      {"a stray byte is one character",
       "a\xFF"
       "b",
       {0x61, 0xFF, 0x62}},
      {"a sequence cut short", "x\xD0", {0x78, 0xD0}},
  };
  for (const Row& r : rows) {
    std::array<std::uint8_t, PASSWORD_SIZE> want{};
    std::copy(r.start.begin(), r.start.end(), want.begin());
    EXPECT_EQ(Password_Block(r.text), want) << r.what;
  }
  // 40 characters, two of them two bytes long: the first 32 characters.
  std::string longText = "\xD0\x9F\xD0\x9F" + std::string(38, 'z');
  const auto b = Password_Block(longText);
  EXPECT_EQ(b[0], 0x1F);
  EXPECT_EQ(b[1], 0x1F);
  EXPECT_EQ(b[31], 'z');
  // Sent as 16 registers, the characters in stream order.
  EXPECT_EQ(Block_Regs(Password_Block("abc"))[0], 0x6162);
  EXPECT_EQ(Block_Regs(Password_Block("abc"))[1], 0x6300);
}

// The block is the command bytes 07 00 and then the 32-bit time, low byte first.
TEST(Authorization, CodeThenLocalTimeLittleEndian) {
  EXPECT_EQ(Auth_Block(0x12345678),
            (std::array<std::uint8_t, AUTH_SIZE>{0x07, 0x00, 0x78, 0x56, 0x34, 0x12}));
  // Sent with function 16 at register 7: the command value, then the time.
  EXPECT_EQ(Block_Regs(Auth_Block(0x12345678)),
            (std::array<std::uint16_t, 3>{1792, 0x7856, 0x3412}));
  // Only the low 32 bits travel (a date after 2106).
  EXPECT_EQ(Auth_Block_Time(Auth_Block(0x1'0000'0005)), 5u);
  // Auth_Block_Time returns nothing unless the first two bytes are exactly 07 and 00.
  EXPECT_EQ(Auth_Block_Time(std::array<std::uint8_t, AUTH_SIZE>{0x06, 0, 1, 2, 3, 4}),
            std::nullopt);
  EXPECT_EQ(Auth_Block_Time(std::array<std::uint8_t, AUTH_SIZE>{0x07, 1, 1, 2, 3, 4}),
            std::nullopt);
}

// The broken-down time is counted as UTC and the result is signed 64-bit: one second before 1970
// gives -1, and the last row gives 2 to the power 32, which a 32-bit count cannot hold.
TEST(Authorization, WallClockReadAsUtc) {
  struct Row {
    int year, mon, day, h, m, s;
    std::int64_t want;
  };
  const Row rows[] = {
      {1970, 1, 1, 0, 0, 0, 0},
      {1969, 12, 31, 23, 59, 59, -1},
      {2000, 2, 29, 12, 34, 56, 951827696},
      {2024, 12, 31, 23, 59, 59, 1735689599},
      {2106, 2, 7, 6, 28, 16, 4294967296},
  };
  for (const Row& r : rows) {
    std::tm t{};
    t.tm_year = r.year - 1900, t.tm_mon = r.mon - 1, t.tm_mday = r.day;
    t.tm_hour = r.h, t.tm_min = r.m, t.tm_sec = r.s;
    EXPECT_EQ(Wall_Clock_Seconds(t), r.want) << r.year << "-" << r.mon << "-" << r.day;
  }
}

// The clock the device gets is the local wall clock: three hours east of UTC it runs
// three hours ahead of the seconds since the epoch, five hours west five hours behind.
TEST(Authorization, LocalTimeWithoutZoneConversion) {
  // TZ is saved because setenv and tzset change the whole process, and later tests would see the
  // changed zone.
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  struct Row {
    const char* tz;
    std::int64_t ahead;
  };
  // In POSIX TZ the sign is reversed: "XXX-3" is three hours east, so local time runs 3 * 3600
  // seconds ahead.
  for (const Row& r : {Row{"UTC0", 0}, Row{"XXX-3", 3 * 3600}, Row{"YYY+5", -5 * 3600}}) {
    setenv("TZ", r.tz, 1);
    tzset();
    // The same clock as the function's: time() may read a coarser one that lags.
    const auto seconds = [] {
      return std::int64_t{std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())};
    };
    // Bracketing the call between two reads lets the test allow for a second boundary passing,
    // once the zone offset is taken off.
    const std::int64_t before = seconds();
    const std::int64_t local = Local_Time_Seconds();
    const std::int64_t after = seconds();
    EXPECT_GE(local - r.ahead, before) << r.tz;
    EXPECT_LE(local - r.ahead, after) << r.tz;
  }
  // The earlier TZ is put back, or removed if it was not set.
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  // Injected, the clock decides what is sent.
  const TWallClock fixed = [] { return std::int64_t{1700000000}; };
  EXPECT_EQ(Auth_Block_Time(Auth_Block(fixed())), 1700000000u);
}

TEST(AccelData, FourSinglesInOrder) {
  // The bits are 1.0 = 0x3F800000, -2.0 = 0xC0000000, 0.5 = 0x3F000000 and 0.0 = 0, each stored
  // low byte first.
  const auto b = AS_Data_Block({1.0, -2.0, 0.5, 0.0});
  EXPECT_EQ(b, (std::array<std::uint8_t, AS_DATA_SIZE>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
                                                       0xC0, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0}));
}

TEST(DACTest, LayoutOfTheTwelveBytes) {
  // Bytes 0 and 1 hold the first field low byte first, byte 2 the second field, byte 3 the last
  // field, bytes 4 to 10 the seven-value array, and byte 11 stays zero.
  TDACTestData t{0x0403, 7, {11, 12, 13, 14, 15, 16, 17}, 9};
  EXPECT_EQ(DAC_Test_Block(t), (std::array<std::uint8_t, DAC_TEST_SIZE>{0x03, 0x04, 7, 9, 11, 12,
                                                                        13, 14, 15, 16, 17, 0}));
  // As a register the first field reads 0x0304, its bytes swapped, because registers take bytes
  // high first.
  EXPECT_EQ(Block_Regs(DAC_Test_Block(t))[0], 0x0304);
}

// Byte 0 is the low byte of Period, bytes 1 and 2 are Offset low byte first, byte 3 is the low
// byte of Power, and byte 4 is the low byte of dacMode; the third row wraps 259, 65537 and 257 to
// 3, 1 and 1.
TEST(OscRequest, PayloadBytes) {
  struct Row {
    TOscControlData ctl; // Power, Period, Offset
    std::int32_t dacMode;
    std::array<std::uint8_t, OSC_REQUEST_SIZE> want;
  };
  const Row rows[] = {
      {{5, 300, 258}, 0, {0x2C, 0x02, 0x01, 0x05, 0x00}}, // Period cut to its low 8 bits
      {{0, 2, 0}, 1, {0x02, 0x00, 0x00, 0x00, 0x01}},
      {{256 + 3, 20, 65535 + 2}, 257, {0x14, 0x01, 0x00, 0x03, 0x01}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Osc_Request_Block(r.ctl, r.dacMode), r.want) << r.ctl.Period;
}

class OscReply : public ::testing::Test {
protected:
  void SetUp() override {
    // The offsets in use are: singles at 4i in bytes 0 to 31, UInt16 from byte 32, Int16 from byte
    // 48, UInt16_ADC from byte 54, and 200 samples of two bytes from byte 60 to byte 459.
    payload.assign(OSC_REPLY_SIZE, 0);
    PutF32(&payload[0], 100.0f);              // Float[0]: echo time x2
    PutF32(&payload[20], 0.34f);              // Float[5]: speed x2
    PutF32(&payload[28], 0.25f);              // Float[7]
    payload[44] = 0x34, payload[45] = 0x12;   // UInt16[6]: fuel type in the low byte
    payload[46] = 0x58, payload[47] = 0x02;   // UInt16[7] = 600
    payload[48] = 0xFB, payload[49] = 0xFF;   // Int16[0] = -5
    payload[52] = 0x00, payload[53] = 0xF0;   // Int16[2] = -4096
    payload[54] = 0xF4, payload[55] = 0x01;   // UInt16_ADC[0] = 500
    payload[58] = 0xC8, payload[59] = 0x00;   // UInt16_ADC[2] = 200
    payload[60] = 0x01, payload[61] = 0x02;   // sample 0 = 0x0201
    payload[458] = 0xFF, payload[459] = 0xFF; // sample 199 = 65535
    frame = std::make_unique<TOscMeasData>();
  }
  Bytes payload;
  std::unique_ptr<TOscMeasData> frame;
};

TEST_F(OscReply, ValuesAtTheirOffsetsAndConverted) {
  // The reply holds 200 samples, so index 200 shows whether the decoder writes past them.
  frame->ADC.Data[200] = 77; // beyond the reply: left alone
  ASSERT_EQ(Osc_Reply_Decode(payload, *frame), br_Ok);
  const TOscMeasDataTable& t = frame->Table;
  EXPECT_EQ(t.Float[0], 100.0f);
  EXPECT_EQ(t.Float[5], 0.34f);
  EXPECT_EQ(t.UInt16[6], 0x1234);
  EXPECT_EQ(t.UInt16[7], 600);
  EXPECT_EQ(t.Int16[0], -5);
  EXPECT_EQ(t.Int16[2], -4096);
  EXPECT_EQ(t.UInt16_ADC[0], 500);
  EXPECT_EQ(t.UInt16_ADC[2], 200);
  // Size is set to the 200 samples in the reply.
  EXPECT_EQ(frame->ADC.Size, 200);
  EXPECT_EQ(frame->ADC.Data[0], 0x0201);
  EXPECT_EQ(frame->ADC.Data[199], 65535); // widened, never negative
  EXPECT_EQ(frame->ADC.Data[200], 77);
  // The engineering values come with the frame.
  EXPECT_EQ(frame->Conv.Time, 50.0f);
  EXPECT_EQ(frame->Conv.Speed, 0.17f);
  EXPECT_EQ(frame->Conv.Distance60s, 8.5f);
  EXPECT_EQ(frame->Conv.FuelType, 0x34);
  EXPECT_EQ(frame->Conv.CompLevel, 600);
  EXPECT_EQ(frame->Conv.ADCStep, 200);
}

TEST_F(OscReply, ShortLeavesTheFrameTrailingIgnored) {
  ASSERT_EQ(Osc_Reply_Decode(payload, *frame), br_Ok);
  const auto before = std::make_unique<TOscMeasData>(*frame);
  Bytes other(OSC_REPLY_SIZE + 4, 0x11);
  // The lengths 0, 60 (all fields, no samples) and one byte short each return br_Short and leave
  // the table, the samples and the converted values unchanged.
  for (std::size_t n : {std::size_t{0}, std::size_t{60}, OSC_REPLY_SIZE - 1}) {
    EXPECT_EQ(Osc_Reply_Decode(std::span(other).first(n), *frame), br_Short) << n;
    EXPECT_EQ(std::memcmp(&before->Table, &frame->Table, sizeof(TOscMeasDataTable)), 0) << n;
    EXPECT_EQ(std::memcmp(&before->ADC, &frame->ADC, sizeof(TADC)), 0) << n;
    EXPECT_EQ(frame->Conv.Time, 50.0f) << n;
  }
  // The valid payload is followed by four stray bytes, and the decode still succeeds.
  std::copy(payload.begin(), payload.end(), other.begin()); // 4 stray bytes after it
  ASSERT_EQ(Osc_Reply_Decode(other, *frame), br_Ok);
  EXPECT_EQ(frame->ADC.Data[199], 65535);
}

TEST_F(OscReply, BlockRoundTripsAndLimitsSamples) {
  ASSERT_EQ(Osc_Reply_Decode(payload, *frame), br_Ok);
  // Encoding the decoded frame reproduces the payload byte for byte.
  const auto block = Osc_Reply_Block(*frame);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), payload.begin()));

  // Only Size samples are written, each clamped to 0 through 65535, so -7 becomes 0 and 70000
  // becomes 65535, and every later slot is zero.
  frame->ADC.Size = 3;
  frame->ADC.Data[0] = -7;
  frame->ADC.Data[1] = 70000;
  frame->ADC.Data[2] = 1234;
  const auto limited = Osc_Reply_Block(*frame);
  auto sample = [&](std::size_t i) { return limited[60 + 2 * i] | (limited[61 + 2 * i] << 8); };
  EXPECT_EQ(sample(0), 0);
  EXPECT_EQ(sample(1), 65535);
  EXPECT_EQ(sample(2), 1234);
  EXPECT_EQ(sample(3), 0); // beyond Size
  EXPECT_EQ(sample(199), 0);
}

} // namespace
} // namespace qor
