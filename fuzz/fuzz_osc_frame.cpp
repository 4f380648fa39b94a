// Arbitrary oscilloscope frames through every calculation that consumes them: the
// conversion, the envelope and offset calibration, the display arithmetic, the DAC
// calculation (its arithmetic and the module in its accumulation step) and the
// accelerometer. Input: the 60-byte value table, then the sample count, comparator
// level and phase as raw int32 (overriding the converted ones), then int32 samples.
#include "dac_calc_module.h"
#include "manual_runtime.h"
#include "osc_calc_module.h"
#include "tool_accel_calc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

template <typename T> bool Take(const std::uint8_t*& data, std::size_t& size, T& out) {
  if (size < sizeof(T))
    return false;
  std::memcpy(&out, data, sizeof(T));
  data += sizeof(T);
  size -= sizeof(T);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  auto f = std::make_unique<TOscMeasData>();
  Take(data, size, f->Table);
  OscMeasDataConvert(*f);
  f->ADC.Size = 200;
  Take(data, size, f->ADC.Size);
  Take(data, size, f->Conv.CompLevel);
  Take(data, size, f->Conv.ADCStep);
  for (std::size_t i = 0; i < OscADCMax && Take(data, size, f->ADC.Data[i]); ++i) {
  }

  auto calc = std::make_unique<TOscCalcModule>();
  calc->CalculateOscData(*f);
  calc->CalculateOscOffsetData(*f);
  const TOscControlData ctr{0, f->Conv.ADCSample, f->Conv.ADCOffset};
  TOscAxisState axis;
  axis.OrdinaryFrame(*f);
  axis.Zoom = f->Conv.ADCStep;
  volatile double sink = axis.TimeSpan(ctr).Max + axis.DistanceSpan(ctr).Max;
  for (std::int32_t i = 0; i < 1000; i += 97)
    sink = OscRawPoint(ctr, *f, i, calc->OscADCOffset()).Y +
           OscEnvelopePoint(ctr, calc->CalcData().ADCAverMax, i).Y;
  sink = DACPointFromTime(f->Table.Float[0], static_cast<std::uint8_t>(f->Conv.ADCSample))
             .value_or(0) +
         DACLowLevelFromSignal(f->Table.Float[1]);
  (void)sink;

  // The DAC arithmetic on whatever the frame holds, with odd parameters.
  auto a = std::make_unique<TADCAverMax>();
  auto curve = std::make_unique<TGraphOsc>();
  std::int32_t count = 0;
  for (int k = 0; k < 8; ++k) {
    f->Conv.ADCStep = k & 3;
    DACAccumulate(*a, count, *f, f->Table.UInt16[0] % 12);
  }
  DACNoiseSpan(*a);
  DACReduce(*a, f->Table.UInt16[1] % 1100, *curve);
  const std::int32_t low = f->Conv.CompLevel;
  if (DACCrossing(*curve, low)) {
    DACApproximate(*curve, low, f->Table.UInt16[2] % 10);
    DACValidate(*curve);
  }

  // The module in its accumulation step: every frame is either taken or refused.
  TManualRuntime rt;
  auto dac = std::make_unique<TDACCalcModule>(rt);
  TDACCalcParam p;
  p.PowerCount = 1;
  p.LowLevel = low;
  dac->SetCalcParam(p);
  dac->Start(1);
  rt.Advance(TMillis(1100));
  for (int k = 0; k < 8 && dac->WorkFlag(); ++k) {
    f->Conv.ADCStep = k & 3;
    dac->AddInData(*f);
  }

  TAccelCalc accel;
  accel.SetCalibData({f->Table.Float[2], f->Table.Float[4], 0, f->Table.Float[6]},
                     {f->Table.Float[7], 0, f->Table.Float[3], f->Table.Float[5]});
  accel.SetData(f->Conv.IncX, f->Conv.IncY, f->Conv.IncZ);
  accel.Calculate();
  return 0;
}
