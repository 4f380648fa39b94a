#include "sim_line.h"

#include "serial_speed.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace qor::sim {

namespace {

std::string ErrnoText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

} // namespace

std::vector<TSimBurst> ShapeSimOutput(std::span<const std::uint8_t> bytes, std::uint32_t baud,
                                      const TSimLineShape& shape, std::mt19937_64& rng) {
  using std::chrono::microseconds;
  std::vector<TSimBurst> out;
  if (bytes.empty())
    return out;
  const microseconds byteTime{shape.WireTime && baud > 0 ? 10'000'000 / baud : 0};
  // A gap of 1.5 characters, and never shorter than the 750 us that Modbus fixes above
  // 19200 baud: well inside the 3.5 characters that end a frame.
  const microseconds gap =
      std::max(microseconds{baud > 0 ? 15'000'000 / baud : 750}, microseconds{750});
  // Where the pieces end (exclusive), and when each byte is whole on the wire.
  std::vector<std::size_t> ends;
  if (shape.Split && bytes.size() >= 2) {
    const std::size_t pieces =
        std::min<std::size_t>(bytes.size(), std::uniform_int_distribution<std::size_t>(2, 4)(rng));
    std::vector<std::size_t> cuts;
    std::uniform_int_distribution<std::size_t> at(1, bytes.size() - 1);
    while (cuts.size() + 1 < pieces) {
      const std::size_t c = at(rng);
      if (std::find(cuts.begin(), cuts.end(), c) == cuts.end())
        cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end());
    ends = cuts;
  }
  ends.push_back(bytes.size());
  std::vector<microseconds> times(bytes.size());
  microseconds t{0};
  for (std::size_t k = 0, piece = 0; k < bytes.size(); ++k) {
    if (piece > 0 && k == ends[piece - 1])
      t += gap;
    t += byteTime;
    times[k] = t;
    if (k + 1 == ends[piece])
      ++piece;
  }
  auto jitter = [&] {
    return microseconds{shape.JitterMs > 0 ? std::uniform_int_distribution<std::int64_t>(
                                                 0, shape.JitterMs * 1000LL)(rng)
                                           : 0};
  };
  if (shape.LatencyMs <= 0) {
    std::size_t from = 0;
    for (std::size_t end : ends) {
      out.push_back({times[end - 1],
                     {bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(end)}});
      from = end;
    }
    return out;
  }
  const microseconds latency{shape.LatencyMs * 1000LL};
  TSimBurst held;
  microseconds expiry{0};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (!held.Bytes.empty() && times[k] > expiry) {
      held.At = expiry;
      out.push_back(std::move(held));
      held = {};
    }
    if (held.Bytes.empty())
      expiry = times[k] + latency + jitter();
    held.Bytes.push_back(bytes[k]);
    if (held.Bytes.size() == SimUsbPacket) {
      held.At = times[k];
      out.push_back(std::move(held));
      held = {};
    }
  }
  if (!held.Bytes.empty()) {
    held.At = expiry;
    out.push_back(std::move(held));
  }
  return out;
}

TSimPty::~TSimPty() {
  if (FSlave >= 0)
    ::close(FSlave);
  if (FMaster >= 0)
    ::close(FMaster);
}

bool TSimPty::Open(TSimLineError& error) {
  auto fail = [&error](const char* what) {
    error = TSimLineError{"SIM_ERR_PTY", std::string(what) + ": " + ErrnoText(errno), {}};
    return false;
  };
  FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (FMaster < 0)
    return fail("posix_openpt");
  if (::grantpt(FMaster) != 0)
    return fail("grantpt");
  if (::unlockpt(FMaster) != 0)
    return fail("unlockpt");
  char name[128] = {};
  if (::ptsname_r(FMaster, name, sizeof name) != 0)
    return fail("ptsname");
  FSlavePath = name;
  FSlave = ::open(name, O_RDWR | O_NOCTTY);
  if (FSlave < 0)
    return fail(name);
  // Raw before any peer comes: with the terminal's default echo the simulator would
  // read its own replies back as requests.
  termios t{};
  if (::tcgetattr(FSlave, &t) != 0)
    return fail("tcgetattr");
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  ::cfsetispeed(&t, B19200);
  ::cfsetospeed(&t, B19200);
  if (::tcsetattr(FSlave, TCSANOW, &t) != 0)
    return fail("tcsetattr");
  const int flags = ::fcntl(FMaster, F_GETFL);
  if (flags < 0 || ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("fcntl");
  return true;
}

std::optional<std::uint32_t> TSimPty::PeerBaud() const {
  if (FMaster < 0)
    return std::nullopt;
  return LineSpeed(FMaster);
}

namespace {

std::filesystem::path LockPath(const std::filesystem::path& link) {
  return link.parent_path() / ("." + link.filename().string() + ".lock");
}

// Where the simulator that held the lock before said its link led; empty if nothing.
std::string RecordedTarget(int fd) {
  std::string text;
  char buf[512];
  ssize_t n = 0;
  while ((n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0)
    text.append(buf, static_cast<std::size_t>(n));
  return text;
}

void Record(int fd, const std::string& target) {
  if (::ftruncate(fd, 0) != 0)
    return; // the record only helps a later start after a kill
  std::size_t done = 0;
  while (done < target.size()) {
    const ssize_t n =
        ::pwrite(fd, target.data() + done, target.size() - done, static_cast<off_t>(done));
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

} // namespace

TSimLink::~TSimLink() {
  Remove();
  if (FLock >= 0)
    ::close(FLock);
}

bool TSimLink::Create(const std::filesystem::path& link, const std::filesystem::path& target,
                      TSimLineError& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(link, ec);
  auto taken = [&]() {
    if (fs::is_symlink(st))
      error = TSimLineError{"SIM_ERR_LINK_TAKEN_LINK", link.string(),
                            fs::read_symlink(link, ec).string()};
    else
      error = TSimLineError{"SIM_ERR_LINK_TAKEN", link.string(), {}};
    return false;
  };

  const int lock = ::open(LockPath(link).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    const int err = errno;
    // A folder that does not exist is told as the link's own failure below.
    if (err != ENOENT) {
      error = TSimLineError{"SIM_ERR_LINK", link.string(), ErrnoText(err)};
      return false;
    }
  } else if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock); // a simulator that runs owns the name
    return taken();
  }

  if (fs::exists(st)) {
    bool stale = false;
    if (fs::is_symlink(st)) {
      const fs::path now = fs::read_symlink(link, ec);
      stale = !fs::exists(link, ec) || now == target ||
              (lock >= 0 && !now.empty() && now.string() == RecordedTarget(lock));
    }
    if (!stale) {
      if (lock >= 0)
        ::close(lock);
      return taken();
    }
    fs::remove(link, ec);
  }
  fs::create_symlink(target, link, ec);
  if (ec) {
    if (lock >= 0)
      ::close(lock);
    error = TSimLineError{"SIM_ERR_LINK", link.string(), ec.message()};
    return false;
  }
  if (lock >= 0)
    Record(lock, target.string());
  FLink = link;
  FTarget = target;
  FLock = lock;
  return true;
}

void TSimLink::Remove() {
  if (FLink.empty())
    return;
  std::error_code ec;
  // Someone may have put another link there meanwhile; that one stays.
  if (std::filesystem::read_symlink(FLink, ec) == FTarget && !ec)
    std::filesystem::remove(FLink, ec);
  // The lock file goes with the link, while it is still held: a simulator starting now
  // finds neither and takes the name afresh.
  if (FLock >= 0)
    ::unlink(LockPath(FLink).c_str());
  FLink.clear();
}

} // namespace qor::sim
