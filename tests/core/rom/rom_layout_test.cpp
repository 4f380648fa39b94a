// The two layouts against their table, and the typed access every value goes through.
#include "ROM_0204.h"
#include "ROM_0210.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor {
namespace {

// Builds both shipped layouts with their fill functions, so every test reads the same descriptors.
struct TLayouts {
  TROMBasic L0204, L0210;
  TLayouts() {
    ROM_0204_Fill(L0204);
    ROM_0210_Fill(L0210);
  }
};

// The function-local static fills the layouts once, on the first call, and later calls share that
// instance.
const TLayouts& Layouts() {
  static const TLayouts l;
  return l;
}

// A descriptor's limits and default as doubles, whatever its type.
struct TRow {
  std::string Name;
  TROMParamType Type;
  std::int32_t Addr;
  // The limits and default are widened to double, so descriptors of every value type compare
  // through one struct with exact equality.
  double Min, Max, Def;
};

// Name, type and address come from the base descriptor. The limits come from the concrete class
// chosen by Type(), so the static_cast relies on Type() matching the object's real class. The
// generic lambda reads MinValue, MaxValue and DefValue from whichever class is passed.
TRow RowOf(const TROMParam& p) {
  TRow r{p.Name(), p.Type(), p.Addr(), 0, 0, 0};
  auto fill = [&](const auto& d) {
    r.Min = d.MinValue();
    r.Max = d.MaxValue();
    r.Def = d.DefValue();
  };
  switch (p.Type()) {
  case ROM_PARAM_TYPE_UINT8:
    fill(static_cast<const TROMParamUInt8&>(p));
    break;
  case ROM_PARAM_TYPE_UINT16:
    fill(static_cast<const TROMParamUInt16&>(p));
    break;
  case ROM_PARAM_TYPE_INT16:
    fill(static_cast<const TROMParamInt16&>(p));
    break;
  case ROM_PARAM_TYPE_FLOAT32:
    fill(static_cast<const TROMParamFloat32&>(p));
    break;
  // An unknown type records a failure and leaves the limits at 0, which the callers still compare.
  default:
    ADD_FAILURE() << p.Name() << " has no value type";
  }
  return r;
}

// Rows come out in index order 0 to ParamCount()-1, so the vector keeps the layout's own order.
std::vector<TRow> RowsOf(const TROMBasic& l) {
  std::vector<TRow> rows;
  for (std::int32_t i = 0; i < l.ParamCount(); ++i)
    rows.push_back(RowOf(l.GetParameter(i)));
  return rows;
}

constexpr auto F32 = ROM_PARAM_TYPE_FLOAT32;
constexpr auto U16 = ROM_PARAM_TYPE_UINT16;
constexpr auto U8 = ROM_PARAM_TYPE_UINT8;

struct TShape {
  const char* Ver;
  const TROMBasic* Layout;
  TROMVer Version;
  int Total, Float32, UInt16, UInt8;
  std::vector<std::pair<int, int>> Covered; // inclusive byte ranges
};

// For each layout, the test checks the version, the count per type, unique names, gapless
// ascending addresses per type, default within limits, and that every byte has exactly one owner
// inside the covered ranges and none outside.
TEST(ROMLayout, TotalsCoverageAndOrderOfBothLayouts) {
  // Coverage follows from the counts. In 2.04, 124 Float32 take bytes 0..495, 14 UInt16 take
  // 560..587 and 241 UInt8 take 624..864. In 2.10, 132 Float32 reach 527 and 246 UInt8 reach 869.
  const std::vector<TShape> shapes{
      {"2.04",
       &Layouts().L0204,
       MakeROMVer(2, 4),
       379,
       124,
       14,
       241,
       {{0, 495}, {560, 587}, {624, 864}}},
      {"2.10",
       &Layouts().L0210,
       MakeROMVer(2, 0x10),
       392,
       132,
       14,
       246,
       {{0, 527}, {560, 587}, {624, 869}}},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.Ver);
    const TROMBasic& l = *s.Layout;
    EXPECT_EQ(l.GetVer(), s.Version);
    ASSERT_EQ(l.ParamCount(), s.Total);
    std::map<TROMParamType, int> perType;
    std::set<std::string> names;
    // Counts how many parameters claim each byte. A count of 2 means an overlap, and a count of 0
    // inside a covered range means a gap.
    std::array<int, ROM_MEM_SIZE> owners{};
    // Each type starts its own area: Float32 at 0, UInt16 at 560, UInt8 at 624.
    std::map<TROMParamType, std::int32_t> nextAddr{{F32, 0}, {U16, 560}, {U8, 624}};
    std::int32_t lastAddr = -1;
    for (const TRow& r : RowsOf(l)) {
      SCOPED_TRACE(r.Name);
      ++perType[r.Type];
      EXPECT_TRUE(names.insert(r.Name).second) << "duplicate name";
      // Each type's values follow one another without gaps, and the list runs in
      // ascending offsets, which also fixes the order of members within a family.
      EXPECT_EQ(r.Addr, nextAddr[r.Type]);
      // The next expected address of that type moves on by the type's width. A Float32 at 4 makes
      // 8 the next one.
      nextAddr[r.Type] = r.Addr + ROMParamSize(r.Type);
      // Addresses must rise across the whole list. Since the areas ascend, all Float32 must also
      // come before all UInt16, which come before all UInt8.
      EXPECT_GT(r.Addr, lastAddr);
      lastAddr = r.Addr;
      for (int b = r.Addr; b < r.Addr + ROMParamSize(r.Type); ++b)
        ++owners[static_cast<std::size_t>(b)];
      EXPECT_LE(r.Min, r.Def);
      EXPECT_LE(r.Def, r.Max);
    }
    EXPECT_EQ(perType[F32], s.Float32);
    EXPECT_EQ(perType[U16], s.UInt16);
    EXPECT_EQ(perType[U8], s.UInt8);
    // Exactly three types appear, so neither shipped layout holds an Int16.
    EXPECT_EQ(perType.size(), 3u);
    // Checks every byte of the memory image, not only the parameter area.
    for (int b = 0; b < static_cast<int>(ROM_MEM_SIZE); ++b) {
      bool inside = false;
      for (auto [from, to] : s.Covered)
        inside = inside || (b >= from && b <= to);
      EXPECT_EQ(owners[static_cast<std::size_t>(b)], inside ? 1 : 0) << "byte " << b;
    }
    EXPECT_EQ(l.GetParameter(0).Name(), "TS_Const");
  }
}

