/*
 * Tests the %n text formatter and the static table lookup. Markers %1 to %9 take values by
 * position, %% gives a literal percent, a missing value becomes empty and other % forms stay as
 * written. Table lookups ignore case, take the first matching row, treat an unknown language as
 * English and return the ID itself when no row matches.
 */
#include "lang_module.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qor {
namespace {

TEST(TextFormat, MarkersPercentAndMissingValues) {
  struct TCase {
    const char* Pattern;
    std::vector<std::string> Values;
    const char* Expected;
  };
  const TCase cases[] = {
      {"port %1 (%2)", {"COM3", "/dev/ttyUSB0"}, "port COM3 (/dev/ttyUSB0)"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1%1", {"x"}, "xx"},
      {"100%% done", {}, "100% done"},
      {"%%1 is literal", {"no"}, "%1 is literal"},
      {"missing %3 dropped", {"a"}, "missing  dropped"},
      {"trailing %", {}, "trailing %"},
      {"%0 and %a stay", {"v"}, "%0 and %a stay"},
      {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
      {"", {"a"}, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FormatText(c.Pattern, c.Values), c.Expected) << c.Pattern;
  EXPECT_EQ(FormatLangText("%1-%2", {"a", "b"}), "a-b");
}

TEST(TextFormat, TableLookupFirstMatchAnyCaseAndMissingId) {
  // The second row differs from the first only in letter case, so no lookup ever reaches it.
  static constexpr std::array<TLangTextRow, 3> rows{{
      {"GREETING", {"Hello", "Привет"}},
      {"greeting", {"shadowed", "затенено"}},
      {"ONLY_EN", {"Only", "Только"}},
  }};
  const TLangTable table{"test_lang", rows};
  EXPECT_EQ(LangTableText(table, "Greeting", 0), "Hello");
  EXPECT_EQ(LangTableText(table, "GREETING", 1), "Привет");
  // An unknown language is English, as in the language module.
  EXPECT_EQ(LangTableText(table, "ONLY_EN", 7), "Only");
  // A missing ID comes back as itself instead of failing.
  EXPECT_EQ(FindLangRow(table, "NOPE"), nullptr);
  EXPECT_EQ(LangTableText(table, "NOPE", 1), "NOPE");

  // The language module finds the same row.
  TLangModule m;
  // The module filled from this table must agree with the direct lookup for the same ID.
  FillLangModule(m, table);
  EXPECT_EQ(m.GetStr("greeting"), LangTableText(table, "greeting", 0));
}

} // namespace
} // namespace qor
