// The CSV of the oscilloscope stream: one row per frame with its values and samples.
// `qorctl osc --csv` writes it from the line or from a recording, and the oscilloscope
// window exports its current frame in it. The title line's names are part of the format,
// the same in every language.
#pragma once

#include "osc_data.h"

#include <cstdint>
#include <string>

namespace qor {

// The title line: frame, elapsed_ms, phase, the seven values, comp_level, the
// accelerometer, adc_offset, adc_sample, then s0 to s199; ends with a line feed.
std::string OscCsvHeader();
// One frame's row; elapsedMs: since the stream (or the recording) began.
std::string OscCsvRow(std::int64_t frame, std::int64_t elapsedMs, const TOscMeasData& d);

} // namespace qor
