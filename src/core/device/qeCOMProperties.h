// The settings of one serial port: line settings, modem lines and time-outs. They are
// changed only while the port is closed and take effect at its next Open.
#pragma once

#include <cstdint>
#include <mutex>

namespace qor {

// The five time-outs of a port, in milliseconds, with the meaning they have on
// Windows: a read of n bytes ends after at most ReadTotalTimeoutMultiplier * n +
// ReadTotalTimeoutConstant, or as soon as more than ReadIntervalTimeout passes
// between two bytes; a write of n bytes after at most WriteTotalTimeoutMultiplier * n
// + WriteTotalTimeoutConstant. A zero interval means no interval limit; zero for both
// totals of a direction means no total limit in that direction.
struct TqeTimeouts {
  std::uint32_t ReadIntervalTimeout = 100;
  std::uint32_t ReadTotalTimeoutMultiplier = 10;
  std::uint32_t ReadTotalTimeoutConstant = 200;
  std::uint32_t WriteTotalTimeoutMultiplier = 10;
  std::uint32_t WriteTotalTimeoutConstant = 200;

  bool operator==(const TqeTimeouts&) const = default;
};

// Parity codes of the platform (low byte of Parity).
inline constexpr std::int32_t NOPARITY = 0;
inline constexpr std::int32_t ODDPARITY = 1;
inline constexpr std::int32_t EVENPARITY = 2;
inline constexpr std::int32_t MARKPARITY = 3;
inline constexpr std::int32_t SPACEPARITY = 4;
// Stop-bit codes of the platform.
inline constexpr std::int32_t ONESTOPBIT = 0;
inline constexpr std::int32_t ONE5STOPBITS = 1;
inline constexpr std::int32_t TWOSTOPBITS = 2;

// The kernel's RS-485 mode: the driver raises RTS, which switches the transmitter of
// the line, while it sends, with these delays before and after sending. For ports whose
// transceiver hangs on RTS (industrial PCs, embedded boards); a USB adapter that
// switches its transmitter itself needs none of it.
inline constexpr std::uint32_t RS485DelayMaxMs = 100; // the kernel's own limit
struct TRS485Mode {
  bool Enabled = false;
  std::uint32_t DelayBeforeMs = 0;
  std::uint32_t DelayAfterMs = 0;
  bool operator==(const TRS485Mode&) const = default;
};

class TqeCOMProperties {
public:
  TqeCOMProperties() = default;
  TqeCOMProperties(const TqeCOMProperties&) = delete;
  TqeCOMProperties& operator=(const TqeCOMProperties&) = delete;

  std::uint32_t BaudRate() const { return fBaudRate; }
  void SetBaudRate(std::uint32_t v) { fBaudRate = v; }
  std::int32_t ByteSize() const { return fByteSize; }
  void SetByteSize(std::int32_t v) { fByteSize = v; }
  std::int32_t Parity() const { return fParity; }
  void SetParity(std::int32_t v) { fParity = v; }
  std::int32_t StopBits() const { return fStopBits; }
  void SetStopBits(std::int32_t v) { fStopBits = v; }
  // 16 bits: port names run to COM999 here, and a number cut to 8 bits would open
  // another port (COM300 as COM44).
  std::uint16_t PortNum() const { return fPortNum; }
  void SetPortNum(std::uint16_t v) { fPortNum = v; }
  // 0 off, 1 on, 2 handshake.
  std::int32_t DTRControl() const { return fDTRControl; }
  void SetDTRControl(std::int32_t v) { fDTRControl = v; }
  // 0 off, 1 on, 2 handshake, 3 toggle.
  std::int32_t RTSControl() const { return fRTSControl; }
  void SetRTSControl(std::int32_t v) { fRTSControl = v; }
  // Set while the port is closed; taken when it opens.
  const TRS485Mode& RS485() const { return fRS485; }
  void SetRS485(const TRS485Mode& v) { fRS485 = v; }

  // The levels to drive after opening; the port also stores here what SetDTRHi and
  // SetRTSHi drove, from whichever thread.
  bool DTR() const;
  void SetDTR(bool v);
  bool RTS() const;
  void SetRTS(bool v);

  const TqeTimeouts& Timeouts() const { return fTimeouts; }
  // A ReadTotalTimeoutConstant of 0 is ignored (the value stays), so that a read can
  // never wait without limit.
  void SetTimeouts(const TqeTimeouts& v);
  void SetReadIntervalTimeout(std::uint32_t v) { fTimeouts.ReadIntervalTimeout = v; }
  void SetReadTotalTimeoutMultiplier(std::uint32_t v) { fTimeouts.ReadTotalTimeoutMultiplier = v; }
  void SetReadTotalTimeoutConstant(std::uint32_t v);
  void SetWriteTotalTimeoutMultiplier(std::uint32_t v) {
    fTimeouts.WriteTotalTimeoutMultiplier = v;
  }
  void SetWriteTotalTimeoutConstant(std::uint32_t v) { fTimeouts.WriteTotalTimeoutConstant = v; }

private:
  std::uint32_t fBaudRate = 19200;
  std::int32_t fByteSize = 8;
  bool fDTR = false;
  std::int32_t fDTRControl = 0;
  std::int32_t fParity = NOPARITY;
  std::uint16_t fPortNum = 1;
  bool fRTS = false;
  std::int32_t fRTSControl = 0;
  std::int32_t fStopBits = ONESTOPBIT;
  TRS485Mode fRS485;
  TqeTimeouts fTimeouts;
  mutable std::mutex fCSRTS;
  mutable std::mutex fCSDTR;
};

} // namespace qor
