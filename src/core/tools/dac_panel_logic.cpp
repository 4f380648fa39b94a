/*
 * Turns the DAC panel's clicks and buttons into changes of the oscilloscope's DAC data and overlay
 * flags, with no widgets involved. Each channel keeps saved characteristics (Old) and new ones
 * (Cur). The panel edits, resets, calculates and tests only Cur, and the check and replace
 * operations decide what may be written. Gain entries name a channel and a characteristic through
 * `EntryTarget`, which every per-entry operation uses first. After any change to a low level or to
 * points, `DACApplyLevelRule` derives the levels again.
 */
#include "dac_panel_logic.h"

#include "osc_calc_module.h"

#include <algorithm>
#include <cmath>

namespace qor {

namespace {

bool InRange(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// The channel's new characteristics as the image can store them.
bool ChannelStorable(const TOscDACChannel& ch) {
  const TDACPData& d = ch.Cur;
  // The counts and the low level are checked first, because the loops below run up to
  // `PowerList.Count`, `CharactCount` and `PointsCount`.
  if (!InRange(ch.PowerList.Count, 1, static_cast<int>(DACCharactMax)) ||
      !InRange(d.CharactCount, 1, static_cast<int>(DACCharactMax)) ||
      !InRange(d.PointsCount, 1, static_cast<int>(DACPointsMax)) ||
      d.LowLevel > DACLowLevelStoreMax)
    return false;
  for (int n = 0; n < ch.PowerList.Count; ++n)
    if (!InRange(ch.PowerList.Items[n], DACPowerMin, DACPowerMax))
      return false;
  for (int c = 0; c < d.CharactCount; ++c) {
    const TDACPCharact& x = d.Data_X[c];
    if (!InRange(x.Step, DACStepMin, DACStepMax))
      return false;
    for (int m = 0; m < d.PointsCount; ++m)
      if (x.Points_X[m] > DACPointXMax)
        return false;
  }
  return true;
}

// Brings the channel's new characteristics within the storable ranges.
void ClampChannel(TOscDACChannel& ch) {
  TDACPData& d = ch.Cur;
  const auto clampU8 = [](std::uint8_t& v, int lo, int hi) {
    v = static_cast<std::uint8_t>(std::clamp<int>(v, lo, hi));
  };
  // Every array item is clamped, not only the counted ones, so raising a count later cannot expose
  // an out-of-range value.
  clampU8(ch.PowerList.Count, 1, static_cast<int>(DACCharactMax));
  for (std::uint8_t& p : ch.PowerList.Items)
    clampU8(p, DACPowerMin, DACPowerMax);
  clampU8(d.CharactCount, 1, static_cast<int>(DACCharactMax));
  clampU8(d.PointsCount, 1, static_cast<int>(DACPointsMax));
  d.LowLevel = static_cast<std::uint16_t>(std::min<int>(d.LowLevel, DACLowLevelStoreMax));
  for (TDACPCharact& x : d.Data_X) {
    clampU8(x.Step, DACStepMin, DACStepMax);
    for (std::uint8_t& p : x.Points_X)
      clampU8(p, 0, DACPointXMax);
  }
  // The derived levels depend on the clamped low level and points count, so they are derived again
  // last.
  DACApplyLevelRule(d);
}

// Channel index (0, 1) and characteristic of an entry that has both; false otherwise.
bool EntryTarget(const TPowerInd& ind, int entry, int& channel, int& index) {
  // A channel value of 0 from `PowerIndChannel` gives -1 here and fails the check below, just as a
  // negative characteristic does.
  channel = PowerIndChannel(ind, entry) - 1;
  index = PowerIndCharact(ind, entry);
  return channel >= 0 && index >= 0 && index < static_cast<int>(DACCharactMax);
}

} // namespace

TOscPowerDACData DACDefaultData() {
  TOscPowerDACData d;
  TDACPData& old = d.OscDAC[0].Old;
  old.CharactCount = 9;
  old.PointsCount = 4;
  old.LowLevel = 200;
  // The points are spread evenly from 200 below 2000 and stored from the top down. For i = 0..3
  // this gives Points_Y[3] = 200, [2] = 650, [1] = 1100, [0] = 1550.
  for (int i = 0; i < 4; ++i)
    old.Points_Y[3 - i] =
        static_cast<std::uint16_t>(std::nearbyint((2000.0 - 200.0) / 4.0 * i) + 200);
  // The steps run 4, 6, ..., 20, and each point is a multiple of its step: characteristic 0 gets
  // 4, 8, 12, 16, and characteristic 8 gets 20, 40, 60, 80.
  for (int c = 0; c < 9; ++c) {
    old.Data_X[c].Step = static_cast<std::uint8_t>(2 * c + 4);
    for (int j = 0; j < 4; ++j)
      old.Data_X[c].Points_X[j] = static_cast<std::uint8_t>(((j + 1) * old.Data_X[c].Step) % 256);
  }
  d.OscDAC[0].Cur = old;
  const std::uint8_t powers[9] = {4, 5, 6, 7, 8, 9, 11, 13, 19};
  d.OscDAC[0].PowerList.Count = 9;
  std::copy(std::begin(powers), std::end(powers), d.OscDAC[0].PowerList.Items);
  // Channel 2 copies channel 1 whole, with the same characteristics and amplifications.
  d.OscDAC[1] = d.OscDAC[0];
  d.PowerInd.Count = 1;
  d.PowerInd.Value[0] = 0;
  return d;
}

TOscPowerDACParam DACInitParam() {
  TOscPowerDACParam p;
  p.PowerIndCur = 0;
  p.PowerCurSyncEn = true;
  return p;
}

TDACShowBoxes DACShowAllClicked(TOscPowerDACParam& p, const TPowerInd& ind, bool oldGroup,
                                TDACShowBoxes boxes) {
  // When both boxes are ticked, "Show all" wins on this click.
  if (boxes.All && boxes.Cur)
    boxes.Cur = false;
  bool* flags = oldGroup ? p.OldGrEn : p.CurGrEn;
  const int count = std::min<int>(ind.Count, PowerIndMax);
  // Only the entries within the table's count are set; flags beyond it keep their values.
  for (int i = 0; i < count; ++i)
    flags[i] = boxes.All;
  (oldGroup ? p.OldHorGrEn : p.CurHorGrEn) = boxes.All || boxes.Cur;
  return boxes;
}

TDACShowBoxes DACShowCurClicked(TOscPowerDACParam& p, bool oldGroup, TDACShowBoxes boxes) {
  if (boxes.All && boxes.Cur)
    boxes.All = false;
  bool* flags = oldGroup ? p.OldGrEn : p.CurGrEn;
  // Every flag is cleared, so a change of the current entry never leaves an earlier one flagged.
  std::fill(flags, flags + PowerIndMax, false);
  if (boxes.Cur && p.PowerIndCur < PowerIndMax)
    flags[p.PowerIndCur] = true;
  (oldGroup ? p.OldHorGrEn : p.CurHorGrEn) = boxes.All || boxes.Cur;
  return boxes;
}

bool DACRetargetShowCurrent(TOscPowerDACParam& p, bool oldCurTicked, bool newCurTicked) {
  const TOscPowerDACParam before = p;
  const auto retarget = [&p](bool* flags) {
    std::fill(flags, flags + PowerIndMax, false);
    if (p.PowerIndCur < PowerIndMax)
      flags[p.PowerIndCur] = true;
  };
  if (oldCurTicked)
    retarget(p.OldGrEn);
  if (newCurTicked)
    retarget(p.CurGrEn);
  // The whole parameter block is compared, so any flag change makes the panel redraw.
  return !(before == p);
}

TDACPanelEnable DACPanelEnable(bool testing, bool editing, bool streaming, bool writePermitted) {
  TDACPanelEnable e;
  e.CalcModes = e.Edit = e.Reset = !testing;
  // A calculation needs the stream running and no test or edit in progress. Writing needs the
  // stream stopped, no test or edit in progress, and permission.
  e.Calc = !testing && !editing && streaming;
  // The test button stays usable while a test runs.
  e.Test = !editing && streaming;
  e.Write = !testing && !editing && !streaming && writePermitted;
  return e;
}

int DACEntryChannel(const TPowerInd& ind, int entry) {
  const int c = PowerIndChannel(ind, entry);
  return c == 0 ? -1 : c - 1;
}

int DACEntryIndex(const TPowerInd& ind, int entry) {
  return PowerIndCharact(ind, entry);
}

int DACEntryPower(const TOscPowerDACData& d, int entry) {
  int channel = 0, index = 0;
  if (!EntryTarget(d.PowerInd, entry, channel, index))
    return -1;
  return d.OscDAC[channel].PowerList.Items[index];
}

bool DACSaveTableRow(TOscPowerDACData& d, int row, int channel, int index, int power) {
  const int entry = row - 1;
  if (entry < 0 || entry >= std::min<int>(d.PowerInd.Count, PowerIndMax) ||
      !InRange(channel, 0, 1) || !InRange(index, 0, static_cast<int>(DACCharactMax) - 1))
    return false;
  // The entry stores the characteristic index, with an extra bit set for channel 1.
  d.PowerInd.Value[entry] = static_cast<std::uint8_t>(index | (channel == 1 ? 0x20 : 0));
  // The amplification belongs to the channel's list at that index, so other entries naming the
  // same channel and index show the new value too.
  d.OscDAC[channel].PowerList.Items[index] = static_cast<std::uint8_t>(std::clamp(power, 0, 255));
  return true;
}

TDACCheck DACDataCheck(const TOscPowerDACData& d, const TDACResults& results) {
  TDACCheck c;
  for (int ch = 0; ch < 2; ++ch)
    c.Channel[ch] = ChannelStorable(d.OscDAC[ch]);
  c.Ind = InRange(d.PowerInd.Count, 1, static_cast<int>(PowerIndMax));
  const int count = std::min<int>(d.PowerInd.Count, PowerIndMax);
  // Only the counted entries' results matter; marks beyond the count are ignored.
  for (int i = 0; i < count; ++i)
    if (results[i] == gs_Error)
      c.Results = false;
  return c;
}

void DACResetCurrent(TOscPowerDACData& d, int entry) {
  int channel = 0, index = 0;
  if (!EntryTarget(d.PowerInd, entry, channel, index))
    return;
  TOscDACChannel& ch = d.OscDAC[channel];
  ch.Cur.Data_X[index] = ch.Old.Data_X[index];
  // The characteristic's levels follow the channel's low level: it goes back too.
  ch.Cur.LowLevel = ch.Old.LowLevel;
  DACApplyLevelRule(ch.Cur);
}

void DACResetAll(TOscPowerDACData& d) {
  for (TOscDACChannel& ch : d.OscDAC)
    ch.Cur = ch.Old;
}

void DACReplaceIncorrect(TOscPowerDACData& d, TDACResults& results) {
  // The channel check is taken before any change. A channel out of range then loses all its new
  // data, and the per-entry resets below act on what remains.
  const TDACCheck check = DACDataCheck(d, results);
  for (int ch = 0; ch < 2; ++ch)
    if (!check.Channel[ch])
      d.OscDAC[ch].Cur = d.OscDAC[ch].Old;
  const int count = std::min<int>(d.PowerInd.Count, PowerIndMax);
  for (int i = 0; i < count; ++i)
    if (results[i] == gs_Error)
      DACResetCurrent(d, i);
  // The saved data can themselves be out of range, so clamping runs last, on whatever is still
  // rejected.
  for (int ch = 0; ch < 2; ++ch)
    if (!ChannelStorable(d.OscDAC[ch]))
      ClampChannel(d.OscDAC[ch]);
  d.PowerInd.Count = static_cast<std::uint8_t>(
      std::clamp<int>(d.PowerInd.Count, 1, static_cast<int>(PowerIndMax)));
  // The marks are cleared for all entries, counted or not.
  for (TDACGraphStatus& r : results)
    if (r == gs_Error)
      r = gs_None;
}

bool DACTestDataFor(const TOscPowerDAC& dac, TDACTestData& test) {
  int channel = 0, index = 0;
  if (!EntryTarget(dac.Data.PowerInd, dac.Param.PowerIndCur, channel, index))
    return false;
  const TDACPData& cur = dac.Data.OscDAC[channel].Cur;
  // Clearing the test data first leaves any field not set below at its default.
  test = {};
  test.LowLevel = cur.LowLevel;
  test.PointsCount = cur.PointsCount;
  std::copy(std::begin(cur.Data_X[index].Points_X), std::end(cur.Data_X[index].Points_X),
            test.Points_X);
  test.Step = cur.Data_X[index].Step;
  return true;
}

void DACLoadCalcLowLevel(TOscPowerDACData& d, int lowLevel) {
  for (TOscDACChannel& ch : d.OscDAC) {
    // The value goes into both channels' new data, clamped to 0..2047. For example, 3000 becomes
    // 2047 and -5 becomes 0.
    ch.Cur.LowLevel = static_cast<std::uint16_t>(std::clamp(lowLevel, 0, int(DACLowLevelMax)));
    DACApplyLevelRule(ch.Cur);
  }
}

bool DACLoadCalcCharact(TOscPowerDACData& d, int entry, const TDACPCharact& charact,
                        int pointsCount) {
  int channel = 0, index = 0;
  if (!EntryTarget(d.PowerInd, entry, channel, index) ||
      !InRange(pointsCount, 2, static_cast<int>(DACPointsMax)))
    return false;
  TDACPData& cur = d.OscDAC[channel].Cur;
  // The charact is rejected unless `index` is below `CharactCount`.
  if (index >= cur.CharactCount)
    return false; // the entry names a characteristic the channel does not have
  cur.Data_X[index] = charact;
  // The points count is shared by the channel, so this changes it for all of the channel's
  // characteristics.
  cur.PointsCount = static_cast<std::uint8_t>(pointsCount);
  DACApplyLevelRule(cur);
  return true;
}

TOscPowerDACData DACFromSensor(const TOscPowerDACData& read) {
  TOscPowerDACData d = read;
  for (TOscDACChannel& ch : d.OscDAC) {
    // The levels are derived on the saved data before the copy, so Cur starts equal to Old and
    // `DACNewDataDiffer` reports no edit.
    DACApplyLevelRule(ch.Old);
    ch.Cur = ch.Old;
  }
  return d;
}

bool DACNewDataDiffer(const TOscPowerDACData& a, const TOscPowerDACData& b) {
  for (int ch = 0; ch < 2; ++ch)
    if (!(a.OscDAC[ch].Cur == b.OscDAC[ch].Cur) ||
        !(a.OscDAC[ch].PowerList == b.OscDAC[ch].PowerList))
      return true;
  // The fields compared here are exactly the ones `DACKeepNewData` takes from `mine`.
  return !(a.PowerInd == b.PowerInd);
}

TOscPowerDACData DACKeepNewData(const TOscPowerDACData& sensor, const TOscPowerDACData& mine) {
  TOscPowerDACData d = sensor;
  for (int ch = 0; ch < 2; ++ch) {
    // Old and everything else come from `sensor`.
    d.OscDAC[ch].Cur = mine.OscDAC[ch].Cur;
    d.OscDAC[ch].PowerList = mine.OscDAC[ch].PowerList;
  }
  d.PowerInd = mine.PowerInd;
  return d;
}

} // namespace qor
