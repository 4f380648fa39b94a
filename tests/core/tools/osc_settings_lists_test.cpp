// The settings dialog's lists: a stored value selects its item or nothing, and only
// a chosen item changes what is stored.
#include "osc_settings_lists.h"

#include <gtest/gtest.h>

#include <limits>

namespace qor {
namespace {

TEST(OscSettingsLists, StoredValueSelectsItsItemOrNothing) {
  // The int32 extremes must select nothing, like any other value off the list.
  constexpr std::int32_t Big = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t Small = std::numeric_limits<std::int32_t>::min();
  // Each row pairs a list with a stored value and the index it must select; -1 means nothing is
  // selected.
  struct Row {
    TOscNumberList list;
    std::int32_t value, index;
  };
  const Row rows[] = {
      {OscWidthList, 1, 0},      {OscWidthList, 3, 2},      {OscWidthList, 5, 4},
      {OscWidthList, 0, -1},     {OscWidthList, 6, -1},     {OscWidthList, Big, -1},
      {OscWidthList, Small, -1}, {OscEditPointList, 4, 0},  {OscEditPointList, 6, 2},
      {OscEditPointList, 8, 4},  {OscEditPointList, 3, -1}, {OscEditPointList, 9, -1},
      {OscGraphTypeList, 1, 1},  {OscGraphTypeList, 2, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.list.First << " " << r.value);
    EXPECT_EQ(OscListIndex(r.list, r.value), r.index);
    // Only rows that select an item are mapped back: that index must give the same stored value
    // again.
    if (r.index >= 0) {
      EXPECT_EQ(OscListValue(r.list, r.index), r.value); // round trip
    }
  }
  struct FontRow {
    std::int32_t size, index;
  };
  // 18 falls between listed sizes and still selects nothing, so only listed sizes match; 0 and 65
  // lie beyond either end.
  const FontRow fonts[] = {{12, 0}, {18, -1}, {24, 3}, {48, 8}, {64, 10}, {0, -1}, {65, -1}};
  for (const FontRow& r : fonts) {
    EXPECT_EQ(OscListIndex(OscIndFontSizes, r.size), r.index) << r.size;
    if (r.index >= 0) {
      EXPECT_EQ(OscListValue(OscIndFontSizes, r.index), r.size);
    }
  }
}

TEST(OscSettingsLists, NoSelectionOrAnIndexOffTheListStoresNothing) {
  // -1 is no selection; 5 is one past index 4, the last item both lists map to above.
  for (std::int32_t index : {-1, 5, 100}) {
    EXPECT_FALSE(OscListValue(OscWidthList, index).has_value()) << index;
    EXPECT_FALSE(OscListValue(OscEditPointList, index).has_value()) << index;
  }
  EXPECT_FALSE(OscListValue(OscIndFontSizes, -1).has_value());
  // 11 is one past index 10, the last font size.
  EXPECT_FALSE(OscListValue(OscIndFontSizes, 11).has_value());
}

} // namespace
} // namespace qor
