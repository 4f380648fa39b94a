// Every text of every window exists in both languages.
#include "all_lang_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qor {
namespace {

// Texts that read the same in Russian: the product's and its windows' names, button
// captions that Russian users know as they are, technical names (checksum, factor
// and interface names) and the percent sign.
bool SameInBothIsFine(const std::string& text) {
  static const std::set<std::string> allowed{
      "OK",         "QOR Utility", "QOR Configurator", "QOR Oscilloscope", "CRC",
      "K0",         "K1",          "RS-485",
      "Modbus TCP", // a protocol's name
      "-",          // no liquid chosen
      "%",          // the unit percent
      "×%1"};       // a playback speed
  return allowed.count(text) != 0;
}

bool HasCyrillic(const std::string& s) {
  // Cyrillic letters are U+0400..U+04FF: UTF-8 lead bytes 0xD0..0xD3.
  for (unsigned char c : s)
    if (c >= 0xD0 && c <= 0xD3)
      return true;
  return false;
}

TEST(LangTables, EveryRowHasEnglishAndRussianAndFillsAModule) {
  for (const TLangTable* table : test::AllLangTables()) {
    SCOPED_TRACE(table->Unit);
    std::set<std::string> ids;
    for (const auto& row : table->Rows) {
      SCOPED_TRACE(row.Id);
      const std::string en = row.Text[0], ru = row.Text[1];
      EXPECT_FALSE(en.empty());
      EXPECT_FALSE(ru.empty());
      if (!SameInBothIsFine(en)) {
        EXPECT_TRUE(HasCyrillic(ru)) << "Russian text looks untranslated: " << ru;
      }
      EXPECT_TRUE(ids.insert(row.Id).second) << "duplicate ID";
    }
    TLangModule m;
    ASSERT_NO_THROW(FillLangModule(m, *table));
    for (const auto& row : table->Rows) {
      m.SetLangByCode(0);
      EXPECT_EQ(m.GetStr(row.Id), row.Text[0]);
      m.SetLangByCode(1);
      EXPECT_EQ(m.GetStr(row.Id), row.Text[1]);
    }
  }
}

} // namespace
} // namespace qor
