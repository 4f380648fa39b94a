// qorctl over a network gateway against the same over a serial line, on real time, with
// the simulator (wire time at 19200 baud on its serial side in every case): qorctl read
// and site scan + site backup of a line of sensors, over the pseudo-terminal, behind a
// Modbus TCP gateway and behind a transparent serial server, both reached over a link
// that delays every reply 20 ms (--latency-ms 20, a VPN); then qorctl scan of four
// gateway lines at once against one line alone.
//
// A program of its own: about a minute in full. --short: two sensors on the line and
// one read (about 20 seconds; for CI).
#include "qorctl.h"
#include "qorctl_device.h"
#include "sim_process.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qor;
using namespace qor::cli;
using Clock = std::chrono::steady_clock;

// Seconds that qorctl took for the command; negative when it failed (said on stderr).
double Run(const std::vector<std::string>& args, const TDeviceEnv& env) {
  std::ostringstream out, err;
  const auto t0 = Clock::now();
  const int exit = QorCtlRun(args, out, err, env);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (exit == 0)
    return s;
  std::fprintf(stderr, "qorctl %s: exit %d\n%s", args[0].c_str(), exit, err.str().c_str());
  return -1;
}

struct TLineKind {
  const char* Name;
  std::vector<std::string> Args; // the simulator's line options
};

} // namespace

int main(int argc, char** argv) {
  const bool shortRun = argc > 1 && std::string(argv[1]) == "--short";
  const int sensors = shortRun ? 2 : 8;
  const int reads = shortRun ? 1 : 5;
  test::TTempDir dir;
  TDeviceEnv env;
  env.SettingsFile = dir.Path() / "none.reg"; // the defaults: 19200 baud
  const std::string bus = "1-" + std::to_string(sensors);
  const TLineKind kinds[] = {
      {"serial line (pty)", {}},
      {"Modbus TCP, 20 ms latency", {"--tcp", "0", "--latency-ms", "20"}},
      {"RTU over TCP, 20 ms latency", {"--rtu-tcp", "0", "--latency-ms", "20"}},
  };
  std::printf("qorctl read (median of %d) and site scan --addr %s + site backup of %d sensors, "
              "19200 baud, wire time\n",
              reads, bus.c_str(), sensors);
  std::printf("%-30s %10s %10s %10s\n", "line", "read s", "scan s", "backup s");
  for (const TLineKind& k : kinds) {
    std::vector<std::string> args = k.Args;
    args.insert(args.end(), {"--wire-time", "--bus", bus});
    sim::TSim line(args, dir.Path());
    if (!line.Ready()) {
      std::fprintf(stderr, "the simulator did not start: %s\n", line.ReadyLine().c_str());
      return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < reads; ++i)
      times.push_back(Run({"read", "--port", line.Device(), "--addr", "1", "-o",
                           (dir.Path() / "one.data").string()},
                          env));
    std::sort(times.begin(), times.end());
    const std::string site = (dir.Path() / "site.json").string();
    const double scan = Run({"site", "scan", "--port", line.Device(), "--addr", bus, "-o", site}, env);
    const double backup = Run({"site", "backup", site, (dir.Path() / "bk").string()}, env);
    if (times.front() < 0 || scan < 0 || backup < 0)
      return 1;
    std::printf("%-30s %10.2f %10.2f %10.2f\n", k.Name, times[times.size() / 2], scan, backup);
  }

  // Four gateway lines scanned at once against one alone: each line its own gateway.
  std::printf("qorctl scan --addr 1-%d over Modbus TCP lines with 20 ms latency\n", sensors + 4);
  std::vector<std::unique_ptr<sim::TSim>> lines;
  for (int i = 0; i < 4; ++i) {
    lines.push_back(std::make_unique<sim::TSim>(
        std::vector<std::string>{"--tcp", "0", "--latency-ms", "20", "--wire-time", "--bus", bus},
        dir.Path()));
    if (!lines.back()->Ready())
      return 1;
  }
  std::string four;
  for (const auto& l : lines)
    four += (four.empty() ? "" : ",") + l->Device();
  const std::string addrs = "1-" + std::to_string(sensors + 4);
  const double one = Run({"scan", "--port", lines[0]->Device(), "--addr", addrs}, env);
  const double all = Run({"scan", "--port", four, "--addr", addrs}, env);
  if (one < 0 || all < 0)
    return 1;
  std::printf("%-30s %10.2f s\n", "one line", one);
  std::printf("%-30s %10.2f s  (%.2f of one)\n", "four lines at once", all, all / one);
  return 0;
}
