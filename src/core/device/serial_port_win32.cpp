// The serial device on Windows: the Win32 communications API on a synchronous handle.
// The line settings and time-outs come from serial_win32_map (tested on every
// platform); the time-outs are the driver's own (COMMTIMEOUTS), which the Linux port
// imitates. WaitForInput looks at the driver's input queue every millisecond: a
// synchronous handle has no wait with a limit, and the listener and qorctl scan need
// one.
#include "serial_port.h"

#include "serial_win32_map.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <windows.h>

namespace qor {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class TWin32SerialPort final : public ISerialPort {
public:
  ~TWin32SerialPort() override { Close(); }

  int Open(const std::filesystem::path& device) override {
    Close();
    // Exclusive: a COM port opens once in the whole system.
    const HANDLE h = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return FLastError = ErrnoOfWin32Error(::GetLastError());
    ::SetupComm(h, 4096, 4096);
    FHandle = h;
    return 0;
  }

  void Close() override {
    const HANDLE h = FHandle.exchange(INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE)
      ::CloseHandle(h);
  }

  bool IsOpen() const override { return FHandle.load() != INVALID_HANDLE_VALUE; }

  bool ReadLineSettings() override {
    if (!Check())
      return false;
    FDcb = DCB{};
    FDcb.DCBlength = sizeof FDcb;
    // A file or device that is no serial port has no line settings: ENOTTY, as Linux
    // says it.
    if (!::GetCommState(FHandle, &FDcb))
      return Fail(ENOTTY);
    return true;
  }

  bool ApplyLineSettings(const TSerialLineSettings& s) override {
    if (!Check())
      return false;
    const std::optional<TWin32Dcb> m = Win32DcbSettings(s);
    if (!m)
      return Fail(EINVAL);
    DCB d = FDcb;
    d.DCBlength = sizeof d;
    d.BaudRate = m->BaudRate;
    d.ByteSize = m->ByteSize;
    d.Parity = m->Parity;
    d.StopBits = m->StopBits;
    d.fBinary = m->Binary;
    d.fParity = m->ParityCheck;
    d.fDtrControl = m->DtrControl;
    d.fRtsControl = m->RtsControl;
    d.fOutxCtsFlow = m->OutxCtsFlow;
    d.fOutxDsrFlow = m->OutxDsrFlow;
    d.fDsrSensitivity = m->DsrSensitivity;
    d.fOutX = m->OutX;
    d.fInX = m->InX;
    d.fErrorChar = m->ErrorChar;
    d.fNull = m->Null;
    d.fAbortOnError = m->AbortOnError;
    if (!::SetCommState(FHandle, &d))
      return FailWin32();
    FDcb = d;
    return true;
  }

  bool ApplyTimeouts(const TqeTimeouts& timeouts) override {
    if (!Check())
      return false;
    const TWin32CommTimeouts m = Win32CommTimeouts(timeouts);
    COMMTIMEOUTS t{m.ReadIntervalTimeout, m.ReadTotalTimeoutMultiplier, m.ReadTotalTimeoutConstant,
                   m.WriteTotalTimeoutMultiplier, m.WriteTotalTimeoutConstant};
    if (!::SetCommTimeouts(FHandle, &t))
      return FailWin32();
    return true;
  }

  bool Purge(const TPurge& a) override {
    if (!Check())
      return false;
    const DWORD flags = (a.TxAbort ? PURGE_TXABORT : 0) | (a.RxAbort ? PURGE_RXABORT : 0) |
                        (a.TxClear ? PURGE_TXCLEAR : 0) | (a.RxClear ? PURGE_RXCLEAR : 0);
    if (flags != 0 && !::PurgeComm(FHandle, flags))
      return FailWin32();
    return true;
  }

  bool SetDTR(bool high) override { return Escape(high ? SETDTR : CLRDTR); }
  bool SetRTS(bool high) override { return Escape(high ? SETRTS : CLRRTS); }

  // The driver switches RTS around each transmission (RTS_CONTROL_TOGGLE); the delays
  // of the Linux mode have no counterpart here and are not applied.
  int ApplyRS485(const TRS485Mode& mode) override {
    if (!Check())
      return FLastError;
    if (!mode.Enabled)
      return 0;
    DCB d = FDcb;
    d.DCBlength = sizeof d;
    d.fRtsControl = RTS_CONTROL_TOGGLE;
    if (!::SetCommState(FHandle, &d)) {
      FailWin32();
      return FLastError;
    }
    FDcb = d;
    return 0;
  }

  std::int64_t BytesWaiting() override {
    if (!Check())
      return -1;
    COMSTAT st{};
    DWORD errors = 0;
    if (!::ClearCommError(FHandle, &errors, &st)) {
      FailWin32();
      return -1;
    }
    return st.cbInQue;
  }

  bool WaitsForInput() const override { return true; }

  bool WaitForInput(milliseconds limit) override {
    const TClock::time_point end = TClock::now() + limit;
    for (;;) {
      const HANDLE h = FHandle.load();
      if (h == INVALID_HANDLE_VALUE)
        return false;
      COMSTAT st{};
      DWORD errors = 0;
      if (!::ClearCommError(h, &errors, &st)) {
        // A vanished device: wait out the period instead of spinning on it.
        std::this_thread::sleep_until(end);
        return false;
      }
      if (st.cbInQue > 0)
        return true;
      if (TClock::now() >= end)
        return false;
      std::this_thread::sleep_for(milliseconds(1));
    }
  }

  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    return Transfer(data, nullptr, count);
  }

  std::size_t Write(const std::uint8_t* data, std::size_t count) override {
    return Transfer(nullptr, data, count);
  }

  int LastError() const override { return FLastError; }

private:
  bool Check() {
    if (IsOpen())
      return true;
    return Fail(EBADF);
  }
  bool Fail(int err) {
    FLastError = err;
    return false;
  }
  bool FailWin32() { return Fail(ErrnoOfWin32Error(::GetLastError())); }

  bool Escape(DWORD function) {
    if (!Check())
      return false;
    if (!::EscapeCommFunction(FHandle, function))
      return FailWin32();
    return true;
  }

  // One read or write within the driver's time-outs; fewer bytes than asked mean the
  // time-out ended it, as on Linux.
  std::size_t Transfer(std::uint8_t* in, const std::uint8_t* out, std::size_t count) {
    if (!Check() || count == 0)
      return 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 0x7fffffff));
    DWORD done = 0;
    const BOOL ok = in ? ::ReadFile(FHandle, in, want, &done, nullptr)
                       : ::WriteFile(FHandle, out, want, &done, nullptr);
    if (!ok) {
      FailWin32();
    } else if (done < want) {
      Fail(ETIMEDOUT);
    }
    return done;
  }

  // Read by the listener thread while it waits for input.
  std::atomic<HANDLE> FHandle{INVALID_HANDLE_VALUE};
  DCB FDcb{};
  int FLastError = 0;
};

} // namespace

std::unique_ptr<ISerialPort> MakeSerialDevicePort() {
  return std::make_unique<TWin32SerialPort>();
}

} // namespace qor
