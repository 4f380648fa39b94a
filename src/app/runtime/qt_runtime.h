// The runtime on Qt: the GUI thread is the window thread, timers are QTimers, and
// background threads hand their data over through a queue that the GUI thread drains.
#pragma once

#include "runtime.h"
#include "sync_call_queue.h"

#include <QObject>

#include <atomic>
#include <thread>

namespace qor {

class TQtRuntime final : public QObject, public IRuntime {
  Q_OBJECT
public:
  // Must be created on the GUI thread, after the application object.
  explicit TQtRuntime(QObject* parent = nullptr);
  ~TQtRuntime() override;

  void Post(std::function<void()> task) override;
  bool InvokeSync(std::function<void()> task) override;
  bool InWindowThread() const override;
  std::unique_ptr<ITimer> CreateTimer() override;
  TSteadyTime Now() const override;
  std::unique_ptr<IThreadHandle> StartThread(std::string name, TMillis period,
                                             std::function<bool()> step) override;

private:
  void ScheduleDrain();

  std::thread::id FWindowThread;
  TSyncCallQueue FCalls;
  std::atomic<bool> FDrainScheduled{false};
};

} // namespace qor
