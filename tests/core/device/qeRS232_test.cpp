// The serial port over the in-memory device: settings, every error code with its
// message and flags, the listener under the manual clock; and the termios device on
// files that are no serial port.
#include "fake_sensor_dialogs.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "qeRS232.h"
#include "qeRS232_lang.h"
#include "sensor_unit.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::TBytes;
using test::TFakeSerialPort;
using test::TFakeSerialState;

// The fake device's state is shared, so the test can read and drive what the port's device object
// sees; every event's arguments are recorded in order.
struct TPortFixture {
  TManualRuntime rt;
  std::shared_ptr<TFakeSerialState> dev = std::make_shared<TFakeSerialState>();
  TqeRS232 port{rt, std::make_unique<TFakeSerialPort>(dev)};
  std::vector<std::uint32_t> errorCodes;
  std::vector<TBytes> errorData;
  std::vector<std::uint32_t> errorCounts;
  std::vector<TBytes> received;
  std::vector<TBytes> sent;
  bool stopException = false; // what the error handler answers

  TPortFixture() {
    // Port number n resolves to /dev/fakeN, so the tests can see which device was opened.
    port.SetPortResolver([](std::int32_t n) { return "/dev/fake" + std::to_string(n); });
    port.SetOnRSError([this](TqeRS232&, const TqeBuf& data, std::uint32_t count,
                             const std::string& msg, std::uint32_t code, bool& raise) {
      // The port always offers to raise; the handler answers with raise = !stopException, so
      // setting stopException asks for the exception to be stopped.
      EXPECT_TRUE(raise);
      EXPECT_EQ(msg, qeRS232Message(code));
      errorCodes.push_back(code);
      errorData.push_back(data);
      errorCounts.push_back(count);
      raise = !stopException;
    });
    port.SetOnRSReceived([this](TqeRS232&, const TqeBuf& data, std::uint32_t count) {
      // Success events report as their count exactly the bytes they hand over.
      EXPECT_EQ(count, data.size());
      received.push_back(data);
    });
    port.SetOnRSSended([this](TqeRS232&, const TqeBuf& data, std::uint32_t count) {
      EXPECT_EQ(count, data.size());
      sent.push_back(data);
    });
  }
};

// The code of the EqeRS232_Error that the call raises, 0 when none.
template <class F> std::uint32_t RaisedCode(F&& f) {
  try {
    f();
  } catch (const EqeRS232_Error& e) {
    // Besides the code, the exception's text must be the message table's text for that code.
    EXPECT_EQ(std::string(e.what()), qeRS232Message(e.ErrorCodeRS232()));
    return e.ErrorCodeRS232();
  }
  return 0;
}

TEST(qeCOMProperties, DefaultsAndTheReadConstantThatCannotBeZero) {
  TqeCOMProperties p;
  EXPECT_EQ(p.BaudRate(), 19200u);
  EXPECT_EQ(p.ByteSize(), 8);
  EXPECT_EQ(p.Parity(), NOPARITY);
  EXPECT_EQ(p.StopBits(), ONESTOPBIT);
  EXPECT_EQ(p.PortNum(), 1);
  EXPECT_EQ(p.DTRControl(), 0);
  EXPECT_EQ(p.RTSControl(), 0);
  EXPECT_FALSE(p.DTR());
  EXPECT_FALSE(p.RTS());
  EXPECT_EQ(p.Timeouts(), (TqeTimeouts{100, 10, 200, 10, 200}));

  // A read total constant of 0 falls back to 200, both through its own setter and through
  // SetTimeouts, while the other four time-outs accept 0.
  p.SetReadTotalTimeoutConstant(0);
  EXPECT_EQ(p.Timeouts().ReadTotalTimeoutConstant, 200u);
  p.SetTimeouts({0, 0, 0, 0, 0});
  EXPECT_EQ(p.Timeouts(), (TqeTimeouts{0, 0, 200, 0, 0}));
  p.SetReadTotalTimeoutConstant(50);
  EXPECT_EQ(p.Timeouts().ReadTotalTimeoutConstant, 50u);
}

