// qorctl site scan and site backup of a line of simulated sensors (qor-sensor-sim --bus
// with --wire-time, 19200 baud), on real time, against the floor of doing the same
// sensor by sensor: for one sensor alone on its line, a scan of its one address and a
// read of its memory (qorctl scan --addr A, qorctl read), times the number of sensors.
// The site's scan also probes every address where nobody answers (1-246 by default)
// and must wait out each reply time-out; that part is shown on its own.
//
// First, qorctl osc against one sensor: the time to its first frame and to its end
// against the stream's own time.
//
// A program of its own: 16 sensors take about 50 seconds. --short: one sensor on the
// line, addresses 1-2 (about three seconds, and four for the stream; for CI).
#include "qorctl.h"
#include "qorctl_device.h"
#include "qorctl_site.h"
#include "sim_process.h"

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using namespace qor;
using namespace qor::cli;
using Clock = std::chrono::steady_clock;

struct TTimed {
  double Seconds = 0;
  int Exit = -1;
  std::string Err;
};

// Standard output that notes when each line ended, in seconds from the start.
class TLineTimes final : public std::streambuf {
public:
  explicit TLineTimes(Clock::time_point start) : FStart(start) {}
  std::string Text;
  std::vector<double> Ends;

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      Put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i)
      Put(s[i]);
    return n;
  }

private:
  void Put(char c) {
    Text += c;
    if (c == '\n')
      Ends.push_back(std::chrono::duration<double>(Clock::now() - FStart).count());
  }
  Clock::time_point FStart;
};

// qorctl osc --frames N against one sensor with wire time: start to the first row, start
// to exit, and the stream's own time for the N frames (the last row's elapsed_ms, and
// one frame's share more), whose ratio to start-to-exit is the figure (goal 1.2 or less).
bool OscFigures(const TDeviceEnv& env, const std::filesystem::path& dir, int frames) {
  sim::TSim one({"--wire-time"}, dir);
  if (!one.Ready()) {
    std::fprintf(stderr, "the simulator did not start: %s\n", one.ReadyLine().c_str());
    return false;
  }
  const auto t0 = Clock::now();
  TLineTimes rows(t0);
  std::ostream out(&rows);
  std::ostringstream err;
  const int exit = QorCtlRun({"osc", "--port", one.Device(), "--baud", "19200", "--addr", "1",
                              "--frames", std::to_string(frames)},
                             out, err, env);
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  one.Stop();
  if (exit != 0 || rows.Ends.size() != static_cast<std::size_t>(frames) + 1) {
    std::fprintf(stderr, "osc: exit %d, %zu lines\n%s", exit, rows.Ends.size(), err.str().c_str());
    return false;
  }
  // The last row: frame,elapsed_ms,...
  const std::size_t last = rows.Text.rfind('\n', rows.Text.size() - 2) + 1;
  const std::size_t comma = rows.Text.find(',', last);
  const double elapsed = std::stod(rows.Text.substr(comma + 1)) / 1000;
  const double stream = frames > 1 ? elapsed * frames / (frames - 1) : elapsed;
  std::printf("qorctl osc --frames %d, 19200 baud, wire time\n", frames);
  std::printf("%-36s %7.2f s\n", "start to the first frame", rows.Ends[1]);
  std::printf("%-36s %7.2f s  (%.2f s of stream: %.2f)\n", "start to exit", total, stream,
              total / stream);
  return true;
}

TTimed Run(const std::vector<std::string>& args, const TDeviceEnv& env) {
  std::ostringstream out, err;
  const auto t0 = Clock::now();
  TTimed t;
  t.Exit = QorCtlRun(args, out, err, env);
  t.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  t.Err = err.str();
  return t;
}

} // namespace

int main(int argc, char** argv) {
  const bool shortRun = argc > 1 && std::string(argv[1]) == "--short";
  const int sensors = shortRun ? 1 : 16;
  const std::string addrs = shortRun ? "1-2" : "1-246";
  test::TTempDir dir;
  TDeviceEnv env;
  env.SettingsFile = dir.Path() / "none.reg"; // the defaults: 19200 baud
  if (!OscFigures(env, dir.Path(), shortRun ? 10 : 50))
    return 1;
  std::printf("qorctl site scan --addr %s and site backup, %d sensors, 19200 baud, wire time\n",
              addrs.c_str(), sensors);

  // The floor: one sensor alone, found at its one address and read.
  double floor = 0;
  {
    sim::TSim one({"--wire-time"}, dir.Path());
    if (!one.Ready()) {
      std::fprintf(stderr, "the simulator did not start: %s\n", one.ReadyLine().c_str());
      return 1;
    }
    const TTimed scan =
        Run({"scan", "--port", one.Device(), "--baud", "19200", "--addr", "1"}, env);
    const TTimed read = Run({"read", "--port", one.Device(), "--baud", "19200", "--addr", "1", "-o",
                             (dir.Path() / "one.data").string()},
                            env);
    one.Stop();
    if (scan.Exit != 0 || read.Exit != 0) {
      std::fprintf(stderr, "single sensor: scan %d, read %d\n%s%s", scan.Exit, read.Exit,
                   scan.Err.c_str(), read.Err.c_str());
      return 1;
    }
    floor = scan.Seconds + read.Seconds;
    std::printf("%-36s %7.2f s  (scan of its address %.2f s, read %.2f s)\n",
                "one sensor alone: scan + read", floor, scan.Seconds, read.Seconds);
  }

  sim::TSim line({"--bus", std::to_string(sensors), "--wire-time"}, dir.Path());
  if (!line.Ready()) {
    std::fprintf(stderr, "the simulator did not start: %s\n", line.ReadyLine().c_str());
    return 1;
  }
  const std::string site = (dir.Path() / "site.json").string();
  const TTimed scan =
      Run({"site", "scan", "--port", line.Device(), "--addr", addrs, "-o", site}, env);
  // The part of the scan spent waiting on addresses nobody holds.
  const TTimed scanOwn = Run({"site", "scan", "--port", line.Device(), "--addr",
                              "1-" + std::to_string(sensors), "-o", site},
                             env);
  const TTimed backup = Run({"site", "backup", site, (dir.Path() / "bk").string()}, env);
  line.Stop();
  if (scan.Exit != 0 || scanOwn.Exit != 0 || backup.Exit != 0) {
    std::fprintf(stderr, "site: scan %d, scan of the sensors' addresses %d, backup %d\n%s%s%s",
                 scan.Exit, scanOwn.Exit, backup.Exit, scan.Err.c_str(), scanOwn.Err.c_str(),
                 backup.Err.c_str());
    return 1;
  }
  const double total = scan.Seconds + backup.Seconds;
  const double sum = floor * sensors;
  std::printf("%-36s %7.2f s  (of which the sensors' own addresses %.2f s)\n", "site scan",
              scan.Seconds, scanOwn.Seconds);
  std::printf("%-36s %7.2f s  (%.2f s a sensor)\n", "site backup", backup.Seconds,
              backup.Seconds / sensors);
  std::printf("%-36s %7.2f s\n", "site scan + backup", total);
  std::printf("%-36s %7.2f s\n", "sum of the single-sensor floors", sum);
  std::printf("%-36s %7.2f  (%.2f on the sensors' own addresses)\n", "site / sum", total / sum,
              (scanOwn.Seconds + backup.Seconds) / sum);
  return 0;
}
