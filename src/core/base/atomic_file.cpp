#include "atomic_file.h"

#include "file_descriptor.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

std::error_code Errno(int err) {
  return {err, std::generic_category()};
}

// The descriptor a path names through /dev/fd/N, /proc/self/fd/N or /proc/<pid>/fd/N of
// this process, following links to it (/dev/stdout); -1 when it names none.
int NamedDescriptor(std::filesystem::path path) {
  namespace fs = std::filesystem;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (int hop = 0; hop < 40; ++hop) {
    const std::string text = path.lexically_normal().string();
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own})
      if (text.starts_with(prefix) && text.size() > prefix.size() &&
          text.size() - prefix.size() <= 9 &&
          text.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        return std::stoi(text.substr(prefix.size()));
    std::error_code ec;
    if (!fs::is_symlink(path, ec))
      return -1;
    fs::path next = fs::read_symlink(path, ec);
    if (ec)
      return -1;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return -1;
}

// What a direct target is written through: a descriptor to duplicate (standard output,
// a named descriptor), or the path itself to open; nothing for a target to replace.
struct TDirect {
  int Fd = -1;
  bool Open = false;
};

TDirect DirectTarget(const std::filesystem::path& path) {
  if (path == "-")
    return {STDOUT_FILENO, false};
  if (const int fd = NamedDescriptor(path); fd >= 0)
    return {fd, false};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
    return {};
  return {-1, true};
}

} // namespace

bool IsDirectTarget(const std::filesystem::path& path) {
  const TDirect d = DirectTarget(path);
  return d.Fd >= 0 || d.Open;
}

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& path,
                                     const TAtomicWriteOptions& options) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    FError = Errno(ENOENT);
    return;
  }
  // A device, a pipe, a socket or an open descriptor cannot be replaced: written as it is.
  if (const TDirect d = DirectTarget(path); d.Fd >= 0 || d.Open) {
    FDirect = true;
    FTarget = path;
    FFd = d.Open ? ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)
                 : ::fcntl(d.Fd, F_DUPFD_CLOEXEC, 0);
    if (FFd < 0)
      FError = Errno(errno);
    return;
  }
  // Through a link the data goes to the file it points to, and the link stays.
  FTarget = path;
  std::error_code ec;
  if (fs::is_symlink(FTarget, ec)) {
    fs::path real = fs::weakly_canonical(FTarget, ec);
    if (!ec)
      FTarget = real;
  }
  // A folder can never be replaced by a file: refused before anything is written, so
  // that a writer in parts (a recording) does not learn it only at Commit.
  if (struct stat st{}; ::stat(FTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    FError = Errno(EISDIR);
    return;
  }
  FDir = FTarget.parent_path();
  if (FDir.empty())
    FDir = ".";

  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    std::string name = ".";
    name += FTarget.filename().string();
    name += ".tmp";
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(counter++);
    FTemp = FDir / name;
    FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 static_cast<mode_t>(options.NewFileMode));
    if (FFd < 0 && errno != EEXIST) {
      FError = Errno(errno);
      return;
    }
  }
  if (FFd < 0) {
    FError = Errno(EEXIST);
    return;
  }
  // A replaced file keeps its permissions.
  struct stat st {};
  if (::stat(FTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    (void)::fchmod(FFd, st.st_mode & 07777);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  Abandon();
}

std::error_code TAtomicFileWriter::Write(std::span<const std::byte> bytes) {
  if (!FError && FFd < 0)
    FError = Errno(EBADF);
  if (!FError && !WriteAll(FFd, bytes))
    FError = Errno(errno);
  // The temporary file removed under the writer (its folder deleted): what follows
  // could never take the name, so the loss shows now rather than at Commit.
  if (struct stat st{}; !FError && !FDirect && ::fstat(FFd, &st) == 0 && st.st_nlink == 0)
    FError = Errno(ENOENT);
  return FError;
}

std::error_code TAtomicFileWriter::Write(std::string_view bytes) {
  return Write(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

void TAtomicFileWriter::Abandon() {
  if (FFd < 0)
    return;
  ::close(FFd);
  FFd = -1;
  if (!FDirect)
    ::unlink(FTemp.c_str());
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
  auto failAndRemove = [&](int err) {
    ::unlink(FTemp.c_str());
    FError = Errno(err);
    return FError;
  };
  if (::fsync(fd.Get()) != 0)
    return failAndRemove(errno);
  if (!fd.Close())
    return failAndRemove(errno);
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
    return failAndRemove(errno);

  // Makes the rename itself durable; the data is already safe, so a folder that
  // cannot be synced is no reason to report a failure.
  const int dirFd = ::open(FDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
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
