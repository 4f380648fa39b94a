// The real qor-sensor-sim, started as a user starts it and driven by masters nobody
// here wrote: mbpoll (Debian's command-line master) for the control block, the
// command register and the password block; libmodbus for the configuration pages, the
// exceptions and the faults as a master sees them; and raw bytes on the line where
// the fault itself, or function 100, is what is looked at. Each simulator is waited
// for by its ready line and stopped by its PID.
#include "ROM.h"
#include "device_regs.h"
#include "osc_recording.h"
#include "sim_process.h"
#include "sim_test_frames.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace qor::sim {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// ---- mbpoll ----

bool HaveMbpoll() {
  return std::string(QOR_MBPOLL).size() > 0 && fs::exists(QOR_MBPOLL);
}

// mbpoll -m rtu -P none -0 at 19200 baud, once, holding registers in hexadecimal.
TRunResult Mbpoll(const std::string& device, std::vector<std::string> args) {
  std::vector<std::string> argv{QOR_MBPOLL, "-m", "rtu", "-P", "none",  "-0", "-b", "19200",
                                "-a",       "1",  "-1",  "-t", "4:hex", "-o", "0.5"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(device);
  return RunProgram(argv);
}

std::vector<std::string> Values(std::initializer_list<std::uint16_t> v) {
  std::vector<std::string> s;
  for (std::uint16_t x : v)
    s.push_back(std::to_string(x));
  return s;
}

TRunResult MbpollWrite(const std::string& device, std::uint16_t reg,
                       const std::vector<std::string>& values) {
  // mbpoll takes the values after the device.
  std::vector<std::string> argv{QOR_MBPOLL, "-m", "rtu",   "-P", "none",
                                "-0",       "-b", "19200", "-a", "1",
                                "-1",       "-o", "0.5",   "-r", std::to_string(reg),
                                device};
  argv.insert(argv.end(), values.begin(), values.end());
  return RunProgram(argv);
}

// "[3]: \t0x0201" lines of a read, by register.
std::map<int, std::uint16_t> MbpollRegisters(const std::string& out) {
  std::map<int, std::uint16_t> regs;
  static const std::regex line(R"(\[(\d+)\]:\s+0x([0-9A-Fa-f]{4}))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it)
    regs[std::stoi((*it)[1])] = static_cast<std::uint16_t>(std::stoul((*it)[2], nullptr, 16));
  return regs;
}

std::map<int, std::uint16_t> MbpollRead(const std::string& device, int reg, int count) {
  const TRunResult r = Mbpoll(device, {"-r", std::to_string(reg), "-c", std::to_string(count)});
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  return MbpollRegisters(r.Out);
}

// ---- libmodbus ----

class TMaster {
public:
  TMaster(const std::string& device, int baud = 19200) {
    FCtx = modbus_new_rtu(device.c_str(), baud, 'N', 8, 1);
    if (FCtx == nullptr)
      return;
    modbus_set_slave(FCtx, 1);
    modbus_set_response_timeout(FCtx, 0, 400000);
    if (modbus_connect(FCtx) != 0) {
      modbus_free(FCtx);
      FCtx = nullptr;
      return;
    }
    modbus_flush(FCtx);
  }
  ~TMaster() {
    if (FCtx != nullptr) {
      modbus_close(FCtx);
      modbus_free(FCtx);
    }
  }
  TMaster(const TMaster&) = delete;
  TMaster& operator=(const TMaster&) = delete;
  modbus_t* Ctx() const { return FCtx; }
  bool Ok() const { return FCtx != nullptr; }

  // The registers, or none with errno kept in Errno().
  std::optional<std::vector<std::uint16_t>> Read(int reg, int count) {
    std::vector<std::uint16_t> v(static_cast<std::size_t>(count));
    if (modbus_read_registers(FCtx, reg, count, v.data()) != count) {
      FErrno = errno;
      return std::nullopt;
    }
    return v;
  }
  bool Write(int reg, std::uint16_t value) {
    if (modbus_write_register(FCtx, reg, value) != 1) {
      FErrno = errno;
      return false;
    }
    return true;
  }
  bool Write(int reg, std::span<const std::uint16_t> values) {
    if (modbus_write_registers(FCtx, reg, static_cast<int>(values.size()), values.data()) !=
        static_cast<int>(values.size())) {
      FErrno = errno;
      return false;
    }
    return true;
  }
  int Errno() const { return FErrno; }

  // Status and Error of the control block (register 6).
  std::pair<int, int> StatusError() {
    const auto r = Read(6, 1);
    if (!r)
      return {-1, -1};
    return {(*r)[0] >> 8, (*r)[0] & 0xFF};
  }

private:
  modbus_t* FCtx = nullptr;
  int FErrno = 0;
};

// ---- Raw bytes on the line ----

speed_t Speed(int baud) {
  return baud == 57600 ? B57600 : B19200;
}

// Writes a request and collects what comes back until `want` bytes or the time is up.
struct TRaw {
  Bytes Reply;
  std::chrono::milliseconds Took{0};
};

TRaw RawExchange(const std::string& device, const Bytes& request, std::size_t want,
                 std::chrono::milliseconds timeout, int baud = 19200) {
  TRaw r;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return r;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, Speed(baud));
  ::cfsetospeed(&t, Speed(baud));
  ::tcsetattr(fd, TCSANOW, &t);
  ::tcflush(fd, TCIOFLUSH);
  const auto start = Clock::now();
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return r;
  }
  const auto end = start + timeout;
  while (r.Reply.size() < want) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0)
      break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      continue;
    std::uint8_t buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
      r.Reply.insert(r.Reply.end(), buf, buf + n);
  }
  r.Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  ::close(fd);
  return r;
}

