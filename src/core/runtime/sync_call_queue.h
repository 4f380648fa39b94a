// Synchronous hand-over of tasks from background threads to the window thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace qor {

class TSyncCallQueue {
public:
  // Called (from any thread, under no lock of ours) when a call is queued, so the
  // window thread's loop can wake up and call Drain.
  void SetWakeup(std::function<void()> wakeup);

  // From a background thread: queue the task and wait until the window thread has
  // run it. An exception thrown by the task is thrown again here, in the calling
  // thread. Returns false without running it after Shutdown.
  bool Call(std::function<void()> task);

  // On the window thread: run every queued call. Returns how many ran.
  int Drain();

  // Fails the pending calls and every later one; nothing waits any more.
  void Shutdown();

private:
  struct TCall {
    std::function<void()> Task;
    bool Done = false;
    bool Ok = false;
    std::exception_ptr Error;
  };
  std::mutex FMutex;
  std::condition_variable FDoneCv;
  std::deque<std::shared_ptr<TCall>> FQueue;
  std::function<void()> FWakeup;
  bool FShutdown = false;
};

} // namespace qor
