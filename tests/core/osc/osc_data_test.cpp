// Frame conversion and the decoding of gain entries.
#include "osc_data.h"
#include "osc_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace qor {
namespace {

// Only the table slots read below are filled. Each converted field is checked against its own
// slot: Time comes out as 50 from 100, and FuelType keeps only the low byte 0x34 of 0x1234.
TEST(OscMeasDataConvert, EveryFieldFromTheTable) {
  auto d = std::make_unique<TOscMeasData>();
  TOscMeasDataTable& t = d->Table;
  t.Float[0] = 100.0f;
  t.Float[1] = 21.5f;
  t.Float[3] = 87.0f;
  t.Float[5] = 0.34f;
  t.Float[6] = 1234.5f;
  t.Float[7] = 0.25f;
  t.UInt16[6] = 0x1234;
  t.UInt16[7] = 0xFFFF;
  t.Int16[0] = -5;
  t.Int16[1] = 7;
  t.Int16[2] = -4096;
  // The three ADC words map in order to ADCOffset, ADCSample and ADCStep, each zero-extended like
  // CompLevel.
  t.UInt16_ADC[0] = 0xFFFF;
  t.UInt16_ADC[1] = 10;
  t.UInt16_ADC[2] = 200;
  OscMeasDataConvert(*d);
  const TConvData& c = d->Conv;
  EXPECT_EQ(c.Time, 50.0f);
  EXPECT_EQ(c.Speed, 0.17f);
  EXPECT_EQ(c.Distance60s, 8.5f);
  EXPECT_EQ(c.Temperature, 21.5f);
  EXPECT_EQ(c.Quality, 87.0f);
  EXPECT_EQ(c.Distance10s, 1234.5f);
  EXPECT_EQ(c.Fluctuation, 0.25f);
  EXPECT_EQ(c.FuelType, 0x34);
  EXPECT_EQ(c.CompLevel, 65535); // zero-extended, never negative
  EXPECT_EQ(c.IncX, -5);
  EXPECT_EQ(c.IncY, 7);
  EXPECT_EQ(c.IncZ, -4096);
  EXPECT_EQ(c.ADCOffset, 65535);
  EXPECT_EQ(c.ADCSample, 10);
  EXPECT_EQ(c.ADCStep, 200);
}

// Ordinal counts the earlier entries on the same channel. Entry 2 (0x01) is channel 1's second
// entry, so it gets 1, and 0x40 is its third. Entries at or past Count, and a negative index, give
// channel 0 and -1 for the rest.
TEST(PowerInd, ChannelCharacteristicAndOrdinal) {
  TPowerInd ind;
  ind.Count = 5;
  const std::uint8_t values[] = {0x00, 0x21, 0x01, 0x40, 0x3F};
  std::copy(std::begin(values), std::end(values), ind.Value);
  ind.Value[5] = 0x22; // beyond Count: not an entry
  struct Row {
    int i, channel, charact, ordinal;
  };
  const Row rows[] = {
      {0, 1, 0, 0},  {1, 2, 1, 0},   {2, 1, 1, 1},    {3, 1, 0, 2}, // 0x40 is channel 1
      {4, 2, 31, 1}, {5, 0, -1, -1}, {-1, 0, -1, -1},
  };
  for (const Row& r : rows) {
    // Tags any failure with the row index, so a bad row can be told apart.
    SCOPED_TRACE(r.i);
    EXPECT_EQ(PowerIndChannel(ind, r.i), r.channel);
    EXPECT_EQ(PowerIndCharact(ind, r.i), r.charact);
    EXPECT_EQ(PowerIndOrdinal(ind, r.i), r.ordinal);
  }
}

// The defaulted entries all read as channel 1, so entry 19 is the twentieth on that channel. Index
// 20 is past the record, so it reports no entry even though Count says 255.
TEST(PowerInd, CountBeyondTheRecordStopsAtTwentyEntries) {
  TPowerInd ind;
  ind.Count = 255;
  EXPECT_EQ(PowerIndChannel(ind, 19), 1);
  EXPECT_EQ(PowerIndOrdinal(ind, 19), 19);
  EXPECT_EQ(PowerIndChannel(ind, 20), 0);
  EXPECT_EQ(PowerIndCharact(ind, 20), -1);
}

} // namespace
} // namespace qor
