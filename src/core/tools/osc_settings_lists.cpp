/*
 * Maps between a drop-down's item index and the stored value, for lists of consecutive numbers
 * (`First` plus index) and for fixed value arrays. Values that are not found give -1, and indexes
 * off the list give nothing.
 */
#include "osc_settings_lists.h"

#include <algorithm>

namespace qor {

std::int32_t OscListIndex(const TOscNumberList& list, std::int32_t value) {
  // Subtracting in 64 bits keeps extreme values from overflowing. For the widths {1, 5}, the value
  // 3 gives index 2, while 0 or 6 gives -1.
  const std::int64_t index = std::int64_t{value} - list.First;
  return index >= 0 && index < list.Count ? static_cast<std::int32_t>(index) : -1;
}

std::int32_t OscListIndex(std::span<const std::int32_t> items, std::int32_t value) {
  // The first matching item is the one used.
  const auto it = std::find(items.begin(), items.end(), value);
  return it == items.end() ? -1 : static_cast<std::int32_t>(it - items.begin());
}

std::optional<std::int32_t> OscListValue(const TOscNumberList& list, std::int32_t index) {
  if (index < 0 || index >= list.Count)
    return std::nullopt;
  return list.First + index;
}

std::optional<std::int32_t> OscListValue(std::span<const std::int32_t> items, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size())
    return std::nullopt;
  return items[static_cast<std::size_t>(index)];
}

} // namespace qor
