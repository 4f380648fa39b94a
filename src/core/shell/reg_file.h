// The settings file's text form: a REGEDIT4-style document of keys and typed values,
// parsed from and formatted to UTF-8 text. No file access here, so the parser can be
// tested and fuzzed on its own; the registry backend in registry.h reads and writes
// the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor {

// The kinds a value can have in the file. Integers and Booleans are both dwords, as
// in the Windows registry; reals are 8 bytes of binary data. Other is a kind this
// system never writes ("hex(N):"), kept so that a foreign value survives a save.
enum class TRegType : std::uint8_t { Dword, Binary, String, Other };

struct TRegValue {
  std::string Name; // empty for a key's default value ("@")
  TRegType Type = TRegType::Dword;
  std::uint32_t Dword = 0;
  std::string Text;                // String
  std::vector<std::uint8_t> Bytes; // Binary and Other
  std::uint32_t OtherType = 0;     // the N of "hex(N):"

  bool operator==(const TRegValue&) const = default;
};

// One key with its values in file order. Names compare without regard to ASCII
// letter case, as registry names do.
class TRegKey {
public:
  explicit TRegKey(std::string path) : FPath(std::move(path)) {}

  const std::string& Path() const { return FPath; }
  const std::vector<TRegValue>& Values() const { return FValues; }

  const TRegValue* Find(std::string_view name) const;
  // Replaces the value of the same name in place, or appends it.
  void Set(TRegValue value);

  bool operator==(const TRegKey& other) const {
    return FPath == other.FPath && FValues == other.FValues;
  }

private:
  std::string FPath;
  std::vector<TRegValue> FValues;
  std::unordered_map<std::string, std::size_t> FIndex; // folded name -> position
};

struct TRegParseError {
  std::size_t Line = 0; // 1-based
  std::string Reason;   // for diagnostics; the user sees only the line
};

class TRegDocument {
public:
  // The whole text, or the first line that cannot be understood.
  static TRegDocument Parse(std::string_view text, std::optional<TRegParseError>& error);
  std::string Format() const;

  const std::vector<TRegKey>& Keys() const { return FKeys; }
  const TRegKey* FindKey(std::string_view path) const;
  std::optional<std::size_t> KeyIndex(std::string_view path) const;
  // Keys are only ever appended, so a position stays valid for the document's life.
  TRegKey& KeyAt(std::size_t index) { return FKeys.at(index); }
  // The key of that path, appended at the end when it is new.
  TRegKey& AddKey(std::string_view path);

  bool operator==(const TRegDocument& other) const { return FKeys == other.FKeys; }

private:
  std::vector<TRegKey> FKeys;
  std::unordered_map<std::string, std::size_t> FIndex;
};

// Lower-case ASCII letters, everything else as it is.
std::string FoldRegName(std::string_view name);

} // namespace qor
