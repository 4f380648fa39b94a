// The Win32 communications API's settings of a serial port (DCB and COMMTIMEOUTS) from
// ours, as plain records without windows.h, so that the mapping is tested on every
// platform; serial_port_win32.cpp copies them into the system's records.
#pragma once

#include "qeCOMProperties.h"
#include "serial_port.h"

#include <cstdint>
#include <optional>

namespace qor {

// The DCB fields the port sets; the others stay as GetCommState read them.
struct TWin32Dcb {
  std::uint32_t BaudRate = 0;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = 0;     // NOPARITY .. SPACEPARITY
  std::uint8_t StopBits = 0;   // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
  bool Binary = true;          // always: Windows knows no other mode
  bool ParityCheck = false;    // fParity: parity errors are reported
  std::uint8_t DtrControl = 0; // DTR_CONTROL_DISABLE / ENABLE / HANDSHAKE
  std::uint8_t RtsControl = 0; // RTS_CONTROL_DISABLE / ENABLE / HANDSHAKE / TOGGLE
  bool OutxCtsFlow = false;
  bool OutxDsrFlow = false;
  bool DsrSensitivity = false;
  bool OutX = false; // no XON/XOFF either way: the frames are binary
  bool InX = false;
  bool ErrorChar = false;
  bool Null = false;         // NUL bytes are data
  bool AbortOnError = false; // an error does not stop every later read

  bool operator==(const TWin32Dcb&) const = default;
};

// The DCB for the line settings; none for a combination that no UART sends (a data
// size outside 5..8, an unknown parity or stop code, 1.5 stop bits with more than 5
// data bits, 2 stop bits with 5) or a rate of 0, which the port refuses as Linux does.
// Handshake modes of the modem lines are handed on: the driver keeps them.
std::optional<TWin32Dcb> Win32DcbSettings(const TSerialLineSettings& line);

// The five COMMTIMEOUTS values: ours mean what they mean on Windows (the Linux port
// keeps the same rules with poll), so they go across as they are.
struct TWin32CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;

  bool operator==(const TWin32CommTimeouts&) const = default;
};
TWin32CommTimeouts Win32CommTimeouts(const TqeTimeouts& timeouts);

// The errno of a Win32 error code of the serial port, so that the port object's codes
// and texts are the same as on Linux: no such port ENOENT, in use EBUSY (Windows says
// "access denied" for a port another program holds), time-out ETIMEDOUT, a vanished
// device EIO, a bad setting EINVAL; anything else EIO.
int ErrnoOfWin32Error(std::uint32_t error);

} // namespace qor
