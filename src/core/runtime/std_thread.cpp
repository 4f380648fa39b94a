#include "std_thread.h"

namespace qor {

TStdPeriodicThread::TStdPeriodicThread(TSyncCallQueue& calls, TMillis period,
                                       std::function<bool()> step)
    : FCalls(calls), FPeriod(period), FStep(std::move(step)) {
  FThread = std::thread([this] { Loop(); });
}

TStdPeriodicThread::~TStdPeriodicThread() {
  Stop();
}

void TStdPeriodicThread::Loop() {
  for (;;) {
    bool goOn = false;
    try {
      goOn = FStep();
    } catch (...) {
      // A step that throws ends its thread; it never takes the process down.
      goOn = false;
    }
    std::unique_lock lock(FMutex);
    if (!goOn || FStopRequested)
      break;
    FCv.wait_for(lock, FPeriod, [this] { return FStopRequested; });
    if (FStopRequested)
      break;
  }
  FRunning.store(false);
  FCv.notify_all();
}

void TStdPeriodicThread::Stop() {
  if (!FThread.joinable())
    return;
  {
    std::lock_guard lock(FMutex);
    FStopRequested = true;
  }
  FCv.notify_all();
  // Serve the thread's hand-overs while waiting, else a step that waits for the
  // window thread would never finish.
  for (;;) {
    FCalls.Drain();
    std::unique_lock lock(FMutex);
    if (FCv.wait_for(lock, TMillis(1), [this] { return !FRunning.load(); }))
      break;
  }
  FThread.join();
}

} // namespace qor
