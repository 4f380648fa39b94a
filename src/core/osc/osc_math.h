// Number conversions shared by the oscilloscope and tool calculations. Rounding is to
// the nearest integer with halves to even everywhere in the system. Conversions to
// int32 saturate (and take NaN as 0), so a frame the device should never have sent
// can give a useless value but never undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qor {

// Nearest integer, halves to even, as a double (infinities and NaN pass through).
inline double RoundHalfEvenD(double x) {
  const double f = std::floor(x);
  const double d = x - f; // exact for every finite double
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
    return f + 1.0;
  return f;
}

inline std::int32_t SatToInt32(double x) {
  if (std::isnan(x))
    return 0;
  if (x <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (x >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

inline std::int32_t SatToInt32(std::int64_t x) {
  if (x < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (x > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

// Rounded (halves to even) and saturated to int32.
inline std::int32_t RoundHalfEven(double x) {
  return SatToInt32(RoundHalfEvenD(x));
}

} // namespace qor
