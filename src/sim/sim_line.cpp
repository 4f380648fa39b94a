#include "sim_line.h"

#include "serial_speed.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace qor::sim {

namespace {

std::string ErrnoText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

} // namespace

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

bool TSimLink::Create(const std::filesystem::path& link, const std::filesystem::path& target,
                      TSimLineError& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(link, ec);
  if (fs::exists(st)) {
    // Left behind by a simulator that was killed: it leads nowhere, or to the
    // pseudo-terminal that has just been made again under the same name.
    const bool stale =
        fs::is_symlink(st) && (!fs::exists(link, ec) || fs::read_symlink(link, ec) == target);
    if (!stale) {
      if (fs::is_symlink(st))
        error = TSimLineError{"SIM_ERR_LINK_TAKEN_LINK", link.string(),
                              fs::read_symlink(link, ec).string()};
      else
        error = TSimLineError{"SIM_ERR_LINK_TAKEN", link.string(), {}};
      return false;
    }
    fs::remove(link, ec);
  }
  fs::create_symlink(target, link, ec);
  if (ec) {
    error = TSimLineError{"SIM_ERR_LINK", link.string(), ec.message()};
    return false;
  }
  FLink = link;
  FTarget = target;
  return true;
}

void TSimLink::Remove() {
  if (FLink.empty())
    return;
  std::error_code ec;
  // Someone may have put another link there meanwhile; that one stays.
  if (std::filesystem::read_symlink(FLink, ec) == FTarget && !ec)
    std::filesystem::remove(FLink, ec);
  FLink.clear();
}

} // namespace qor::sim
