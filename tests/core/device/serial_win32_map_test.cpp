// The Windows serial port's settings from ours (DCB and COMMTIMEOUTS), the Win32 error
// codes it maps, and the device names of COM ports: plain functions, tested everywhere.
#include "com_names.h"
#include "serial_win32_map.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(SerialWin32Map, DcbFromLineSettings) {
  struct TCase {
    TSerialLineSettings Line;
    bool Valid;
  };
  const TCase cases[] = {
      {{19200, 8, NOPARITY, ONESTOPBIT, 1, 1}, true}, // 8N1, the sensor's
      {{14400, 8, EVENPARITY, ONESTOPBIT, 0, 0}, true},
      {{115200, 7, ODDPARITY, TWOSTOPBITS, 0, 0}, true},
      {{1200, 5, MARKPARITY, ONE5STOPBITS, 0, 0}, true},
      {{9600, 6, SPACEPARITY, ONESTOPBIT, 2, 2}, true}, // handshake on both lines
      {{9600, 8, NOPARITY, ONE5STOPBITS, 0, 0}, false}, // 1.5 stop bits need 5 data bits
      {{9600, 5, NOPARITY, TWOSTOPBITS, 0, 0}, false},
      {{9600, 9, NOPARITY, ONESTOPBIT, 0, 0}, false},
      {{9600, 4, NOPARITY, ONESTOPBIT, 0, 0}, false},
      {{9600, 8, 5, ONESTOPBIT, 0, 0}, false},
      {{9600, 8, NOPARITY, 3, 0, 0}, false},
      {{0, 8, NOPARITY, ONESTOPBIT, 0, 0}, false},
      {{9600, 8, NOPARITY, ONESTOPBIT, 3, 0}, false}, // DTR has no toggle mode
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Line.BaudRate << " " << int(c.Line.ByteSize) << " p"
                                    << int(c.Line.Parity) << " s" << int(c.Line.StopBits));
    const std::optional<TWin32Dcb> d = Win32DcbSettings(c.Line);
    ASSERT_EQ(d.has_value(), c.Valid);
    if (!d)
      continue;
    EXPECT_EQ(d->BaudRate, c.Line.BaudRate);
    EXPECT_EQ(d->ByteSize, c.Line.ByteSize);
    EXPECT_EQ(d->Parity, c.Line.Parity);
    EXPECT_EQ(d->StopBits, c.Line.StopBits);
    EXPECT_TRUE(d->Binary);
    EXPECT_EQ(d->ParityCheck, c.Line.Parity != NOPARITY);
    EXPECT_EQ(d->DtrControl, c.Line.DTRControl);
    EXPECT_EQ(d->RtsControl, c.Line.RTSControl);
    EXPECT_EQ(d->OutxDsrFlow, c.Line.DTRControl == 2);
    EXPECT_EQ(d->OutxCtsFlow, c.Line.RTSControl == 2);
    // Binary frames: no software flow control, no replaced or dropped bytes, and an
    // error does not block the reads after it.
    EXPECT_FALSE(d->OutX || d->InX || d->ErrorChar || d->Null || d->AbortOnError);
  }
}

TEST(SerialWin32Map, TimeoutsGoAcrossAsTheyAre) {
  const TqeTimeouts t{100, 10, 200, 11, 201};
  EXPECT_EQ(Win32CommTimeouts(t), (TWin32CommTimeouts{100, 10, 200, 11, 201}));
  EXPECT_EQ(Win32CommTimeouts({0, 0, 0, 0, 0}), TWin32CommTimeouts{});
}

TEST(SerialWin32Map, ErrorsMapToTheLinuxCodes) {
  const std::pair<std::uint32_t, int> cases[] = {
      {0, 0},      {2, ENOENT},  {3, ENOENT},  {123, ENOENT},    {5, EBUSY},
      {32, EBUSY}, {170, EBUSY}, {87, EINVAL}, {121, ETIMEDOUT}, {1460, ETIMEDOUT},
      {6, EBADF},  {31, EIO},    {1167, EIO},  {995, EIO}};
  for (const auto& [win, err] : cases)
    EXPECT_EQ(ErrnoOfWin32Error(win), err) << win;
}

TEST(SerialWin32Map, ComDeviceNames) {
  const std::pair<std::int32_t, const char*> cases[] = {{1, "\\\\.\\COM1"},
                                                        {9, "\\\\.\\COM9"},
                                                        {10, "\\\\.\\COM10"},
                                                        {256, "\\\\.\\COM256"},
                                                        {0, ""},
                                                        {-3, ""}};
  for (const auto& [n, name] : cases)
    EXPECT_EQ(Win32ComDeviceName(n), name) << n;
}

} // namespace
} // namespace qor
