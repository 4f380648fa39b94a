// The pace of the sensor operations, qorctl against qor-sensor-sim with real line timing
// (--wire-time), each figure at the line's pace and at the 100 ms timer's in one run:
// - read at 1200, 19200 and 57600 baud, and write --backup --verify at 19200: the time
//   over the line's own time, which is every byte of the simulator's log at 10 bits plus
//   the one-second waits the write's command list holds;
// - a read against a sensor that ignores a request less than 120 ms (and 50 ms) after its
//   last reply (--min-gap-ms): the line pace meets a time-out and falls back to the timer;
//   its time over the timer pace's;
// - site backup of 16 sensors on one line (--bus 16), without the log (it would fill the
//   pipe).
// A program of its own: it takes minutes of real time. --short (CI): the read at 19200 and
// the fallback on `status`, some seconds.
#include "qorctl.h"
#include "qorctl_device.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qor;
using namespace qor::cli;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct TFigure {
  double Seconds = 0;
  double WireSeconds = 0; // the frames of the simulator's log at 10 bits a byte
  int Requests = 0;
  bool Ok = false;
  std::string Err;
};

// The requests and the wire time of every logged request and reply (each "<- " or "-> "
// line holds its bytes as "XX " groups).
void CountLog(const std::string& log, std::uint32_t baud, TFigure& f) {
  std::istringstream in(log);
  std::size_t bytes = 0;
  for (std::string line; std::getline(in, line);)
    for (const char* arrow : {" <- ", " -> "}) {
      const std::size_t at = line.find(arrow);
      if (at == std::string::npos)
        continue;
      f.Requests += arrow[1] == '<';
      for (std::size_t i = at + 4;
           i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); i += 3)
        ++bytes;
    }
  f.WireSeconds = static_cast<double>(bytes) * 10.0 / baud;
}

int Qorctl(const std::vector<std::string>& args, const TDeviceEnv& env,
           std::string* err = nullptr) {
  std::ostringstream out, e;
  const int code = QorCtlRun(args, out, e, env);
  if (err)
    *err = e.str();
  return code;
}

// One qorctl command on a fresh simulator with --wire-time at baud. args: after the
// command's name, with "PORT" standing for the simulator's device and "DIR" for the run's
// folder. prepare: run before the clock starts (files the command needs).
TFigure Measure(const std::string& pace, std::uint32_t baud, const std::vector<std::string>& sim,
                const std::vector<std::string>& args,
                const std::function<bool(const fs::path&, const TDeviceEnv&)>& prepare = {}) {
  test::TTempDir dir;
  TDeviceEnv env;
  env.SettingsFile = dir.Path() / "none.reg"; // the defaults
  std::vector<std::string> simArgs{"--wire-time", "--verbose",
                                   "--baud",      std::to_string(baud),
                                   "--memory",    (dir.Path() / "sensor.data").string()};
  simArgs.insert(simArgs.end(), sim.begin(), sim.end());
  sim::TSim s(simArgs, dir.Path());
  TFigure f;
  if (!s.Ready() || (prepare && !prepare(dir.Path(), env)))
    return f;
  std::vector<std::string> a;
  for (const std::string& x : args)
    a.push_back(x == "PORT"            ? s.Device()
                : x.starts_with("DIR") ? dir.Path().string() + x.substr(3)
                                       : x);
  a.insert(a.end(), {"--baud", std::to_string(baud), "--addr", "1", "--pace", pace});
  const auto t0 = Clock::now();
  f.Ok = Qorctl(a, env, &f.Err) == 0;
  f.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  CountLog(s.Stop().Out, baud, f);
  return f;
}

