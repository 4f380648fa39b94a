#include "dac_calc_result.h"

#include "osc_calc_module.h"

#include <algorithm>

namespace qor {

TDACCalcParam DACCalcParamFor(const TOscPowerDACData& Data, std::int32_t currentPower,
                              TDACCalcParam Param) {
  const std::int32_t entries =
      std::min<std::int32_t>(Data.PowerInd.Count, static_cast<std::int32_t>(DACCharactMax));
  if (entries > 0)
    Param.PowerCount = entries;
  Param.CurPower = std::clamp<std::int32_t>(currentPower - 1, 0, Param.PowerCount - 1);
  const int channel = PowerIndChannel(Data.PowerInd, Param.CurPower);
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
  return Data.OscDAC[0].PowerList;
}

bool DACStoreCalcPoints(TOscPowerDACData& Data, std::int32_t powerInd,
                        const TDACPCharact& Charact) {
  const int channel = PowerIndChannel(Data.PowerInd, powerInd);
  const int c = PowerIndCharact(Data.PowerInd, powerInd);
  if (channel == 0)
    return false;
  TDACPData& cur = Data.OscDAC[channel - 1].Cur;
  if (c < 0 || c >= std::min<int>(cur.CharactCount, static_cast<int>(DACCharactMax)))
    return false;
  TDACPCharact& to = cur.Data_X[c];
  to.Step = Charact.Step;
  // Points the channel does not use stay as they were.
  const int used = std::min<int>(cur.PointsCount, static_cast<int>(DACPointsMax));
  std::copy(Charact.Points_X, Charact.Points_X + used, to.Points_X);
  return true;
}

void DACStoreCalcLowLevel(TOscPowerDACData& Data, std::int32_t lowLevel) {
  for (TOscDACChannel& ch : Data.OscDAC) {
    ch.Cur.LowLevel =
        static_cast<std::uint16_t>(std::clamp<std::int32_t>(lowLevel, 0, DACLowLevelMax));
    DACApplyLevelRule(ch.Cur);
  }
}

} // namespace qor
