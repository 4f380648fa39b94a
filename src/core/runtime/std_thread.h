// A real periodic background thread for the runtimes that run on real time.
#pragma once

#include "runtime.h"
#include "sync_call_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qor {

class TStdPeriodicThread final : public IThreadHandle {
public:
  // calls: the queue of the window thread that Stop serves while it waits.
  TStdPeriodicThread(TSyncCallQueue& calls, TMillis period, std::function<bool()> step);
  ~TStdPeriodicThread() override;
  TStdPeriodicThread(const TStdPeriodicThread&) = delete;
  TStdPeriodicThread& operator=(const TStdPeriodicThread&) = delete;

  void Stop() override;
  bool Running() const override { return FRunning.load(); }

private:
  void Loop();

  TSyncCallQueue& FCalls;
  TMillis FPeriod;
  std::function<bool()> FStep;
  std::mutex FMutex;
  std::condition_variable FCv;
  bool FStopRequested = false;
  std::atomic<bool> FRunning{true};
  std::thread FThread;
};

} // namespace qor
