// The envelope file of the oscilloscope's debug window: one line per sample, the
// index right-aligned in 5 characters, a space and the envelope value (ADC counts after
// offset correction) right-aligned in 8, each line ended by CR LF, no header. The
// sample period and the amplification travel in the file name only.
#pragma once

#include "osc_data.h"

#include <string>
#include <string_view>

namespace qor {

// base + "_per_" + period + "_pow_" + power + ".txt" (decimal numbers).
std::string OscDebugFileName(std::string_view base, const TOscToolDebugData& Data);
// The file's content; a record without samples gives an empty text. A size outside
// 0 to 1000 is held to that range.
std::string OscDebugFileText(const TOscToolDebugData& Data);

} // namespace qor
