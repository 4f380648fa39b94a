/*
 * Reads and writes a REGEDIT4-style text. A parser walks the text line by line and builds a
 * TRegDocument of keys, each holding typed values. It stops at the first line it cannot read and
 * reports that line's 1-based number and a reason. Keys and value names are found through maps
 * from their ASCII-lowercased form to a vector position, so lookups ignore letter case while file
 * order and the first spelling stay. Format writes the document back in the same syntax, escaping
 * text the way the parser unescapes it.
 */
#include "reg_file.h"

#include "number_text.h"

#include <cstdio>

namespace qor {

// Only A to Z change, so bytes of UTF-8 characters pass through untouched and a non-ASCII letter
// still compares with its case.
std::string FoldRegName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Folds the name as Set folded the stored one, so "Speed" finds a value stored as "SPEED"; the
// pointer is valid only until a later Set appends and FValues reallocates.
const TRegValue* TRegKey::Find(std::string_view name) const {
  const auto it = FIndex.find(FoldRegName(name));
  return it == FIndex.end() ? nullptr : &FValues[it->second];
}

void TRegKey::Set(TRegValue value) {
  auto folded = FoldRegName(value.Name);
  if (const auto it = FIndex.find(folded); it != FIndex.end()) {
    // The first spelling of the name stays, as the registry keeps it.
    value.Name = FValues[it->second].Name;
    FValues[it->second] = std::move(value);
    return;
  }
  // The index is recorded before the push, so it equals the new value's position: with three
  // values stored, the fourth maps to 3.
  FIndex.emplace(std::move(folded), FValues.size());
  FValues.push_back(std::move(value));
}

const TRegKey* TRegDocument::FindKey(std::string_view path) const {
  const auto it = FIndex.find(FoldRegName(path));
  return it == FIndex.end() ? nullptr : &FKeys[it->second];
}

// A position, unlike the pointer FindKey returns, survives a later AddKey that reallocates FKeys.
std::optional<std::size_t> TRegDocument::KeyIndex(std::string_view path) const {
  const auto it = FIndex.find(FoldRegName(path));
  if (it == FIndex.end())
    return std::nullopt;
  return it->second;
}

// A path that differs only in case returns the existing key, keeping its first spelling; the
// returned reference is invalidated by the next AddKey of a new path.
TRegKey& TRegDocument::AddKey(std::string_view path) {
  if (const auto i = KeyIndex(path))
    return FKeys[*i];
  FIndex.emplace(FoldRegName(path), FKeys.size());
  FKeys.emplace_back(std::string(path));
  return FKeys.back();
}

namespace {

bool IsBlank(char c) {
  // Counting '\r' as blank lets CRLF line endings be trimmed away like trailing spaces.
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Only the start of s is folded, so the prefix must already be lower case: "DWORD:1" matches
// "dword:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && FoldRegName(s.substr(0, prefix.size())) == prefix;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// 1 to maxDigits hex digits and nothing else.
std::optional<std::uint32_t> ParseHex(std::string_view s, std::size_t maxDigits) {
  // The limit is what keeps the value from overflowing: eight digits fill 32 bits, and leading
  // zeros count, so "000000001" is rejected; "1f" gives 31.
  if (s.empty() || s.size() > maxDigits)
    return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0)
      return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

// A quoted text starting at s[pos] == '"'; pos ends after the closing quote.
// Unknown escapes keep their backslash, so a hand-typed Windows path survives.
std::optional<std::string> ParseQuoted(std::string_view s, std::size_t& pos) {
  std::string out;
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return out;
    }
    if (c == '\\') {
      if (i + 1 >= s.size())
        return std::nullopt;
      const char e = s[++i];
      switch (e) {
      case '\\':
      case '"':
        out += e;
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += '\\';
        out += e;
      }
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

// Blank text gives an empty list, so "hex:" with no bytes is valid; "0a, ff," gives {10, 255},
// while ",," fails on its empty item.
std::optional<std::vector<std::uint8_t>> ParseBytes(std::string_view s) {
  std::vector<std::uint8_t> bytes;
  s = Trim(s);
  while (!s.empty()) {
    const auto comma = s.find(',');
    const auto item = Trim(s.substr(0, comma));
    const auto b = ParseHex(item, 2);
    if (!b)
      return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*b));
    if (comma == std::string_view::npos)
      break;
    // A comma may end the list: the last line of a wrapped value keeps one.
    s = Trim(s.substr(comma + 1));
  }
  return bytes;
}

// Holds the text, the read position and the line count; ParseValue pulls continuation lines
// through the same NextLine, so a failure reports the last line read.
class TParser {
public:
  explicit TParser(std::string_view text) : FText(text) {
    // The UTF-8 byte-order mark is dropped so the header compare sees "REGEDIT4".
    if (FText.starts_with("\xEF\xBB\xBF"))
      FText.remove_prefix(3);
  }

