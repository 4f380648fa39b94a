/*
 * Holds each language's texts by string ID and compares IDs and language names after a UTF-8 case
 * fold of ASCII, Latin-1 and basic Cyrillic capitals. A TLangModule owns one TLangData per
 * language and keeps an index to the current one, which GetStr and GetLangCodeCur read. A language
 * must be added before its strings, because AddStr finds the language by name and throws
 * otherwise. FillLangModule runs that order from a constant TLangTable, then selects code 0. Free
 * helpers read a table without a module, fill %1..%9 markers and pick a plural form.
 */
#include "lang_module.h"

#include <array>

namespace qor {

ELangModuleError::ELangModuleError() : std::runtime_error("Language Module Error") {}

namespace {

// Decodes one UTF-8 code point at s[i] and advances i. Malformed bytes come back as
// themselves, so that comparison stays byte-exact for them.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // Yields the six payload bits of the k-th continuation byte. It yields -1 when the text ends
  // first or the byte is not 10xxxxxx, which sends the whole sequence to the single-byte return
  // below.
  auto cont = [&](std::size_t k) -> int {
    if (i + k >= s.size())
      return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 >= 0xC0 && b0 < 0xE0) {
    if (int c1 = cont(1); c1 >= 0) {
      i += 2;
      // Example: "Я" is the bytes D0 AF, giving (0x10 << 6) | 0x2F = 0x42F.
      return static_cast<char32_t>(((b0 & 0x1F) << 6) | c1);
    }
  } else if (b0 >= 0xE0 && b0 < 0xF0) {
    int c1 = cont(1), c2 = cont(2);
    if (c1 >= 0 && c2 >= 0) {
      i += 3;
      return static_cast<char32_t>(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
    }
  } else if (b0 >= 0xF0 && b0 < 0xF8) {
    int c1 = cont(1), c2 = cont(2), c3 = cont(3);
    if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
      i += 4;
      return static_cast<char32_t>(((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
    }
  }
  ++i;
  return b0;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z')
    return c + 32;
  // 0xD7 is the multiplication sign, which has no small form; every other capital here lies 32
  // below its small letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1 capitals
    return c + 32;
  if (c >= 0x410 && c <= 0x42F) // Cyrillic А..Я
    return c + 32;
  // These capitals lie 80 below their small forms, e.g. Ё 0x401 folds to ё 0x451.
  if (c >= 0x400 && c <= 0x40F) // Cyrillic Ѐ..Џ (Ё among them)
    return c + 80;
  return c;
}

} // namespace

bool SameTextNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  // Each side advances by its own byte count, so the texts are compared code point by code point;
  // the result is true only when both run out together.
  while (i < a.size() && j < b.size())
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j)))
      return false;
  return i == a.size() && j == b.size();
}

void TLangData::AddStr(std::string_view name, std::string_view data) {
  FStrName.emplace_back(name);
  FStrData.emplace_back(data);
  if (FStrName.size() != FStrData.size())
    throw ELangModuleError();
  ++FStrCount;
}

const std::string& TLangData::GetStr(std::string_view name) const {
  // A linear scan: when an ID was added twice, the first entry always wins.
  for (std::size_t i = 0; i < FStrName.size(); ++i)
    if (SameTextNoCase(FStrName[i], name))
      return FStrData.at(i);
  throw ELangModuleError();
}

void TLangModule::AddLang(std::uint32_t langCode, std::string_view langName) {
  FData.push_back(TEntry{std::string(langName), std::make_unique<TLangData>(langCode)});
  ++FLangCount;
}

const TLangModule::TEntry* TLangModule::FindByName(std::string_view langName) const {
  for (const auto& e : FData)
    if (SameTextNoCase(e.Name, langName))
      return &e;
  return nullptr;
}

void TLangModule::AddStr(std::string_view langName, std::string_view strName,
                         std::string_view strData) {
  // Throws when the language has not been added yet, so AddLang must come before the strings of
  // that language.
  const TEntry* e = FindByName(langName);
  if (!e)
    throw ELangModuleError();
  e->Data->AddStr(strName, strData);
}

// With no languages, or an index out of range, the queries below fail with the
// module's error rather than read outside the list.
std::uint32_t TLangModule::GetLangCodeCur() const {
  if (FLangIndexCur >= FData.size())
    throw ELangModuleError();
  return FData[FLangIndexCur].Data->Code();
}

