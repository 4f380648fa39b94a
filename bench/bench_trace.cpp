// What the frame observer costs: one 16-register read and its reply through the Modbus
// master over the in-memory device on the manual clock, without an observer, with one
// that does nothing, with qorctl's statistics (--stats) and with the whole trace
// written to memory (--trace). Counters: time per frame (two frames per round trip).
#include "Modbus.h"
#include "fake_serial_port.h"
#include "frame_crc.h"
#include "manual_runtime.h"
#include "qorctl_trace.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

struct TNullObserver final : qor::IMBObserver {
  void OnMBFrame(const qor::TMBFrameEvent&) override {}
};

enum TVariant { vNone, vNull, vStats, vTrace };

void BM_ObserverPerFrame(benchmark::State& state) {
  qor::TManualRuntime rt;
  auto dev = std::make_shared<qor::test::TFakeSerialState>();
  qor::test::TBytes reply{0x01, 0x03, 32};
  reply.resize(35, 0x5A);
  qor::AppendCrc16(reply);
  dev->OnWrite = [&](const qor::test::TBytes&) { dev->Feed(reply); };
  qor::TCustomModbus mb(rt, std::make_unique<qor::test::TFakeSerialPort>(dev));
  std::size_t written = 0;
  TNullObserver null;
  qor::cli::TLineTrace stats(rt.Now());
  qor::cli::TLineTrace trace(rt.Now(), [&](std::string_view text) {
    written += text.size();
    return std::error_code();
  });
  switch (static_cast<TVariant>(state.range(0))) {
  case vNone:
    break;
  case vNull:
    mb.SetMBObserver(&null);
    break;
  case vStats:
    mb.SetMBObserver(&stats);
    break;
  case vTrace:
    mb.SetMBObserver(&trace);
    break;
  }
  std::int64_t answers = 0;
  mb.SetOnMBAnswer(
      [&](qor::TCustomModbus&, std::uint8_t, const std::uint8_t*, std::int32_t) { ++answers; });
  mb.MBOpen();
  for (auto _ : state) {
    mb.MBRegRead(1, 0, 16);
    // One listener poll delivers the reply.
    rt.Advance(25ms);
  }
  mb.SetMBObserver(nullptr);
  if (answers != static_cast<std::int64_t>(state.iterations()))
    state.SkipWithError("a request went unanswered");
  state.counters["per_frame"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["trace_bytes_per_frame"] =
      static_cast<double>(written) / (2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ObserverPerFrame)
    ->ArgName("none0_null1_stats2_trace3")
    ->DenseRange(vNone, vTrace)
    ->Unit(benchmark::kMicrosecond);

} // namespace
