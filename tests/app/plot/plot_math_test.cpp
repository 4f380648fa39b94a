// The plot's arithmetic as tables: mapping and its inverse, ticks, labels with the
// decimal comma, the hit test and the column spans of a filled area.
#include "plot_math.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace qor;

namespace {

// NaN and infinity serve as inputs for the degenerate rows, and a NaN in an expected-pixel column
// means the value gets no pixel.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The left axis of a 300 pixel high plot from value 0 at the bottom (pixel 300) to 5
// at the top (pixel 0), and a bottom axis 0..100 over pixels 10..110.
const TPlotAxisMap kLeft{0.0, 5.0, 300.0, 0.0};
// One value unit is one pixel on this axis, so pixel = value + 10; for example, value 40 lands on
// pixel 50.
const TPlotAxisMap kBottom{0.0, 100.0, 10.0, 110.0};

} // namespace

// Each X_data function fills a table that QTest runs X once per row against, so a new case is one
// more newRow line.
class TPlotMathTest : public QObject {
  Q_OBJECT
private slots:
  void valueToPixel_data();
  void valueToPixel();
  void roundTrip_data();
  void roundTrip();
  void pixelToValueDegenerate();
  void derivedAxis();
  void niceStep_data();
  void niceStep();
  void tickStep_data();
  void tickStep();
  void ticks_data();
  void ticks();
  void labels_data();
  void labels();
  void hitTest_data();
  void hitTest();
  void columnSpans();
  void columnSpansFarOutside();
  void histogramBands_data();
  void histogramBands();
};

// The ordinary rows follow pixel = pixMin + (value - min) / (max - min) * (pixMax - pixMin). For
// "left up: larger is higher" that is 300 + 0.8 * (0 - 300) = 60, and for "reversed values" it is
// 0 + (-7.5 / -10) * 100 = 75. Ranges that are empty or not finite put every value at the middle
// pixel, non-finite values give NaN, and results beyond kPlotPixelLimit are held at it.
void TPlotMathTest::valueToPixel_data() {
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<double>("pixMin");
  QTest::addColumn<double>("pixMax");
  QTest::addColumn<double>("value");
  QTest::addColumn<double>("pixel"); // NaN: no pixel
  QTest::newRow("bottom middle") << 0.0 << 100.0 << 10.0 << 110.0 << 50.0 << 60.0;
  QTest::newRow("bottom min") << 0.0 << 100.0 << 10.0 << 110.0 << 0.0 << 10.0;
  QTest::newRow("bottom outside") << 0.0 << 100.0 << 10.0 << 110.0 << 150.0 << 160.0;
  QTest::newRow("left up: max at top") << 0.0 << 5.0 << 300.0 << 0.0 << 5.0 << 0.0;
  QTest::newRow("left up: min at bottom") << 0.0 << 5.0 << 300.0 << 0.0 << 0.0 << 300.0;
  QTest::newRow("left up: larger is higher") << 0.0 << 5.0 << 300.0 << 0.0 << 4.0 << 60.0;
  QTest::newRow("reversed values") << 10.0 << 0.0 << 0.0 << 100.0 << 2.5 << 75.0;
  QTest::newRow("min == max: middle") << 3.0 << 3.0 << 0.0 << 100.0 << 7.0 << 50.0;
  QTest::newRow("NaN limit: middle") << kNaN << 3.0 << 0.0 << 100.0 << 7.0 << 50.0;
  QTest::newRow("inf limit: middle") << 0.0 << kInf << 0.0 << 100.0 << 7.0 << 50.0;
  QTest::newRow("NaN value") << 0.0 << 1.0 << 0.0 << 100.0 << kNaN << kNaN;
  QTest::newRow("inf value") << 0.0 << 1.0 << 0.0 << 100.0 << kInf << kNaN;
  QTest::newRow("-inf value") << 0.0 << 1.0 << 0.0 << 100.0 << -kInf << kNaN;
  // Unclamped, this would be 1e300 * 100 = 1e302 pixels; the row expects exactly kPlotPixelLimit.
  QTest::newRow("huge value clamped") << 0.0 << 1.0 << 0.0 << 100.0 << 1e300 << kPlotPixelLimit;
  QTest::newRow("huge negative clamped")
      << 0.0 << 1.0 << 0.0 << 100.0 << -1e300 << -kPlotPixelLimit;
  // A range of 1e-300 maps value 1 to about 1e302 pixels, so this row is clamped like a huge
  // value.
  QTest::newRow("tiny range clamped") << 0.0 << 1e-300 << 0.0 << 100.0 << 1.0 << kPlotPixelLimit;
  // The difference 1e308 - (-1e308) overflows to infinity, so the span counts as not finite and
  // the row expects the middle pixel 50, not 0 times infinity.
  QTest::newRow("span overflows: middle") << -1e308 << 1e308 << 0.0 << 100.0 << 0.0 << 50.0;
}