void TLangModule::SetLangByCode(std::uint32_t langCode) {
  // GetLangIndexByCode throws for an unknown code before the assignment, so the current language
  // stays as it was.
  FLangIndexCur = static_cast<std::uint32_t>(GetLangIndexByCode(langCode));
}

void TLangModule::SetLangByName(std::string_view langName) {
  for (std::size_t i = 0; i < FData.size(); ++i)
    if (SameTextNoCase(FData[i].Name, langName)) {
      FLangIndexCur = static_cast<std::uint32_t>(i);
      return;
    }
  throw ELangModuleError();
}

std::string TLangModule::GetStr(std::string_view strName) const {
  if (FLangIndexCur >= FData.size())
    throw ELangModuleError();
  return FData[FLangIndexCur].Data->GetStr(strName);
}

std::string TLangModule::GetLangNameByIndex(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FData.size())
    throw ELangModuleError();
  return FData[static_cast<std::size_t>(index)].Name;
}

std::uint32_t TLangModule::GetLangCodeByIndex(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FData.size())
    throw ELangModuleError();
  return FData[static_cast<std::size_t>(index)].Data->Code();
}

std::int32_t TLangModule::GetLangIndexByCode(std::uint32_t langCode) const {
  for (std::size_t i = 0; i < FData.size(); ++i)
    if (FData[i].Data->Code() == langCode)
      return static_cast<std::int32_t>(i);
  throw ELangModuleError();
}

std::string FormatText(std::string_view text, std::span<const std::string> values) {
  std::string r;
  r.reserve(text.size() + 32);
  // Example: "%1 of %2" with {"3", "5"} gives "3 of 5". "%3" with two values adds nothing. "%0",
  // "%a" and a final "%" are copied as they stand. "%12" gives value 1 followed by "2", because a
  // marker takes one digit.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 1 < text.size()) {
      const char n = text[i + 1];
      if (n == '%') {
        r += '%';
        ++i;
        continue;
      }
      if (n >= '1' && n <= '9') {
        const auto k = static_cast<std::size_t>(n - '1');
        if (k < values.size())
          r += values[k];
        ++i;
        continue;
      }
    }
    r += c;
  }
  return r;
}

std::string FormatLangText(std::string_view text, std::initializer_list<std::string> values) {
  // The initializer_list's elements live until the caller's full expression ends, so the span
  // stays valid for the whole of FormatText.
  return FormatText(text, std::span<const std::string>(values.begin(), values.size()));
}

std::size_t LangColumn(std::uint32_t langCode) {
  // Code 1 gives column 1; any code from 2 up gives column 0.
  return langCode < LangTextCount ? langCode : 0;
}

const TLangTextRow* FindLangRow(const TLangTable& table, std::string_view id) {
  for (const auto& row : table.Rows)
    if (SameTextNoCase(row.Id, id))
      return &row;
  return nullptr;
}

std::string LangTableText(const TLangTable& table, std::string_view id, std::uint32_t langCode) {
  const TLangTextRow* row = FindLangRow(table, id);
  return row ? std::string(row->Text[LangColumn(langCode)]) : std::string(id);
}

std::span<const TLangListRow> LangList() {
  static constexpr std::array<TLangListRow, 2> list{{{0, "English"}, {1, "Русский"}}};
  return list;
}

void FillLangModule(TLangModule& module, const TLangTable& table) {
  const auto langs = LangList();
  for (const auto& l : langs)
    module.AddLang(l.Code, l.Name);
  // All languages exist before the first AddStr, which looks them up by name. li also stays below
  // LangTextCount, the width of each row's Text.
  for (std::size_t li = 0; li < langs.size() && li < LangTextCount; ++li)
    for (const auto& row : table.Rows)
      module.AddStr(langs[li].Name, row.Id, row.Text[li]);
  module.SetLangByCode(0);
}

int LangPluralForm(std::uint32_t langCode, std::uint64_t count) {
  // Any code other than 1 follows the English rule.
  if (langCode != 1)
    return count == 1 ? 0 : 2;
  // Examples: 21 gives 0, 11 gives 2 (tens 11), 23 gives 1, 112 gives 2 (tens 12), 5 gives 2.
  const std::uint64_t tens = count % 100, ones = count % 10;
  if (ones == 1 && tens != 11)
    return 0;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
    return 1;
  return 2;
}

} // namespace qor
