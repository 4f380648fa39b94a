// The DAC panel's rules without widgets: the default characteristics, the show boxes
// and the overlay flags they drive, which buttons are usable, the gain-entry table,
// the check that decides whether the new characteristics may be written, the reset
// and replace operations, the test request of the current entry and the loading of
// calculated characteristics.
#pragma once

#include "osc_types.h"

#include <array>
#include <cstdint>

namespace qor {

// The DAC mode the oscilloscope requests carry while a DAC test runs: the sensor shapes
// its threshold with the test characteristic written before.
inline constexpr std::int32_t DACTestMode = 1;

// Storable ranges of the characteristics in the configuration image.
inline constexpr int DACStepMin = 2, DACStepMax = 20;
inline constexpr int DACPowerMin = 1, DACPowerMax = 30;
// The image stores low levels up to 4095; the sensor's own data may hold one above
// what a drag or a calculation gives (2047, DACLowLevelMax), such as the factory 2048,
// and they are written back as they are.
inline constexpr int DACLowLevelStoreMax = 4095;

// Results of the calculation per gain entry, as the result strip shows them.
using TDACResults = std::array<TDACGraphStatus, PowerIndMax>;

// The characteristics the control panel starts with: 9 characteristics of 4 points,
// low level 200, the same on both channels, one gain entry.
TOscPowerDACData DACDefaultData();
// The overlay state after the panel's Init.
TOscPowerDACParam DACInitParam();

// The two check boxes of a show group (saved data drive the Old flags, new data the
// Cur flags).
struct TDACShowBoxes {
  bool All = false;
  bool Cur = false;
  friend bool operator==(const TDACShowBoxes&, const TDACShowBoxes&) = default;
};
// A click on "Show all" (`boxes` as they are after the click): both ticked unticks
// "Show current"; every entry's flag follows "Show all"; the level-line flag is set
// while either box is ticked. Returns the boxes to show.
TDACShowBoxes DACShowAllClicked(TOscPowerDACParam& p, const TPowerInd& ind, bool oldGroup,
                                TDACShowBoxes boxes);
// A click on "Show current": both ticked unticks "Show all"; only the current entry is
// flagged while "Show current" is ticked.
TDACShowBoxes DACShowCurClicked(TOscPowerDACParam& p, bool oldGroup, TDACShowBoxes boxes);
// The current entry moved: a group whose "Show current" is ticked flags only the new
// entry. Returns whether a flag changed.
bool DACRetargetShowCurrent(TOscPowerDACParam& p, bool oldCurTicked, bool newCurTicked);

// Which controls of the default page are usable.
struct TDACPanelEnable {
  bool CalcModes = false; // calculation radio buttons
  bool Edit = false;
  bool Reset = false; // both reset buttons
  bool Calc = false;
  bool Test = false;
  bool Write = false;
  friend bool operator==(const TDACPanelEnable&, const TDACPanelEnable&) = default;
};
TDACPanelEnable DACPanelEnable(bool testing, bool editing, bool streaming, bool writePermitted);

// The gain-entry table: row r (1-based) shows entry r-1. Channel 0 or 1, characteristic
// index and amplification; -1 for an entry beyond the count (and, for the
// amplification, an index beyond the ten a channel holds).
int DACEntryChannel(const TPowerInd& ind, int entry);
int DACEntryIndex(const TPowerInd& ind, int entry);
int DACEntryPower(const TOscPowerDACData& d, int entry);
// "Save to table" for `row`: refused (false, nothing changed) for a row beyond the
// count, a channel other than 0 and 1 or an index beyond the ten characteristics.
bool DACSaveTableRow(TOscPowerDACData& d, int row, int channel, int index, int power);

// Whether the new characteristics can be written as they are: every count, step, time
// point and low level within what the image stores (the image would otherwise clamp
// them silently, and the sensor would run on other curves than the ones shown), and no
// gain entry whose calculation failed.
struct TDACCheck {
  bool Channel[2] = {true, true}; // channel 1, channel 2 within the storable ranges
  bool Ind = true;                // the gain-entry table's count
  bool Results = true;            // no failed calculation among the entries
  bool Ok() const { return Channel[0] && Channel[1] && Ind && Results; }
};
TDACCheck DACDataCheck(const TOscPowerDACData& d, const TDACResults& results);

// "Reset current": the new characteristic of the entry takes the saved one, and its
// channel the saved low level with the levels derived (nothing for an entry without
// channel). "Reset all": the new data of both channels take the saved.
void DACResetCurrent(TOscPowerDACData& d, int entry);
void DACResetAll(TOscPowerDACData& d);
// "Replace" of the write warning: what the check rejects takes the saved data (a
// channel out of range, the characteristics of failed entries), and what is then still
// out of range is brought within it, as the image would store it. The failed marks are
// cleared: the data pass the check afterwards.
void DACReplaceIncorrect(TOscPowerDACData& d, TDACResults& results);

// The test request of the current entry: its new characteristic with its channel's low
// level and points; false when the entry has no channel or no such characteristic.
bool DACTestDataFor(const TOscPowerDAC& dac, TDACTestData& test);

// A calculated low level: the new low level of both channels (within 0..2047), levels
// derived again.
void DACLoadCalcLowLevel(TOscPowerDACData& d, int lowLevel);
// A calculated characteristic of gain entry `entry` with `pointsCount` points (2 to 7):
// it becomes the new characteristic of the entry, and the channel's new points count
// and levels follow. False (nothing changed) for an entry without channel, one whose
// characteristic lies outside the channel's, or a points count out of range.
bool DACLoadCalcCharact(TOscPowerDACData& d, int entry, const TDACPCharact& charact,
                        int pointsCount);

// The characteristics read from the sensor as the panel takes them: the levels derived
// from the low levels, the new data equal to the saved.
TOscPowerDACData DACFromSensor(const TOscPowerDACData& read);
// Whether the new data (both channels' new characteristics and amplification lists, the
// gain-entry table) differ between a and b; the saved data do not count.
bool DACNewDataDiffer(const TOscPowerDACData& a, const TOscPowerDACData& b);
// The sensor's data with the engineer's new data kept: saved characteristics and mode
// from `sensor`; new characteristics, amplification lists and gain entries from `mine`.
TOscPowerDACData DACKeepNewData(const TOscPowerDACData& sensor, const TOscPowerDACData& mine);

} // namespace qor
