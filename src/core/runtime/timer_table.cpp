/*
 * Keeps timers in an ordered map under ids that only grow, so iteration follows creation order and
 * the older timer wins a tie. An entry with a zero interval is never due. FireOne runs one handler
 * per call, and the loops that call it repeat until it returns false. TTableTimer wraps one entry
 * together with an injected clock.
 */
#include "timer_table.h"

namespace qor {

TTimerTable::TId TTimerTable::Add() {
  // Ids start at 1 and are never reused.
  const TId id = FNextId++;
  FEntries.emplace(id, TEntry{});
  return id;
}

void TTimerTable::Remove(TId id) {
  FEntries.erase(id);
}

const TTimerTable::TEntry* TTimerTable::Find(TId id) const {
  auto it = FEntries.find(id);
  return it == FEntries.end() ? nullptr : &it->second;
}

TTimerTable::TEntry* TTimerTable::Find(TId id) {
  auto it = FEntries.find(id);
  return it == FEntries.end() ? nullptr : &it->second;
}

void TTimerTable::SetInterval(TId id, TMillis interval) {
  // A negative interval is clamped to zero, which disables the timer.
  if (auto* e = Find(id))
    e->Interval = interval < TMillis(0) ? TMillis(0) : interval;
}

TMillis TTimerTable::Interval(TId id) const {
  const auto* e = Find(id);
  return e ? e->Interval : TMillis(0);
}

void TTimerTable::SetHandler(TId id, std::function<void()> handler) {
  if (auto* e = Find(id))
    e->Handler = std::move(handler);
}

void TTimerTable::StartAt(TId id, TSteadyTime due) {
  if (auto* e = Find(id)) {
    e->Active = true;
    e->Due = due;
  }
}

void TTimerTable::Stop(TId id) {
  if (auto* e = Find(id))
    e->Active = false;
}

bool TTimerTable::Active(TId id) const {
  const auto* e = Find(id);
  return e && e->Active;
}

std::optional<TSteadyTime> TTimerTable::NextDue() const {
  std::optional<TSteadyTime> best;
  for (const auto& [id, e] : FEntries)
    if (e.Active && e.Interval > TMillis(0) && (!best || e.Due < *best))
      best = e.Due;
  return best;
}

bool TTimerTable::FireOne(TSteadyTime now) {
  TId bestId = 0;
  const TEntry* best = nullptr;
  for (const auto& [id, e] : FEntries)
    if (e.Active && e.Interval > TMillis(0) && e.Due <= now && (!best || e.Due < best->Due)) {
      best = &e;
      bestId = id;
    }
  if (!best)
    return false;
  // Looked up again by id to get a writable entry.
  TEntry& entry = FEntries.at(bestId);
  // The next tick counts from now, not from the old due time: due 100 with interval 50 but fired
  // at 180 runs next at 230, not 150.
  entry.Due = now + entry.Interval;
  // The handler may stop, restart or destroy any timer, this one included.
  auto handler = entry.Handler;
  if (handler)
    handler();
  return true;
}

TTableTimer::TTableTimer(TTimerTable& table, std::function<TSteadyTime()> now)
    : FTable(table), FNow(std::move(now)), FId(table.Add()) {}

TTableTimer::~TTableTimer() {
  FTable.Remove(FId);
}

void TTableTimer::SetInterval(TMillis interval) {
  const bool active = FTable.Active(FId);
  FTable.SetInterval(FId, interval);
  // Only a running timer restarts with the new interval from now; a stopped one stays stopped.
  if (active)
    FTable.StartAt(FId, FNow() + FTable.Interval(FId));
}

TMillis TTableTimer::Interval() const {
  return FTable.Interval(FId);
}
void TTableTimer::SetOnTimer(std::function<void()> handler) {
  FTable.SetHandler(FId, std::move(handler));
}
void TTableTimer::Start() {
  FTable.StartAt(FId, FNow() + FTable.Interval(FId));
}
void TTableTimer::Stop() {
  FTable.Stop(FId);
}
bool TTableTimer::Active() const {
  return FTable.Active(FId);
}

} // namespace qor