void TPlotMathTest::valueToPixel() {
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(double, pixMin);
  QFETCH(double, pixMax);
  QFETCH(double, value);
  QFETCH(double, pixel);
  // The brace order is min, max, pixMin, pixMax, the same order kLeft and kBottom use.
  const double got = PlotValueToPixel({min, max, pixMin, pixMax}, value);
  // An expected NaN is checked with isnan, and the value actually received is printed if it fails.
  if (std::isnan(pixel))
    QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
  else
    QCOMPARE(got, pixel);
}

// Each value goes to a pixel and back. It must return within 1e-9 of the axis span plus 1e-14 of
// its own size. For "microseconds" that is 2e-6 + about 2e-11.
void TPlotMathTest::roundTrip_data() {
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<double>("pixMin");
  QTest::addColumn<double>("pixMax");
  QTest::addColumn<double>("value");
  QTest::newRow("bottom") << 0.0 << 100.0 << 10.0 << 110.0 << 37.3;
  QTest::newRow("left up") << 0.0 << 5.0 << 300.0 << 0.0 << 1.234;
  QTest::newRow("negative range") << -20.0 << -5.0 << 50.0 << 1050.0 << -7.77;
  QTest::newRow("microseconds") << 0.0 << 2000.0 << 60.0 << 1180.0 << 1999.5;
  QTest::newRow("small span") << 1.0 << 1.000001 << 0.0 << 800.0 << 1.0000005;
  QTest::newRow("outside") << 0.0 << 1.0 << 0.0 << 100.0 << -0.4;
}

void TPlotMathTest::roundTrip() {
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(double, pixMin);
  QFETCH(double, pixMax);
  QFETCH(double, value);
  const TPlotAxisMap a{min, max, pixMin, pixMax};
  const double back = PlotPixelToValue(a, PlotValueToPixel(a, value));
  QVERIFY2(std::fabs(back - value) <= 1e-9 * std::fabs(max - min) + 1e-14 * std::fabs(value),
           qPrintable(QString::number(back, 'g', 17)));
}

// These rows fix what the inverse expects in degenerate cases. Equal value limits give min (3.0),
// and equal pixel limits give min (0.0). A NaN limit gives 0.0, and a non-finite pixel gives NaN.
// Pixel 150 is halfway down kLeft's 300..0, so its value is 2.5.
void TPlotMathTest::pixelToValueDegenerate() {
  QCOMPARE(PlotPixelToValue({3.0, 3.0, 0.0, 100.0}, 70.0), 3.0);
  QCOMPARE(PlotPixelToValue({0.0, 1.0, 50.0, 50.0}, 70.0), 0.0);
  QCOMPARE(PlotPixelToValue({kNaN, 1.0, 0.0, 100.0}, 70.0), 0.0);
  QVERIFY(std::isnan(PlotPixelToValue(kLeft, kNaN)));
  QVERIFY(std::isnan(PlotPixelToValue(kLeft, kInf)));
  QCOMPARE(PlotPixelToValue(kLeft, 150.0), 2.5);
}

void TPlotMathTest::derivedAxis() {
  // The distance axis: 1 us is 0.17 mm, starting 5 mm further.
  const TPlotAxisMap top = PlotDerivedAxis(kBottom, 0.17, 5.0);
  QCOMPARE(top.Min, 5.0);
  QCOMPARE(top.Max, 22.0);
  // 40 us is 0.17 * 40 + 5 = 11.8 mm on the derived axis, and both land on pixel 50.
  QCOMPARE(PlotValueToPixel(top, 0.17 * 40.0 + 5.0), PlotValueToPixel(kBottom, 40.0));
  // A factor of 0 gives an axis without a range: no crash, one pixel for all.
  QCOMPARE(PlotValueToPixel(PlotDerivedAxis(kBottom, 0.0, 1.0), 1.0), 60.0);
}

