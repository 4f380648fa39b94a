// A pseudo-terminal pair for integration tests, and a COM number that resolves to its
// slave side through a temporary settings folder, as a user's ports folder would.
#pragma once

#include "temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qor::test {

using TBytes = std::vector<std::uint8_t>;

class TPtyPair {
public:
  TPtyPair() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&FMaster, &FSlave, name, &raw, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    FSlavePath = name;
  }
  ~TPtyPair() {
    CloseMaster();
    if (FSlave >= 0)
      ::close(FSlave);
  }
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  int Master() const { return FMaster; }
  const std::filesystem::path& SlavePath() const { return FSlavePath; }
  // The other side goes away, as a device that is unplugged.
  void CloseMaster() {
    if (FMaster >= 0)
      ::close(FMaster);
    FMaster = -1;
  }

  void Write(const std::vector<std::uint8_t>& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(FMaster, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno != EINTR)
        throw std::runtime_error("pty write failed");
      if (n > 0)
        done += static_cast<std::size_t>(n);
    }
  }

  // Waits until the slave side's input queue holds n bytes (what a pty carries over
  // arrives there a moment later).
  bool WaitQueued(int n, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int queued = 0;
      if (::ioctl(FSlave, FIONREAD, &queued) == 0 && queued >= n)
        return true;
      if (std::chrono::steady_clock::now() >= end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // What the port wrote: reads until `count` bytes came or the time is up.
  std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds limit) const {
    std::vector<std::uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        break;
      pollfd p{FMaster, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
        continue;
      std::uint8_t buf[512];
      const ssize_t n = ::read(FMaster, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0)
        break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

private:
  int FMaster = -1;
  int FSlave = -1; // kept open so the terminal lives while the port closes and reopens
  std::filesystem::path FSlavePath;
};

// COM number n resolves to the target for the life of this object (through
// $QOR_CONFIG_DIR/ports/COMn). Create it before any thread starts.
class TComLink {
public:
  TComLink(int n, const std::filesystem::path& target)
      : FEnv("QOR_CONFIG_DIR", FDir.Path().c_str()) {
    std::filesystem::create_directories(FDir.Path() / "ports");
    std::filesystem::create_symlink(target, FDir.Path() / "ports" / ("COM" + std::to_string(n)));
  }

private:
  TTempDir FDir;
  TScopedEnv FEnv;
};

} // namespace qor::test
