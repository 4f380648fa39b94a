/*
 * Gives settings code a registry-like read and write interface over a TRegDocument held in memory,
 * and TRegFileRegistry loads that document from one file and saves it back. A pass begins with the
 * first OpenKey, which calls BeginPass, and ends with Flush, which calls Persist only when a key
 * was created or a value was written. Reads check the stored kind and throw ERegistryError with a
 * TSettingsMessage when the key, the value or the kind is wrong. The file backend sets aside a
 * timestamped copy of the original bytes when the file cannot be parsed or a value has the wrong
 * kind, and defers that copy to the next save when it cannot be written at once.
 */
#include "registry.h"

#include "atomic_file.h"
#include "file_descriptor.h"
#include "utf8_path.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

ERegistryError::ERegistryError(TSettingsMessage message)
    : std::runtime_error(message.Text(0)), FMessage(std::move(message)) {}

// ---------------------------------------------------------------------------------
// TRegMemoryRegistry

TRegMemoryRegistry::TRegMemoryRegistry(std::string where, TRegDocument doc)
    : FDoc(std::move(doc)), FWhere(std::move(where)) {}

// Leading backslashes are stripped and the path is joined under Root, so "\A" and "A" name the
// same key, found without regard to case; FKey is reset first, so a false return leaves no key
// selected.
bool TRegMemoryRegistry::OpenKey(std::string_view path, bool canCreate) {
  if (!FInPass) {
    // A failed start leaves no pass open, so the next OpenKey tries again.
    BeginPass();
    FInPass = true;
    FDirty = false;
  }
  FKey.reset();
  while (path.starts_with('\\'))
    path.remove_prefix(1);
  std::string full(Root);
  full += '\\';
  full += path;
  FKey = FDoc.KeyIndex(full);
  if (!FKey) {
    if (!canCreate)
      return false;
    FDoc.AddKey(full);
    // The position, not a reference, is kept because positions stay valid as keys are appended.
    FKey = FDoc.KeyIndex(full);
    FDirty = true;
  }
  return true;
}

void TRegMemoryRegistry::CloseKey() {
  FKey.reset();
}

bool TRegMemoryRegistry::ValueExists(std::string_view name) const {
  return FKey && FDoc.Keys()[*FKey].Find(name) != nullptr;
}

void TRegMemoryRegistry::WrongKind(std::string_view name, TKind kind) {
  // The kind is used as the index, so these ids must stay in the order of TKind's values;
  // OnWrongKind may add to the message before it is thrown.
  static constexpr const char* ids[] = {"REG_ERR_WRONG_KIND_INTEGER", "REG_ERR_WRONG_KIND_BOOLEAN",
                                        "REG_ERR_WRONG_KIND_REAL", "REG_ERR_WRONG_KIND_TEXT"};
  TSettingsMessage m;
  m.Add(ids[static_cast<int>(kind)], {std::string(name), FDoc.Keys()[*FKey].Path(), FWhere});
  OnWrongKind(m);
  throw ERegistryError(std::move(m));
}

const TRegValue& TRegMemoryRegistry::Get(std::string_view name, TKind kind) {
  if (!FKey)
    throw ERegistryError(TSettingsMessage{}.Add("REG_ERR_NO_KEY", {FWhere}));
  const TRegKey& key = FDoc.Keys()[*FKey];
  const TRegValue* v = key.Find(name);
  if (!v)
    throw ERegistryError(
        TSettingsMessage{}.Add("REG_ERR_NO_VALUE", {std::string(name), key.Path(), FWhere}));
  // Integer and Boolean accept any dword; Real needs binary data of exactly eight bytes.
  bool fits = false;
  switch (kind) {
  case TKind::Integer:
  case TKind::Boolean:
    fits = v->Type == TRegType::Dword;
    break;
  case TKind::Real:
    fits = v->Type == TRegType::Binary && v->Bytes.size() == 8;
    break;
  case TKind::Text:
    fits = v->Type == TRegType::String;
    break;
  }
  if (!fits)
    WrongKind(name, kind);
  return *v;
}

