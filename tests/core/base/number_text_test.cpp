/*
 * Tests the shared number parsers and the hex formatter. Whole numbers take an optional sign and a
 * 0x prefix but no spaces, fractions or overflow. Reals return 0 for success, 1 for bad text and 2
 * for out of range, and single precision has its own range.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qor {
namespace {

// The one reading of numbers that qorctl and the simulator share.
TEST(NumberText, WholeNumbers) {
  // 9223372036854775808 is one past INT64_MAX, so it must be refused rather than wrapped.
  const struct {
    const char* Text;
    std::optional<std::int64_t> Value;
  } cases[] = {
      {"17", 17},   {"+5", 5},      {"-3", -3},   {"0x11", 17},
      {"0X1f", 31}, {"-0x10", -16}, {"0", 0},     {"9223372036854775807", INT64_MAX},
      {"", {}},     {"+", {}},      {"0x", {}},   {"+-5", {}},
      {"--5", {}},  {"0x-5", {}},   {"5 ", {}},   {" 5", {}},
      {"1.5", {}},  {"1e3", {}},    {"0x1g", {}}, {"9223372036854775808", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The preset -99 shows that a successful parse wrote the value; on failure only the result is
    // checked.
    std::int64_t v = -99;
    EXPECT_EQ(ParseWholeNumber(c.Text, v), c.Value.has_value());
    if (c.Value) {
      EXPECT_EQ(v, *c.Value);
    }
  }
}

TEST(NumberText, HexBytes) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xF1), "F1");
  EXPECT_EQ(HexByte(0xFF, THexCase::Lower), "ff");
}

TEST(NumberText, Reals) {
  const struct {
    const char* Text;
    int Result;
    double Value;
  } cases[] = {
      {"0.1", 0, 0.1}, {"+2.5e3", 0, 2500}, {"-7", 0, -7}, {"1e400", 2, 0}, {"", 1, 0},
      {"+", 1, 0},     {"+-1", 1, 0},       {"1,5", 1, 0}, {"0x10", 1, 0},  {"1.5 ", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    double v = 0;
    EXPECT_EQ(ParseRealNumber(c.Text, v), c.Result);
    if (c.Result == 0) {
      EXPECT_EQ(v, c.Value);
    }
  }
  // Single precision is rounded once, and its own range applies.
  float f = 0;
  EXPECT_EQ(ParseRealNumber("0.1", f), 0);
  EXPECT_EQ(f, 0.1f);
  // 1e39 fits a double but exceeds the largest float, so the float overload reports range error 2.
  EXPECT_EQ(ParseRealNumber("1e39", f), 2);
  double d = 0;
  EXPECT_EQ(ParseRealNumber("nan", d), 0);
  EXPECT_TRUE(std::isnan(d));
  EXPECT_EQ(ParseRealNumber("-inf", d), 0);
  EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace qor
