/*
 * POSIX forms of the descriptor helpers: every open adds O_CLOEXEC, and syncing is fsync.
 */
#include "file_descriptor.h"

namespace qor {

const int OpenNonBlocking = O_NONBLOCK;

int OpenFd(const std::filesystem::path& path, int flags, int mode) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

bool SyncFd(int fd) {
  return ::fsync(fd) == 0;
}

} // namespace qor
