/*
 * Pure calculations behind the oscilloscope panel: converting the offset between the edit's
 * microseconds and the record's half-microseconds, accepting or refusing a vertical limit, falling
 * back to automatic gain, choosing and shaping the off-axis arrow, listing the visible indicators,
 * accepting markers and placing the level handles. No function keeps state. Each takes its inputs
 * by value or const reference and returns a fresh result, so the panel may call them in any order.
 */
#include "osc_panel_calc.h"

#include "osc_math.h"

#include <cmath>

namespace qor {

// Odd offsets lose their half microsecond and negative ones round toward zero: 7 gives 3 and -3
// gives -1, so converting 7 to the edit and back yields 6.
std::int32_t OscOffsetToEdit(std::int32_t ctrOffset) {
  return ctrOffset / 2; // truncated(Offset x 0.5): integer division truncates toward zero
}

std::int32_t OscOffsetFromEdit(std::int32_t editValue) {
  // The value is widened to 64 bits before doubling, so the product itself cannot overflow;
  // SatToInt32 then brings it back to 32 bits.
  return SatToInt32(static_cast<std::int64_t>(editValue) * 2);
}

double OscMaxLimit(double value, double yMin, double held) {
  // The comparison is strict, so a value equal to the minimum is refused: with yMin 1.0, value 1.0
  // and held 5.0 the result is 5.0. A NaN value also returns held.
  return value > yMin ? value : held;
}

double OscMinLimit(double value, double yMax, double held) {
  return value < yMax ? value : held;
}

std::int32_t OscPowerInList(std::int32_t power, std::int32_t powerCount) {
  // A power equal to powerCount is kept, because level k means gain k-1: with 3 levels, 3 stays
  // and 4 becomes 0.
  return power > powerCount || power < 0 ? 0 : power;
}

TOscArrow OscOffRangeArrow(double time, double xk, double axisMin, double axisMax) {
  // Written as !(time > 0) so that negative and NaN times also give no arrow, not only 0.
  if (!(time > 0))
    return TOscArrow::None;
  // The time is scaled into axis units before it is compared with the axis limits.
  const double x = time * xk;
  if (x < axisMin)
    return TOscArrow::Left;
  if (x > axisMax)
    return TOscArrow::Right;
  return TOscArrow::None;
}

TOscArrowShape OscArrowShape(TOscArrow arrow, double centreX) {
  TOscArrowShape s;
  s.BarLeft = centreX - 40;
  s.BarRight = centreX + 40;
  // For None the triangle keeps its zero-initialised points and only the bar is set.
  if (arrow == TOscArrow::Left)
    s.Triangle = {{{s.BarLeft, 20}, {s.BarLeft, 80}, {s.BarLeft - 50, 50}}};
  else if (arrow == TOscArrow::Right)
    s.Triangle = {{{s.BarRight, 20}, {s.BarRight, 80}, {s.BarRight + 50, 50}}};
  return s;
}

TOscIndicatorList OscIndicators(const TConvDataEn& shown, const TConvData& conv) {
  const std::array<std::pair<bool, TOscIndicator>, 6> all{{
      {shown.Time, {"STR_OSC_IND_TIME", conv.Time}},
      {shown.Temperature, {"STR_OSC_IND_TEMPERATURE", conv.Temperature}},
      {shown.Distance10s, {"STR_OSC_IND_LEVEL10S", conv.Distance10s}},
      {shown.Distance60s, {"STR_OSC_IND_LEVEL60S", conv.Distance60s}},
      {shown.Quality, {"STR_OSC_IND_QUALITY", conv.Quality}},
      {shown.Fluctuation, {"STR_OSC_IND_FLUCTUATION", conv.Fluctuation}},
  }};
  TOscIndicatorList list;
  // Flags are taken in the array's fixed order, so Count never exceeds the six slots and the shown
  // items keep display order without gaps.
  for (const auto& [on, ind] : all)
    if (on)
      list.Items[static_cast<std::size_t>(list.Count++)] = ind;
  return list;
}

bool OscInSpan(double v, TOscSpan span) {
  // Ordering the ends first lets a reversed span (Min > Max) work the same as a normal one.
  const double lo = std::fmin(span.Min, span.Max);
  const double hi = std::fmax(span.Min, span.Max);
  return v >= lo && v <= hi;
}

bool OscMarkerAccepted(bool markersShown, int markerCount, double x, double y, TOscSpan xAxis,
                       TOscSpan yAxis) {
  // Short-circuit order means a fifth marker already present refuses the click before any range
  // test.
  return markersShown && markerCount < OscMarkersMax && OscInSpan(x, xAxis) && OscInSpan(y, yAxis);
}

std::array<TOscPoint, 2> OscHandlePoints(TOscSpan xAxis, double pixMin, double pixMax,
                                         int handleSize, double level) {
  const double pixels = pixMax - pixMin;
  // Axis 0..100 over pixels 200..600 gives 0.25 per pixel; with handleSize 6, e = 2 and the
  // handles sit at 2 and 98. A zero-width pixel span gives e = 0, putting the handles at the axis
  // ends.
  const double perPixel = pixels != 0 ? (xAxis.Max - xAxis.Min) / pixels : 0.0;
  const double e = (handleSize + 2) * perPixel;
  return {{{xAxis.Min + e, level}, {xAxis.Max - e, level}}};
}

} // namespace qor