// Each row expects the rough step rounded up to 1, 2 or 5 times a power of ten: 3 becomes 5, 7
// becomes 10, and 1000 / 7 ≈ 142.9 becomes 200. Zero, negative and non-finite inputs give 0.
void TPlotMathTest::niceStep_data() {
  QTest::addColumn<double>("rough");
  QTest::addColumn<double>("step");
  QTest::newRow("1") << 1.0 << 1.0;
  // 1.01 goes up to 2, not down to 1: the step is never smaller than asked.
  QTest::newRow("just above 1") << 1.01 << 2.0;
  QTest::newRow("2") << 2.0 << 2.0;
  QTest::newRow("3") << 3.0 << 5.0;
  QTest::newRow("5") << 5.0 << 5.0;
  QTest::newRow("7") << 7.0 << 10.0;
  QTest::newRow("0.1") << 0.1 << 0.1;
  QTest::newRow("0.2") << 0.2 << 0.2;
  QTest::newRow("0.3") << 0.3 << 0.5;
  QTest::newRow("0.3 as 3*0.1") << 3 * 0.1 << 0.5;
  QTest::newRow("142.9") << 1000.0 / 7.0 << 200.0;
  QTest::newRow("999") << 999.0 << 1000.0;
  QTest::newRow("1000") << 1000.0 << 1000.0;
  QTest::newRow("0.00042") << 0.00042 << 0.0005;
  QTest::newRow("1e-12") << 1e-12 << 1e-12;
  QTest::newRow("0") << 0.0 << 0.0;
  QTest::newRow("negative") << -1.0 << 0.0;
  QTest::newRow("NaN") << kNaN << 0.0;
  QTest::newRow("inf") << kInf << 0.0;
}

void TPlotMathTest::niceStep() {
  QFETCH(double, rough);
  QFETCH(double, step);
  const double got = PlotNiceStep(rough);
  // The tolerance scales with the expected step, so rows expecting 0 must get exactly 0.
  QVERIFY2(std::fabs(got - step) <= 1e-12 * step, qPrintable(QString::number(got, 'g', 17)));
}

// 0..100 over 500 pixels with 50 pixels between ticks leaves room for 10 gaps, giving step 10, and
// 0..5 over 300 / 30 gives 0.5. In "too few pixels", 10 pixels hold no full gap, yet one step of
// 10 over the whole range 0..7 is expected. An empty or NaN range, or no pixels, gives 0.
void TPlotMathTest::tickStep_data() {
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<double>("pixels");
  QTest::addColumn<double>("spacing");
  QTest::addColumn<double>("step");
  QTest::newRow("0..100 over 500, 50 apart") << 0.0 << 100.0 << 500.0 << 50.0 << 10.0;
  QTest::newRow("signal 0..5 over 300, 30 apart") << 0.0 << 5.0 << 300.0 << 30.0 << 0.5;
  QTest::newRow("editor 0..1000 over 370") << 0.0 << 1000.0 << 370.0 << 50.0 << 200.0;
  QTest::newRow("reversed") << 1000.0 << 0.0 << 370.0 << 50.0 << 200.0;
  QTest::newRow("too few pixels: one tick") << 0.0 << 7.0 << 10.0 << 50.0 << 10.0;
  QTest::newRow("min == max") << 5.0 << 5.0 << 300.0 << 30.0 << 0.0;
  QTest::newRow("NaN") << kNaN << 5.0 << 300.0 << 30.0 << 0.0;
  QTest::newRow("no pixels") << 0.0 << 5.0 << 0.0 << 30.0 << 0.0;
}

void TPlotMathTest::tickStep() {
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(double, pixels);
  QFETCH(double, spacing);
  QFETCH(double, step);
  QCOMPARE(PlotTickStep(min, max, pixels, spacing), step);
}

