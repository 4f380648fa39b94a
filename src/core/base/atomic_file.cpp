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

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& path,
                                     const TAtomicWriteOptions& options) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    FError = Errno(ENOENT);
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
