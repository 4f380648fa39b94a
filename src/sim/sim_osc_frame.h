// What the simulated sensor "measures": the scene (level, temperature, tilt) turned
// into the values of the data block, the accelerometer's raw readings and the
// oscilloscope frames of function 100. The numbers are plausible, not a model of a
// particular tank: a bottom-mounted sensor measuring through a fuel whose speed of
// sound falls with temperature, an envelope with a transmit burst, an echo at the
// level's time and its first repetition, and a noise floor.
#pragma once

#include "osc_data.h"

#include <cstdint>
#include <random>

namespace qor::sim {

struct TSimScene {
  double LevelMm = 250;
  double TemperatureC = 21.5;
  double TiltX = 0; // degrees
  double TiltY = 0;
};

// Fixed properties of the simulated sensor.
inline constexpr double SimSoundSpeed20 = 1.38;          // mm/us in the fuel at 20 degrees
inline constexpr double SimSoundSpeedPerDegree = -0.004; // mm/us per degree
inline constexpr double SimTankArea = 0.2;               // litres per millimetre of level
inline constexpr std::int32_t SimAccelPerG = 4096;       // counts of 1 g (8 g over 16 bits)
inline constexpr std::uint16_t SimADCBias = 512;         // the noise floor's mean, counts
inline constexpr std::uint16_t SimCompLevel = 600;       // comparator level, counts
inline constexpr std::uint16_t SimADCMax = 4095;         // 12-bit converter
inline constexpr std::int32_t SimGainLevels = 20;
inline constexpr std::int32_t SimAutoGain = 9; // the level that automatic amplification picks
inline constexpr std::uint8_t SimFuelType = 1;
// Every this many frames one is an ADC-offset (noise) frame.
inline constexpr std::uint32_t SimOffsetFrameEvery = 16;

// Distance per microsecond of echo time (half the speed of sound: there and back).
double SimSpeed(double temperatureC);
// Echo time in microseconds for the level.
double SimEchoTime(const TSimScene& scene);
// Amplitude of the echo in counts above the noise floor, for an amplification level
// (0 = automatic, k >= 1 = gain level k-1); grows with the gain up to the converter's
// limit.
double SimEchoAmplitude(std::int32_t power);

struct TSimAccel {
  std::int16_t X = 0, Y = 0, Z = 0;
};

class TSimOscGen {
public:
  explicit TSimOscGen(std::uint64_t seed) : FRng(seed) {}

  // The accelerometer's raw readings for the tilt, with a little noise: X and Y carry
  // the sines of the tilt, Z the rest of 1 g, negative when the sensor stands upright.
  TSimAccel Accel(const TSimScene& scene);

  // The next frame for the request's period, offset, amplification and DAC mode. The
  // ordinary frames take the four sampling phases in turn; every 16th frame is an
  // ADC-offset frame (noise only, ADCStep 200). Table and the first 200 samples are
  // filled, Conv is converted from the table.
  TOscMeasData Next(std::int32_t period, std::int32_t offset, std::int32_t power,
                    std::int32_t dacMode, const TSimScene& scene);

  std::uint32_t FrameCount() const { return FFrames; }

private:
  double Noise(double sigma);

  std::mt19937_64 FRng;
  std::uint32_t FFrames = 0;   // frames made
  std::uint32_t FOrdinary = 0; // ordinary frames made (their phase counter)
};

} // namespace qor::sim
