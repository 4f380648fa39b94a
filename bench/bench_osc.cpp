// Per-frame work of the oscilloscope stream. A frame arrives at most every 100 ms
// (1e8 ns); each of these runs once per frame on the window thread.
#include "dac_calc_module.h"
#include "osc_calc_module.h"
#include "osc_data.h"
#include "tool_accel_calc.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds one frame of `size` samples from a fixed seed (12345), so every call yields the same
// frame; each step of the linear congruential generator wraps mod 2^32 and gives 500 + (x >> 16) %
// 200, a sample in 500..699.
std::unique_ptr<qor::TOscMeasData> NoisyFrame(std::int32_t size) {
  auto f = std::make_unique<qor::TOscMeasData>();
  f->Table.Float[0] = 1000.0f;
  f->Table.Float[5] = 0.34f;
  f->Table.UInt16[7] = 600;
  f->ADC.Size = size;
  std::uint32_t x = 12345;
  for (std::int32_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    f->ADC.Data[i] = static_cast<std::int32_t>(500 + (x >> 16) % 200);
  }
  return f;
}

void BM_OscConvertAndEnvelope(benchmark::State& state) {
  auto f = NoisyFrame(static_cast<std::int32_t>(state.range(0)));
  auto m = std::make_unique<qor::TOscCalcModule>();
  std::uint16_t phase = 0;
  for (auto _ : state) {
    // Cycles the value 0, 1, 2, 3; the 16-bit counter wraps at 65536, a multiple of 4, so the
    // cycle never breaks.
    f->Table.UInt16_ADC[2] = phase++ & 3;
    qor::OscMeasDataConvert(*f);
    m->CalculateOscData(*f);
    benchmark::DoNotOptimize(m->CalcData().ADCAverMax.DataAver[0]);
  }
}
BENCHMARK(BM_OscConvertAndEnvelope)->Arg(200)->Arg(1000);

void BM_OscOffsetCalibration(benchmark::State& state) {
  auto f = NoisyFrame(static_cast<std::int32_t>(state.range(0)));
  // Fixed and converted once before the loop, so only the offset calculation is timed.
  f->Table.UInt16_ADC[2] = 200;
  qor::OscMeasDataConvert(*f);
  auto m = std::make_unique<qor::TOscCalcModule>();
  for (auto _ : state) {
    m->CalculateOscOffsetData(*f);
    benchmark::DoNotOptimize(m->OscADCOffset());
  }
}
BENCHMARK(BM_OscOffsetCalibration)->Arg(200)->Arg(1000);

void BM_DACAccumulationStep(benchmark::State& state) {
  auto f = NoisyFrame(static_cast<std::int32_t>(state.range(0)));
  qor::OscMeasDataConvert(*f);
  auto a = std::make_unique<qor::TADCAverMax>();
  std::int32_t phase = 0;
  for (auto _ : state) {
    // Always a frame past the third, so every sample is averaged into the envelope.
    std::int32_t count = 4;
    f->Conv.ADCStep = phase++ & 3;
    qor::DACAccumulate(*a, count, *f, 10);
    benchmark::DoNotOptimize(a->DataAver[0]);
  }
}
BENCHMARK(BM_DACAccumulationStep)->Arg(200)->Arg(1000);

void BM_AccelUpdate(benchmark::State& state) {
  qor::TAccelCalc a;
  a.SetCalibData({0.01, -0.02, 0.015, 1.0}, {0.001, 0.002, 0.0, 0.5});
  std::int32_t x = 0;
  for (auto _ : state) {
    // Since 7 and 300 share no factor, x visits every value 0..299 once per 300 iterations, so X
    // runs 72..371 and Y runs -40..259.
    x = (x + 7) % 300;
    a.SetData(72 + x, -40 + x, -4096);
    a.Calculate();
    benchmark::DoNotOptimize(a.CursorXY());
  }
}
BENCHMARK(BM_AccelUpdate);

} // namespace
