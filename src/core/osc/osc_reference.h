// The reference echo: an envelope kept from the display with the stream's control
// values it was taken at (sample period, record offset, amplification), drawn under the
// live envelope. Its samples lie on the time axis by its own period and offset, so a
// reference taken at another period or offset lands at the same times as the echo it
// showed, at any zoom.
#pragma once

#include "osc_calc_module.h"
#include "osc_data.h"
#include "osc_types.h"

#include <cstdint>
#include <vector>

namespace qor {

struct TOscReference {
  // The envelope in ADC counts after the zero-line correction, sample 0 first (what
  // the display draws, TADCAverMax::DataAver).
  std::vector<std::int32_t> Envelope;
  TOscControlData Ctr{}; // period (us), offset (half us), amplification (0 automatic)
  bool Empty() const { return Envelope.empty(); }
  friend bool operator==(const TOscReference&, const TOscReference&) = default;
};

// The display's envelope and control values as a reference (empty without samples).
TOscReference OscReferenceFrom(const TADCAverMax& envelope, const TOscControlData& ctr);

// The reference's points on a chart whose time axis has factor xk and shows `visible`
// (in the axis's values): the samples inside it and one neighbour beyond each end, so
// that the line runs to the chart's edges. Empty when none of it is visible.
std::vector<TOscPoint> OscReferencePoints(const TOscReference& ref, TOscSpan visible,
                                          double xk = 1.0);

} // namespace qor
