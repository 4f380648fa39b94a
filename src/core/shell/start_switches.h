// The utility's command-line switches: "-debug" and "-admin" followed by the access
// number of the day. The access number changes every day and is computed from the
// local date alone, so that nothing secret is stored with the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

struct TCalendarDate {
  int Year;  // e.g. 2026
  int Month; // 1..12
  int Day;   // 1..31
};

// Today's date on the local clock.
TCalendarDate LocalDate();

// The administrator access number of a date: (YY × 384 + MM × 32 + DD) × 7, where YY is
// the year within its century. Different for every day of a century; service staff
// can work it out by hand.
std::uint32_t AdminAccessNumber(const TCalendarDate& date);

// The position (1 or more) of the last argument that contains "-" followed by the
// word anywhere inside it (case-sensitive), or 0 when none does. args holds the
// arguments without the program name.
int FindSwitch(const std::vector<std::string>& args, std::string_view word);

struct TStartMode {
  bool DebugEn = false;
  bool AdminEn = false;    // always set together with DebugEn
  bool ParamError = false; // an argument was given that is neither switch
};

TStartMode EvaluateSwitches(const std::vector<std::string>& args, const TCalendarDate& today);

} // namespace qor
