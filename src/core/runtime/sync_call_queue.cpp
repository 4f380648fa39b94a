/*
 * Lets a background thread run a task on the window thread and block until it has run. Each call
 * is a shared record: the caller waits on it, Drain runs it and marks it done, and Shutdown marks
 * the queued ones failed.
 */
#include "sync_call_queue.h"

namespace qor {

void TSyncCallQueue::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(FMutex);
  FWakeup = std::move(wakeup);
}

bool TSyncCallQueue::Call(std::function<void()> task) {
  auto call = std::make_shared<TCall>();
  call->Task = std::move(task);
  std::function<void()> wakeup;
  {
    std::lock_guard lock(FMutex);
    if (FShutdown)
      return false;
    FQueue.push_back(call);
    // Copied under the lock but called outside it, so the wakeup may take other locks.
    wakeup = FWakeup;
  }
  if (wakeup)
    wakeup();
  std::unique_lock lock(FMutex);
  // The shared record keeps the result alive after Drain or Shutdown has removed it from the
  // queue.
  FDoneCv.wait(lock, [&] { return call->Done; });
  if (call->Error)
    std::rethrow_exception(call->Error);
  return call->Ok;
}

int TSyncCallQueue::Drain() {
  int count = 0;
  for (;;) {
    std::shared_ptr<TCall> call;
    {
      std::lock_guard lock(FMutex);
      if (FQueue.empty())
        break;
      call = FQueue.front();
      FQueue.pop_front();
    }
    std::exception_ptr error;
    try {
      // Runs without the lock, so other threads can queue calls meanwhile.
      call->Task();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(FMutex);
      call->Done = true;
      // Ok stays true even when the task threw; Call rethrows the stored exception.
      call->Ok = true;
      call->Error = error;
    }
    FDoneCv.notify_all();
    ++count;
  }
  return count;
}

void TSyncCallQueue::Shutdown() {
  {
    std::lock_guard lock(FMutex);
    FShutdown = true;
    for (auto& call : FQueue) {
      call->Done = true;
      call->Ok = false;
    }
    FQueue.clear();
  }
  FDoneCv.notify_all();
}

} // namespace qor
