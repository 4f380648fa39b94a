// The characteristic editor's data rules: limits on points, sort, the check before OK.
#include "conf_charact_data.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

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
  EXPECT_EQ(d.TableData(16), TTablePoint{});
  d.SetTableData(15, {1, 2});
  EXPECT_EQ(d.TableData(15), (TTablePoint{1, 2}));
  EXPECT_EQ(d.PolyData(6), 0.0f);
  d.SetPolyData(-1, 5);
  d.SetPolyData(5, 5);
  EXPECT_EQ(d.PolyData(5), 5.0f);
  d.Reset();
  EXPECT_EQ(d.PolyData(5), 0.0f);
  EXPECT_EQ(d.TableData(15), TTablePoint{});
  EXPECT_EQ(d.TablePointsMax(), 30);
}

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
  EXPECT_DOUBLE_EQ(d.PolyValue(2), 1 + 2 * 2 + 3 * 4 + 4 * 8 + 5 * 16 + 6 * 32);
  EXPECT_EQ(ConfCharactNumberText(0.1f, '.'), "0.100000001490116");
  EXPECT_EQ(ConfCharactNumberText(123.5f, ','), "123,5");
  EXPECT_EQ(ConfCharactNumberText(1e20f, '.'), "1.00000002004088e+20");
}

} // namespace
} // namespace qor
