// The kernel's RS-485 mode of a serial port (Linux's TIOCSRS485 request): the values
// the request carries for a mode, apart from the call, so that they are tested without
// a port that has the mode.
#pragma once

#include "qeCOMProperties.h"

#include <cstdint>

namespace qor {

// The fields of the kernel's struct serial_rs485 that the mode sets.
struct TRS485Ioctl {
  std::uint32_t Flags = 0;
  std::uint32_t DelayRtsBeforeSend = 0; // ms
  std::uint32_t DelayRtsAfterSend = 0;  // ms
  bool operator==(const TRS485Ioctl&) const = default;
};

// Enabled: RS-485 on, RTS high while sending and low after it, the receiver off while
// sending (so that the line's own echo does not come back), the delays cut to the
// kernel's limit. Not enabled: all off.
TRS485Ioctl RS485IoctlSettings(const TRS485Mode& mode);

// Sends the request to the open port fd; 0, or the errno (ENOTTY where the driver has
// no RS-485 mode).
int SetRS485Mode(int fd, const TRS485Mode& mode);

} // namespace qor
