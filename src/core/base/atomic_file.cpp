#include "atomic_file.h"

#include "file_descriptor.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The end of a chain of symbolic links, as the system follows them, whether or not
// that end exists yet (a dangling link names the file to create, as cp writes through
// it); the path itself when it is no link. Relative links count from their own folder.
std::filesystem::path LinkEnd(std::filesystem::path path) {
  namespace fs = std::filesystem;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec))
      return path;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec)
      return path;
    path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
  }
  return path;
}

// A Unix socket is written through a connection to it: a stream, else the kind its
// listener takes.
int ConnectSocket(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.native().size());
  int err = EPROTOTYPE;
  for (const int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
      return fd;
    err = errno;
    ::close(fd);
    if (err != EPROTOTYPE)
      break;
  }
  errno = err;
  return -1;
}

bool IsSocket(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

std::error_code CheckOutputTarget(const std::filesystem::path& path) {
  if (path.empty())
    return Errno(ENOENT);
  if (const TDirect d = DirectTarget(path); d.Fd >= 0) {
    const int flags = ::fcntl(d.Fd, F_GETFL);
    if (flags < 0)
      return Errno(errno);
    return (flags & O_ACCMODE) == O_RDONLY ? Errno(EBADF) : std::error_code();
  } else if (d.Open) {
    return ::access(path.c_str(), W_OK) == 0 ? std::error_code() : Errno(errno);
  }
  const std::filesystem::path target = LinkEnd(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Errno(EISDIR);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty())
    dir = ".";
  if (::stat(dir.c_str(), &st) != 0)
    return Errno(errno);
  if (!S_ISDIR(st.st_mode))
    return Errno(ENOTDIR);
  return ::access(dir.c_str(), W_OK | X_OK) == 0 ? std::error_code() : Errno(errno);
}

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
    FFd = !d.Open          ? ::fcntl(d.Fd, F_DUPFD_CLOEXEC, 0)
          : IsSocket(path) ? ConnectSocket(path)
                           : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0)
      FError = Errno(errno);
    return;
  }
  // Through a link the data goes to the file it points to, and the link stays; a
  // dangling link gets the file it names.
  FTarget = LinkEnd(path);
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
  // A replaced file keeps its owner, group and permissions (the owner as far as the
  // system lets this user give it; the mode after it, as a change of owner clears the
  // set-ID bits).
  struct stat st {};
  if (::stat(FTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (::fchown(FFd, st.st_uid, st.st_gid) != 0)
      (void)::fchown(FFd, static_cast<uid_t>(-1), st.st_gid);
    (void)::fchmod(FFd, st.st_mode & 07777);
  }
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
