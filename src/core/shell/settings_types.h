// Small records shared by the settings store and the oscilloscope: which measured
// values a display profile shows, and the stream parameters sent with every
// oscilloscope request. Plain values, copied whole.
#pragma once

#include <cstdint>

namespace qor {

// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using TColor = std::int32_t;

// Which value indicators a display profile shows.
struct TConvDataEn {
  bool Time = false;
  bool Temperature = false;
  bool Distance10s = false;
  bool Distance60s = false;
  bool Quality = false;
  bool Fluctuation = false;

  bool operator==(const TConvDataEn&) const = default;
};

// Amplification, sample period and record offset of the oscilloscope stream.
struct TOscControlData {
  std::int32_t Power = 0;
  std::int32_t Period = 0;
  std::int32_t Offset = 0;

  bool operator==(const TOscControlData&) const = default;
};

} // namespace qor