// The expected ticks are the multiples of step inside the limits, always ascending, formatted with
// the decimals the step implies. Capacity limits how many are written. Equal limits give the one
// tick at that value even with step 0, while step 0 over a real range or a non-finite limit gives
// none.
void TPlotMathTest::ticks_data() {
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<double>("step");
  QTest::addColumn<int>("capacity");
  QTest::addColumn<QString>("expected"); // labels joined by spaces
  QTest::newRow("0..1 by 0.2") << 0.0 << 1.0 << 0.2 << 64 << "0,0 0,2 0,4 0,6 0,8 1,0";
  QTest::newRow("-1..1 by 0.5, zero exact") << -1.0 << 1.0 << 0.5 << 64 << "-1,0 -0,5 0,0 0,5 1,0";
  QTest::newRow("reversed limits ascend") << 1.0 << 0.0 << 0.5 << 64 << "0,0 0,5 1,0";
  QTest::newRow("limits between ticks") << 0.05 << 0.95 << 0.2 << 64 << "0,2 0,4 0,6 0,8";
  // 3 * 0.1 is a little above 0.3 in double, and the row still expects exactly 0,1 0,2 0,3, no
  // tick lost or added by that rounding.
  QTest::newRow("0.3 as 3*0.1 is a tick") << 0.1 << 3 * 0.1 << 0.1 << 64 << "0,1 0,2 0,3";
  QTest::newRow("microseconds") << 0.0 << 500.0 << 100.0 << 64 << "0 100 200 300 400 500";
  // A million candidate ticks with capacity 3: only the first three are written, and the count
  // returned is 3.
  QTest::newRow("capacity") << 0.0 << 1e6 << 1.0 << 3 << "0 1 2";
  QTest::newRow("min == max") << 2.5 << 2.5 << 0.0 << 64 << "2,5";
  QTest::newRow("step 0") << 0.0 << 1.0 << 0.0 << 64 << "";
  QTest::newRow("NaN limit") << kNaN << 1.0 << 0.1 << 64 << "";
  QTest::newRow("inf limit") << 0.0 << kInf << 0.1 << 64 << "";
}

void TPlotMathTest::ticks() {
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(double, step);
  QFETCH(int, capacity);
  QFETCH(QString, expected);
  // The buffer is pre-filled with NaN and holds 64 entries, which no row's capacity exceeds; only
  // the first n entries are read.
  std::vector<double> out(64, kNaN);
  const int n = PlotTicks(min, max, step, out.data(), capacity);
  QStringList got;
  for (int i = 0; i < n; ++i)
    got << QString::fromStdString(
        PlotFormatNumber(out[static_cast<std::size_t>(i)], step > 0 ? PlotStepDecimals(step) : 1));
  QCOMPARE(got.join(' '), expected);
}

// Labels use a decimal comma and the step's number of decimals. -1e-7 at step 0.1 rounds to "0,0"
// without a minus sign, and -0.0 gives "0". NaN and infinity give an empty label, and step 0
// rounds 3.7 to the whole number "4".
void TPlotMathTest::labels_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<double>("step");
  QTest::addColumn<QString>("label");
  QTest::newRow("0,5") << 0.5 << 0.1 << "0,5";
  QTest::newRow("3*0.1") << 3 * 0.1 << 0.1 << "0,3";
  QTest::newRow("negative zero") << -1e-7 << 0.1 << "0,0";
  QTest::newRow("-0.0") << -0.0 << 1.0 << "0";
  QTest::newRow("whole step") << 1000.0 << 200.0 << "1000";
  QTest::newRow("step 0.05") << -12.25 << 0.05 << "-12,25";
  QTest::newRow("step 0.5") << 2.5 << 0.5 << "2,5";
  QTest::newRow("step 2e-4") << 0.0006 << 0.0002 << "0,0006";
  QTest::newRow("large") << 2e6 << 5e5 << "2000000";
  QTest::newRow("NaN") << kNaN << 0.1 << "";
  QTest::newRow("inf") << kInf << 0.1 << "";
  QTest::newRow("step 0") << 3.7 << 0.0 << "4";
}

void TPlotMathTest::labels() {
  QFETCH(double, value);
  QFETCH(double, step);
  QFETCH(QString, label);
  QCOMPARE(QString::fromStdString(PlotTickLabel(value, step)), label);
}

