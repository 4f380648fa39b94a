/*
 * Tests the language module filled from a static text table. English, code 0, is current until
 * another language is set. Strings and language names match regardless of Latin or Cyrillic letter
 * case, and the first of several duplicates wins. Every failure throws the same error type and
 * leaves the current language as it was. The file also checks the plural-form rule for English and
 * Russian counts.
 */
#include "lang_module.h"

#include <array>

#include <gtest/gtest.h>

namespace qor {
namespace {

// Row texts are in language order, so position 0 becomes English with code 0 and position 1
// becomes Russian with code 1, as the first test checks.
constexpr std::array<TLangTextRow, 2> Rows{{
    {"START_OSC_BTN", {"Oscilloscope", "Осциллограф"}},
    {"START_STN_BTN", {"Settings", "Настройки"}},
}};
const TLangTable Table{"test_lang", Rows};

TLangModule Filled() {
  TLangModule m;
  FillLangModule(m, Table);
  return m;
}

TEST(LangModule, FilledModuleSpeaksEnglishUntilToldOtherwise) {
  TLangModule m = Filled();
  EXPECT_EQ(m.LangCount(), 2);
  EXPECT_EQ(m.GetLangCodeCur(), 0u);
  EXPECT_EQ(m.GetStr("START_OSC_BTN"), "Oscilloscope");
  m.SetLangByCode(1);
  EXPECT_EQ(m.GetStr("START_OSC_BTN"), "Осциллограф");
  EXPECT_EQ(m.GetLangNameByIndex(1), "Русский");
  EXPECT_EQ(m.GetLangCodeByIndex(1), 1u);
}

TEST(LangModule, LookupsIgnoreLetterCaseLatinAndCyrillic) {
  TLangModule m = Filled();
  EXPECT_EQ(m.GetStr("start_osc_btn"), "Oscilloscope");
  m.SetLangByName("рУССКИЙ");
  EXPECT_EQ(m.GetLangCodeCur(), 1u);
  m.SetLangByName("ENGLISH");
  EXPECT_EQ(m.GetLangCodeCur(), 0u);
  EXPECT_TRUE(SameTextNoCase("ЁЖИК", "ёжик"));
  EXPECT_FALSE(SameTextNoCase("abc", "abcd"));
  EXPECT_FALSE(SameTextNoCase("Е", "Ё"));
}

TEST(LangModule, FirstMatchShadowsLaterDuplicates) {
  TLangModule m;
  m.AddLang(0, "English");
  m.AddLang(7, "english"); // same name in another case: shadowed by the first
  m.AddStr("ENGLISH", "ID", "first");
  m.AddStr("English", "id", "second");
  m.SetLangByCode(0);
  EXPECT_EQ(m.GetStr("Id"), "first");
  m.SetLangByCode(7);
  EXPECT_THROW(m.GetStr("ID"), ELangModuleError); // nothing was added to the shadowed one
}

TEST(LangModule, EveryFailureIsTheSameErrorAndKeepsTheLanguage) {
  TLangModule empty;
  EXPECT_THROW(empty.GetLangIndexByCode(0), ELangModuleError);
  EXPECT_THROW(empty.SetLangByCode(0), ELangModuleError);
  EXPECT_THROW(empty.GetStr("X"), ELangModuleError);
  EXPECT_THROW(empty.GetLangNameByIndex(0), ELangModuleError);

  TLangModule m = Filled();
  m.SetLangByCode(1);
  // Each failing call below throws before it changes the current language, which is still Russian
  // when checked afterwards.
  EXPECT_THROW(m.SetLangByCode(2), ELangModuleError);
  EXPECT_THROW(m.SetLangByName("Deutsch"), ELangModuleError);
  EXPECT_THROW(m.AddStr("Deutsch", "X", "Y"), ELangModuleError);
  EXPECT_THROW(m.GetLangCodeByIndex(2), ELangModuleError);
  EXPECT_EQ(m.GetLangCodeCur(), 1u);

  m.AddStr("English", "ONLY_EN", "only English");
  // A string added only to English is not found while Russian is current, so the module gives no
  // English fallback here.
  EXPECT_THROW(m.GetStr("ONLY_EN"), ELangModuleError);
  try {
    m.GetStr("MISSING");
    FAIL();
  } catch (const ELangModuleError& e) {
    EXPECT_STREQ(e.what(), "Language Module Error");
  }
}

// Counts in words: English one/other, Russian one/few/many by the last two digits.
TEST(LangPluralForm, EnglishAndRussianForms) {
  // The expected index is 0 for one, 1 for few and 2 for many or other. For example, 21 ends in 1
  // but not in 11, so Russian gives 0, while 111 ends in 11 and gives 2.
  const struct {
    std::uint64_t Count;
    int English, Russian;
  } cases[] = {{0, 2, 2},  {1, 0, 0},   {2, 2, 1},   {4, 2, 1},   {5, 2, 2},
               {11, 2, 2}, {12, 2, 2},  {14, 2, 2},  {21, 2, 0},  {22, 2, 1},
               {25, 2, 2}, {101, 2, 0}, {111, 2, 2}, {112, 2, 2}, {1004, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Count);
    EXPECT_EQ(LangPluralForm(0, c.Count), c.English);
    EXPECT_EQ(LangPluralForm(1, c.Count), c.Russian);
  }
}

} // namespace
} // namespace qor
