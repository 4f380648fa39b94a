// The oscilloscope window against the running qor-sensor-sim with real line timing
// (--wire-time), offscreen: the frames per second the window takes in and shows, the
// chart's repaints per second, frames lost on the way (a gap in the four sampling
// phases of the ordinary frames; none expected, every frame the sensor module reads
// reaches the display) and the utility's CPU time per displayed frame (this process,
// with the serial port's and the Modbus master's threads; the simulator runs as a
// process of its own).
//   qor_bench_osc_window [--seconds N]   measure for N seconds (default 10); .ci/run
//                                        uses a short run
#include "bench_event_wait.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "plot_widget.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace qor;

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

class TPaintCounter final : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      ++Paints;
    return false;
  }
};

using bench::RunUntil;

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: qor_bench_osc_window [--seconds N]\n");
      return 2;
    }
  }
  if (seconds <= 0)
    seconds = 1;
  QApplication app(argc, argv);
  sim::TTempDir dir;
  qputenv("QOR_CONFIG_DIR", QByteArray::fromStdString(dir.Path().string()));
  sim::TSim sim({"--com", "99", "--wire-time", "--level", "300"}, dir.Path());
  if (!sim.Ready()) {
    std::fprintf(stderr, "the simulated sensor did not start\n");
    return 1;
  }

  int failures = 0;
  {
    TOscMainForm w;
    w.ShowMessage = [&](const QString& m) {
      std::fprintf(stderr, "message: %s\n", qPrintable(m));
      ++failures;
    };
    TUtilGenSettings gen = w.UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    w.SetUtilGenSettings(gen);
    const std::string device = sim.Device();
    w.Sensor().MB.ComPort().SetPortResolver([device](std::int32_t) { return device; });
    w.resize(1200, 800);
    w.show();
    TPaintCounter paints;
    w.OscPanel().Chart()->installEventFilter(&paints);

    int ordinary = 0, offset = 0, lost = 0, lastPhase = -1;
    w.OnFrameShown = [&](const TOscMeasData& m) {
      const std::int32_t phase = m.Conv.ADCStep;
      if (phase < 0 || phase >= 4) {
        ++offset;
        return;
      }
      ++ordinary;
      if (lastPhase >= 0 && phase != (lastPhase + 1) % 4)
        ++lost;
      lastPhase = phase;
    };

    QElapsedTimer connect;
    connect.start();
    w.CtrPanel().StartBtn()->click();
    if (!RunUntil([&] { return ordinary > 0; }, 30000)) {
      std::fprintf(stderr, "no frame within 30 s\n");
      return 1;
    }
    const double connectSeconds = static_cast<double>(connect.elapsed()) / 1000.0;
    const int frames0 = ordinary + offset, lost0 = lost, paints0 = paints.Paints;
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunUntil([] { return false; }, static_cast<int>(seconds * 1000));
    const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
    const double cpu = CpuSeconds() - cpu0;
    const int frames = ordinary + offset - frames0;
    const int repaints = paints.Paints - paints0;
    const bool streaming = w.Streaming();
    w.CtrPanel().StopBtn()->click();

    std::printf("oscilloscope window at 57600 (wire time), %.1f s after %.1f s to connect\n",
                wallSeconds, connectSeconds);
    std::printf("  frames shown      %6.2f frames/s  (%d frames, %d lost, ceiling 10 frames/s: "
                "one per 100 ms step)\n",
                frames / wallSeconds, frames, lost - lost0);
    std::printf("  chart repaints    %6.2f /s\n", repaints / wallSeconds);
    std::printf("  CPU of the utility %5.2f ms per shown frame  (%.1f %% of one core)\n",
                frames > 0 ? 1000.0 * cpu / frames : 0.0, 100.0 * cpu / wallSeconds);
    if (!streaming || frames == 0 || lost != lost0)
      ++failures;
  }
  sim.Stop();
  return failures == 0 ? 0 : 1;
}
