// qorctl at its edges, against the real qor-sensor-sim on real time, as two tables so
// that a new command is a new row, not a test written by hand:
//  - commands x output targets: each command writes to every kind of target a user can
//    name (a file, standard output to a pipe or to a file that fills up, a named pipe, a
//    device, a socket, a dangling link, a missing or read-only folder, /dev/full); the
//    outcome is the exit status, the target's state (whole, or absent) and the sensor's
//    state afterwards (back at status 1);
//  - commands x the sensor's refusals: the simulator refuses each command of the
//    sequences in turn (--fail-command), and every command that sends it ends with exit
//    status 5 naming what was refused, never with a success.
// One simulator serves each group of rows.
#include "sim_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace qor::sim {
namespace {

namespace fs = std::filesystem;
using test::ReadText;

// Everything a descriptor gives until its writers close it, read on a thread.
class TReader {
public:
  explicit TReader(int fd)
      : FFd(fd), FThread([this] {
          char buf[4096];
          for (ssize_t n; (n = ::read(FFd, buf, sizeof buf)) > 0;)
            FGot.append(buf, static_cast<std::size_t>(n));
        }) {}
  std::string Take() {
    FThread.join();
    ::close(FFd);
    return FGot;
  }

private:
  int FFd;
  std::string FGot;
  std::thread FThread;
};

class QorctlEdges : public ::testing::Test {
protected:
  std::map<std::string, std::string> Env() const {
    return {{"QOR_CONFIG_DIR", Dir.Path().string()}};
  }
  void StartSim(std::vector<std::string> args) {
    Sim.reset();
    args.insert(args.end(), {"--com", "99", "--memory", (Dir.Path() / "sensor.data").string()});
    Sim = std::make_unique<TSim>(args, Dir.Path());
    ASSERT_TRUE(Sim->Ready()) << Sim->ReadyLine();
  }
  // The sensor's Status as qorctl status reports it ("1, error 0" when it works).
  std::string SensorStatus() {
    const TRunResult r = RunProgram({QORCTL, "status", "--port", "COM99", "--wait", "2"}, Env());
    const std::size_t at = r.Out.find("Status: ");
    return at == std::string::npos ? "none: " + r.Err
                                   : r.Out.substr(at + 8, r.Out.find('\n', at) - at - 8);
  }

