// qorctl scan --baud all --addr 1-246 on one port, on real time: against a silent line
// (a pseudo-terminal nobody answers on) and against one simulated sensor that answers
// as late as its line would (--wire-time), at 9600 baud and address 17, so that every
// rate before its own is probed in full. Each figure stands beside two floors: the wire
// floor (every byte the probes and the answers put on the line, at 10 bits) and the
// time-out floor (the wire time of the answered requests with their answers, plus the
// whole reply time-out of each request nobody answered, which a scan must wait out).
// What lies above the time-out floor is the scanner's own cost.
//
// A program of its own: a full scan takes minutes of real time. --short scans
// addresses 1 to 2 only (a few seconds, for CI).
#include "pty_pair.h"
#include "qorctl.h"
#include "qorctl_device.h"
#include "qorctl_scan.h"
#include "sim_process.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace qor;
using namespace qor::cli;
using Clock = std::chrono::steady_clock;

struct TFigure {
  double Seconds = 0;
  TScanStats Stats;
  int Exit = -1;
  std::string Found;
};

TFigure Scan(const std::vector<std::string>& devices, const std::string& addr,
             const std::filesystem::path& dir) {
  TDeviceEnv env;
  env.SettingsFile = dir / "none.reg"; // the defaults: 19200 and address 1 first
  TScanArgs a;
  a.Ports = devices;
  a.Baud = "all";
  a.Addr = addr;
  TFigure f;
  a.Stats = &f.Stats;
  std::ostringstream out, err;
  const auto t0 = Clock::now();
  f.Exit = RunScan(a, out, err, env);
  f.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  f.Found = out.str();
  if (!f.Found.empty() && f.Found.back() == '\n')
    f.Found.pop_back();
  return f;
}

void Report(const char* name, const TFigure& f) {
  const double wire = static_cast<double>(f.Stats.Wire.count()) / 1e6;
  const double timeouts =
      static_cast<double>((f.Stats.AnsweredWire + f.Stats.Waited).count()) / 1e6;
  std::printf("%-34s %7.2f s  wire floor %6.3f s  time-out floor %7.2f s  (%lld requests, "
              "%lld answered; %.1f ms a request above the time-out floor)  exit %d\n",
              name, f.Seconds, wire, timeouts, static_cast<long long>(f.Stats.Probes),
              static_cast<long long>(f.Stats.Answers),
              f.Stats.Probes ? (f.Seconds - timeouts) * 1000.0 / static_cast<double>(f.Stats.Probes)
                             : 0.0,
              f.Exit);
  if (!f.Found.empty())
    std::printf("%-34s %s\n", "", f.Found.c_str());
}

} // namespace

int main(int argc, char** argv) {
  const bool shortRun = argc > 1 && std::string(argv[1]) == "--short";
  const std::string addr = shortRun ? "1-2" : "1-246";
  std::printf("qorctl scan --baud all --addr %s, one port\n", addr.c_str());

  test::TTempDir dir;
  test::TPtyPair silent;
  const TFigure none = Scan({silent.SlavePath().string()}, addr, dir.Path());
  Report("silent line", none);
  // Two silent lines are scanned at the same time: no longer than one.
  test::TPtyPair silent2;
  const TFigure two =
      Scan({silent.SlavePath().string(), silent2.SlavePath().string()}, addr, dir.Path());
  Report("two silent lines", two);
  std::printf("%-34s %7.2f (1.00 when the two run side by side)\n", "two lines / one line",
              none.Seconds > 0 ? two.Seconds / none.Seconds : 0.0);

  // In the short run the sensor sits where the scan looks first.
  std::vector<std::string> simArgs{"--wire-time"};
  if (!shortRun)
    simArgs.insert(simArgs.end(), {"--baud", "9600", "--addr", "17"});
  sim::TSim s(simArgs, dir.Path());
  if (!s.Ready()) {
    std::fprintf(stderr, "the simulator did not start: %s\n", s.ReadyLine().c_str());
    return 1;
  }
  const TFigure one = Scan({s.Device()}, addr, dir.Path());
  Report(shortRun ? "one sensor at 19200, address 1" : "one sensor at 9600, address 17", one);
  s.Stop();
  return none.Exit == QORCTL_NO_ANSWER && two.Exit == QORCTL_NO_ANSWER && one.Exit == QORCTL_OK ? 0
                                                                                                : 1;
}
