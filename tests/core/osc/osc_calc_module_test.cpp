// The envelope, the ADC-offset calibration and the display arithmetic.
#include "osc_calc_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace qor {
namespace {

// Builds one measurement frame: the phase goes into ADCStep, and the samples are copied into the
// ADC record with Size set to their count. The caller keeps the samples within the record's
// capacity, because the copy does not check it.
std::unique_ptr<TOscMeasData> Frame(int phase, int compLevel, std::vector<std::int32_t> samples) {
  auto d = std::make_unique<TOscMeasData>();
  d->Conv.ADCStep = phase;
  d->Conv.CompLevel = compLevel;
  d->ADC.Size = static_cast<std::int32_t>(samples.size());
  std::copy(samples.begin(), samples.end(), d->ADC.Data);
  return d;
}

class OscCalcModuleTest : public ::testing::Test {
protected:
  std::unique_ptr<TOscCalcModule> m = std::make_unique<TOscCalcModule>();
  // Reads the envelope that CalculateOscData keeps in the module between calls.
  const TADCAverMax& A() const { return m->CalcData().ADCAverMax; }
};

// Data[i] holds one cell per phase 0 to 3, and DataAver[i] is the largest of those four cells. For
// index 1 the cells are 90, 20, 80 and 2, so DataAver[1] is 90.
TEST_F(OscCalcModuleTest, FourPhasesFillTheirCellsAndAFifthReplacesOnlyItsOwn) {
  EXPECT_EQ(m->OscADCOffset(), 500);
  // With CompLevel 500 and the offset 500 a sample is stored as itself.
  m->CalculateOscData(*Frame(0, 500, {10, 90, 30}));
  m->CalculateOscData(*Frame(1, 500, {40, 20, 60}));
  m->CalculateOscData(*Frame(2, 500, {70, 80, 5}));
  m->CalculateOscData(*Frame(3, 500, {1, 2, 3}));
  EXPECT_EQ(A().Size, 3);
  EXPECT_EQ(std::vector<std::int32_t>(A().Data[1], A().Data[1] + 4),
            (std::vector<std::int32_t>{90, 20, 80, 2}));
  EXPECT_EQ(std::vector<std::int32_t>(A().DataAver, A().DataAver + 3),
            (std::vector<std::int32_t>{70, 90, 60}));

  // A second phase-1 frame overwrites only the phase-1 cells. Index 0 then holds 10, 100, 70 and
  // 1, so its maximum rises to 100, while index 2 falls from 60 to 30.
  m->CalculateOscData(*Frame(1, 500, {100, 0, 0}));
  EXPECT_EQ(std::vector<std::int32_t>(A().Data[0], A().Data[0] + 4),
            (std::vector<std::int32_t>{10, 100, 70, 1}));
  EXPECT_EQ(std::vector<std::int32_t>(A().DataAver, A().DataAver + 3),
            (std::vector<std::int32_t>{100, 90, 30}));
  EXPECT_EQ(A().AverCount, 0);
}

// The stored value is sample minus CompLevel plus the offset: 600 - 600 + 500 = 500. At 165/2048
// per count, 500 counts give 40.283203125.
TEST_F(OscCalcModuleTest, SampleIsCorrectedByComparatorAndOffset) {
  m->CalculateOscData(*Frame(2, 600, {600}));
  EXPECT_EQ(A().DataAver[0], 500);
  EXPECT_EQ(OscCountsToSignal(A().DataAver[0]), 40.283203125);
}

// Phases 4 and above and negative phases are ignored, so the phase-0 frame stays intact: Size 2,
// DataAver[0] 10, and DataAver[2] still 0.
TEST_F(OscCalcModuleTest, FramesOutsideThePhaseCellsChangeNothing) {
  m->CalculateOscData(*Frame(0, 500, {10, 20}));
  for (int phase : {4, 199, 200, 65535, -1}) {
    SCOPED_TRACE(phase);
    m->CalculateOscData(*Frame(phase, 0, {999, 999, 999}));
    EXPECT_EQ(A().Size, 2);
    EXPECT_EQ(A().DataAver[0], 10);
    EXPECT_EQ(A().DataAver[2], 0);
  }
}

// A Size above the record is clamped to 1000 and a negative Size to 0. Here 2000000000 -
// (-2000000000) + 500 does not fit in int32, so the result is clamped to the maximum.
TEST_F(OscCalcModuleTest, SampleCountIsHeldToTheRecord) {
  auto d = Frame(0, 500, {});
  d->ADC.Size = 5000;
  d->ADC.Data[999] = 42;
  m->CalculateOscData(*d);
  EXPECT_EQ(A().Size, 1000);
  EXPECT_EQ(A().DataAver[999], 42);
  d->ADC.Size = -3;
  m->CalculateOscData(*d);
  EXPECT_EQ(A().Size, 0);
  // Values no device sends saturate instead of wrapping.
  auto big = Frame(0, -2000000000, {2000000000});
  m->CalculateOscData(*big);
  EXPECT_EQ(A().DataAver[0], std::numeric_limits<std::int32_t>::max());
}

// The offset is the rounded three-sigma term plus CompLevel minus the rounded mean, with halves
// going to the even number. For the first row that gives 0 + 650 - 700 = -50. The calibration
// frames use phase 200, which CalculateOscData ignores.
TEST_F(OscCalcModuleTest, OffsetCalibration) {
  struct Row {
    const char* name;
    int compLevel;
    std::vector<std::int32_t> samples;
    std::int32_t offset;
  };
  const std::vector<Row> rows{
      {"constant noise: sigma 0", 650, std::vector<std::int32_t>(200, 700), -50},
      {"mean 200.5 rounds to the even 200, 3 sigma 2.12 to 2", 0, {200, 201}, 2 - 200},
      {"sigma 1", 100, {0, 2}, 3 + 100 - 1},
      {"3 sigma exactly 1.5 rounds to 2", 10, {0, 0, 0, 1}, 2 + 10 - 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TOscCalcModule mod;
    mod.CalculateOscOffsetData(*Frame(200, r.compLevel, r.samples));
    EXPECT_EQ(mod.OscADCOffset(), r.offset);
    // A noise frame without samples leaves the offset as it was.
    mod.CalculateOscOffsetData(*Frame(200, 0, {}));
    EXPECT_EQ(mod.OscADCOffset(), r.offset);
  }
}

// OscSignalToCounts divides by OscAmplScale and rounds halves to the even number, so 0.5 gives 0,
// 1.5 gives 2 and -2.5 gives -2. NaN gives 0.
TEST(OscDisplay, AmplitudeScaleAndItsInverse) {
  EXPECT_EQ(OscCountsToSignal(2048), 165.0);
  struct Row {
    double y;
    std::int32_t counts;
  };
  const Row rows[] = {{165.0, 2048},           {40.283203125, 500},       {0.5 * OscAmplScale, 0},
                      {1.5 * OscAmplScale, 2}, {-2.5 * OscAmplScale, -2}, {0.6 * OscAmplScale, 1},
                      {std::nan(""), 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.y);
    EXPECT_EQ(OscSignalToCounts(r.y), r.counts);
  }
}

// The start is the third value times 0.5, here 3.5 us. Each sample adds the second value, so
// sample 4 lies at 3.5 + 4 * 10 = 43.5. The optional factor scales the whole time.
TEST(OscDisplay, SampleTimesPointsAndVisibleSpan) {
  const TOscControlData ctr{0, 10, 7}; // record starts at 3.5 us
  EXPECT_EQ(OscSampleTime(ctr, 0), 3.5);
  EXPECT_EQ(OscSampleTime(ctr, 4), 43.5);
  EXPECT_EQ(OscSampleTime(ctr, 4, 0.17), 43.5 * 0.17);

  auto a = std::make_unique<TADCAverMax>();
  a->DataAver[4] = 2048;
  EXPECT_EQ(OscEnvelopePoint(ctr, *a, 4), (TOscPoint{43.5, 165.0}));

  // Sample 600 with CompLevel 600 and the default offset 500 becomes 500 counts, at time 3.5 + 10
  // = 13.5.
  auto f = Frame(0, 600, {0, 600});
  EXPECT_EQ(OscRawPoint(ctr, *f, 1, 500), (TOscPoint{13.5, 40.283203125}));

  auto g = std::make_unique<TGraphOsc>();
  g->Offset = 4000;
  g->Sample = 2;
  g->Data[1] = {5, 1000};
  EXPECT_EQ(OscGraphPoint(*g, 1), (TOscPoint{2010.0, 1000 * OscAmplScale}));

  struct Row {
    TOscControlData ctr;
    std::int32_t samples, zoom;
    double k;
    TOscSpan span;
  };
  // The span starts at the record start times k. Its width is the sample count divided by zoom
  // (truncated), times the step, times k. For the third row, 201 / 2 = 100 samples give 4 + 100 *
  // 3 = 304.
  const Row rows[] = {
      {{0, 10, 0}, 200, 4, 1.0, {0, 500}},   {{0, 10, 0}, 200, 1, 1.0, {0, 2000}},
      {{0, 3, 8}, 201, 2, 1.0, {4, 304}},    // 100 samples: truncated
      {{0, 10, 0}, 200, 0, 1.0, {0, 2000}},  // no zoom counts as 1
      {{0, 2, 100}, 200, 1, 0.5, {25, 225}}, // distance axis at 0.5 mm/us
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.samples);
    EXPECT_EQ(OscVisibleSpan(r.ctr, r.samples, r.zoom, r.k), r.span);
  }
}

// Before any ordinary frame, both spans act as 200 samples with distance equal to time. After the
// frame, 100 samples at zoom 2 give 500 us, and at Speed 0.5 they give 250.
TEST(OscDisplay, AxisStateFollowsTheLatestOrdinaryFrame) {
  TOscAxisState s;
  const TOscControlData ctr{0, 10, 0};
  EXPECT_EQ(s.TimeSpan(ctr), (TOscSpan{0, 2000}));
  EXPECT_EQ(s.DistanceSpan(ctr), (TOscSpan{0, 2000}));
  auto f = Frame(0, 0, std::vector<std::int32_t>(100, 0));
  f->Conv.Speed = 0.5f;
  s.OrdinaryFrame(*f);
  s.Zoom = 2;
  EXPECT_EQ(s.TimeSpan(ctr), (TOscSpan{0, 500}));
  EXPECT_EQ(s.DistanceSpan(ctr), (TOscSpan{0, 250}));
}

// The x value is Step times Points_X, here 10 * 25 = 250, and y is Points_Y in display units.
// Points at or beyond PointsCount, and characteristics from index 10 up, yield nothing.
TEST(DACDisplay, PointsOfACharacteristic) {
  TDACPData d;
  d.PointsCount = 2;
  d.Data_X[3].Step = 10;
  d.Data_X[3].Points_X[1] = 25;
  d.Points_Y[1] = 1524;
  d.LowLevel = 500;
  EXPECT_EQ(DACCharactPoint(d, 3, 1), (TOscPoint{250.0, 1524 * OscAmplScale}));
  EXPECT_EQ(DACLowLevelSignal(d), 40.283203125);
  EXPECT_FALSE(DACCharactPoint(d, 3, 2));  // not in use
  EXPECT_FALSE(DACCharactPoint(d, 10, 0)); // only ten characteristics
  // PointsCount is capped at seven points, so index 6 is valid and index 7 is not.
  d.PointsCount = 200;
  EXPECT_TRUE(DACCharactPoint(d, 0, 6));
  EXPECT_FALSE(DACCharactPoint(d, 0, 7));
  EXPECT_EQ(DACPointTimeMax(10), 2500.0);
}

TEST(DACDisplay, PointsAndLowLevelBackFromTheDisplay) {
  struct PointRow {
    double x;
    std::uint8_t step;
    std::optional<std::uint8_t> stored;
  };
  // The time is divided by the step, rounded with halves to even (25 gives 2, 35 gives 4) and
  // clamped to 0..250. A zero step or NaN yields nothing.
  const PointRow points[] = {
      {2600, 10, 250},
      {-3, 10, 0},
      {25, 10, 2},
      {35, 10, 4},
      {2500, 10, 250},
      {100, 0, std::nullopt},
      {std::nan(""), 10, std::nullopt},
      {1e300, 1, 250},
  };
  for (const PointRow& r : points) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(DACPointFromTime(r.x, r.step), r.stored);
  }
  struct LevelRow {
    double y;
    std::uint16_t stored;
  };
  // Signals convert to counts clamped to 0..2047, and NaN gives 0.
  const LevelRow levels[] = {{165.0, 2047}, {0.0, 0},    {40.283203125, 500},
                             {-3.0, 0},     {1e9, 2047}, {std::nan(""), 0}};
  for (const LevelRow& r : levels) {
    SCOPED_TRACE(r.y);
    EXPECT_EQ(DACLowLevelFromSignal(r.y), r.stored);
  }
}

