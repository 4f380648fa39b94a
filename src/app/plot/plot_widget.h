// The chart of the utility, drawn with QPainter: the characteristic editor's graph,
// the oscilloscope display and its DAC overlay.
//
// It draws manual axes (bottom, left and an optional top axis whose values are the
// bottom axis's times a factor plus an offset), tick labels with the decimal comma,
// axis titles and grid lines, then its series in the order they were added (lines,
// filled areas, points with per-point colours), then whatever the owner paints in the
// after-draw hook. Mouse presses, moves and releases reach the owner in axis values.
//
// Speed: the background, grid, axes and labels are cached in a pixmap that is rebuilt
// only when the size, a range, a title or the look changes; lines are drawn as segments
// from a preallocated buffer, areas column by column; series data are replaced in
// place. A repaint allocates nothing of its own. The widget never repaints by itself
// beyond Qt's update(): the owner's timer drives it.
//
// The widget shows no text of its own; titles come from the owner.
#pragma once

#include "plot_math.h"

#include <QBrush>
#include <QColor>
#include <QLine>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

class QPainter;

namespace qor {

enum class TPlotAxis { Bottom, Left, Top };
enum class TPlotSeriesKind { Line, Area, Points };
enum class TPlotPointShape { Circle, Diamond, Triangle, Square };
enum class TPlotMouseKind { Press, Move, Release, Enter, Leave };

// A mouse event on the widget, in pixels and in the values of the three axes.
struct TPlotMouseEvent {
  TPlotMouseKind Kind = TPlotMouseKind::Move;
  QPointF Pixel;
  double X = 0.0;   // bottom axis
  double Y = 0.0;   // left axis
  double Top = 0.0; // top axis
  bool InsidePlot = false;
  Qt::MouseButton Button = Qt::NoButton; // the button pressed or released
  Qt::MouseButtons Buttons;              // the buttons held after the event
  Qt::KeyboardModifiers Modifiers;
};

// Colours and sizes of the frame around the series.
struct TPlotLook {
  QColor Background = Qt::white;
  QColor AxisColor = Qt::black; // axis lines, ticks, labels, titles
  QColor GridColor = QColor(0xd0, 0xd0, 0xd0);
  int AxisLineWidth = 1;
  int TickLength = 6;
  int MinorTickLength = 3;
  int MinorTickCount = 3; // minor ticks between two major ones
  int TitlePointSize = 10;
  // Titles at the far end of their axis (right end of the bottom and top axes, upper
  // end of the left axis) instead of centred.
  bool TitleAtAxisEnd = false;
};

class TPlotWidget final : public QWidget {
  Q_OBJECT
public:
  using TAfterDraw = std::function<void(QPainter&, const TPlotMapping&)>;
  using TMouseHandler = std::function<void(const TPlotMouseEvent&)>;

  // Takes no keyboard focus (SetKeyboardFocusable) and tracks the mouse.
  explicit TPlotWidget(QWidget* parent = nullptr);
  ~TPlotWidget() override;

  // Axes. The left axis runs upward. Setting the same limits again costs nothing.
  void SetXRange(double min, double max);
  void SetYRange(double min, double max);
  double XMin() const { return FXMin; }
  double XMax() const { return FXMax; }
  double YMin() const { return FYMin; }
  double YMax() const { return FYMax; }
  // The top axis shows bottom-axis value x as x * factor + offset; `positionPercent`
  // moves it down from the top edge of the plot by that share of the plot height.
  void SetTopAxis(bool visible, double factor = 1.0, double offset = 0.0);
  void SetTopAxisPosition(double positionPercent);
  bool TopAxisVisible() const { return FTopVisible; }
  void SetAxisTitle(TPlotAxis axis, const QString& title);
  QString AxisTitle(TPlotAxis axis) const { return FTitles[Index(axis)]; }
  void SetAxisGrid(TPlotAxis axis, bool shown);
  // The text of the axes' numbers; none (the default) gives the plot's own, which
  // follow the tick step.
  void SetLabelFormat(std::function<QString(double value)> format);
  // The numbers an axis shows now, from the lowest.
  QStringList AxisLabels(TPlotAxis axis) const;
  void SetLook(const TPlotLook& look);
  const TPlotLook& Look() const { return FLook; }

  // Series, drawn in the order they were added. The id stays valid until removed.
  // `capacity` points are allocated at once; a longer Replace grows the buffers once.
  int AddSeries(TPlotSeriesKind kind, std::size_t capacity = 0);
  void RemoveSeries(int id);
  bool HasSeries(int id) const { return Find(id) != nullptr; }
  void SetSeriesColor(int id, const QColor& color);
  void SetSeriesWidth(int id, int width);
  void SetSeriesVisible(int id, bool visible);
  bool SeriesVisible(int id) const;
  // Bottom (the default) or Top: the horizontal axis against which the series is drawn.
  void SetSeriesAxis(int id, TPlotAxis horizontal);
  // The marks of a point series, and of a line series when `lineMarks` is on.
  void SetPointShape(int id, TPlotPointShape shape, int size);
  void SetLineMarks(int id, bool shown);
  // Where an area is filled down (or up) to; NaN (the default) is the left-axis minimum.
  void SetAreaBase(int id, double base);

