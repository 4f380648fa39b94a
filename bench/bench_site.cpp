// qorctl site scan and site backup of a line of simulated sensors (qor-sensor-sim --bus
// with --wire-time, 19200 baud), on real time, against the floor of doing the same
// sensor by sensor: for one sensor alone on its line, a scan of its one address and a
// read of its memory (qorctl scan --addr A, qorctl read), times the number of sensors.
// The site's scan also probes every address where nobody answers (1-246 by default)
// and must wait out each reply time-out; that part is shown on its own.
//
// A program of its own: 16 sensors take about 50 seconds. --short: one sensor on the
// line, addresses 1-2 (about three seconds; for CI).
#include "qorctl.h"
#include "qorctl_device.h"
#include "qorctl_site.h"
#include "sim_process.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace qor;
using namespace qor::cli;
using Clock = std::chrono::steady_clock;

struct TTimed {
  double Seconds = 0;
  int Exit = -1;
  std::string Err;
};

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