TEST(qeRS232, OpenAppliesTheSettingsPurgesAndDrivesRtsThenDtr) {
  TPortFixture f;
  auto& p = f.port.Properties();
  p.SetPortNum(7);
  p.SetBaudRate(57600);
  // 0x107 keeps only its low byte, so the line is opened with 7 data bits.
  p.SetByteSize(0x107); // only the low byte counts
  p.SetParity(EVENPARITY);
  p.SetStopBits(TWOSTOPBITS);
  p.SetRTSControl(1);
  p.SetDTR(true);
  p.SetTimeouts({5, 6, 7, 8, 9});
  // Bytes already waiting before Open are purged by it: the input is empty and one purge is
  // counted.
  f.dev->Feed({0xAA, 0xBB}); // left on the line before we came

  f.port.Open(qeManageErrors, qeErrorEvent);
  EXPECT_TRUE(f.port.Active());
  EXPECT_EQ(f.dev->Device, "/dev/fake7");
  EXPECT_EQ(f.dev->Line, (TSerialLineSettings{57600, 7, EVENPARITY, TWOSTOPBITS, 0, 1}));
  EXPECT_EQ(f.dev->Timeouts, (TqeTimeouts{5, 6, 7, 8, 9}));
  EXPECT_TRUE(f.dev->Input.empty());
  EXPECT_EQ(f.dev->PurgeCount, 1);
  // The modem lines are driven RTS first, then DTR.
  EXPECT_EQ(f.dev->ModemLog, (std::vector<char>{'r', 'D'}));
  EXPECT_EQ(f.port.LastRSError().uin, 300u);
  // After a successful call the last error is 300, in Russian by default.
  EXPECT_EQ(f.port.LastRSError().msg, "-qeRS232- Нет ошибок");

  // The level driven while open is written into the properties and survives Close.
  f.port.SetRTSHi(true);
  EXPECT_TRUE(f.dev->RTS);
  f.port.Close(qeManageErrors, qeErrorEvent);
  EXPECT_TRUE(f.port.Properties().RTS()); // the level driven is kept for the next Open
  EXPECT_FALSE(f.dev->Open);
  // Close purges a second time.
  EXPECT_EQ(f.dev->PurgeCount, 2);

  // A port number past 255 opens its own device, not the one of its low byte.
  p.SetPortNum(300);
  f.port.Open(qeManageErrors, qeErrorEvent);
  EXPECT_EQ(f.dev->Device, "/dev/fake300");
  f.port.Close(qeManageErrors, qeErrorEvent);
}