// Rows of the table: the first and last parameter, each family's first and last
// member and the parameters around the type boundaries. `Both` marks the rows that
// layout 2.04 holds as well.
struct TSpot {
  TRow Row;
  bool Both;
};

// The addresses show each family's stride. Table X and Y entries interleave 4 bytes apart, so pair
// 15 lands at 172 and 176. Each DAC channel takes one step byte and seven value bytes, so channel
// 9's step sits at 671 + 9 × 8 = 743.
const std::vector<TSpot>& Spots() {
  static const std::vector<TSpot> spots{
      {{"TS_Const", F32, 0, -100, 100, 0}, true},
      {{"TS_Corr_Factors_000", F32, 4, -1000000, 1000000, 0}, true},
      {{"TS_Corr_Factors_005", F32, 24, -1000000, 1000000, 0}, true},
      {{"Calc_US_Speed_Factors_000", F32, 28, -1000000, 1000000, 0}, true},
      {{"Calc_US_Speed_Factors_005", F32, 48, -1000000, 1000000, 0}, true},
      {{"Calc_US_Speed_Table_000_X", F32, 52, 0, 1000000, 0}, true},
      {{"Calc_US_Speed_Table_000_Y", F32, 56, 0, 1000000, 0}, true},
      {{"Calc_US_Speed_Table_015_X", F32, 172, 0, 1000000, 0}, true},
      {{"Calc_US_Speed_Table_015_Y", F32, 176, 0, 1000000, 0}, true},
      {{"Calc_Dist_Min", F32, 180, 15, 5000, 30}, true},
      {{"Calc_Dist_Max", F32, 184, 100, 5000, 500}, true},
      {{"Calc_Vol_Factors_000", F32, 188, -1000000, 1000000, 0}, true},
      {{"Calc_Vol_Factors_005", F32, 208, -1000000, 1000000, 0}, true},
      {{"Calc_Vol_Table_000_X", F32, 212, 0, 1000000, 0}, true},
      {{"Calc_Vol_Table_000_Y", F32, 216, 0, 1000000, 0}, true},
      {{"Calc_Vol_Table_029_X", F32, 444, 0, 1000000, 0}, true},
      {{"Calc_Vol_Table_029_Y", F32, 448, 0, 1000000, 0}, true},
      {{"Out_Data_Factor_000", F32, 452, -1000000, 1000000, 0}, true},
      {{"Out_Data_Factor_001", F32, 456, -1000000, 1000000, 1}, true},
      {{"Int_OP_Temp_Error_Offset", F32, 468, -100, 100, 0}, true},
      {{"Int_IO_Value_Max", F32, 476, 0, 1000000, 1000}, true},
      {{"Int_AO_Volt_Max", F32, 492, 0, 5, 5}, true},
      {{"AS_FAngle_X0", F32, 496, -10, 10, 0}, false},
      {{"AS_FAngle_Y0", F32, 500, -10, 10, 0}, false},
      {{"AS_FAngle_Z0", F32, 504, -10, 10, 0}, false},
      {{"AS_FAngle_D0", F32, 508, -10, 10, 0}, false},
      {{"AS_UAngle_X0", F32, 512, -10, 10, 0}, false},
      {{"AS_UAngle_Y0", F32, 516, -10, 10, 0}, false},
      {{"AS_UAngle_Z0", F32, 520, -10, 10, 0}, false},
      {{"AS_UAngle_D0", F32, 524, -10, 10, 0}, false},
      {{"TS_Period", U16, 560, 1, 3600, 1}, true},
      {{"Int_UART_Baudrate", U16, 562, 1, 1152, 192}, true},
      {{"Int_UART_Baudrate_Ext", U16, 564, 1, 1152, 576}, true},
      {{"Int_IO_FM_Max", U16, 570, 1, 10000, 1500}, true},
      {{"DAC2_Low_Level", U16, 586, 0, 4095, 2048}, true},
      {{"TS_Type", U8, 624, 0, 3, 2}, true},
      {{"Calc_US_Speed_Table_Count", U8, 629, 2, 16, 2}, true},
      {{"Int_UART_Databits", U8, 641, 7, 8, 8}, true},
      {{"Int_MB_Address", U8, 645, 1, 246, 1}, true},
      {{"Int_MB_Data_Type", U8, 657, 0, 5, 0}, true},
      {{"Power1_Count", U8, 659, 1, 10, 9}, true},
      {{"Power1_Value_000", U8, 660, 1, 30, 4}, true},
      {{"Power1_Value_009", U8, 669, 1, 30, 4}, true},
      {{"DAC1_Points_Count", U8, 670, 1, 7, 4}, true},
      {{"DAC1_Ch_000_Step", U8, 671, 2, 20, 20}, true},
      {{"DAC1_Ch_000_Value_000", U8, 672, 0, 250, 0}, true},
      {{"DAC1_Ch_000_Value_006", U8, 678, 0, 250, 0}, true},
      {{"DAC1_Ch_009_Step", U8, 743, 2, 20, 20}, true},
      {{"DAC1_Ch_009_Value_006", U8, 750, 0, 250, 0}, true},
      {{"Power2_Count", U8, 751, 1, 10, 9}, true},
      {{"Power2_Value_000", U8, 752, 1, 30, 4}, true},
      {{"Power2_Value_009", U8, 761, 1, 30, 4}, true},
      {{"DAC2_Points_Count", U8, 762, 1, 7, 4}, true},
      {{"DAC2_Ch_000_Step", U8, 763, 2, 20, 20}, true},
      {{"DAC2_Ch_000_Value_000", U8, 764, 0, 250, 0}, true},
      {{"DAC2_Ch_009_Step", U8, 835, 2, 20, 20}, true},
      {{"DAC2_Ch_009_Value_006", U8, 842, 0, 250, 0}, true},
      {{"Power_Ind_Count", U8, 843, 1, 20, 1}, true},
      {{"Power_Ind_Value_000", U8, 844, 0, 255, 0}, true},
      {{"Power_Ind_Value_019", U8, 863, 0, 255, 0}, true},
      {{"Int_OP_Addr_Ext_En", U8, 864, 0, 1, 1}, true},
      {{"Int_OP_Addr_Ext_000", U8, 865, 0, 255, 0}, false},
      {{"Int_OP_Addr_Ext_001", U8, 866, 0, 255, 0}, false},
      {{"Int_OP_Addr_Ext_002", U8, 867, 0, 255, 0}, false},
      {{"Int_OP_Addr_Ext_003", U8, 868, 0, 255, 0}, false},
      {{"Int_OP_Addr_Ext_004", U8, 869, 0, 255, 0}, false},
  };
  return spots;
}

