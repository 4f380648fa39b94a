// The envelope file of the debug window: its name and its lines.
#include "osc_debug_file.h"

#include <gtest/gtest.h>

#include <memory>

namespace qor {
namespace {

std::unique_ptr<TOscToolDebugData> Record(std::uint16_t period, std::uint16_t power) {
  auto d = std::make_unique<TOscToolDebugData>();
  d->Period = period;
  d->Power = power;
  return d;
}

TEST(OscDebugFile, NameCarriesPeriodAndAmplification) {
  const struct {
    const char* Base;
    std::uint16_t Period, Power;
    const char* Name;
  } cases[] = {
      {"noise", 10, 3, "noise_per_10_pow_3.txt"},
      {"", 2, 0, "_per_2_pow_0.txt"},
      {"a", 65535, 65535, "a_per_65535_pow_65535.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OscDebugFileName(c.Base, *Record(c.Period, c.Power)), c.Name) << c.Base;
}

TEST(OscDebugFile, OneRightAlignedLinePerSample) {
  auto d = Record(10, 3);
  d->ADC.Size = 9;
  for (int i = 0; i < 9; ++i)
    d->ADC.Data[i] = i * 100;
  d->ADC.Data[7] = -5;
  d->ADC.Data[8] = -12345678;
  const std::string text = OscDebugFileText(*d);
  EXPECT_EQ(text.substr(0, 16), "    0        0\r\n");
  EXPECT_EQ(text.substr(16, 16), "    1      100\r\n");
  // Index 7 with -5: four blanks and 7, a space, six blanks and -5 (14 characters).
  EXPECT_EQ(text.substr(7 * 16, 16), "    7       -5\r\n");
  // A value wider than its column is written whole.
  EXPECT_EQ(text.substr(8 * 16), "    8 -12345678\r\n");
}

TEST(OscDebugFile, SizeOutsideTheRecord) {
  auto d = Record(1, 1);
  EXPECT_EQ(OscDebugFileText(*d), ""); // nothing received yet: an empty file
  d->ADC.Size = -3;
  EXPECT_EQ(OscDebugFileText(*d), "");
  d->ADC.Size = 5000; // held to the 1000 samples the record holds
  const std::string text = OscDebugFileText(*d);
  EXPECT_EQ(text.size(), 1000u * 16u);
  EXPECT_EQ(text.substr(text.size() - 16), "  999        0\r\n");
}

} // namespace
} // namespace qor
