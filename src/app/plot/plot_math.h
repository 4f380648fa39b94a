// The arithmetic of the plot widget without Qt: value to pixel and back, the choice of
// tick steps and their labels, the point hit test and the column spans from which a
// filled area is drawn. The widget only paints what these functions compute, so the
// tests of the drawing rules need no window.
#pragma once

#include <cstddef>
#include <string>

namespace qor {

// Pixel coordinates are clamped to this distance from the origin: the raster engine
// draws a line to such a point exactly, and a value far off the plot still gives a
// segment that leaves the plot in the right direction.
inline constexpr double kPlotPixelLimit = 1.0e5;

// One axis: the values Min and Max lie at the pixels PixMin and PixMax. An upward axis
// (the left one: larger values higher) has PixMin > PixMax.
struct TPlotAxisMap {
  double Min = 0.0;
  double Max = 1.0;
  double PixMin = 0.0;
  double PixMax = 1.0;
};

// True when both limits are finite and differ, so the axis has a scale.
bool PlotRangeUsable(double min, double max);

// The pixel of a value, clamped to +-kPlotPixelLimit. A value that is not finite has
// no pixel (NaN; the widget skips it). An axis without a usable range puts every value
// in the middle of its pixel span.
double PlotValueToPixel(const TPlotAxisMap& axis, double value);
// The value at a pixel; NaN for a pixel that is not finite. An axis without a usable
// range or pixel span gives its Min (0 when Min is not finite).
double PlotPixelToValue(const TPlotAxisMap& axis, double pixel);

// An axis whose values are those of `base` times `factor` plus `offset` at the same
// pixels (the distance axis above the time axis of the oscilloscope).
TPlotAxisMap PlotDerivedAxis(const TPlotAxisMap& base, double factor, double offset);

// The smallest step of the form 1, 2 or 5 times a power of ten that is not below
// `rough`; 0 when `rough` is not a positive finite number.
double PlotNiceStep(double rough);
// The tick step for a range spread over `pixels` with ticks at least `minSpacing`
// pixels apart; 0 for an unusable range or no pixels.
double PlotTickStep(double min, double max, double pixels, double minSpacing);
// Writes the multiples of `step` within the range (ascending, whichever limit is the
// larger) to `out`, at most `capacity` of them, and returns their number. A range with
// equal limits has one tick there; an unusable step or range none.
int PlotTicks(double min, double max, double step, double* out, int capacity);

// The decimals that tick labels of this step need (0.5 -> 1, 0.05 -> 2, 20 -> 0).
int PlotStepDecimals(double step);
// Fixed notation with a decimal comma, as the sensor's original program shows numbers
// ("0,5", "-12,25"); never "-0". Empty for a value that is not finite.
std::string PlotFormatNumber(double value, int decimals);
// The label of a tick of the given step.
std::string PlotTickLabel(double value, double step);

// The index of the point nearest to the pixel (px, py) within `radius` pixels, or -1.
// Points that are not finite never hit; of equally near points the first one wins.
int PlotHitTest(const double* xs, const double* ys, std::size_t count, const TPlotAxisMap& xAxis,
                const TPlotAxisMap& yAxis, double px, double py, double radius);

// The vertical pixel span that the polyline through the pixel points (px, py) covers in
// each of `columns` pixel columns; column c holds the x pixels [left + c, left + c + 1).
// Widens top[c] (smallest y) and bottom[c] (largest y); the caller starts them at
// +infinity and -infinity, and a column that stays so holds no part of the line.
// Points with a coordinate that is not finite break the line.
void PlotColumnSpans(const double* px, const double* py, std::size_t count, double left,
                     int columns, float* top, float* bottom);

// One rectangle of a histogram: the columns [Col, Col + Width) and the levels
// (Below, Above] counted in whole pixels away from the histogram's base.
struct TPlotBand {
  int Col = 0;
  int Width = 0;
  int Below = 0;
  int Above = 0;
};

// Cuts the histogram with bars of `heights` (whole pixels, negative taken as 0) into
// disjoint rectangles that cover the bars exactly, at most `count` of them, so that a
// filled area is painted as a few wide rectangles (row spans) rather than a line per
// column. `out` and `scratch` hold `count` bands each. Returns the number written.
int PlotHistogramBands(const int* heights, int count, TPlotBand* out, TPlotBand* scratch);

// Where the plot lies in the widget and how its three axes map values to pixels: what
// the after-draw painting and the mouse handlers of the widget's owner work with.
struct TPlotMapping {
  // The plot area in pixels, edges included.
  double Left = 0.0;
  double Top = 0.0;
  double Right = 1.0;
  double Bottom = 1.0;
  TPlotAxisMap BottomAxis;
  TPlotAxisMap LeftAxis;
  TPlotAxisMap TopAxis;

  double XToPixel(double x) const { return PlotValueToPixel(BottomAxis, x); }
  double YToPixel(double y) const { return PlotValueToPixel(LeftAxis, y); }
  double TopToPixel(double x) const { return PlotValueToPixel(TopAxis, x); }
  double PixelToX(double px) const { return PlotPixelToValue(BottomAxis, px); }
  double PixelToY(double py) const { return PlotPixelToValue(LeftAxis, py); }
  double PixelToTop(double px) const { return PlotPixelToValue(TopAxis, px); }
  bool Inside(double px, double py) const {
    return px >= Left && px <= Right && py >= Top && py <= Bottom;
  }
};

} // namespace qor
