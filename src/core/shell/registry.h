// The registry the settings store reads and writes: a small backend interface shaped
// after the current user's part of the Windows registry (keys by path, typed
// values), with two implementations here: a document held in memory, and the Linux
// one, a REGEDIT4-style text file per user. A Windows build implements the same
// interface over the real registry.
#pragma once

#include "reg_file.h"
#include "util_settings_lang.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor {

// The registry layer's error. Its message names what failed (value, key, file); the
// English text is what(), Message() formats in any language.
class ERegistryError : public std::runtime_error {
public:
  explicit ERegistryError(TSettingsMessage message);
  const TSettingsMessage& Message() const { return FMessage; }

private:
  TSettingsMessage FMessage;
};

class IRegistry {
public:
  virtual ~IRegistry() = default;

  // Opens a key below the current user's root, such as "Software\\QOR\\Utility";
  // with canCreate a missing key is created, otherwise false tells it is missing.
  // The value operations below act on the open key.
  virtual bool OpenKey(std::string_view path, bool canCreate) = 0;
  virtual void CloseKey() = 0;

  virtual bool ValueExists(std::string_view name) const = 0;
  // Each read fails with ERegistryError when the value is missing or has another kind.
  virtual std::int32_t ReadInteger(std::string_view name) = 0;
  virtual bool ReadBool(std::string_view name) = 0;
  virtual double ReadFloat(std::string_view name) = 0;
  virtual std::string ReadString(std::string_view name) = 0;
  // A write replaces the value whatever kind it had.
  virtual void WriteInteger(std::string_view name, std::int32_t value) = 0;
  virtual void WriteBool(std::string_view name, bool value) = 0;
  virtual void WriteFloat(std::string_view name, double value) = 0;
  virtual void WriteString(std::string_view name, std::string_view value) = 0;

  // Makes what was written durable and ends the pass: the next OpenKey sees the
  // store as it is then. Fails with ERegistryError, leaving the stored data as it was.
  virtual void Flush() = 0;

  // What the user should know about the store itself since it was created (such as a
  // damaged file set aside); empty when all went well.
  virtual TSettingsMessage Warning() const { return {}; }
};

// The registry as a document in memory. Tests and the fuzz target use it as it is;
// the file registry below adds reading and writing the file around each pass.
class TRegMemoryRegistry : public IRegistry {
public:
  // where: how messages name the store (the file's path for the file registry).
  explicit TRegMemoryRegistry(std::string where = "(memory)", TRegDocument doc = {});

  bool OpenKey(std::string_view path, bool canCreate) override;
  void CloseKey() override;
  bool ValueExists(std::string_view name) const override;
  std::int32_t ReadInteger(std::string_view name) override;
  bool ReadBool(std::string_view name) override;
  double ReadFloat(std::string_view name) override;
  std::string ReadString(std::string_view name) override;
  void WriteInteger(std::string_view name, std::int32_t value) override;
  void WriteBool(std::string_view name, bool value) override;
  void WriteFloat(std::string_view name, double value) override;
  void WriteString(std::string_view name, std::string_view value) override;
  void Flush() override;

  const TRegDocument& Document() const { return FDoc; }

  // The root every key path lies under, as the file spells it.
  static constexpr std::string_view Root = "HKEY_CURRENT_USER";

protected:
  // A pass starts with the first OpenKey after creation or after Flush.
  virtual void BeginPass() {}
  // Called by Flush when something was written during the pass.
  virtual void Persist() {}
  // A read found another kind than asked for: the message will be thrown; a backend
  // may add to it (the file registry keeps a copy of the file and says where).
  virtual void OnWrongKind(TSettingsMessage& message) { (void)message; }

  TRegDocument FDoc;
  std::string FWhere;

private:
  enum class TKind { Integer, Boolean, Real, Text };
  const TRegValue& Get(std::string_view name, TKind kind);
  [[noreturn]] void WrongKind(std::string_view name, TKind kind);
  void Set(TRegValue value);

  std::optional<std::size_t> FKey; // position of the open key in FDoc
  bool FInPass = false;
  bool FDirty = false;
};

// The Linux registry: one UTF-8 REGEDIT4-style file. Each pass reads the file anew,
// so values this system does not know (and profiles beyond the count in use) are
// written back as they were; the file is replaced atomically. A file that cannot be
// parsed is kept aside under a new name and the pass starts from an empty store; a
// read of the wrong kind keeps a copy of the file as it was before anything overwrites it.
class TRegFileRegistry : public TRegMemoryRegistry {
public:
  explicit TRegFileRegistry(std::filesystem::path file);

  const std::filesystem::path& FilePath() const { return FFile; }
  TSettingsMessage Warning() const override { return FWarning; }

protected:
  void BeginPass() override;
  void Persist() override;
  void OnWrongKind(TSettingsMessage& message) override;

private:
  // A copy of the file as read, with the tag in its name; the path, or nullopt and
  // the reason in `reason`.
  std::optional<std::filesystem::path> KeepAside(const char* tag, std::string& reason);
  void WriteAtomically(const std::string& text);

  std::filesystem::path FFile;
  std::optional<std::string> FOriginal; // the file's bytes as this pass read them
  bool FOriginalKept = false;           // a copy of FOriginal exists for this pass
  const char* FPendingTag = nullptr;    // a copy still owed before the next write
  TSettingsMessage FWarning;
};

} // namespace qor