Bytes FileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// ---- Tests ----

TEST(SimProgram, Com99AnswersMbpollAndTheNameGoesWithTheSimulator) {
  if (!HaveMbpoll())
    GTEST_SKIP() << "mbpoll is not installed";
  TTempDir dir;
  TSim sim({"--com", "99", "--memory", (dir.Path() / "m.data").string()}, dir.Path());
  ASSERT_TRUE(sim.Ready()) << sim.ReadyLine();
  EXPECT_EQ(sim.Com(), "COM99");
  const fs::path link = dir.Path() / "ports" / "COM99";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link).string(), sim.Device());

  // The control block through the COM name, as the utility would open it.
  const auto regs = MbpollRead(link.string(), 0, 16);
  ASSERT_EQ(regs.size(), 16u);
  EXPECT_EQ(regs.at(0), 0x0401);          // DPV 4, Main_ID 01
  EXPECT_EQ(regs.at(1), 0x014D);          // Main_ID 01 4D
  EXPECT_EQ(regs.at(3) & 0xFF00, 0x0000); // Auth_Status 0: no password
  EXPECT_EQ(regs.at(3) & 0x00FF, 0x01);   // Config_ID 01 01 43 02 10
  EXPECT_EQ(regs.at(4), 0x0143);
  EXPECT_EQ(regs.at(5), 0x0210);
  EXPECT_EQ(regs.at(6), 0x0100);  // Status 1, Error 0
  EXPECT_EQ(regs.at(10), 0x0201); // board version and modification

  const TRunResult stopped = sim.Stop();
  EXPECT_EQ(stopped.Status, 0) << stopped.Err;
  EXPECT_TRUE(stopped.Err.empty()) << stopped.Err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  // The memory was made at the start and stays.
  T_ROM_Module rom;
  EXPECT_TRUE(rom.RM_Load_ROM_From_File((dir.Path() / "m.data").string()));
}

