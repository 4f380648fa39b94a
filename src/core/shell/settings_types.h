// Small records shared by the settings store and the oscilloscope. The indicator
// flags (TConvDataEn) and the stream parameters (TOscControlData) of a display profile
// are the oscilloscope's own records.
#pragma once

#include "osc_types.h"

#include <cstdint>

namespace qor {

// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using TColor = std::int32_t;

} // namespace qor
