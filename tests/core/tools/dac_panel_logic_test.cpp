// The DAC panel's rules: the default characteristics, the show boxes, which buttons
// are usable, the gain-entry table, the write check with reset and replace, the test
// request and calculated characteristics.
#include "dac_panel_logic.h"
#include "osc_calc_module.h"

#include <gtest/gtest.h>

#include <functional>

namespace qor {
namespace {

TEST(DACPanelLogic, DefaultDataAndInitialState) {
  const TOscPowerDACData d = DACDefaultData();
  for (const TOscDACChannel& ch : d.OscDAC) {
    EXPECT_EQ(ch.Old, ch.Cur);
    EXPECT_EQ(ch.Old.CharactCount, 9);
    EXPECT_EQ(ch.Old.PointsCount, 4);
    EXPECT_EQ(ch.Old.LowLevel, 200);
    const std::uint16_t levels[4] = {1550, 1100, 650, 200};
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(ch.Old.Points_Y[j], levels[j]);
    EXPECT_EQ(ch.Old.Data_X[8].Step, 20);
    EXPECT_EQ(ch.Old.Data_X[8].Points_X[3], 80);
    EXPECT_EQ(ch.PowerList.Count, 9);
    EXPECT_EQ(ch.PowerList.Items[8], 19);
  }
  EXPECT_EQ(d.PowerInd.Count, 1);
  EXPECT_TRUE(DACDataCheck(d, {}).Ok());
  const TOscPowerDACParam p = DACInitParam();
  EXPECT_TRUE(p.PowerCurSyncEn);
  EXPECT_FALSE(p.GrEditEn || p.OldHorGrEn || p.CurHorGrEn || p.OldGrEn[0] || p.CurGrEn[0]);
}

TEST(DACPanelLogic, ShowBoxesDriveTheirGroupsFlags) {
  TPowerInd ind;
  ind.Count = 3;
  for (const bool oldGroup : {true, false}) {
    TOscPowerDACParam p = DACInitParam();
    p.PowerIndCur = 1;
    bool* flags = oldGroup ? p.OldGrEn : p.CurGrEn;
    const bool* other = oldGroup ? p.CurGrEn : p.OldGrEn;
    bool& hor = oldGroup ? p.OldHorGrEn : p.CurHorGrEn;

    TDACShowBoxes b = DACShowAllClicked(p, ind, oldGroup, {.All = true});
    EXPECT_EQ(b, (TDACShowBoxes{.All = true}));
    EXPECT_TRUE(flags[0] && flags[1] && flags[2] && !flags[3] && hor);
    // "Show current" next: only it stays ticked, only the current entry flagged.
    b = DACShowCurClicked(p, oldGroup, {.All = true, .Cur = true});
    EXPECT_EQ(b, (TDACShowBoxes{.Cur = true}));
    EXPECT_TRUE(!flags[0] && flags[1] && !flags[2] && hor);
    // The current entry moves: the ticked group follows it, the other stays empty.
    p.PowerIndCur = 2;
    EXPECT_TRUE(DACRetargetShowCurrent(p, oldGroup, !oldGroup));
    EXPECT_TRUE(!flags[1] && flags[2]);
    EXPECT_FALSE(other[2]);
    EXPECT_FALSE(DACRetargetShowCurrent(p, oldGroup, !oldGroup));
    // "Show all" again unticks "Show current"; unticking both clears everything.
    b = DACShowAllClicked(p, ind, oldGroup, {.All = true, .Cur = true});
    EXPECT_EQ(b, (TDACShowBoxes{.All = true}));
    DACShowAllClicked(p, ind, oldGroup, {});
    EXPECT_TRUE(!flags[0] && !flags[1] && !flags[2] && !hor);
  }
}

TEST(DACPanelLogic, ButtonsFollowTestEditStreamAndPermission) {
  struct TCase {
    bool Testing, Editing, Streaming, Permitted;
    TDACPanelEnable Want;
  } cases[] = {
      {false, false, false, true, {true, true, true, false, false, true}},
      {false, false, true, true, {true, true, true, true, true, false}},     // streaming: no write
      {false, true, true, true, {true, true, true, false, false, false}},    // editing
      {true, false, true, true, {false, false, false, false, true, false}},  // testing
      {false, false, false, false, {true, true, true, false, false, false}}, // nothing read
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DACPanelEnable(c.Testing, c.Editing, c.Streaming, c.Permitted), c.Want);
}

TEST(DACPanelLogic, GainEntryTable) {
  TOscPowerDACData d = DACDefaultData();
  d.PowerInd.Count = 3;
  d.PowerInd.Value[2] = 0x25;
  EXPECT_EQ(DACEntryChannel(d.PowerInd, 2), 1);
  EXPECT_EQ(DACEntryIndex(d.PowerInd, 2), 5);
  EXPECT_EQ(DACEntryPower(d, 2), 9);
  d.PowerInd.Value[2] = 0x45;
  EXPECT_EQ(DACEntryChannel(d.PowerInd, 2), 0);
  EXPECT_EQ(DACEntryIndex(d.PowerInd, 2), 5);
  EXPECT_EQ(DACEntryChannel(d.PowerInd, 3), -1);
  EXPECT_EQ(DACEntryPower(d, 3), -1);

  ASSERT_TRUE(DACSaveTableRow(d, 1, 1, 3, 12));
  EXPECT_EQ(d.PowerInd.Value[0], 0x23);
  EXPECT_EQ(d.OscDAC[1].PowerList.Items[3], 12);
  EXPECT_EQ(d.OscDAC[0].PowerList.Items[3], 7);
  // Rows beyond the count, unknown channels and indices are refused.
  const TOscPowerDACData before = d;
  EXPECT_FALSE(DACSaveTableRow(d, 4, 0, 1, 5));
  EXPECT_FALSE(DACSaveTableRow(d, 0, 0, 1, 5));
  EXPECT_FALSE(DACSaveTableRow(d, 1, 2, 1, 5));
  EXPECT_FALSE(DACSaveTableRow(d, 1, 0, 10, 5));
  EXPECT_EQ(d, before);
}

TEST(DACPanelLogic, WriteCheckRejectsWhatTheImageWouldChange) {
  struct TCase {
    const char* Name;
    std::function<void(TOscPowerDACData&, TDACResults&)> Spoil;
    int BadChannel; // -1 none
    bool Ind, Results;
  } cases[] = {
      {"step 1", [](auto& d, auto&) { d.OscDAC[0].Cur.Data_X[2].Step = 1; }, 0, true, true},
      {"step 21", [](auto& d, auto&) { d.OscDAC[1].Cur.Data_X[0].Step = 21; }, 1, true, true},
      {"point 251", [](auto& d, auto&) { d.OscDAC[0].Cur.Data_X[0].Points_X[3] = 251; }, 0, true,
       true},
      {"low level 4096", [](auto& d, auto&) { d.OscDAC[1].Cur.LowLevel = 4096; }, 1, true, true},
      {"no points", [](auto& d, auto&) { d.OscDAC[0].Cur.PointsCount = 0; }, 0, true, true},
      {"amplification 0", [](auto& d, auto&) { d.OscDAC[0].PowerList.Items[0] = 0; }, 0, true,
       true},
      {"no gain entry", [](auto& d, auto&) { d.PowerInd.Count = 0; }, -1, false, true},
      {"failed calculation", [](auto&, auto& r) { r[0] = gs_Error; }, -1, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOscPowerDACData d = DACDefaultData();
    TDACResults r{};
    c.Spoil(d, r);
    const TDACCheck check = DACDataCheck(d, r);
    EXPECT_FALSE(check.Ok());
    EXPECT_EQ(check.Channel[0], c.BadChannel != 0);
    EXPECT_EQ(check.Channel[1], c.BadChannel != 1);
    EXPECT_EQ(check.Ind, c.Ind);
    EXPECT_EQ(check.Results, c.Results);
    // "Replace" always leaves data that can be written.
    DACReplaceIncorrect(d, r);
    EXPECT_TRUE(DACDataCheck(d, r).Ok());
  }
  // A failed mark beyond the entries in use does not count; a point unused is free.
  TOscPowerDACData d = DACDefaultData();
  TDACResults r{};
  r[5] = gs_Error;
  d.OscDAC[0].Cur.Data_X[0].Points_X[6] = 255;
  d.OscDAC[0].Cur.Data_X[9].Step = 0;
  EXPECT_TRUE(DACDataCheck(d, r).Ok());
  // Every low level the image stores passes, the sensor's factory 2048 among them, and
  // "Replace" leaves it as it is.
  for (const std::uint16_t level : {2047, 2048, 4095}) {
    SCOPED_TRACE(level);
    TOscPowerDACData factory = DACDefaultData();
    factory.OscDAC[1].Old.LowLevel = factory.OscDAC[1].Cur.LowLevel = level;
    EXPECT_TRUE(DACDataCheck(factory, r).Ok());
    TDACResults none{};
    DACReplaceIncorrect(factory, none);
    EXPECT_EQ(factory.OscDAC[1].Cur.LowLevel, level);
  }
}

TEST(DACPanelLogic, ResetAndReplaceTakeTheSavedData) {
  TOscPowerDACData d = DACDefaultData();
  d.PowerInd.Count = 2;
  d.PowerInd.Value[1] = 0x22; // channel 2, characteristic 2
  for (TOscDACChannel& ch : d.OscDAC) {
    ch.Cur.Data_X[2].Points_X[0] = 99;
    ch.Cur.Data_X[0].Points_X[0] = 98;
  }
  TOscPowerDACData reset = d;
  DACLoadCalcLowLevel(reset, 1500); // a calculated low level on both channels
  DACResetCurrent(reset, 1);
  EXPECT_EQ(reset.OscDAC[1].Cur.Data_X[2], reset.OscDAC[1].Old.Data_X[2]);
  EXPECT_EQ(reset.OscDAC[1].Cur.LowLevel, reset.OscDAC[1].Old.LowLevel);
  TDACPData levels = reset.OscDAC[1].Old;
  DACApplyLevelRule(levels);
  EXPECT_EQ(reset.OscDAC[1].Cur.Points_Y[1], levels.Points_Y[1]);
  EXPECT_EQ(reset.OscDAC[0].Cur.LowLevel, 1500);            // the other channel keeps its own
  EXPECT_EQ(reset.OscDAC[0].Cur.Data_X[2].Points_X[0], 99); // other channel untouched
  EXPECT_EQ(reset.OscDAC[1].Cur.Data_X[0].Points_X[0], 98); // other characteristic too
  DACResetCurrent(reset, 5);                                // no such entry
  DACResetAll(reset);
  EXPECT_EQ(reset.OscDAC[0].Cur, reset.OscDAC[0].Old);
  EXPECT_EQ(reset.OscDAC[1].Cur, reset.OscDAC[1].Old);

  // Replace: a failed entry takes its saved characteristic; the others keep the edits.
  TDACResults r{};
  r[1] = gs_Error;
  r[0] = gs_Ok;
  DACReplaceIncorrect(d, r);
  EXPECT_EQ(d.OscDAC[1].Cur.Data_X[2], d.OscDAC[1].Old.Data_X[2]);
  EXPECT_EQ(d.OscDAC[0].Cur.Data_X[0].Points_X[0], 98);
  EXPECT_EQ(r[1], gs_None);
  EXPECT_EQ(r[0], gs_Ok);
  // Saved data that are themselves out of range are brought within it.
  TOscPowerDACData bad = DACDefaultData();
  bad.OscDAC[0].Old.Data_X[1].Step = 0;
  bad.OscDAC[0].Old.LowLevel = 5000;
  bad.OscDAC[0].Cur = bad.OscDAC[0].Old;
  TDACResults none{};
  DACReplaceIncorrect(bad, none);
  EXPECT_EQ(bad.OscDAC[0].Cur.Data_X[1].Step, DACStepMin);
  EXPECT_EQ(bad.OscDAC[0].Cur.LowLevel, 4095);
  EXPECT_EQ(bad.OscDAC[0].Cur.Points_Y[0], 2047);
}

TEST(DACPanelLogic, TestRequestOfTheCurrentEntry) {
  TOscPowerDAC dac{DACDefaultData(), DACInitParam()};
  dac.Data.PowerInd.Count = 2;
  dac.Data.PowerInd.Value[1] = 0x23;
  dac.Data.OscDAC[1].Cur.LowLevel = 321;
  dac.Data.OscDAC[1].Cur.Data_X[3].Points_X[1] = 77;
  dac.Param.PowerIndCur = 1;
  TDACTestData t;
  ASSERT_TRUE(DACTestDataFor(dac, t));
  EXPECT_EQ(t.LowLevel, 321);
  EXPECT_EQ(t.PointsCount, 4);
  EXPECT_EQ(t.Step, 10);
  EXPECT_EQ(t.Points_X[1], 77);
  EXPECT_EQ(t.Points_X[0], 10);
  dac.Param.PowerIndCur = 2; // beyond the entries
  EXPECT_FALSE(DACTestDataFor(dac, t));
}

TEST(DACPanelLogic, CalculatedCharacteristicsBecomeTheNewData) {
  TOscPowerDACData d = DACDefaultData();
  d.PowerInd.Count = 2;
  d.PowerInd.Value[1] = 0x21;
  DACLoadCalcLowLevel(d, 1000);
  EXPECT_EQ(d.OscDAC[0].Cur.LowLevel, 1000);
  EXPECT_EQ(d.OscDAC[1].Cur.Points_Y[1], 1524);
  EXPECT_EQ(d.OscDAC[0].Old.LowLevel, 200); // the saved data stay
  DACLoadCalcLowLevel(d, 9000);
  EXPECT_EQ(d.OscDAC[0].Cur.LowLevel, 2047);

  const TDACPCharact c{{5, 9, 30, 60, 90, 0, 0}, 6};
  ASSERT_TRUE(DACLoadCalcCharact(d, 1, c, 5));
  EXPECT_EQ(d.OscDAC[1].Cur.Data_X[1], c);
  EXPECT_EQ(d.OscDAC[1].Cur.PointsCount, 5);
  EXPECT_EQ(d.OscDAC[1].Cur.Points_Y[0], 2047);
  EXPECT_EQ(d.OscDAC[0].Cur.Data_X[1], d.OscDAC[0].Old.Data_X[1]);
  const TOscPowerDACData before = d;
  EXPECT_FALSE(DACLoadCalcCharact(d, 2, c, 5)); // no such entry
  EXPECT_FALSE(DACLoadCalcCharact(d, 0, c, 8)); // too many points
  EXPECT_EQ(d, before);
}

TEST(DACPanelLogic, NewDataKeptBesideTheSensorsSavedData) {
  TOscPowerDACData read = DACDefaultData();
  read.OscDAC[0].Old.LowLevel = 900;
  const TOscPowerDACData sensor = DACFromSensor(read);
  EXPECT_EQ(sensor.OscDAC[0].Cur, sensor.OscDAC[0].Old);
  EXPECT_EQ(sensor.OscDAC[0].Old.Points_Y[0], 2047); // levels derived
  EXPECT_FALSE(DACNewDataDiffer(sensor, sensor));

  // Saved data alone do not make new data unsent; each part of the new data does.
  TOscPowerDACData other = sensor;
  other.OscDAC[1].Old.LowLevel = 5;
  EXPECT_FALSE(DACNewDataDiffer(sensor, other));
  const std::function<void(TOscPowerDACData&)> edits[] = {
      [](auto& d) { d.OscDAC[1].Cur.Data_X[3].Points_X[1] = 77; },
      [](auto& d) { d.OscDAC[0].PowerList.Items[2] = 9; },
      [](auto& d) { d.PowerInd.Value[0] = 0x21; },
  };
  for (const auto& edit : edits) {
    TOscPowerDACData mine = sensor;
    edit(mine);
    EXPECT_TRUE(DACNewDataDiffer(mine, sensor));
    TOscPowerDACData fresh = DACFromSensor(read);
    fresh.OscDAC[0].Old.LowLevel = 1200;
    const TOscPowerDACData kept = DACKeepNewData(fresh, mine);
    EXPECT_FALSE(DACNewDataDiffer(kept, mine));
    EXPECT_EQ(kept.OscDAC[0].Old, fresh.OscDAC[0].Old);
  }
}

} // namespace
} // namespace qor