  TTempDir Dir;
  std::unique_ptr<TSim> Sim;
};

// What a target is, and what the test can say about it after the command.
struct TTarget {
  std::string Arg;                   // what qorctl is given ("-" for standard output)
  int StdoutFd = -1;                 // where standard output goes (-1: a pipe nobody reads)
  std::optional<rlim_t> FileLimit;   // files of the run limited (a full disk)
  std::function<std::string()> Got;  // what arrived, after the command (empty: nothing)
  std::function<bool()> NoLeftovers; // nothing half-written lies anywhere
  std::function<void()> Done = [] {};
};

TEST_F(QorctlEdges, EveryCommandToEveryKindOfTarget) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  const fs::path work = Dir.Path() / "work";
  const bool root = ::geteuid() == 0;
  auto noTemp = [work] {
    return [work] {
      for (const auto& e : fs::recursive_directory_iterator(work))
        if (e.path().filename().string().starts_with("."))
          return false;
      return true;
    };
  };
  auto fileTarget = [&](const fs::path& f) {
    return TTarget{
        f.string(), -1, {}, [f] { return fs::exists(f) ? ReadText(f) : std::string(); }, noTemp()};
  };
  struct TKind {
    const char* Name;
    bool Fails;    // the command must fail (exit 2), naming the target
    bool Whole;    // what arrived is the command's whole output (else nothing)
    bool ToStdout; // the command is given "-" (or writes to standard output)
    std::function<std::optional<TTarget>()> Make; // nullopt: not possible here
    bool Early = false;                           // fails before the sensor is touched
  };
  const std::vector<TKind> kinds{
      {"regular file", false, true, false,
       [&]() -> std::optional<TTarget> { return fileTarget(work / "out"); }},
      {"- to a pipe", false, true, true,
       [&]() -> std::optional<TTarget> {
         int p[2];
         EXPECT_EQ(::pipe(p), 0);
         auto reader = std::make_shared<TReader>(p[0]);
         return TTarget{"-",      p[1],
                        {},       [reader] { return reader->Take(); },
                        noTemp(), [w = p[1]] { ::close(w); }};
       }},
      {"- to a file that fills up", true, false, true,
       [&]() -> std::optional<TTarget> {
         const fs::path f = work / "stdout.txt";
         const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
         return TTarget{"-", fd, 100, [f] { return ReadText(f); }, noTemp(), [fd] { ::close(fd); }};
       }},
      {"named pipe", false, true, false,
       [&]() -> std::optional<TTarget> {
         const fs::path f = work / "fifo";
         EXPECT_EQ(::mkfifo(f.c_str(), 0600), 0);
         auto got = std::make_shared<std::string>();
         auto th = std::make_shared<std::thread>([f, got] {
           const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
           char buf[4096];
           for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
             got->append(buf, static_cast<std::size_t>(n));
           ::close(fd);
         });
         return TTarget{f.string(),
                        -1,
                        {},
                        [th, got, f] {
                          // A command that never opened it: the reader is let go.
                          const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                          if (w >= 0)
                            ::close(w);
                          th->join();
                          return *got;
                        },
                        noTemp()};
       }},
      {"character device", false, false, false,
       [&]() -> std::optional<TTarget> {
         return TTarget{"/dev/null", -1, {}, [] { return std::string(); }, noTemp()};
       }},
      {"socket", false, true, false,
       [&]() -> std::optional<TTarget> {
         const fs::path f = work / "sock";
         const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", f.c_str());
         if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0)
           return std::nullopt;
         auto got = std::make_shared<std::string>();
         auto th = std::make_shared<std::thread>([s, got] {
           const int c = ::accept(s, nullptr, nullptr);
           char buf[4096];
           for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;)
             got->append(buf, static_cast<std::size_t>(n));
           ::close(c);
         });
         return TTarget{f.string(),
                        -1,
                        {},
                        [th, got, s, addr] {
                          // A command that never connected: the listener is let go.
                          const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                          (void)::connect(c, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
                          ::close(c);
                          th->join();
                          ::close(s);
                          return *got;
                        },
                        noTemp()};
       }},
      {"dangling link", false, true, false,
       [&]() -> std::optional<TTarget> {
         fs::create_symlink("real.out", work / "link");
         TTarget t = fileTarget(work / "real.out");
         t.Arg = (work / "link").string();
         t.NoLeftovers = [work, leftover = noTemp()] {
           return fs::is_symlink(work / "link") && leftover();
         };
         return t;
       }},
      {"missing folder", true, false, false,
       [&]() -> std::optional<TTarget> { return fileTarget(work / "none" / "out"); }, true},
      {"read-only folder", true, false, false,
       [&]() -> std::optional<TTarget> {
         if (root) // root writes there anyway
           return std::nullopt;
         fs::create_directory(work / "ro");
         fs::permissions(work / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         TTarget t = fileTarget(work / "ro" / "out");
         t.Done = [work] { fs::permissions(work / "ro", fs::perms::owner_all); };
         return t;
       },
       true},
      {"/dev/full", true, false, false,
       [&]() -> std::optional<TTarget> {
         return TTarget{"/dev/full", -1, {}, [] { return std::string(); }, noTemp()};
       }},
  };
  const std::string data = (Dir.Path() / "sensor.data").string();
  struct TCommand {
    const char* Name;
    std::vector<std::string> Args; // TARGET: the output's name; without it, standard output
    std::string Begins;            // the output's first bytes
    bool Sensor;                   // talks to the sensor (its state is checked after)
  };
  const std::string memory = ReadText(data);
  const std::vector<TCommand> commands{
      {"read", {"read", "--port", "COM99", "-o", "TARGET"}, memory.substr(0, 16), true},
      {"osc",
       {"osc", "--port", "COM99", "--frames", "3", "--csv", "TARGET"},
       "frame,elapsed_ms,",
       true},
      {"status", {"status", "--port", "COM99", "--json"}, "{\n  \"port\"", true},
      {"dump", {"dump", data}, "name\ttype\toffset", false},
      {"scan", {"scan", "--port", "COM99", "--baud", "19200", "--addr", "1"}, "COM99 (", true},
      {"site scan",
       {"site", "scan", "--port", "COM99", "--baud", "19200", "--addr", "1", "-o", "TARGET"},
       "{\n  \"port\": \"COM99\"",
       true},
  };
  for (const TCommand& c : commands)
    for (const TKind& k : kinds) {
      const bool named = std::find(c.Args.begin(), c.Args.end(), "TARGET") != c.Args.end();
      // A command that only prints meets the targets that can be its standard output.
      const bool plainPath =
          std::string(k.Name) == "regular file" || k.Name == std::string("/dev/full");
      if (!named && !k.ToStdout && !plainPath)
        continue;
      SCOPED_TRACE(std::string(c.Name) + " to " + k.Name);
      fs::remove_all(work);
      fs::create_directories(work);
      std::optional<TTarget> t = k.Make();
      if (!t)
        continue;
      std::vector<std::string> argv{QORCTL};
      for (const std::string& a : c.Args)
        argv.push_back(a == "TARGET" ? t->Arg : a);
      int out = t->StdoutFd;
      int opened = -1;
      if (!named && !k.ToStdout)
        out = opened = ::open(t->Arg.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0)
        out = opened = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      const TRunResult r = RunProgram(argv, Env(), 60s, {out, t->FileLimit});
      if (opened >= 0)
        ::close(opened);
      t->Done();
      const std::string got = t->Got();
      if (k.Fails) {
        EXPECT_EQ(r.Status, 2) << r.Err;
        const std::string name = named && !k.ToStdout ? t->Arg : "standard output";
        EXPECT_NE(r.Err.find("qorctl: " + name + ": "), std::string::npos) << r.Err;
        EXPECT_EQ(got, "") << "a failed output is absent, not cut";
        // A target that cannot be written is found before the sensor is touched.
        if (k.Early) {
          EXPECT_EQ(r.Err.find("Connect device"), std::string::npos) << r.Err;
        }
      } else {
        EXPECT_EQ(r.Status, 0) << r.Err;
        if (k.Whole) {
          EXPECT_TRUE(got.starts_with(c.Begins)) << got.substr(0, 40);
        }
      }
      EXPECT_TRUE(t->NoLeftovers());
      if (c.Sensor) {
        EXPECT_EQ(SensorStatus(), "1, error 0");
      }
    }
}

