// The DAC overlay's arithmetic: the curves per channel, the edited curve, the press,
// the drag limits of a point, of all points and of the low level, and what a release
// stores.
#include "osc_dac_overlay_calc.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace qor {
namespace {

TPowerInd Ind(std::initializer_list<std::uint8_t> values) {
  TPowerInd ind;
  for (std::uint8_t v : values)
    ind.Value[ind.Count++] = v;
  return ind;
}

TEST(DACOverlayCalc, EntriesToChannelsAndCurves) {
  auto dac = std::make_unique<TOscPowerDAC>();
  dac->Data.PowerInd = Ind({0x00, 0x21, 0x01, 0x40});
  const TDACChannelCounts n = DACChannelCounts(dac->Data.PowerInd);
  EXPECT_EQ(n.Count[0], 3); // 0x40 counts as channel 1
  EXPECT_EQ(n.Count[1], 1);
  struct Case {
    std::uint8_t Cur;
    int Channel, Charact, Ordinal;
  };
  const Case cases[] = {{0, 1, 0, 0}, {1, 2, 1, 0}, {2, 1, 1, 1}, {3, 1, 0, 2}, {4, 0, -1, -1}};
  for (const Case& c : cases) {
    dac->Param.PowerIndCur = c.Cur;
    const TDACEditTarget t = DACCurrentTarget(*dac);
    EXPECT_EQ(t.Channel, c.Channel) << int(c.Cur);
    EXPECT_EQ(t.Ordinal, c.Ordinal) << int(c.Cur);
    if (t.Valid()) {
      EXPECT_EQ(t.Charact, c.Charact) << int(c.Cur);
    }
  }
}

TEST(DACOverlayCalc, OnlyACharacteristicWithAStepIsEditable) {
  auto dac = std::make_unique<TOscPowerDAC>();
  dac->Data.PowerInd = Ind({0x00, 0x0C});
  dac->Data.OscDAC[0].Cur.Data_X[0].Step = 10;
  EXPECT_TRUE(DACTargetEditable(*dac, DACCurrentTarget(*dac)));
  dac->Data.OscDAC[0].Cur.Data_X[0].Step = 0;
  EXPECT_FALSE(DACTargetEditable(*dac, DACCurrentTarget(*dac)));
  dac->Param.PowerIndCur = 1; // characteristic 12 of 10
  EXPECT_FALSE(DACTargetEditable(*dac, DACCurrentTarget(*dac)));
  dac->Param.PowerIndCur = 5; // no entry
  EXPECT_FALSE(DACTargetEditable(*dac, DACCurrentTarget(*dac)));
}

TEST(DACOverlayCalc, PressStartsSingleOrAllShift) {
  const double xs[] = {100, 200, 400};
  const TDACDragStart single = DACPressStart(xs, 3, 1, -1, false);
  EXPECT_EQ(single.PointIndex, 1);
  EXPECT_FALSE(single.AllShift);
  const TDACDragStart all = DACPressStart(xs, 3, 1, -1, true);
  EXPECT_TRUE(all.AllShift);
  EXPECT_EQ(all.LimL, 100);
  EXPECT_EQ(all.LimR, 200);
  const TDACDragStart handle = DACPressStart(xs, 3, -1, 0, true);
  EXPECT_EQ(handle.PointIndex, -1);
  EXPECT_EQ(handle.HandleIndex, 0);
  EXPECT_FALSE(handle.AllShift);
  EXPECT_EQ(DACPressStart(xs, 3, 7, -1, false).PointIndex, -1); // a stale hit
}

TEST(DACOverlayCalc, SinglePointStaysBetweenItsNeighbours) {
  const double xs[] = {100, 200, 400};
  const TOscSpan axis{0, 1000};
  struct Case {
    int K;
    double Tmax, Cursor, Expected;
  };
  const Case cases[] = {
      {1, 2500, 450, 400},   // beyond the right neighbour: stops at its time
      {1, 2500, 50, 100},    // and at the left one
      {1, 2500, 300, 300},   //
      {0, 2500, -20, 0},     // the first point from the axis minimum
      {2, 2500, 1200, 1000}, // the last up to the axis maximum when tmax lies beyond
      {2, 600, 900, 600},    // or to tmax
  };
  for (const Case& c : cases)
    EXPECT_EQ(DACSinglePointLimits(xs, 3, c.K, axis, c.Tmax).Clamp(c.Cursor), c.Expected)
        << c.K << " " << c.Cursor;
}

TEST(DACOverlayCalc, AllShiftKeepsTheWholeSetInRange) {
  // Points at 100, 200, 400 us, tmax 500: dragging point 1 moves the set right by at
  // most 100 us and left by at most 100 us.
  const TDACDragStart s =
      DACPressStart(std::array<double, 3>{100, 200, 400}.data(), 3, 1, -1, true);
  const TDACLimits l = DACAllShiftLimits(1, 3, s.LimL, s.LimR, {0, 1000}, 500);
  EXPECT_EQ(l.Lower, 100);
  EXPECT_EQ(l.Upper, 300);
  // The last point held goes up to tmax; an upper beyond the axis stops at the axis.
  EXPECT_EQ(DACAllShiftLimits(2, 3, 300, 0, {0, 1000}, 500).Upper, 500);
  EXPECT_EQ(DACAllShiftLimits(2, 3, 300, 0, {0, 400}, 500).Upper, 400);
  // The first point held starts at the axis minimum.
  EXPECT_EQ(DACAllShiftLimits(0, 3, 0, 300, {20, 1000}, 500).Lower, 20);
}

TEST(DACOverlayCalc, LowLevelDragAndPreview) {
  EXPECT_EQ(DACHandleLevel(-3), 0);
  EXPECT_EQ(DACHandleLevel(170), 165);
  EXPECT_EQ(DACHandleLevel(40), 40);
  // Low level 40 with 4 points: 40 + 125 / 8 = 55.625, rounded 56.
  EXPECT_EQ(DACPreviewLevel(40, 4), 56);
  EXPECT_EQ(DACPreviewLevel(40, 1), 165);
  EXPECT_EQ(DACPreviewLevel(40, 0), 165);
}

TEST(DACOverlayCalc, ReleaseStoresWithinTheStorableRanges) {
  TDACPData d;
  d.PointsCount = 3;
  d.Data_X[2].Step = 10;
  d.Data_X[2].Points_X[0] = 1;
  d.Data_X[2].Points_X[1] = 2;
  d.Data_X[2].Points_X[2] = 3;
  const double xs[] = {-5, 2600, 1234};
  DACStoreTimes(d, 2, xs, 3, 1); // only the held point
  EXPECT_EQ(d.Data_X[2].Points_X[0], 1);
  EXPECT_EQ(d.Data_X[2].Points_X[1], 250);
  EXPECT_EQ(d.Data_X[2].Points_X[2], 3);
  DACStoreTimes(d, 2, xs, 3, -1); // all points
  EXPECT_EQ(d.Data_X[2].Points_X[0], 0);
  EXPECT_EQ(d.Data_X[2].Points_X[2], 123);
  DACStoreTimes(d, 12, xs, 3, -1); // no such characteristic: nothing changes
  EXPECT_EQ(d.Data_X[2].Points_X[2], 123);

  d.PointsCount = 4;
  DACStoreLowLevel(d, 40.283203125);
  EXPECT_EQ(d.LowLevel, 500);
  EXPECT_EQ(d.Points_Y[0], 2047);
  EXPECT_EQ(d.Points_Y[3], 694); // rounded(1548 / 8) + 500
  DACStoreLowLevel(d, 165.0);
  EXPECT_EQ(d.LowLevel, 2047);
}

TEST(DACOverlayCalc, AmplificationChoosesTheCurrentEntry) {
  const TPowerInd ind = Ind({0, 1, 2, 3});
  EXPECT_EQ(DACSyncEntry(0, ind, 3), 0); // automatic
  EXPECT_EQ(DACSyncEntry(2, ind, 3), 1);
  EXPECT_EQ(DACSyncEntry(4, ind, 0), 3);
  EXPECT_EQ(DACSyncEntry(5, ind, 2), 2); // beyond the four entries: unchanged
}

TEST(DACOverlayCalc, LevelLinesFollowTheShownCurvesOfTheirChannel) {
  auto dac = std::make_unique<TOscPowerDAC>();
  dac->Data.PowerInd = Ind({0x00, 0x20});
  dac->Param.OldHorGrEn = true;
  dac->Param.OldGrEn[1] = true;
  EXPECT_FALSE(DACLevelLinesShown(*dac, 1, true));
  EXPECT_TRUE(DACLevelLinesShown(*dac, 2, true));
  EXPECT_FALSE(DACLevelLinesShown(*dac, 2, false)); // current lines off
  dac->Param.CurHorGrEn = true;
  dac->Param.CurGrEn[0] = true;
  EXPECT_TRUE(DACLevelLinesShown(*dac, 1, false));
  dac->Param.OldGrEn[5] = true; // beyond Count: ignored
  EXPECT_FALSE(DACLevelLinesShown(*dac, 1, true));
}

TEST(DACOverlayCalc, PowerCircleColour) {
  EXPECT_EQ(DACPowerCircleColor(1), 0x0000FF);
  EXPECT_EQ(DACPowerCircleColor(2), 0x00FF00);
  EXPECT_EQ(DACPowerCircleColor(0), 0xFFFFFF);
}

} // namespace
} // namespace qor
