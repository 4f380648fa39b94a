// The soak run: the oscilloscope window streams from the running qor-sensor-sim with
// real line timing (--wire-time) and light line faults (a request in 500 dropped, one
// in 500 answered with a broken checksum, one in 500 preceded by stray bytes) for a
// long time, offscreen. It prints the frames shown per second, the frames lost outside
// the injected faults (a gap in the four sampling phases with no fault of the
// simulator's log near it), split into those at a late answer (the master met a
// time-out or a broken reply that the simulator did not make: the machine kept one of
// them from its timing) and those without a cause (0 expected), the resident memory's
// growth after the first minute and after the debug window's log is full, the
// utility's CPU time per shown frame, and the open descriptors at the start and at the
// end, naming those that differ (none left open expected; Qt's idle pool threads end
// after half a minute and close theirs).
//   qor_bench_soak [--seconds N]   run N seconds (default 3600)
// Exit status 1 when a frame was lost without a cause, a descriptor was left open or
// the stream could not be kept running.
#include "bench_event_wait.h"
#include "osc_control_panel.h"
#include "osc_debug_form.h"
#include "osc_main.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace qor;

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Resident memory in KiB.
long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

// The open descriptors, each with what it is open on; not the one that lists them.
std::map<int, std::string> OpenDescriptors() {
  std::error_code ec;
  std::map<int, std::string> fds;
  const std::string listing = "/proc/" + std::to_string(::getpid()) + "/fd";
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code lec;
    const auto target = std::filesystem::read_symlink(it->path(), lec);
    if (lec || target.string() != listing)
      fds[std::atoi(it->path().filename().c_str())] = lec ? std::string("?") : target.string();
  }
  return fds;
}

// When the master met a time-out, a bad checksum or stray bytes (ms since the start).
// Called on the window thread and, for a repetition, the worker thread.
class TLineTroubles final : public IMBObserver {
public:
  explicit TLineTroubles(const QElapsedTimer& clock) : FClock(clock) {}
  void OnMBFrame(const TMBFrameEvent& e) override {
    if (e.Kind == mf_Request || e.Kind == mf_Reply)
      return;
    const std::lock_guard lock(FLock);
    FTimes.push_back(FClock.elapsed());
  }
  std::vector<qint64> Times() {
    const std::lock_guard lock(FLock);
    return FTimes;
  }

private:
  const QElapsedTimer& FClock;
  std::mutex FLock;
  std::vector<qint64> FTimes;
};

// Whether a time of `times` (sorted) lies within half a second of [from, to].
bool Near(const std::vector<qint64>& times, qint64 from, qint64 to) {
  const auto it = std::lower_bound(times.begin(), times.end(), from - 500);
  return it != times.end() && *it <= to + 500;
}

