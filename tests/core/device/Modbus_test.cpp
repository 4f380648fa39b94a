// The Modbus master over the in-memory device, driven by the manual clock: frames,
// replies in pieces, every error code, repetitions, the worker and the timer.
#include "Modbus.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::TBytes;
using test::TFakeSerialPort;
using test::TFakeSerialState;

// CRC-16/MODBUS bit by bit, as the protocol document gives it: the oracle for the
// table-driven one.
std::uint16_t RefCrc(const TBytes& b) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : b) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

TBytes WithRefCrc(TBytes b) {
  const std::uint16_t crc = RefCrc(b);
  b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  b.push_back(static_cast<std::uint8_t>(crc >> 8));
  return b;
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TBytes Counting(std::size_t n, std::uint8_t from = 0) {
  TBytes b(n);
  std::iota(b.begin(), b.end(), from);
  return b;
}

struct TMaster {
  TManualRuntime rt;
  std::shared_ptr<TFakeSerialState> dev = std::make_shared<TFakeSerialState>();
  std::vector<std::string> log;
  std::vector<std::int32_t> errors;
  std::vector<std::uint64_t> errorRequests; // the request each report belongs to
  std::vector<std::pair<std::uint8_t, TBytes>> answers;
  std::vector<TBytes> frames; // every write, one frame each
  // What the device answers to each frame (nothing when it returns empty).
  std::function<TBytes(const TBytes&)> device;
  // Last, so that it goes first: its close still reports into the records above.
  TCustomModbus mb{rt, std::make_unique<TFakeSerialPort>(dev)};

  explicit TMaster(bool open = true) {
    mb.SetOnMBError([this](TCustomModbus&, std::int32_t code, std::uint64_t request) {
      errors.push_back(code);
      errorRequests.push_back(request);
      log.push_back("Error " + std::to_string(code));
    });
    mb.SetOnMBAnswer(
        [this](TCustomModbus&, std::uint8_t f, const std::uint8_t* p, std::int32_t count) {
          answers.emplace_back(f, TBytes(p, p + count));
          log.push_back("Answer " + std::to_string(f));
        });
    mb.SetOnMBBeforeOpen([this](TCustomModbus&) { log.push_back("BeforeOpen"); });
    mb.SetOnMBAfterOpen([this](TCustomModbus&) { log.push_back("AfterOpen"); });
    mb.SetOnMBBeforeClose([this](TCustomModbus&) { log.push_back("BeforeClose"); });
    mb.SetOnMBAfterClose([this](TCustomModbus&) { log.push_back("AfterClose"); });
    dev->OnWrite = [this](const TBytes& frame) {
      frames.push_back(frame);
      if (device)
        dev->Feed(device(frame));
    };
    if (open)
      mb.MBOpen();
  }
};

TEST(MBFrames, RequestFramesMatchTheProtocolsVectors) {
  const std::uint16_t regs[] = {0x000A, 0x0102};
  const std::uint8_t osc[] = {0x2C, 0x02, 0x01, 0x05, 0x00};
  struct TCase {
    TBytes Frame, Expected;
  };
  const TCase cases[] = {
      {MBFrameRegRead(1, 0, 1), {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}},
      {MBFrameRegSingleWrite(1, 10, 1234), {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55}},
      {MBFrameRegRead(0x11, 0x006B, 3), {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87}},
      {MBFrameRegMultipleWrite(0x11, 0x0001, 2, regs),
       WithRefCrc({0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02})},
      {MBFrameOscRead(1, osc, 5), WithRefCrc({0x01, 0x64, 0x2C, 0x02, 0x01, 0x05, 0x00})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Frame, c.Expected);
}

TEST(TMBBuffer, FixedCapacityFindAndDelete) {
  TMBBuffer b(8);
  for (std::uint8_t v : {5, 6, 7, 8, 9, 10, 11, 12, 13})
    b.Add(v);
  EXPECT_EQ(b.Count(), 8); // the ninth byte is dropped
  EXPECT_EQ(b.GetData(7), 12);
  EXPECT_EQ(b.GetData(8), 0);
  EXPECT_EQ(b.GetData(-1), 0);
  b.SetData(8, 99);
  EXPECT_EQ(b.GetDataPointer(8), nullptr);
  EXPECT_EQ(b.Find(9), 4);
  EXPECT_EQ(b.Find(99), -1);

  b.Delete(1, 2); // 5 8 9 10 11 12, tail zeroed
  EXPECT_EQ(b.Count(), 6);
  EXPECT_EQ(TBytes(b.Data(), b.Data() + 8), (TBytes{5, 8, 9, 10, 11, 12, 0, 0}));
  EXPECT_EQ(b.Find(0), 6); // the whole capacity is searched
  b.Delete(5, 1);          // at Count - 1: nothing happens
  EXPECT_EQ(b.Count(), 6);
  b.Delete(3, 100); // cut to the end
  EXPECT_EQ(TBytes(b.Data(), b.Data() + 8), (TBytes{5, 8, 9, 0, 0, 0, 0, 0}));
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Find(5), -1);
}

TEST(TCustomModbus, EachRequestExpectsItsReplyLengthAndChecksItOnceComplete) {
  const std::uint16_t regs[] = {0x1234, 0xABCD};
  const std::uint8_t osc[] = {0x2C, 0x02, 0x01, 0x05, 0x00};
  const TBytes read16 = Concat({0x11, 0x03, 0x20}, Counting(32, 1));
  const TBytes oscReply = Concat({0x01, 0x64}, Counting(460, 3));
  struct TCase {
    const char* Name;
    std::function<bool(TCustomModbus&)> Request;
    TBytes Frame;
    TBytes Reply; // without its CRC
    std::vector<std::size_t> Chunks;
  };
  const std::vector<TCase> cases{
      {"read 16 registers: 37 bytes",
       [](TCustomModbus& m) { return m.MBRegRead(0x11, 0, 16); },
       MBFrameRegRead(0x11, 0, 16),
       read16,
       {1, 10}},
      {"write one register: 8 bytes",
       [](TCustomModbus& m) { return m.MBRegSingleWrite(1, 7, 768); },
       WithRefCrc({0x01, 0x06, 0x00, 0x07, 0x03, 0x00}),
       {0x01, 0x06, 0x00, 0x07, 0x03, 0x00},
       {5}},
      {"write two registers: 8 bytes",
       [&](TCustomModbus& m) { return m.MBRegMultipleWrite(1, 232, 2, regs); },
       WithRefCrc({0x01, 0x10, 0x00, 0xE8, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD}),
       {0x01, 0x10, 0x00, 0xE8, 0x00, 0x02},
       {3, 3}},
      {"oscilloscope block: 464 bytes",
       [&](TCustomModbus& m) { return m.MBOscRead(1, osc, 5); },
       WithRefCrc({0x01, 0x64, 0x2C, 0x02, 0x01, 0x05, 0x00}),
       oscReply,
       {100, 200, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMaster m;
    ASSERT_TRUE(c.Request(m.mb));
    EXPECT_EQ(m.frames, std::vector<TBytes>{c.Frame});
    EXPECT_EQ(m.mb.MBStatus(), MB_ST_BUSY);
    const TBytes reply = WithRefCrc(c.Reply);
    std::size_t at = 0;
    for (std::size_t n : c.Chunks) {
      m.dev->Feed(TBytes(reply.begin() + at, reply.begin() + at + n));
      at += n;
      m.rt.Advance(25ms);
      EXPECT_TRUE(m.answers.empty()) << "incomplete after " << at << " bytes";
    }
    m.dev->Feed(TBytes(reply.begin() + at, reply.end()));
    m.rt.Advance(25ms);
    ASSERT_EQ(m.answers.size(), 1u);
    EXPECT_EQ(m.answers[0].first, c.Reply[1]);
    EXPECT_EQ(m.answers[0].second, TBytes(c.Reply.begin() + 2, c.Reply.end()));
    EXPECT_EQ(m.mb.MBStatus(), MB_ST_IDLE);
    m.rt.Advance(5s); // the response timer was stopped: nothing more happens
    EXPECT_TRUE(m.errors.empty());
    EXPECT_EQ(m.frames.size(), 1u);
  }
}

TEST(TCustomModbus, BytesBeforeTheSlaveAddressAreDropped) {
  // Stray bytes, also ones that begin with the slave address (a misframed start: the
  // real reply behind them is found without a repetition), whole or in pieces.
  for (const TBytes& junk : {TBytes{0xFF}, TBytes{0x00, 0x42, 0x99}, TBytes{0x05},
                             TBytes{0x05, 0x83, 0x07}, TBytes{0x05, 0x05, 0x03}}) {
    for (const bool pieces : {false, true}) {
      TMaster m;
      const TBytes reply = Concat(junk, WithRefCrc({0x05, 0x03, 0x02, 0xBE, 0xEF}));
      if (!pieces)
        m.device = [&](const TBytes&) { return reply; };
      m.mb.MBRegRead(5, 0, 1);
      if (pieces)
        for (std::uint8_t b : reply) {
          m.dev->Feed(TBytes{b});
          m.rt.Advance(5ms);
        }
      m.rt.Advance(25ms);
      ASSERT_EQ(m.answers.size(), 1u);
      EXPECT_EQ(m.answers[0].second, (TBytes{0x02, 0xBE, 0xEF}));
      EXPECT_EQ(m.frames.size(), 1u);
      EXPECT_TRUE(m.errors.empty());
    }
  }
  // Noise without the address holds no reply; it is dropped and the reply behind it
  // still fits.
  TMaster m;
  m.mb.MBRegRead(5, 0, 1);
  m.dev->Feed(TBytes(1500, 0x33));
  m.rt.Advance(25ms);
  EXPECT_EQ(m.mb.MBRxBuffer().Count(), 0);
  m.dev->Feed(WithRefCrc({0x05, 0x03, 0x02, 0x00, 0x01}));
  m.rt.Advance(25ms);
  EXPECT_EQ(m.answers.size(), 1u);
}

// A failed attempt is repeated with the same frame; when the attempts are used up the
// error is reported once and the master is idle and empty again.
TEST(TCustomModbus, FailedAttemptsAreRepeatedThenReportedOnce) {
  struct TCase {
    const char* Name;
    TBytes Reply;
    std::int32_t Code;
  };
  TBytes badCrc = WithRefCrc({0x01, 0x03, 0x02, 0x00, 0x07});
  badCrc.back() ^= 0x01;
  TBytes badException = WithRefCrc({0x01, 0x83, 0x02});
  badException[3] ^= 0x80;
  const std::vector<TCase> cases{
      {"silent device", {}, 1},
      {"wrong CRC", badCrc, 2},
      {"exception 2", WithRefCrc({0x01, 0x83, 0x02}), 130},
      {"exception 11", WithRefCrc({0x01, 0x83, 0x0B}), 139},
      {"exception with a wrong CRC", badException, 2},
      {"function 4 in the reply", WithRefCrc({0x01, 0x04, 0x02, 0x00, 0x07}), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMaster m;
    m.device = [&](const TBytes&) { return c.Reply; };
    ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
    m.rt.Advance(10s);
    EXPECT_EQ(m.frames, std::vector<TBytes>(3, MBFrameRegRead(1, 0, 1)));
    EXPECT_EQ(m.errors, std::vector<std::int32_t>{c.Code});
    EXPECT_TRUE(m.answers.empty());
    EXPECT_EQ(m.mb.MBStatus(), MB_ST_IDLE);
    EXPECT_EQ(m.mb.MBErrorCode(), 0u);
    EXPECT_EQ(m.mb.MBErrorCount(), 0);
    EXPECT_EQ(m.mb.MBRxBuffer().Count(), 0);
    EXPECT_EQ(m.mb.MBTxBuffer().Count(), 0);
    EXPECT_TRUE(m.mb.MBConnected());

    // And the next request is served.
    m.device = [](const TBytes&) { return WithRefCrc({0x01, 0x03, 0x02, 0x00, 0x2A}); };
    ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
    m.rt.Advance(25ms);
    EXPECT_EQ(m.answers.size(), 1u);
  }
}

TEST(TCustomModbus, AttemptsFollowMBErrorRepetionCount) {
  for (std::int32_t attempts : {1, 2, 5}) {
    SCOPED_TRACE(attempts);
    TMaster m;
    m.mb.SetMBErrorRepetionCount(attempts);
    m.mb.MBRegRead(1, 0, 1);
    m.rt.Advance(10s);
    EXPECT_EQ(m.frames.size(), static_cast<std::size_t>(attempts));
    EXPECT_EQ(m.errors, std::vector<std::int32_t>{1});
  }
}

TEST(TCustomModbus, ARepetitionThatSucceedsIsAnAnswerAndNoError) {
  TMaster m;
  int n = 0;
  m.device = [&](const TBytes&) {
    TBytes r = WithRefCrc({0x01, 0x03, 0x02, 0x12, 0x34});
    if (++n == 1)
      r[3] ^= 0xFF;
    return r;
  };
  m.mb.MBRegRead(1, 0, 1);
  m.rt.Advance(3s);
  EXPECT_EQ(m.frames.size(), 2u);
  ASSERT_EQ(m.answers.size(), 1u);
  EXPECT_EQ(m.answers[0].second, (TBytes{0x02, 0x12, 0x34}));
  EXPECT_TRUE(m.errors.empty());
  EXPECT_EQ(m.mb.MBErrorCount(), 0);
}

TEST(TCustomModbus, TheTimeoutIsAtLeast100msAndPacesTheAttempts) {
  TMaster m;
  EXPECT_EQ(m.mb.MBTimeout(), 1000);
  m.mb.SetMBTimeout(50);
  EXPECT_EQ(m.mb.MBTimeout(), 100);
  m.mb.MBRegRead(1, 0, 1);
  m.rt.Advance(99ms);
  EXPECT_EQ(m.frames.size(), 1u);
  m.rt.Advance(11ms); // the timer at 100 ms, the worker within its 10 ms
  EXPECT_EQ(m.frames.size(), 2u);
  m.rt.Advance(110ms);
  EXPECT_EQ(m.frames.size(), 3u);
  EXPECT_TRUE(m.errors.empty());
  m.rt.Advance(110ms);
  EXPECT_EQ(m.errors, std::vector<std::int32_t>{1});
}

// Below 9600 baud a request and its reply take longer on the line than the shortest
// time-out: the reply time-out of each request covers that wire time plus the device's
// turn-around, and is never shorter than MBTimeout.
TEST(TCustomModbus, OnASlowLineTheReplyTimeoutCoversTheWireTime) {
  struct TCase {
    std::uint32_t Baud;
    std::int32_t Timeout;
    std::uint16_t Regs;
    TMillis Expected;
  };
  const TCase cases[] = {
      {19200, 100, 16, 100ms},  // 45 bytes: 24 ms on the line
      {9600, 100, 16, 100ms},   // 47 ms + 50
      {4800, 100, 16, 144ms},   // 94 ms + 50
      {1200, 100, 16, 425ms},   // 375 ms + 50
      {1200, 1000, 32, 1000ms}, // a page: 642 ms + 50
      {1200, 100, 125, 2242ms}, // 263 bytes: 2192 ms + 50
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Baud);
    TMaster m(false);
    m.mb.ComPort().Properties().SetBaudRate(c.Baud);
    m.mb.MBOpen();
    m.mb.SetMBTimeout(c.Timeout);
    ASSERT_TRUE(m.mb.MBRegRead(1, 0, c.Regs));
    EXPECT_EQ(m.mb.MBReplyTimeout(), c.Expected);
  }
  // A connect read at 1200 baud answered as a real line would: 0.4 s after the request.
  TMaster m(false);
  m.mb.ComPort().Properties().SetBaudRate(1200);
  m.mb.MBOpen();
  m.mb.SetMBTimeout(100);
  ASSERT_TRUE(m.mb.MBRegRead(1, 0, 16));
  m.rt.Advance(400ms);
  TBytes reply{0x01, 0x03, 32};
  reply.resize(35);
  m.dev->Feed(WithRefCrc(reply));
  m.rt.Advance(30ms);
  EXPECT_EQ(m.frames.size(), 1u);
  EXPECT_EQ(m.answers.size(), 1u);
  EXPECT_TRUE(m.errors.empty());
}

// Every report names the request it belongs to, so that the owner can tell a late one
// from a report about its current request.
TEST(TCustomModbus, ErrorReportsCarryTheirRequest) {
  TMaster m;
  EXPECT_EQ(m.mb.MBRequestId(), 0u);
  ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1)); // nobody answers
  m.rt.Advance(5s);
  m.device = [](const TBytes&) { return WithRefCrc({0x01, 0x03, 0x02, 0x00, 0x2A}); };
  ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
  m.rt.Advance(50ms);
  m.device = nullptr;
  ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
  EXPECT_EQ(m.mb.MBRequestId(), 3u); // repetitions are the same request
  m.rt.Advance(5s);
  EXPECT_EQ(m.errors, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(m.errorRequests, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(m.answers.size(), 1u);
}

TEST(TCustomModbus, RequestsAreDroppedUnlessConnectedAndIdle) {
  TMaster closed(false);
  EXPECT_FALSE(closed.mb.MBRegRead(1, 0, 1));
  EXPECT_TRUE(closed.frames.empty());

  TMaster m;
  ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
  EXPECT_FALSE(m.mb.MBRegSingleWrite(1, 7, 256));
  const std::uint8_t osc[5] = {};
  EXPECT_FALSE(m.mb.MBOscRead(1, osc, 5));
  EXPECT_EQ(m.frames.size(), 1u);
  m.dev->Feed(WithRefCrc({0x01, 0x03, 0x02, 0x00, 0x01}));
  m.rt.Advance(25ms);
  ASSERT_EQ(m.answers.size(), 1u);
  EXPECT_TRUE(m.mb.MBRegSingleWrite(1, 7, 256));

  // Frames beyond the 1024-byte buffer could not be repeated intact.
  TMaster big;
  const std::vector<std::uint16_t> regs(508, 0);
  EXPECT_FALSE(big.mb.MBRegMultipleWrite(1, 0, 508, regs.data()));
  EXPECT_TRUE(big.mb.MBRegMultipleWrite(1, 0, 507, regs.data()));
  EXPECT_EQ(big.frames.at(0).size(), 1023u);
}

TEST(TCustomModbus, RepliesNobodyWaitsForAreNeverAnswers) {
  TMaster m;
  const TBytes reply = WithRefCrc({0x01, 0x03, 0x02, 0x00, 0x01});
  m.device = [&](const TBytes&) { return Concat(reply, reply); }; // doubled by the line
  m.mb.MBRegRead(1, 0, 1);
  m.rt.Advance(100ms);
  EXPECT_EQ(m.answers.size(), 1u);
  m.device = nullptr;
  m.dev->Feed(reply); // late copy while idle
  m.rt.Advance(100ms);
  EXPECT_EQ(m.answers.size(), 1u);
  EXPECT_TRUE(m.errors.empty());

  // A reply longer than the buffer can hold fills it, the rest is dropped, and the
  // request fails by its time-out.
  m.mb.MBRegRead(1, 0, 600);
  m.dev->Feed(Concat({0x01, 0x03}, TBytes(1300, 0x01)));
  m.rt.Advance(25ms);
  EXPECT_EQ(m.mb.MBRxBuffer().Count(), 1024);
  m.rt.Advance(10s);
  EXPECT_EQ(m.errors, std::vector<std::int32_t>{1});
}

TEST(TCustomModbus, OpenAndCloseNotifyInOrder) {
  TMaster m(false);
  m.mb.MBOpen();
  m.mb.MBOpen(); // already connected: nothing
  EXPECT_TRUE(m.mb.MBConnected());
  EXPECT_TRUE(m.mb.ComPort().Active());
  EXPECT_TRUE(m.mb.ComPort().Listening());
  m.mb.MBClose();
  m.mb.MBClose(); // already closed: nothing
  EXPECT_FALSE(m.mb.MBConnected());
  EXPECT_FALSE(m.mb.ComPort().Active());
  EXPECT_EQ(m.log,
            (std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose"}));
}

TEST(TCustomModbus, AFailedOpenIsReportedAs4Then255AndLeavesTheMasterDisconnected) {
  TMaster m(false);
  m.dev->OpenError = EACCES;
  EXPECT_NO_THROW(m.mb.MBOpen());
  EXPECT_EQ(m.log, (std::vector<std::string>{"BeforeOpen", "BeforeClose", "AfterClose", "Error 4",
                                             "Error 255", "AfterOpen"}));
  EXPECT_FALSE(m.mb.MBConnected());
  EXPECT_EQ(m.mb.ComPort().LastRSError().uin, 200u);
  EXPECT_EQ(m.mb.ComPort().LastRSError().sysError, EACCES);
  m.rt.Advance(1s);
  EXPECT_EQ(m.errors, (std::vector<std::int32_t>{4, 255}));

  m.dev->OpenError = 0;
  m.mb.MBOpen();
  EXPECT_TRUE(m.mb.MBConnected());
}

TEST(TCustomModbus, APortFailureWhileSendingIsCode4AndTheExceptionOfThePort) {
  TMaster m;
  m.log.clear();
  m.dev->WriteLimit = 3;
  try {
    m.mb.MBRegRead(1, 0, 1);
    ADD_FAILURE() << "no exception";
  } catch (const EqeRS232_Error& e) {
    EXPECT_EQ(e.ErrorCodeRS232(), 305u);
  }
  EXPECT_EQ(m.log, (std::vector<std::string>{"BeforeClose", "AfterClose", "Error 4"}));
  EXPECT_FALSE(m.mb.MBConnected());
  EXPECT_EQ(m.mb.MBStatus(), MB_ST_IDLE);
  m.rt.Advance(5s);
  EXPECT_EQ(m.errors, std::vector<std::int32_t>{4});
}

// The worker meets the port failure when it repeats: reported once as code 4, and
// the worker goes on repeating and reporting later requests.
TEST(TCustomModbus, APortFailureDuringARepetitionLeavesTheWorkerServing) {
  TMaster m;
  m.mb.MBRegRead(1, 0, 1); // no answer
  m.dev->WriteLimit = 0;   // the adapter is pulled
  m.rt.Advance(5s);
  EXPECT_EQ(m.errors, std::vector<std::int32_t>{4});
  EXPECT_FALSE(m.mb.MBConnected());
  EXPECT_EQ(m.mb.MBStatus(), MB_ST_IDLE);

  m.dev->WriteLimit.reset();
  m.mb.MBOpen();
  m.mb.MBRegRead(1, 0, 1);
  m.rt.Advance(5s);
  EXPECT_EQ(m.errors, (std::vector<std::int32_t>{4, 1}));
  EXPECT_EQ(m.frames.size(), 4u); // 1 before the failure, 3 after
}

TEST(TCustomModbus, ErrorTextsInBothLanguages) {
  EXPECT_EQ(MBErrorText(1), "no complete reply within the time-out");
  EXPECT_EQ(MBErrorText(130), "the device answered with exception 2");
  EXPECT_EQ(MBErrorText(130, 1), "устройство ответило исключением 2");
  EXPECT_EQ(MBErrorText(255, 1), "не удаётся открыть последовательный порт");
  EXPECT_EQ(MBErrorText(5), "the line does not echo");
  EXPECT_EQ(MBErrorText(6, 1), "эхо отличается от запроса");
  EXPECT_EQ(MBErrorText(77), "unknown error 77");
}

// ---- The frame observer ----

// Records every frame it is told, with its bytes copied.
struct TRecorder final : IMBObserver {
  struct TFrame {
    TMBFrameKind Kind;
    TSteadyTime Time;
    std::uint64_t Request;
    std::int32_t Attempt;
    TBytes Bytes;
  };
  std::vector<TFrame> Frames;
  void OnMBFrame(const TMBFrameEvent& e) override {
    Frames.push_back(
        {e.Kind, e.Time, e.Request, e.Attempt, TBytes(e.Bytes.begin(), e.Bytes.end())});
  }
  // "Request 1/1" ... : kind, request and attempt of each frame.
  std::vector<std::string> Summary() const {
    static constexpr const char* Names[] = {"Request",   "Reply",       "Exception",
                                            "Crc",       "BadFunction", "Timeout",
                                            "Discarded", "NoEcho",      "EchoDiffers"};
    std::vector<std::string> s;
    for (const TFrame& f : Frames)
      s.push_back(std::string(Names[f.Kind]) + " " + std::to_string(f.Request) + "/" +
                  std::to_string(f.Attempt));
    return s;
  }
};

// Each attempt is told as the request that went out and what became of it: the reply
// with its verdict or the time-out, with the attempt's number, and the error the
// owner then hears agrees with the last verdict.
TEST(TCustomModbus, TheObserverHearsEveryFrameWithItsAttempt) {
  TBytes badCrc = WithRefCrc({0x01, 0x03, 0x02, 0x00, 0x07});
  badCrc.back() ^= 0x01;
  // A wrong CRC in a reply whose data hold the slave's address: the master waits for
  // a reply that might start there, and the time-out that ends the wait is still the
  // CRC error.
  TBytes badCrcWithAddress = WithRefCrc({0x01, 0x03, 0x02, 0x01, 0x01});
  badCrcWithAddress[5] ^= 0xFF;
  const TBytes good = WithRefCrc({0x01, 0x03, 0x02, 0x12, 0x34});
  const TBytes stray = Concat({0x01, 0x44}, good);
  struct TCase {
    const char* Name;
    std::vector<TBytes> Replies; // one per attempt; empty: silent
    std::vector<std::string> Frames;
    std::vector<std::int32_t> Errors;
    TBytes FirstReplyBytes; // the bytes of the frame after the first request
  };
  const std::vector<TCase> cases{
      {"answered", {good}, {"Request 1/1", "Reply 1/1"}, {}, good},
      {"silent",
       {{}, {}, {}},
       {"Request 1/1", "Timeout 1/1", "Request 1/2", "Timeout 1/2", "Request 1/3", "Timeout 1/3"},
       {1},
       {}},
      {"wrong CRC, then answered",
       {badCrc, good},
       {"Request 1/1", "Crc 1/1", "Request 1/2", "Reply 1/2"},
       {},
       badCrc},
      // The bytes before the address in its data are dropped as a misframed start.
      {"wrong CRC with the address in its data",
       {badCrcWithAddress, badCrcWithAddress, badCrcWithAddress},
       {"Request 1/1", "Discarded 1/1", "Crc 1/1", "Request 1/2", "Discarded 1/2", "Crc 1/2",
        "Request 1/3", "Discarded 1/3", "Crc 1/3"},
       {2},
       TBytes(badCrcWithAddress.begin(), badCrcWithAddress.begin() + 3)},
      {"exception 2",
       {WithRefCrc({0x01, 0x83, 0x02}), good},
       {"Request 1/1", "Exception 1/1", "Request 1/2", "Reply 1/2"},
       {},
       WithRefCrc({0x01, 0x83, 0x02})},
      {"a function the master does not serve",
       {WithRefCrc({0x01, 0x04, 0x02, 0x00, 0x07}), good},
       {"Request 1/1", "BadFunction 1/1", "Request 1/2", "Reply 1/2"},
       {},
       WithRefCrc({0x01, 0x04, 0x02, 0x00, 0x07})},
      {"stray bytes that begin with the address before a good reply",
       {stray},
       {"Request 1/1", "Discarded 1/1", "Reply 1/1"},
       {},
       {0x01, 0x44}},
      {"noise without the address before a good reply",
       {Concat({0xFF, 0x00}, good)},
       {"Request 1/1", "Discarded 1/1", "Reply 1/1"},
       {},
       {0xFF, 0x00}},
      {"a half reply",
       {TBytes(good.begin(), good.begin() + 3), good},
       {"Request 1/1", "Timeout 1/1", "Request 1/2", "Reply 1/2"},
       {},
       TBytes(good.begin(), good.begin() + 3)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMaster m;
    TRecorder rec;
    m.mb.SetMBObserver(&rec);
    std::size_t n = 0;
    m.device = [&](const TBytes&) { return n < c.Replies.size() ? c.Replies[n++] : TBytes{}; };
    const TSteadyTime start = m.rt.Now();
    ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
    m.rt.Advance(10s);
    EXPECT_EQ(rec.Summary(), c.Frames);
    EXPECT_EQ(m.errors, c.Errors);
    ASSERT_GE(rec.Frames.size(), 2u);
    EXPECT_EQ(rec.Frames[0].Bytes, MBFrameRegRead(1, 0, 1));
    EXPECT_EQ(rec.Frames[1].Bytes, c.FirstReplyBytes);
    // In time order, on the runtime's clock; a time-out after the reply time-out.
    EXPECT_EQ(rec.Frames[0].Time, start);
    for (std::size_t i = 1; i < rec.Frames.size(); ++i)
      EXPECT_LE(rec.Frames[i - 1].Time, rec.Frames[i].Time);
    if (rec.Frames[1].Kind == mf_Timeout)
      EXPECT_EQ(rec.Frames[1].Time - rec.Frames[0].Time, m.mb.MBReplyTimeout());
    else
      EXPECT_LT(rec.Frames[1].Time - rec.Frames[0].Time, 100ms);
  }
}

// The observer never sees the password: the request that writes it and a reply that
// reads it come with the values and their checksum zeroed and marked hidden, while
// the verdict is the real bytes' (a wrong CRC stays a CRC error, a good reply is
// answered with the real values).
TEST(TCustomModbus, TheObserverGetsThePasswordMasked) {
  TMaster m;
  TRecorder rec;
  std::vector<TFrameMask> masks;
  struct TMasks final : IMBObserver {
    TRecorder& Rec;
    std::vector<TFrameMask>& Masks;
    TMasks(TRecorder& r, std::vector<TFrameMask>& ms) : Rec(r), Masks(ms) {}
    void OnMBFrame(const TMBFrameEvent& e) override {
      Rec.OnMBFrame(e);
      Masks.push_back(e.Hidden);
    }
  } observer(rec, masks);
  m.mb.SetMBObserver(&observer);
  const std::vector<std::uint16_t> password(16, 0x5365);  // "Se" in every register
  TBytes reply{0x01, 0x03, 0x04, 0x00, 0x01, 0x53, 0x65}; // registers 231 and 232
  reply = WithRefCrc(reply);
  TBytes spoilt = reply;
  spoilt.back() ^= 0x01;
  std::size_t n = 0;
  m.device = [&](const TBytes& f) {
    if (f[1] == 16)
      return WithRefCrc({0x01, 0x10, 0x00, 0xE8, 0x00, 0x10});
    return n++ == 0 ? spoilt : reply;
  };
  ASSERT_TRUE(m.mb.MBRegMultipleWrite(1, PASSWORD_REG, 16, password.data()));
  m.rt.Advance(50ms);
  ASSERT_TRUE(m.mb.MBRegRead(1, 231, 2));
  m.rt.Advance(5s);
  // The spoilt reply holds a byte equal to the address: the master drops what goes
  // before it and waits for a reply there, in vain.
  EXPECT_EQ(rec.Summary(),
            (std::vector<std::string>{"Request 1/1", "Reply 1/1", "Request 2/1", "Discarded 2/1",
                                      "Crc 2/1", "Request 2/2", "Reply 2/2"}));
  ASSERT_EQ(masks.size(), 7u);
  EXPECT_EQ(masks[0], (TFrameMask{7, 39, 39, 41}));
  EXPECT_TRUE(masks[1].Empty());
  EXPECT_EQ(masks[3], (TFrameMask{0, 4, 0, 0})); // dropped bytes: every one
  EXPECT_EQ(masks[4], (TFrameMask{2, 9, 0, 0})); // a failed reply: all after its function
  EXPECT_EQ(masks[6], (TFrameMask{5, 7, 7, 9}));
  EXPECT_EQ(rec.Frames[0].Bytes, Concat({0x01, 0x10, 0x00, 0xE8, 0x00, 0x10, 0x20}, TBytes(34, 0)));
  for (const auto& f : rec.Frames)
    for (std::size_t i = 0; i + 1 < f.Bytes.size(); ++i)
      EXPECT_FALSE(f.Bytes[i] == 0x53 && f.Bytes[i + 1] == 0x65) << "frame of kind " << f.Kind;
  // The owner still gets the real values.
  ASSERT_EQ(m.answers.size(), 2u);
  EXPECT_EQ(m.answers[1].second, (TBytes{0x04, 0x00, 0x01, 0x53, 0x65}));
}

// On an echoing line without the echo option the echo of the password write arrives
// where its reply should be: whatever the master makes of those bytes, an observer sees
// no password in them.
TEST(TCustomModbus, TheEchoOfThePasswordIsMaskedToo) {
  TMaster m;
  TRecorder rec;
  m.mb.SetMBObserver(&rec);
  const std::vector<std::uint16_t> password(16, 0x5365);
  m.device = [](const TBytes& request) {
    return Concat(request, WithRefCrc({0x01, 0x10, 0x00, 0xE8, 0x00, 0x10}));
  };
  ASSERT_TRUE(m.mb.MBRegMultipleWrite(1, PASSWORD_REG, 16, password.data()));
  m.rt.Advance(10s);
  ASSERT_GE(rec.Frames.size(), 2u);
  for (const auto& f : rec.Frames)
    for (std::size_t i = 0; i + 1 < f.Bytes.size(); ++i)
      EXPECT_FALSE(f.Bytes[i] == 0x53 && f.Bytes[i + 1] == 0x65) << "frame of kind " << f.Kind;
}

// A line that hands every request back before its reply: with the echo option the
// master takes the exact request first and then the reply, for reads and for the
// multiple-register write whose echo looks like a bad reply; a line that does not echo
// is said at once, an echo that differs after the attempts; auto finds out which line
// it is on the first exchange.
TEST(TCustomModbus, TheEchoOptionTakesTheEchoOrSaysWhatIsWrong) {
  const TBytes readReply = WithRefCrc({0x01, 0x03, 0x02, 0x12, 0x34});
  const TBytes writeReply = WithRefCrc({0x01, 0x10, 0x00, 0x07, 0x00, 0x03});
  enum TLine { Echoes, Clean, Garbled, EchoOnly };
  struct TCase {
    const char* Name;
    TMBEchoMode Mode;
    TLine Line;
    bool Write;
    std::vector<std::string> Frames;
    std::vector<std::int32_t> Errors;
    std::optional<bool> Detected;
  };
  const std::vector<TCase> cases{
      {"on, read", mb_EchoOn, Echoes, false, {"Request 1/1", "Reply 1/1"}, {}, {}},
      {"on, write", mb_EchoOn, Echoes, true, {"Request 1/1", "Reply 1/1"}, {}, {}},
      {"on, a line without echo", mb_EchoOn, Clean, false, {"Request 1/1", "NoEcho 1/1"}, {5}, {}},
      {"on, a write on a line without echo",
       mb_EchoOn,
       Clean,
       true,
       {"Request 1/1", "NoEcho 1/1"},
       {5},
       {}},
      {"on, an echo that differs",
       mb_EchoOn,
       Garbled,
       false,
       {"Request 1/1", "EchoDiffers 1/1", "Request 1/2", "EchoDiffers 1/2", "Request 1/3",
        "EchoDiffers 1/3"},
       {6},
       {}},
      {"on, the echo and a silent sensor",
       mb_EchoOn,
       EchoOnly,
       false,
       {"Request 1/1", "Timeout 1/1", "Request 1/2", "Timeout 1/2", "Request 1/3", "Timeout 1/3"},
       {1},
       {}},
      {"auto on an echoing line",
       mb_EchoAuto,
       Echoes,
       true,
       {"Request 1/1", "Reply 1/1"},
       {},
       true},
      {"auto on a clean line", mb_EchoAuto, Clean, false, {"Request 1/1", "Reply 1/1"}, {}, false},
      {"off on a clean line", mb_EchoOff, Clean, true, {"Request 1/1", "Reply 1/1"}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMaster m(false);
    m.mb.SetMBEcho(c.Mode);
    m.mb.MBOpen();
    TRecorder rec;
    m.mb.SetMBObserver(&rec);
    m.device = [&](const TBytes& request) {
      const TBytes reply = request[1] == 16 ? writeReply : readReply;
      switch (c.Line) {
      case Echoes:
        return Concat(request, reply);
      case Clean:
        return reply;
      case Garbled: {
        TBytes echo = request;
        echo[3] ^= 0x10;
        return Concat(echo, reply);
      }
      case EchoOnly:
        break;
      }
      return request;
    };
    const std::uint16_t regs[3] = {0x0700, 0, 0};
    ASSERT_TRUE(c.Write ? m.mb.MBRegMultipleWrite(1, 7, 3, regs) : m.mb.MBRegRead(1, 0, 1));
    m.rt.Advance(10s);
    EXPECT_EQ(rec.Summary(), c.Frames);
    EXPECT_EQ(m.errors, c.Errors);
    EXPECT_EQ(m.mb.MBEchoDetected(), c.Detected);
    EXPECT_EQ(m.mb.MBEchoFault(),
              c.Errors.empty() || c.Errors[0] == 1 ? 0u : static_cast<std::uint32_t>(c.Errors[0]));
    if (c.Errors.empty()) {
      ASSERT_EQ(m.answers.size(), 1u);
      const TBytes expected = c.Write ? TBytes{0x00, 0x07, 0x00, 0x03} : TBytes{0x02, 0x12, 0x34};
      EXPECT_EQ(m.answers[0].second, expected);
      // The next exchange goes the same way.
      ASSERT_TRUE(m.mb.MBRegRead(1, 0, 1));
      m.rt.Advance(2s);
      EXPECT_EQ(m.answers.size(), 2u);
    }
  }
}

TEST(TCustomModbus, RequestsCountOnAndAnObserverCanGo) {
  TMaster m;
  TRecorder rec;
  m.mb.SetMBObserver(&rec);
  m.device = [](const TBytes&) { return WithRefCrc({0x01, 0x06, 0x00, 0x07, 0x01, 0x00}); };
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.mb.MBRegSingleWrite(1, 7, 256));
    m.rt.Advance(50ms);
  }
  EXPECT_EQ(rec.Summary(), (std::vector<std::string>{"Request 1/1", "Reply 1/1", "Request 2/1",
                                                     "Reply 2/1", "Request 3/1", "Reply 3/1"}));
  m.mb.SetMBObserver(nullptr);
  ASSERT_TRUE(m.mb.MBRegSingleWrite(1, 7, 256));
  m.rt.Advance(50ms);
  EXPECT_EQ(rec.Frames.size(), 6u);
  EXPECT_EQ(m.answers.size(), 4u);
}

} // namespace
} // namespace qor
