/*
 * Reads the local date and turns the command-line arguments into a TStartMode, recognising
 * "-debug" or "-admin" followed by the access number computed from that date.
 */
#include "start_switches.h"

#include <ctime>

namespace qor {

TCalendarDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::uint32_t AdminAccessNumber(const TCalendarDate& date) {
  // Year % 100 is negative for a negative year, so 100 is added before the second %. Example:
  // 2026-03-15 gives yy 26 and (26×384 + 3×32 + 15)×7 = 70665, so the switch is "-admin70665".
  const int yy = ((date.Year % 100) + 100) % 100;
  return static_cast<std::uint32_t>((yy * 384 + date.Month * 32 + date.Day) * 7);
}

int FindSwitch(const std::vector<std::string>& args, std::string_view word) {
  std::string needle(1, '-');
  needle.append(word);
  // Searches from the last argument back and matches by substring, so "-debugx" or "x-debug" also
  // count.
  for (std::size_t i = args.size(); i > 0; --i)
    if (args[i - 1].find(needle) != std::string::npos)
      return static_cast<int>(i);
  return 0;
}

TStartMode EvaluateSwitches(const std::vector<std::string>& args, const TCalendarDate& today) {
  TStartMode mode;
  if (args.empty())
    return mode;
  // "-debug" is tested first, so when both switches are given only DebugEn is set; a non-empty
  // list with neither switch sets ParamError.
  if (FindSwitch(args, "debug") > 0) {
    mode.DebugEn = true;
  } else if (FindSwitch(args, "admin" + std::to_string(AdminAccessNumber(today))) > 0) {
    mode.AdminEn = true;
    mode.DebugEn = true;
  } else {
    mode.ParamError = true;
  }
  return mode;
}

} // namespace qor
