// Atomic replacement on Windows: the temporary file beside the target is flushed
// (_commit) and moved over it with MoveFileExW (replace existing, write through), which
// returns only when the move is on the disk. Names go through the wide API, so any
// Unicode path works.
#include "atomic_file.h"

#include "file_descriptor.h"

#include <atomic>
#include <cerrno>
#include <cwctype>
#include <string>

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace qor {

namespace {

std::error_code Errno(int err) {
  return {err, std::generic_category()};
}

std::error_code LastWin32Error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// What a direct target is written through: standard output, or the path itself to
// open (a device: NUL, CON, COMn, \\.\name); nothing for a file to replace.
struct TDirect {
  int Fd = -1;
  bool Open = false;
};

bool IsDeviceName(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(L"\\\\.\\"))
    return true;
  std::wstring stem = path.stem().native();
  for (wchar_t& c : stem)
    c = static_cast<wchar_t>(std::towupper(c));
  if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX")
    return true;
  return (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem.size() == 4 &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

TDirect DirectTarget(const std::filesystem::path& path) {
  if (path == "-")
    return {1, false};
  if (IsDeviceName(path))
    return {-1, true};
  return {};
}

} // namespace

bool IsDirectTarget(const std::filesystem::path& path) {
  const TDirect d = DirectTarget(path);
  return d.Fd >= 0 || d.Open;
}

std::error_code CheckOutputTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  if (path.empty())
    return Errno(ENOENT);
  if (IsDirectTarget(path))
    return {};
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return Errno(EISDIR);
  fs::path dir = path.parent_path();
  if (dir.empty())
    dir = ".";
  if (!fs::exists(dir, ec))
    return Errno(ENOENT);
  return fs::is_directory(dir, ec) ? std::error_code() : Errno(ENOTDIR);
}

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& path,
                                     const TAtomicWriteOptions& options) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    FError = Errno(ENOENT);
    return;
  }
  if (const TDirect d = DirectTarget(path); d.Fd >= 0 || d.Open) {
    FDirect = true;
    FTarget = path;
    FFd = d.Open ? OpenFd(path, O_WRONLY) : ::_dup(d.Fd);
    if (FFd >= 0 && !d.Open)
      ::_setmode(FFd, _O_BINARY);
    if (FFd < 0)
      FError = Errno(errno);
    return;
  }
  FTarget = path;
  std::error_code ec;
  if (fs::is_symlink(FTarget, ec)) {
    fs::path real = fs::weakly_canonical(FTarget, ec);
    if (!ec)
      FTarget = real;
  }
  // A folder can never be replaced by a file: refused before anything is written.
  if (fs::is_directory(FTarget, ec)) {
    FError = Errno(EISDIR);
    return;
  }
  FDir = FTarget.parent_path();
  if (FDir.empty())
    FDir = ".";

  // Write permission only matters here: a file without the owner's write bit is
  // created read-only.
  const bool writable = (options.NewFileMode & fs::perms::owner_write) != fs::perms::none;
  const int mode = _S_IREAD | (writable ? _S_IWRITE : 0);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    std::wstring name = L".";
    name += FTarget.filename().native();
    name += L".tmp";
    name += std::to_wstring(::GetCurrentProcessId());
    name += L'.';
    name += std::to_wstring(counter++);
    FTemp = FDir / name;
    FFd = OpenFd(FTemp, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (FFd < 0 && errno != EEXIST) {
      FError = Errno(errno);
      return;
    }
  }
  if (FFd < 0)
    FError = Errno(EEXIST);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  Abandon();
}

std::error_code TAtomicFileWriter::Write(std::span<const std::byte> bytes) {
  if (!FError && FFd < 0)
    FError = Errno(EBADF);
  if (!FError && !WriteAll(FFd, bytes))
    FError = Errno(errno);
  return FError;
}

std::error_code TAtomicFileWriter::Write(std::string_view bytes) {
  return Write(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

void TAtomicFileWriter::Abandon() {
  if (FFd < 0)
    return;
  ::_close(FFd);
  FFd = -1;
  if (!FDirect) {
    std::error_code ec;
    std::filesystem::remove(FTemp, ec);
  }
}

std::error_code TAtomicFileWriter::Commit() {
  if (!FError && FFd < 0)
    FError = Errno(EBADF);
  if (FError) {
    Abandon();
    return FError;
  }
  TFd fd(FFd);
  FFd = -1;
  if (FDirect) {
    if (!fd.Close())
      FError = Errno(errno);
    return FError;
  }
  auto removeTemp = [&] {
    std::error_code ec;
    std::filesystem::remove(FTemp, ec);
    return FError;
  };
  if (!SyncFd(fd.Get()) || !fd.Close()) {
    FError = Errno(errno);
    return removeTemp();
  }
  if (!::MoveFileExW(FTemp.c_str(), FTarget.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FError = LastWin32Error();
    return removeTemp();
  }
  return {};
}

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                const TAtomicWriteOptions& options) {
  TAtomicFileWriter file(path, options);
  if (file.Write(bytes))
    return file.Error();
  return file.Commit();
}

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                const TAtomicWriteOptions& options) {
  return WriteFileAtomic(path, std::as_bytes(std::span(bytes.data(), bytes.size())), options);
}

} // namespace qor
