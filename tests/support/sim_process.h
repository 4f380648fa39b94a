// The real qor-sensor-sim (and any other program) started as a user starts it, for
// the tests that run the binaries: output read line by line, the process tracked by
// its PID and stopped by a signal, a folder of its own for each test. The includer
// defines QOR_SENSOR_SIM as the simulator's path.
#pragma once

#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor::sim {

using namespace std::chrono_literals;

struct TRunResult {
  int Status = -1; // exit status, or 128 + signal
  std::string Out, Err;
};

inline int ExitStatus(int wstatus) {
  if (WIFEXITED(wstatus))
    return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus))
    return 128 + WTERMSIG(wstatus);
  return -1;
}

// Reads what is there without waiting.
inline void Drain(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0)
      return;
    into.append(buf, static_cast<std::size_t>(n));
  }
}

// Where a child's standard output goes instead of the pipe the test reads (a file, a
// pipe of the test's own, /dev/full), and a limit to the size of the files it writes
// (writes beyond it fail with EFBIG, as on a full disk).
struct TChildOutput {
  int StdoutFd = -1;
  std::optional<rlim_t> FileLimit;
};

class TProcess {
public:
  TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
           const TChildOutput& output = {}) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
      return;
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(output.StdoutFd >= 0 ? output.StdoutFd : out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(out[1]);
      ::close(err[0]);
      ::close(err[1]);
      if (output.FileLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*output.FileLimit, *output.FileLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      for (const auto& [k, v] : env)
        ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    FOut = out[0];
    FErr = err[0];
    ::fcntl(FErr, F_SETFL, O_NONBLOCK);
  }
  ~TProcess() {
    if (FPid > 0 && !FDone) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0)
      ::close(FOut);
    if (FErr >= 0)
      ::close(FErr);
  }
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Pid() const { return FPid; }

  // The first line of standard output; none when the process ends or the time is up.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const std::size_t nl = FOutBuf.find('\n'); nl != std::string::npos) {
        std::string line = FOutBuf.substr(0, nl);
        FOutBuf.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return std::nullopt;
      pollfd p{FOut, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
        continue;
      char buf[1024];
      const ssize_t n = ::read(FOut, buf, sizeof buf);
      if (n <= 0)
        return std::nullopt;
      FOutBuf.append(buf, static_cast<std::size_t>(n));
    }
  }

  // A whole line that has already arrived, without waiting; none otherwise.
  std::optional<std::string> ReadLineNow() {
    for (;;) {
      if (const std::size_t nl = FOutBuf.find('\n'); nl != std::string::npos) {
        std::string line = FOutBuf.substr(0, nl);
        FOutBuf.erase(0, nl + 1);
        return line;
      }
      pollfd p{FOut, POLLIN, 0};
      if (FDone || ::poll(&p, 1, 0) <= 0)
        return std::nullopt;
      char buf[16384];
      const ssize_t n = ::read(FOut, buf, sizeof buf);
      if (n <= 0)
        return std::nullopt;
      FOutBuf.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Waits for the end (at most the timeout; then it is killed).
  TRunResult Wait(std::chrono::milliseconds timeout = 10s) {
    TRunResult r;
    const auto end = std::chrono::steady_clock::now() + timeout;
    int wstatus = 0;
    while (::waitpid(FPid, &wstatus, WNOHANG) == 0) {
      Drain(FErr, FErrBuf);
      if (std::chrono::steady_clock::now() > end) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &wstatus, 0);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    FDone = true;
    ::fcntl(FOut, F_SETFL, O_NONBLOCK);
    Drain(FOut, FOutBuf);
    Drain(FErr, FErrBuf);
    r.Status = ExitStatus(wstatus);
    r.Out = FOutBuf;
    r.Err = FErrBuf;
    return r;
  }

  TRunResult Stop(int sig = SIGTERM) {
    ::kill(FPid, sig);
    return Wait();
  }

private:
  pid_t FPid = -1;
  int FOut = -1, FErr = -1;
  bool FDone = false;
  std::string FOutBuf, FErrBuf;
};

inline TRunResult RunProgram(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& env = {},
                             std::chrono::milliseconds timeout = 10s,
                             const TChildOutput& output = {}) {
  TProcess p(argv, env, output);
  return p.Wait(timeout);
}

// A folder of its own for each test, as QOR_CONFIG_DIR and for memory files.
using test::TTempDir;

// A running simulator: started, its ready line read.
class TSim {
public:
  TSim(std::vector<std::string> args, const std::filesystem::path& configDir) {
    std::vector<std::string> argv{QOR_SENSOR_SIM};
    argv.insert(argv.end(), args.begin(), args.end());
    FProc = std::make_unique<TProcess>(
        argv, std::map<std::string, std::string>{{"QOR_CONFIG_DIR", configDir.string()}});
    FReadyAt = std::chrono::steady_clock::now();
    const auto line = FProc->ReadLine(10s);
    if (!line)
      return;
    FReadyLine = *line;
    FReadyAt = std::chrono::steady_clock::now();
    std::istringstream words(*line);
    std::string ready;
    words >> ready >> FDevice >> FCom;
    if (ready != "ready")
      FDevice.clear();
  }
  bool Ready() const { return !FDevice.empty(); }
  const std::string& Device() const { return FDevice; }
  const std::string& Com() const { return FCom; }
  const std::string& ReadyLine() const { return FReadyLine; }
  std::chrono::steady_clock::time_point ReadyAt() const { return FReadyAt; }
  TRunResult Stop(int sig = SIGTERM) { return FProc->Stop(sig); }
  pid_t Pid() const { return FProc->Pid(); }
  // The next line of its standard output (with --verbose, its log).
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
    return FProc->ReadLine(timeout);
  }
  std::optional<std::string> ReadLineNow() { return FProc->ReadLineNow(); }

private:
  std::unique_ptr<TProcess> FProc;
  std::string FReadyLine, FDevice, FCom;
  std::chrono::steady_clock::time_point FReadyAt;
};

} // namespace qor::sim
