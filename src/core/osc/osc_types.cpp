/*
 * Decodes the entries of a TPowerInd gain table into channel, characteristic index and per-channel
 * ordinal, with every lookup bounded by both Count and the 20-entry array.
 */
#include "osc_types.h"

#include <algorithm>

namespace qor {

namespace {
int EntryCount(const TPowerInd& ind) {
  return std::min<int>(ind.Count, static_cast<int>(PowerIndMax));
}
} // namespace

int PowerIndChannel(const TPowerInd& ind, int i) {
  if (i < 0 || i >= EntryCount(ind))
    return 0;
  // Bits 5 to 7 are masked: 0x23 is channel 2 with characteristic 3, while 0x43 is channel 1.
  return (ind.Value[i] & 0xE0) == 0x20 ? 2 : 1;
}

int PowerIndCharact(const TPowerInd& ind, int i) {
  if (i < 0 || i >= EntryCount(ind))
    return -1;
  return ind.Value[i] & 0x1F;
}

int PowerIndOrdinal(const TPowerInd& ind, int i) {
  const int c = PowerIndChannel(ind, i);
  if (c == 0)
    return -1;
  int n = 0;
  // The count includes entry i itself: with channels 1, 2, 1, entry 2 counts two matches and gets
  // ordinal 1.
  for (int j = 0; j <= i; ++j)
    if (PowerIndChannel(ind, j) == c)
      ++n;
  return n - 1;
}

} // namespace qor
