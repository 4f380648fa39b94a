// termios2 and BOTHER live in the kernel's own header, whose struct termios clashes
// with the C library's; this file therefore includes only that one.
#include "serial_speed.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace qor {

namespace {

struct TSpeed {
  std::uint32_t Baud;
  tcflag_t Code;
};
// Each standard rate is paired with its termios code. A rate missing here is set through BOTHER,
// with the number itself written to c_ispeed and c_ospeed.
constexpr TSpeed Speeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

// A linear search of the table that returns the first match, or nullopt for any rate not listed (0
// among them).
std::optional<tcflag_t> CodeOf(std::uint32_t baud) {
  for (const TSpeed& s : Speeds)
    if (s.Baud == baud)
      return s.Code;
  return std::nullopt;
}

} // namespace

bool StandardLineSpeed(std::uint32_t baud) {
  return CodeOf(baud).has_value();
}

int SetLineSpeed(int fd, std::uint32_t baud) {
  // A rate of 0 returns EINVAL before the port is read or changed.
  if (baud == 0)
    return EINVAL;
  termios2 t{};
  // Reading the current settings first keeps every other flag as the driver had it, so only the
  // speed fields change.
  if (::ioctl(fd, TCGETS2, &t) != 0)
    return errno;
  const tcflag_t code = CodeOf(baud).value_or(BOTHER);
  // Clears both the output speed bits (CBAUD) and the input speed bits (CBAUD shifted by IBSHIFT),
  // then sets both to one code. For example, 115200 puts B115200 in both fields, and 250000 puts
  // BOTHER with both speeds set to 250000.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= code | (code << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  if (::ioctl(fd, TCSETS2, &t) != 0)
    return errno;
  return 0;
}

std::optional<std::uint32_t> LineSpeed(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0)
    return std::nullopt;
  // Only the output speed bits are read. A standard code maps back through the table, while BOTHER
  // or any unlisted code falls back to c_ospeed.
  const tcflag_t code = t.c_cflag & CBAUD;
  if (code != BOTHER)
    for (const TSpeed& s : Speeds)
      if (s.Code == code)
        return s.Baud;
  return t.c_ospeed;
}

} // namespace qor
