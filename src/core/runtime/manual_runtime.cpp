/*
 * Implements the runtime on a virtual clock that only Advance moves. Posted tasks wait in a locked
 * queue until RunPending. Timers and periodic steps share one timer table, so a background step is
 * a table entry whose handler runs on the caller's thread. Advance moves the clock to each due
 * time in order and runs what is pending there.
 */
#include "manual_runtime.h"

namespace qor {

class TManualRuntime::TThread final : public IThreadHandle {
public:
  TThread(TManualRuntime& rt, TMillis period, std::function<bool()> step)
      : FRt(rt), FId(rt.FTimers.Add()) {
    // A zero interval would keep the entry from ever coming due in the table, so periods below 1
    // ms run as 1 ms.
    FRt.FTimers.SetInterval(FId, period > TMillis(0) ? period : TMillis(1));
    FRt.FTimers.SetHandler(FId, [this, step = std::move(step)] {
      bool goOn = false;
      try {
        goOn = step();
      } catch (...) {
        goOn = false;
      }
      // A false return or an exception deactivates the entry; it stays in the table until the
      // destructor removes it, so Running reports false.
      if (!goOn)
        FRt.FTimers.Stop(FId);
    });
    // Due at the current time, so the first step runs at the next RunPending.
    FRt.FTimers.StartAt(FId, FRt.FNow);
  }
  ~TThread() override { FRt.FTimers.Remove(FId); }
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  void Stop() override { FRt.FTimers.Stop(FId); }
  bool Running() const override { return FRt.FTimers.Active(FId); }

private:
  TManualRuntime& FRt;
  TTimerTable::TId FId;
};

TManualRuntime::TManualRuntime() : FStart(TSteadyTime{} + std::chrono::hours(1)), FNow(FStart) {}
TManualRuntime::~TManualRuntime() = default;

void TManualRuntime::Post(std::function<void()> task) {
  std::lock_guard lock(FPostMutex);
  FPosted.push_back(std::move(task));
}

// Everything runs on the caller's thread, so the task runs at once and this never returns false.
bool TManualRuntime::InvokeSync(std::function<void()> task) {
  task();
  return true;
}

std::unique_ptr<ITimer> TManualRuntime::CreateTimer() {
  return std::make_unique<TTableTimer>(FTimers, [this] { return FNow; });
}

std::unique_ptr<IThreadHandle> TManualRuntime::StartThread(std::string /*name*/, TMillis period,
                                                           std::function<bool()> step) {
  return std::make_unique<TThread>(*this, period, std::move(step));
}

bool TManualRuntime::RunPosted() {
  bool any = false;
  for (;;) {
    std::function<void()> task;
    {
      // The lock covers only the pop, so a task may Post more, and those run in this same call.
      std::lock_guard lock(FPostMutex);
      if (FPosted.empty())
        return any;
      task = std::move(FPosted.front());
      FPosted.pop_front();
    }
    task();
    any = true;
  }
}

void TManualRuntime::RunPending() {
  for (;;) {
    const bool posted = RunPosted();
    // Timers fire one at a time so that tasks they post run before the next timer.
    const bool fired = FTimers.FireOne(FNow);
    if (!posted && !fired)
      return;
  }
}

void TManualRuntime::Advance(TMillis duration) {
  const TSteadyTime target = FNow + duration;
  RunPending();
  for (;;) {
    auto due = FTimers.NextDue();
    if (!due || *due > target)
      break;
    // An overdue timer never moves the clock backwards.
    if (*due > FNow)
      FNow = *due;
    RunPending();
  }
  // With FNow at 0 and a 300 ms timer, Advance(1000) fires it at 300, 600 and 900, then leaves
  // FNow at 1000.
  FNow = target;
  RunPending();
}

bool TManualRuntime::AdvanceUntil(const std::function<bool()>& predicate, TMillis limit,
                                  TMillis step) {
  RunPending();
  // With limit 10 and step 3, the predicate is checked at 0, 3, 6, 9 and 12, and false is returned
  // at 12, so the clock may pass the limit by less than one step.
  for (TMillis passed{0}; !predicate(); passed += step) {
    if (passed >= limit)
      return false;
    Advance(step);
  }
  return true;
}

TMillis TManualRuntime::Elapsed() const {
  return std::chrono::duration_cast<TMillis>(FNow - FStart);
}

} // namespace qor
