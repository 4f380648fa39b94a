// Function 100 of the simulated sensor: the reply's size and layout, the phases in
// turn with an ADC-offset frame every 16th, a plausible envelope, the frame table and
// the accelerometer readings of the tilt.
#include "sensor_sim.h"
#include "sim_osc_frame.h"
#include "sim_test_frames.h"
#include "tool_accel_calc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace qor::sim {
namespace {

using test::Bytes;

// A simulator already in the oscilloscope mode.
std::unique_ptr<TSensorSim> OscSim(TSimScene scene = {}) {
  TSimConfig c;
  c.Scene = scene;
  c.Seed = 3;
  auto sim = std::make_unique<TSensorSim>(c, nullptr, TSteadyTime{});
  sim->Receive(test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Osc_Start)),
               TSteadyTime{});
  return sim;
}

TOscMeasData Frame(TSensorSim& sim, const Bytes& request) {
  const auto ex = sim.Receive(request, TSteadyTime{});
  TOscMeasData frame{};
  EXPECT_EQ(ex.size(), 1u);
  if (ex.empty())
    return frame;
  const Bytes& reply = ex[0].Reply;
  EXPECT_EQ(reply.size(), 464u);
  EXPECT_EQ(reply[0], 1);
  EXPECT_EQ(reply[1], 100);
  EXPECT_TRUE(test::CRCGood(reply));
  EXPECT_EQ(Osc_Reply_Decode(std::span(reply).subspan(2, OSC_REPLY_SIZE), frame), br_Ok);
  return frame;
}

TEST(SimOscFrame, PhasesInTurnAndAnOffsetFrameEvery16th) {
  auto sim = OscSim();
  std::vector<std::int32_t> steps;
  for (int i = 0; i < 48; ++i) {
    const TOscMeasData f = Frame(*sim, test::OscReq(4, 300, 5, 1));
    ASSERT_EQ(f.ADC.Size, 200);
    // The request comes back in the frame.
    EXPECT_EQ(f.Conv.ADCOffset, 300);
    EXPECT_EQ(f.Conv.ADCSample, 4);
    steps.push_back(f.Conv.ADCStep);
  }
  std::vector<std::int32_t> want;
  std::int32_t phase = 0;
  for (int i = 0; i < 48; ++i)
    want.push_back(i % 16 == 15 ? OscOffsetFrameStep : phase++ % 4);
  EXPECT_EQ(steps, want);
}

TEST(SimOscFrame, FrameTableHoldsTheSceneAsTheFrameDefinesIt) {
  TSimScene scene;
  scene.LevelMm = 420;
  auto sim = OscSim(scene);
  const TOscMeasData f = Frame(*sim, test::OscReq(4, 0, 0));
  const double time = SimEchoTime(scene);
  const double speed = SimSpeed(scene.TemperatureC);
  // Time and speed travel doubled; the conversion halves them.
  EXPECT_NEAR(f.Table.Float[0], 2 * time, 0.5);
  EXPECT_NEAR(f.Table.Float[5], 2 * speed, 1e-5);
  EXPECT_NEAR(f.Conv.Time, time, 0.25);
  EXPECT_NEAR(f.Conv.Distance60s, 420, 0.5);
  EXPECT_NEAR(f.Conv.Distance10s, 420, 0.5);
  EXPECT_NEAR(f.Conv.Temperature, 21.5, 0.2);
  EXPECT_GT(f.Conv.Quality, 80);
  EXPECT_LE(f.Conv.Quality, 100);
  EXPECT_GT(f.Conv.Fluctuation, 0);
  EXPECT_LT(f.Conv.Fluctuation, 2);
  EXPECT_EQ(f.Conv.CompLevel, SimCompLevel);
  EXPECT_EQ(f.Conv.FuelType, SimFuelType);
}

// Index and value of the largest sample from index `from` on.
std::pair<std::size_t, std::int32_t> Peak(const TOscMeasData& f, std::size_t from) {
  const auto it = std::max_element(f.ADC.Data + from, f.ADC.Data + f.ADC.Size);
  return {static_cast<std::size_t>(it - f.ADC.Data), *it};
}

