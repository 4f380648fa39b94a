// Texts by string ID in several languages. Every window and module that shows text
// owns one module, filled from its own constant text table (its `_lang` unit).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// The one error of the language module; its message is always "Language Module Error".
class ELangModuleError : public std::runtime_error {
public:
  ELangModuleError();
};

// Compares two UTF-8 texts without regard to letter case (Latin and Cyrillic).
bool SameTextNoCase(std::string_view a, std::string_view b);

// The texts of one language.
class TLangData {
public:
  explicit TLangData(std::uint32_t code) : FCode(code) {}

  void AddStr(std::string_view name, std::string_view data);
  // The text of the first ID that matches; ELangModuleError when none does.
  const std::string& GetStr(std::string_view name) const;

  std::uint32_t Code() const { return FCode; }
  std::int32_t StrCount() const { return FStrCount; }

private:
  std::uint32_t FCode;
  std::int32_t FStrCount = 0;
  std::vector<std::string> FStrName;
  std::vector<std::string> FStrData;
};

// The languages of one owner.
class TLangModule {
public:
  TLangModule() = default;

  void AddLang(std::uint32_t langCode, std::string_view langName);
  void AddStr(std::string_view langName, std::string_view strName, std::string_view strData);

  std::uint32_t GetLangCodeCur() const;
  void SetLangByCode(std::uint32_t langCode);
  void SetLangByName(std::string_view langName);
  // The text of the ID in the current language (a copy, so it outlives the module).
  std::string GetStr(std::string_view strName) const;

  std::string GetLangNameByIndex(std::int32_t index) const;
  std::uint32_t GetLangCodeByIndex(std::int32_t index) const;
  std::int32_t GetLangIndexByCode(std::uint32_t langCode) const;

  std::int32_t LangCount() const { return FLangCount; }

private:
  struct TEntry {
    std::string Name;
    std::unique_ptr<TLangData> Data;
  };
  const TEntry* FindByName(std::string_view langName) const;

  std::vector<TEntry> FData;
  std::int32_t FLangCount = 0;
  std::uint32_t FLangIndexCur = 0;
};

// A unit's constant text table: the language list and one row per string ID with
// one text per language, in the order of the language list.
struct TLangListRow {
  std::uint32_t Code;
  const char* Name;
};

inline constexpr std::size_t LangTextCount = 2;

struct TLangTextRow {
  const char* Id;
  const char* Text[LangTextCount];
};

struct TLangTable {
  const char* Unit; // the unit the table belongs to, for checks and diagnostics
  std::span<const TLangTextRow> Rows;
};

// A text with %1..%9 replaced by the values in order; "%%" stands for "%", and a
// marker without a value is dropped.
std::string FormatText(std::string_view text, std::span<const std::string> values);
std::string FormatLangText(std::string_view text, std::initializer_list<std::string> values);

// The column of a language code in a text table: English for a code the system does
// not know.
std::size_t LangColumn(std::uint32_t langCode);

// The first row of the table whose ID matches, as the language module finds it
// (letter case aside); null when there is none.
const TLangTextRow* FindLangRow(const TLangTable& table, std::string_view id);

// The text of the ID in the language of the code, without a module. An ID that the
// table lacks is a slip of ours: the ID itself comes back, so that the message is
// not lost.
std::string LangTableText(const TLangTable& table, std::string_view id, std::uint32_t langCode);

// The plural form a count takes in the language: 0 "one", 1 "few", 2 "many". English
// has 0 for 1 and 2 for every other count; Russian 0 for 1, 21, 31, ... (not 11), 1 for
// 2-4, 22-24, ... (not 12-14), 2 for the rest.
int LangPluralForm(std::uint32_t langCode, std::uint64_t count);

// The two languages of the whole system: code 0 "English" and code 1 "Русский".
std::span<const TLangListRow> LangList();

// Fills a module the way every owner does: the languages of the list, then for each
// language every row of the table in order, then English made current.
void FillLangModule(TLangModule& module, const TLangTable& table);

} // namespace qor
