/*
 * Draws a Qt plot with a left, a bottom and an optional top axis derived from the bottom one,
 * holding line, area and point series addressed by integer ids. Axis, title, look, font and size
 * changes mark both the layout and a cached frame dirty; series changes only schedule a repaint.
 * UpdateLayout lazily fixes the plot rectangle, the three axis mappings and the tick labels and
 * sizes per-column buffers; grid, axes, ticks, labels and titles go into a pixmap rebuilt only
 * when dirty or when size or pixel ratio change, and series are drawn over it on each paint,
 * clipped to the plot. Mouse events reach the owner's callback with values on all three axes.
 */
#include "plot_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor {

namespace {

// Margin at the widget's edges, in pixels.
constexpr double kPad = 4.0;
// Space between axis line, ticks, labels and titles, in pixels.
constexpr double kGap = 3.0;
// Starting spacing of horizontal ticks; LayoutAxis widens it when labels are wider.
constexpr double kMinTickSpacingX = 50.0;
// Starting values of the column spans, so a column whose top stays above its bottom received no
// part of the line.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Screen readers and UI automation see the widget as a chart; its name and description
// are those the owner sets (setAccessibleName, setAccessibleDescription).
QAccessibleInterface* PlotAccessible(const QString& className, QObject* object) {
  // Only objects of this class get the chart interface; nullptr for every other class lets Qt use
  // its other factories.
  if (className == QLatin1String("qor::TPlotWidget") && object != nullptr && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
  return nullptr;
}

// Rounds half away from zero; callers add 0.5 to the result to put one-pixel lines on pixel
// centres.
int Round(double v) {
  return static_cast<int>(std::lround(v));
}

} // namespace

TPlotWidget::TPlotWidget(QWidget* parent) : QWidget(parent) {
  // The static local installs the factory once per process, on the first widget built, however
  // many widgets follow.
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(PlotAccessible);
    return true;
  }();
  (void)accessibleInstalled;
  setFocusPolicy(Qt::NoFocus);
  // Mouse tracking delivers moves with no button held, so the owner sees Move events for hovering.
  setMouseTracking(true);
  // Every repaint covers the whole widget with the cached frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TPlotWidget::~TPlotWidget() = default;

// ---- axes ----------------------------------------------------------------------------

void TPlotWidget::Invalidate() {
  // Only flags are set here; the layout and the cached frame are rebuilt on the next paint or
  // Mapping call.
  FLayoutDirty = true;
  FCacheDirty = true;
  update();
}

void TPlotWidget::SetXRange(double min, double max) {
  // Exact comparison: the same range again costs nothing, while a NaN limit always counts as a
  // change because NaN never equals itself.
  if (min == FXMin && max == FXMax)
    return;
  FXMin = min;
  FXMax = max;
  Invalidate();
}

void TPlotWidget::SetYRange(double min, double max) {
  if (min == FYMin && max == FYMax)
    return;
  FYMin = min;
  FYMax = max;
  Invalidate();
}

void TPlotWidget::SetTopAxis(bool visible, double factor, double offset) {
  if (visible == FTopVisible && factor == FTopFactor && offset == FTopOffset)
    return;
  FTopVisible = visible;
  FTopFactor = factor;
  FTopOffset = offset;
  Invalidate();
}

void TPlotWidget::SetTopAxisPosition(double positionPercent) {
  // A position that is not finite becomes 0; 0 puts the top axis on the plot's top row and 100 on
  // its bottom row (see FTopAxisY in UpdateLayout).
  const double p = std::isfinite(positionPercent) ? std::clamp(positionPercent, 0.0, 100.0) : 0.0;
  if (p == FTopPosition)
    return;
  FTopPosition = p;
  Invalidate();
}

void TPlotWidget::SetAxisTitle(TPlotAxis axis, const QString& title) {
  if (FTitles[Index(axis)] == title)
    return;
  FTitles[Index(axis)] = title;
  Invalidate();
}

// Always invalidates, since two std::function values cannot be compared; an empty function brings
// back the built-in labels.
void TPlotWidget::SetLabelFormat(std::function<QString(double)> format) {
  FLabelFormat = std::move(format);
  Invalidate();
}

QStringList TPlotWidget::AxisLabels(TPlotAxis axis) const {
  // Lays out first, so the labels are current even before the first paint.
  UpdateLayout();
  const TAxisLayout& a = FAxes[Index(axis)];
  // Labels beyond TickCount may be stale from an earlier layout and are left out.
  return QStringList(a.Labels.begin(), a.Labels.begin() + a.TickCount);
}

void TPlotWidget::SetAxisGrid(TPlotAxis axis, bool shown) {
  if (FGrid[Index(axis)] == shown)
    return;
  FGrid[Index(axis)] = shown;
  Invalidate();
}

void TPlotWidget::SetLook(const TPlotLook& look) {
  FLook = look;
  Invalidate();
}

// ---- series --------------------------------------------------------------------------

TPlotWidget::TSeries* TPlotWidget::Find(int id) {
  for (TSeries& s : FSeries) {
    if (s.Id == id)
      return &s;
  }
  return nullptr;
}

const TPlotWidget::TSeries* TPlotWidget::Find(int id) const {
  for (const TSeries& s : FSeries) {
    if (s.Id == id)
      return &s;
  }
  return nullptr;
}

void TPlotWidget::Restyle(TSeries& s) {
  // Pen and Brush serve the point marks; ThinPen is the one-pixel pen of lines, which DrawLine
  // thickens by extra passes instead.
  s.Pen = QPen(s.Color, std::max(1, s.Width), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  s.ThinPen = QPen(s.Color, 1);
  s.Brush = QBrush(s.Color);
}

void TPlotWidget::Reserve(TSeries& s, std::size_t n) {
  // Segments needs Width entries per point because DrawLine writes one segment per pass for each
  // pair of points.
  if (s.Xs.size() >= n && s.Segments.size() >= n * static_cast<std::size_t>(std::max(1, s.Width)))
    return;
  // Never shrinks: the buffers keep their largest size, so loading fewer points later reallocates
  // nothing.
  n = std::max(n, s.Xs.size());
  s.Xs.resize(n);
  s.Ys.resize(n);
  s.Px.resize(n);
  s.Py.resize(n);
  s.Segments.resize(n * static_cast<std::size_t>(std::max(1, s.Width)));
}

// Ids come from FNextId, which only counts up, so an id removed is not handed out again.
int TPlotWidget::AddSeries(TPlotSeriesKind kind, std::size_t capacity) {
  TSeries& s = FSeries.emplace_back();
  s.Id = FNextId++;
  s.Kind = kind;
  // NaN base means the area is filled down to the plot's bottom edge (see DrawArea).
  s.AreaBase = std::numeric_limits<double>::quiet_NaN();
  Restyle(s);
  Reserve(s, capacity);
  // Series are drawn over the cached frame, so their changes need only a repaint, not a rebuilt
  // layout.
  update();
  return s.Id;
}

void TPlotWidget::RemoveSeries(int id) {
  const auto it =
      std::find_if(FSeries.begin(), FSeries.end(), [id](const TSeries& s) { return s.Id == id; });
  if (it == FSeries.end())
    return;
  // The remaining series keep their order, which is their drawing order.
  FSeries.erase(it);
  update();
}

void TPlotWidget::SetSeriesColor(int id, const QColor& color) {
  if (TSeries* s = Find(id); s != nullptr && s->Color != color) {
    s->Color = color;
    Restyle(*s);
    update();
  }
}

void TPlotWidget::SetSeriesWidth(int id, int width) {
  if (TSeries* s = Find(id); s != nullptr && s->Width != width) {
    s->Width = width;
    Restyle(*s);
    // Grows Segments for the new width at the current point count.
    Reserve(*s, s->Xs.size());
    update();
  }
}

void TPlotWidget::SetSeriesVisible(int id, bool visible) {
  if (TSeries* s = Find(id); s != nullptr && s->Visible != visible) {
    s->Visible = visible;
    update();
  }
}

bool TPlotWidget::SeriesVisible(int id) const {
  const TSeries* s = Find(id);
  return s != nullptr && s->Visible;
}

void TPlotWidget::SetSeriesAxis(int id, TPlotAxis horizontal) {
  if (TSeries* s = Find(id)) {
    // Any axis but Top puts the series on the bottom axis.
    s->TopAxis = horizontal == TPlotAxis::Top;
    update();
  }
}

void TPlotWidget::SetPointShape(int id, TPlotPointShape shape, int size) {
  if (TSeries* s = Find(id)) {
    s->Shape = shape;
    // The size is at least 1 and is the half-width of the drawn shape.
    s->PointSize = std::max(1, size);
    update();
  }
}

void TPlotWidget::SetLineMarks(int id, bool shown) {
  if (TSeries* s = Find(id)) {
    s->LineMarks = shown;
    update();
  }
}

void TPlotWidget::SetAreaBase(int id, double base) {
  if (TSeries* s = Find(id)) {
    // The base is in left-axis units and is clamped into the plot when drawn; NaN brings back the
    // plot's bottom edge.
    s->AreaBase = base;
    update();
  }
}

void TPlotWidget::Replace(int id, std::span<const double> xs, std::span<const double> ys) {
  TSeries* s = Find(id);
  if (s == nullptr)
    return;
  // The longer span's extra entries are ignored.
  const std::size_t n = std::min(xs.size(), ys.size());
  Reserve(*s, n);
  std::copy_n(xs.begin(), n, s->Xs.begin());
  std::copy_n(ys.begin(), n, s->Ys.begin());
  // Size, not the buffer length, says how many points are valid; X, Y, SetPoint and drawing stop
  // at it.
  s->Size = n;
  update();
}

void TPlotWidget::SetPointColors(int id, std::span<const QRgb> colors) {
  if (TSeries* s = Find(id)) {
    // Colours apply by index; points past the end of the list use the series colour.
    s->Colors.assign(colors.begin(), colors.end());
    update();
  }
}

void TPlotWidget::SetPoint(int id, std::size_t index, double x, double y) {
  TSeries* s = Find(id);
  // Only existing points change; this never grows the series.
  if (s == nullptr || index >= s->Size)
    return;
  s->Xs[index] = x;
  s->Ys[index] = y;
  update();
}

void TPlotWidget::Clear(int id) {
  if (TSeries* s = Find(id)) {
    // The buffers are kept; only the count drops.
    s->Size = 0;
    update();
  }
}

std::size_t TPlotWidget::Count(int id) const {
  const TSeries* s = Find(id);
  return s != nullptr ? s->Size : 0;
}

double TPlotWidget::X(int id, std::size_t index) const {
  const TSeries* s = Find(id);
  return s != nullptr && index < s->Size ? s->Xs[index] : std::numeric_limits<double>::quiet_NaN();
}

double TPlotWidget::Y(int id, std::size_t index) const {
  const TSeries* s = Find(id);
  return s != nullptr && index < s->Size ? s->Ys[index] : std::numeric_limits<double>::quiet_NaN();
}

int TPlotWidget::HitTest(int id, QPointF pixel, double radius) const {
  const TSeries* s = Find(id);
  if (s == nullptr)
    return -1;
  const TPlotMapping& m = Mapping();
  // The pixel is in widget coordinates and is compared with the current layout, which Mapping
  // brings up to date.
  return PlotHitTest(s->Xs.data(), s->Ys.data(), s->Size, s->TopAxis ? m.TopAxis : m.BottomAxis,
                     m.LeftAxis, pixel.x(), pixel.y(), radius);
}

void TPlotWidget::SetKeyboardFocusable(bool focusable) {
  setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
}

QSize TPlotWidget::minimumSizeHint() const {
  return {160, 120};
}

QSize TPlotWidget::sizeHint() const {
  return {400, 300};
}

// ---- layout --------------------------------------------------------------------------

const TPlotMapping& TPlotWidget::Mapping() const {
  // Lays out first when dirty, so the owner's mouse and after-draw code always work with the
  // current mapping.
  UpdateLayout();
  return FMapping;
}

void TPlotWidget::LayoutAxis(TAxisLayout& axis, double min, double max, double pixels,
                             bool horizontal) const {
  const QFontMetricsF fm(font());
  // Vertical ticks need at least 2.5 text lines, and never less than 24 pixels, between them;
  // horizontal ones start at 50 pixels.
  double spacing = horizontal ? kMinTickSpacingX : std::max(2.5 * fm.height(), 24.0);
  // Horizontal labels must not touch: widen the spacing to the widest label and retry.
  for (int attempt = 0; attempt < 4; ++attempt) {
    axis.Step = PlotTickStep(min, max, pixels, spacing);
    axis.TickCount = PlotTicks(min, max, axis.Step, axis.Ticks.data(), kMaxTicks);
    axis.Labels.resize(static_cast<std::size_t>(axis.TickCount));
    double widest = 0.0;
    for (int i = 0; i < axis.TickCount; ++i) {
      const double v = axis.Ticks[static_cast<std::size_t>(i)];
      // A zero step comes from equal limits, whose single tick is shown with two decimals.
      const std::string text =
          axis.Step > 0.0 ? PlotTickLabel(v, axis.Step) : PlotFormatNumber(v, 2);
      QString& label = axis.Labels[static_cast<std::size_t>(i)];
      // An owner's format replaces the built-in text, and widths are measured on the text actually
      // shown.
      label = FLabelFormat ? FLabelFormat(v) : QString::fromStdString(text);
      widest = std::max(widest, fm.horizontalAdvance(label));
    }
    // Vertical axes and axes without a step keep the first attempt.
    if (!horizontal || axis.Step <= 0.0)
      return;
    // Example: 400 pixels for 0..100 with step 20 gives 80 pixels per step, so labels up to 74
    // pixels wide fit (widest + 6 ≤ 80).
    const double stepPixels = pixels * axis.Step / std::fabs(max - min);
    if (widest + 2.0 * kGap <= stepPixels)
      return;
    // The next attempt asks for the widest label plus 12 pixels; after four attempts the last
    // result stands even if labels touch.
    spacing = widest + 4.0 * kGap;
  }
}

void TPlotWidget::UpdateLayout() const {
  if (!FLayoutDirty)
    return;
  FLayoutDirty = false;
  // Kept so that resizeEvent can tell whether the size really changed since this layout.
  FLayoutSize = size();
  const QFontMetricsF fm(font());
  QFont titleFont = font();
  if (FLook.TitlePointSize > 0)
    titleFont.setPointSize(FLook.TitlePointSize);
  const QFontMetricsF tfm(titleFont);
  const double line = std::max(0, FLook.AxisLineWidth);
  const double tick = std::max(0, FLook.TickLength);
  const double labelH = fm.height();
  const double titleH = tfm.height();
  const auto titled = [this](TPlotAxis a) { return !FTitles[Index(a)].isEmpty(); };

  // Without the top axis, half a label height keeps the left axis's topmost label inside the
  // widget.
  double top = kPad + labelH / 2.0;
  if (FTopVisible)
    top = kPad + (titled(TPlotAxis::Top) ? titleH + kGap : 0.0) + labelH + kGap + tick + line;
  const double bottom =
      kPad + line + tick + kGap + labelH + (titled(TPlotAxis::Bottom) ? kGap + titleH : 0.0);
  const int t = static_cast<int>(std::ceil(top));
  // The plot is at least one pixel high however small the widget.
  const int ph = std::max(1, height() - t - static_cast<int>(std::ceil(bottom)));

  TAxisLayout& leftAxis = FAxes[Index(TPlotAxis::Left)];
  // The left axis is laid out first because its widest label sets the left margin, which fixes the
  // width the horizontal axes get.
  LayoutAxis(leftAxis, FYMin, FYMax, ph, false);
  double widest = 0.0;
  for (int i = 0; i < leftAxis.TickCount; ++i)
    widest = std::max(widest, fm.horizontalAdvance(leftAxis.Labels[static_cast<std::size_t>(i)]));
  const double left =
      kPad + (titled(TPlotAxis::Left) ? titleH + kGap : 0.0) + widest + kGap + tick + line;
  const double right = kPad + 2.0 * fm.horizontalAdvance(QLatin1Char('0'));
  const int l = static_cast<int>(std::ceil(left));
  const int pw = std::max(1, width() - l - static_cast<int>(std::ceil(right)));

  TPlotMapping& m = FMapping;
  m.Left = l;
  m.Top = t;
  // Right and Bottom are the last pixels inside, so the plot is pw by ph pixels.
  m.Right = l + pw - 1;
  m.Bottom = t + ph - 1;
  m.BottomAxis = {FXMin, FXMax, m.Left, m.Right};
  // The left axis maps Min to the bottom pixel, so larger values are drawn higher.
  m.LeftAxis = {FYMin, FYMax, m.Bottom, m.Top};
  m.TopAxis = PlotDerivedAxis(m.BottomAxis, FTopFactor, FTopOffset);
  // Example: plot from row 20 with 201 rows and position 50 puts the top axis on row 20 + 0.5 ×
  // 200 = 120.
  FTopAxisY = m.Top + FTopPosition / 100.0 * (ph - 1);

  LayoutAxis(FAxes[Index(TPlotAxis::Bottom)], FXMin, FXMax, pw, true);
  TAxisLayout& topAxis = FAxes[Index(TPlotAxis::Top)];
  if (FTopVisible)
    LayoutAxis(topAxis, m.TopAxis.Min, m.TopAxis.Max, pw, true);
  else
    topAxis.TickCount = 0;

  // One entry per plot column; FRects takes up to one band per column from each of the upward and
  // downward histograms, hence twice the columns.
  const auto columns = static_cast<std::size_t>(pw);
  FColTop.resize(columns);
  FColBottom.resize(columns);
  FBarsUp.resize(columns);
  FBarsDown.resize(columns);
  FBands.resize(columns);
  FBandStack.resize(columns);
  FRects.resize(2 * columns);
}

// ---- the cached frame ----------------------------------------------------------------

void TPlotWidget::RebuildCache(double dpr) {
  // The pixmap is sized in device pixels, at least 1 by 1; with its pixel ratio set, the frame is
  // drawn into it in widget coordinates.
  const QSize pixels = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
  if (FCache.size() != pixels)
    FCache = QPixmap(pixels);
  FCache.setDevicePixelRatio(dpr);
  FCache.fill(FLook.Background);
  QPainter p(&FCache);
  DrawFrame(p);
  p.end();
  FCacheDirty = false;
  ++FCacheBuilds;
}

void TPlotWidget::DrawFrame(QPainter& p) {
  const TPlotMapping& m = FMapping;
  // Negative look values count as 0.
  const double line = std::max(0, FLook.AxisLineWidth);
  const double tick = std::max(0, FLook.TickLength);
  const double minorTick = std::max(0, FLook.MinorTickLength);
  const QFontMetricsF fm(font());
  const double labelH = fm.height();
  QFont titleFont = font();
  if (FLook.TitlePointSize > 0)
    titleFont.setPointSize(FLook.TitlePointSize);
  const QFontMetricsF tfm(titleFont);
  const double titleH = tfm.height();
  const double plotW = m.Right - m.Left + 1.0;
  const double plotH = m.Bottom - m.Top + 1.0;
  const TAxisLayout& bottomAxis = FAxes[Index(TPlotAxis::Bottom)];
  const TAxisLayout& leftAxis = FAxes[Index(TPlotAxis::Left)];
  const TAxisLayout& topAxis = FAxes[Index(TPlotAxis::Top)];
  const auto tickAt = [](const TAxisLayout& a, int i) {
    return a.Ticks[static_cast<std::size_t>(i)];
  };
  const auto labelAt = [](const TAxisLayout& a, int i) -> const QString& {
    return a.Labels[static_cast<std::size_t>(i)];
  };

  // Grid.
  p.setPen(QPen(FLook.GridColor, 1));
  // Lines go through pixel centres (Round + 0.5), so a one-pixel pen covers exactly one pixel
  // column instead of two halves.
  for (int i = 0; FGrid[Index(TPlotAxis::Bottom)] && i < bottomAxis.TickCount; ++i) {
    const double x = m.XToPixel(tickAt(bottomAxis, i));
    if (!std::isnan(x))
      p.drawLine(QPointF(Round(x) + 0.5, m.Top), QPointF(Round(x) + 0.5, m.Bottom + 1.0));
  }
  for (int i = 0; FGrid[Index(TPlotAxis::Top)] && i < topAxis.TickCount; ++i) {
    const double x = m.TopToPixel(tickAt(topAxis, i));
    if (!std::isnan(x))
      p.drawLine(QPointF(Round(x) + 0.5, m.Top), QPointF(Round(x) + 0.5, m.Bottom + 1.0));
  }
  for (int i = 0; FGrid[Index(TPlotAxis::Left)] && i < leftAxis.TickCount; ++i) {
    const double y = m.YToPixel(tickAt(leftAxis, i));
    if (!std::isnan(y))
      p.drawLine(QPointF(m.Left, Round(y) + 0.5), QPointF(m.Right + 1.0, Round(y) + 0.5));
  }

  // Axis lines, just outside the plot so that no series hides them.
  p.setPen(Qt::NoPen);
  p.setBrush(FLook.AxisColor);
  // The left line runs down past the plot to fill the corner; the bottom line starts at that
  // corner and runs right.
  p.drawRect(QRectF(m.Left - line, m.Top, line, plotH + line));
  p.drawRect(QRectF(m.Left - line, m.Bottom + 1.0, plotW + line, line));
  if (FTopVisible)
    p.drawRect(QRectF(m.Left, FTopAxisY - line, plotW, line));
  p.setBrush(Qt::NoBrush);

  // Ticks: major ones at the labels, minor ones between.
  p.setPen(QPen(FLook.AxisColor, 1));
  const int minorCount = std::max(0, FLook.MinorTickCount);
  const auto drawTicks = [&](const TAxisLayout& a, const TPlotAxisMap& map, bool vertical,
                             double base, double dir) {
    if (a.TickCount == 0)
      return;
    const auto mark = [&](double v, double length) {
      const double pix = PlotValueToPixel(map, v);
      if (std::isnan(pix))
        return;
      const double c = Round(pix) + 0.5;
      if (vertical)
        p.drawLine(QPointF(base, c), QPointF(base + dir * length, c));
      else
        p.drawLine(QPointF(c, base), QPointF(c, base + dir * length));
    };
    for (int i = 0; i < a.TickCount; ++i)
      mark(tickAt(a, i), tick);
    // Minor ticks need a positive step, a count and a length.
    if (a.Step <= 0.0 || minorCount == 0 || minorTick <= 0.0)
      return;
    const double lo = std::min(map.Min, map.Max);
    const double hi = std::max(map.Min, map.Max);
    // Example: step 20 with MinorTickCount 3 gives a minor step of 5 and marks 5, 10 and 15 past
    // each major tick.
    const double minorStep = a.Step / (minorCount + 1);
    // The pass with i = −1 covers the stretch from one step below the first major tick; marks
    // outside the axis range are dropped, which also trims those after the last major tick.
    for (int i = -1; i < a.TickCount; ++i) {
      const double from = i < 0 ? tickAt(a, 0) - a.Step : tickAt(a, i);
      for (int k = 1; k <= minorCount; ++k) {
        const double v = from + k * minorStep;
        if (v >= lo && v <= hi)
          mark(v, minorTick);
      }
    }
  };
  drawTicks(leftAxis, m.LeftAxis, true, m.Left - line, -1.0);
  drawTicks(bottomAxis, m.BottomAxis, false, m.Bottom + 1.0 + line, 1.0);
  if (FTopVisible)
    drawTicks(topAxis, m.TopAxis, false, FTopAxisY - line, -1.0);

  // Labels.
  p.setFont(font());
  const double w = width();
  for (int i = 0; i < leftAxis.TickCount; ++i) {
    const double y = m.YToPixel(tickAt(leftAxis, i));
    if (std::isnan(y))
      continue;
    // The label box ends kGap before the tick ends and is right-aligned, so every label stands
    // next to its tick however wide.
    const double r = m.Left - line - tick - kGap;
    p.drawText(QRectF(0.0, y - labelH / 2.0, r, labelH), Qt::AlignRight | Qt::AlignVCenter,
               labelAt(leftAxis, i));
  }
  const auto drawHorizontalLabels = [&](const TAxisLayout& a, const TPlotAxisMap& map, double y) {
    for (int i = 0; i < a.TickCount; ++i) {
      const double x = PlotValueToPixel(map, tickAt(a, i));
      if (std::isnan(x))
        continue;
      const double tw = fm.horizontalAdvance(labelAt(a, i));
      // Centred on the tick but moved to lie wholly inside the widget; a label wider than the
      // widget starts at 0.
      const double lx = std::clamp(x - tw / 2.0, 0.0, std::max(0.0, w - tw));
      p.drawText(QRectF(lx, y, tw + 1.0, labelH), Qt::AlignLeft | Qt::AlignTop, labelAt(a, i));
    }
  };
  const double bottomLabelY = m.Bottom + 1.0 + line + tick + kGap;
  drawHorizontalLabels(bottomAxis, m.BottomAxis, bottomLabelY);
  // The top labels sit above the top axis's ticks, at whatever height FTopAxisY puts that axis.
  const double topLabelY = FTopAxisY - line - tick - kGap - labelH;
  if (FTopVisible)
    drawHorizontalLabels(topAxis, m.TopAxis, topLabelY);

  // Titles.
  p.setFont(titleFont);
  const Qt::Alignment along = FLook.TitleAtAxisEnd ? Qt::AlignRight : Qt::AlignHCenter;
  if (const QString& t = FTitles[Index(TPlotAxis::Bottom)]; !t.isEmpty())
    p.drawText(QRectF(m.Left, bottomLabelY + labelH + kGap, plotW, titleH), along | Qt::AlignTop,
               t);
  if (const QString& t = FTitles[Index(TPlotAxis::Top)]; FTopVisible && !t.isEmpty())
    p.drawText(QRectF(m.Left, topLabelY - kGap - titleH, plotW, titleH), along | Qt::AlignTop, t);
  if (const QString& t = FTitles[Index(TPlotAxis::Left)]; !t.isEmpty()) {
    // Written upward; in the turned frame x runs from the plot's bottom to its top.
    p.translate(kPad, m.Bottom + 1.0);
    p.rotate(-90.0);
    p.drawText(QRectF(0.0, 0.0, plotH, titleH), along | Qt::AlignTop, t);
    // Later drawing in the cache must not stay turned.
    p.resetTransform();
  }
}

// ---- painting ------------------------------------------------------------------------

void TPlotWidget::PaintTo(QPainter& p) {
  UpdateLayout();
  // A painter without a device uses ratio 1.
  const double dpr = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
  // The cache is also rebuilt when the painter's device has another pixel ratio or the widget's
  // size no longer matches the pixmap.
  if (FCacheDirty || FCache.devicePixelRatioF() != dpr ||
      FCache.size() != (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)))
    RebuildCache(dpr);
  p.drawPixmap(0, 0, FCache);

  const TPlotMapping& m = FMapping;
  // Aliased drawing keeps the one-pixel segments and the whole-pixel area rectangles sharp.
  p.setRenderHint(QPainter::Antialiasing, false);
  // Clipped to the plot, so lines and points clamped as far as ±kPlotPixelLimit never cover the
  // axes or labels.
  p.setClipRect(QRectF(m.Left, m.Top, m.Right - m.Left + 1.0, m.Bottom - m.Top + 1.0));
  for (TSeries& s : FSeries) {
    if (s.Visible && s.Size > 0)
      DrawSeries(p, s);
  }
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  // The after-draw callback gets the painter unclipped, without a brush, and the mapping of this
  // paint.
  if (FOnAfterDraw)
    FOnAfterDraw(p, m);
}

void TPlotWidget::DrawSeries(QPainter& p, TSeries& s) {
  const TPlotAxisMap& xAxis = s.TopAxis ? FMapping.TopAxis : FMapping.BottomAxis;
  switch (s.Kind) {
  case TPlotSeriesKind::Line:
    DrawLine(p, s, xAxis);
    if (s.LineMarks)
      DrawMarks(p, s, xAxis);
    break;
  case TPlotSeriesKind::Area:
    DrawArea(p, s, xAxis);
    break;
  case TPlotSeriesKind::Points:
    DrawMarks(p, s, xAxis);
    break;
  }
}

void TPlotWidget::DrawLine(QPainter& p, TSeries& s, const TPlotAxisMap& xAxis) {
  // Segments, not a polyline, and a wide line as parallel one-pixel passes (shifted
  // across each segment's main direction, as an aliased wide line looks anyway): the
  // raster engine draws one-pixel segments on its fast path, while a wide pen goes
  // through the stroker for every segment and a polyline computes a join per sample.
  const int passes = std::max(1, s.Width);
  QLineF* segments = s.Segments.data();
  int count = 0;
  double x0 = 0.0;
  double y0 = 0.0;
  bool ok0 = false;
  for (std::size_t i = 0; i < s.Size; ++i) {
    const double x = PlotValueToPixel(xAxis, s.Xs[i]);
    const double y = PlotValueToPixel(FMapping.LeftAxis, s.Ys[i]);
    const bool ok = !std::isnan(x) && !std::isnan(y);
    if (ok && ok0) {
      if (passes == 1) {
        segments[count++] = QLineF(x0, y0, x, y);
      } else {
        // A mostly horizontal segment is thickened vertically, a steep one horizontally.
        const bool flat = std::fabs(x - x0) >= std::fabs(y - y0);
        for (int k = 0; k < passes; ++k) {
          // Integer division centres the passes: Width 3 gives offsets −1, 0, 1, and Width 2 gives
          // −1, 0.
          const double d = k - passes / 2;
          segments[count++] = flat ? QLineF(x0, y0 + d, x, y + d) : QLineF(x0 + d, y0, x + d, y);
        }
      }
    }
    // Stored even for an invalid point, so that a NaN point breaks the line.
    x0 = x;
    y0 = y;
    ok0 = ok;
  }
  if (count == 0)
    return;
  p.setPen(s.ThinPen);
  p.drawLines(segments, count);
}

void TPlotWidget::DrawArea(QPainter& p, TSeries& s, const TPlotAxisMap& xAxis) {
  // One column per plot pixel, with the buffers sized in UpdateLayout.
  const int columns = static_cast<int>(FColTop.size());
  if (columns == 0)
    return;
  for (std::size_t i = 0; i < s.Size; ++i) {
    // The pixels go into the series' own buffers, which Reserve sized for Size points.
    s.Px[i] = PlotValueToPixel(xAxis, s.Xs[i]);
    s.Py[i] = PlotValueToPixel(FMapping.LeftAxis, s.Ys[i]);
  }
  std::fill(FColTop.begin(), FColTop.end(), kInf);
  std::fill(FColBottom.begin(), FColBottom.end(), -kInf);
  // Column c holds the pixels whose centre is at Left + c.
  PlotColumnSpans(s.Px.data(), s.Py.data(), s.Size, FMapping.Left - 0.5, columns, FColTop.data(),
                  FColBottom.data());
  double base = FMapping.Bottom;
  // The base pixel is clamped into the plot, so a base off the range fills up to the nearer edge.
  if (!std::isnan(s.AreaBase)) {
    const double b = FMapping.YToPixel(s.AreaBase);
    if (!std::isnan(b))
      base = std::clamp(b, FMapping.Top, FMapping.Bottom);
  }
  // Each column is filled from the base to the farthest point of the line in it: a bar
  // above the base (its row included) and one below. The bars go out as rectangles,
  // which the raster engine fills row by row.
  const int baseRow = Round(base);
  const double lo = FMapping.Top - 1.0;
  const double hi = FMapping.Bottom + 1.0;
  for (int c = 0; c < columns; ++c) {
    const auto k = static_cast<std::size_t>(c);
    // A column with no part of the line draws nothing in either direction.
    if (FColTop[k] > FColBottom[k]) {
      FBarsUp[k] = 0;
      FBarsDown[k] = 0;
      continue;
    }
    // Clamping one pixel past each edge bounds the bar heights, and the clip hides the extra row.
    // Example: base 200 and a line spanning 150..180 in a column give y0 = 150 and y1 = 200, so 51
    // rows up and none down.
    const int y0 = Round(std::clamp(std::min(static_cast<double>(FColTop[k]), base), lo, hi));
    const int y1 = Round(std::clamp(std::max(static_cast<double>(FColBottom[k]), base), lo, hi));
    // The upward bar includes the base row and the downward bar starts below it, so the two never
    // overlap.
    FBarsUp[k] = baseRow - y0 + 1;
    FBarsDown[k] = y1 - baseRow;
  }
  const int left = static_cast<int>(FMapping.Left);
  int count = 0;
  int bands = PlotHistogramBands(FBarsUp.data(), columns, FBands.data(), FBandStack.data());
  for (int i = 0; i < bands; ++i) {
    const TPlotBand& b = FBands[static_cast<std::size_t>(i)];
    // Upward level L is row baseRow − L + 1, so levels (Below, Above] are the rows from baseRow −
    // Above + 1, Above − Below high.
    FRects[static_cast<std::size_t>(count++)] =
        QRect(left + b.Col, baseRow - b.Above + 1, b.Width, b.Above - b.Below);
  }
  // FBands and FBandStack are reused for the downward bars; the upward rectangles are already in
  // FRects.
  bands = PlotHistogramBands(FBarsDown.data(), columns, FBands.data(), FBandStack.data());
  for (int i = 0; i < bands; ++i) {
    const TPlotBand& b = FBands[static_cast<std::size_t>(i)];
    // Downward level L is row baseRow + L, so the rectangle starts at baseRow + Below + 1.
    FRects[static_cast<std::size_t>(count++)] =
        QRect(left + b.Col, baseRow + b.Below + 1, b.Width, b.Above - b.Below);
  }
  if (count == 0)
    return;
  p.setPen(Qt::NoPen);
  p.setBrush(s.Brush);
  p.drawRects(FRects.data(), count);
  p.setBrush(Qt::NoBrush);
}

void TPlotWidget::DrawMarks(QPainter& p, TSeries& s, const TPlotAxisMap& xAxis) {
  const double r = s.PointSize;
  const QRgb seriesColor = s.Color.rgba();
  // current tracks the colour the painter holds, so pen and brush change only where the colour
  // does.
  QRgb current = seriesColor;
  p.setPen(s.Pen);
  p.setBrush(s.Brush);
  for (std::size_t i = 0; i < s.Size; ++i) {
    const double x = PlotValueToPixel(xAxis, s.Xs[i]);
    const double y = PlotValueToPixel(FMapping.LeftAxis, s.Ys[i]);
    if (std::isnan(x) || std::isnan(y))
      continue;
    const QRgb wanted = i < s.Colors.size() ? s.Colors[i] : seriesColor;
    if (wanted != current) {
      // Only a point whose colour differs from the previous one builds a pen and brush.
      current = wanted;
      const QColor c = QColor::fromRgba(current);
      // Per-point pens use the series width but Qt's default caps and joins, unlike s.Pen.
      p.setPen(QPen(c, std::max(1, s.Width)));
      p.setBrush(c);
    }
    switch (s.Shape) {
    case TPlotPointShape::Circle:
      // r is a half-width, so each shape is 2r across.
      p.drawEllipse(QPointF(x, y), r, r);
      break;
    case TPlotPointShape::Square:
      p.drawRect(QRectF(x - r, y - r, 2.0 * r, 2.0 * r));
      break;
    case TPlotPointShape::Diamond: {
      const QPointF pts[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
      p.drawPolygon(pts, 4);
      break;
    }
    case TPlotPointShape::Triangle: {
      // The triangle points up, with its base on y + r.
      const QPointF pts[3] = {{x, y - r}, {x + r, y + r}, {x - r, y + r}};
      p.drawPolygon(pts, 3);
      break;
    }
    }
  }
  p.setBrush(Qt::NoBrush);
}

void TPlotWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  PaintTo(p);
}

void TPlotWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden widget may hear of its size only after the first paint laid it out.
  if (size() != FLayoutSize)
    Invalidate();
}

void TPlotWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font changes label sizes and with them the margins, so the layout is redone.
  if (event->type() == QEvent::FontChange)
    Invalidate();
}

// ---- mouse ---------------------------------------------------------------------------

void TPlotWidget::Deliver(TPlotMouseKind kind, QPointF pos, Qt::MouseButton button,
                          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // Kept so that Leave, which has no position, reports the last one known.
  FMousePos = pos;
  if (!FOnMouse)
    return;
  // Lays out first if needed; Top is the same x read on the top axis and is filled in even while
  // that axis is hidden.
  const TPlotMapping& m = Mapping();
  TPlotMouseEvent e;
  e.Kind = kind;
  e.Pixel = pos;
  e.X = m.PixelToX(pos.x());
  e.Y = m.PixelToY(pos.y());
  e.Top = m.PixelToTop(pos.x());
  e.InsidePlot = m.Inside(pos.x(), pos.y());
  e.Button = button;
  e.Buttons = buttons;
  e.Modifiers = modifiers;
  FOnMouse(e);
}

void TPlotWidget::mousePressEvent(QMouseEvent* event) {
  Deliver(TPlotMouseKind::Press, event->position(), event->button(), event->buttons(),
          event->modifiers());
}

void TPlotWidget::mouseMoveEvent(QMouseEvent* event) {
  // A move has no single button, only those held.
  Deliver(TPlotMouseKind::Move, event->position(), Qt::NoButton, event->buttons(),
          event->modifiers());
}

void TPlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  Deliver(TPlotMouseKind::Release, event->position(), event->button(), event->buttons(),
          event->modifiers());
}

void TPlotWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  Deliver(TPlotMouseKind::Enter, event->position(), Qt::NoButton, Qt::NoButton, event->modifiers());
}

void TPlotWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Leave reports no buttons or modifiers, only the last mouse position.
  Deliver(TPlotMouseKind::Leave, FMousePos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

} // namespace qor
