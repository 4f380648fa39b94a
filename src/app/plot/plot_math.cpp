/*
 * Maps values to pixels and back along one axis, picks tick steps of the form 1, 2 or 5 times a
 * power of ten with their decimal-comma labels, finds the point nearest a pixel and turns a
 * polyline or bar heights into column spans and rectangles for filling. The functions keep no
 * state; each checks its inputs for NaN, infinity and empty ranges and answers with NaN, 0, -1 or
 * the axis minimum rather than dividing by zero. PlotTickStep gives the step that PlotTicks and
 * PlotTickLabel take.
 */
#include "plot_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qor {

namespace {

// Returned where a value has no pixel, so callers test the result with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Tolerance for quotients that should be whole numbers or nice factors but carry the
// rounding of binary fractions (0.3 / 0.1 = 2.9999999999999996).
constexpr double kSlack = 1e-9;

bool Finite(double v) {
  return std::isfinite(v);
}

// Infinity is clamped to the limit as well, but NaN passes through std::clamp unchanged, which is
// why callers check for NaN first.
double ClampPixel(double p) {
  return std::clamp(p, -kPlotPixelLimit, kPlotPixelLimit);
}

} // namespace

// The last test rejects limits such as -1e308 and 1e308 whose difference overflows to infinity and
// would leave no usable scale.
bool PlotRangeUsable(double min, double max) {
  return Finite(min) && Finite(max) && min != max && Finite(max - min);
}

double PlotValueToPixel(const TPlotAxisMap& axis, double value) {
  if (!Finite(value))
    return kNaN;
  if (!Finite(axis.PixMin) || !Finite(axis.PixMax))
    return kNaN;
  // Every value lands in the middle: Min = Max = 5 with pixels 0 and 100 gives 50.
  if (!PlotRangeUsable(axis.Min, axis.Max))
    return ClampPixel((axis.PixMin + axis.PixMax) / 2.0);
  // Example: Min 0, Max 10, PixMin 300, PixMax 100 (an upward axis), value 2.5 gives 300 + 0.25 ×
  // (−200) = 250.
  const double p =
      axis.PixMin + (value - axis.Min) / (axis.Max - axis.Min) * (axis.PixMax - axis.PixMin);
  // NaN can still come from an infinite quotient times a zero pixel span (PixMin == PixMax) for a
  // value far off the range; such a value goes to the middle like one on an unusable range.
  if (std::isnan(p))
    return ClampPixel((axis.PixMin + axis.PixMax) / 2.0);
  return ClampPixel(p);
}

double PlotPixelToValue(const TPlotAxisMap& axis, double pixel) {
  if (!Finite(pixel))
    return kNaN;
  // Min is the answer whenever the mapping cannot be inverted; PixMin == PixMax would otherwise
  // divide by zero.
  const double fallback = Finite(axis.Min) ? axis.Min : 0.0;
  if (!PlotRangeUsable(axis.Min, axis.Max) || !Finite(axis.PixMin) || !Finite(axis.PixMax) ||
      axis.PixMin == axis.PixMax)
    return fallback;
  // Example: pixel 250 with Min 0, Max 10, PixMin 300, PixMax 100 gives 0 + (−50 / −200) × 10 =
  // 2.5, the inverse of PlotValueToPixel.
  const double v =
      axis.Min + (pixel - axis.PixMin) / (axis.PixMax - axis.PixMin) * (axis.Max - axis.Min);
  return Finite(v) ? v : fallback;
}

// The pixel fields are copied unchanged, so both axes share one span; nothing is checked, so a
// factor of 0 gives Min == Max, which the mapping functions then treat as an unusable range, and a
// negative factor puts the larger value at PixMin.
TPlotAxisMap PlotDerivedAxis(const TPlotAxisMap& base, double factor, double offset) {
  TPlotAxisMap a = base;
  a.Min = base.Min * factor + offset;
  a.Max = base.Max * factor + offset;
  return a;
}

