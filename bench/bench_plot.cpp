// Repaint of the plot widget with the oscilloscope's content: 1200 x 800
// offscreen into a QImage, a 1000-sample filled envelope, a 1000-sample raw line, the
// pointer, the top-axis point, 40 threshold curves of 16 points and the after-draw
// overlay (crosshair with readout, six indicators). The display repaints every 20 ms;
// the goal is 2.5 ms per repaint.
#include "plot_widget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace qor;

namespace {

// With 2.0 between samples, the x values run 0 to 1998 and stay inside the 0 to 2000 X range set
// in the constructor.
constexpr int kSamples = 1000;
constexpr int kCurves = 40;
constexpr int kCurvePoints = 16;

// Two noisy echo envelopes to alternate between, as successive frames would.
std::vector<double> Envelope(std::uint32_t seed, double scale) {
  std::vector<double> v(kSamples);
  std::uint32_t x = seed;
  for (int i = 0; i < kSamples; ++i) {
    // A linear congruential step, so each seed always gives the same envelope; the noise below
    // takes bits 16 and up, as `(x >> 16) % 1000`, scaled to 0 to 0.6.
    x = x * 1103515245u + 12345u;
    // A Gaussian echo of height 3.5 centred on sample 420: at i = 460 it is 3.5 * exp(-1), about
    // 1.29. With the noise and the 0.2 floor, scale 1.0 peaks near 4.3, under the 5.0 Y limit.
    const double echo = 3.5 * std::exp(-std::pow((i - 420) / 40.0, 2.0));
    const double noise = ((x >> 16) % 1000) / 1000.0 * 0.6;
    v[static_cast<std::size_t>(i)] = scale * (echo + noise + 0.2);
  }
  return v;
}

struct TOscScene {
  TPlotWidget W;
  // The format of an opaque window's backing store and of the widget's cached frame.
  QImage Image{1200, 800, QImage::Format_RGB32};
  // Series indices returned by AddSeries, kept so that Frame can replace just these two series.
  int Area = 0;
  int Line = 0;
  // Two buffers per series; Frame picks one by the parity of the frame number, so consecutive
  // frames always differ.
  std::array<std::vector<double>, 2> Ys{Envelope(1, 1.0), Envelope(2, 0.9)};
  std::array<std::vector<double>, 2> Raw{Envelope(3, 0.8), Envelope(4, 0.7)};
  std::vector<double> Xs = std::vector<double>(kSamples);
  std::array<QString, 6> Labels{
      QStringLiteral("Time, us"),         QStringLiteral("Temperature, deg"),
      QStringLiteral("Distance 10s, mm"), QStringLiteral("Distance 60s, mm"),
      QStringLiteral("Quality, %"),       QStringLiteral("Fluctuation")};
  std::array<QString, 6> Values{QStringLiteral("842,5"),  QStringLiteral("21,3"),
                                QStringLiteral("1432,1"), QStringLiteral("1431,8"),
                                QStringLiteral("87,0"),   QStringLiteral("0,4")};
  QString Readout = QStringLiteral("X=812,4  Y=2,3  ");
  QFont IndFont;
  QFont SmallFont;
  std::array<QRect, 6> LabelBoxes;
  std::array<QRect, 6> ValueBoxes;

  explicit TOscScene(int lineWidth) {
    W.resize(Image.size());
    TPlotLook look;
    look.AxisLineWidth = 3;
    look.TitleAtAxisEnd = true;
    W.SetLook(look);
    W.SetXRange(0.0, 2000.0);
    W.SetYRange(0.0, 5.0);
    W.SetTopAxis(true, 0.1715, 0.0);
    W.SetAxisTitle(TPlotAxis::Bottom, QStringLiteral("Time, us"));
    W.SetAxisTitle(TPlotAxis::Left, QStringLiteral("Signal"));
    W.SetAxisTitle(TPlotAxis::Top, QStringLiteral("Distance, mm"));
    for (int i = 0; i < kSamples; ++i)
      Xs[static_cast<std::size_t>(i)] = i * 2.0;

    const int top = W.AddSeries(TPlotSeriesKind::Points, 1);
    W.SetSeriesAxis(top, TPlotAxis::Top);
    W.SetPointShape(top, TPlotPointShape::Diamond, 4);
    W.SetSeriesWidth(top, 5);
    const double tx[] = {340.0};
    const double ty[] = {0.0};
    W.Replace(top, tx, ty);
    Area = W.AddSeries(TPlotSeriesKind::Area, kSamples);
    W.SetSeriesColor(Area, QColor(0, 0, 160));
    Line = W.AddSeries(TPlotSeriesKind::Line, kSamples);
    W.SetSeriesColor(Line, QColor(0, 160, 0));
    W.SetSeriesWidth(Line, lineWidth);
    const int pointer = W.AddSeries(TPlotSeriesKind::Line, 2);
    W.SetSeriesColor(pointer, Qt::magenta);
    W.SetSeriesWidth(pointer, 2);
    // A vertical line at x = 842.5 spanning the whole 0 to 5 Y range; the same number appears as
    // the first indicator value.
    const double px[] = {842.5, 842.5};
    const double py[] = {5.0, 0.0};
    W.Replace(pointer, px, py);
    for (int c = 0; c < kCurves; ++c) {
      const int s = W.AddSeries(TPlotSeriesKind::Line, kCurvePoints);
      W.SetSeriesColor(s, c % 2 == 0 ? QColor(255, 128, 0) : QColor(128, 0, 255));
      W.SetSeriesWidth(s, 1 + c % 2);
      std::array<double, kCurvePoints> cx{};
      std::array<double, kCurvePoints> cy{};
      for (int k = 0; k < kCurvePoints; ++k) {
        // Point k of curve c runs from x = 40 + c to 1840 + c, and y falls from 4.5 + 0.01c to
        // 0.75 + 0.01c; the c terms keep the 40 curves from lying on top of each other.
        cx[static_cast<std::size_t>(k)] = 40.0 + k * 120.0 + c;
        cy[static_cast<std::size_t>(k)] = 4.5 - 0.25 * k + 0.01 * c;
      }
      W.Replace(s, cx, cy);
    }
    // Fills the area and line series before the first paint, which would otherwise find them
    // empty.
    Frame(0);

    IndFont = W.font();
    IndFont.setPointSize(12);
    SmallFont = W.font();
    SmallFont.setPointSize(10);
    // The owner measures its boxes when the texts change, not on every repaint.
    const QFontMetrics fm(IndFont);
    // Stacks label and value boxes downward, right-aligned 10 px from the edge. QRect::bottom() is
    // top + height - 1, so `bottom() + 3` leaves a 2 px gap under a label and `bottom() + 6`
    // leaves 5 px under a value.
    int y = 10;
    for (std::size_t i = 0; i < Labels.size(); ++i) {
      const int w = std::max(fm.horizontalAdvance(Labels[i]), fm.horizontalAdvance(Values[i])) + 8;
      LabelBoxes[i] = QRect(Image.width() - 10 - w, y, w, fm.height() + 4);
      y = LabelBoxes[i].bottom() + 3;
      ValueBoxes[i] = QRect(Image.width() - 10 - w, y, w, fm.height() + 4);
      y = ValueBoxes[i].bottom() + 6;
    }
    // The callback captures this, so the scene must stay at one address while the widget can
    // paint; each benchmark keeps its scene behind a unique_ptr.
    W.SetOnAfterDraw([this](QPainter& p, const TPlotMapping& m) { Overlay(p, m); });
  }