using bench::RunUntil;

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  double seconds = 3600;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: qor_bench_soak [--seconds N]\n");
      return 2;
    }
  }
  if (seconds <= 0)
    seconds = 1;
  QApplication app(argc, argv);
  sim::TTempDir dir;
  qputenv("QOR_CONFIG_DIR", QByteArray::fromStdString(dir.Path().string()));
  sim::TSim sim({"--com", "99", "--wire-time", "--level", "300", "--verbose", "--seed", "1",
                 "--drop-rate", "0.002", "--corrupt-rate", "0.002", "--garbage-rate", "0.002"},
                dir.Path());
  if (!sim.Ready()) {
    std::fprintf(stderr, "the simulated sensor did not start\n");
    return 1;
  }

  QElapsedTimer clock;
  clock.start();
  // When the simulator injected a fault (ms since the start), from its log; the log is
  // read all the time, so that its pipe never fills.
  std::vector<qint64> faults;
  long requests = 0;
  QTimer drain;
  QObject::connect(&drain, &QTimer::timeout, [&] {
    while (auto line = sim.ReadLineNow()) {
      if (line->find("<- ") != std::string::npos)
        ++requests;
      if (line->find("dropped") != std::string::npos ||
          line->find("CRC corrupted") != std::string::npos ||
          line->find("stray bytes") != std::string::npos ||
          line->find("damaged frame") != std::string::npos)
        faults.push_back(clock.elapsed());
    }
  });
  drain.start(20);

  int failures = 0;
  std::map<int, std::string> fdStart, fdEnd;
  TLineTroubles troubles(clock);
  {
    TOscMainForm w;
    w.Sensor().MB.SetMBObserver(&troubles);
    w.ShowMessage = [&](const QString& m) { std::fprintf(stderr, "message: %s\n", qPrintable(m)); };
    TUtilGenSettings gen = w.UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    w.SetUtilGenSettings(gen);
    const std::string device = sim.Device();
    w.Sensor().MB.ComPort().SetPortResolver([device](std::int32_t) { return device; });
    w.resize(1200, 800);
    w.show();
    RunUntil([] { return false; }, 200);
    fdStart = OpenDescriptors();

    // Gaps in the sampling phases: the times of the frames before and after each.
    struct TGap {
      qint64 From, To;
    };
    std::vector<TGap> gaps;
    long frames = 0;
    int lastPhase = -1;
    qint64 lastAt = 0;
    w.OnFrameShown = [&](const TOscMeasData& m) {
      ++frames;
      const std::int32_t phase = m.Conv.ADCStep;
      const qint64 now = clock.elapsed();
      if (phase >= 0 && phase < 4) {
        if (lastPhase >= 0 && phase != (lastPhase + 1) % 4)
          gaps.push_back({lastAt, now});
        lastPhase = phase;
      }
      lastAt = now;
    };

    int restarts = 0;
    w.CtrPanel().StartBtn()->click();
    if (!RunUntil([&] { return frames > 0; }, 30000)) {
      std::fprintf(stderr, "no frame within 30 s\n");
      return 1;
    }
    const double cpu0 = CpuSeconds();
    const long frames0 = frames;
    const qint64 start = clock.elapsed();
    const qint64 end = start + static_cast<qint64>(seconds * 1000);
    // The memory is measured from the end of the first minute (of the first half of a
    // shorter run): what the program takes while it settles is not growth.
    const qint64 settle = start + std::min<qint64>(60000, static_cast<qint64>(seconds * 500));
    long rssSettled = 0, rssMax = 0;
    // The debug window's log takes a line per frame up to its limit: the memory it
    // takes while it fills is not growth either, and is told apart.
    long rssLogFull = 0;
    qint64 logFullAt = 0;
    const QPlainTextEdit* log = w.DebugForm().Memo();
    qint64 lastReport = start;
    int minuteReports = 0;
    while (clock.elapsed() < end) {
      RunUntil([] { return false; },
               static_cast<int>(std::min<qint64>(1000, end - clock.elapsed())));
      if (rssSettled == 0 && clock.elapsed() >= settle)
        rssSettled = RssKb();
      if (logFullAt == 0 && log->blockCount() >= TOscDebugForm::LogLinesKept) {
        logFullAt = clock.elapsed();
        rssLogFull = RssKb();
      }
      rssMax = std::max(rssMax, RssKb());
      if (!w.Streaming() && w.Sensor().SM_Status() == st_SM_Idle) {
        // A fault ended the stream: started again, as the engineer would.
        ++restarts;
        lastPhase = -1;
        w.CtrPanel().StartBtn()->click();
      }
      // Every minute for the first ten, then every ten minutes.
      if (clock.elapsed() - lastReport >= (minuteReports < 10 ? 60000 : 600000)) {
        ++minuteReports;
        lastReport = clock.elapsed();
        std::printf("  %5.0f s: %ld frames, RSS %ld KiB\n",
                    static_cast<double>(lastReport - start) / 1000.0, frames - frames0, RssKb());
        std::fflush(stdout);
      }
    }
    const double wallSeconds = static_cast<double>(clock.elapsed() - start) / 1000.0;
    const double cpu = CpuSeconds() - cpu0;
    const long shown = frames - frames0;
    const long rssEnd = RssKb();
    w.CtrPanel().StopBtn()->click();
    RunUntil([&] { return w.Sensor().SM_Status() == st_SM_Idle; }, 5000);
    RunUntil([] { return false; }, 300);
    fdEnd = OpenDescriptors();

    // A gap with a fault of the simulator near it (within half a second either side,
    // for the retries and the log's way) is the fault's; any other is a frame lost.
    // Of those, a gap where the master met a time-out or a broken reply that the
    // simulator did not make is a late answer (the machine kept the simulator or the
    // utility from its timing); one without either has no cause but the program.
    std::vector<qint64> met = troubles.Times();
    std::sort(met.begin(), met.end());
    long lostToFaults = 0, lostOutside = 0, lostLate = 0;
    for (const TGap& g : gaps) {
      if (Near(faults, g.From, g.To)) {
        ++lostToFaults;
      } else {
        ++lostOutside;
        lostLate += Near(met, g.From, g.To) ? 1 : 0;
      }
    }
    const double settledFor = static_cast<double>(end - settle) / 3600000.0;
    const double growthKb = static_cast<double>(rssEnd - rssSettled);
    std::printf("soak: oscilloscope window at 57600 (wire time, light faults), %.0f s\n",
                wallSeconds);
    std::printf("  frames shown       %6.2f frames/s  (%ld frames, %ld requests)\n",
                static_cast<double>(shown) / wallSeconds, shown, requests);
    std::printf("  injected faults    %zu; gaps near them %ld; frames lost outside them %ld\n",
                faults.size(), lostToFaults, lostOutside);
    std::printf("                     of those, at a late answer (a time-out or broken reply "
                "the simulator did not make) %ld, without a cause %ld\n",
                lostLate, lostOutside - lostLate);
    std::printf("  stream restarts    %d\n", restarts);
    std::printf("  resident memory    %ld KiB after settling, %ld KiB at the end, %ld KiB at "
                "most: %+.0f KiB (%+.0f KiB per hour)\n",
                rssSettled, rssEnd, rssMax, growthKb, settledFor > 0 ? growthKb / settledFor : 0.0);
    if (logFullAt > 0 && logFullAt < end) {
      const double fullFor = static_cast<double>(end - logFullAt) / 3600000.0;
      std::printf("                     after the debug log was full (%.0f s): %ld KiB, %+.0f KiB "
                  "(%+.0f KiB per hour)\n",
                  static_cast<double>(logFullAt - start) / 1000.0, rssLogFull,
                  static_cast<double>(rssEnd - rssLogFull),
                  static_cast<double>(rssEnd - rssLogFull) / fullFor);
    }
    std::printf("  CPU of the utility %5.2f ms per shown frame  (%.1f %% of one core)\n",
                shown > 0 ? 1000.0 * cpu / static_cast<double>(shown) : 0.0,
                100.0 * cpu / wallSeconds);
    std::printf("  open descriptors   %zu at the start, %zu at the end\n", fdStart.size(),
                fdEnd.size());
    for (const auto& [fd, what] : fdStart)
      if (!fdEnd.contains(fd) || fdEnd[fd] != what)
        std::printf("                     %d (%s) closed\n", fd, what.c_str());
    for (const auto& [fd, what] : fdEnd)
      if (!fdStart.contains(fd) || fdStart[fd] != what)
        std::printf("                     %d (%s) left open\n", fd, what.c_str());
    // A descriptor the window opened and left open is a leak; one the start had that
    // the end has not (a connection the window held open) is not.
    bool leaked = false;
    for (const auto& [fd, what] : fdEnd)
      leaked = leaked || !fdStart.contains(fd) || fdStart[fd] != what;
    if (shown == 0 || lostOutside - lostLate != 0 || leaked)
      ++failures;
  }
  drain.stop();
  sim.Stop();
  return failures == 0 ? 0 : 1;
}
