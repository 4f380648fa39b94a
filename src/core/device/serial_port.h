// The operating system's side of a serial port, behind one small interface: the port
// object (TqeRS232) keeps its codes, events and listener above it, the termios device
// implements it on Linux, the Win32 API on Windows, and tests put an in-memory fake in its place.
#pragma once

#include "qeCOMProperties.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace qor {

// Line settings in the platform's codes, as the port object hands them over.
struct TSerialLineSettings {
  std::uint32_t BaudRate = 19200;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;
  std::int32_t DTRControl = 0;
  std::int32_t RTSControl = 0;

  bool operator==(const TSerialLineSettings&) const = default;
};

class ISerialPort {
public:
  virtual ~ISerialPort() = default;

  // Opens the device for reading and writing, exclusively; 0, or the errno that says
  // why not.
  virtual int Open(const std::filesystem::path& device) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Reads the device's current line settings, which ApplyLineSettings then changes.
  virtual bool ReadLineSettings() = 0;
  virtual bool ApplyLineSettings(const TSerialLineSettings& settings) = 0;
  virtual bool ApplyTimeouts(const TqeTimeouts& timeouts) = 0;

  // Discards what is queued; the two aborts have nothing to cancel for synchronous
  // reads and writes. Everything by default.
  struct TPurge {
    bool TxAbort = true;
    bool RxAbort = true;
    bool TxClear = true;
    bool RxClear = true;
  };
  virtual bool Purge(const TPurge& actions) = 0;
  // Drive a modem line. False where the device has none (a pseudo-terminal).
  virtual bool SetDTR(bool high) = 0;
  virtual bool SetRTS(bool high) = 0;
  // Puts the port into the kernel's RS-485 mode; 0, or the errno that says why not
  // (ENOTTY: the driver has no such mode, as a pseudo-terminal).
  virtual int ApplyRS485(const TRS485Mode& /*mode*/) { return ENOTTY; }

  // Whether WaitForInput really waits. A device that cannot (an in-memory fake) is
  // polled by the listener at its fixed period instead.
  virtual bool WaitsForInput() const { return false; }
  // Blocks until input is queued or the limit has passed; true when input is there.
  // Safe to call from the listener thread while the window thread uses the device.
  virtual bool WaitForInput(std::chrono::milliseconds /*limit*/) { return true; }

  // Bytes waiting in the input queue; -1 when the device cannot tell.
  virtual std::int64_t BytesWaiting() = 0;
  // Read and write within the time-outs; the number of bytes moved.
  virtual std::size_t Read(std::uint8_t* data, std::size_t count) = 0;
  virtual std::size_t Write(const std::uint8_t* data, std::size_t count) = 0;

  // The errno of the last call that failed (0 when none has).
  virtual int LastError() const = 0;

  // The measured round trip of a network line (0 on a serial line): the Modbus master
  // waits for a reply that much longer.
  virtual std::chrono::microseconds RoundTrip() const { return {}; }
};

// The port the programs open: the system's serial device, or for a network name
// (tcp://HOST:PORT, rtu+tcp://HOST:PORT, net_port.h) the connection to a gateway.
std::unique_ptr<ISerialPort> MakePosixSerialPort();
// The system's serial device alone: termios on Linux (serial_port_posix.cpp), the Win32
// communications API on Windows (serial_port_win32.cpp).
std::unique_ptr<ISerialPort> MakeSerialDevicePort();

} // namespace qor
