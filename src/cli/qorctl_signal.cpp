#include "qorctl_signal.h"

#include <atomic>
#include <csignal>

namespace qor::cli {

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> Caught{0};
struct sigaction Old[3]{};
bool Installed[3] = {};
int Depth = 0; // guards may nest (a device command inside a run); the outermost acts

extern "C" void OnStopSignal(int sig) {
  int none = 0;
  if (Caught.compare_exchange_strong(none, sig))
    return;
  // A second signal: the default action, at once.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

} // namespace

TStopSignalGuard::TStopSignalGuard(bool on) : FOn(on) {
  if (!FOn || Depth++ > 0)
    return;
  Caught.store(0);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // Calls under way go on: the command looks for the mark between its steps.
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    Installed[i] = ::sigaction(StopSignals[i], nullptr, &Old[i]) == 0 &&
                   Old[i].sa_handler != SIG_IGN && ::sigaction(StopSignals[i], &sa, nullptr) == 0;
  }
}

TStopSignalGuard::~TStopSignalGuard() {
  if (!FOn || --Depth > 0)
    return;
  for (int i = 0; i < 3; ++i)
    if (Installed[i])
      ::sigaction(StopSignals[i], &Old[i], nullptr);
}

int CaughtStopSignal() {
  return Caught.load();
}

} // namespace qor::cli