std::int32_t TRegMemoryRegistry::ReadInteger(std::string_view name) {
  // The dword is reinterpreted, so a stored 0xffffffff reads as -1.
  return static_cast<std::int32_t>(Get(name, TKind::Integer).Dword);
}

bool TRegMemoryRegistry::ReadBool(std::string_view name) {
  return Get(name, TKind::Boolean).Dword != 0;
}

// Byte 0 is the least significant, mirroring WriteFloat regardless of host byte order: 1.0 is
// stored as 00,00,00,00,00,00,f0,3f.
double TRegMemoryRegistry::ReadFloat(std::string_view name) {
  const auto& bytes = Get(name, TKind::Real).Bytes;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | bytes[static_cast<std::size_t>(i)];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string TRegMemoryRegistry::ReadString(std::string_view name) {
  return Get(name, TKind::Text).Text;
}

// Marks the pass dirty even when the new value equals the old, so Flush then saves.
void TRegMemoryRegistry::Set(TRegValue value) {
  if (!FKey)
    throw ERegistryError(TSettingsMessage{}.Add("REG_ERR_NO_KEY", {FWhere}));
  FDoc.KeyAt(*FKey).Set(std::move(value));
  FDirty = true;
}

void TRegMemoryRegistry::WriteInteger(std::string_view name, std::int32_t value) {
  TRegValue v;
  v.Name = name;
  v.Type = TRegType::Dword;
  v.Dword = static_cast<std::uint32_t>(value);
  Set(std::move(v));
}

void TRegMemoryRegistry::WriteBool(std::string_view name, bool value) {
  // Stored as 1 or 0, while ReadBool treats any non-zero dword as true.
  WriteInteger(name, value ? 1 : 0);
}

void TRegMemoryRegistry::WriteFloat(std::string_view name, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  TRegValue v;
  v.Name = name;
  v.Type = TRegType::Binary;
  for (int i = 0; i < 8; ++i)
    v.Bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  Set(std::move(v));
}

void TRegMemoryRegistry::WriteString(std::string_view name, std::string_view value) {
  TRegValue v;
  v.Name = name;
  v.Type = TRegType::String;
  v.Text = value;
  Set(std::move(v));
}

void TRegMemoryRegistry::Flush() {
  // On failure the pass stays open with its changes, so a later Flush tries again.
  if (FDirty)
    Persist();
  // Reached only after a successful Persist; the next OpenKey then starts a new pass that reloads
  // the file.
  FDirty = false;
  FInPass = false;
  FKey.reset();
}

// ---------------------------------------------------------------------------------
// TRegFileRegistry

namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Local time to the second, year-month-day then hour-minute-second, so copies made in one second
// share a base name.
std::string TimeStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

} // namespace

TRegFileRegistry::TRegFileRegistry(std::filesystem::path file)
    : TRegMemoryRegistry(PathToUtf8(file)), FFile(std::move(file)) {}

// A missing file gives an empty document and no original bytes, so nothing is ever set aside for
// it.
void TRegFileRegistry::BeginPass() {
  FOriginal.reset();
  FOriginalKept = false;
  const int fd = OpenFd(FFile, O_RDONLY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      // First start: an empty store, filled with defaults by the loader.
      FDoc = {};
      return;
    }
    throw ERegistryError(TSettingsMessage{}.Add("REG_ERR_READ", {FWhere, ErrnoText(err)}));
  }
  std::string bytes;
  int err = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  // The whole file is read in 16 KiB chunks, and a read interrupted by a signal is retried.
  char buf[16384];
  while (err == 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno != EINTR)
        err = errno;
      continue;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (err != 0)
    throw ERegistryError(TSettingsMessage{}.Add("REG_ERR_READ", {FWhere, ErrnoText(err)}));

  std::optional<TRegParseError> error;
  TRegDocument doc = TRegDocument::Parse(bytes, error);
  FOriginal = std::move(bytes);
  if (!error) {
    FDoc = std::move(doc);
    return;
  }
  // FOriginal keeps the unparsable bytes, so that when the copy fails here Persist can retry it
  // before the file is overwritten.
  FDoc = {};
  const std::string line = std::to_string(error->Line);
  std::string reason;
  if (const auto aside = KeepAside("damaged", reason)) {
    // Gone from its place, so the next pass does not find it damaged again; the
    // next write puts a sound file there.
    std::error_code ec;
    std::filesystem::remove(FFile, ec);
    FOriginal.reset();
    FWarning.Add("REG_WARN_DAMAGED", {FWhere, line, PathToUtf8(*aside)});
  } else {
    FPendingTag = "damaged";
    FWarning.Add("REG_WARN_DAMAGED_NOT_KEPT", {FWhere, line, reason});
  }
}