TEST(SimProgram, MbpollWritesTheCommandRegisterAndThePasswordBlock) {
  if (!HaveMbpoll())
    GTEST_SKIP() << "mbpoll is not installed";
  TTempDir dir;
  TSim sim({"--password", "secret"}, dir.Path());
  ASSERT_TRUE(sim.Ready());
  const std::string dev = sim.Device();
  EXPECT_EQ(MbpollRead(dev, 3, 1).at(3), 0x0201); // Auth_Status 2: a password is needed

  ASSERT_EQ(MbpollWrite(dev, 7, Values({768})).Status, 0);
  EXPECT_EQ(MbpollRead(dev, 6, 2), (std::map<int, std::uint16_t>{{6, 0x0300}, {7, 0x0300}}));

  // The password block, then the authorization command with its time (function 16).
  auto passwordValues = [](std::string_view pw) {
    std::vector<std::string> v;
    for (std::uint16_t r : Block_Regs(Password_Block(pw)))
      v.push_back(std::to_string(r));
    return v;
  };
  std::vector<std::string> auth;
  for (std::uint16_t r : Block_Regs(Auth_Block(1700000000)))
    auth.push_back(std::to_string(r));

  ASSERT_EQ(MbpollWrite(dev, 232, passwordValues("Secret")).Status, 0);
  ASSERT_EQ(MbpollWrite(dev, 7, auth).Status, 0);
  EXPECT_EQ(MbpollRead(dev, 3, 4),
            (std::map<int, std::uint16_t>{{3, 0x0201}, {4, 0x0143}, {5, 0x0210}, {6, 0x0002}}));

  ASSERT_EQ(MbpollWrite(dev, 232, passwordValues("secret")).Status, 0);
  ASSERT_EQ(MbpollWrite(dev, 7, auth).Status, 0);
  const auto ok = MbpollRead(dev, 3, 4);
  EXPECT_EQ(ok.at(3), 0x0001); // Auth_Status 0
  EXPECT_EQ(ok.at(6), 0x0300); // Status 3, no error

  // The password area reads as zeros.
  const auto area = MbpollRead(dev, 232, 16);
  for (const auto& [reg, value] : area)
    EXPECT_EQ(value, 0) << reg;
  EXPECT_EQ(sim.Stop().Status, 0);
}

