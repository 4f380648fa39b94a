// What the oscilloscope settings dialog's drop-down lists show for a stored value and
// what they store for a chosen item. A stored value that is not in a list shows no
// selection and stays stored until the user chooses an item.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qor {

// A list of consecutive numbers: the widths "1" to "5", the edit-point sizes "4" to "8".
struct TOscNumberList {
  std::int32_t First = 0;
  std::int32_t Count = 0;
};
inline constexpr TOscNumberList OscWidthList{1, 5};
inline constexpr TOscNumberList OscEditPointList{4, 5};
// The indicator font sizes offered.
inline constexpr std::array<std::int32_t, 11> OscIndFontSizes{12, 16, 20, 24, 28, 32,
                                                              36, 40, 48, 56, 64};
// The chart types: 0 line, 1 area.
inline constexpr TOscNumberList OscGraphTypeList{0, 2};

// The item that shows value, or -1 (no selection) when the list does not hold it.
std::int32_t OscListIndex(const TOscNumberList& list, std::int32_t value);
std::int32_t OscListIndex(std::span<const std::int32_t> items, std::int32_t value);

// The value a chosen item stores; nothing for no selection or an index off the list,
// so that the stored value is kept.
std::optional<std::int32_t> OscListValue(const TOscNumberList& list, std::int32_t index);
std::optional<std::int32_t> OscListValue(std::span<const std::int32_t> items, std::int32_t index);

} // namespace qor
