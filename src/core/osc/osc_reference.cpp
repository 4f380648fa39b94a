#include "osc_reference.h"

#include <algorithm>

namespace qor {

TOscReference OscReferenceFrom(const TADCAverMax& envelope, const TOscControlData& ctr) {
  TOscReference ref;
  const std::int32_t n =
      std::clamp<std::int32_t>(envelope.Size, 0, static_cast<std::int32_t>(OscADCMax));
  ref.Envelope.assign(envelope.DataAver, envelope.DataAver + n);
  if (!ref.Envelope.empty())
    ref.Ctr = ctr;
  return ref;
}

std::vector<TOscPoint> OscReferencePoints(const TOscReference& ref, TOscSpan visible, double xk) {
  std::vector<TOscPoint> points;
  const auto n = static_cast<std::int32_t>(ref.Envelope.size());
  if (n == 0)
    return points;
  const double lo = std::min(visible.Min, visible.Max);
  const double hi = std::max(visible.Min, visible.Max);
  // Sample times grow with i for a positive period and factor; a period of 0 (or a
  // factor of 0) puts every sample at one time.
  std::int32_t first = n, last = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const double x = OscSampleTime(ref.Ctr, i, xk);
    if (x >= lo && x <= hi) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (last < 0) {
    // No sample inside: the line may still cross the chart between two samples.
    for (std::int32_t i = 0; i + 1 < n; ++i) {
      const double a = OscSampleTime(ref.Ctr, i, xk), b = OscSampleTime(ref.Ctr, i + 1, xk);
      if (std::min(a, b) < lo && std::max(a, b) > hi) {
        first = i + 1;
        last = i;
        break;
      }
    }
    if (last < 0)
      return points;
  }
  const std::int32_t from = std::max(first - 1, 0), to = std::min(last + 1, n - 1);
  points.reserve(static_cast<std::size_t>(to - from + 1));
  for (std::int32_t i = from; i <= to; ++i)
    points.push_back({OscSampleTime(ref.Ctr, i, xk),
                      OscCountsToSignal(ref.Envelope[static_cast<std::size_t>(i)])});
  return points;
}

} // namespace qor
