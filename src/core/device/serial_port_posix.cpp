// The serial device on Linux: termios on the device file, non-blocking descriptor,
// time-outs kept by poll() so that they mean what they mean on Windows.
#include "serial_port.h"

#include "serial_rs485.h"
#include "serial_speed.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace qor {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Milliseconds left until the deadline, rounded up, for poll(); never negative.
int PollMillis(TClock::duration left) {
  const auto ms = std::chrono::ceil<milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

class TPosixSerialPort final : public ISerialPort {
public:
  ~TPosixSerialPort() override { Close(); }

  int Open(const std::filesystem::path& device) override {
    Close();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return FLastError = errno;
    // TIOCEXCL keeps other programs out (root passes it); the lock keeps out every
    // other port object, root's too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno == EWOULDBLOCK ? EBUSY : errno;
      ::close(fd);
      return FLastError = err;
    }
    // Fails on a file that is no terminal; reading its line settings then says so.
    ::ioctl(fd, TIOCEXCL);
    FFd = fd;
    return 0;
  }

  void Close() override {
    if (FFd < 0)
      return;
    // The exclusive mode belongs to the terminal, not to this descriptor: a pty whose
    // other side stays open would refuse our next open without this.
    ::ioctl(FFd, TIOCNXCL);
    // The lock goes with the last reference to the open file, and a listener that is
    // still waiting on the descriptor holds one for a moment after the close: unlock
    // now, so that a reopen right after this close is not refused.
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
  }

  bool IsOpen() const override { return FFd >= 0; }

  bool ReadLineSettings() override {
    if (!Check())
      return false;
    if (::tcgetattr(FFd, &FTios) != 0)
      return Fail(errno);
    return true;
  }

  bool ApplyLineSettings(const TSerialLineSettings& s) override {
    if (!Check())
      return false;
    termios t = FTios;
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY | PARMRK | ISTRIP);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.ByteSize) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    case 8:
      t.c_cflag |= CS8;
      break;
    default:
      return Fail(EINVAL);
    }
    switch (s.Parity) {
    case NOPARITY:
      break;
    case ODDPARITY:
      t.c_cflag |= PARENB | PARODD;
      break;
    case EVENPARITY:
      t.c_cflag |= PARENB;
      break;
    case MARKPARITY:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case SPACEPARITY:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      return Fail(EINVAL);
    }
    // A UART sends one and a half stop bits for CSTOPB with 5 data bits and two
    // otherwise; the combinations Windows refuses are refused here as well.
    switch (s.StopBits) {
    case ONESTOPBIT:
      break;
    case ONE5STOPBITS:
      if (s.ByteSize != 5)
        return Fail(EINVAL);
      t.c_cflag |= CSTOPB;
      break;
    case TWOSTOPBITS:
      if (s.ByteSize == 5)
        return Fail(EINVAL);
      t.c_cflag |= CSTOPB;
      break;
    default:
      return Fail(EINVAL);
    }
    // With VMIN 0 a read of an empty queue returns 0, which could not be told from the
    // end of file of a hung-up device; with 1 the non-blocking read says EAGAIN.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(FFd, TCSANOW, &t) != 0)
      return Fail(errno);
    // Every rate, standard or not (14400 has no constant of its own).
    if (const int err = SetLineSpeed(FFd, s.BaudRate); err != 0)
      return Fail(err);
    // Handshake and toggle modes have no termios counterpart without hardware flow
    // control on both lines; the levels are driven after opening in any case.
    if (s.DTRControl == 0 || s.DTRControl == 1)
      SetDTR(s.DTRControl == 1);
    if (s.RTSControl == 0 || s.RTSControl == 1)
      SetRTS(s.RTSControl == 1);
    return true;
  }

  bool ApplyTimeouts(const TqeTimeouts& timeouts) override {
    if (!Check())
      return false;
    FTimeouts = timeouts;
    return true;
  }

  bool Purge(const TPurge& actions) override {
    if (!Check())
      return false;
    if (!actions.TxClear && !actions.RxClear)
      return true;
    const int queue = actions.TxClear && actions.RxClear ? TCIOFLUSH
                      : actions.RxClear                  ? TCIFLUSH
                                                         : TCOFLUSH;
    if (::tcflush(FFd, queue) != 0)
      return Fail(errno);
    return true;
  }

  bool SetDTR(bool high) override { return ModemLine(TIOCM_DTR, high); }
  bool SetRTS(bool high) override { return ModemLine(TIOCM_RTS, high); }
  int ApplyRS485(const TRS485Mode& mode) override {
    if (FFd < 0)
      return FLastError = EBADF;
    if (const int err = SetRS485Mode(FFd, mode); err != 0)
      return FLastError = err;
    return 0;
  }

  std::int64_t BytesWaiting() override {
    if (!Check())
      return -1;
    int n = 0;
    if (::ioctl(FFd, FIONREAD, &n) != 0) {
      Fail(errno);
      return -1;
    }
    return n;
  }

  bool WaitsForInput() const override { return true; }

  bool WaitForInput(milliseconds limit) override {
    const int fd = FFd.load();
    if (fd < 0)
      return false;
    const TClock::time_point end = TClock::now() + limit;
    pollfd p{fd, POLLIN, 0};
    int r = 0;
    do
      r = ::poll(&p, 1, PollMillis(end - TClock::now()));
    while (r < 0 && errno == EINTR);
    if (r > 0 && (p.revents & POLLIN))
      return true;
    // A device that hung up stays "ready" without data: wait out the period instead
    // of spinning on it.
    if (r > 0)
      std::this_thread::sleep_until(end);
    return false;
  }

  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    return Transfer(data, nullptr, count, FTimeouts.ReadTotalTimeoutMultiplier,
                    FTimeouts.ReadTotalTimeoutConstant, FTimeouts.ReadIntervalTimeout);
  }

  std::size_t Write(const std::uint8_t* data, std::size_t count) override {
    return Transfer(nullptr, data, count, FTimeouts.WriteTotalTimeoutMultiplier,
                    FTimeouts.WriteTotalTimeoutConstant, 0);
  }

  int LastError() const override { return FLastError; }