  // Every failure returns an empty document with error set; comment lines are accepted only after
  // the header, since the header must be the first non-blank line.
  TRegDocument Run(std::optional<TRegParseError>& error) {
    TRegDocument doc;
    TRegKey* key = nullptr;
    bool header = false;
    std::string_view line;
    while (NextLine(line)) {
      line = Trim(line);
      if (line.empty())
        continue;
      if (!header) {
        if (line != "REGEDIT4")
          return Fail(error, "the first line is not REGEDIT4");
        header = true;
        continue;
      }
      if (line.front() == ';')
        continue;
      if (line.front() == '[') {
        // Rejects "[]" (an empty path) and the "[-path]" form, which this reader does not support.
        if (line.size() < 3 || line.back() != ']' || line[1] == '-')
          return Fail(error, "a key line that is not [path]");
        // key is replaced at every key line, and only AddKey grows FKeys, so it always points into
        // the current vector.
        key = &doc.AddKey(line.substr(1, line.size() - 2));
        continue;
      }
      if (!key)
        return Fail(error, "a value before the first key");
      std::optional<TRegValue> value = ParseValue(line);
      if (!value)
        return Fail(error, FReason);
      // A name repeated within a key keeps its first spelling, and the later line's data wins.
      key->Set(std::move(*value));
    }
    if (!header) {
      FLineNo = 1;
      return Fail(error, "no REGEDIT4 header");
    }
    error.reset();
    return doc;
  }

private:
  // A final line with no newline is still returned; a text ending in '\n' yields no extra empty
  // line, because FPos then equals the size.
  bool NextLine(std::string_view& line) {
    if (FPos >= FText.size())
      return false;
    const auto end = FText.find('\n', FPos);
    const auto stop = end == std::string_view::npos ? FText.size() : end;
    line = FText.substr(FPos, stop - FPos);
    FPos = stop + 1;
    ++FLineNo;
    return true;
  }

  TRegDocument Fail(std::optional<TRegParseError>& error, std::string reason) {
    error = TRegParseError{FLineNo, std::move(reason)};
    return {};
  }

  std::optional<TRegValue> ParseValue(std::string_view line) {
    TRegValue v;
    std::size_t pos = 0;
    // "@" and a quoted empty name both leave Name empty, so Format writes either back as "@".
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      auto name = ParseQuoted(line, pos);
      if (!name)
        return Bad("an unterminated value name");
      v.Name = std::move(*name);
    } else {
      return Bad("a line that is neither a key nor a value");
    }
    std::string_view rest = Trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=')
      return Bad("no '=' after the value name");
    rest = Trim(rest.substr(1));
    if (!rest.empty() && rest.front() == '"') {
      std::size_t p = 0;
      auto text = ParseQuoted(rest, p);
      if (!text)
        return Bad("an unterminated text");
      if (!Trim(rest.substr(p)).empty())
        return Bad("something after the closing quote");
      v.Type = TRegType::String;
      v.Text = std::move(*text);
      return v;
    }
    if (StartsWithNoCase(rest, "dword:")) {
      // The digits are not trimmed after the colon, so "dword: 1" fails on the space.
      const auto d = ParseHex(rest.substr(6), 8);
      if (!d)
        return Bad("a dword that is not 1 to 8 hex digits");
      v.Type = TRegType::Dword;
      v.Dword = *d;
      return v;
    }
    if (StartsWithNoCase(rest, "hex:")) {
      v.Type = TRegType::Binary;
      rest.remove_prefix(4);
    } else if (StartsWithNoCase(rest, "hex(")) {
      // The N in "hex(N):" is read as hex: "hex(2a):" gives OtherType 42, and the ':' must follow
      // ')' directly.
      const auto close = rest.find(')');
      const auto type =
          close == std::string_view::npos ? std::nullopt : ParseHex(rest.substr(4, close - 4), 8);
      if (!type || close + 1 >= rest.size() || rest[close + 1] != ':')
        return Bad("a hex(type) that cannot be read");
      v.Type = TRegType::Other;
      v.OtherType = *type;
      rest.remove_prefix(close + 2);
    } else {
      return Bad("data that is neither text, dword nor hex");
    }
    // Long binary data goes on over lines that end with a backslash.
    std::string data(Trim(rest));
    // The backslash is stripped and the next line trimmed and appended: "00,01,\" then "  02"
    // gives "00,01,02".
    while (!data.empty() && data.back() == '\\') {
      data.pop_back();
      std::string_view next;
      if (!NextLine(next))
        return Bad("binary data that ends with a backslash on the last line");
      data += Trim(next);
    }
    auto bytes = ParseBytes(data);
    if (!bytes)
      return Bad("binary data that is not comma-separated hex bytes");
    v.Bytes = std::move(*bytes);
    return v;
  }

  // Stores the reason for Run to report, and converts to the empty optional ParseValue returns.
  std::nullopt_t Bad(const char* reason) {
    FReason = reason;
    return std::nullopt;
  }

  std::string_view FText;
  std::size_t FPos = 0;
  std::size_t FLineNo = 0;
  std::string FReason;
};

// Reverses ParseQuoted for its four escapes; because a lone backslash is doubled here, formatted
// text never reaches ParseQuoted's keep-the-backslash branch.
void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
  out += '"';
}

// All bytes go on one line, separated by commas with none at the end, so no continuation lines are
// written.
void AppendBytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0)
      out += ',';
    out += HexByte(bytes[i], THexCase::Lower);
  }
}

} // namespace

TRegDocument TRegDocument::Parse(std::string_view text, std::optional<TRegParseError>& error) {
  return TParser(text).Run(error);
}

// Values follow each key in stored order; a dword is padded to eight lower-case digits (255 gives
// "dword:000000ff"), while hex(N) is not padded (42 gives "hex(2a):").
std::string TRegDocument::Format() const {
  std::string out = "REGEDIT4\n";
  char buf[32];
  for (const TRegKey& key : FKeys) {
    out += "\n[";
    out += key.Path();
    out += "]\n";
    for (const TRegValue& v : key.Values()) {
      if (v.Name.empty())
        out += '@';
      else
        AppendQuoted(out, v.Name);
      out += '=';
      switch (v.Type) {
      case TRegType::Dword:
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.Dword));
        out += buf;
        break;
      case TRegType::String:
        AppendQuoted(out, v.Text);
        break;
      case TRegType::Binary:
        out += "hex:";
        AppendBytes(out, v.Bytes);
        break;
      case TRegType::Other:
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.OtherType));
        out += buf;
        AppendBytes(out, v.Bytes);
        break;
      }
      out += '\n';
    }
  }
  return out;
}

} // namespace qor
