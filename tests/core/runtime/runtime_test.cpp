/*
 * Tests two runtimes that share one interface for timers and stepping threads. TManualRuntime runs
 * due timers and thread steps only while the test advances its virtual clock, so the tests can
 * check exact times. TLoopRuntime runs them on a real window thread, which RunUntil drives. Its
 * tests check that work posted or handed over from other threads runs on the thread calling
 * RunUntil, and that stopping or throwing threads end cleanly.
 */
#include "loop_runtime.h"
#include "manual_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;

TEST(ManualRuntime, TimersFireInTimeOrderAndRepeat) {
  TManualRuntime rt;
  std::vector<std::pair<char, long>> log;
  auto a = rt.CreateTimer();
  auto b = rt.CreateTimer();
  a->SetInterval(100ms);
  b->SetInterval(250ms);
  a->SetOnTimer([&] { log.emplace_back('a', rt.Elapsed().count()); });
  b->SetOnTimer([&] { log.emplace_back('b', rt.Elapsed().count()); });
  a->Start();
  b->Start();
  rt.Advance(500ms);
  // a fires every 100ms, at 100 through 500, and b at 250 and 500; at 500 both are due, and a is
  // logged first.
  const std::vector<std::pair<char, long>> expected{{'a', 100}, {'a', 200}, {'b', 250}, {'a', 300},
                                                    {'a', 400}, {'a', 500}, {'b', 500}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(rt.Elapsed(), 500ms);
}

TEST(ManualRuntime, HandlerMayStopRestartOrDestroyTimers) {
  TManualRuntime rt;
  int ticks = 0;
  auto t = rt.CreateTimer();
  t->SetInterval(10ms);
  t->SetOnTimer([&] {
    // Ten ticks fit in 100ms, but the reset on the third must stop any further firing within the
    // same Advance.
    if (++ticks == 3)
      t.reset(); // destroyed from inside its own handler
  });
  t->Start();
  rt.Advance(100ms);
  EXPECT_EQ(ticks, 3);

  auto once = rt.CreateTimer();
  int onceTicks = 0;
  once->SetInterval(30ms);
  once->SetOnTimer([&] {
    ++onceTicks;
    once->Stop();
  });
  once->Start();
  rt.Advance(100ms);
  EXPECT_EQ(onceTicks, 1);
  EXPECT_FALSE(once->Active());

  // Zero interval never fires, as a window timer.
  auto zero = rt.CreateTimer();
  zero->SetOnTimer([&] { ADD_FAILURE(); });
  zero->Start();
  rt.Advance(100ms);
}

// Start on an already running timer restarts it, so the first firing comes at 80 + 100 = 180, not
// at 100.
TEST(ManualRuntime, RestartCountsAFullIntervalFromNow) {
  TManualRuntime rt;
  long firedAt = -1;
  auto t = rt.CreateTimer();
  t->SetInterval(100ms);
  t->SetOnTimer([&] {
    firedAt = rt.Elapsed().count();
    t->Stop();
  });
  t->Start();
  rt.Advance(80ms);
  t->Start();
  rt.Advance(99ms);
  EXPECT_EQ(firedAt, -1);
  rt.Advance(1ms);
  EXPECT_EQ(firedAt, 180);
}

TEST(ManualRuntime, ThreadsAreStepsRunInVirtualTime) {
  TManualRuntime rt;
  std::vector<long> steps;
  // Steps come at 0, 25, 50 and 75; the fourth returns false because the size has reached 4, which
  // ends the thread long before 1000ms.
  auto th = rt.StartThread("listener", 25ms, [&] {
    steps.push_back(rt.Elapsed().count());
    return steps.size() < 4;
  });
  rt.RunPending(); // the first step runs at once
  EXPECT_EQ(steps, std::vector<long>{0});
  rt.Advance(1000ms);
  EXPECT_EQ(steps, (std::vector<long>{0, 25, 50, 75}));
  EXPECT_FALSE(th->Running());

  int n = 0;
  // Steps at 0, 10, 20 and 30 give n = 4, and Stop keeps the next 100ms from adding more.
  auto th2 = rt.StartThread("worker", 10ms, [&] { return ++n > 0; });
  rt.Advance(30ms);
  th2->Stop();
  rt.Advance(100ms);
  EXPECT_EQ(n, 4);
}

TEST(ManualRuntime, AdvanceUntilStopsWhenThePredicateHolds) {
  TManualRuntime rt;
  int ticks = 0;
  auto t = rt.CreateTimer();
  t->SetInterval(100ms);
  t->SetOnTimer([&] { ++ticks; });
  t->Start();
  EXPECT_TRUE(rt.AdvanceUntil([&] { return ticks == 3; }, 10s));
  EXPECT_EQ(rt.Elapsed(), 300ms);
  // In 1s a 100ms timer adds only about ten more ticks, so 100 is never reached and the call
  // reports false.
  EXPECT_FALSE(rt.AdvanceUntil([&] { return ticks == 100; }, 1s, 100ms));
}

TEST(LoopRuntime, PostedTasksAndTimersRunOnTheWindowThread) {
  TLoopRuntime rt;
  const auto self = std::this_thread::get_id();
  std::atomic<int> posted{0};
  std::thread other(
      [&] { rt.Post([&] { posted += (std::this_thread::get_id() == self) ? 1 : 100; }); });
  other.join();
  int ticks = 0;
  auto t = rt.CreateTimer();
  t->SetInterval(5ms);
  t->SetOnTimer([&] { ++ticks; });
  t->Start();
  EXPECT_TRUE(rt.RunUntil([&] { return ticks >= 3 && posted == 1; }, 5s));
  EXPECT_EQ(posted.load(), 1);
}

TEST(LoopRuntime, ThreadHandsOverSynchronouslyAndStopsWithoutDeadlock) {
  TLoopRuntime rt;
  std::vector<int> received; // touched only on the window thread
  std::atomic<int> sent{0};
  auto th = rt.StartThread("listener", 1ms, [&] {
    const int value = sent++;
    // The step waits until the window thread has run the lambda, which is why capturing value by
    // reference is fine and received stays in order 0, 1, 2 and so on.
    rt.InvokeSync([&] { received.push_back(value); });
    return true;
  });
  EXPECT_TRUE(rt.RunUntil([&] { return received.size() >= 20; }, 10s));
  // Stop while the thread may be waiting for the window thread: Stop serves it.
  th->Stop();
  EXPECT_FALSE(th->Running());
  for (std::size_t i = 0; i < received.size(); ++i)
    EXPECT_EQ(received[i], static_cast<int>(i));
}

TEST(LoopRuntime, ExceptionInAHandOverReachesTheCallingThread) {
  TLoopRuntime rt;
  std::atomic<bool> caught{false};
  auto th = rt.StartThread("t", 1ms, [&] {
    try {
      // The throw happens on the window thread and is rethrown here, in the step's own thread.
      rt.InvokeSync([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    return false;
  });
  EXPECT_TRUE(rt.RunUntil([&] { return caught.load(); }, 5s));
  th->Stop();
}

TEST(LoopRuntime, AThrowingStepEndsOnlyItsThread) {
  TLoopRuntime rt;
  // The throw ends the thread: Running turns false while RunUntil keeps the loop going, and the
  // later Stop acts on a thread that has already ended.
  auto th = rt.StartThread("t", 1ms, []() -> bool { throw std::runtime_error("fail"); });
  EXPECT_TRUE(rt.RunUntil([&] { return !th->Running(); }, 5s));
  th->Stop();
}

} // namespace
} // namespace qor
