// qorctl scan against the real qor-sensor-sim on its pseudo-terminal, on real time: a
// sensor whose stored configuration moved it to 9600 baud and address 17 is found among
// other rates and addresses, one as delivered at 19200 and address 1 on the first probe,
// nobody on a silent line, garbled answers said once; Ctrl+C ends a long scan. The
// simulator's log shows that a scan only ever reads.
#include "sim_process.h"

#include <gtest/gtest.h>

#include "pty_pair.h"

#include <csignal>
#include <pty.h>

namespace qor::sim {
namespace {

namespace fs = std::filesystem;

class ScanE2E : public ::testing::Test {
protected:
  std::map<std::string, std::string> Env() const {
    return {{"QOR_CONFIG_DIR", Dir.Path().string()}};
  }
  // The simulator on COM99, with its request log.
  void StartSim(std::vector<std::string> args) {
    args.insert(args.end(), {"--com", "99", "--verbose"});
    Sim = std::make_unique<TSim>(args, Dir.Path());
    ASSERT_TRUE(Sim->Ready()) << Sim->ReadyLine();
  }
  // The requests the simulator logged so far, each as its first six bytes in hex.
  std::vector<std::string> Requests() {
    std::vector<std::string> requests;
    while (const auto line = Sim->ReadLine(200ms)) {
      const std::size_t at = line->find("<- ");
      if (at != std::string::npos)
        requests.push_back(line->substr(at + 3, 17));
    }
    return requests;
  }

  TTempDir Dir;
  std::unique_ptr<TSim> Sim;
};

TEST_F(ScanE2E, FindsASensorConfiguredAt9600AndAddress17AmongOtherRatesAndAddresses) {
  // The line settings live in the sensor's configuration memory.
  const fs::path memory = Dir.Path() / "sensor.data";
  ASSERT_EQ(RunProgram({QORCTL, "new", "-o", memory.string()}, Env()).Status, 0);
  ASSERT_EQ(
      RunProgram({QORCTL, "set", memory.string(), "Int_UART_Baudrate=96", "Int_MB_Address=17"},
                 Env())
          .Status,
      0);
  ASSERT_NO_FATAL_FAILURE(StartSim({"--memory", memory.string(), "--serial", "QOR-E2E-917"}));

  TRunResult r = RunProgram(
      {QORCTL, "scan", "--port", "COM99", "--baud", "19200,4800,9600", "--addr", "12-20"}, Env(),
      30s);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "COM99 (" + Sim->Device() +
                       "), 9600 8N1, address 17: serial number QOR-E2E-917, firmware 03.01 "
                       "[B-02.01], configuration 02.10\n");
  EXPECT_NE(r.Err.find("qorctl: 1 found"), std::string::npos) << r.Err;
  const std::vector<std::string> requests = Requests();
  EXPECT_FALSE(requests.empty());
  for (const std::string& q : requests)
    EXPECT_EQ(q.substr(3, 2), "03") << q; // reads only
}

TEST_F(ScanE2E, FindsASensorAsDeliveredFirstAndTellsItInJson) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--serial", "QOR-E2E-001"}));
  TRunResult r =
      RunProgram({QORCTL, "scan", "--port", "COM99", "--addr", "1-2", "--json"}, Env(), 30s);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "[\n  {\"port\": \"COM99\", \"device\": \"" + Sim->Device() +
                       "\", \"baud\": 19200, \"address\": 1, \"answer\": \"sensor\", "
                       "\"serial_number\": \"QOR-E2E-001\", \"firmware\": \"03.01 [B-02.01]\", "
                       "\"main_id\": \"01 01 4D 03 01\", \"config_id\": \"01 01 43 02 10\", "
                       "\"layout\": \"02.10\", \"exception\": 0}\n]\n");
  // 19200 and address 1 are asked first; the sensor's blocks follow at once.
  const std::vector<std::string> requests = Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0], "01 03 00 00 00 01");
  EXPECT_EQ(requests[1], "01 03 00 00 00 10");
  EXPECT_EQ(requests[2], "01 03 00 C8 00 30");
  EXPECT_EQ(requests[3], "02 03 00 00 00 01");
}

TEST_F(ScanE2E, NobodyOnASilentLineAndGarbledAnswersSaidOnce) {
  test::TPtyPair silent;
  TRunResult r = RunProgram({QORCTL, "scan", "--port", silent.SlavePath().string(), "--baud",
                             "19200,9600", "--addr", "1-10"},
                            Env(), 30s);
  EXPECT_EQ(r.Status, 4) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("qorctl: 0 found, 20 requests"), std::string::npos) << r.Err;

  // Every answer with a broken checksum: somebody is there, but no sensor can be named.
  ASSERT_NO_FATAL_FAILURE(StartSim({"--corrupt-rate", "1"}));
  r = RunProgram({QORCTL, "scan", "--port", "COM99", "--baud", "19200", "--addr", "1-3"}, Env(),
                 30s);
  EXPECT_EQ(r.Status, 4) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("qorctl: COM99, 19200 baud, addresses 1: garbled answers"),
            std::string::npos)
      << r.Err;
}

