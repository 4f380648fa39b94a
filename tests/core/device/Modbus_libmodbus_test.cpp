// Our master against libmodbus: a libmodbus RTU slave on the other side of a pty,
// real threads (listener, worker) on the standard-library loop; and the frames of a
// libmodbus master as vectors for ours.
#include "Modbus.h"
#include "libmodbus_slave.h"
#include "loop_runtime.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <mutex>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::TBytes;
using test::TLibmodbusSlave;

// The COM number the link ties to the pty's slave end; the master's port is set to the same number
// before it opens.
constexpr int ComNumber = 9;
constexpr std::uint8_t SlaveId = 1;

// Members are destroyed in reverse order, so mb goes first while rt, lock and the records it
// reports into still exist.
struct TCross {
  test::TPtyPair pty;
  test::TComLink link{ComNumber, pty.SlavePath()};
  std::unique_ptr<TLibmodbusSlave> peer;
  TLoopRuntime rt;
  std::mutex lock; // OnMBError comes from the worker thread
  std::vector<std::int32_t> errors;
  std::vector<std::pair<std::uint8_t, TBytes>> answers;
  TCustomModbus mb{rt};

  // timeout: the reply time-out; short where failures are awaited, the default where
  // every attempt should succeed even on a loaded machine.
  explicit TCross(std::int32_t timeout, bool withSlave = true) {
    // Without a slave the pty master end stays unread, for the test that closes it.
    if (withSlave)
      peer = std::make_unique<TLibmodbusSlave>(pty.Master(), SlaveId);
    mb.ComPort().Properties().SetPortNum(ComNumber);
    mb.SetMBTimeout(timeout);
    mb.SetOnMBError([this](TCustomModbus&, std::int32_t code, std::uint64_t) {
      std::lock_guard g(lock);
      errors.push_back(code);
    });
    mb.SetOnMBAnswer([this](TCustomModbus&, std::uint8_t f, const std::uint8_t* p,
                            std::int32_t count) { answers.emplace_back(f, TBytes(p, p + count)); });
    mb.MBOpen();
  }
  TLibmodbusSlave& Slave() { return *peer; }
  // Returns a copy taken under the lock, so the caller reads a snapshot while the worker keeps
  // appending.
  std::vector<std::int32_t> Errors() {
    std::lock_guard g(lock);
    return errors;
  }
  // Waits for the n-th answer; gives up at a new error.
  bool WaitAnswers(std::size_t n) {
    // Counting the errors first lets a report from this request end the wait early; the result is
    // true only if n answers arrived.
    const std::size_t known = Errors().size();
    return rt.RunUntil([&] { return answers.size() >= n || Errors().size() > known; }, 5s) &&
           answers.size() >= n;
  }
  // Waits for the first error, then as long again as three more attempts would take,
  // so that a second report would be seen.
  std::vector<std::int32_t> WaitErrors() {
    rt.RunUntil([&] { return !Errors().empty(); }, 10s);
    // The condition never holds, so this simply runs the loop for 3 × timeout + 100 ms: 1000 ms
    // with a 300 ms timeout.
    rt.RunUntil([] { return false; }, 3 * TMillis(mb.MBTimeout()) + 100ms);
    return Errors();
  }
};

TEST(ModbusCrossCheck, ReadSingleAndMultipleWriteAgainstALibmodbusSlave) {
  // A 1000 ms timeout, so every attempt should succeed even on a loaded machine.
  TCross x(1000);
  ASSERT_TRUE(x.mb.MBConnected());
  for (int i = 0; i < 16; ++i)
    x.Slave().SetRegister(i, static_cast<std::uint16_t>(0x0101 * i + 0x10));

  ASSERT_TRUE(x.mb.MBRegRead(SlaveId, 0, 16));
  ASSERT_TRUE(x.WaitAnswers(1));
  // The payload starts with the byte count, 32 for 16 registers, followed by each register high
  // byte first.
  TBytes expected{32};
  for (int i = 0; i < 16; ++i) {
    expected.push_back(static_cast<std::uint8_t>((0x0101 * i + 0x10) >> 8));
    expected.push_back(static_cast<std::uint8_t>((0x0101 * i + 0x10) & 0xFF));
  }
  EXPECT_EQ(x.answers[0], std::make_pair(std::uint8_t{3}, expected));

  // The master refuses a new request until it is idle again.
  ASSERT_TRUE(x.rt.RunUntil([&] { return x.mb.MBStatus() == MB_ST_IDLE; }, 1s));
  ASSERT_TRUE(x.mb.MBRegSingleWrite(SlaveId, 10, 1234));
  ASSERT_TRUE(x.WaitAnswers(2));
  // Function 6 echoes the address 0x000A and the value 0x04D2, which is 1234.
  EXPECT_EQ(x.answers[1], std::make_pair(std::uint8_t{6}, TBytes{0x00, 0x0A, 0x04, 0xD2}));
  EXPECT_EQ(x.Slave().Register(10), 1234);

  const std::uint16_t values[6] = {1, 0x0203, 0xFFFF, 0, 0x8000, 42};
  ASSERT_TRUE(x.rt.RunUntil([&] { return x.mb.MBStatus() == MB_ST_IDLE; }, 1s));
  ASSERT_TRUE(x.mb.MBRegMultipleWrite(SlaveId, 100, 6, values));
  ASSERT_TRUE(x.WaitAnswers(3));
  // Function 16 echoes the start 0x0064 (100) and the count 6.
  EXPECT_EQ(x.answers[2], std::make_pair(std::uint8_t{16}, TBytes{0x00, 0x64, 0x00, 0x06}));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(x.Slave().Register(100 + i), values[i]);

  // libmodbus took our frames, CRC and all; the single write is mbpoll's vector.
  const auto requests = x.Slave().Requests();
  // Exactly three requests, so nothing was repeated.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], MBFrameRegRead(SlaveId, 0, 16));
  EXPECT_EQ(requests[1], (TBytes{0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55}));
  EXPECT_EQ(requests[2], MBFrameRegMultipleWrite(SlaveId, 100, 6, values));
  EXPECT_TRUE(x.Errors().empty());
}

