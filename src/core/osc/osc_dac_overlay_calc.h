// The arithmetic of the DAC overlay on the oscilloscope display without widgets: which
// curves each channel needs, which curve an edit works on, what a mouse press starts,
// how far a held point or level may move, what the release stores, and which entry the
// amplification list makes current.
#pragma once

#include "osc_calc_module.h"
#include "osc_types.h"

#include <cstdint>

namespace qor {

inline constexpr double DACHandleLevelMax = 165.0; // the top of the low level's range

// Entries of each channel (index 0 channel 1, index 1 channel 2).
struct TDACChannelCounts {
  int Count[2] = {0, 0};
};
TDACChannelCounts DACChannelCounts(const TPowerInd& ind);

// The curve that the current entry draws and edits: channel 1 or 2 (0 when the entry
// has none), its characteristic index and its ordinal among its channel's curves.
struct TDACEditTarget {
  int Channel = 0;
  int Charact = -1;
  int Ordinal = -1;
  bool Valid() const { return Channel != 0; }
};
TDACEditTarget DACCurrentTarget(const TOscPowerDAC& dac);

// The characteristic of the target can be dragged: a channel, a characteristic index
// the channel holds and a step other than 0 (a step of 0 cannot be stored back).
bool DACTargetEditable(const TOscPowerDAC& dac, const TDACEditTarget& t);

// What a mouse press in edit mode starts.
struct TDACDragStart {
  int PointIndex = -1;  // the held point of the current curve, -1 none
  int HandleIndex = -1; // the held level handle, -1 none
  bool AllShift = false;
  double LimL = 0; // x of the held point minus x of the first point
  double LimR = 0; // x of the last point minus x of the held point
};
// `xs` are the times of the current curve's `count` points; `hitPoint` and `hitHandle`
// what the chart's hit test found (-1 none). The right button on a point moves all
// points together.
TDACDragStart DACPressStart(const double* xs, int count, int hitPoint, int hitHandle,
                            bool rightButton);

struct TDACLimits {
  double Lower = 0;
  double Upper = 0;
  double Clamp(double x) const { return x < Lower ? Lower : (x > Upper ? Upper : x); }
};
// The range of the held point k of `count` points at times `xs` on the time axis
// [axis.Min, axis.Max], with `tmax` the latest storable time: between its neighbours;
// the first point from the axis minimum, the last up to tmax (the axis maximum when
// tmax lies beyond it).
TDACLimits DACSinglePointLimits(const double* xs, int count, int k, TOscSpan axis, double tmax);
// The range of the held point k when all points move together, so that the first point
// stays right of 0 and the last one left of tmax (both within the axis).
TDACLimits DACAllShiftLimits(int k, int count, double limL, double limR, TOscSpan axis,
                             double tmax);
// The cursor level a held handle takes: within 0..165.
double DACHandleLevel(double y);
// The lowest level the level rule gives for low level y with m points: what the drag
// previews (m below 1 counts as 1).
double DACPreviewLevel(double y, int m);

// Writes the released times of the curve back into characteristic b of `d`: all
// `count` points, or only point `onlyIndex` when it is 0 or more. A time that cannot
// be stored (a step of 0, not a number) leaves that point as it was.
void DACStoreTimes(TDACPData& d, int b, const double* xs, int count, int onlyIndex);
// Stores the released low level and derives the levels from it.
void DACStoreLowLevel(TDACPData& d, double y);

// The entry that the amplification list index `a` makes current (0 automatic picks
// entry 0); `current` when that entry does not exist.
std::uint8_t DACSyncEntry(int a, const TPowerInd& ind, std::uint8_t current);

// Whether the old (or current) level lines of a channel are drawn: the lines are on and
// some entry of the channel shows its old (or current) curve.
bool DACLevelLinesShown(const TOscPowerDAC& dac, int channel, bool oldLevels);

// The colour (0x00BBGGRR) of the amplification circle for a channel: red, lime, white.
std::int32_t DACPowerCircleColor(int channel);

} // namespace qor
