/*
 * Checks how the start arguments pick a mode: a debug switch, an admin switch that must carry a
 * number derived from the date, or an error for anything else. EvaluateSwitches takes the date as
 * an argument, so every case runs against the fixed date below and gives the same result on any
 * day.
 */
#include "start_switches.h"

#include <gtest/gtest.h>

#include <set>

namespace qor {
namespace {

const TCalendarDate Today{2026, 12, 12}; // access number (26·384 + 12·32 + 12)·7 = 72660

TEST(StartSwitches, AccessNumberOfADay) {
  EXPECT_EQ(AdminAccessNumber(Today), 72660u);
  EXPECT_EQ(AdminAccessNumber({2000, 1, 1}), 231u);
  // Every day of a century has its own number.
  std::set<std::uint32_t> seen;
  // Under the formula on Today, month·32+day spans 33 to 415 within one year. That stays below the
  // next year's 384+33 = 417, so no two days share a number. The loop also feeds impossible days
  // such as 31 February.
  for (int y = 2000; y < 2100; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d)
        EXPECT_TRUE(seen.insert(AdminAccessNumber({y, m, d})).second);
}

TEST(StartSwitches, FindSwitchTakesTheLastArgumentContainingTheWord) {
  const std::vector<std::string> args{"-debug", "x", "pre-debugpost", "-DEBUG"};
  // Positions count from 1, with 0 meaning none. "-DEBUG" at position 4 does not match, so the
  // last match is "pre-debugpost" at 3.
  EXPECT_EQ(FindSwitch(args, "debug"), 3);
  EXPECT_EQ(FindSwitch(args, "admin"), 0);
  EXPECT_EQ(FindSwitch({}, "debug"), 0);
}

TEST(StartSwitches, ModeTable) {
  struct TCase {
    std::vector<std::string> Args;
    bool Debug, Admin, Error;
  };
  const TCase cases[] = {
      {{}, false, false, false},
      {{"-debug"}, true, false, false},
      {{"x-debugger"}, true, false, false}, // substring match, as documented
      {{"-admin72660"}, true, true, false},
      {{"--admin72660x"}, true, true, false},
      {{"-admin72660", "-debug"}, true, false, false}, // debug is tested first
      {{"-admin72661"}, false, false, true},           // another day's number
      {{"-admin"}, false, false, true},
      {{"debug"}, false, false, true},  // no dash
      {{"-Debug"}, false, false, true}, // case-sensitive
      {{"-qwe"}, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : c.Args.front());
    const TStartMode m = EvaluateSwitches(c.Args, Today);
    EXPECT_EQ(m.DebugEn, c.Debug);
    EXPECT_EQ(m.AdminEn, c.Admin);
    EXPECT_EQ(m.ParamError, c.Error);
  }
}

} // namespace
} // namespace qor
