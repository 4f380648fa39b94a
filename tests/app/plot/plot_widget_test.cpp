// The plot widget offscreen: series pixels where the mapping puts them, in the order
// the series were added; mouse events in axis values; the cached frame rebuilt only
// when it must be; the accessible role and the focus policy.
#include "plot_widget.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace qor;

namespace {

// Used for the NaN entries in the garbage-data series.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colour at the pixel of (x, y), or the first of the 3x3 pixels around it that
// has `want`: aliased drawing may land half a pixel either way.
bool ColourNear(const QImage& img, double px, double py, QColor want) {
  // The value's pixel is rounded to the nearest whole pixel before the 3x3 search.
  const int cx = static_cast<int>(std::lround(px));
  const int cy = static_cast<int>(std::lround(py));
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // Colours are compared as QRgb, so only exact colour matches count, not near shades.
      if (img.pixelColor(cx + dx, cy + dy).rgb() == want.rgb())
        return true;
    }
  }
  return false;
}

} // namespace

// QTest calls init before and cleanup after each test function, so each test starts with the same
// fresh widget and series.
class TPlotWidgetTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void seriesWhereTheMappingSays();
  void topAxisSeries();
  void afterDrawHook();
  void mouseInValues();
  void cacheRebuiltOnlyWhenNeeded();
  void garbageDataDrawsNothingWrong();
  void hitTestThroughWidget();
  void accessibilityAndFocus();

private:
  // Created in init and deleted in cleanup.
  TPlotWidget* W = nullptr;
  // Series ids returned by AddSeries, used to address the series later.
  int Area = 0;
  int Line = 0;
  int Points = 0;
};

// The 400x300 widget shows X 0..100 and Y 0..10. The grid is off so that grid lines do not cover
// the colours the tests sample.
void TPlotWidgetTest::init() {
  W = new TPlotWidget;
  W->resize(400, 300);
  W->SetXRange(0.0, 100.0);
  W->SetYRange(0.0, 10.0);
  W->SetAxisTitle(TPlotAxis::Bottom, QStringLiteral("X"));
  W->SetAxisTitle(TPlotAxis::Left, QStringLiteral("Y"));
  W->SetAxisGrid(TPlotAxis::Bottom, false);
  W->SetAxisGrid(TPlotAxis::Left, false);
  // A blue area up to 8 under a red line at 5 and two points with their own colours.
  Area = W->AddSeries(TPlotSeriesKind::Area, 16);
  W->SetSeriesColor(Area, Qt::blue);
  const std::vector<double> ax{0.0, 50.0, 100.0};
  const std::vector<double> ay{8.0, 8.0, 8.0};
  W->Replace(Area, ax, ay);
  Line = W->AddSeries(TPlotSeriesKind::Line, 16);
  W->SetSeriesColor(Line, Qt::red);
  W->SetSeriesWidth(Line, 3);
  const std::vector<double> lx{0.0, 100.0};
  const std::vector<double> ly{5.0, 5.0};
  W->Replace(Line, lx, ly);
  Points = W->AddSeries(TPlotSeriesKind::Points);
  W->SetPointShape(Points, TPlotPointShape::Square, 3);
  const std::vector<double> px{20.0, 80.0};
  const std::vector<double> py{9.0, 9.0};
  W->Replace(Points, px, py);
  const std::vector<QRgb> colors{qRgb(0, 160, 0), qRgb(160, 0, 160)};
  // One colour per point, in the points' order: the point at 20 is green and the one at 80 is
  // purple.
  W->SetPointColors(Points, colors);
}

void TPlotWidgetTest::cleanup() {
  delete W;
  W = nullptr;
}

void TPlotWidgetTest::seriesWhereTheMappingSays() {
  const QImage img = W->grab().toImage();
  const TPlotMapping& m = W->Mapping();
  // The plot area must be large enough that the sampled values lie many pixels apart.
  QVERIFY(m.Right - m.Left > 200 && m.Bottom - m.Top > 150);
  QVERIFY(ColourNear(img, m.XToPixel(30.0), m.YToPixel(5.0), Qt::red));
  // At x 70 the red line lies inside the blue area and must still show, because the line series
  // was added after the area.
  QVERIFY(ColourNear(img, m.XToPixel(70.0), m.YToPixel(5.0), Qt::red)); // over the area
  QVERIFY(ColourNear(img, m.XToPixel(30.0), m.YToPixel(2.0), Qt::blue));
  QVERIFY(ColourNear(img, m.XToPixel(30.0), m.YToPixel(7.5), Qt::blue));
  // Y 8.6 is above the area's top at 8 and at an x with no point, so this exact pixel must be
  // background white.
  QCOMPARE(img.pixelColor(static_cast<int>(m.XToPixel(30.0)), static_cast<int>(m.YToPixel(8.6))),
           QColor(Qt::white));
  QVERIFY(ColourNear(img, m.XToPixel(20.0), m.YToPixel(9.0), QColor(0, 160, 0)));
  QVERIFY(ColourNear(img, m.XToPixel(80.0), m.YToPixel(9.0), QColor(160, 0, 160)));
  // Hidden series leave the background.
  W->SetSeriesVisible(Line, false);
  const QImage hidden = W->grab().toImage();
  // At (30, 5) the area would show blue, so the check is only that no red remains.
  QVERIFY(!ColourNear(hidden, m.XToPixel(30.0), m.YToPixel(5.0), Qt::red));
}

