// The oscilloscope reply on both sides of the line, once per frame: the utility decodes
// each 460-byte payload into a frame (with its conversion), the simulated sensor
// encodes one. A frame arrives at most every 100 ms (1e8 ns).
#include "device_regs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

std::array<std::uint8_t, qor::OSC_REPLY_SIZE> NoisyPayload() {
  std::array<std::uint8_t, qor::OSC_REPLY_SIZE> p{};
  std::uint32_t x = 12345;
  for (auto& b : p) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return p;
}

void BM_OscReplyDecode(benchmark::State& state) {
  const auto payload = NoisyPayload();
  auto frame = std::make_unique<qor::TOscMeasData>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::Osc_Reply_Decode(payload, *frame));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * qor::OSC_REPLY_SIZE);
}
BENCHMARK(BM_OscReplyDecode);

void BM_OscReplyEncode(benchmark::State& state) {
  const auto payload = NoisyPayload();
  auto frame = std::make_unique<qor::TOscMeasData>();
  qor::Osc_Reply_Decode(payload, *frame);
  for (auto _ : state) {
    auto block = qor::Osc_Reply_Block(*frame);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * qor::OSC_REPLY_SIZE);
}
BENCHMARK(BM_OscReplyEncode);

} // namespace
