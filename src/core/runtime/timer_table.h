// The timers of one window thread: intervals, due times and handlers. Shared by the
// standard-library loop and the manual test clock; used only on the window thread.
#pragma once

#include "runtime.h"

#include <cstdint>
#include <map>
#include <optional>

namespace qor {

class TTimerTable {
public:
  using TId = std::uint64_t;

  TId Add();
  void Remove(TId id);
  void SetInterval(TId id, TMillis interval);
  TMillis Interval(TId id) const;
  void SetHandler(TId id, std::function<void()> handler);
  void StartAt(TId id, TSteadyTime due);
  void Stop(TId id);
  bool Active(TId id) const;

  // The earliest due time of an active timer with a non-zero interval.
  std::optional<TSteadyTime> NextDue() const;
  // Fires the earliest timer due at or before now (ties: the older timer first) and
  // schedules its next tick one interval after now. Returns false when none is due.
  bool FireOne(TSteadyTime now);

private:
  struct TEntry {
    TMillis Interval{0};
    TSteadyTime Due{};
    bool Active = false;
    std::function<void()> Handler;
  };
  const TEntry* Find(TId id) const;
  TEntry* Find(TId id);

  std::map<TId, TEntry> FEntries;
  TId FNextId = 1;
};

// An ITimer backed by a timer table and a clock.
class TTableTimer final : public ITimer {
public:
  TTableTimer(TTimerTable& table, std::function<TSteadyTime()> now);
  ~TTableTimer() override;
  TTableTimer(const TTableTimer&) = delete;
  TTableTimer& operator=(const TTableTimer&) = delete;

  void SetInterval(TMillis interval) override;
  TMillis Interval() const override;
  void SetOnTimer(std::function<void()> handler) override;
  void Start() override;
  void Stop() override;
  bool Active() const override;

private:
  TTimerTable& FTable;
  std::function<TSteadyTime()> FNow;
  TTimerTable::TId FId;
};

} // namespace qor