void TPlotMathTest::hitTest_data() {
  // Points at (0,0), (10,0), (20,0), (NaN,0), (30,NaN) on kBottom / kLeft: pixels
  // (10,300), (20,300), (30,300); the last two never hit.
  QTest::addColumn<double>("px");
  QTest::addColumn<double>("py");
  QTest::addColumn<double>("radius");
  QTest::addColumn<int>("index");
  // Each row gives the pressed pixel, the radius and the expected index, or -1 for no hit.
  QTest::newRow("on point 1") << 20.0 << 300.0 << 3.0 << 1;
  QTest::newRow("near point 2") << 31.0 << 299.0 << 3.0 << 2;
  // 24 is 4 pixels from point 1 at 20 and 6 from point 2 at 30, so point 1 wins; at 26 the
  // distances swap.
  QTest::newRow("nearest wins") << 24.0 << 300.0 << 10.0 << 1;
  QTest::newRow("nearest wins, later") << 26.0 << 300.0 << 10.0 << 2;
  // 15 is 5 pixels from both 10 and 20; the earlier index, 0, is expected.
  QTest::newRow("tie: first wins") << 15.0 << 300.0 << 10.0 << 0;
  // A distance equal to the radius (305 - 300 = 5) still hits, and 5.5 does not.
  QTest::newRow("exactly at radius") << 20.0 << 305.0 << 5.0 << 1;
  QTest::newRow("just outside") << 20.0 << 305.5 << 5.0 << -1;
  QTest::newRow("nothing near") << 60.0 << 100.0 << 5.0 << -1;
  // Radius 0 hits only an exact match, and a negative radius never hits.
  QTest::newRow("radius 0 on point") << 10.0 << 300.0 << 0.0 << 0;
  QTest::newRow("negative radius") << 10.0 << 300.0 << -1.0 << -1;
  QTest::newRow("NaN pixel") << kNaN << 300.0 << 5.0 << -1;
}

void TPlotMathTest::hitTest() {
  QFETCH(double, px);
  QFETCH(double, py);
  QFETCH(double, radius);
  QFETCH(int, index);
  // The fourth x and the fifth y are NaN, so those points have no pixel and can never be returned.
  const double xs[] = {0.0, 10.0, 20.0, kNaN, 30.0};
  const double ys[] = {0.0, 0.0, 0.0, 0.0, kNaN};
  QCOMPARE(PlotHitTest(xs, ys, 5, kBottom, kLeft, px, py, radius), index);
}

// Column c covers pixels c - 0.5 to c + 0.5 because the left edge is -0.5. Column 0 holds the
// rising line from x 0 to 0.5, so y runs 10..10.5. Column 2 holds x 1.5..2.5, so y runs
// 11.5..12.5. The NaN entries break the line, so (8, 50) stands alone and columns 5..7 and 9 stay
// empty. The right-to-left segment from (11, 30) to (10, 20) gives column 10 y 20..25 and column
// 11 y 25..30.
void TPlotMathTest::columnSpans() {
  constexpr int kCols = 12;
  std::vector<float> top(kCols, std::numeric_limits<float>::infinity());
  std::vector<float> bottom(kCols, -std::numeric_limits<float>::infinity());
  // A rising line over columns 0..4, a gap (NaN), then one lone point in column 8 and a
  // line drawn right to left over columns 10..11. Column c holds pixels around c.
  const double px[] = {0.0, 4.0, kNaN, 8.0, kNaN, 11.0, 10.0};
  const double py[] = {10.0, 14.0, 0.0, 50.0, 0.0, 30.0, 20.0};
  // The arguments are the point arrays, the count 7, the left pixel edge, the column count, and
  // the per-column top and bottom outputs.
  PlotColumnSpans(px, py, 7, -0.5, kCols, top.data(), bottom.data());
  QCOMPARE(top[0], 10.0f);
  QCOMPARE(bottom[0], 10.5f);
  QCOMPARE(top[2], 11.5f);
  QCOMPARE(bottom[2], 12.5f);
  QCOMPARE(top[4], 13.5f);
  QCOMPARE(bottom[4], 14.0f);
  // Columns the line never reaches keep their starting +inf top and -inf bottom, so top > bottom
  // marks them empty.
  for (int c : {5, 6, 7, 9})
    QVERIFY2(top[static_cast<std::size_t>(c)] > bottom[static_cast<std::size_t>(c)],
             qPrintable(QString::number(c)));
  QCOMPARE(top[8], 50.0f);
  QCOMPARE(bottom[8], 50.0f);
  QCOMPARE(top[10], 20.0f);
  QCOMPARE(bottom[10], 25.0f);
  QCOMPARE(top[11], 25.0f);
  QCOMPARE(bottom[11], 30.0f);
}