TEST(ModbusCrossCheck, AnIllegalAddressIs130AfterTheAttempts) {
  TCross x(300);
  // Register 5000 lies outside the slave's registers; the exception 2 it answers with is reported
  // as 130.
  ASSERT_TRUE(x.mb.MBRegRead(SlaveId, 5000, 1));
  EXPECT_EQ(x.WaitErrors(), std::vector<std::int32_t>{130});
  EXPECT_EQ(x.Slave().RequestCount(), 3u);
  EXPECT_TRUE(x.answers.empty());
  EXPECT_EQ(x.mb.MBStatus(), MB_ST_IDLE);
}

TEST(ModbusCrossCheck, CorruptedRepliesAreCrcErrorsAndARepetitionRecovers) {
  TCross x(300);
  // Every reply is corrupted, so all three attempts fail and one code 2 is reported.
  x.Slave().SetMode(TLibmodbusSlave::TMode::Corrupt);
  ASSERT_TRUE(x.mb.MBRegRead(SlaveId, 0, 4));
  EXPECT_EQ(x.WaitErrors(), std::vector<std::int32_t>{2});
  EXPECT_EQ(x.Slave().RequestCount(), 3u);
  EXPECT_TRUE(x.answers.empty());

  x.Slave().SetMode(TLibmodbusSlave::TMode::Corrupt, 1);
  x.Slave().SetRegister(3, 0xCAFE);
  ASSERT_TRUE(x.mb.MBRegRead(SlaveId, 3, 1));
  ASSERT_TRUE(x.WaitAnswers(1));
  EXPECT_EQ(x.answers[0].second, (TBytes{0x02, 0xCA, 0xFE}));
  // The three earlier requests plus at least two for this read: this test expects the corrupted
  // first reply to be followed by a repetition that succeeds.
  EXPECT_GE(x.Slave().RequestCount(), 5u);
  // The recovered read adds no error; only the first request's code 2 remains.
  EXPECT_EQ(x.Errors(), std::vector<std::int32_t>{2});
}

TEST(ModbusCrossCheck, ASilentSlaveIsThreeAttemptsThenExactlyOneTimeout) {
  TCross x(300);
  x.Slave().SetMode(TLibmodbusSlave::TMode::Silent);
  ASSERT_TRUE(x.mb.MBRegRead(SlaveId, 0, 16));
  EXPECT_EQ(x.WaitErrors(), std::vector<std::int32_t>{1});
  const auto requests = x.Slave().Requests();
  // Three identical frames: a repetition sends the same request again.
  EXPECT_EQ(requests, std::vector<TBytes>(3, MBFrameRegRead(SlaveId, 0, 16)));
  EXPECT_EQ(x.mb.MBStatus(), MB_ST_IDLE);
  EXPECT_TRUE(x.mb.MBConnected());
}

TEST(ModbusCrossCheck, ALineThatVanishesIsOneCode4AndAClosedConnection) {
  TCross x(300, false);
  ASSERT_TRUE(x.mb.MBRegRead(SlaveId, 0, 1));
  // Closing the master end of the pty makes the line disappear under the waiting request.
  x.pty.CloseMaster(); // the repetition meets a line that is gone
  EXPECT_EQ(x.WaitErrors(), std::vector<std::int32_t>{4});
  EXPECT_FALSE(x.mb.MBConnected());
  // Code 4 also leaves both the master and its port closed.
  EXPECT_FALSE(x.mb.ComPort().Active());
}

TEST(ModbusCrossCheck, OurFramesAreTheFramesOfALibmodbusMaster) {
  std::uint16_t dest[64];
  // Sixteen registers of which only the first two are nonzero.
  const std::uint16_t pwd[16] = {0x6162, 0x6300};
  struct TCase {
    TBytes Ours, Theirs;
  };
  const TCase cases[] = {
      {MBFrameRegRead(1, 0, 1),
       test::LibmodbusMasterFrame(1, [&](modbus_t* c) { modbus_read_registers(c, 0, 1, dest); })},
      {MBFrameRegRead(17, 200, 48),
       test::LibmodbusMasterFrame(17,
                                  [&](modbus_t* c) { modbus_read_registers(c, 200, 48, dest); })},
      {MBFrameRegSingleWrite(1, 7, 768),
       test::LibmodbusMasterFrame(1, [](modbus_t* c) { modbus_write_register(c, 7, 768); })},
      {MBFrameRegSingleWrite(247, 0xFFFF, 0xFFFF),
       test::LibmodbusMasterFrame(247,
                                  [](modbus_t* c) { modbus_write_register(c, 0xFFFF, 0xFFFF); })},
      {MBFrameRegMultipleWrite(1, 232, 16, pwd),
       test::LibmodbusMasterFrame(1,
                                  [&](modbus_t* c) { modbus_write_registers(c, 232, 16, pwd); })},
  };
  for (const auto& c : cases) {
    // An empty capture fails here, so two empty frames can never pass as equal.
    ASSERT_FALSE(c.Theirs.empty());
    EXPECT_EQ(c.Ours, c.Theirs);
  }
}

} // namespace
} // namespace qor