// ASSERT_GE only leaves this helper, so a missing name skips the comparison but the calling loop
// goes on with the next spot.
void ExpectRow(const TROMBasic& l, const TRow& want) {
  const std::int32_t i = l.GetParameterIndex(want.Name);
  ASSERT_GE(i, 0);
  const TRow got = RowOf(l.GetParameter(i));
  EXPECT_EQ(got.Type, want.Type);
  EXPECT_EQ(got.Addr, want.Addr);
  EXPECT_EQ(got.Min, want.Min);
  EXPECT_EQ(got.Max, want.Max);
  EXPECT_EQ(got.Def, want.Def);
}

// Rows marked Both must match in 2.04 as well. The others must be absent there, with index -1.
TEST(ROMLayout, SpotRowsMatchTheTable) {
  for (const TSpot& s : Spots()) {
    SCOPED_TRACE(s.Row.Name);
    ExpectRow(Layouts().L0210, s.Row);
    if (s.Both)
      ExpectRow(Layouts().L0204, s.Row);
    else
      EXPECT_EQ(Layouts().L0204.GetParameterIndex(s.Row.Name), -1);
  }
  // These are the last indices: 391 is the 392nd parameter of 2.10, and 378 the 379th of 2.04.
  EXPECT_EQ(Layouts().L0210.GetParameter(391).Name(), "Int_OP_Addr_Ext_004");
  EXPECT_EQ(Layouts().L0204.GetParameter(378).Name(), "Int_OP_Addr_Ext_En");
}

