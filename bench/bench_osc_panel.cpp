// The oscilloscope display panel with its full content, offscreen: a 1000-sample
// envelope as area, the raw line, the pointer, five markers, the crosshair with its
// readout, six indicators and both DAC channels with the edited curve's handles.
//   BM_OscPanelRepaint   one repaint of the chart at 1200 x 800 (goal 2.5 ms)
//   BM_OscPanelFrameIn   UpdateOscData + UpdateCalcData + repaint (goal 5 ms)
// With `--cpu SECONDS` it instead shows the panel, feeds 10 frames a second for that
// long and prints the process's CPU time per wall-clock time (goal 15 % of one core),
// once as the panel runs (repaints when something changed) and once with the chart
// repainted on every 20 ms tick as a mouse moving over it would cause. `--png FILE`
// writes the measured picture.
#include "osc_calc_module.h"
#include "osc_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace qor;

namespace {

constexpr int kSamples = 1000;

// A frame of 1000 samples: noise, a burst and an echo; `n` varies the noise.
std::unique_ptr<TOscMeasData> Frame(std::uint32_t n) {
  auto f = std::make_unique<TOscMeasData>();
  f->Table.Float[0] = 2 * 1500.0f; // echo at 1500 us
  f->Table.Float[1] = 21.5f;
  f->Table.Float[3] = 87.0f;
  f->Table.Float[5] = 2 * 0.684f;
  f->Table.Float[6] = 1026.0f;
  f->Table.Float[7] = 0.4f;
  f->Table.UInt16[7] = 600;
  f->Table.UInt16_ADC[2] = static_cast<std::uint16_t>(n % 4);
  f->ADC.Size = kSamples;
  std::uint32_t x = n * 2654435761u + 1;
  for (int i = 0; i < kSamples; ++i) {
    x = x * 1103515245u + 12345u;
    const double echo = 1200 * std::exp(-std::pow((i - 750) / 15.0, 2.0));
    const double burst = 1800 * std::exp(-i / 30.0);
    f->ADC.Data[i] = static_cast<std::int32_t>(600 + burst + echo + (x >> 16) % 150);
  }
  OscMeasDataConvert(*f);
  return f;
}

TOscPowerDAC DAC() {
  TOscPowerDAC d;
  d.Data.PowerInd.Count = 4;
  const std::uint8_t v[] = {0x00, 0x20, 0x01, 0x21};
  std::copy(std::begin(v), std::end(v), d.Data.PowerInd.Value);
  for (TOscDACChannel& ch : d.Data.OscDAC) {
    ch.Old.PointsCount = 7;
    for (int b = 0; b < 2; ++b)
      ch.Old.Data_X[b] = {{5, 20, 40, 70, 100, 140, 190}, static_cast<std::uint8_t>(10 + b)};
    ch.Old.LowLevel = 600;
    DACApplyLevelRule(ch.Old);
    ch.Cur = ch.Old;
  }
  for (int i = 0; i < 4; ++i)
    d.Param.OldGrEn[i] = d.Param.CurGrEn[i] = true;
  d.Param.OldHorGrEn = d.Param.CurHorGrEn = true;
  d.Param.GrEditEn = true;
  return d;
}

struct TScene {
  TOscPanel Panel;
  TOscCalcModule Calc;
  std::unique_ptr<TOscMeasData> Frames[2] = {Frame(1), Frame(2)};
  QImage Image;