// Level i is LowLevel + (2048 - LowLevel) / 2^i, rounded with halves to even, and the first level
// is held at 2047. For low 1000, 1048 / 2 = 524 gives 1524. Only PointsCount levels are written,
// at least one and at most seven.
TEST(DACDisplay, LevelRule) {
  struct Row {
    std::uint16_t low;
    std::uint8_t count;
    std::vector<std::uint16_t> levels; // all seven afterwards
  };
  const Row rows[] = {
      {1000, 4, {2047, 1524, 1262, 1131, 9, 9, 9}},
      {1000, 1, {2047, 9, 9, 9, 9, 9, 9}},
      {1000, 0, {2047, 9, 9, 9, 9, 9, 9}},
      {0, 9, {2047, 1024, 512, 256, 128, 64, 32}}, // only the seven the record holds
      {2043, 3, {2047, 2045, 2044, 9, 9, 9, 9}},   // 2.5 rounds to the even 2
      {2045, 3, {2047, 2047, 2046, 9, 9, 9, 9}},   // 1.5 rounds to the even 2
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.low << "/" << int(r.count));
    TDACPData d;
    d.LowLevel = r.low;
    d.PointsCount = r.count;
    std::fill(std::begin(d.Points_Y), std::end(d.Points_Y), 9);
    DACApplyLevelRule(d);
    EXPECT_EQ(std::vector<std::uint16_t>(d.Points_Y, d.Points_Y + 7), r.levels);
  }
}

} // namespace
} // namespace qor
