// The oscilloscope window's parameters in the configuration image: the DAC
// characteristics of both channels with their amplification lists and the gain-entry
// table, and the accelerometer calibration.
#pragma once

#include "ROM.h"
#include "osc_types.h"
#include "tool_accel_calc.h"

#include <string>

namespace qor {

// "DAC1_Ch_003_Value_005" and its family: prefix and index as three digits.
std::string DACParamName(const char* prefix, int index, const char* suffix = "");

// Reads the DAC data (both channels' `Old`, their amplification lists, the gain-entry
// table, the mode) from the image. Counts beyond what the records hold (an image
// damaged or written by other means) are cut to the records' sizes, so that nothing is
// read past them. False when the image holds no data or lacks a parameter.
bool DACReadFromROM(const T_ROM_Module& rom, TOscPowerDACData& data);

// Writes the new characteristics (`Cur`) of both channels, their amplification lists and
// the gain-entry table into the image; the mode is not written. The image clamps what
// lies beyond a parameter's limits. False when the image holds no data or lacks a
// parameter.
bool DACWriteToROM(T_ROM_Module& rom, const TOscPowerDACData& data);

// The accelerometer calibration of the image: factory ("AS_FAngle_") and user
// ("AS_UAngle_") values. False when the layout has none (layout 2.04).
bool CalibReadFromROM(const T_ROM_Module& rom, TCalibData& factory, TCalibData& user);

} // namespace qor
