// Where the DAC calculation's parameters come from and where its results go.
#include "dac_calc_result.h"
#include "dac_panel_logic.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Gain entries 0 and 1 on channel 1 (characteristics 0 and 1), entry 2 on channel 2
// (characteristic 0), entry 3 on channel 1 characteristic 12 (outside the channel).
TOscPowerDACData Sample() {
  TOscPowerDACData d;
  d.PowerInd.Count = 4;
  d.PowerInd.Value[0] = 0x00;
  d.PowerInd.Value[1] = 0x01;
  d.PowerInd.Value[2] = 0x20;
  d.PowerInd.Value[3] = 0x0C;
  d.OscDAC[0].Cur.CharactCount = 2;
  d.OscDAC[0].Cur.PointsCount = 5;
  d.OscDAC[0].Cur.LowLevel = 300;
  d.OscDAC[1].Cur.CharactCount = 1;
  d.OscDAC[1].Cur.PointsCount = 3;
  d.OscDAC[1].Cur.LowLevel = 250;
  d.OscDAC[0].PowerList = {3, {10, 20, 40}};
  return d;
}

TEST(DACCalcParamFor, LevelsLowLevelAndPointsFromTheData) {
  const TOscPowerDACData d = Sample();
  const struct {
    std::int32_t Power, CurPower, LowLevel, Points;
  } cases[] = {
      {1, 0, 300, 5}, // channel 1
      {3, 2, 250, 3}, // channel 2
      {0, 0, 300, 5}, // below the first level: the first
      {9, 3, 300, 5}, // beyond the entries: the last
  };
  for (const auto& c : cases) {
    const TDACCalcParam p = DACCalcParamFor(d, c.Power);
    EXPECT_EQ(p.PowerCount, 4) << c.Power;
    EXPECT_EQ(p.CurPower, c.CurPower) << c.Power;
    EXPECT_EQ(p.LowLevel, c.LowLevel) << c.Power;
    EXPECT_EQ(p.ApproximPointsNumber, c.Points) << c.Power;
  }
  // No data read yet: the defaults, the level held to them.
  const TDACCalcParam none = DACCalcParamFor({}, 4);
  EXPECT_EQ(none.PowerCount, TDACCalcParam{}.PowerCount);
  EXPECT_EQ(none.CurPower, 3);
  EXPECT_EQ(none.ApproximPointsNumber, 4);
  // Each level's amplification is its entry's, from the entry's channel and
  // characteristic; an entry outside its channel's list shows 0.
  TOscPowerDACData e = d;
  e.OscDAC[1].PowerList = {1, {33}};
  EXPECT_EQ(DACCalcPowerList(e), (TPowerList{4, {10, 20, 33, 0}}));
}

// The results as the DAC tab takes them (the same data as the calculation's parameters).
TEST(DACLoadCalcCharact, OnTheEditedSideOfTheEntrysChannel) {
  TOscPowerDACData d = Sample();
  const TOscPowerDACData before = d;
  const TDACPCharact result{{11, 22, 33, 44, 55, 66, 77}, 4};

  ASSERT_TRUE(DACLoadCalcCharact(d, 1, result, 5));
  const TDACPCharact& c1 = d.OscDAC[0].Cur.Data_X[1];
  EXPECT_EQ(c1.Step, 4);
  EXPECT_EQ(c1.Points_X[4], 55);
  EXPECT_EQ(d.OscDAC[0].Cur.PointsCount, 5);
  EXPECT_EQ(d.OscDAC[0].Old, before.OscDAC[0].Old);

  ASSERT_TRUE(DACLoadCalcCharact(d, 2, result, 3));
  EXPECT_EQ(d.OscDAC[1].Cur.Data_X[0].Points_X[2], 33);
  EXPECT_EQ(d.OscDAC[1].Cur.PointsCount, 3);

  // No entry, a characteristic outside the channel, or a points count the sensor does
  // not take: nothing changes.
  const TOscPowerDACData stored = d;
  for (std::int32_t level : {3, 4, -1, 25})
    EXPECT_FALSE(DACLoadCalcCharact(d, level, result, 5)) << level;
  for (int points : {1, 8})
    EXPECT_FALSE(DACLoadCalcCharact(d, 1, result, points)) << points;
  EXPECT_EQ(d, stored);
}

TEST(DACLoadCalcLowLevel, BothChannelsWithTheirLevels) {
  TOscPowerDACData d = Sample();
  DACLoadCalcLowLevel(d, 420);
  for (const TOscDACChannel& ch : d.OscDAC) {
    EXPECT_EQ(ch.Cur.LowLevel, 420);
    EXPECT_EQ(ch.Cur.Points_Y[0], 2047);
    EXPECT_EQ(ch.Cur.Points_Y[1], 1234); // (2048 - 420) / 2 + 420
  }
  const struct { std::int32_t In, Stored; } held[] = {{-5, 0}, {5000, 2047}};
  for (const auto& c : held) {
    DACLoadCalcLowLevel(d, c.In);
    EXPECT_EQ(d.OscDAC[0].Cur.LowLevel, c.Stored) << c.In;
  }
}

} // namespace
} // namespace qor
