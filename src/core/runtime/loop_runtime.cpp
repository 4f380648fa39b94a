#include "loop_runtime.h"

#include "std_thread.h"

namespace qor {

TLoopRuntime::TLoopRuntime() : FWindowThread(std::this_thread::get_id()) {
  FCalls.SetWakeup([this] { Wake(); });
}

TLoopRuntime::~TLoopRuntime() {
  FCalls.Shutdown();
}

void TLoopRuntime::Wake() {
  {
    std::lock_guard lock(FMutex);
    FWoken = true;
  }
  FCv.notify_all();
}

void TLoopRuntime::Post(std::function<void()> task) {
  {
    std::lock_guard lock(FMutex);
    FPosted.push_back(std::move(task));
    FWoken = true;
  }
  FCv.notify_all();
}

bool TLoopRuntime::InvokeSync(std::function<void()> task) {
  if (InWindowThread()) {
    task();
    return true;
  }
  return FCalls.Call(std::move(task));
}

bool TLoopRuntime::InWindowThread() const {
  return std::this_thread::get_id() == FWindowThread;
}

std::unique_ptr<ITimer> TLoopRuntime::CreateTimer() {
  return std::make_unique<TTableTimer>(FTimers, [this] { return Now(); });
}

TSteadyTime TLoopRuntime::Now() const {
  return std::chrono::steady_clock::now();
}

std::unique_ptr<IThreadHandle> TLoopRuntime::StartThread(std::string /*name*/, TMillis period,
                                                         std::function<bool()> step) {
  return std::make_unique<TStdPeriodicThread>(FCalls, period, std::move(step));
}

void TLoopRuntime::Quit() {
  FQuit.store(true);
  Wake();
}

// One pass: posted tasks, synchronous calls, due timers; then sleep until the next
// timer, a wake-up or the deadline. Returns true when the loop should end.
bool TLoopRuntime::RunOnce(TSteadyTime deadline, const std::function<bool()>& predicate) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(FMutex);
      if (FPosted.empty())
        break;
      task = std::move(FPosted.front());
      FPosted.pop_front();
    }
    task();
    if (FQuit.load() || (predicate && predicate()))
      return true;
  }
  FCalls.Drain();
  while (FTimers.FireOne(Now()))
    if (FQuit.load() || (predicate && predicate()))
      return true;
  if (FQuit.load() || (predicate && predicate()))
    return true;
  const TSteadyTime now = Now();
  if (now >= deadline)
    return true;
  // Never sleep longer than a minute at a time, so far deadlines cannot overflow.
  TSteadyTime wakeAt =
      deadline - now > std::chrono::minutes(1) ? now + std::chrono::minutes(1) : deadline;
  if (auto due = FTimers.NextDue(); due && *due < wakeAt)
    wakeAt = *due;
  // A predicate may watch state that other threads change without waking the loop.
  if (predicate && wakeAt > now + TMillis(5))
    wakeAt = now + TMillis(5);
  std::unique_lock lock(FMutex);
  FCv.wait_until(lock, wakeAt, [this] { return FWoken; });
  FWoken = false;
  return false;
}

void TLoopRuntime::Run() {
  FQuit.store(false);
  while (!RunOnce(TSteadyTime::max(), nullptr)) {
  }
}

bool TLoopRuntime::RunUntil(const std::function<bool()>& predicate, TMillis timeout) {
  FQuit.store(false);
  const TSteadyTime deadline = Now() + timeout;
  while (!RunOnce(deadline, predicate)) {
  }
  return predicate();
}

} // namespace qor
