// An open file descriptor of the operating system, closed once whatever way its owner
// leaves.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include <unistd.h>

namespace qor {

class TFd {
public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Closes now and tells whether the close itself succeeded (a late write error of
  // some file systems shows only here).
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

private:
  int FFd;
};

// Writes every byte, going on after interruptions; false with errno set on failure.
bool WriteAll(int fd, std::span<const std::byte> bytes);
bool WriteAll(int fd, std::string_view text);

} // namespace qor
