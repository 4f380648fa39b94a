// Text lookups happen on every window refresh; timers on every step of a device
// operation.
#include "lang_module.h"
#include "manual_runtime.h"
#include "sensor_unit_lang.h"

#include <benchmark/benchmark.h>

namespace {

// Each iteration builds a fresh module and fills it, so the figure includes construction as well
// as the fill.
void BM_LangFillModule(benchmark::State& state) {
  for (auto _ : state) {
    qor::TLangModule m;
    qor::FillLangModule(m, qor::SensorUnitLang());
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LangFillModule);

// The module is filled once outside the loop and a language is chosen, so only the lookup of one
// key is timed.
void BM_LangGetStr(benchmark::State& state) {
  qor::TLangModule m;
  qor::FillLangModule(m, qor::SensorUnitLang());
  m.SetLangByCode(1);
  for (auto _ : state)
    benchmark::DoNotOptimize(m.GetStr("STR_PCSF_BTN_OK"));
}
BENCHMARK(BM_LangGetStr);

// Each iteration builds a new runtime and advances its manual clock by one second, which spans ten
// 100 ms timer intervals and forty 25 ms listener periods.
void BM_ManualRuntimeSecondOfTimers(benchmark::State& state) {
  for (auto _ : state) {
    qor::TManualRuntime rt;
    int ticks = 0;
    auto step = rt.CreateTimer();
    step->SetInterval(std::chrono::milliseconds(100));
    step->SetOnTimer([&] { ++ticks; });
    step->Start();
    auto listener = rt.StartThread("listener", std::chrono::milliseconds(25), [] { return true; });
    rt.Advance(std::chrono::seconds(1));
    benchmark::DoNotOptimize(ticks);
  }
}
BENCHMARK(BM_ManualRuntimeSecondOfTimers);

} // namespace