double PlotNiceStep(double rough) {
  if (!(rough > 0.0) || !Finite(rough))
    return 0.0;
  // Starts at the power of ten at or below rough; the two loops correct log10 rounding so that
  // power ≤ rough < 10 × power within kSlack.
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  // log10 of an exact power of ten may come out just below the integer.
  while (power * 10.0 <= rough * (1.0 + kSlack))
    power *= 10.0;
  while (power > rough * (1.0 + kSlack))
    power /= 10.0;
  // Example: rough 0.3 gives power 0.1; 0.1 and 0.2 fall short and 0.5 is returned. Rough 0.2
  // returns 0.2 itself, which the slack accepts despite binary rounding.
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough * (1.0 - kSlack))
      return m * power;
  }
  // Reached when rough lies above 5 × power: rough 7 gives power 1 and the step 10.
  return 10.0 * power;
}

double PlotTickStep(double min, double max, double pixels, double minSpacing) {
  if (!PlotRangeUsable(min, max) || !(pixels > 0.0) || !Finite(pixels))
    return 0.0;
  // At least one interval, and a spacing below one pixel counts as one. Example: 0..100 over 400
  // pixels at spacing 50 gives 8 intervals, rough 12.5 and the step 20.
  const double ticks = std::max(1.0, std::floor(pixels / std::max(minSpacing, 1.0)));
  return PlotNiceStep(std::fabs(max - min) / ticks);
}

int PlotTicks(double min, double max, double step, double* out, int capacity) {
  if (capacity <= 0 || !Finite(min) || !Finite(max))
    return 0;
  // Checked before the step, so equal limits still get their one tick although PlotTickStep
  // returns 0 for them; capacity of at least 1 was checked above.
  if (min == max) {
    out[0] = min;
    return 1;
  }
  if (!(step > 0.0) || !Finite(step) || !PlotRangeUsable(min, max))
    return 0;
  const double lo = std::min(min, max);
  const double hi = std::max(min, max);
  // The slack keeps a limit that is a multiple of step up to rounding: 0.3 / 0.1 =
  // 2.9999999999999996 gives k = 3 as first and as last.
  const double first = std::ceil(lo / step - kSlack);
  const double last = std::floor(hi / step + kSlack);
  if (!Finite(first) || !Finite(last) || last < first)
    return 0;
  int n = 0;
  // Each tick is k × step for a whole-number k rather than a running sum of step, so ticks do not
  // drift over a long range.
  for (double k = first; k <= last && n < capacity; k += 1.0) {
    double v = k * step;
    // A rounding residue such as 2.7e-17 near zero becomes an exact 0.
    if (std::fabs(v) < step * kSlack)
      v = 0.0;
    out[n++] = v;
  }
  return n;
}

int PlotStepDecimals(double step) {
  if (!(step > 0.0) || !Finite(step))
    return 0;
  // Example: step 0.05 has log10 −1.30, floor −2, so d = 2; step 20 gives d = −1, clamped to 0.
  // The slack keeps 0.1, whose log10 may fall just below −1, at one decimal.
  const double d = -std::floor(std::log10(step) + kSlack);
  return static_cast<int>(std::clamp(d, 0.0, 15.0));
}