// The top axis maps time x to x * 2 + 10, so time 50 is distance 50 * 2 + 10 = 110.
void TPlotWidgetTest::topAxisSeries() {
  // Distance = time x 2 + 10: the top-axis point at 110 sits above time 50.
  W->SetTopAxis(true, 2.0, 10.0);
  const int top = W->AddSeries(TPlotSeriesKind::Points);
  W->SetSeriesColor(top, QColor(255, 128, 0));
  W->SetSeriesAxis(top, TPlotAxis::Top);
  W->SetPointShape(top, TPlotPointShape::Diamond, 4);
  const double x[] = {110.0};
  const double y[] = {1.0};
  W->Replace(top, x, y);
  const QImage img = W->grab().toImage();
  const TPlotMapping& m = W->Mapping();
  // PixelToTop turns time 50's pixel back into the top-axis value 110.
  QCOMPARE(m.PixelToTop(m.XToPixel(50.0)), 110.0);
  QVERIFY(ColourNear(img, m.XToPixel(50.0), m.YToPixel(1.0), QColor(255, 128, 0)));
}

// The hook gets the painter and the mapping after the series are drawn, so its line lies over the
// blue area at y 2.
void TPlotWidgetTest::afterDrawHook() {
  int calls = 0;
  W->SetOnAfterDraw([&](QPainter& p, const TPlotMapping& m) {
    ++calls;
    // A black crosshair at (30, 2), over the area.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(m.Left, m.YToPixel(2.0)), QPointF(m.Right, m.YToPixel(2.0)));
  });
  const QImage img = W->grab().toImage();
  // One grab draws once, so the hook is called once.
  QCOMPARE(calls, 1);
  const TPlotMapping& m = W->Mapping();
  QVERIFY(ColourNear(img, m.XToPixel(30.0), m.YToPixel(2.0), Qt::black));
}