void TPlotMathTest::columnSpansFarOutside() {
  // A line from far left to far right crosses every column (and only they are worked).
  constexpr int kCols = 10;
  std::vector<float> top(kCols, std::numeric_limits<float>::infinity());
  std::vector<float> bottom(kCols, -std::numeric_limits<float>::infinity());
  // The ends lie at ±kPlotPixelLimit; every one of the ten columns at left edge 0 must still get
  // exactly y 5.
  const double px[] = {-kPlotPixelLimit, kPlotPixelLimit};
  const double py[] = {5.0, 5.0};
  PlotColumnSpans(px, py, 2, 0.0, kCols, top.data(), bottom.data());
  for (std::size_t c = 0; c < kCols; ++c)
    QVERIFY(top[c] == 5.0f && bottom[c] == 5.0f);
  // Nothing at all for no columns or a left edge that is not finite.
  PlotColumnSpans(px, py, 2, kNaN, kCols, top.data(), bottom.data());
  PlotColumnSpans(px, py, 2, 0.0, 0, top.data(), bottom.data());
}

// Bar heights per column. Negative heights count as 0, and the empty list must give 0 bands.
void TPlotMathTest::histogramBands_data() {
  QTest::addColumn<QList<int>>("heights");
  QTest::newRow("empty") << QList<int>{};
  QTest::newRow("flat") << QList<int>{3, 3, 3, 3};
  QTest::newRow("rising") << QList<int>{1, 2, 3, 4};
  QTest::newRow("falling") << QList<int>{4, 3, 2, 1};
  QTest::newRow("gaps and peaks") << QList<int>{0, 3, 1, 4, 4, 0, 2, -5, 2};
  QTest::newRow("noise") << QList<int>{5, 1, 6, 2, 7, 1, 5, 5, 9, 0, 3, 8, 2, 2, 6};
}

void TPlotMathTest::histogramBands() {
  // The bands cover every bar exactly once and nothing else.
  QFETCH(QList<int>, heights);
  // Each band is a rectangle over columns Col..Col + Width - 1 and unit levels Below + 1..Above.
  // hits counts how many bands cover each cell, over levels 0..15, which is above every height in
  // the data.
  const int n = static_cast<int>(heights.size());
  // out and scratch both get n entries, so the band count must stay within n, as the next check
  // requires.
  std::vector<TPlotBand> out(static_cast<std::size_t>(n));
  std::vector<TPlotBand> scratch(static_cast<std::size_t>(n));
  const int bands = PlotHistogramBands(heights.data(), n, out.data(), scratch.data());
  QVERIFY(bands >= 0 && bands <= n);
  std::vector<std::vector<int>> hits(static_cast<std::size_t>(n), std::vector<int>(16, 0));
  for (int i = 0; i < bands; ++i) {
    const TPlotBand& b = out[static_cast<std::size_t>(i)];
    // Each band needs positive width and height, a non-negative base, and columns inside 0..n.
    QVERIFY(b.Width > 0 && b.Below >= 0 && b.Above > b.Below && b.Col >= 0 && b.Col + b.Width <= n);
    for (int c = b.Col; c < b.Col + b.Width; ++c)
      for (int level = b.Below + 1; level <= b.Above; ++level)
        ++hits[static_cast<std::size_t>(c)][static_cast<std::size_t>(level)];
  }
  for (int c = 0; c < n; ++c) {
    // -5 becomes 0, so that column expects no covered cell at all.
    const int h = std::max(heights[c], 0);
    for (int level = 1; level < 16; ++level)
      QCOMPARE(hits[static_cast<std::size_t>(c)][static_cast<std::size_t>(level)],
               level <= h ? 1 : 0);
  }
}

// No widgets are needed, so QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TPlotMathTest)
#include "plot_math_test.moc"