// Splits the 2.10 rows into those 2.04 lacks and the rest. The added names must be exactly these
// thirteen in this order, and the rest must equal 2.04 row by row, addresses included, so no older
// parameter moved.
TEST(ROMLayout, Layout0210IsLayout0204PlusThirteenInTheSameOrder) {
  std::vector<TRow> rest;
  std::vector<std::string> added;
  for (const TRow& r : RowsOf(Layouts().L0210)) {
    if (Layouts().L0204.GetParameterIndex(r.Name) < 0)
      added.push_back(r.Name);
    else
      rest.push_back(r);
  }
  const std::vector<std::string> thirteen{
      "AS_FAngle_X0",        "AS_FAngle_Y0",        "AS_FAngle_Z0",        "AS_FAngle_D0",
      "AS_UAngle_X0",        "AS_UAngle_Y0",        "AS_UAngle_Z0",        "AS_UAngle_D0",
      "Int_OP_Addr_Ext_000", "Int_OP_Addr_Ext_001", "Int_OP_Addr_Ext_002", "Int_OP_Addr_Ext_003",
      "Int_OP_Addr_Ext_004"};
  EXPECT_EQ(added, thirteen);
  const std::vector<TRow> old = RowsOf(Layouts().L0204);
  ASSERT_EQ(rest.size(), old.size());
  for (std::size_t i = 0; i < old.size(); ++i) {
    SCOPED_TRACE(old[i].Name);
    EXPECT_EQ(rest[i].Name, old[i].Name);
    EXPECT_EQ(rest[i].Type, old[i].Type);
    EXPECT_EQ(rest[i].Addr, old[i].Addr);
    EXPECT_EQ(rest[i].Min, old[i].Min);
    EXPECT_EQ(rest[i].Max, old[i].Max);
    EXPECT_EQ(rest[i].Def, old[i].Def);
  }
}