  // Data, copied into the series' buffers: count = the shorter of the two spans. The
  // colours belong to the points by index; an empty span draws all in the series colour.
  void Replace(int id, std::span<const double> xs, std::span<const double> ys);
  void SetPointColors(int id, std::span<const QRgb> colors);
  void SetPoint(int id, std::size_t index, double x, double y);
  void Clear(int id);
  std::size_t Count(int id) const;
  double X(int id, std::size_t index) const;
  double Y(int id, std::size_t index) const;

  // The point of the series within `radius` pixels of the pixel, nearest first, or -1.
  int HitTest(int id, QPointF pixel, double radius) const;

  // The current placement of the plot and its axes (laid out on demand).
  const TPlotMapping& Mapping() const;

  void SetOnAfterDraw(TAfterDraw handler) { FOnAfterDraw = std::move(handler); }
  void SetOnMouse(TMouseHandler handler) { FOnMouse = std::move(handler); }

  // Whether the widget takes keyboard focus (tab and click); off unless asked.
  void SetKeyboardFocusable(bool focusable);

  // The whole picture at the widget's size: what paintEvent draws, for renders and the
  // benchmark. The painter is left without clipping and with its own pen and brush.
  void PaintTo(QPainter& painter);

  // How often the cached frame was drawn (for tests and the benchmark).
  int CacheBuilds() const { return FCacheBuilds; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  static constexpr int kMaxTicks = 64;

  struct TSeries {
    int Id = 0;
    TPlotSeriesKind Kind = TPlotSeriesKind::Line;
    bool Visible = true;
    bool TopAxis = false;
    bool LineMarks = false;
    TPlotPointShape Shape = TPlotPointShape::Circle;
    int PointSize = 4;
    int Width = 1;
    QColor Color = Qt::red;
    double AreaBase = 0.0; // NaN: the left-axis minimum
    QPen Pen;              // built when the colour or width changes, not per repaint
    QPen ThinPen;
    QBrush Brush;
    std::vector<double> Xs;
    std::vector<double> Ys;
    std::vector<QRgb> Colors;
    std::vector<QLineF> Segments; // the line buffer: one per point and pass of the width
    std::vector<double> Px;       // pixel coordinates of an area's points
    std::vector<double> Py;
    std::size_t Size = 0;
  };

  // One axis as laid out: ticks, their labels and the widest label.
  struct TAxisLayout {
    std::array<double, kMaxTicks> Ticks{};
    int TickCount = 0;
    double Step = 0.0;
    std::vector<QString> Labels;
  };

  static int Index(TPlotAxis axis) { return static_cast<int>(axis); }
  TSeries* Find(int id);
  const TSeries* Find(int id) const;
  void Invalidate();
  void Restyle(TSeries& s);
  void Reserve(TSeries& s, std::size_t n);
  void UpdateLayout() const;
  void LayoutAxis(TAxisLayout& axis, double min, double max, double pixels, bool horizontal) const;
  void RebuildCache(double dpr);
  void DrawFrame(QPainter& p);
  void DrawSeries(QPainter& p, TSeries& s);
  void DrawLine(QPainter& p, TSeries& s, const TPlotAxisMap& xAxis);
  void DrawArea(QPainter& p, TSeries& s, const TPlotAxisMap& xAxis);
  void DrawMarks(QPainter& p, TSeries& s, const TPlotAxisMap& xAxis);
  void Deliver(TPlotMouseKind kind, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers);

  double FXMin = 0.0;
  double FXMax = 1.0;
  double FYMin = 0.0;
  double FYMax = 1.0;
  bool FTopVisible = false;
  double FTopFactor = 1.0;
  double FTopOffset = 0.0;
  double FTopPosition = 0.0;
  std::array<QString, 3> FTitles;
  std::function<QString(double)> FLabelFormat;
  std::array<bool, 3> FGrid{true, true, false};
  TPlotLook FLook;

  std::vector<TSeries> FSeries;
  int FNextId = 1;

  // Laid out on demand (Mapping() is const and may come before the first paint).
  mutable bool FLayoutDirty = true;
  mutable QSize FLayoutSize;
  mutable TPlotMapping FMapping;
  mutable std::array<TAxisLayout, 3> FAxes;
  mutable double FTopAxisY = 0.0;
  // Work buffers of the filled areas, sized by the plot width: the span of each pixel
  // column, the bar heights above and below the base, their rectangles.
  mutable std::vector<float> FColTop;
  mutable std::vector<float> FColBottom;
  mutable std::vector<int> FBarsUp;
  mutable std::vector<int> FBarsDown;
  mutable std::vector<TPlotBand> FBands;
  mutable std::vector<TPlotBand> FBandStack;
  mutable std::vector<QRect> FRects;

  bool FCacheDirty = true;
  QPixmap FCache;
  int FCacheBuilds = 0;

  TAfterDraw FOnAfterDraw;
  TMouseHandler FOnMouse;
  QPointF FMousePos;
};

} // namespace qor
