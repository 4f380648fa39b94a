// Between the DAC calibration calculation and the sensor's DAC data: the calculation's
// parameters for the characteristics in hand, and the marks of its results. A gain
// level of the calculation is gain entry of the same index (the entry names the channel
// and the characteristic); the DAC tab takes the results (`DACLoadCalcCharact`,
// `DACLoadCalcLowLevel`) into its new data only, so the values read from the sensor
// stay for comparison until the engineer writes.
#pragma once

#include "dac_calc_module.h"
#include "osc_types.h"

#include <array>
#include <cstdint>

namespace qor {

// What the calculation has reported per gain level.
enum TDACCalcMark : std::uint8_t { cm_None, cm_Ok, cm_Failed };
using TDACCalcMarks = std::array<TDACCalcMark, DACCharactMax>;

// The parameters of a calculation over this data: as many gain levels as there are
// gain entries (at most ten; the defaults without entries), mode 2's level the
// display's current amplification (Power counts from 1), the low level of modes 1
// and 2 and the number of points from the characteristic of that level's channel.
TDACCalcParam DACCalcParamFor(const TOscPowerDACData& Data, std::int32_t currentPower,
                              TDACCalcParam Param = {});
// The amplification shown per gain level: that of the gain entry of the same index (its
// channel's list at its characteristic); 0 for an entry without one.
TPowerList DACCalcPowerList(const TOscPowerDACData& Data);
} // namespace qor
