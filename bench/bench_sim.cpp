// The simulated sensor's side of the oscilloscope stream: one function-100 request in,
// one 464-byte frame out (envelope, table, accelerometer, encoding, CRC). The utility
// asks for a frame at most every 100 ms (1e8 ns); a configuration read is 25 requests.
#include "frame_crc.h"
#include "sensor_sim.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qor;
using namespace qor::sim;

std::vector<std::uint8_t> Framed(std::vector<std::uint8_t> b) {
  const std::uint16_t crc = Crc16Modbus(b);
  b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  b.push_back(static_cast<std::uint8_t>(crc >> 8));
  return b;
}

void BM_SimOscExchange(benchmark::State& state) {
  TSimConfig config;
  config.Seed = 1;
  TSensorSim sim(config, nullptr, TSteadyTime{});
  sim.Receive(Framed({1, 6, 0, 7, 4, 0}), TSteadyTime{});
  const auto request = Framed({1, 100, 4, 0, 0, 0, 0});
  for (auto _ : state) {
    auto ex = sim.Receive(request, TSteadyTime{});
    benchmark::DoNotOptimize(ex);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 464);
}
BENCHMARK(BM_SimOscExchange);

void BM_SimPageRead(benchmark::State& state) {
  TSimConfig config;
  TSensorSim sim(config, nullptr, TSteadyTime{});
  const auto request = Framed({1, 3, 0x1F, 0x40, 0, 32}); // page 0 at register 8000
  for (auto _ : state) {
    auto ex = sim.Receive(request, TSteadyTime{});
    benchmark::DoNotOptimize(ex);
  }
}
BENCHMARK(BM_SimPageRead);

} // namespace