TEST(qeRS232, ADeviceWithoutModemLinesStillOpens) {
  TPortFixture f;
  // Raising DTR fails on this device yet Open succeeds, and the level set later is still recorded
  // in the properties.
  f.dev->NoModemLines = true;
  f.port.Properties().SetDTR(true);
  f.port.Open(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_TRUE(f.port.Active());
  f.port.SetDTRHi(false);
  f.port.Close(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_FALSE(f.port.Properties().DTR());
}

// Every failure, its code, its Russian message, what the error event saw and whether
// the port is open afterwards.
TEST(qeRS232, EveryErrorCodeWithItsMessageAndState) {
  struct TCase {
    const char* Name;
    std::function<void(TPortFixture&)> Setup;
    std::function<void(TPortFixture&)> Op;
    std::uint32_t Code;
    const char* Msg;
    bool ActiveAfter;
    // Data and Count are what the error event receives: the bytes of the call and how many of them
    // were transferred.
    TBytes Data;
    std::uint32_t Count;
  };
  // Setup opens without error handling or event, so only the operation under test reaches the
  // error handler.
  const auto open = [](TPortFixture& f) { f.port.Open(qeNoErrorManagement, qeNoErrorEvent); };
  const auto none = [](TPortFixture&) {};
  // got and buf are shared by the cases that capture them by reference.
  std::uint32_t got = 0;
  TqeBuf buf;
  const std::vector<TCase> cases{
      {"send on a closed port",
       none,
       [](TPortFixture& f) {
         f.port.Send(TqeBuf{1, 2}, qeSuccessEvent, qeManageErrors, qeErrorEvent);
       },
       101,
       "-qeRS232- Порт не открыт",
       false,
       {1, 2},
       0},
      {"receive on a closed port",
       none,
       [&](TPortFixture& f) {
         f.port.Receive(buf, 3, got, qeSuccessEvent, qeManageErrors, qeErrorEvent);
       },
       101,
       "-qeRS232- Порт не открыт",
       false,
       {},
       0},
      {"listen on a closed port",
       none,
       [](TPortFixture& f) { f.port.StartListner(); },
       101,
       "-qeRS232- Порт не открыт",
       false,
       {},
       0},
      {"open an open port",
       open,
       [](TPortFixture& f) { f.port.Open(qeManageErrors, qeErrorEvent); },
       103,
       "-qeRS232- Порт уже открыт",
       true,
       {},
       0},
      {"close a closed port",
       none,
       [](TPortFixture& f) { f.port.Close(qeManageErrors, qeErrorEvent); },
       104,
       "-qeRS232- Порт уже закрыт",
       false,
       {},
       0},
      {"device missing",
       [](TPortFixture& f) { f.dev->OpenError = ENOENT; },
       [](TPortFixture& f) { f.port.Open(qeManageErrors, qeErrorEvent); },
       200,
       "-qeRS232- Ошибка открытия порта",
       false,
       {},
       0},
      {"line settings unreadable",
       [](TPortFixture& f) { f.dev->FailReadSettings = true; },
       [](TPortFixture& f) { f.port.Open(qeManageErrors, qeErrorEvent); },
       201,
       "-qeRS232- Ошибка установки свойств порта",
       false,
       {},
       0},
      {"line settings refused",
       [](TPortFixture& f) { f.dev->FailApplyLine = true; },
       [](TPortFixture& f) { f.port.Open(qeManageErrors, qeErrorEvent); },
       201,
       "-qeRS232- Ошибка установки свойств порта",
       false,
       {},
       0},
      {"time-outs refused",
       [](TPortFixture& f) { f.dev->FailApplyTimeouts = true; },
       [](TPortFixture& f) { f.port.Open(qeManageErrors, qeErrorEvent); },
       201,
       "-qeRS232- Ошибка установки свойств порта",
       false,
       {},
       0},
      {"short read",
       [](TPortFixture& f) {
         f.port.Open(qeNoErrorManagement, qeNoErrorEvent);
         f.dev->Feed({9, 8, 7});
         // Three bytes wait but the read returns one fewer: 304 with {9, 8} and a count of 2, and
         // the port stays open.
         f.dev->ReadShortBy = 1;
       },
       [&](TPortFixture& f) {
         f.port.Receive(buf, 3, got, qeSuccessEvent, qeManageErrors, qeErrorEvent);
       },
       304,
       "-qeRS232- Ошибка чтения ответа",
       true,
       {9, 8},
       2},
      {"short write",
       [](TPortFixture& f) {
         f.port.Open(qeNoErrorManagement, qeNoErrorEvent);
         // Only two of three bytes are written: 305, the event sees all three bytes to send and a
         // count of 2.
         f.dev->WriteLimit = 2;
       },
       [](TPortFixture& f) {
         f.port.Send(TqeBuf{1, 2, 3}, qeSuccessEvent, qeManageErrors, qeErrorEvent);
       },
       305,
       "-qeRS232- Ошибка записи данных",
       true,
       {1, 2, 3},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh fixture per case, so no device state or recorded event leaks from one case into the
    // next.
    TPortFixture f;
    c.Setup(f);
    EXPECT_EQ(RaisedCode([&] { c.Op(f); }), c.Code);
    EXPECT_EQ(f.port.LastRSError().uin, c.Code);
    EXPECT_EQ(f.port.LastRSError().msg, c.Msg);
    // Each failure raises exactly one error event.
    ASSERT_EQ(f.errorCodes, std::vector<std::uint32_t>{c.Code});
    EXPECT_EQ(f.errorData[0], c.Data);
    EXPECT_EQ(f.errorCounts[0], c.Count);
    EXPECT_EQ(f.port.Active(), c.ActiveAfter);
    // The port's own state and the device must agree: every failed open leaves the handle closed.
    EXPECT_EQ(f.dev->Open, c.ActiveAfter);
    // A failure never also produces a received or sent event.
    EXPECT_TRUE(f.received.empty());
    EXPECT_TRUE(f.sent.empty());
  }
}

TEST(qeRS232, FailedOpensKeepTheSystemsReasonAndALaterOpenSucceeds) {
  TPortFixture f;
  f.dev->OpenError = EACCES;
  EXPECT_EQ(RaisedCode([&] { f.port.Open(qeNoErrorManagement, qeNoErrorEvent); }), 200u);
  // The system's reason and the resolved device are kept for the caller's message.
  EXPECT_EQ(f.port.LastRSError().sysError, EACCES);
  EXPECT_EQ(f.port.LastRSError().device, "/dev/fake1");

  f.dev->OpenError = 0;
  f.dev->FailApplyLine = true;
  EXPECT_EQ(RaisedCode([&] { f.port.Open(qeNoErrorManagement, qeNoErrorEvent); }), 201u);
  // A refused line setting reports the fake's EINVAL, and the handle already opened is closed
  // again.
  EXPECT_EQ(f.port.LastRSError().sysError, EINVAL);
  EXPECT_FALSE(f.dev->Open); // the handle was closed again

  f.dev->FailApplyLine = false;
  // A port left half-opened by a failure opens normally once the device allows it.
  f.port.Open(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_TRUE(f.port.Active());
}

TEST(qeRS232, PropertiesWhileOpenAlwaysRaise102) {
  TPortFixture f;
  f.stopException = true;
  f.port.Open(qeManageErrors, qeErrorEvent);
  // Asking for properties while open raises 102 even though the handler asks to stop every
  // exception.
  EXPECT_EQ(RaisedCode([&] { f.port.Properties(); }), 102u);
  EXPECT_EQ(f.port.LastRSError().msg, "-qeRS232- Порт открыт");
  f.port.Close(qeManageErrors, qeErrorEvent);
  EXPECT_NO_THROW(f.port.Properties());
}

TEST(qeRS232, TheErrorEventMayStopTheExceptionOnlyWhenTheCallerAllowsIt) {
  struct TCase {
    // Handler attached, its answer, the caller's manage flag and event flag, then whether the
    // event was seen and the exception raised.
    bool Handler, Stop, Manage, DoEvent;
    bool EventSeen, Raised;
  };
  // Raised unless the handler saw the event, asked to stop and the caller allowed it: only the
  // first row stays quiet.
  const TCase cases[] = {
      {true, true, true, true, true, false},   // handler stops it, caller allows
      {true, true, false, true, true, true},   // handler stops it, caller does not allow
      {true, false, true, true, true, true},   // handler lets it go
      {true, true, true, false, false, true},  // no event: nobody can stop it
      {false, false, true, true, false, true}, // no handler attached
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Stop << c.Manage << c.DoEvent << c.Handler);
    TPortFixture f;
    if (!c.Handler)
      f.port.SetOnRSError(nullptr);
    f.stopException = c.Stop;
    // Closing a port never opened is always 104, which becomes the last error whether raised or
    // not.
    EXPECT_EQ(RaisedCode([&] { f.port.Close(c.Manage, c.DoEvent); }) != 0, c.Raised);
    EXPECT_EQ(!f.errorCodes.empty(), c.EventSeen);
    EXPECT_EQ(f.port.LastRSError().uin, 104u);
  }
}

TEST(qeRS232, SuccessEventsOnlyWhenAskedAndTheLastErrorStaysOtherwise) {
  TPortFixture f;
  f.port.Open(qeManageErrors, qeErrorEvent);
  f.stopException = true;
  // The second open fails with 103, but managed errors and a stopping handler keep it from being
  // thrown.
  f.port.Open(qeManageErrors, qeErrorEvent); // 103, stopped by the handler
  ASSERT_EQ(f.port.LastRSError().uin, 103u);

  // Without a success event the last error is not reset: it stays 103 although the bytes were
  // written.
  f.port.Send(TqeBuf{1, 2, 3}, qeNoSuccessEvent, qeManageErrors, qeErrorEvent);
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.port.LastRSError().uin, 103u);
  // With a success event the last error becomes 300; the string overload sends its characters as
  // bytes.
  f.port.Send(std::string("AB"), qeSuccessEvent, qeManageErrors, qeErrorEvent);
  EXPECT_EQ(f.sent, std::vector<TBytes>{TBytes({'A', 'B'})});
  EXPECT_EQ(f.port.LastRSError().uin, 300u);
  EXPECT_EQ(f.dev->Written, (TBytes{1, 2, 3, 'A', 'B'}));

  f.dev->Feed({'x', 'y', 'z'});
  std::string text;
  std::uint32_t got = 0;
  // Only the two bytes asked for are read into the string; z waits for the next read.
  f.port.Receive(text, 2, got, qeNoSuccessEvent, qeManageErrors, qeErrorEvent);
  EXPECT_EQ(text, "xy");
  EXPECT_TRUE(f.received.empty());
  TqeBuf one;
  f.port.Receive(one, 1, got, qeSuccessEvent, qeManageErrors, qeErrorEvent);
  EXPECT_EQ(f.received, std::vector<TBytes>{TBytes{'z'}});
}

TEST(qeRS232, TheListenerHandsOverChunksAsTheyArriveEvery25msWhileListening) {
  TPortFixture f;
  f.port.Open(qeManageErrors, qeErrorEvent);
  f.dev->Feed({1, 2});
  // Before StartListner waiting bytes are left unread, however much time passes.
  f.rt.Advance(100ms);
  EXPECT_TRUE(f.received.empty()) << "not listening yet";

  f.port.StartListner();
  // The first poll comes 25 ms after the start and hands over all waiting bytes as one chunk.
  f.rt.Advance(25ms);
  ASSERT_EQ(f.received, std::vector<TBytes>{TBytes({1, 2})});
  f.rt.Advance(100ms); // nothing waiting: nothing read, no event
  EXPECT_EQ(f.received.size(), 1u);

  f.dev->Feed({3});
  // Polls fall every 25 ms from the start: 100 ms after the previous poll, 10 ms more is 15 ms
  // short of the next one.
  f.rt.Advance(10ms);
  EXPECT_EQ(f.received.size(), 1u) << "the next poll is not due yet";
  f.rt.Advance(15ms);
  // Bytes fed right after a poll come out together at the poll 25 ms later.
  f.dev->Feed({4, 5, 6});
  f.rt.Advance(25ms);
  EXPECT_EQ(f.received, (std::vector<TBytes>{{1, 2}, {3}, {4, 5, 6}}));

  f.port.StopListner();
  f.dev->Feed({7});
  // A stopped listener reads nothing; the byte waits and comes 25 ms after the restart.
  f.rt.Advance(100ms);
  EXPECT_EQ(f.received.size(), 3u);
  f.port.StartListner();
  f.rt.Advance(25ms);
  EXPECT_EQ(f.received.back(), TBytes{7});

  f.port.Close(qeManageErrors, qeErrorEvent);
  // Close also ends listening.
  EXPECT_FALSE(f.port.Listening());
}

TEST(qeRS232, AFailingPollStopsListeningWithoutTakingAnythingDownUntilTheNextStart) {
  TPortFixture f;
  f.port.Open(qeManageErrors, qeErrorEvent);
  f.port.StartListner();
  // A device that cannot report its waiting bytes is polled as if nothing waited: no error event
  // and the listener keeps running.
  f.dev->FailBytesWaiting = true; // a device that cannot tell has nothing to read
  f.rt.Advance(100ms);
  EXPECT_TRUE(f.errorCodes.empty());
  EXPECT_TRUE(f.port.Listening());
  f.dev->FailBytesWaiting = false;

  f.dev->Feed({1, 2, 3});
  f.dev->ReadShortBy = 1;
  // A short read in a poll raises 304 through the error event, stops the listener and records its
  // own error text, with nothing handed over as received.
  f.rt.Advance(25ms);
  EXPECT_EQ(f.errorCodes, std::vector<std::uint32_t>{304});
  EXPECT_FALSE(f.port.Listening());
  EXPECT_EQ(f.port.ListenerError(), "Module COMPort: Thread Execute Error");

  f.dev->Feed({4});
  f.rt.Advance(100ms);
  // Bytes fed while stopped wait; the chunk handed over after the restart ends with them.
  EXPECT_TRUE(f.received.empty());
  f.port.StartListner();
  f.rt.Advance(25ms);
  ASSERT_EQ(f.received.size(), 1u);
  EXPECT_EQ(f.received[0].back(), 4);
}

TEST(qeRS232, MessagesInBothLanguages) {
  // Without a language the message is Russian; 0 gives English, 1 Russian, and an unknown code
  // gives an empty text.
  EXPECT_EQ(qeRS232Message(200), "-qeRS232- Ошибка открытия порта");
  EXPECT_EQ(qeRS232Message(200, 0), "-qeRS232- Cannot open port");
  EXPECT_EQ(qeRS232Message(305, 1), "-qeRS232- Ошибка записи данных");
  EXPECT_EQ(qeRS232Message(999), "");
}

// The termios device on things that are no serial port: a missing device keeps the
// system's reason, a file that is no terminal fails its settings and is closed again.
TEST(qeRS232Posix, MissingDeviceAndNoTerminal) {
  test::TTempDir dir;
  TManualRuntime rt;
  // Without a device object the port uses its termios device on the given paths.
  TqeRS232 port(rt);
  port.SetPortResolver([&](std::int32_t n) { return dir.Path() / ("tty" + std::to_string(n)); });
  port.Properties().SetPortNum(4);
  EXPECT_EQ(RaisedCode([&] { port.Open(qeNoErrorManagement, qeNoErrorEvent); }), 200u);
  EXPECT_EQ(port.LastRSError().sysError, ENOENT);
  // The resolved path of the missing device is kept with ENOENT.
  EXPECT_EQ(port.LastRSError().device, dir.Path() / "tty4");
  EXPECT_FALSE(port.Active());

  // An ordinary file opens but its terminal settings cannot be read, so the failure is 201 with
  // ENOTTY, not an open failure.
  test::WriteText(dir.Path() / "tty4", "not a terminal");
  EXPECT_EQ(RaisedCode([&] { port.Open(qeNoErrorManagement, qeNoErrorEvent); }), 201u);
  EXPECT_EQ(port.LastRSError().sysError, ENOTTY);
  EXPECT_FALSE(port.Active());
  // Closed again: the lock of the failed attempt is gone, another port may try.
  TqeRS232 other(rt);
  other.SetPortResolver([&](std::int32_t) { return dir.Path() / "tty4"; });
  // A second port on the same path reaches the settings step again and gets 201, not the open
  // failure 200.
  EXPECT_EQ(RaisedCode([&] { other.Open(qeNoErrorManagement, qeNoErrorEvent); }), 201u);
  EXPECT_EQ(other.LastRSError().sysError, ENOTTY);
}

// A port's failure reaches the user in the program's language: its event, its
// exception and its last error, set through the sensor module as the windows do.
TEST(qeRS232, FailuresSpeakTheProgramsLanguage) {
  TManualRuntime rt;
  auto dev = std::make_shared<TFakeSerialState>();
  dev->OpenError = ENOENT;
  TqeRS232 port{rt, std::make_unique<TFakeSerialPort>(dev)};
  port.SetPortResolver([](std::int32_t) { return std::string("/dev/fake"); });
  std::string eventText;
  port.SetOnRSError([&](TqeRS232&, const TqeBuf&, std::uint32_t, const std::string& msg,
                        std::uint32_t, bool&) { eventText = msg; });
  // Language 0 reaches all three: the exception's text, the event's message and the last error.
  port.SetLangCode(0);
  try {
    port.Open(qeManageErrors, qeErrorEvent);
    ADD_FAILURE() << "the open succeeded";
  } catch (const EqeRS232_Error& e) {
    EXPECT_STREQ(e.what(), "-qeRS232- Cannot open port");
  }
  EXPECT_EQ(eventText, "-qeRS232- Cannot open port");
  EXPECT_EQ(port.LastRSError().msg, "-qeRS232- Cannot open port");

  // The sensor module hands its language on to its port.
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  auto smDev = std::make_shared<TFakeSerialState>();
  smDev->OpenError = ENOENT;
  TSensorModule sm(rt, view, prompt, std::make_unique<TFakeSerialPort>(smDev));
  // The module's language is handed to its port; without an error event only the exception is
  // checked.
  sm.SetLang(0);
  sm.MB.ComPort().SetPortResolver([](std::int32_t) { return std::string("/dev/fake"); });
  try {
    sm.MB.ComPort().Open(qeManageErrors, qeNoErrorEvent);
    ADD_FAILURE() << "the open succeeded";
  } catch (const EqeRS232_Error& e) {
    EXPECT_STREQ(e.what(), "-qeRS232- Cannot open port");
  }
}

// The port's coded messages carry its tag for programs; a user reads them without it.
TEST(qeRS232, UserTextDropsTheTag) {
  // The tag is removed from the front; text without it comes back unchanged.
  EXPECT_EQ(qeRS232UserText("-qeRS232- Port not open"), "Port not open");
  EXPECT_EQ(qeRS232UserText(qeRS232Message(200, 1)), "Ошибка открытия порта");
  EXPECT_EQ(qeRS232UserText("Module COMPort: Thread Execute Error"),
            "Module COMPort: Thread Execute Error");
}

// A request that cannot be sent is not "cannot write data" to a user reading the sensor:
// the line's own step is named, in the message's language.
TEST(qeRS232, UserTextOfALostLineNamesTheLine) {
  // 305 and 304 become sentences naming the send or the read over the serial line and the
  // unplugged adapter.
  EXPECT_EQ(qeRS232UserText(qeRS232Message(305, 0)),
            "The request could not be sent through the serial port: the adapter may have "
            "been unplugged.");
  EXPECT_EQ(qeRS232UserText(qeRS232Message(304, 0)),
            "The reply could not be read from the serial port: the adapter may have been "
            "unplugged.");
  EXPECT_EQ(qeRS232UserText(qeRS232Message(305, 1)).rfind("Запрос не удалось передать", 0), 0u);
  // In neither language does the user text speak of writing.
  for (std::uint32_t lang : {0u, 1u})
    EXPECT_EQ(qeRS232UserText(qeRS232Message(305, lang)).find("write"), std::string::npos);
}

} // namespace
} // namespace qor
