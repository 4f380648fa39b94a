/*
 * Builds the debug window's file name, which carries the period and amplification as decimal
 * numbers, and its text, one formatted line per sample of the record.
 */
#include "osc_debug_file.h"

#include <algorithm>
#include <cstdio>

namespace qor {

std::string OscDebugFileName(std::string_view base, const TOscToolDebugData& Data) {
  std::string name(base);
  name += "_per_";
  name += std::to_string(Data.Period);
  name += "_pow_";
  name += std::to_string(Data.Power);
  name += ".txt";
  return name;
}

std::string OscDebugFileText(const TOscToolDebugData& Data) {
  const std::int32_t n =
      std::clamp<std::int32_t>(Data.ADC.Size, 0, static_cast<std::int32_t>(OscADCMax));
  std::string text;
  // Every line is 16 characters unless a value needs more than 8.
  text.reserve(static_cast<std::size_t>(n) * 16);
  char line[32];
  for (std::int32_t i = 0; i < n; ++i) {
    // An index below 1000 and any int value need at most 19 characters, so len always fits the
    // 32-byte buffer and append reads only written bytes.
    const int len = std::snprintf(line, sizeof line, "%5d %8d\r\n", static_cast<int>(i),
                                  static_cast<int>(Data.ADC.Data[i]));
    text.append(line, static_cast<std::size_t>(len));
  }
  return text;
}

} // namespace qor
