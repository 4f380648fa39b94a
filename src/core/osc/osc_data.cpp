#include "osc_data.h"

namespace qor {

void OscMeasDataConvert(TOscMeasData& Data) {
  const TOscMeasDataTable& T = Data.Table;
  TConvData& C = Data.Conv;
  C.FuelType = static_cast<std::uint8_t>(T.UInt16[6] & 0xFF);
  C.CompLevel = T.UInt16[7];
  C.Time = T.Float[0] * 0.5f;
  C.Temperature = T.Float[1];
  C.Distance10s = T.Float[6];
  C.Speed = T.Float[5] * 0.5f;
  // Kept in single precision, so the indicator shows exactly the product of the two
  // values shown beside it.
  C.Distance60s = C.Speed * C.Time;
  C.Quality = T.Float[3];
  C.Fluctuation = T.Float[7];
  C.IncX = T.Int16[0];
  C.IncY = T.Int16[1];
  C.IncZ = T.Int16[2];
  C.ADCOffset = T.UInt16_ADC[0];
  C.ADCSample = T.UInt16_ADC[1];
  C.ADCStep = T.UInt16_ADC[2];
}

} // namespace qor