// Every refusal the sensor can give at every step of each command's sequence: a command
// that sends the refused step ends with exit status 5 and names it; one that does not
// send it succeeds. Nothing is told as a success that was refused, and a refusal is no
// failed line.
TEST_F(QorctlEdges, EveryRefusalOfEveryStep) {
  const fs::path out = Dir.Path() / "out";
  struct TCommand {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<int> Sends; // the command codes its sequence sends
  };
  const std::vector<TCommand> commands{
      {"read", {"read", "--port", "COM99", "-o", out.string()}, {3, 6, 2}},
      {"osc", {"osc", "--port", "COM99", "--frames", "2", "--csv", out.string()}, {3, 4, 2}},
      {"write-as", {"write-as", "0", "0", "0", "0", "--port", "COM99"}, {3, 7, 9, 2}},
  };
  // {code, the words that name the refused step}
  const std::vector<std::pair<int, std::string>> refusals{{3, "refused the configuration state"},
                                                          {6, "refused"},
                                                          {4, "refused the oscilloscope mode"},
                                                          {2, "refused the restart"},
                                                          {9, "refused the accelerometer data"}};
  for (const auto& [code, words] : refusals) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--fail-command", std::to_string(code) + ":9"}));
    for (const TCommand& c : commands) {
      SCOPED_TRACE(std::string(c.Name) + ", command " + std::to_string(code) + " refused");
      // A refused restart leaves the sensor refusing: each command meets a fresh one.
      if (code == 2 && &c != &commands.front()) {
        ASSERT_NO_FATAL_FAILURE(StartSim({"--fail-command", "2:9"}));
      }
      std::vector<std::string> argv{QORCTL};
      argv.insert(argv.end(), c.Args.begin(), c.Args.end());
      const TRunResult r = RunProgram(argv, Env(), 60s);
      const bool sends = std::find(c.Sends.begin(), c.Sends.end(), code) != c.Sends.end();
      if (!sends) {
        EXPECT_EQ(r.Status, 0) << r.Err;
        continue;
      }
      EXPECT_EQ(r.Status, 5) << r.Err;
      EXPECT_NE(r.Err.find(words), std::string::npos) << r.Err;
      EXPECT_EQ(r.Err.find("Operation completed successfully"), std::string::npos) << r.Err;
      // A refused restart leaves the sensor at status 0, and the next command says so
      // (after the stream it stays in its oscilloscope mode, where no command reaches it).
      if (code == 2 && c.Name != std::string("osc")) {
        const TRunResult again = RunProgram(argv, Env(), 60s);
        EXPECT_EQ(again.Status, 5) << again.Err;
        EXPECT_NE(again.Err.find("answers with status 0"), std::string::npos) << again.Err;
        EXPECT_NE(SensorStatus().find("0, error 9"), std::string::npos);
      }
    }
  }
}

} // namespace
} // namespace qor::sim