// Uses a memory image where only TS_Type's byte and the byte after it are set. This shows whether
// a lookup or write of the wrong type touches them.
TEST(ROMLayout, TypedLookupsNeedTheTypeAndTheExactName) {
  const TROMBasic& l = Layouts().L0210;
  std::array<std::uint8_t, ROM_MEM_SIZE> mem{};
  mem[624] = 3;
  mem[625] = 0x77;

  // Preset with marker values, so a failed lookup can be seen to leave the record unwritten.
  TROMRecUInt16 untouched{"keep", 7, 1, 2, 3, 4};
  EXPECT_FALSE(l.GetUInt16(mem, "TS_Type", untouched)); // TS_Type is a UInt8
  EXPECT_EQ(untouched.Name, "keep");
  EXPECT_EQ(untouched.Value, 1);
  // The typed setters refuse a name of another type. Byte 625 stays 0x77, so no wider write
  // spilled past TS_Type.
  EXPECT_FALSE(l.SetUInt16Value(mem, "TS_Type", 0));
  EXPECT_FALSE(l.SetFloat32Value(mem, "TS_Type", 0));
  EXPECT_EQ(mem[624], 3);
  EXPECT_EQ(mem[625], 0x77);
  EXPECT_EQ(l.GetParameterIndex("TS_Type"), 146); // after 132 Float32 and 14 UInt16

  TROMRecFloat32 f;
  // Names are matched case-sensitively and without trimming, so these three variants miss while
  // the exact name is found.
  EXPECT_FALSE(l.GetFloat32(mem, "calc_dist_max", f));
  EXPECT_FALSE(l.GetFloat32(mem, "CALC_DIST_MAX", f));
  EXPECT_FALSE(l.GetFloat32(mem, "Calc_Dist_Max ", f));
  EXPECT_EQ(l.GetParameterIndex("calc_dist_max"), -1);
  EXPECT_TRUE(l.GetFloat32(mem, "Calc_Dist_Max", f));

  // A parameter that only 2.10 has cannot be read through the 2.04 layout.
  EXPECT_FALSE(Layouts().L0204.GetFloat32(mem, "AS_FAngle_X0", f));
  ASSERT_TRUE(l.GetFloat32(mem, "AS_FAngle_X0", f));
  EXPECT_EQ(f.Address, 496);
  EXPECT_EQ(f.Name, "AS_FAngle_X0");
  EXPECT_EQ(f.Min, -10.0f);
  EXPECT_EQ(f.Max, 10.0f);

  TROMRecUInt8 u8;
  ASSERT_TRUE(l.GetUInt8(mem, "TS_Type", u8));
  EXPECT_EQ(u8.Value, 3);
  EXPECT_EQ(u8.Default, 2);
}

