// The serial port on a real pseudo-terminal, found by its COM number, with the real
// listener thread on the standard-library loop.
#include "loop_runtime.h"
#include "pty_pair.h"
#include "qeRS232.h"
#include "serial_rs485.h"
#include "serial_speed.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>

#include <linux/serial.h>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::TBytes;

constexpr int ComNumber = 7;

template <class F> std::uint32_t RaisedCode(F&& f) {
  try {
    f();
  } catch (const EqeRS232_Error& e) {
    return e.ErrorCodeRS232();
  }
  return 0;
}

struct TPtyFixture {
  test::TPtyPair pty;
  test::TComLink link{ComNumber, pty.SlavePath()};
  TLoopRuntime rt;
  TBytes received;
  int chunks = 0;

  std::unique_ptr<TqeRS232> MakePort() {
    auto port = std::make_unique<TqeRS232>(rt);
    port->Properties().SetPortNum(ComNumber);
    port->SetOnRSReceived([this](TqeRS232&, const TqeBuf& data, std::uint32_t) {
      received.insert(received.end(), data.begin(), data.end());
      ++chunks;
    });
    return port;
  }
};

TEST(qeRS232Pty, OpensComNAndMovesBytesBothWaysInPieces) {
  TPtyFixture f;
  auto port = f.MakePort();
  f.pty.Write({0xEE, 0xEE}); // waiting on the line before the port opens: purged
  ASSERT_TRUE(f.pty.WaitQueued(2, 2s));
  port->Open(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_EQ(port->LastRSError().device, f.pty.SlavePath());
  port->StartListner();

  port->Send(TqeBuf{0x01, 0x03, 0x00, 0x00}, qeNoSuccessEvent, qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_EQ(f.pty.Read(4, 2s), (TBytes{0x01, 0x03, 0x00, 0x00}));

  f.pty.Write({1, 2, 3});
  ASSERT_TRUE(f.rt.RunUntil([&] { return f.received.size() == 3; }, 2s));
  f.pty.Write({4, 5});
  ASSERT_TRUE(f.rt.RunUntil([&] { return f.received.size() == 5; }, 2s));
  EXPECT_EQ(f.received, (TBytes{1, 2, 3, 4, 5}));
  EXPECT_GE(f.chunks, 2);
  port->Close(qeNoErrorManagement, qeNoErrorEvent);
}

// The values of the kernel's RS-485 request for each mode: off, RTS while sending with
// and without delays, delays beyond the kernel's limit cut to it.
TEST(RS485Mode, TheRequestCarriesTheModesSettings) {
  constexpr std::uint32_t On = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  struct TCase {
    TRS485Mode Mode;
    TRS485Ioctl Expected;
  };
  const TCase cases[] = {
      {{false, 0, 0}, {0, 0, 0}},   {{false, 5, 5}, {0, 0, 0}},          {{true, 0, 0}, {On, 0, 0}},
      {{true, 2, 10}, {On, 2, 10}}, {{true, 100, 1000}, {On, 100, 100}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RS485IoctlSettings(c.Mode), c.Expected);
  // Never the receiver off during sending turned on, nor RTS high after it.
  EXPECT_EQ(RS485IoctlSettings({true, 1, 1}).Flags &
                (SER_RS485_RX_DURING_TX | SER_RS485_RTS_AFTER_SEND),
            0u);
}

// A pseudo-terminal has no RS-485 mode: asking for it fails the opening with the port's
// code 201, and the port keeps the driver's reason for the caller's message; without
// the mode the same port opens.
TEST(qeRS232Pty, RS485ModeOnAPseudoTerminalIsRefusedWithTheDriversReason) {
  TPtyFixture f;
  auto port = f.MakePort();
  port->Properties().SetRS485({true, 1, 1});
  EXPECT_EQ(RaisedCode([&] { port->Open(qeNoErrorManagement, qeNoErrorEvent); }),
            qeRS232_PROPERTIES_ERROR);
  EXPECT_FALSE(port->Active());
  EXPECT_EQ(port->RS485Error(), ENOTTY);
  port->Properties().SetRS485({});
  ASSERT_NO_THROW(port->Open(qeNoErrorManagement, qeNoErrorEvent));
  EXPECT_EQ(port->RS485Error(), 0);
  port->Close(qeNoErrorManagement, qeNoErrorEvent);
}

TEST(qeRS232Pty, EveryBaudRateOfTheSettingsOpensAtItsSpeedAndBadSettingsGive201) {
  TPtyFixture f;
  auto port = f.MakePort();
  // The settings dialog's list; 14400 has no termios constant of its own. Both sides
  // of a pty read the slave's settings, so the master side shows what the port set.
  for (std::uint32_t baud : {1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u, 57600u, 115200u}) {
    SCOPED_TRACE(baud);
    port->Properties().SetBaudRate(baud);
    port->Properties().SetDTR(true); // a pty has no modem lines: not an open failure
    ASSERT_NO_THROW(port->Open(qeNoErrorManagement, qeNoErrorEvent));
    EXPECT_EQ(LineSpeed(f.pty.Master()), baud);
    port->Close(qeNoErrorManagement, qeNoErrorEvent);
  }
  struct TBad {
    std::uint32_t Baud;
    std::int32_t ByteSize, Parity, StopBits;
  };
  for (const TBad& bad : {TBad{0, 8, NOPARITY, ONESTOPBIT}, TBad{19200, 9, NOPARITY, ONESTOPBIT},
                          TBad{19200, 8, 5, ONESTOPBIT}, TBad{19200, 8, NOPARITY, ONE5STOPBITS}}) {
    SCOPED_TRACE(bad.Baud + bad.ByteSize + bad.Parity + bad.StopBits);
    auto& p = port->Properties();
    p.SetBaudRate(bad.Baud);
    p.SetByteSize(bad.ByteSize);
    p.SetParity(bad.Parity);
    p.SetStopBits(bad.StopBits);
    EXPECT_EQ(RaisedCode([&] { port->Open(qeNoErrorManagement, qeNoErrorEvent); }), 201u);
    EXPECT_FALSE(port->Active());
  }
  auto& p = port->Properties();
  p.SetBaudRate(19200);
  p.SetByteSize(8);
  p.SetParity(NOPARITY);
  p.SetStopBits(ONESTOPBIT);
  EXPECT_NO_THROW(port->Open(qeNoErrorManagement, qeNoErrorEvent));
}

TEST(qeRS232Pty, OnePortObjectAtATimeAndTheDeviceIsFreeAgainAfterClose) {
  TPtyFixture f;
  auto first = f.MakePort();
  auto second = f.MakePort();
  first->Open(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_EQ(RaisedCode([&] { second->Open(qeNoErrorManagement, qeNoErrorEvent); }), 200u);
  EXPECT_EQ(second->LastRSError().sysError, EBUSY);
  EXPECT_TRUE(first->Active());
  first->Close(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_NO_THROW(second->Open(qeNoErrorManagement, qeNoErrorEvent));
  second->Close(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_NO_THROW(first->Open(qeNoErrorManagement, qeNoErrorEvent));
}

TEST(qeRS232Pty, ReadsEndAtTheirTimeOutsAndAVanishedDeviceFailsTheWrite) {
  TPtyFixture f;
  auto port = f.MakePort();
  port->Properties().SetTimeouts({20, 1, 500, 1, 500});
  port->Open(qeNoErrorManagement, qeNoErrorEvent);
  f.pty.Write({7, 8, 9});
  TqeBuf data;
  std::uint32_t got = 0;
  EXPECT_EQ(RaisedCode([&] {
              port->Receive(data, 10, got, qeSuccessEvent, qeNoErrorManagement, qeNoErrorEvent);
            }),
            304u);
  EXPECT_EQ(got, 3u);

  f.pty.CloseMaster();
  EXPECT_EQ(RaisedCode([&] {
              port->Send(TqeBuf{1, 2, 3}, qeSuccessEvent, qeNoErrorManagement, qeNoErrorEvent);
            }),
            305u);
  EXPECT_NE(port->LastRSError().sysError, 0);
}

TEST(qeRS232Pty, DestroyingAListeningPortEndsItsThread) {
  TPtyFixture f;
  auto port = f.MakePort();
  port->Open(qeNoErrorManagement, qeNoErrorEvent);
  port->StartListner();
  f.pty.Write({1});
  ASSERT_TRUE(f.rt.RunUntil([&] { return f.received.size() == 1; }, 2s));
  port.reset(); // closes, stops the listener; must not hang
  SUCCEED();
}

} // namespace
} // namespace qor
