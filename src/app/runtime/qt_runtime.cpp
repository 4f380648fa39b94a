/*
 * Runs the application's runtime on Qt. Posted tasks are queued to this object's thread.
 * Synchronous calls from other threads go through a call queue, and its wakeups schedule at most
 * one queued drain at a time. Timers wrap a precise QTimer. The window thread is whichever thread
 * constructed the runtime, and background threads are periodic threads handed that same call
 * queue.
 */
#include "qt_runtime.h"

#include "std_thread.h"

#include <QMetaObject>
#include <QTimer>

namespace qor {

namespace {

class TQtTimer final : public ITimer {
public:
  TQtTimer() {
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (FHandler) {
        auto handler = FHandler; // the handler may destroy this timer
        handler();
      }
    });
  }
  void SetInterval(TMillis interval) override {
    // A negative interval is stored as zero, e.g. -5 ms becomes 0, so Start then only marks the
    // timer active.
    FInterval = interval < TMillis(0) ? TMillis(0) : interval;
    FTimer.setInterval(static_cast<int>(FInterval.count()));
  }
  TMillis Interval() const override { return FInterval; }
  void SetOnTimer(std::function<void()> handler) override { FHandler = std::move(handler); }
  void Start() override {
    // A zero interval never fires, as a window timer; it is only marked active.
    FActive = true;
    if (FInterval > TMillis(0))
      FTimer.start();
  }
  void Stop() override {
    FActive = false;
    FTimer.stop();
  }
  bool Active() const override { return FActive; }

private:
  QTimer FTimer;
  TMillis FInterval{0};
  bool FActive = false;
  std::function<void()> FHandler;
};

} // namespace

TQtRuntime::TQtRuntime(QObject* parent)
    : QObject(parent), FWindowThread(std::this_thread::get_id()) {
  // Every wakeup of the call queue asks for a drain to be queued on this object's thread.
  FCalls.SetWakeup([this] { ScheduleDrain(); });
}

TQtRuntime::~TQtRuntime() {
  FCalls.Shutdown();
}

void TQtRuntime::ScheduleDrain() {
  // exchange returns the previous flag, so while a drain is already queued, further wakeups post
  // nothing.
  if (FDrainScheduled.exchange(true))
    return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Clearing the flag before draining lets a call that arrives during Drain schedule a fresh
        // drain.
        FDrainScheduled.store(false);
        FCalls.Drain();
      },
      Qt::QueuedConnection);
}

void TQtRuntime::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

bool TQtRuntime::InvokeSync(std::function<void()> task) {
  // On the window thread the task runs at once and counts as done.
  if (InWindowThread()) {
    task();
    return true;
  }
  return FCalls.Call(std::move(task));
}

bool TQtRuntime::InWindowThread() const {
  return std::this_thread::get_id() == FWindowThread;
}

std::unique_ptr<ITimer> TQtRuntime::CreateTimer() {
  return std::make_unique<TQtTimer>();
}

TSteadyTime TQtRuntime::Now() const {
  return std::chrono::steady_clock::now();
}

// The name is not used.
std::unique_ptr<IThreadHandle> TQtRuntime::StartThread(std::string /*name*/, TMillis period,
                                                       std::function<bool()> step) {
  return std::make_unique<TStdPeriodicThread>(FCalls, period, std::move(step));
}

} // namespace qor
