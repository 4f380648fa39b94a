// An open file descriptor of the operating system, closed once whatever way its owner
// leaves.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include <fcntl.h>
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

// Opens a file as open(2) does (O_RDONLY, O_WRONLY | O_CREAT | O_EXCL, ...), never
// inherited by a child program; on Windows through the wide name and in binary mode
// (file_descriptor_win32.cpp). The descriptor, or -1 with errno set.
int OpenFd(const std::filesystem::path& path, int flags, int mode = 0);
// Flushes the file's data to the disk; false with errno set.
bool SyncFd(int fd);
// O_NONBLOCK where the system has it (a named pipe opened for reading does not wait for
// a writer); 0 on Windows, whose files do not block.
extern const int OpenNonBlocking;

// Writes every byte, going on after interruptions; false with errno set on failure.
bool WriteAll(int fd, std::span<const std::byte> bytes);
bool WriteAll(int fd, std::string_view text);

} // namespace qor