// Each write is read back. Out-of-range values are stored as the nearest limit: Int_MB_Address 250
// becomes 246, Databits 6 becomes 7, infinity becomes 5000 and minus infinity 15. NaN is stored as
// the maximum, 5000. An in-range 0.1 comes back as 0.1f, with no further rounding.
TEST(ROMLayout, WritesClampToTheLimitsWithTheTypesOwnComparison) {
  const TROMBasic& l = Layouts().L0210;
  struct TCase {
    const char* Name;
    double Value, Stored;
  };
  const std::vector<TCase> u8cases{
      {"Int_MB_Address", 0, 1},    {"Int_MB_Address", 250, 246}, {"Int_MB_Address", 17, 17},
      {"Int_UART_Databits", 9, 8}, {"Int_UART_Databits", 6, 7},  {"Calc_Dist_Units", 255, 255},
  };
  const std::vector<TCase> u16cases{
      {"TS_Period", 0, 1}, {"TS_Period", 3601, 3600}, {"TS_Period", 65535, 3600}};
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<TCase> f32cases{
      {"Calc_Dist_Min", 20, 20},         {"Calc_Dist_Min", 10, 15},
      {"Calc_Dist_Min", 5000.5, 5000},   {"Calc_Dist_Min", -inf, 15},
      {"Calc_Dist_Min", inf, 5000},      {"Calc_Dist_Min", std::nan(""), 5000},
      {"AS_FAngle_X0", -10.000001, -10}, {"TS_Const", 0.1, 0.1f},
  };
  std::array<std::uint8_t, ROM_MEM_SIZE> mem{};
  for (const auto& c : u8cases) {
    SCOPED_TRACE(c.Name);
    TROMRecUInt8 r;
    // Every u8 case value fits in a byte, so the cast only changes the type.
    ASSERT_TRUE(l.SetUInt8Value(mem, c.Name, static_cast<std::uint8_t>(c.Value)));
    ASSERT_TRUE(l.GetUInt8(mem, c.Name, r));
    EXPECT_EQ(r.Value, c.Stored) << c.Value;
  }
  for (const auto& c : u16cases) {
    SCOPED_TRACE(c.Name);
    TROMRecUInt16 r;
    ASSERT_TRUE(l.SetUInt16Value(mem, c.Name, static_cast<std::uint16_t>(c.Value)));
    ASSERT_TRUE(l.GetUInt16(mem, c.Name, r));
    EXPECT_EQ(r.Value, c.Stored) << c.Value;
  }
  for (const auto& c : f32cases) {
    SCOPED_TRACE(c.Name);
    TROMRecFloat32 r;
    ASSERT_TRUE(l.SetFloat32Value(mem, c.Name, static_cast<float>(c.Value)));
    ASSERT_TRUE(l.GetFloat32(mem, c.Name, r));
    EXPECT_EQ(r.Value, static_cast<float>(c.Stored)) << c.Value;
  }
}

// A layout built by hand holds one signed and one unsigned 16-bit value. -5 is clamped to the
// signed minimum 0. Cast to unsigned, -5 becomes 65531, which lies within 0..65535 and is stored
// as is.
TEST(ROMLayout, SignedAndUnsignedSixteenBitValuesCompareEachTheirOwnWay) {
  // No shipped layout has an Int16 parameter yet; the type is part of the format.
  TROMBasic l;
  AddInt16(l, "Signed", 0, 0, 1000, 0);
  AddUInt16(l, "Unsigned", 2, 0, 65535, 0);
  std::array<std::uint8_t, ROM_MEM_SIZE> mem{};
  ASSERT_TRUE(l.SetInt16Value(mem, "Signed", -5));
  ASSERT_TRUE(l.SetUInt16Value(mem, "Unsigned", static_cast<std::uint16_t>(-5)));
  TROMRecInt16 s;
  TROMRecUInt16 u;
  ASSERT_TRUE(l.GetInt16(mem, "Signed", s));
  ASSERT_TRUE(l.GetUInt16(mem, "Unsigned", u));
  EXPECT_EQ(s.Value, 0);
  EXPECT_EQ(u.Value, 65531);
  // 1001 is clamped to 1000 = 0x03E8, stored low byte first.
  ASSERT_TRUE(l.SetInt16Value(mem, "Signed", 1001));
  EXPECT_EQ(mem[0], 0xE8); // 1000, low byte first
  EXPECT_EQ(mem[1], 0x03);
  // A negative value inside wider limits is stored as two's complement: -299 is 0xFED5.
  AddInt16(l, "Wide", 4, -300, 300, 0);
  ASSERT_TRUE(l.SetInt16Value(mem, "Wide", -299));
  EXPECT_EQ(mem[4], 0xD5); // 0xFED5
  EXPECT_EQ(mem[5], 0xFE);
}