TEST(SimOscFrame, EnvelopeHasBurstEchoAtTheLevelAndAGainThatRaisesIt) {
  TSimScene scene;
  scene.LevelMm = 250;
  const double echoIndex = SimEchoTime(scene) / 4; // period 4 us, offset 0
  auto sim = OscSim(scene);
  const TOscMeasData low = Frame(*sim, test::OscReq(4, 0, 4));
  const TOscMeasData high = Frame(*sim, test::OscReq(4, 0, 9));
  // The transmit burst at the start of the record.
  EXPECT_GT(low.ADC.Data[0], SimADCBias + 1000);
  // The echo where the level puts it, higher with more gain.
  const auto [lowAt, lowPeak] = Peak(low, 40);
  const auto [highAt, highPeak] = Peak(high, 40);
  EXPECT_NEAR(static_cast<double>(lowAt), echoIndex, 2);
  EXPECT_NEAR(static_cast<double>(highAt), echoIndex, 2);
  EXPECT_GT(highPeak, lowPeak + 300);
  // The noise floor away from burst and echo.
  const std::int32_t floor = low.ADC.Data[60];
  EXPECT_NEAR(floor, SimADCBias, 40);
  // Every sample within the 12-bit converter.
  for (int i = 0; i < 200; ++i) {
    EXPECT_GE(high.ADC.Data[i], 0);
    EXPECT_LE(high.ADC.Data[i], SimADCMax);
  }

  // The echo follows the level: a record that starts later finds it again.
  TSimScene deeper = scene;
  deeper.LevelMm = 500;
  auto sim2 = OscSim(deeper);
  const TOscMeasData far = Frame(*sim2, test::OscReq(4, 1000, 0));
  const double farIndex = (SimEchoTime(deeper) - 500) / 4;
  EXPECT_NEAR(static_cast<double>(Peak(far, 0).first), farIndex, 2);
}

TEST(SimOscFrame, PhasesSampleAQuarterPeriodApartAndOffsetFramesAreNoise) {
  // At a long period the echo's samples differ from phase to phase.
  auto sim = OscSim();
  std::vector<TOscMeasData> frames;
  for (int i = 0; i < 16; ++i)
    frames.push_back(Frame(*sim, test::OscReq(20, 0, 0)));
  const std::size_t at = Peak(frames[0], 10).first;
  std::vector<std::int32_t> atPeak;
  for (int p = 0; p < 4; ++p)
    atPeak.push_back(frames[static_cast<std::size_t>(p)].ADC.Data[at]);
  EXPECT_GT(*std::max_element(atPeak.begin(), atPeak.end()) -
                *std::min_element(atPeak.begin(), atPeak.end()),
            100);

  const TOscMeasData& noise = frames[15];
  ASSERT_EQ(noise.Conv.ADCStep, OscOffsetFrameStep);
  const auto [lo, hi] = std::minmax_element(noise.ADC.Data, noise.ADC.Data + 200);
  EXPECT_LT(*hi - *lo, 120);
  const double mean = std::accumulate(noise.ADC.Data, noise.ADC.Data + 200, 0.0) / 200;
  EXPECT_NEAR(mean, SimADCBias, 5);
}

TEST(SimOscFrame, AccelerometerReadingsGiveTheTilt) {
  struct Row {
    double X, Y;
  };
  for (const Row r : {Row{0, 0}, Row{5, -3}, Row{-30, 20}, Row{60, 0}}) {
    SCOPED_TRACE(testing::Message() << r.X << "," << r.Y);
    TSimScene scene;
    scene.TiltX = r.X;
    scene.TiltY = r.Y;
    auto sim = OscSim(scene);
    const TOscMeasData f = Frame(*sim, test::OscReq(4, 0, 0));
    TAccelCalc calc;
    calc.SetData(f.Conv.IncX, f.Conv.IncY, f.Conv.IncZ);
    calc.Calculate();
    EXPECT_NEAR(calc.AngleX(), r.X, 0.2);
    EXPECT_NEAR(calc.AngleY(), r.Y, 0.2);
    // Upright: Z carries the rest of 1 g, negative.
    EXPECT_LT(f.Conv.IncZ, 0);
  }
}

} // namespace
} // namespace qor::sim
