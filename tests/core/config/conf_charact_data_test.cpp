// The characteristic editor's data rules: limits on points, sort, the check before OK.
#include "conf_charact_data.h"

#include <gtest/gtest.h>

#include <optional>

namespace qor {
namespace {

// The point count stays between 2 and the table maximum, which starts at 30 and is capped at 200;
// lowering the maximum to 16 also clamps a later count of 17 down to 16.
TEST(ConfCharactData, PointLimits) {
  TConfCharactData d;
  EXPECT_EQ(d.TablePointsMax(), 30);
  EXPECT_EQ(d.TablePointsCount(), 2);
  d.SetTablePointsCount(1);
  EXPECT_EQ(d.TablePointsCount(), 2);
  d.SetTablePointsCount(40);
  EXPECT_EQ(d.TablePointsCount(), 30);
  d.SetTablePointsMax(250);
  EXPECT_EQ(d.TablePointsMax(), 200);
  d.SetTablePointsMax(16);
  d.SetTablePointsCount(17);
  EXPECT_EQ(d.TablePointsCount(), 16);
  // Beyond the maximum nothing is kept.
  d.SetTableData(16, {1, 2});
  // Index 16 is one past the new maximum, so the write above was dropped and the read gives an
  // empty point; index 15 is the last slot kept.
  EXPECT_EQ(d.TableData(16), TTablePoint{});
  d.SetTableData(15, {1, 2});
  EXPECT_EQ(d.TableData(15), (TTablePoint{1, 2}));
  EXPECT_EQ(d.PolyData(6), 0.0f);
  // A negative coefficient index is ignored; index 5 is the last of the six coefficients, and
  // index 6 reads as 0.
  d.SetPolyData(-1, 5);
  d.SetPolyData(5, 5);
  EXPECT_EQ(d.PolyData(5), 5.0f);
  // Reset clears the points and coefficients and also restores the maximum to 30.
  d.Reset();
  EXPECT_EQ(d.PolyData(5), 0.0f);
  EXPECT_EQ(d.TableData(15), TTablePoint{});
  EXPECT_EQ(d.TablePointsMax(), 30);
}

// EqualX takes priority over NotSorted: a repeated x anywhere, even between unsorted points,
// reports EqualX.
TEST(ConfCharactData, CheckAndSort) {
  struct TCase {
    const char* Name;
    std::vector<TTablePoint> Points;
    TConfTableCheck Check;
  };
  const std::vector<TCase> cases{
      {"ascending", {{3, 1}, {5, 2}, {7, 3}}, TConfTableCheck::Ok},
      {"unsorted", {{5, 1}, {3, 2}, {7, 3}}, TConfTableCheck::NotSorted},
      {"equal though sorted", {{4, 1}, {4, 2}, {7, 3}}, TConfTableCheck::EqualX},
      {"equal far apart, unsorted", {{4, 1}, {9, 2}, {4, 3}}, TConfTableCheck::EqualX},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConfCharactData d;
    d.SetTablePointsCount(static_cast<std::int32_t>(c.Points.size()));
    for (std::size_t i = 0; i < c.Points.size(); ++i)
      d.SetTableData(static_cast<std::int32_t>(i), c.Points[i]);
    EXPECT_EQ(d.CheckTable(), c.Check);
  }
  TConfCharactData d;
  d.SetTablePointsCount(4);
  const std::vector<TTablePoint> pts{{5, 1}, {3, 2}, {7, 3}, {3, 4}};
  for (std::size_t i = 0; i < pts.size(); ++i)
    d.SetTableData(static_cast<std::int32_t>(i), pts[i]);
  d.SetTableData(4, {1, 9}); // not in use: stays where it is
  // Points sort by x, and the two with x = 3 keep their input order, (3,2) before (3,4).
  d.SortTable();
  EXPECT_EQ(d.TableData(0), (TTablePoint{3, 2}));
  EXPECT_EQ(d.TableData(1), (TTablePoint{3, 4}));
  EXPECT_EQ(d.TableData(2), (TTablePoint{5, 1}));
  EXPECT_EQ(d.TableData(3), (TTablePoint{7, 3}));
  EXPECT_EQ(d.TableData(4), (TTablePoint{1, 9}));
}

TEST(ConfCharactData, PolynomialAndNumberText) {
  TConfCharactData d;
  for (int k = 0; k < 6; ++k)
    d.SetPolyData(k, static_cast<float>(k + 1));
  // Coefficient k multiplies x to the power k, so at x = 2 with coefficients 1 to 6 the sum is
  // 1+4+12+32+80+192 = 321.
  EXPECT_DOUBLE_EQ(d.PolyValue(2), 1 + 2 * 2 + 3 * 4 + 4 * 8 + 5 * 16 + 6 * 32);
}

// Every text the editor shows reads back as the float it stands for, and the shortest
// such text is shown: no widening noise (0.1 is not 0.100000001490116).
TEST(ConfCharactData, NumberTextIsShortestAndReadsBack) {
  const struct {
    float Value;
    const char* Text;
  } cases[] = {{0.1f, "0,1"},
               {123.5f, "123,5"},
               {1500, "1500"},
               {-2, "-2"},
               {0, "0"},
               {1e20f, "1e+20"},
               {123.456f, "123,456"},
               {1e-7f, "1e-07"},
               {16777217.0f, "16777216"},
               {3.4028235e38f, "3,4028235e+38"}};
  // The text uses a comma as the decimal separator; 16777217 has no exact float, so it is stored
  // as 16777216 and shown as that.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ConfCharactNumberText(c.Value), c.Text);
    float back = -1;
    ASSERT_TRUE(ConfCharactParseNumber(c.Text, back));
    EXPECT_EQ(back, c.Value);
  }
}

TEST(ConfCharactData, ParseNumberOneRule) {
  const struct {
    const char* Text;
    std::optional<float> Value;
  } cases[] = {
      {"123,456", 123.456f},
      {"123.456", 123.456f},
      {"1,23456e+2", 123.456f},
      {"1.5E-1", 0.15f},
      {" -7 ", -7.0f},
      {"+2", 2.0f},
      {",5", 0.5f},
      {"5.", 5.0f},
      {"1e3", 1000.0f},
      {"1,234,567", {}},
      {"1.234,5", {}},
      {"1 234", {}},
      {"1'234", {}},
      {"1e", {}},
      {"e5", {}},
      {"1,5e+2,1", {}},
      {"", {}},
      {"-", {}},
      {"abc", {}},
      {"1e39", {}},
      {"-1e39", {}},
      {"0x10", {}},
      {"inf", {}},
      {"nan", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The preset -42 shows that a failed parse leaves the output untouched. Comma or dot works as
    // the separator and surrounding spaces are allowed, but grouping, hex, inf, nan and float
    // overflow are refused.
    float v = -42;
    EXPECT_EQ(ConfCharactParseNumber(c.Text, v), c.Value.has_value());
    EXPECT_EQ(v, c.Value.value_or(-42));
  }
}

} // namespace
} // namespace qor
