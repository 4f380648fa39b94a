/*
 * Writes a whole buffer by calling write again after partial writes and interruptions, until every
 * byte is out or one call fails.
 */
#include "file_descriptor.h"

#include <cerrno>

namespace qor {

bool WriteAll(int fd, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A write of zero bytes counts as failure with EIO, so the loop cannot spin on it.
    if (n <= 0) {
      if (n == 0)
        errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view text) {
  return WriteAll(fd, std::as_bytes(std::span(text.data(), text.size())));
}

} // namespace qor
