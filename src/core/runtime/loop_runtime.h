// The window thread of the simulator and the command-line tool: a small event loop
// on the standard library with real time and real background threads.
#pragma once

#include "runtime.h"
#include "sync_call_queue.h"
#include "timer_table.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qor {

class TLoopRuntime final : public IRuntime {
public:
  // The constructing thread is the window thread.
  TLoopRuntime();
  ~TLoopRuntime() override;

  void Post(std::function<void()> task) override;
  bool InvokeSync(std::function<void()> task) override;
  bool InWindowThread() const override;
  std::unique_ptr<ITimer> CreateTimer() override;
  TSteadyTime Now() const override;
  std::unique_ptr<IThreadHandle> StartThread(std::string name, TMillis period,
                                             std::function<bool()> step) override;

  // Runs the loop until Quit (from any thread or from a task).
  void Run();
  // Runs the loop until the predicate holds (checked after every task and at least
  // every 5 ms) or the timeout passes; returns whether it holds.
  bool RunUntil(const std::function<bool()>& predicate, TMillis timeout);
  void Quit();

private:
  void Wake();
  bool RunOnce(TSteadyTime deadline, const std::function<bool()>& predicate);

  std::thread::id FWindowThread;
  TTimerTable FTimers;
  TSyncCallQueue FCalls;
  std::mutex FMutex;
  std::condition_variable FCv;
  std::deque<std::function<void()>> FPosted;
  bool FWoken = false;
  std::atomic<bool> FQuit{false};
};

} // namespace qor
