// A runtime on a virtual clock for tests: nothing happens until the test advances
// the clock or runs what is pending. Background threads become periodic steps run
// on the caller's thread, so a 30-second wait is tested in microseconds and always
// in the same order.
#pragma once

#include "runtime.h"
#include "timer_table.h"

#include <deque>
#include <mutex>

namespace qor {

class TManualRuntime final : public IRuntime {
public:
  TManualRuntime();
  ~TManualRuntime() override;

  void Post(std::function<void()> task) override;
  bool InvokeSync(std::function<void()> task) override;
  bool InWindowThread() const override { return true; }
  std::unique_ptr<ITimer> CreateTimer() override;
  TSteadyTime Now() const override { return FNow; }
  std::unique_ptr<IThreadHandle> StartThread(std::string name, TMillis period,
                                             std::function<bool()> step) override;

  // Runs posted tasks, then every timer and thread step due at the current time,
  // until nothing more is due now.
  void RunPending();
  // Moves the clock forward, firing every timer and thread step in time order.
  void Advance(TMillis duration);
  // Advances in steps of `step` until the predicate holds or `limit` has passed;
  // returns whether it holds.
  bool AdvanceUntil(const std::function<bool()>& predicate, TMillis limit,
                    TMillis step = TMillis(1));
  // Time passed since the runtime was created.
  TMillis Elapsed() const;

private:
  class TThread;
  bool RunPosted();

  TTimerTable FTimers;
  TSteadyTime FStart;
  TSteadyTime FNow;
  std::mutex FPostMutex;
  std::deque<std::function<void()>> FPosted;
};

} // namespace qor
