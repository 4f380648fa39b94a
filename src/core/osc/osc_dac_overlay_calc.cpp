/*
 * Computes the DAC overlay's editing steps from plain values. DACCurrentTarget picks the current
 * entry's curve, DACTargetEditable decides whether it may be dragged, and DACPressStart records
 * what a press holds. The limit functions then bound each move, and DACStoreTimes or
 * DACStoreLowLevel write the release back using osc_calc_module's conversions. No state is kept
 * between calls: the TDACDragStart from the press carries LimL and LimR into DACAllShiftLimits.
 */
#include "osc_dac_overlay_calc.h"

#include "osc_math.h"

#include <algorithm>
#include <cmath>

namespace qor {

TDACChannelCounts DACChannelCounts(const TPowerInd& ind) {
  TDACChannelCounts c;
  const int n = std::min<int>(ind.Count, static_cast<int>(PowerIndMax));
  for (int i = 0; i < n; ++i)
    ++c.Count[PowerIndChannel(ind, i) - 1];
  return c;
}

TDACEditTarget DACCurrentTarget(const TOscPowerDAC& dac) {
  const TPowerInd& ind = dac.Data.PowerInd;
  const int i = dac.Param.PowerIndCur;
  TDACEditTarget t;
  t.Channel = PowerIndChannel(ind, i);
  // An entry without a channel leaves Charact and Ordinal at -1.
  if (t.Channel == 0)
    return t;
  t.Charact = PowerIndCharact(ind, i);
  t.Ordinal = PowerIndOrdinal(ind, i);
  return t;
}

bool DACTargetEditable(const TOscPowerDAC& dac, const TDACEditTarget& t) {
  if (!t.Valid() || t.Charact < 0 || t.Charact >= static_cast<int>(DACCharactMax))
    return false;
  // DACPointFromTime refuses Step 0, so such a curve could not be stored back and is not dragged.
  return dac.Data.OscDAC[t.Channel - 1].Cur.Data_X[t.Charact].Step != 0;
}

TDACDragStart DACPressStart(const double* xs, int count, int hitPoint, int hitHandle,
                            bool rightButton) {
  TDACDragStart s;
  // A hit past the curve's points counts as no point.
  s.PointIndex = hitPoint >= 0 && hitPoint < count ? hitPoint : -1;
  s.HandleIndex = hitHandle;
  if (s.PointIndex >= 0 && rightButton) {
    s.AllShift = true;
    // Example: with xs 10, 30, 50 and point 1 held, LimL and LimR are both 20.
    s.LimL = xs[s.PointIndex] - xs[0];
    s.LimR = xs[count - 1] - xs[s.PointIndex];
  }
  return s;
}

TDACLimits DACSinglePointLimits(const double* xs, int count, int k, TOscSpan axis, double tmax) {
  TDACLimits l;
  // Only the first point may move down to the axis minimum. Every other point stops at its left
  // neighbour.
  l.Lower = k > 0 ? xs[k - 1] : axis.Min;
  if (k < count - 1)
    l.Upper = xs[k + 1];
  else
    l.Upper = tmax > axis.Max ? axis.Max : tmax;
  return l;
}

TDACLimits DACAllShiftLimits(int k, int count, double limL, double limR, TOscSpan axis,
                             double tmax) {
  TDACLimits l;
  // Keeping the held point at LimL or above keeps the first point at 0 or above. For example, LimL
  // 20 on an axis starting at 0 gives a lower limit of 20.
  l.Lower = k > 0 && limL > axis.Min ? limL : axis.Min;
  // Example: tmax 1000 with LimR 20 gives an upper limit of 980, so the last point ends at 1000.
  l.Upper = k == count - 1 ? tmax : tmax - limR;
  if (l.Upper >= axis.Max)
    l.Upper = axis.Max;
  return l;
}

double DACHandleLevel(double y) {
  if (std::isnan(y))
    return 0.0;
  return std::clamp(y, 0.0, DACHandleLevelMax);
}

double DACPreviewLevel(double y, int m) {
  const int n = std::max(m, 1);
  // Examples: m 1 gives 165. y 5 with m 3 gives 5 + 160/4 = 45.
  return RoundHalfEvenD(y + (DACHandleLevelMax - y) / std::ldexp(1.0, n - 1));
}

void DACStoreTimes(TDACPData& d, int b, const double* xs, int count, int onlyIndex) {
  if (b < 0 || b >= static_cast<int>(DACCharactMax))
    return;
  TDACPCharact& c = d.Data_X[b];
  const int n = std::min(count, static_cast<int>(DACPointsMax));
  for (int i = 0; i < n; ++i) {
    // onlyIndex -1 stores every point, and an index of n or more stores none.
    if (onlyIndex >= 0 && i != onlyIndex)
      continue;
    if (const auto x = DACPointFromTime(xs[i], c.Step))
      c.Points_X[i] = *x;
  }
}

void DACStoreLowLevel(TDACPData& d, double y) {
  d.LowLevel = DACLowLevelFromSignal(y);
  // The low level is set first, because the level rule derives Points_Y from it.
  DACApplyLevelRule(d);
}

std::uint8_t DACSyncEntry(int a, const TPowerInd& ind, std::uint8_t current) {
  // List index 0 or below selects entry 0, and any other index a selects entry a-1. For example, a
  // 3 selects entry 2 when Count exceeds 2.
  const int e = a <= 0 ? 0 : a - 1;
  return e < ind.Count ? static_cast<std::uint8_t>(e) : current;
}

bool DACLevelLinesShown(const TOscPowerDAC& dac, int channel, bool oldLevels) {
  const TOscPowerDACParam& p = dac.Param;
  // The global switch is checked first. Only then are the channel's entries searched for a shown
  // curve.
  if (!(oldLevels ? p.OldHorGrEn : p.CurHorGrEn))
    return false;
  const TPowerInd& ind = dac.Data.PowerInd;
  const int n = std::min<int>(ind.Count, static_cast<int>(PowerIndMax));
  for (int i = 0; i < n; ++i)
    if (PowerIndChannel(ind, i) == channel && (oldLevels ? p.OldGrEn[i] : p.CurGrEn[i]))
      return true;
  return false;
}

std::int32_t DACPowerCircleColor(int channel) {
  switch (channel) {
  case 1:
    return 0x0000FF; // red
  case 2:
    return 0x00FF00; // lime
  default:
    return 0xFFFFFF;
  }
}

} // namespace qor
