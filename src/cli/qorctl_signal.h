// The signals that end qorctl cleanly: SIGINT (Ctrl+C), SIGTERM (kill, timeout) and SIGHUP
// (a closed terminal or SSH connection). While a guard lives each of them only marks that
// it came; the running command sees the mark, ends the way Cancel would (files finished
// under their names, the sensor returned to normal) and exits with 128 + the signal's
// number. A second signal while the first is being handled ends the program at once.
#pragma once

#include <csignal>
#include <string>

// Windows has no SIGHUP: closing the console stands for it (qorctl_signal_win32.cpp).
#ifndef SIGHUP
#define SIGHUP 1
#endif

namespace qor::cli {

class TStopSignalGuard {
public:
  // on: handle the signals (the real program); off: leave them as they are (tests).
  explicit TStopSignalGuard(bool on);
  ~TStopSignalGuard();
  TStopSignalGuard(const TStopSignalGuard&) = delete;
  TStopSignalGuard& operator=(const TStopSignalGuard&) = delete;

private:
  bool FOn;
};

// The signal that came since the guard was set up; 0 when none did.
int CaughtStopSignal();

// The text ID and value of the message for a run that a signal ended: "cancelled by
// the user" for SIGINT (Ctrl+C), "stopped by SIGTERM" / "SIGHUP" for the others.
struct TStopSignalText {
  const char* Id;
  std::string Name;
};
inline TStopSignalText StopSignalText(int signal) {
  if (signal == SIGINT)
    return {"QC_FAIL_CANCELLED", {}};
  return {"QC_FAIL_SIGNAL", signal == SIGTERM  ? "SIGTERM"
                            : signal == SIGHUP ? "SIGHUP"
                                               : std::to_string(signal)};
}

// The exit status of a run that a signal ended: 128 + its number (130, 143, 129).
constexpr int SignalExitStatus(int signal) {
  return 128 + signal;
}

} // namespace qor::cli