void TPlotWidgetTest::mouseInValues() {
  std::vector<TPlotMouseEvent> events;
  W->SetOnMouse([&](const TPlotMouseEvent& e) { events.push_back(e); });
  W->show();
  // Mouse events reach the widget only once it is shown and exposed.
  QVERIFY(QTest::qWaitForWindowExposed(W));
  const TPlotMapping& m = W->Mapping();
  const QPoint at(static_cast<int>(std::lround(m.XToPixel(30.0))),
                  static_cast<int>(std::lround(m.YToPixel(4.0))));
  QTest::mousePress(W, Qt::LeftButton, Qt::ShiftModifier, at);
  QTest::mouseRelease(W, Qt::LeftButton, Qt::ShiftModifier, at);
  // Only presses and releases are kept; any other kinds the widget reports are dropped.
  std::erase_if(events, [](const TPlotMouseEvent& e) {
    return e.Kind != TPlotMouseKind::Press && e.Kind != TPlotMouseKind::Release;
  });
  QCOMPARE(events.size(), std::size_t{2});
  const TPlotMouseEvent& press = events[0];
  QCOMPARE(press.Kind, TPlotMouseKind::Press);
  QCOMPARE(press.Button, Qt::LeftButton);
  QCOMPARE(press.Modifiers, Qt::ShiftModifier);
  QVERIFY(press.InsidePlot);
  QCOMPARE(press.Pixel, QPointF(at));
  // Within one pixel of the value pressed, and exactly the inverse of the mapping.
  const double xPerPixel = 100.0 / (m.Right - m.Left);
  const double yPerPixel = 10.0 / (m.Bottom - m.Top);
  QVERIFY2(std::fabs(press.X - 30.0) <= xPerPixel, qPrintable(QString::number(press.X)));
  QVERIFY2(std::fabs(press.Y - 4.0) <= yPerPixel, qPrintable(QString::number(press.Y)));
  // Exact equality: X is the inverse mapping of the integer pixel pressed.
  QCOMPARE(press.X, m.PixelToX(at.x()));
  QCOMPARE(events[1].Kind, TPlotMouseKind::Release);
  QCOMPARE(events[1].Button, Qt::LeftButton);
  // Outside the plot (on the left axis labels) the event says so.
  events.clear();
  QTest::mousePress(W, Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
  QVERIFY(!events.empty());
  QVERIFY(!events.back().InsidePlot);
  QCOMPARE(events.back().Button, Qt::RightButton);
}

// The first grab builds the cache once. New data, a new colour and an unchanged range leave the
// count at 1. A resize, a new Y range and a new axis title each add one build.
void TPlotWidgetTest::cacheRebuiltOnlyWhenNeeded() {
  (void)W->grab();
  QCOMPARE(W->CacheBuilds(), 1);
  const double x[] = {0.0, 100.0};
  const double y[] = {1.0, 9.0};
  W->Replace(Line, x, y);
  W->SetSeriesColor(Line, Qt::darkRed);
  W->SetXRange(0.0, 100.0); // unchanged
  (void)W->grab();
  QCOMPARE(W->CacheBuilds(), 1);
  const double leftBefore = W->Mapping().Right;
  W->resize(600, 300);
  (void)W->grab();
  QCOMPARE(W->CacheBuilds(), 2);
  // Widening the widget by 200 pixels must move the plot's right edge by more than 150.
  QVERIFY(W->Mapping().Right > leftBefore + 150);
  W->SetYRange(0.0, 20.0);
  (void)W->grab();
  QCOMPARE(W->CacheBuilds(), 3);
  W->SetAxisTitle(TPlotAxis::Left, QStringLiteral("Z"));
  (void)W->grab();
  QCOMPARE(W->CacheBuilds(), 4);
}

// NaN, infinities and ±1e300 go into every series kind, followed by an empty Y range, a NaN..inf X
// range, a top axis with factor 0 and a 1x1 size. The test passes if each grab returns an image
// without crashing.
void TPlotWidgetTest::garbageDataDrawsNothingWrong() {
  const double inf = std::numeric_limits<double>::infinity();
  const double x[] = {kNaN, 10.0, inf, 30.0, 1e300, -1e300, 50.0};
  const double y[] = {5.0, kNaN, 5.0, -inf, 5.0, 5.0, 1e300};
  W->Replace(Line, x, y);
  W->Replace(Area, x, y);
  W->Replace(Points, x, y);
  (void)W->grab();
  W->SetYRange(5.0, 5.0);
  W->SetXRange(kNaN, inf);
  W->SetTopAxis(true, 0.0, 0.0);
  const QImage img = W->grab().toImage();
  QVERIFY(!img.isNull());
  W->resize(1, 1);
  QVERIFY(!W->grab().isNull());
}

void TPlotWidgetTest::hitTestThroughWidget() {
  const TPlotMapping& m = W->Mapping();
  // Point 1 at (80, 9), offset by 2 pixels right and 1 up: within radius 4 but not radius 1.
  const QPointF second(m.XToPixel(80.0) + 2.0, m.YToPixel(9.0) - 1.0);
  QCOMPARE(W->HitTest(Points, second, 4.0), 1);
  QCOMPARE(W->HitTest(Points, second, 1.0), -1);
  // 12345 is not a series id, and the result is -1, not a failure.
  QCOMPARE(W->HitTest(12345, second, 4.0), -1);
  // After point 1 moves to x 50, nothing lies near the old spot.
  W->SetPoint(Points, 1, 50.0, 9.0);
  QCOMPARE(W->HitTest(Points, second, 4.0), -1);
  QCOMPARE(W->X(Points, 1), 50.0);
}

// The widget reports the Chart role and passes on its accessible name and description. It takes no
// focus unless SetKeyboardFocusable(true) switches it to StrongFocus.
void TPlotWidgetTest::accessibilityAndFocus() {
  W->setObjectName(QStringLiteral("FChart"));
  W->setAccessibleName(QStringLiteral("Signal over time"));
  W->setAccessibleDescription(QStringLiteral("Echo envelope"));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(W);
  QVERIFY(a != nullptr);
  QCOMPARE(a->role(), QAccessible::Chart);
  QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Signal over time"));
  QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Echo envelope"));
  QCOMPARE(W->focusPolicy(), Qt::NoFocus);
  W->SetKeyboardFocusable(true);
  QCOMPARE(W->focusPolicy(), Qt::StrongFocus);
}

QTEST_MAIN(TPlotWidgetTest)
#include "plot_widget_test.moc"