  TScene() {
    TOscSettings stn = DefaultOscSettings();
    TOscProfile& p = stn.Osc.Prof[1]; // area profile
    p.YMax = 180;
    p.Ctr.Period = 2;
    p.Line2En = true;
    p.Line2Width = 1;
    p.MarkerEn = true;
    p.AxisXDistEn = true;
    p.MeasInd = {true, true, true, true, true, true};
    stn.Osc.ProfIndex = 1;
    Panel.SetMinimum(-50);
    Panel.SetMaximum(1000);
    Panel.SetNoiseSettings(stn.Noise);
    Panel.SetOscSettings(stn.Osc);
    Panel.SetLang(0);
    // The chart itself at 1200 x 800: the strips take 100 pixels each way.
    Panel.resize(1300, 900);
    Panel.grab();
    Panel.SetOscDACData(DAC());
    for (std::uint32_t i = 0; i < 4; ++i)
      FrameIn(i);
    TPlotWidget* c = Panel.Chart();
    const TPlotMapping& m = c->Mapping();
    // Markers need the edit mode off while they are placed.
    TOscPowerDAC d = Panel.OscDACData();
    d.Param.GrEditEn = false;
    Panel.SetOscDACData(d);
    for (int k = 0; k < 5; ++k) {
      const QPointF at(m.XToPixel(200.0 + 300 * k), m.YToPixel(40.0 + 10 * k));
      QMouseEvent e(QEvent::MouseButtonPress, at, c->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(c, &e);
    }
    d.Param.GrEditEn = true;
    Panel.SetOscDACData(d);
    // Edit mode shows the readout but not the crosshair; the crosshair is drawn with
    // edit mode off in BM_OscPanelRepaint's second argument.
    Panel.SetCursorPixel(QPointF(m.XToPixel(812), m.YToPixel(30)), true);
    Image = QImage(c->size(), QImage::Format_RGB32);
  }

  void FrameIn(std::uint32_t n) {
    const TOscMeasData& f = *Frames[n & 1];
    Calc.CalculateOscData(f);
    Panel.UpdateOscData(f);
    Panel.UpdateCalcData(Calc.CalcData());
  }

  void Repaint() {
    QPainter p(&Image);
    Panel.Chart()->PaintTo(p);
  }
};

void BM_OscPanelRepaint(benchmark::State& state) {
  TScene s;
  if (state.range(0) == 0) { // crosshair instead of the edit mode
    TOscPowerDAC d = s.Panel.OscDACData();
    d.Param.GrEditEn = false;
    s.Panel.SetOscDACData(d);
  }
  s.Repaint();
  for (auto _ : state) {
    s.Repaint();
    benchmark::ClobberMemory();
  }
  state.counters["cache_builds"] = s.Panel.Chart()->CacheBuilds();
}
BENCHMARK(BM_OscPanelRepaint)->ArgName("edit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OscPanelFrameIn(benchmark::State& state) {
  TScene s;
  s.Repaint();
  std::uint32_t n = 0;
  for (auto _ : state) {
    s.FrameIn(++n);
    s.Repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OscPanelFrameIn)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Counts the chart's paint events.
class TPaintCounter final : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      ++Paints;
    return false;
  }
};

// The panel shown, 10 frames a second for `seconds`; the process's CPU share.
double CpuShare(double seconds, bool repaintEveryTick) {
  TScene s;
  TPaintCounter counter;
  s.Panel.Chart()->installEventFilter(&counter);
  s.Panel.show();
  QApplication::processEvents();
  std::uint32_t n = 0;
  QTimer frames;
  QObject::connect(&frames, &QTimer::timeout, [&] { s.FrameIn(++n); });
  frames.start(100);
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] { s.Panel.Chart()->update(); });
  if (repaintEveryTick)
    ticks.start(20);
  const double cpu0 = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
  std::printf("  (%.0f repaints/s) ", counter.Paints / wallSeconds);
  return (CpuSeconds() - cpu0) / wallSeconds;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--png") == 0) { // the measured picture, to look at
    TScene s;
    s.Repaint();
    return s.Image.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--cpu") == 0) {
    const double seconds = std::atof(argv[2]);
    std::printf("CPU of one core, 10 frames/s, repaint when changed: %.1f %%\n",
                100.0 * CpuShare(seconds, false));
    std::printf("CPU of one core, 10 frames/s, repaint every 20 ms:  %.1f %%\n",
                100.0 * CpuShare(seconds, true));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