  void Frame(int n) {
    W.Replace(Area, Xs, Ys[static_cast<std::size_t>(n & 1)]);
    W.Replace(Line, Xs, Raw[static_cast<std::size_t>(n & 1)]);
  }

  void Overlay(QPainter& p, const TPlotMapping& m) {
    // A crosshair at the data point (812.4, 2.3), mapped through the current ranges, so it moves
    // when SetYRange changes the mapping.
    const double cx = m.XToPixel(812.4);
    const double cy = m.YToPixel(2.3);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(QPointF(cx, m.Top), QPointF(cx, m.Bottom));
    p.drawLine(QPointF(m.Left, cy), QPointF(m.Right, cy));
    p.setFont(SmallFont);
    const QRectF readout(cx + 10, cy - 30, 120, 20);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(readout);
    p.drawText(readout, Qt::AlignCenter, Readout);
    p.setFont(IndFont);
    p.setPen(QColor(0, 0, 160));
    for (std::size_t i = 0; i < Labels.size(); ++i) {
      p.drawRect(LabelBoxes[i]);
      p.drawText(LabelBoxes[i], Qt::AlignCenter, Labels[i]);
      p.drawRect(ValueBoxes[i]);
      p.drawText(ValueBoxes[i], Qt::AlignCenter, Values[i]);
    }
    // Clears the brush that the white readout and indicator boxes set, so it does not carry over
    // into later drawing on this painter.
    p.setBrush(Qt::NoBrush);
  }

  void Repaint() {
    // The painter lives only for this call and is destroyed before the next repaint opens a new
    // one on the same image.
    QPainter p(&Image);
    W.PaintTo(p);
  }
};

// One repaint of the timer: nothing changed but the overlay.
void BM_PlotRepaintOsc(benchmark::State& state) {
  auto scene = std::make_unique<TOscScene>(static_cast<int>(state.range(0)));
  // An untimed first repaint, so the loop measures only the steady repaints and not the first one.
  scene->Repaint();
  for (auto _ : state) {
    scene->Repaint();
    // Makes the compiler treat the writes to the image as used, so the paint cannot be optimised
    // away.
    benchmark::ClobberMemory();
  }
  state.counters["cache_builds"] = scene->W.CacheBuilds();
}
BENCHMARK(BM_PlotRepaintOsc)->ArgName("line_width")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A new frame: both 1000-sample series replaced in place, then the repaint.
void BM_PlotNewFrameOsc(benchmark::State& state) {
  auto scene = std::make_unique<TOscScene>(1);
  scene->Repaint();
  int n = 0;
  for (auto _ : state) {
    // n starts at 1, so the first timed frame already switches away from the buffers that Frame(0)
    // loaded.
    scene->Frame(++n);
    scene->Repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlotNewFrameOsc)->Unit(benchmark::kMicrosecond);

// A range change (profile, zoom, limits): the cached frame is drawn again.
void BM_PlotRangeChangeOsc(benchmark::State& state) {
  auto scene = std::make_unique<TOscScene>(1);
  int n = 0;
  for (auto _ : state) {
    // The top of the Y range alternates 5.0 (odd n) and 4.0 (even n), so every iteration is a real
    // change; at 4.0, envelope peaks near 4.3 rise above the range.
    scene->W.SetYRange(0.0, (++n & 1) != 0 ? 5.0 : 4.0);
    scene->Repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlotRangeChangeOsc)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed; the offscreen platform lets the benchmark run
  // without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Unknown command-line flags end the program with exit code 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
