/*
 * Turns an RS-485 mode into the values of Linux's TIOCSRS485 request and sends them to an open
 * port descriptor.
 */
#include "serial_rs485.h"

#include <algorithm>
#include <cerrno>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace qor {

TRS485Ioctl RS485IoctlSettings(const TRS485Mode& mode) {
  TRS485Ioctl r;
  if (!mode.Enabled)
    return r;
  // SER_RS485_RTS_AFTER_SEND stays clear, so RTS drops once sending ends.
  r.Flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  r.DelayRtsBeforeSend = std::min(mode.DelayBeforeMs, RS485DelayMaxMs);
  r.DelayRtsAfterSend = std::min(mode.DelayAfterMs, RS485DelayMaxMs);
  return r;
}

int SetRS485Mode(int fd, const TRS485Mode& mode) {
  const TRS485Ioctl v = RS485IoctlSettings(mode);
  // Zero-initialized, so every field not set here goes to the kernel as zero.
  serial_rs485 rs{};
  rs.flags = v.Flags;
  rs.delay_rts_before_send = v.DelayRtsBeforeSend;
  rs.delay_rts_after_send = v.DelayRtsAfterSend;
  return ::ioctl(fd, TIOCSRS485, &rs) == 0 ? 0 : errno;
}

} // namespace qor
