// The oscilloscope window's playback and export, offscreen on the program's own runtime
// (Qt timers, real time):
// - playback timing: a recording with uneven spacing (20 to 70 ms) is played by the
//   window at x1; for each frame the time since the first frame was shown is compared
//   with the recording's stamps. The figure is the timing error per frame (median and
//   largest, ms); each frame is timed from the recording's start, so errors never add up.
// - PNG export: the chart with a live picture drawn at 1200 x 800 and saved (ms per
//   export, median and largest), and the chart as shown for comparison.
//   qor_bench_osc_service [--short]      --short: 15 frames and 5 exports (CI, about a
//                                        second); else 150 frames and 30 exports
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_playback.h"
#include "osc_recording.h"
#include "plot_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <stdlib.h>

using namespace qor;

namespace {

constexpr std::uint64_t SpacingMs[] = {20, 35, 50, 70, 25, 45, 30, 60};

// n frames with an echo near sample 80; phases 0 to 3 in turn.
std::vector<std::uint64_t> WriteRecording(const std::filesystem::path& path, std::size_t n) {
  TOscRecHeader h;
  h.Request = Osc_Request_Block({.Power = 2, .Period = 5, .Offset = 0}, 0);
  std::string bytes = OscRecHeaderBytes(h);
  std::vector<std::uint64_t> stamps;
  std::uint64_t t = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0)
      t += SpacingMs[k % std::size(SpacingMs)] * 1000;
    TOscMeasData d;
    d.Table.Float[0] = 800.0f;
    d.Table.Float[5] = 0.34f;
    d.Table.UInt16[7] = 500;
    d.Table.UInt16_ADC[2] = static_cast<std::uint16_t>(k % 4);
    d.ADC.Size = 200;
    for (int i = 0; i < 200; ++i)
      d.ADC.Data[i] = 520 + static_cast<int>(2500.0 * std::exp(-0.01 * (i - 80) * (i - 80))) +
                      static_cast<int>((k * 7 + static_cast<std::size_t>(i) * 13) % 40);
    bytes += OscRecFrameBytes({t, Osc_Reply_Block(d)});
    stamps.push_back(t);
  }
  bytes += OscRecEndBytes(static_cast<std::uint32_t>(n));
  std::ofstream(path, std::ios::binary) << bytes;
  return stamps;
}

struct TStats {
  double Median = 0, Max = 0;
};

TStats Stats(std::vector<double> v) {
  TStats s;
  if (v.empty())
    return s;
  std::sort(v.begin(), v.end());
  s.Median = v[v.size() / 2];
  s.Max = v.back();
  return s;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  bool shortRun = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) {
      shortRun = true;
    } else {
      std::fprintf(stderr, "usage: qor_bench_osc_service [--short]\n");
      return 2;
    }
  }
  QApplication app(argc, argv);
  char tmpl[] = "/tmp/qor-bench-osc-service-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const std::filesystem::path dir = tmpl;
  const std::size_t frames = shortRun ? 15 : 150;
  const int exports = shortRun ? 5 : 30;
  const std::vector<std::uint64_t> stamps = WriteRecording(dir / "bench.qrec", frames);

  int failures = 0;
  {
    TOscMainForm w;
    w.ShowMessage = [&](const QString& m) {
      std::fprintf(stderr, "message: %s\n", m.toUtf8().constData());
      ++failures;
    };
    w.resize(1000, 700);
    w.show();

    // ---- Playback timing ----
    QElapsedTimer clock;
    std::vector<double> shownMs;
    QEventLoop loop;
    w.OnFrameShown = [&](const TOscMeasData&) {
      if (shownMs.empty())
        clock.start();
      shownMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      if (shownMs.size() == frames)
        loop.quit();
    };
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(60000);
    if (!w.Play(QString::fromStdString((dir / "bench.qrec").string())))
      return 1;
    if (shownMs.size() < frames)
      loop.exec();
    w.OnFrameShown = {};
    if (shownMs.size() != frames) {
      std::fprintf(stderr, "only %zu of %zu frames were shown\n", shownMs.size(), frames);
      ++failures;
    }
    std::vector<double> errors;
    for (std::size_t k = 1; k < shownMs.size(); ++k)
      errors.push_back(std::abs(shownMs[k] - static_cast<double>(stamps[k] - stamps[0]) / 1000.0));
    const TStats t = Stats(errors);
    std::printf("playback x1, %zu frames 20 to 70 ms apart: timing error per frame median "
                "%.2f ms, largest %.2f ms\n",
                frames, t.Median, t.Max);

    // ---- PNG export ----
    for (const QSize size : {QSize(1200, 800), QSize()}) {
      std::vector<double> ms;
      for (int i = 0; i < exports; ++i) {
        QElapsedTimer e;
        e.start();
        if (!w.ExportPng(QString::fromStdString((dir / "chart.png").string()), size))
          ++failures;
        ms.push_back(static_cast<double>(e.nsecsElapsed()) / 1e6);
      }
      const TStats s = Stats(ms);
      const QSize drawn = size.isEmpty() ? w.OscPanel().Chart()->size() : size;
      std::printf("PNG export of the chart at %d x %d%s: median %.1f ms, largest %.1f ms (%d "
                  "exports)\n",
                  drawn.width(), drawn.height(), size.isEmpty() ? " (as shown)" : "", s.Median,
                  s.Max, exports);
    }
    w.StopPlay();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return failures == 0 ? 0 : 1;
}
