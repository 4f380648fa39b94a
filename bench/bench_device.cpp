// Round trips of a 16-register read over a pseudo-terminal against a libmodbus RTU
// slave: our master (its listener hands bytes over as they arrive) and a plain
// libmodbus master, one request of each per iteration, so both are measured in the
// same run. Counters: round trips per second of each and their ratio, the mean and
// the median time per round trip, and what our master adds per request over
// libmodbus.
#include "Modbus.h"
#include "libmodbus_slave.h"
#include "loop_runtime.h"
#include "pty_pair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int BenchComNumber = 42;
double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double MedianMs(std::vector<Clock::duration> v) {
  if (v.empty())
    return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return Ms(v[v.size() / 2]);
}

void BM_Read16RoundTrip_OursVsLibmodbus(benchmark::State& state) {
  // Our master on one pty, found through its COM number.
  qor::test::TPtyPair ourLine;
  qor::test::TComLink link(BenchComNumber, ourLine.SlavePath());
  qor::test::TLibmodbusSlave ourPeer(ourLine.Master(), 1);
  qor::TLoopRuntime rt;
  qor::TCustomModbus mb(rt);
  mb.ComPort().Properties().SetPortNum(BenchComNumber);
  Clock::time_point answeredAt{};
  int answers = 0;
  mb.SetOnMBAnswer([&](qor::TCustomModbus&, std::uint8_t, const std::uint8_t*, std::int32_t) {
    answeredAt = Clock::now();
    ++answers;
  });
  mb.MBOpen();

  // A plain libmodbus master on another.
  qor::test::TPtyPair theirLine;
  qor::test::TLibmodbusSlave theirPeer(theirLine.Master(), 1);
  modbus_t* ctx = modbus_new_rtu(theirLine.SlavePath().c_str(), 19200, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 1, 0);
  if (!mb.MBConnected() || modbus_connect(ctx) != 0) {
    state.SkipWithError("cannot open the pseudo-terminals");
    modbus_free(ctx);
    return;
  }
  modbus_flush(ctx);

  Clock::duration ours{}, theirs{};
  std::vector<Clock::duration> oursEach, theirsEach;
  std::uint16_t regs[16];
  for (auto _ : state) {
    const int before = answers;
    const Clock::time_point start = Clock::now();
    if (!mb.MBRegRead(1, 0, 16) || !rt.RunUntil([&] { return answers > before; }, 2s)) {
      state.SkipWithError("our master got no answer");
      break;
    }
    ours += answeredAt - start;
    oursEach.push_back(answeredAt - start);
    // The loop returns at its next pass; let the master settle before the next request.
    rt.RunUntil([&] { return mb.MBStatus() == qor::MB_ST_IDLE; }, 1s);

    const Clock::time_point t0 = Clock::now();
    if (modbus_read_registers(ctx, 0, 16, regs) != 16) {
      state.SkipWithError("libmodbus master got no answer");
      break;
    }
    theirs += Clock::now() - t0;
    theirsEach.push_back(Clock::now() - t0);
  }
  mb.MBClose();
  modbus_close(ctx);
  modbus_free(ctx);

  const auto n = static_cast<double>(state.iterations());
  if (n == 0)
    return;
  const double oursMs = Ms(ours) / n, theirsMs = Ms(theirs) / n;
  state.counters["ours_rt_per_s"] = 1000.0 / oursMs;
  state.counters["libmodbus_rt_per_s"] = 1000.0 / theirsMs;
  state.counters["ratio_ours_to_libmodbus"] = theirsMs / oursMs;
  state.counters["ours_ms"] = oursMs;
  state.counters["libmodbus_ms"] = theirsMs;
  state.counters["added_ms"] = oursMs - theirsMs;
  state.counters["ours_median_ms"] = MedianMs(oursEach);
  state.counters["libmodbus_median_ms"] = MedianMs(theirsEach);
}
BENCHMARK(BM_Read16RoundTrip_OursVsLibmodbus)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