std::string PlotFormatNumber(double value, int decimals) {
  if (!Finite(value))
    return {};
  decimals = std::clamp(decimals, 0, 15);
  // The first call only measures the text; the second writes into a string one byte longer for the
  // terminator, which resize then drops.
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (size <= 0)
    return {};
  std::string s(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(s.data(), s.size(), "%.*f", decimals, value);
  s.resize(static_cast<std::size_t>(size));
  // A value that rounds to zero at these decimals loses its sign: −0.001 with 2 decimals gives
  // "-0.00" and becomes "0.00".
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
    s.erase(0, 1);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string PlotTickLabel(double value, double step) {
  return PlotFormatNumber(value, PlotStepDecimals(step));
}

int PlotHitTest(const double* xs, const double* ys, std::size_t count, const TPlotAxisMap& xAxis,
                const TPlotAxisMap& yAxis, double px, double py, double radius) {
  if (!(radius >= 0.0) || !Finite(px) || !Finite(py))
    return -1;
  int best = -1;
  // Starting at radius squared means only points within the radius can win; the radius was checked
  // above, so NaN or a negative radius never gets here.
  double bestD2 = radius * radius;
  for (std::size_t i = 0; i < count; ++i) {
    const double dx = PlotValueToPixel(xAxis, xs[i]) - px;
    const double dy = PlotValueToPixel(yAxis, ys[i]) - py;
    const double d2 = dx * dx + dy * dy;
    // A value that is not finite maps to a NaN pixel, and so to a NaN distance here.
    if (std::isnan(d2))
      continue;
    // Strict less keeps the earlier point on a tie; the second test lets a point exactly on the
    // radius hit while nothing else has.
    if (d2 < bestD2 || (best < 0 && d2 <= bestD2)) {
      best = static_cast<int>(i);
      bestD2 = d2;
    }
  }
  return best;
}

void PlotColumnSpans(const double* px, const double* py, std::size_t count, double left,
                     int columns, float* top, float* bottom) {
  if (columns <= 0 || !Finite(left))
    return;
  // Indices outside [0, columns) are ignored, so points off either side of the plot still add the
  // crossings of their segments inside it.
  const auto widen = [&](long c, double y) {
    if (c < 0 || c >= columns)
      return;
    const float f = static_cast<float>(y);
    top[c] = std::min(top[c], f);
    bottom[c] = std::max(bottom[c], f);
  };
  bool prevOk = false;
  double xa = 0.0;
  double ya = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = px[i] - left;
    const double y = py[i];
    const bool ok = Finite(x) && Finite(y);
    if (ok) {
      // Every finite point widens its own column, even when it has no neighbour to join.
      widen(static_cast<long>(std::floor(x)), y);
      if (prevOk) {
        // The line crosses the boundary between columns c-1 and c at x = c for every c
        // in (x0, x1]; only the boundaries inside the plot are worth computing.
        double x0 = xa;
        double y0 = ya;
        double x1 = x;
        double y1 = y;
        if (x0 > x1) {
          std::swap(x0, x1);
          std::swap(y0, y1);
        }
        // Example: x0 = 2.3, x1 = 5.1 crosses the boundaries 3, 4 and 5, and each crossing y
        // widens both neighbouring columns, so a steep segment's spans join without gaps. The
        // clamp to [0, columns] keeps the loop short for points clamped far off the plot.
        const double cFirst = std::max(std::floor(x0) + 1.0, 0.0);
        const double cLast = std::min(std::floor(x1), static_cast<double>(columns));
        for (double c = cFirst; c <= cLast; c += 1.0) {
          // x1 − x0 is never 0 here: equal x gives cFirst > cLast and the loop does not run.
          const double yc = y0 + (y1 - y0) * (c - x0) / (x1 - x0);
          widen(static_cast<long>(c) - 1, yc);
          widen(static_cast<long>(c), yc);
        }
      }
    }
    // A point that is not finite still overwrites xa and ya, but prevOk false keeps the next point
    // from drawing a segment from it.
    prevOk = ok;
    xa = x;
    ya = y;
  }
}

int PlotHistogramBands(const int* heights, int count, TPlotBand* out, TPlotBand* scratch) {
  // A stack of open bands with rising levels: a lower bar closes every band above it;
  // what a closed band covered down to the new bar (or the band below) is one rectangle.
  int n = 0;
  int depth = 0;
  for (int c = 0; c <= count; ++c) {
    // The extra pass at c == count with height 0 closes every band still open.
    const int h = c < count ? std::max(heights[c], 0) : 0;
    int start = c;
    // Example heights 2, 3, 1: at c = 2 the band at 3 closes as columns [1, 2) levels (2, 3], then
    // the band at 2 closes as [0, 2) levels (1, 2]; a band at 1 opens from column 0 and closes at
    // c = 3 as [0, 3) levels (0, 1].
    while (depth > 0 && scratch[depth - 1].Above > h) {
      const TPlotBand open = scratch[--depth];
      const int below = std::max(h, depth > 0 ? scratch[depth - 1].Above : 0);
      out[n++] = {open.Col, c - open.Col, below, open.Above};
      // The new lower band begins where the last band it closed began, so it reaches under all of
      // them.
      start = open.Col;
    }
    // Only a rise opens a band, at most once per column and never at the closing pass, so the
    // stack holds strictly rising levels and neither array receives more than count entries.
    if (h > (depth > 0 ? scratch[depth - 1].Above : 0))
      scratch[depth++] = {start, 0, 0, h};
  }
  return n;
}

} // namespace qor
