/*
 * Converts the port's line settings, time-outs and Win32 error numbers into plain DCB and
 * COMMTIMEOUTS records and errno values. Win32DcbSettings checks every field before it fills the
 * record, so an invalid combination produces no record at all.
 */
#include "serial_win32_map.h"

#include <cerrno>

namespace qor {

std::optional<TWin32Dcb> Win32DcbSettings(const TSerialLineSettings& line) {
  if (line.BaudRate == 0 || line.ByteSize < 5 || line.ByteSize > 8)
    return std::nullopt;
  // Parity and stop codes are only bounded from above, by SPACEPARITY and TWOSTOPBITS, so any
  // larger value counts as unknown.
  if (line.Parity > SPACEPARITY || line.StopBits > TWOSTOPBITS)
    return std::nullopt;
  if ((line.StopBits == ONE5STOPBITS && line.ByteSize != 5) ||
      (line.StopBits == TWOSTOPBITS && line.ByteSize == 5))
    return std::nullopt;
  // DTR takes three modes (0 to 2) and RTS four (0 to 3). Their numbers go into the DCB unchanged.
  if (line.DTRControl < 0 || line.DTRControl > 2 || line.RTSControl < 0 || line.RTSControl > 3)
    return std::nullopt;
  TWin32Dcb d;
  d.BaudRate = line.BaudRate;
  d.ByteSize = line.ByteSize;
  d.Parity = line.Parity;
  d.StopBits = line.StopBits;
  // fParity follows the parity setting, so any parity other than NOPARITY turns on parity error
  // reporting.
  d.ParityCheck = line.Parity != NOPARITY;
  d.DtrControl = static_cast<std::uint8_t>(line.DTRControl);
  d.RtsControl = static_cast<std::uint8_t>(line.RTSControl);
  // Mode 2 is handshake for both lines. With it, the matching output flow check turns on: DTR
  // handshake watches DSR, and RTS handshake watches CTS.
  d.OutxDsrFlow = line.DTRControl == 2;
  d.OutxCtsFlow = line.RTSControl == 2;
  return d;
}

TWin32CommTimeouts Win32CommTimeouts(const TqeTimeouts& t) {
  return {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
          t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
}

int ErrnoOfWin32Error(std::uint32_t error) {
  switch (error) {
  case 0:
    return 0;
  case 2:   // ERROR_FILE_NOT_FOUND
  case 3:   // ERROR_PATH_NOT_FOUND
  case 123: // ERROR_INVALID_NAME
    return ENOENT;
  case 5:   // ERROR_ACCESS_DENIED: another program holds the port
  case 32:  // ERROR_SHARING_VIOLATION
  case 170: // ERROR_BUSY
    return EBUSY;
  case 87: // ERROR_INVALID_PARAMETER
    return EINVAL;
  case 121:  // ERROR_SEM_TIMEOUT
  case 1460: // ERROR_TIMEOUT
    return ETIMEDOUT;
  case 6: // ERROR_INVALID_HANDLE
    return EBADF;
  default: // ERROR_GEN_FAILURE, ERROR_DEVICE_REMOVED, ERROR_OPERATION_ABORTED, ...
    return EIO;
  }
}

} // namespace qor