void Report(const char* name, const TFigure& line, const TFigure& timer, double waits) {
  for (const auto& [pace, f] :
       {std::pair<const char*, const TFigure&>{"line", line}, {"timer", timer}})
    std::printf("%-34s %-5s %7.2f s  line time %6.2f s (%d requests, %.1f s of waits)  "
                "ratio %5.2f  %s\n",
                name, pace, f.Seconds, f.WireSeconds + waits, f.Requests, waits,
                f.Seconds / (f.WireSeconds + waits), f.Ok ? "ok" : "FAILED");
  if (!line.Ok || !timer.Ok)
    std::fprintf(stderr, "%s%s", line.Err.c_str(), timer.Err.c_str());
}

} // namespace

int main(int argc, char** argv) {
  const bool shortRun = argc > 1 && std::string(argv[1]) == "--short";
  bool ok = true;
  const std::vector<std::string> read{"read", "--port", "PORT", "-o", "DIR/read.data"};
  for (const std::uint32_t baud : shortRun ? std::vector<std::uint32_t>{19200}
                                           : std::vector<std::uint32_t>{1200, 19200, 57600}) {
    const TFigure line = Measure("line", baud, {}, read), timer = Measure("timer", baud, {}, read);
    Report(("read at " + std::to_string(baud)).c_str(), line, timer, 0);
    ok = ok && line.Ok && timer.Ok;
  }

  if (!shortRun) {
    // A file with two values changed, so that the write has something to store.
    const auto edited = [](const fs::path& dir, const TDeviceEnv& env) {
      return Qorctl({"set", (dir / "sensor.data").string(), "Calc_Dist_Min=321",
                     "Calc_Dist_Max=1234", "-o", (dir / "edited.data").string()},
                    env) == 0;
    };
    const std::vector<std::string> write{"write",    "DIR/edited.data", "--port",  "PORT",
                                         "--backup", "DIR/backups",     "--verify"};
    const TFigure line = Measure("line", 19200, {}, write, edited);
    const TFigure timer = Measure("timer", 19200, {}, write, edited);
    // The write's list holds one Wait_1s: 11 ticks of the step timer.
    Report("write --backup --verify at 19200", line, timer, SM_WAIT_1S_TICKS * 0.1 + 0.1);
    ok = ok && line.Ok && timer.Ok;
  }

  // The fallback: the line pace's first request after a reply goes unheard.
  const std::vector<std::string> status{"status", "--port", "PORT"};
  for (const int gap : shortRun ? std::vector<int>{120} : std::vector<int>{120, 50}) {
    const std::vector<std::string> sim{"--min-gap-ms", std::to_string(gap)};
    const std::vector<std::string>& op = shortRun ? status : read;
    const TFigure line = Measure("line", 19200, sim, op), timer = Measure("timer", 19200, sim, op);
    const std::string name = op[0] + " with --min-gap-ms " + std::to_string(gap);
    Report(name.c_str(), line, timer, 0);
    std::printf("%-34s line pace / timer pace %.2f\n", "", line.Seconds / timer.Seconds);
    ok = ok && line.Ok && timer.Ok;
  }

  if (!shortRun) {
    // site backup of 16 sensors, found by a site scan of their addresses first.
    test::TTempDir dir;
    TDeviceEnv env;
    env.SettingsFile = dir.Path() / "none.reg";
    sim::TSim line({"--bus", "16", "--wire-time"}, dir.Path());
    const std::string site = (dir.Path() / "site.json").string();
    if (!line.Ready() ||
        Qorctl({"site", "scan", "--port", line.Device(), "--addr", "1-16", "-o", site}, env) != 0)
      return 1;
    std::string err;
    const auto t0 = Clock::now();
    const int code = Qorctl({"site", "backup", site, (dir.Path() / "bk").string()}, env, &err);
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    line.Stop();
    std::printf("%-34s line  %7.2f s  (%.2f s a sensor)  %s\n", "site backup of 16 sensors", secs,
                secs / 16, code == 0 ? "ok" : "FAILED");
    if (code != 0)
      std::fprintf(stderr, "%s", err.c_str());
    ok = ok && code == 0;
  }
  return ok ? 0 : 1;
}