// Writes go out low byte first and clamp. Reads return the stored bytes unchanged, even past the
// limits or as NaN.
TEST(ROMLayout, ValuesAreLittleEndianAndReadsDoNotClamp) {
  const TROMBasic& l = Layouts().L0210;
  std::array<std::uint8_t, ROM_MEM_SIZE> mem{};
  ASSERT_TRUE(l.SetUInt16Value(mem, "TS_Period", 0x0234));
  EXPECT_EQ(mem[560], 0x34);
  EXPECT_EQ(mem[561], 0x02);
  // 500.0f has the bit pattern 0x43FA0000, so the bytes appear reversed in memory.
  ASSERT_TRUE(l.SetFloat32Value(mem, "Calc_Dist_Max", 500.0f)); // 0x43FA0000
  EXPECT_EQ((std::array<int, 4>{mem[184], mem[185], mem[186], mem[187]}),
            (std::array<int, 4>{0x00, 0x00, 0xFA, 0x43}));

  mem[560] = 0x34; // 0x1234 is far above TS_Period's maximum; a read shows it as is
  mem[561] = 0x12;
  TROMRecUInt16 u;
  ASSERT_TRUE(l.GetUInt16(mem, "TS_Period", u));
  EXPECT_EQ(u.Value, 0x1234);
  mem[180] = 0x00; // a quiet NaN in Calc_Dist_Min
  mem[181] = 0x00;
  mem[182] = 0xC0;
  mem[183] = 0x7F;
  TROMRecFloat32 f;
  ASSERT_TRUE(l.GetFloat32(mem, "Calc_Dist_Min", f));
  EXPECT_TRUE(std::isnan(f.Value));
  // Writing the same 0x1234 through the setter clamps it to the maximum, unlike the read above.
  ASSERT_TRUE(l.SetUInt16Value(mem, "TS_Period", 0x1234));
  EXPECT_EQ(mem[560], 0x10); // clamped to 3600 = 0x0E10
  EXPECT_EQ(mem[561], 0x0E);
}

// A descriptor must lie wholly inside the parameter area. These are refused: an address at the
// area's end, a Float32 starting 3 bytes before it (it would cross the end), and a negative
// address. A Float32 ending exactly at the end is accepted.
TEST(ROMLayout, DescriptorsStayInsideTheParameterAreaAndRecordsCutLongNames) {
  TROMBasic l;
  EXPECT_THROW(AddUInt8(l, "Past", ROM_PARAM_AREA_END, 0, 1, 0), std::invalid_argument);
  EXPECT_THROW(AddFloat32(l, "Across", ROM_PARAM_AREA_END - 3, 0, 1, 0), std::invalid_argument);
  EXPECT_THROW(AddUInt16(l, "Negative", -1, 0, 1, 0), std::invalid_argument);
  EXPECT_NO_THROW(AddFloat32(l, "Last", ROM_PARAM_AREA_END - 4, 0, 1, 0));
  const std::string longName(40, 'N');
  AddUInt8(l, longName, 0, 0, 255, 0);
  // Only the accepted descriptors are added, so valid indices are 0 and 1 and both neighbours
  // throw.
  EXPECT_EQ(l.ParamCount(), 2);
  EXPECT_THROW(l.GetParameter(2), std::out_of_range);
  EXPECT_THROW(l.GetParameter(-1), std::out_of_range);
  std::array<std::uint8_t, ROM_MEM_SIZE> mem{};
  TROMRecUInt8 r;
  ASSERT_TRUE(l.GetUInt8(mem, longName, r));
  // A record keeps only the first 32 characters of a 40-character name.
  EXPECT_EQ(r.Name, std::string(32, 'N'));
  // ROMIdx pads to three digits, and ROMVerToStr writes each byte as two uppercase hex digits
  // joined by a dot.
  EXPECT_EQ(ROMIdx(0), "000");
  EXPECT_EQ(ROMIdx(29), "029");
  EXPECT_EQ(ROMVerToStr(0x02, 0x10), "02.10");
  EXPECT_EQ(ROMVerToStr(0xAB, 0x0F), "AB.0F");
}

} // namespace
} // namespace qor
