/*
 * Finds a baud rate's table entry by its stored value, else the first.
 */
#include "conf_opt_type.h"

namespace qor {

std::size_t ConfBaudRateIndex(std::uint16_t stored) {
  for (std::size_t i = 0; i < ConfBaudRates.size(); ++i)
    if (ConfBaudRates[i].Stored == stored)
      return i;
  return 0;
}

} // namespace qor
