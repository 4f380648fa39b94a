/*
 * Derives the starting parameters and the gain list of a DAC calculation from power DAC data; the
 * entry count is capped at DACCharactMax, and the low level and point count come from the channel
 * of the selected gain level.
 */
#include "dac_calc_result.h"

#include "dac_panel_logic.h"
#include "osc_calc_module.h"

#include <algorithm>

namespace qor {

TDACCalcParam DACCalcParamFor(const TOscPowerDACData& Data, std::int32_t currentPower,
                              TDACCalcParam Param) {
  const std::int32_t entries =
      std::min<std::int32_t>(Data.PowerInd.Count, static_cast<std::int32_t>(DACCharactMax));
  if (entries > 0)
    Param.PowerCount = entries;
  // currentPower counts from 1, so 3 selects level 2; 0 or too large a value is clamped into
  // 0..PowerCount-1.
  Param.CurPower = std::clamp<std::int32_t>(currentPower - 1, 0, Param.PowerCount - 1);
  const int channel = PowerIndChannel(Data.PowerInd, Param.CurPower);
  // Channel 0 leaves LowLevel and ApproximPointsNumber as passed in, and fewer than two points
  // keep the passed point count.
  if (channel != 0) {
    const TDACPData& cur = Data.OscDAC[channel - 1].Cur;
    Param.LowLevel = cur.LowLevel;
    if (cur.PointsCount >= 2)
      Param.ApproximPointsNumber =
          std::min<std::int32_t>(cur.PointsCount, static_cast<std::int32_t>(DACPointsMax));
  }
  return Param;
}

TPowerList DACCalcPowerList(const TOscPowerDACData& Data) {
  TPowerList list;
  const std::int32_t entries =
      std::min<std::int32_t>(Data.PowerInd.Count, static_cast<std::int32_t>(DACCharactMax));
  list.Count = static_cast<std::uint8_t>(entries);
  for (std::int32_t i = 0; i < entries; ++i)
    list.Items[i] = static_cast<std::uint8_t>(std::max(DACEntryPower(Data, i), 0));
  return list;
}

} // namespace qor