// A sensor that answers 80 ms late, after the 58 ms a probe at 19200 waits: its answer
// comes while address 2 is probed, and address 1 is asked again with time.
TEST_F(ScanE2E, ASlowSensorIsFoundByItsLateAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--delay-ms", "80", "--serial", "QOR-E2E-SLOW"}));
  const TRunResult r = RunProgram(
      {QORCTL, "scan", "--port", "COM99", "--baud", "19200", "--addr", "1-3"}, Env(), 30s);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "COM99 (" + Sim->Device() +
                       "), 19200 8N1, address 1: serial number QOR-E2E-SLOW, firmware 03.01 "
                       "[B-02.01], configuration 02.10\n");
  EXPECT_EQ(r.Err.find("garbled"), std::string::npos) << r.Err;
}

TEST_F(ScanE2E, CtrlCEndsALongScanCleanly) {
  // Each stop signal ends the scan the same way, and the message names the signal.
  const struct {
    int Signal;
    int Status;
    const char* Text;
  } cases[] = {{SIGINT, 130, "qorctl: cancelled by the user"},
               {SIGTERM, 143, "qorctl: stopped by SIGTERM"},
               {SIGHUP, 129, "qorctl: stopped by SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    test::TPtyPair silent;
    TProcess scan({QORCTL, "scan", "--port", silent.SlavePath().string(), "--baud", "all"}, Env());
    std::this_thread::sleep_for(500ms);
    ::kill(scan.Pid(), c.Signal);
    const TRunResult r = scan.Wait(10s);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Text), std::string::npos) << r.Err;
    if (c.Signal != SIGINT) {
      EXPECT_EQ(r.Err.find("cancelled by the user"), std::string::npos) << r.Err;
    }
    EXPECT_EQ(r.Out, "");
  }
}

// --first over two ports, each with a sensor at the same rate and address: the one found
// first ends the scan, and the other port's probe stopped halfway is no "unidentified"
// device: that port is said as not scanned to its end.
TEST_F(ScanE2E, FirstOverTwoPortsReportsOnlyIdentifiedSensors) {
  TSim other({"--com", "98"}, Dir.Path());
  ASSERT_TRUE(other.Ready()) << other.ReadyLine();
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    const TRunResult r = RunProgram({QORCTL, "scan", "--port", "COM98,COM99", "--baud", "19200",
                                     "--addr", "1-3", "--first", "--json"},
                                    Env(), 30s);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("unidentified"), std::string::npos) << r.Out;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '{'), 1) << r.Out;
  }
}

// A line that hands every probe back (a two-wire converter): with --echo on, or auto, the
// echo is skipped, so the empty addresses are no garbled answers and cost one time-out
// each, and the sensor is found; the settings' echo value counts as well.
TEST_F(ScanE2E, AnEchoingLineIsScannedLikeAnyOther) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--echo"}));
  for (const char* echo : {"on", "auto"}) {
    SCOPED_TRACE(echo);
    const TRunResult r = RunProgram(
        {QORCTL, "scan", "--port", "COM99", "--baud", "19200", "--addr", "1-6", "--echo", echo},
        Env(), 30s);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("address 1: serial number"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err.find("garbled"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("qorctl: 1 found, 8 requests"), std::string::npos) << r.Err;
  }
  // Without it the echoes are what they are on a line that is said not to echo.
  const TRunResult off = RunProgram(
      {QORCTL, "scan", "--port", "COM99", "--baud", "19200", "--addr", "2-3", "--echo", "off"},
      Env(), 30s);
  EXPECT_NE(off.Err.find("garbled"), std::string::npos) << off.Err;
}

// On a terminal a progress line, rewritten in place, says what is being tried; it is
// wiped before the result and at the end.
TEST_F(ScanE2E, AProgressLineOnATerminal) {
  test::TPtyPair silent;
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string port = silent.SlavePath().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::setenv("QOR_CONFIG_DIR", Dir.Path().c_str(), 1);
    ::execl(QORCTL, QORCTL, "scan", "--port", port.c_str(), "--baud", "19200", "--addr", "1-2",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  std::string err;
  char buf[512];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0)
      break;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0)
      break; // the program has ended and everything is read
    err.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_EQ(ExitStatus(status), 4) << err;
  EXPECT_NE(err.find("\r\033[K" + port + ", 19200 baud, address 1 (1 of 2)"), std::string::npos)
      << err;
  EXPECT_NE(err.find("\r\033[K" + port + ", 19200 baud, address 2 (2 of 2)\r\033[Kqorctl: 0 found"),
            std::string::npos)
      << err;
}

} // namespace
} // namespace qor::sim
