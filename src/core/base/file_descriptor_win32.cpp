// File descriptors of the C runtime on Windows: wide names, so that any Unicode path
// opens, binary mode, and no inheritance by child programs.
#include "file_descriptor.h"

#include <io.h>

namespace qor {

const int OpenNonBlocking = 0;

int OpenFd(const std::filesystem::path& path, int flags, int mode) {
  return ::_wopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

bool SyncFd(int fd) {
  return ::_commit(fd) == 0;
}

} // namespace qor
