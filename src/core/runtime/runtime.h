// The seam between the program's logic and the machinery that runs it: the window
// thread (posted and synchronous tasks), its timers, the steady clock and the
// periodic background threads (serial listener, Modbus worker). The utility runs it
// on Qt, the simulator and the command-line tool on a small standard-library loop,
// and the tests on a manual clock that they advance themselves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace qor {

using TMillis = std::chrono::milliseconds;
using TSteadyTime = std::chrono::steady_clock::time_point;

// A repeating window-thread timer, as the windows' timers: it fires every Interval
// while active, on the window thread.
class ITimer {
public:
  virtual ~ITimer() = default;
  virtual void SetInterval(TMillis interval) = 0;
  virtual TMillis Interval() const = 0;
  virtual void SetOnTimer(std::function<void()> handler) = 0;
  // Starts (or restarts) counting a full interval from now.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

// A background thread that calls its step function once per period until the step
// returns false or Stop is called.
class IThreadHandle {
public:
  virtual ~IThreadHandle() = default;
  // Asks the thread to end and waits for it. Called on the window thread; while it
  // waits it still serves the thread's synchronous calls, so a thread that is
  // handing data over at that moment cannot deadlock the window thread.
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

class IRuntime {
public:
  virtual ~IRuntime() = default;

  // Runs the task later on the window thread. Safe from any thread.
  virtual void Post(std::function<void()> task) = 0;
  // Runs the task on the window thread and waits until it has run. Called on the
  // window thread it runs at once. Returns false when the task could not run because
  // the window thread is shutting down.
  virtual bool InvokeSync(std::function<void()> task) = 0;
  virtual bool InWindowThread() const = 0;

  virtual std::unique_ptr<ITimer> CreateTimer() = 0;
  virtual TSteadyTime Now() const = 0;

  // Starts a periodic background thread. The first step runs at once.
  virtual std::unique_ptr<IThreadHandle> StartThread(std::string name, TMillis period,
                                                     std::function<bool()> step) = 0;
};

} // namespace qor