void TRegFileRegistry::OnWrongKind(TSettingsMessage& message) {
  // At most one copy is made per pass, and none when no file was read or a copy is already
  // pending.
  if (!FOriginal || FOriginalKept || FPendingTag)
    return;
  std::string reason;
  if (const auto aside = KeepAside("backup", reason)) {
    FOriginalKept = true;
    message.Add("REG_ORIGINAL_KEPT", {PathToUtf8(*aside)});
  } else {
    FPendingTag = "backup";
    message.Add("REG_ORIGINAL_NOT_KEPT", {reason});
  }
}

std::optional<std::filesystem::path> TRegFileRegistry::KeepAside(const char* tag,
                                                                 std::string& reason) {
  // Named file.tag-stamp, then file.tag-stamp-1 up to -998; O_EXCL makes each try fail rather than
  // overwrite, so at most 999 names are tried.
  std::filesystem::path base = FFile;
  base += std::string(".") + tag + "-" + TimeStamp();
  std::filesystem::path path = base;
  // Earlier copies are never overwritten: a copy of the same second gets a number.
  for (int n = 1; n < 1000; ++n) {
    const int fd = OpenFd(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
      path = base;
      path += "-" + std::to_string(n);
      continue;
    }
    if (fd < 0) {
      reason = ErrnoText(errno);
      return std::nullopt;
    }
    const bool ok = WriteAll(fd, FOriginal.value_or(std::string{})) && SyncFd(fd);
    // errno is captured before close, which may change it; a partly written copy is removed below.
    const int err = errno;
    ::close(fd);
    if (!ok) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      reason = ErrnoText(err);
      return std::nullopt;
    }
    return path;
  }
  reason = ErrnoText(EEXIST);
  return std::nullopt;
}

void TRegFileRegistry::WriteAtomically(const std::string& text) {
  // A file name with no directory part uses the current directory, and missing parent directories
  // are created first.
  std::filesystem::path dir = FFile.parent_path();
  if (dir.empty())
    dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The settings are the user's own: a new file is readable by its owner only.
  if (!ec)
    ec = WriteFileAtomic(
        FFile, text,
        {.NewFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write});
  if (ec)
    throw ERegistryError(TSettingsMessage{}.Add("REG_ERR_WRITE", {FWhere, ec.message()}));
}

void TRegFileRegistry::Persist() {
  // The pending copy is made before the file is overwritten; if it fails, the throw skips the
  // write and the file stays as it was.
  if (FPendingTag) {
    if (FOriginal) {
      std::string reason;
      if (!KeepAside(FPendingTag, reason)) {
        // The name in the message omits any numeric suffix KeepAside may have tried.
        const std::string intended = PathToUtf8(FFile) + "." + FPendingTag + "-" + TimeStamp();
        throw ERegistryError(
            TSettingsMessage{}.Add("REG_ERR_KEEP_ASIDE", {FWhere, intended, reason}));
      }
    }
    // Cleared only once the copy exists or there was nothing to copy, so a failed copy is retried
    // by the next Persist.
    FPendingTag = nullptr;
  }
  WriteAtomically(FDoc.Format());
}

} // namespace qor