TEST(SimProgram, LibmodbusMovesTheConfigurationPagesAndTheStoreSurvivesARestart) {
  TTempDir dir;
  const fs::path memory = dir.Path() / "m.data";
  Bytes image;
  {
    TSim sim({"--memory", memory.string(), "--password", "pw", "--layout", "2.04"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    TMaster m(sim.Device());
    ASSERT_TRUE(m.Ok());
    // The 16 pages are the file.
    const Bytes file = FileBytes(memory);
    ASSERT_EQ(file.size(), 1024u);
    ASSERT_TRUE(m.Write(7, 0x0300));
    ASSERT_TRUE(m.Write(7, 0x0600));
    for (int p = 0; p < 16; ++p) {
      const auto regs = m.Read(8000 + 32 * p, 32);
      ASSERT_TRUE(regs) << modbus_strerror(m.Errno());
      for (std::uint16_t r : *regs) {
        image.push_back(static_cast<std::uint8_t>(r >> 8));
        image.push_back(static_cast<std::uint8_t>(r & 0xFF));
      }
    }
    EXPECT_EQ(image, file);
    EXPECT_EQ(image[1020], 0x02);
    EXPECT_EQ(image[1021], 0x04);

    // Out of the map and unknown functions, as libmodbus names them.
    EXPECT_FALSE(m.Read(50, 1));
    EXPECT_EQ(m.Errno(), EMBXILADD);
    std::uint16_t in = 0;
    EXPECT_EQ(modbus_read_input_registers(m.Ctx(), 0, 1, &in), -1);
    EXPECT_EQ(errno, EMBXILFUN);

    // Page 2 changed and written with its checksum stale, then stored.
    image[128] = 0xAB;
    image[129] = 0xCD;
    image[1022] ^= 0xFF;
    std::vector<std::uint16_t> words(512);
    Stream_To_Regs(image, words);
    ASSERT_TRUE(m.Write(8064, std::span(words).subspan(64, 32)));
    ASSERT_TRUE(m.Write(8000 + 15 * 32, std::span(words).subspan(480, 32)));
    // Not stored without the password.
    ASSERT_TRUE(m.Write(7, 0x0100));
    EXPECT_EQ(m.StatusError(), (std::pair{0, 2}));
    EXPECT_EQ(FileBytes(memory), file);
    ASSERT_TRUE(m.Write(232, Block_Regs(Password_Block("pw"))));
    ASSERT_TRUE(m.Write(7, Block_Regs(Auth_Block(1700000000))));
    // Authorized, the stale checksum is refused (Error 3), and the file stays.
    ASSERT_TRUE(m.Write(7, 0x0100));
    EXPECT_EQ(m.StatusError(), (std::pair{0, 3}));
    EXPECT_EQ(FileBytes(memory), file);
    // With the checksum refreshed the image is stored as written.
    const std::uint16_t crc = RM_Image_CRC(std::span<const std::uint8_t, 1024>(image.data(), 1024));
    image[1022] = static_cast<std::uint8_t>(crc & 0xFF);
    image[1023] = static_cast<std::uint8_t>(crc >> 8);
    Stream_To_Regs(image, words);
    ASSERT_TRUE(m.Write(8000 + 15 * 32, std::span(words).subspan(480, 32)));
    ASSERT_TRUE(m.Write(7, 0x0100));
    EXPECT_EQ(m.StatusError(), (std::pair{3, 0}));
    EXPECT_EQ(FileBytes(memory), image);
    const auto ext = m.Read(200, 48);
    ASSERT_TRUE(ext);
    EXPECT_EQ((*ext)[13], 0x0100); // CF_Cnt 1, little-endian in the stream
    EXPECT_EQ(sim.Stop().Status, 0);
  }
  // The file holds the store, with a checksum the image module accepts.
  T_ROM_Module rom;
  ASSERT_TRUE(rom.RM_Load_ROM_From_File(memory.string()));
  EXPECT_EQ(rom.RM_ROMMem()[128], 0xAB);

  TSim again({"--memory", memory.string()}, dir.Path());
  ASSERT_TRUE(again.Ready());
  TMaster m(again.Device());
  const auto page2 = m.Read(8064, 1);
  ASSERT_TRUE(page2);
  EXPECT_EQ((*page2)[0], 0xABCD);
  const auto version = m.Read(5, 1);
  ASSERT_TRUE(version);
  EXPECT_EQ((*version)[0], 0x0204); // Config_ID bytes 3 and 4: the file's layout
  EXPECT_EQ(again.Stop().Status, 0);
}

TEST(SimProgram, EachFaultModeOnTheWire) {
  TTempDir dir;
  const Bytes request = test::ReadReq(0, 16);
  Bytes clean;
  {
    TSim sim({}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    clean = RawExchange(sim.Device(), request, 37, 1s).Reply;
    ASSERT_EQ(clean.size(), 37u);
    ASSERT_TRUE(test::CRCGood(clean));
    sim.Stop();
  }
  {
    SCOPED_TRACE("--drop-rate 1");
    TSim sim({"--drop-rate", "1"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    EXPECT_TRUE(RawExchange(sim.Device(), request, 1, 300ms).Reply.empty());
    TMaster m(sim.Device());
    EXPECT_FALSE(m.Read(0, 16));
    EXPECT_EQ(m.Errno(), ETIMEDOUT);
    EXPECT_EQ(sim.Stop().Status, 0);
  }
  {
    SCOPED_TRACE("--corrupt-rate 1");
    TSim sim({"--corrupt-rate", "1"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    const Bytes reply = RawExchange(sim.Device(), request, 37, 1s).Reply;
    ASSERT_EQ(reply.size(), 37u);
    EXPECT_FALSE(test::CRCGood(reply));
    EXPECT_TRUE(std::equal(clean.begin(), clean.end() - 2, reply.begin()));
    TMaster m(sim.Device());
    EXPECT_FALSE(m.Read(0, 16));
    EXPECT_EQ(m.Errno(), EMBBADCRC);
    EXPECT_EQ(sim.Stop().Status, 0);
  }
  {
    SCOPED_TRACE("--garbage-rate 1");
    TSim sim({"--garbage-rate", "1", "--seed", "5"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    const Bytes reply = RawExchange(sim.Device(), request, 40, 500ms).Reply;
    ASSERT_GT(reply.size(), 37u);
    ASSERT_LE(reply.size(), 40u);
    const std::size_t stray = reply.size() - 37;
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), reply.begin() + stray));
    EXPECT_EQ(sim.Stop().Status, 0);
  }
  {
    SCOPED_TRACE("--delay-ms 400, --wire-time");
    TSim sim({"--delay-ms", "400"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    const TRaw r = RawExchange(sim.Device(), request, 37, 2s);
    EXPECT_EQ(r.Reply, clean);
    EXPECT_GE(r.Took, 400ms);
    EXPECT_EQ(sim.Stop().Status, 0);
    // 8 + 37 bytes at 19200 baud take 24 ms on a real line.
    TSim wire({"--wire-time"}, dir.Path());
    ASSERT_TRUE(wire.Ready());
    const TRaw w = RawExchange(wire.Device(), request, 37, 2s);
    EXPECT_EQ(w.Reply, clean);
    EXPECT_GE(w.Took, 23ms);
    EXPECT_EQ(wire.Stop().Status, 0);
  }
  {
    SCOPED_TRACE("--late-start 1.5");
    TSim sim({"--late-start", "1.5"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    EXPECT_TRUE(RawExchange(sim.Device(), request, 1, 300ms).Reply.empty());
    std::this_thread::sleep_until(sim.ReadyAt() + 1600ms);
    EXPECT_EQ(RawExchange(sim.Device(), request, 37, 1s).Reply, clean);
    EXPECT_EQ(sim.Stop().Status, 0);
  }
  {
    SCOPED_TRACE("--fail-command 768:7");
    TSim sim({"--fail-command", "768:7"}, dir.Path());
    ASSERT_TRUE(sim.Ready());
    TMaster m(sim.Device());
    ASSERT_TRUE(m.Write(7, 0x0300));
    EXPECT_EQ(m.StatusError(), (std::pair{0, 7}));
    EXPECT_EQ(sim.Stop().Status, 0);
  }
}

TEST(SimProgram, OscilloscopeModeTalksAt57600UntilThreeQuietSeconds) {
  TTempDir dir;
  TSim sim({"--level", "300"}, dir.Path());
  ASSERT_TRUE(sim.Ready());
  {
    TMaster m(sim.Device());
    ASSERT_TRUE(m.Write(7, 0x0400));
    // A master still at 19200 baud is not understood.
    EXPECT_FALSE(m.Read(0, 16));
    EXPECT_EQ(m.Errno(), ETIMEDOUT);
  }
  {
    TMaster fast(sim.Device(), 57600);
    EXPECT_EQ(fast.StatusError(), (std::pair{2, 0}));
  }
  // Function 100 at 57600: 464 bytes, a frame of the request.
  const TRaw frame = RawExchange(sim.Device(), test::OscReq(4, 0, 0), 464, 2s, 57600);
  ASSERT_EQ(frame.Reply.size(), 464u);
  EXPECT_TRUE(test::CRCGood(frame.Reply));
  TOscMeasData f{};
  ASSERT_EQ(Osc_Reply_Decode(std::span(frame.Reply).subspan(2, 460), f), br_Ok);
  EXPECT_EQ(f.Conv.ADCSample, 4);
  EXPECT_NEAR(f.Conv.Distance60s, 300, 1);

  // The master goes away; the device returns to 19200 baud and normal mode.
  std::this_thread::sleep_for(3200ms);
  TMaster slow(sim.Device());
  EXPECT_EQ(slow.StatusError(), (std::pair{1, 0}));
  EXPECT_EQ(sim.Stop().Status, 0);
}

// A line of three sensors: each answers at its own address with its own serial number,
// state and oscilloscope stream; nobody answers a fourth address or a broadcast, which
// all carry out.
TEST(SimProgram, ALineOfSensorsAnswersEachAtItsAddressAndNeverABroadcast) {
  TTempDir dir;
  TSim sim({"--bus", "3", "--fail-command", "3:9@2"}, dir.Path());
  ASSERT_TRUE(sim.Ready()) << sim.ReadyLine();
  {
    TMaster m(sim.Device());
    ASSERT_TRUE(m.Ok());
    for (int addr = 1; addr <= 3; ++addr) {
      SCOPED_TRACE(addr);
      modbus_set_slave(m.Ctx(), addr);
      const auto ext = m.Read(RAM_EXT_REG, 10);
      ASSERT_TRUE(ext);
      std::string serial;
      for (const std::uint16_t w : *ext)
        for (const char c : {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)})
          if (c != '\0')
            serial += c;
      EXPECT_EQ(serial, "QOR-SIM-00000" + std::to_string(addr));
    }
    modbus_set_slave(m.Ctx(), 4);
    EXPECT_FALSE(m.Read(0, 1));
    EXPECT_EQ(m.Errno(), ETIMEDOUT);
  }
  // A broadcast of the configuration state command, then a read of address 2's status:
  // the only bytes that come back are that read's reply.
  Bytes both = test::Write6Req(RAM_COMMAND_REG, 0x0300, 0);
  const Bytes read = test::ReadReq(6, 1, 2);
  both.insert(both.end(), read.begin(), read.end());
  const Bytes reply = RawExchange(sim.Device(), both, 7, 1s).Reply;
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[0], 2);
  EXPECT_TRUE(test::CRCGood(reply));
  EXPECT_EQ(reply[3], 0); // Status 0: address 2 was made to fail the command (@2) ...
  EXPECT_EQ(reply[4], 9);
  {
    TMaster m(sim.Device());
    for (const int addr : {1, 3}) { // ... and the others carried it out
      modbus_set_slave(m.Ctx(), addr);
      EXPECT_EQ(m.StatusError(), (std::pair<int, int>{3, 0})) << addr;
    }
    // Address 3 streams at 57600 baud; the others stay at 19200 and hear only noise.
    modbus_set_slave(m.Ctx(), 3);
    ASSERT_TRUE(m.Write(7, 0x0400));
  }
  Bytes two = test::OscReq(4, 0, 0, 0, 2);
  const Bytes three = test::OscReq(4, 0, 0, 0, 3);
  two.insert(two.end(), three.begin(), three.end());
  const TRaw frame = RawExchange(sim.Device(), two, 464, 2s, 57600);
  ASSERT_EQ(frame.Reply.size(), 464u);
  EXPECT_EQ(frame.Reply[0], 3);
  EXPECT_TRUE(test::CRCGood(frame.Reply));
  TMaster slow(sim.Device());
  modbus_set_slave(slow.Ctx(), 1);
  EXPECT_EQ(slow.StatusError(), (std::pair<int, int>{3, 0}));
  EXPECT_EQ(sim.Stop().Status, 0);
}

TEST(SimProgram, StartFailuresAreClearAndLeaveNothingBehind) {
  TTempDir dir;
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", dir.Path().string()}};
  TRunResult r = RunProgram({QOR_SENSOR_SIM, "--addr", "300"}, env);
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err, "qor-sensor-sim: --addr: 300 is not valid; expected an address from 1 to 247\n");

  r = RunProgram({QOR_SENSOR_SIM, "--help"}, env);
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("--fail-command C:E"), std::string::npos);

  const fs::path missing = dir.Path() / "missing" / "m.data";
  r = RunProgram({QOR_SENSOR_SIM, "--memory", missing.string()}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("cannot use " + missing.string() + " as the configuration memory"),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(r.Out.empty());

  // A damaged memory file is refused and kept as it is.
  const fs::path damaged = dir.Path() / "damaged.data";
  std::ofstream(damaged) << "not a data file";
  r = RunProgram({QOR_SENSOR_SIM, "--memory", damaged.string()}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("open file: data error"), std::string::npos) << r.Err;
  EXPECT_EQ(fs::file_size(damaged), 15u);

  // A recording to replay that is cut short or holds no frames is refused with where
  // and why, before the device appears.
  const fs::path rec = dir.Path() / "echo.qrec";
  {
    std::ofstream out(rec, std::ios::binary);
    out << OscRecHeaderBytes(TOscRecHeader{}) << OscRecFrameBytes(TOscRecFrame{}).substr(0, 100);
  }
  r = RunProgram({QOR_SENSOR_SIM, "--com", "6", "--replay", rec.string()}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("cannot replay " + rec.string() +
                       ": truncated: the file ends at byte 164, inside frame 0 (which begins at "
                       "byte 64)"),
            std::string::npos)
      << r.Err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "ports" / "COM6")));
  std::ofstream(rec, std::ios::binary | std::ios::trunc)
      << OscRecHeaderBytes(TOscRecHeader{}) << OscRecEndBytes(0);
  r = RunProgram({QOR_SENSOR_SIM, "--replay", rec.string()}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("the recording holds no frames"), std::string::npos) << r.Err;

  // A COM name that is taken by something else, and a link in no folder.
  fs::create_directories(dir.Path() / "ports");
  std::ofstream(dir.Path() / "ports" / "COM7") << "mine";
  r = RunProgram({QOR_SENSOR_SIM, "--com", "7"}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("COM7 already exists; remove it"), std::string::npos) << r.Err;
  EXPECT_EQ(FileBytes(dir.Path() / "ports" / "COM7").size(), 4u);
  r = RunProgram({QOR_SENSOR_SIM, "--link", (dir.Path() / "no" / "tty").string()}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("cannot create the link"), std::string::npos) << r.Err;

  // The name of a simulator that runs is not taken from it.
  TSim first({"--com", "9"}, dir.Path());
  ASSERT_TRUE(first.Ready());
  r = RunProgram({QOR_SENSOR_SIM, "--com", "9"}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("COM9 already exists as a link to " + first.Device()), std::string::npos)
      << r.Err;
  EXPECT_EQ(fs::read_symlink(dir.Path() / "ports" / "COM9").string(), first.Device());
  EXPECT_EQ(first.Stop().Status, 0);

  // A link left behind by a simulator that was killed is taken over.
  fs::create_symlink("/dev/pts/does-not-exist", dir.Path() / "ports" / "COM8");
  TSim sim({"--com", "8"}, dir.Path());
  EXPECT_TRUE(sim.Ready()) << sim.ReadyLine();
  EXPECT_EQ(sim.Stop(SIGINT).Status, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "ports" / "COM8")));
  // Its lock file goes with the link: a stopped simulator leaves nothing in the folder.
  EXPECT_FALSE(fs::exists(dir.Path() / "ports" / ".COM8.lock"));

  // The pseudo-terminal of a killed simulator may have gone to another program by the
  // next start: the link is taken over when the killed simulator recorded it, and a
  // link nobody recorded (the user's own) is left alone.
  const fs::path other = dir.Path() / "another-programs-terminal";
  std::ofstream(other) << "";
  fs::create_symlink(other, dir.Path() / "ports" / "COM5");
  r = RunProgram({QOR_SENSOR_SIM, "--com", "5"}, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("COM5 already exists as a link to " + other.string()), std::string::npos)
      << r.Err;
  std::ofstream(dir.Path() / "ports" / ".COM5.lock") << other.string();
  TSim reused({"--com", "5"}, dir.Path());
  ASSERT_TRUE(reused.Ready()) << reused.ReadyLine();
  EXPECT_EQ(fs::read_symlink(dir.Path() / "ports" / "COM5").string(), reused.Device());
  EXPECT_EQ(reused.Stop(SIGKILL).Status, 128 + SIGKILL);
  TSim after({"--com", "5"}, dir.Path());
  EXPECT_TRUE(after.Ready()) << after.ReadyLine();
  EXPECT_EQ(after.Stop(SIGINT).Status, 0);
  EXPECT_TRUE(fs::exists(other));
}

TEST(SimProgram, MbpollReadsAndWritesALineBehindTheModbusTcpGateway) {
  if (!HaveMbpoll())
    GTEST_SKIP() << "mbpoll is not installed";
  TTempDir dir;
  TSim sim({"--tcp", "0", "--bus", "2,5"}, dir.Path());
  ASSERT_TRUE(sim.Ready()) << sim.ReadyLine();
  // tcp://127.0.0.1:PORT: mbpoll takes the host and the port apart.
  const std::string device = sim.Device();
  const std::string port = device.substr(device.rfind(':') + 1);
  auto mbpoll = [&port](std::vector<std::string> args, std::vector<std::string> values = {}) {
    std::vector<std::string> argv{QOR_MBPOLL, "-m", "tcp", "-p", port, "-0", "-1", "-o", "0.5"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("127.0.0.1");
    argv.insert(argv.end(), values.begin(), values.end());
    return RunProgram(argv);
  };
  // The unit id is the sensor's address: each sensor of the line answers for itself.
  for (const char* unit : {"2", "5"}) {
    const TRunResult r = mbpoll({"-a", unit, "-t", "4:hex", "-r", "0", "-c", "16"});
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    const auto regs = MbpollRegisters(r.Out);
    ASSERT_EQ(regs.size(), 16u) << r.Out;
    EXPECT_EQ(regs.at(0), 0x0401);
    EXPECT_EQ(regs.at(6), 0x0100); // Status 1, Error 0
  }
  // The configuration command to the sensor at 5 only.
  ASSERT_EQ(mbpoll({"-a", "5", "-r", "7"}, Values({768})).Status, 0);
  auto status = [&](const char* unit) {
    return MbpollRegisters(mbpoll({"-a", unit, "-t", "4:hex", "-r", "6", "-c", "1"}).Out);
  };
  EXPECT_EQ(status("5"), (std::map<int, std::uint16_t>{{6, 0x0300}}));
  EXPECT_EQ(status("2"), (std::map<int, std::uint16_t>{{6, 0x0100}}));
  // Nobody at unit 3: no answer, as a gateway whose serial side stays silent.
  EXPECT_NE(mbpoll({"-a", "3", "-r", "0"}).Status, 0);
}

} // namespace
} // namespace qor::sim
