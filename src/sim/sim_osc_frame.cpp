/*
 * Turns a TSimScene into what the simulated sensor reports. The echo time follows from the level
 * and a temperature-dependent speed, and the echo's height from the gain level. TSimOscGen::Next
 * builds each oscilloscope frame as noise around the ADC bias plus a decaying transmit burst, the
 * echo and its repetition. It then fills the table from the scene and the request and converts the
 * frame. All noise comes from the generator's one seeded engine, so a seed repeats results only if
 * the calls come in the same order.
 */
#include "sim_osc_frame.h"

#include "device_regs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::sim {

namespace {

// Power 0 selects the automatic level 9, power k selects level k-1, and anything beyond the last
// level stays at 19.
std::int32_t GainLevel(std::int32_t power) {
  if (power <= 0)
    return SimAutoGain;
  return std::min(power - 1, SimGainLevels - 1);
}

constexpr double EchoWidth = 14;      // us, of the echo's envelope
constexpr double RepeatShare = 0.3;   // the first repetition against the echo
constexpr double BurstDecay = 30;     // us: the transducer's ring-down after the burst
constexpr double AmplitudeBase = 120; // counts of the echo at gain level 0
constexpr double AmplitudePerLevel = 1.35;
constexpr double SpanAboveBias = SimADCMax - SimADCBias;

double NoiseSigma(std::int32_t gain) {
  return 4.0 + 0.4 * gain;
}

std::int16_t ToInt16(double v) {
  return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

// At 20 degrees this gives 1.38 / 2 = 0.69 mm/us; at the scene's default 21.5 degrees, (1.38 -
// 0.006) / 2 = 0.687.
double SimSpeed(double temperatureC) {
  return (SimSoundSpeed20 + SimSoundSpeedPerDegree * (temperatureC - 20)) / 2;
}

double SimEchoTime(const TSimScene& scene) {
  return scene.LevelMm / SimSpeed(scene.TemperatureC);
}

// The gain multiplies 120 counts by 1.35 per level. Automatic gain (level 9) gives about 1787
// counts, and from level 12 on the height is capped at 4095 - 512 = 3583.
double SimEchoAmplitude(std::int32_t power) {
  return std::min(SpanAboveBias, AmplitudeBase * std::pow(AmplitudePerLevel, GainLevel(power)));
}

double TSimOscGen::Noise(double sigma) {
  std::normal_distribution<double> d(0.0, sigma);
  return d(FRng);
}

TSimAccel TSimOscGen::Accel(const TSimScene& scene) {
  const double gx = std::sin(scene.TiltX * std::numbers::pi / 180);
  const double gy = std::sin(scene.TiltY * std::numbers::pi / 180);
  // The max with 0 keeps rounding from making the square root's argument negative when the X and Y
  // sines together reach 1 g. An upright sensor reads about (0, 0, -4096).
  const double gz = std::sqrt(std::max(0.0, 1 - gx * gx - gy * gy));
  constexpr double sigma = 1.5;
  return TSimAccel{ToInt16(SimAccelPerG * gx + Noise(sigma)),
                   ToInt16(SimAccelPerG * gy + Noise(sigma)),
                   ToInt16(-SimAccelPerG * gz + Noise(sigma))};
}

TOscMeasData TSimOscGen::Next(std::int32_t period, std::int32_t offset, std::int32_t power,
                              std::int32_t dacMode, const TSimScene& scene) {
  // The test uses the count before the increment, so frames 16, 32, 48 and so on (counting from 1)
  // are offset frames.
  const bool offsetFrame = FFrames % SimOffsetFrameEvery == SimOffsetFrameEvery - 1;
  ++FFrames;
  // FOrdinary advances only on ordinary frames, so the phases 0, 1, 2, 3 continue unbroken across
  // an offset frame.
  const std::int32_t phase = offsetFrame ? 0 : static_cast<std::int32_t>(FOrdinary++ % 4);
  const std::int32_t gain = GainLevel(power);
  // A period of 0 would put every sample at one instant; the device samples at 1 us.
  const double step = std::max(period, 1);
  // Times are in microseconds, as echoTime is, so each unit of offset moves the first sample by
  // half a microsecond.
  const double start = offset * 0.5;

  const double speed = SimSpeed(scene.TemperatureC);
  const double echoTime = SimEchoTime(scene);
  const double amplitude = SimEchoAmplitude(power);
  const double burst = std::min(SpanAboveBias, 1500.0 + 120.0 * gain);
  const double sigma = NoiseSigma(gain);

  TOscMeasData frame{};
  for (std::size_t i = 0; i < OSC_REPLY_SAMPLES; ++i) {
    double v = SimADCBias + Noise(sigma);
    if (!offsetFrame) {
      // The phases sample a quarter period apart, so four frames interleave.
      const double t = start + (static_cast<double>(i) + phase / 4.0) * step;
      if (t >= 0)
        v += burst * std::exp(-t / BurstDecay);
      const double e1 = (t - echoTime) / EchoWidth;
      const double e2 = (t - 2 * echoTime) / (1.3 * EchoWidth);
      v += amplitude * std::exp(-e1 * e1) + RepeatShare * amplitude * std::exp(-e2 * e2);
    }
    // Samples are clamped to the 12-bit range 0 .. 4095.
    frame.ADC.Data[i] = static_cast<std::int32_t>(std::clamp(std::lround(v), 0L, long{SimADCMax}));
  }
  frame.ADC.Size = static_cast<std::int32_t>(OSC_REPLY_SAMPLES);

  TOscMeasDataTable& t = frame.Table;
  const double temperature = scene.TemperatureC + Noise(0.02);
  t.Float[0] = static_cast<float>(2 * echoTime + Noise(0.05)); // the frame carries it doubled
  t.Float[1] = static_cast<float>(temperature);
  t.Float[2] = static_cast<float>(scene.LevelMm);
  t.Float[3] = static_cast<float>(std::clamp(94.0 + Noise(0.5), 0.0, 100.0));
  t.Float[4] = static_cast<float>(scene.LevelMm * SimTankArea);
  t.Float[5] = static_cast<float>(2 * speed); // doubled as well
  t.Float[6] = static_cast<float>(scene.LevelMm + Noise(0.05));
  t.Float[7] = static_cast<float>(0.1 + std::abs(Noise(0.2)));

  // The echo's sample position: 250 mm at 21.5 degrees gives about 364 us, which is index 182 with
  // start 0 and step 2. It is clamped to the 200 samples, 0 .. 199.
  const double echoIndex = (echoTime - start) / step;
  t.UInt16[0] = static_cast<std::uint16_t>(std::clamp(std::lround(echoIndex), 0L, 199L)); // mz
  t.UInt16[1] = 8;                                          // np: pulses of the burst
  t.UInt16[2] = static_cast<std::uint16_t>(gain);           // Co: the gain level used
  t.UInt16[3] = 1;                                          // N_imp1
  t.UInt16[4] = 25;                                         // Gen_Per
  t.UInt16[5] = static_cast<std::uint16_t>(dacMode & 0xFF); // echoed DAC mode
  t.UInt16[6] = SimFuelType;
  t.UInt16[7] = SimCompLevel;

  const TSimAccel a = Accel(scene);
  t.Int16[0] = a.X;
  t.Int16[1] = a.Y;
  t.Int16[2] = a.Z;

  t.UInt16_ADC[0] = static_cast<std::uint16_t>(offset);
  t.UInt16_ADC[1] = static_cast<std::uint16_t>(period);
  t.UInt16_ADC[2] = static_cast<std::uint16_t>(offsetFrame ? OscOffsetFrameStep : phase);

  OscMeasDataConvert(frame);
  return frame;
}

} // namespace qor::sim
