/*
 * Builds the oscilloscope CSV as text: a title line naming the fixed columns plus one sN column
 * per reply sample, and per-frame rows whose columns follow the same order.
 */
#include "osc_csv.h"

#include "device_regs.h"
#include "rom_param_text.h"

namespace qor {

std::string OscCsvHeader() {
  std::string header = "frame,elapsed_ms,phase,time,temperature,distance_10s,distance_60s,"
                       "quality,fluctuation,speed,comp_level,inc_x,inc_y,inc_z,adc_offset,"
                       "adc_sample";
  for (int i = 0; i < static_cast<int>(OSC_REPLY_SAMPLES); ++i)
    header += ",s" + std::to_string(i);
  return header + "\n";
}

std::string OscCsvRow(std::int64_t frame, std::int64_t elapsedMs, const TOscMeasData& d) {
  const TConvData& c = d.Conv;
  std::string row =
      std::to_string(frame) + "," + std::to_string(elapsedMs) + "," + std::to_string(c.ADCStep);
  for (float v :
       {c.Time, c.Temperature, c.Distance10s, c.Distance60s, c.Quality, c.Fluctuation, c.Speed})
    row += "," + FormatFloat(v);
  for (std::int32_t v : {c.CompLevel, std::int32_t(c.IncX), std::int32_t(c.IncY),
                         std::int32_t(c.IncZ), c.ADCOffset, c.ADCSample})
    row += "," + std::to_string(v);
  // The samples are appended after the fixed columns, one per entry of the ADC block.
  for (std::int32_t i = 0; i < d.ADC.Size; ++i)
    row += "," + std::to_string(d.ADC.Data[i]);
  return row + "\n";
}

} // namespace qor