private:
  bool Check() {
    if (FFd >= 0)
      return true;
    return Fail(EBADF);
  }
  bool Fail(int err) {
    FLastError = err;
    return false;
  }

  bool ModemLine(int line, bool high) {
    if (!Check())
      return false;
    if (::ioctl(FFd, high ? TIOCMBIS : TIOCMBIC, &line) != 0)
      return Fail(errno);
    return true;
  }

  // One read (into `in`) or one write (from `out`) of `count` bytes, ending early at
  // the total time-out, at the interval time-out between two bytes read, or when the
  // device fails or hangs up.
  std::size_t Transfer(std::uint8_t* in, const std::uint8_t* out, std::size_t count,
                       std::uint32_t multiplier, std::uint32_t constant, std::uint32_t interval) {
    if (!Check() || count == 0)
      return 0;
    const bool totalLimit = multiplier != 0 || constant != 0;
    const TClock::time_point start = TClock::now();
    const TClock::time_point deadline =
        start +
        milliseconds(static_cast<long long>(multiplier) * static_cast<long long>(count) + constant);
    TClock::time_point lastByte = start;
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n =
          in ? ::read(FFd, in + done, count - done) : ::write(FFd, out + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        lastByte = TClock::now();
        continue;
      }
      if (n == 0) {
        // End of file: the other side of a pty is gone.
        Fail(EIO);
        break;
      }
      if (errno == EINTR)
        continue;
      if (errno != EAGAIN) {
        Fail(errno);
        break;
      }
      const TClock::time_point now = TClock::now();
      int wait = -1;
      if (totalLimit)
        wait = PollMillis(deadline - now);
      if (in && interval != 0 && done > 0) {
        const int gap = PollMillis(lastByte + milliseconds(interval) - now);
        wait = wait < 0 ? gap : std::min(wait, gap);
      }
      if (wait == 0) {
        Fail(ETIMEDOUT);
        break;
      }
      pollfd p{FFd, static_cast<short>(in ? POLLIN : POLLOUT), 0};
      const int r = ::poll(&p, 1, wait);
      if (r < 0 && errno != EINTR) {
        Fail(errno);
        break;
      }
      if (r > 0 && (p.revents & (in ? POLLIN : POLLOUT)) == 0) {
        Fail(EIO); // hung up or failed, and nothing to move
        break;
      }
    }
    return done;
  }

  // Read by the listener thread while it waits for input.
  std::atomic<int> FFd{-1};
  termios FTios{};
  TqeTimeouts FTimeouts;
  int FLastError = 0;
};

} // namespace

std::unique_ptr<ISerialPort> MakeSerialDevicePort() {
  return std::make_unique<TPosixSerialPort>();
}

} // namespace qor
