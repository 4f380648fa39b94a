// The arithmetic of the oscilloscope display panel without widgets: what the panel's
// edits show for a profile and write back, the cross-limits of the vertical limits,
// the arrows for an echo time off the axis, the indicators that are shown, the marker
// rule and the placement of the level handles. The panel paints what these compute.
#pragma once

#include "osc_calc_module.h"
#include "osc_data.h"
#include "osc_types.h"

#include <array>
#include <cstdint>

namespace qor {

// Limits of the panel's controls.
inline constexpr std::int32_t OscOffsetEditMax = 2000; // record offset, microseconds
inline constexpr std::int32_t OscPeriodEditMin = 2;    // sample period, microseconds
inline constexpr std::int32_t OscPeriodEditMax = 20;
inline constexpr std::int32_t OscMarkersMax = 5;

// The offset edit shows microseconds, the control record holds half-microseconds.
std::int32_t OscOffsetToEdit(std::int32_t ctrOffset);
std::int32_t OscOffsetFromEdit(std::int32_t editValue);

// The value the maximum edit keeps when it is set to `value` with the minimum at yMin:
// `value` when it lies above the minimum, else the maximum it held (a maximum at or
// below the minimum is refused, not moved next to it); the same for the minimum edit.
double OscMaxLimit(double value, double yMin, double held);
double OscMinLimit(double value, double yMax, double held);

// The amplification a profile keeps with `powerCount` gain levels in the list: beyond
// the list (or below 0) it falls back to automatic (0).
std::int32_t OscPowerInList(std::int32_t power, std::int32_t powerCount);

enum class TOscArrow { None, Left, Right };

// Which arrow points at an echo time that lies off the time axis; none for time 0.
TOscArrow OscOffRangeArrow(double time, double xk, double axisMin, double axisMax);

// The arrow's shape in pixels, centred on `centreX`: a bar from y 40 to 60 and a
// triangle on its outer end whose base spans y 20 to 80 and whose tip lies 50 pixels
// further out at y 50.
struct TOscArrowShape {
  double BarLeft = 0, BarRight = 0, BarTop = 40, BarBottom = 60;
  std::array<TOscPoint, 3> Triangle{};
};
TOscArrowShape OscArrowShape(TOscArrow arrow, double centreX);

// The indicators in display order; the ID of each label's text and its value.
struct TOscIndicator {
  const char* LabelId = "";
  double Value = 0;
};
struct TOscIndicatorList {
  std::array<TOscIndicator, 6> Items{};
  int Count = 0;
};
TOscIndicatorList OscIndicators(const TConvDataEn& shown, const TConvData& conv);

// Whether a left click adds a marker: markers shown, fewer than five, the cursor
// inside both axis ranges.
bool OscMarkerAccepted(bool markersShown, int markerCount, double x, double y, TOscSpan xAxis,
                       TOscSpan yAxis);
// Whether a value lies within an axis range, limits included (either order).
bool OscInSpan(double v, TOscSpan span);

// Where the two level handles of a channel sit: just inside both ends of the time axis
// (the handle's size plus two pixels, turned into time), at the low level's height.
// `pixMin` and `pixMax` are the pixels of the axis limits.
std::array<TOscPoint, 2> OscHandlePoints(TOscSpan xAxis, double pixMin, double pixMax,
                                         int handleSize, double level);

} // namespace qor
