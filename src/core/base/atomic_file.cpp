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

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                const TAtomicWriteOptions& options) {
  namespace fs = std::filesystem;
  if (path.empty())
    return Errno(ENOENT);

  // Through a link the data goes to the file it points to, and the link stays.
  fs::path target(path);
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec)
      target = real;
  }
  fs::path dir = target.parent_path();
  if (dir.empty())
    dir = ".";

  static std::atomic<unsigned> counter{0};
  fs::path temp;
  int fdNum = -1;
  for (int attempt = 0; attempt < 100 && fdNum < 0; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp";
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(counter++);
    temp = dir / name;
    fdNum = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   static_cast<mode_t>(options.NewFileMode));
    if (fdNum < 0 && errno != EEXIST)
      return Errno(errno);
  }
  if (fdNum < 0)
    return Errno(EEXIST);
  TFd fd(fdNum);
  auto failAndRemove = [&](int err) {
    ::unlink(temp.c_str());
    return Errno(err);
  };

  // A replaced file keeps its permissions.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    (void)::fchmod(fd.Get(), st.st_mode & 07777);

  if (!WriteAll(fd.Get(), bytes))
    return failAndRemove(errno);
  if (::fsync(fd.Get()) != 0)
    return failAndRemove(errno);
  if (!fd.Close())
    return failAndRemove(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    return failAndRemove(errno);

  // Makes the rename itself durable; the data is already safe, so a folder that
  // cannot be synced is no reason to report a failure.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                const TAtomicWriteOptions& options) {
  return WriteFileAtomic(path, std::as_bytes(std::span(bytes.data(), bytes.size())), options);
}

} // namespace qor
