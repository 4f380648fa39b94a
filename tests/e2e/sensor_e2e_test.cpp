// The sensor module and qorctl against the real qor-sensor-sim over its pseudo-terminal,
// on real time: every operation a field engineer runs, with the device answering,
// asking for a password, coming up late, missing, refusing a write to an old layout,
// streaming, or dying halfway. The simulator's memory file is the device's memory, so
// what the operations did (or did not do) is read back from it.
#include "ROM.h"
#include "fake_sensor_dialogs.h"
#include "loop_runtime.h"
#include "osc_recording.h"
#include "qeRS232.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace qor::sim {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes Vec(const std::array<std::uint8_t, ROM_MEM_SIZE>& a) {
  return {a.begin(), a.end()};
}

class SensorE2E : public ::testing::Test {
protected:
  fs::path Memory() const { return Dir.Path() / "sensor.data"; }

  // The simulator on COM99 with its memory in the test's folder.
  void StartSim(std::vector<std::string> args) {
    args.insert(args.end(), {"--com", "99", "--memory", Memory().string()});
    Sim = std::make_unique<TSim>(args, Dir.Path());
    ASSERT_TRUE(Sim->Ready()) << Sim->ReadyLine();
    Original = FileBytes(Memory());
    ASSERT_EQ(Original.size(), ROM_MEM_SIZE);
    MakeModule(Sim->Device());
  }

  // The module as the configuration window sets it up, on the given device file.
  void MakeModule(const fs::path& device) {
    Sm = std::make_unique<TSensorModule>(Rt, View, Prompt);
    Sm->MB.ComPort().Properties().SetPortNum(99);
    Sm->MB.ComPort().Properties().SetBaudRate(19200);
    Sm->MB.ComPort().SetPortResolver([device](std::int32_t) { return device; });
    Sm->ch_IDC = {1, 1, 67, 255, 255};
    Sm->ch_DPV = 4;
    Sm->SetOn_SM_Check_Ver([this](TSensorModule& m, std::uint8_t, std::uint8_t, std::uint8_t) {
      m.SM_Set_Config_Ver_Status(VerStatus);
    });
    Sm->SetOn_SM_Read_All([this](TSensorModule&) { Events.push_back("ReadAll"); });
    Sm->SetOn_SM_Write_ROM([this](TSensorModule&) { Events.push_back("WriteROM"); });
    Sm->SetOn_SM_Write_AS_Data([this](TSensorModule&) { Events.push_back("WriteAS"); });
    Sm->SetOn_SM_Osc_Read([this](TSensorModule&) { ++Frames; });
    Sm->SetOn_SM_Error([this](TSensorModule&, std::int32_t code) { Errors.push_back(code); });
  }

  // Takes what the simulator has logged so far (it runs with --verbose).
  void DrainLog() {
    while (auto line = Sim->ReadLine(20ms))
      Log.push_back(*line);
  }
  bool Logged(const std::string& text) const {
    return std::any_of(Log.begin(), Log.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // The requests of the log, in order, with the time they arrived at.
  struct TRequest {
    double At;
    std::string Hex;
  };
  std::vector<TRequest> Requests() const {
    std::vector<TRequest> r;
    for (const std::string& l : Log) {
      const std::size_t arrow = l.find("<- ");
      if (arrow != std::string::npos)
        r.push_back({std::stod(l.substr(0, arrow)), l.substr(arrow + 3)});
    }
    return r;
  }

  // Runs the loop until the module is idle again; false when it is not within the limit.
  bool RunToIdle(TMillis limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto idle = [this] { return Sm->SM_Status() == st_SM_Idle; };
    while (!idle()) {
      const auto left = std::chrono::duration_cast<TMillis>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      try {
        Rt.RunUntil(idle, left);
      } catch (const EqeRS232_Error& e) {
        // The port's own failure; the module goes on to its error status.
        PortFailures.push_back(e.what());
      }
    }
    return true;
  }

  // The device's image with one parameter byte changed, as a user's edit.
  // One value changed, the checksum refreshed (stale: left as it was).
  Bytes Edited(bool staleChecksum = false) const {
    Bytes b = Original;
    b[624] = static_cast<std::uint8_t>(b[624] ^ 0x5A);
    if (!staleChecksum) {
      const std::uint16_t crc = RM_Image_CRC(TROMMemView(b.data(), ROM_MEM_SIZE));
      b[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
      b[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    return b;
  }
  void Write(const Bytes& image) {
    std::array<std::uint8_t, ROM_MEM_SIZE> page{};
    std::copy(image.begin(), image.end(), page.begin());
    Sm->SM_Write_ROM(page);
  }

  TTempDir Dir;
  TLoopRuntime Rt;
  test::TFakePcsView View;
  test::TFakePasswordPrompt Prompt;
  std::unique_ptr<TSim> Sim;
  std::unique_ptr<TSensorModule> Sm;
  Bytes Original;
  std::int32_t VerStatus = 0;
  std::vector<std::string> Events;
  std::vector<std::int32_t> Errors;
  std::vector<std::string> PortFailures;
  std::vector<std::string> Log;
  int Frames = 0;
};

TEST_F(SensorE2E, ReadAllGivesTheDevicesMemoryByteForByte) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(20s));
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Vec(Sm->ROM), Original);
  EXPECT_EQ(Prompt.Asked, 0);
  EXPECT_TRUE(View.HasLine("line3 Operation completed successfully"));
}

// Without a password the store goes through unasked; with one, the right answer stores
// and a wrong or cancelled one ends in error 7 with the device's memory as it was; an
// image whose checksum is stale is refused by the device (error 2). Either way the next
// operation works: after a refusal the module restarted the device.
TEST_F(SensorE2E, WriteWithAndWithoutThePassword) {
  struct TCase {
    const char* Name;
    std::vector<std::string> SimArgs;
    std::deque<std::optional<std::string>> Answers;
    bool StaleChecksum;
    std::int32_t Error; // SM_ERR_NONE: stored
  };
  const std::vector<TCase> cases{
      {"no password", {}, {}, false, SM_ERR_NONE},
      {"right password", {"--password", "Ab12"}, {"Ab12"}, false, SM_ERR_NONE},
      {"wrong password", {"--password", "Ab12"}, {"ab12"}, false, SM_ERR_AUTH},
      {"cancelled", {"--password", "Ab12"}, {std::nullopt}, false, SM_ERR_AUTH},
      {"stale checksum", {}, {}, true, SM_ERR_TRANSMISSION},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Events.clear();
    Errors.clear();
    Sm.reset();
    if (Sim)
      Sim->Stop();
    Prompt.Asked = 0;
    Prompt.Answers = c.Answers;
    fs::remove(Memory());
    ASSERT_NO_FATAL_FAILURE(StartSim(c.SimArgs));
    const Bytes edited = Edited(c.StaleChecksum);
    Write(edited);
    ASSERT_TRUE(RunToIdle(20s));
    EXPECT_EQ(Prompt.Asked, c.SimArgs.empty() ? 0 : 1);
    if (c.Error == SM_ERR_NONE) {
      EXPECT_EQ(Events, std::vector<std::string>{"WriteROM"});
      EXPECT_TRUE(Errors.empty());
      EXPECT_EQ(FileBytes(Memory()), edited);
    } else {
      EXPECT_TRUE(Events.empty());
      EXPECT_EQ(Errors, std::vector<std::int32_t>{c.Error});
      EXPECT_EQ(FileBytes(Memory()), Original);
      Errors.clear();
      Sm->SM_Read_All();
      ASSERT_TRUE(RunToIdle(20s));
      EXPECT_TRUE(Errors.empty());
      EXPECT_EQ(Vec(Sm->ROM), Original);
    }
  }
}

TEST_F(SensorE2E, ADeviceTenSecondsLateIsWaitedForWithTheCountdown) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--late-start", "10"}));
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(40s));
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Vec(Sm->ROM), Original);
  for (const char* line : {"line1 Reconnect device... 30 sec", "line1 Reconnect device... 29 sec",
                           "line1 Reconnect device... 25 sec"})
    EXPECT_TRUE(View.HasLine(line)) << line;
  EXPECT_FALSE(View.HasLine("line1 Reconnect device... 10 sec"));
}

// A line with no device on it (the simulator never answers within the run) is waited
// for the full 30 seconds; a port that does not exist fails at once. Both are error 1.
TEST_F(SensorE2E, NoDeviceAtAllFailsWithError1) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--late-start", "120"}));
  const auto start = std::chrono::steady_clock::now();
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(50s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(Errors, std::vector<std::int32_t>{SM_ERR_CONNECT});
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(View.HasLine("line1 Reconnect device... 0 sec"));
  EXPECT_EQ(View.Lines[1], "Connect device...Error");

  Errors.clear();
  MakeModule(Dir.Path() / "no-such-device");
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(5s));
  EXPECT_EQ(Errors, std::vector<std::int32_t>{SM_ERR_CONNECT});
}

// A device whose layout the owner rates "read only": the read goes through, everything
// that changes the device is refused with 6 and changes nothing.
TEST_F(SensorE2E, VersionStatus1ReadsButRefusesChanges) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  VerStatus = 1;
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(20s));
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_TRUE(Errors.empty());

  const std::vector<std::pair<const char*, std::function<void()>>> refused{
      {"write", [this] { Write(Edited()); }},
      {"oscilloscope", [this] { Sm->SM_Osc_Start(); }},
      {"AS data", [this] { Sm->SM_Write_AS_Data({}); }},
  };
  for (const auto& [name, start] : refused) {
    SCOPED_TRACE(name);
    Events.clear();
    Errors.clear();
    start();
    ASSERT_TRUE(RunToIdle(20s));
    EXPECT_EQ(Errors, std::vector<std::int32_t>{SM_ERR_VERSION});
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Frames, 0);
  }
  EXPECT_EQ(FileBytes(Memory()), Original);
}

TEST_F(SensorE2E, Stream20FramesThenStopRestoresTheBaudRate) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  Sm->SM_Osc_Start();
  ASSERT_TRUE(Rt.RunUntil([this] { return Frames >= 20 || !Errors.empty(); }, 30s));
  ASSERT_TRUE(Errors.empty());
  EXPECT_EQ(Sm->SM_Osc_Meas_Data().ADC.Size, 200);
  Sm->SM_Osc_Stop();
  EXPECT_EQ(Sm->SM_Status(), st_SM_Idle);
  EXPECT_EQ(Sm->MB.ComPort().Properties().BaudRate(), 19200u);

  // The device keeps 57600 for three quiet seconds; the next read waits for it at 19200.
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(40s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_EQ(Vec(Sm->ROM), Original);
}

// Killed after the device acknowledged the first page and before the store command:
// the memory is the old image byte for byte, the failure is reported, and a device
// that comes back takes the next write.
TEST_F(SensorE2E, TheSimulatorKilledDuringAWriteKeepsTheOldMemory) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--verbose"}));
  const Bytes edited = Edited();
  Write(edited);
  const std::string firstPageAck = "-> 01 10 1F 40 00 20 ";
  ASSERT_TRUE(Rt.RunUntil(
      [&] {
        DrainLog();
        return Logged(firstPageAck);
      },
      30s));
  ASSERT_FALSE(Logged("<- 01 06 00 07 01 00 ")); // no store yet
  Sim->Stop(SIGKILL);
  ASSERT_TRUE(RunToIdle(50s));
  EXPECT_EQ(Errors, std::vector<std::int32_t>{SM_ERR_TRANSMISSION});
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(View.HasLine("line3 Operation failed"));
  EXPECT_EQ(FileBytes(Memory()), Original);

  Errors.clear();
  Sm.reset();
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  EXPECT_EQ(Original, FileBytes(Memory()));
  Write(edited);
  ASSERT_TRUE(RunToIdle(20s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Events, std::vector<std::string>{"WriteROM"});
  EXPECT_EQ(FileBytes(Memory()), edited);
}

// What goes on the line for the two store operations, request by request: the store
// command, then at least a second of silence for the device to store, then the check.
TEST_F(SensorE2E, TheStoreSequencesOnTheWire) {
  const std::string readControl = "01 03 00 00 00 10 ", readExt = "01 03 00 C8 00 30 ",
                    config = "01 06 00 07 03 00 ", auth = "01 10 00 07 00 03 06 ",
                    restart = "01 06 00 07 02 00 ";
  std::vector<std::string> rom{readControl, readControl, readExt,    config,
                               readControl, auth,        readControl};
  for (int p = 0; p < 16; ++p) {
    char page[32];
    std::snprintf(page, sizeof page, "01 10 %02X %02X 00 20 40 ", (8000 + 32 * p) >> 8,
                  (8000 + 32 * p) & 0xFF);
    rom.push_back(page);
  }
  const std::string storeROM = "01 06 00 07 01 00 ", storeAS = "01 06 00 07 09 00 ";
  rom.insert(rom.end(), {storeROM, readControl, restart});
  const std::vector<std::string> as{readControl, readControl, readExt,     config,
                                    readControl, auth,        readControl, "01 10 01 18 00 08 10 ",
                                    storeAS,     readControl, readControl, readExt,
                                    restart};

  ASSERT_NO_FATAL_FAILURE(StartSim({"--verbose"}));
  for (const bool asData : {false, true}) {
    SCOPED_TRACE(asData ? "accelerometer data" : "configuration");
    Log.clear();
    Events.clear();
    if (asData)
      Sm->SM_Write_AS_Data(AS_Data_Block({0.01, -0.02, 0.03, 1.5}));
    else
      Write(Edited());
    ASSERT_TRUE(RunToIdle(20s));
    EXPECT_TRUE(Errors.empty());
    ASSERT_EQ(Events.size(), 1u);
    DrainLog();
    const std::vector<TRequest> got = Requests();
    const std::vector<std::string>& want = asData ? as : rom;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].Hex.substr(0, want[i].size()), want[i]) << "request " << i;
      // The one-second wait: nothing on the line between the store and its check.
      if (want[i] == storeROM || want[i] == storeAS) {
        EXPECT_GE(got[i + 1].At - got[i].At, 1.0) << "request " << i;
      }
    }
  }
}

// Stray bytes before a third of the replies, half of them beginning with the slave's
// address as a misframed reply would: the master finds each reply behind them.
TEST_F(SensorE2E, AReadThroughStrayBytesIsWhole) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--garbage-rate", "0.33", "--seed", "7", "--verbose"}));
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(30s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_EQ(Vec(Sm->ROM), Original);
  DrainLog();
  EXPECT_TRUE(Logged("stray bytes first"));
  // Every request was answered at the first attempt: 25 requests, none repeated.
  EXPECT_EQ(Requests().size(), 25u);
}

// A device at 1200 baud with the line's real timing: a connect exchange alone takes
// about 0.4 s there, four times the connect step's own time-out.
TEST_F(SensorE2E, ASlowLineAt1200BaudIsReadWithRealTiming) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--baud", "1200", "--wire-time"}));
  Sm->MB.ComPort().Properties().SetBaudRate(1200);
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(80s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_EQ(Vec(Sm->ROM), Original);
  EXPECT_EQ(Sm->MB.ComPort().Properties().BaudRate(), 1200u);

  // qorctl likewise, as a user runs it.
  Sm.reset();
  const fs::path read = Dir.Path() / "read.data";
  const TRunResult r =
      RunProgram({QORCTL, "read", "-o", read.string(), "--port", "COM99", "--baud", "1200"},
                 {{"QOR_CONFIG_DIR", Dir.Path().string()}}, 80s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(read), Original);
}

// The device's line speed follows its configuration: a stored Int_UART_Baudrate of 48
// makes it talk at 4800 from the restart that ends the write on.
TEST_F(SensorE2E, AStoredLineSpeedTakesEffectAtTheRestart) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--verbose"}));
  Bytes image = Original;
  image[562] = 48; // Int_UART_Baudrate, little-endian, x 100
  image[563] = 0;
  const std::uint16_t crc = RM_Image_CRC(TROMMemView(image.data(), ROM_MEM_SIZE));
  image[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
  image[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
  Write(image);
  ASSERT_TRUE(RunToIdle(20s));
  EXPECT_TRUE(Errors.empty());
  DrainLog();
  EXPECT_TRUE(Logged("line at 4800 baud, address 1"));

  Events.clear();
  Sm->MB.ComPort().Properties().SetBaudRate(4800);
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(20s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
  EXPECT_EQ(Vec(Sm->ROM), image);
}

TEST_F(SensorE2E, A204DeviceIsReadAndConverted) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--layout", "2.04"}));
  ASSERT_EQ(Original[1020], 0x02);
  ASSERT_EQ(Original[1021], 0x04);
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(20s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Vec(Sm->ROM), Original);

  T_ROM_Module rom;
  rom.RM_Load_To_ROMMem(Sm->ROM);
  float before = 0;
  ASSERT_TRUE(rom.RM_Get_Float_Value("Calc_Dist_Min", before));
  ASSERT_TRUE(rom.RM_Convert());
  EXPECT_EQ(rom.RM_ROMMem()[1020], 0x02);
  EXPECT_EQ(rom.RM_ROMMem()[1021], 0x10);
  // A parameter both layouts share keeps its value.
  float after = 0;
  ASSERT_TRUE(rom.RM_Get_Float_Value("Calc_Dist_Min", after));
  EXPECT_EQ(after, before);
}

// qorctl as a user runs it from a shell, with the simulator's COM name and the same
// configuration folder: read, write with the password, then a wrong password.
TEST_F(SensorE2E, QorctlReadsAndWritesTheSimulatorFromAShell) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--password", "Ab12"}));
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path read = Dir.Path() / "read.data";
  TRunResult r = RunProgram({QORCTL, "read", "-o", read.string(), "--port", "COM99"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(read), Original);
  EXPECT_NE(r.Err.find("Operation completed successfully"), std::string::npos) << r.Err;

  // An edited copy, with its checksum made good by the data-file module.
  T_ROM_Module rom;
  ASSERT_TRUE(rom.RM_Load_ROM_From_File(read.string()));
  float v = 0;
  ASSERT_TRUE(rom.RM_Get_Float_Value("Calc_Dist_Min", v));
  ASSERT_TRUE(rom.RM_Set_Float_Value("Calc_Dist_Min", v + 1));
  const fs::path edited = Dir.Path() / "edited.data";
  ASSERT_TRUE(rom.RM_Save_ROM_To_File(edited.string()));

  r = RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--password", "Ab12"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), FileBytes(edited));
  const Bytes stored = FileBytes(Memory());

  r = RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--password", "nope"}, env);
  EXPECT_EQ(r.Status, 5);
  EXPECT_NE(r.Err.find("qorctl: the sensor refused the password\n"), std::string::npos) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), stored);

  // A 2.04 file would lose the 2.10 sensor's newer parameters: refused before anything
  // is sent.
  const fs::path old = Dir.Path() / "old.data";
  ASSERT_EQ(RunProgram({QORCTL, "new", "--layout", "2.04", "-o", old.string()}, env).Status, 0);
  r = RunProgram({QORCTL, "write", old.string(), "--port", "COM99", "--password", "Ab12"}, env);
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("has layout 02.04 but the sensor holds 02.10"), std::string::npos) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), stored);
}

// The password never leaves the programs: two writes with --trace and --stats, one
// with --password-file and one with --password, leave its bytes (as text or as hex) in
// no trace, no output of qorctl and not in the simulator's log, which show the masked
// frames instead; each way of giving it says once what it risks.
TEST_F(SensorE2E, ThePasswordIsInNoTraceNoLogAndNoOutput) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--password", "Secret1", "--verbose"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path base = Dir.Path() / "base.data", edited = Dir.Path() / "edited.data";
  fs::copy_file(Memory(), base);
  ASSERT_EQ(
      RunProgram({QORCTL, "set", base.string(), "Calc_Dist_Min=321", "-o", edited.string()}, env)
          .Status,
      0);
  const fs::path secret = Dir.Path() / "secret.txt";
  std::ofstream(secret) << "Secret1\n";
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const fs::path trace1 = Dir.Path() / "file.trace", trace2 = Dir.Path() / "arg.trace";
  const TRunResult byFile =
      RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--password-file",
                  secret.string(), "--trace", trace1.string(), "--stats"},
                 env, 60s);
  ASSERT_EQ(byFile.Status, 0) << byFile.Err;
  EXPECT_NE(byFile.Err.find("qorctl: warning: the password file " + secret.string() +
                            " can be read by other users (permissions 0644)"),
            std::string::npos)
      << byFile.Err;
  const TRunResult byArg =
      RunProgram({QORCTL, "write", base.string(), "--port", "COM99", "--password", "Secret1",
                  "--trace", trace2.string(), "--stats"},
                 env, 60s);
  ASSERT_EQ(byArg.Status, 0) << byArg.Err;
  EXPECT_EQ(FileBytes(Memory()), FileBytes(base));
  const std::string warning = "can be seen by every user of this machine";
  const std::size_t first = byArg.Err.find(warning);
  EXPECT_NE(first, std::string::npos) << byArg.Err;
  EXPECT_EQ(byArg.Err.find(warning, first + 1), std::string::npos) << byArg.Err;
  EXPECT_EQ(byFile.Err.find(warning), std::string::npos) << byFile.Err;
  // A private file is read without a word.
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const TRunResult quiet = RunProgram(
      {QORCTL, "write", edited.string(), "--port", "COM99", "--password-file", secret.string()},
      env, 60s);
  ASSERT_EQ(quiet.Status, 0) << quiet.Err;
  EXPECT_EQ(quiet.Err.find("warning"), std::string::npos) << quiet.Err;

  const std::string log = Sim->Stop().Out;
  auto text = [](const fs::path& p) {
    const Bytes b = FileBytes(p);
    return std::string(b.begin(), b.end());
  };
  const std::vector<std::pair<std::string, std::string>> places{
      {"trace with the file", text(trace1)},
      {"trace with the option", text(trace2)},
      {"simulator log", log},
      {"qorctl output", byFile.Out + byArg.Out},
      {"qorctl errors", byFile.Err + byArg.Err + quiet.Err}};
  for (const auto& [name, content] : places) {
    SCOPED_TRACE(name);
    EXPECT_EQ(content.find("Secret1"), std::string::npos);
    EXPECT_EQ(content.find("53 65 63 72 65 74 31"), std::string::npos);
  }
  // The password write is there, masked to its length.
  std::string masked = "01 10 00 E8 00 10 20";
  for (int i = 0; i < 34; ++i)
    masked += " **";
  EXPECT_NE(text(trace1).find("\tsent\t" + masked + "\n"), std::string::npos) << text(trace1);
  EXPECT_NE(log.find("<- " + masked + "\n"), std::string::npos) << log;
}

// qorctl's --stats line of a run whose line was sound: no bad reply of any kind, and no
// repetition but for a time-out. A reply misread (cut at a gap between its pieces, an
// echo taken for it) shows as a bad reply; a wait too short for the line times out on
// nearly every request. A loaded machine may still delay one answer past its wait, so
// a rare time-out is not taken for either.
void ExpectCleanLine(const std::string& err) {
  const std::regex counts(R"(requests (\d+), retries (\d+), time-outs (\d+), CRC errors 0, )"
                          R"(exception replies 0, other bad replies 0)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(err, m, counts)) << err;
  const int requests = std::stoi(m[1]), retries = std::stoi(m[2]), timeouts = std::stoi(m[3]);
  EXPECT_EQ(retries, timeouts) << err;
  EXPECT_LE(timeouts * 10, requests) << err;
}

// A two-wire converter that hears its own transmitter: with --echo on qorctl reads and
// writes through the echo (the write is what failed without it), auto finds the echo
// and says so; against a line without echo --echo on is refused at once with the reason,
// as is the RS-485 mode on a pseudo-terminal.
TEST_F(SensorE2E, QorctlThroughAnEchoingLine) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--echo", "--password", "Ab12"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path read = Dir.Path() / "read.data", edited = Dir.Path() / "edited.data";
  TRunResult r =
      RunProgram({QORCTL, "read", "-o", read.string(), "--port", "COM99", "--echo", "on"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(read), Original);
  ASSERT_EQ(
      RunProgram({QORCTL, "set", read.string(), "Calc_Dist_Min=321", "-o", edited.string()}, env)
          .Status,
      0);
  const std::map<std::string, std::string> withPassword{{"QOR_CONFIG_DIR", Dir.Path().string()},
                                                        {"QOR_PASSWORD", "Ab12"}};
  r = RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--echo", "on", "--stats"},
                 withPassword, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), FileBytes(edited));
  ExpectCleanLine(r.Err);
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--echo", "auto"}, env, 20s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: the line echoes every request; the echoes are skipped (--echo "
                       "auto)\n"),
            std::string::npos)
      << r.Err;
  Sim->Stop();

  // The same sensor without the echo.
  Sim = std::make_unique<TSim>(
      std::vector<std::string>{"--com", "99", "--memory", Memory().string()}, Dir.Path());
  ASSERT_TRUE(Sim->Ready());
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--echo", "on"}, env, 20s);
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find("failed: the line does not echo"), std::string::npos) << r.Err;
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--echo", "auto"}, env, 20s);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err.find("echoes"), std::string::npos) << r.Err;
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--rs485", "2,2"}, env, 20s);
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find("cannot be put into RS-485 mode: Inappropriate ioctl for device"),
            std::string::npos)
      << r.Err;
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--echo", "yes"}, env, 20s);
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("--echo: yes is not on, off or auto"), std::string::npos) << r.Err;
}

// A USB adapter's latency timer (16 ms with jitter, at the wire's pace) and a reply in
// pieces: the configuration read is byte-exact either way, without a repetition.
TEST_F(SensorE2E, QorctlReadsThroughLatencyAndPiecesByteForByte) {
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"--wire-time", "--latency-ms", "16", "--jitter-ms", "16"},
        std::vector<std::string>{"--split", "--seed", "3"}}) {
    SCOPED_TRACE(line[0]);
    ASSERT_NO_FATAL_FAILURE(StartSim(line));
    Sm.reset();
    const fs::path read = Dir.Path() / "read.data";
    const TRunResult r =
        RunProgram({QORCTL, "read", "-o", read.string(), "--port", "COM99", "--stats"}, env, 60s);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(FileBytes(read), Original);
    ExpectCleanLine(r.Err);
    Sim->Stop();
    fs::remove(Memory());
  }
}

// qorctl's failures as a script sees them: no answer within a short wait, a store the
// sensor refuses; and status as the simulator is configured.
TEST_F(SensorE2E, QorctlSaysWhatFailedAndWhoTheSensorIs) {
  ASSERT_NO_FATAL_FAILURE(
      StartSim({"--fail-command", "1:5", "--serial", "QOR-E2E-17", "--level", "1234"}));
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  TRunResult r = RunProgram({QORCTL, "status", "--port", "COM99", "--json"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  for (const char* field : {"\"serial_number\": \"QOR-E2E-17\"", "\"layout\": \"02.10\"",
                            "\"level\": 1234,", "\"status\": 1,", "\"error\": 0,"})
    EXPECT_NE(r.Out.find(field), std::string::npos) << field << r.Out;
  EXPECT_NE(r.Err.find("Sensor: COM99 (" + Sim->Device() + "), 19200 8N1, address 1\n"),
            std::string::npos)
      << r.Err;

  const fs::path edited = Dir.Path() / "edited.data";
  {
    std::ofstream out(edited, std::ios::binary);
    const Bytes b = Edited();
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  r = RunProgram({QORCTL, "write", edited.string(), "--port", "com99"}, env);
  EXPECT_EQ(r.Status, 5);
  EXPECT_NE(r.Err.find("qorctl: the sensor refused to store the configuration (its error 5)"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(FileBytes(Memory()), Original);

  // Nobody at address 9: a two-second wait, and the message names what was tried.
  const auto start = std::chrono::steady_clock::now();
  r = RunProgram({QORCTL, "read", "-o", (Dir.Path() / "none.data").string(), "--port", "99",
                  "--addr", "9", "--wait", "2"},
                 env, 30s);
  EXPECT_EQ(r.Status, 4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_NE(r.Err.find("qorctl: no answer from a sensor on COM99 (" + Sim->Device() +
                       "), 19200 8N1, address 9; check the port"),
            std::string::npos)
      << r.Err;
  EXPECT_FALSE(fs::exists(Dir.Path() / "none.data"));
}

// write --dry-run lists what would change and leaves the sensor alone; --backup saves
// the sensor's memory before the write; --verify reads it back. A store the sensor
// refuses is never reported as verified, and the backup is still there.
TEST_F(SensorE2E, QorctlWritesSafelyWithBackupDryRunAndVerify) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--serial", "QOR-E2E/9"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path base = Dir.Path() / "base.data", edited = Dir.Path() / "edited.data";
  fs::copy_file(Memory(), base);
  ASSERT_EQ(RunProgram({QORCTL, "set", base.string(), "Calc_Dist_Min=321", "Calc_Dist_Max=1234",
                        "-o", edited.string()},
                       env)
                .Status,
            0);
  const TRunResult diff = RunProgram({QORCTL, "diff", base.string(), edited.string()}, env);
  ASSERT_EQ(std::count(diff.Out.begin(), diff.Out.end(), '\n'), 2) << diff.Out;

  TRunResult r =
      RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--dry-run"}, env, 60s);
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_EQ(r.Out, diff.Out);
  EXPECT_NE(r.Err.find("dry run: 2 parameters would change; nothing was written"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(FileBytes(Memory()), Original);

  const fs::path backups = Dir.Path() / "backups";
  auto backupFiles = [&] {
    std::vector<fs::path> files;
    if (fs::exists(backups))
      for (const auto& e : fs::directory_iterator(backups))
        files.push_back(e.path());
    return files;
  };
  r = RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--backup", backups.string(),
                  "--verify"},
                 env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("verified: every parameter"), std::string::npos) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), FileBytes(edited));
  std::vector<fs::path> files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_TRUE(name.starts_with("QOR-E2E_9-") && name.ends_with(".data")) << name;
  EXPECT_EQ(FileBytes(files[0]), Original);

  // The store refused: exit 5, nothing verified, the memory and its backup as before.
  Sim->Stop();
  fs::remove_all(backups);
  const Bytes stored = FileBytes(Memory());
  ASSERT_NO_FATAL_FAILURE(StartSim({"--fail-command", "1:5"}));
  Sm.reset();
  r = RunProgram(
      {QORCTL, "write", base.string(), "--port", "COM99", "--backup", backups.string(), "--verify"},
      env, 60s);
  EXPECT_EQ(r.Status, 5) << r.Err;
  EXPECT_EQ(r.Err.find("verified"), std::string::npos) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), stored);
  files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(FileBytes(files[0]), stored);
}

// osc streams until Ctrl+C: to stdout, rows arrive while it runs; to a CSV file, the
// frames so far are kept in a whole file under its name.
TEST_F(SensorE2E, QorctlOscStreamsUntilCtrlC) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  {
    TProcess p({QORCTL, "osc", "--port", "COM99"}, env);
    std::vector<std::string> rows;
    for (int i = 0; i < 4; ++i) {
      const auto line = p.ReadLine(30s);
      ASSERT_TRUE(line) << "row " << i;
      rows.push_back(*line);
    }
    EXPECT_TRUE(rows[0].starts_with("frame,elapsed_ms,"));
    EXPECT_TRUE(rows[3].starts_with("2,"));
    const TRunResult r = p.Stop(SIGINT);
    EXPECT_EQ(r.Status, 130) << r.Err;
    EXPECT_NE(r.Err.find(" frames received, none lost\n"), std::string::npos) << r.Err;
  }
  const fs::path csv = Dir.Path() / "frames.csv";
  TProcess p({QORCTL, "osc", "--port", "COM99", "--csv", csv.string()}, env);
  // The rows grow in a temporary file beside the target; stop after a few.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::size_t seen = 0;
  while (seen < 5 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fs::exists(csv));
    for (const auto& e : fs::directory_iterator(Dir.Path()))
      if (e.path().filename().string().starts_with(".frames.csv.tmp")) {
        const std::string text = test::ReadText(e.path());
        seen = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      }
  }
  ASSERT_GE(seen, 5u);
  const TRunResult r = p.Stop(SIGINT);
  EXPECT_EQ(r.Status, 130) << r.Err;
  std::ifstream in(csv);
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);)
    rows.push_back(l);
  ASSERT_GE(rows.size(), 5u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(rows[i].starts_with(std::to_string(i - 1) + ",")) << i;
    EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','),
              std::count(rows[0].begin(), rows[0].end(), ','));
  }
  EXPECT_NE(
      r.Err.find("qorctl: " + std::to_string(rows.size() - 1) + " frames received, none lost\n"),
      std::string::npos)
      << r.Err;
  for (const auto& e : fs::directory_iterator(Dir.Path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".frames.csv.tmp"));
}

// SIGTERM (timeout, kill) ends a stream as Ctrl+C does: the CSV and the recording are
// both whole under their names with every frame that arrived, the sensor is returned to
// normal, and the exit status is 143.
TEST_F(SensorE2E, QorctlOscEndsCleanlyOnSIGTERM) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--verbose"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path csv = Dir.Path() / "a.csv", rec = Dir.Path() / "a.qrec";
  TProcess p({QORCTL, "osc", "--port", "COM99", "--csv", csv.string(), "--record", rec.string()},
             env);
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::size_t frames = 0;
  while (frames < 4 && std::chrono::steady_clock::now() < end) {
    DrainLog();
    frames = static_cast<std::size_t>(std::count_if(Log.begin(), Log.end(), [](const auto& l) {
      return l.find("<- 01 64") != std::string::npos;
    }));
  }
  ASSERT_GE(frames, 4u);
  const TRunResult r = p.Stop(SIGTERM);
  EXPECT_EQ(r.Status, 143) << r.Err;
  std::ifstream in(csv);
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);)
    rows.push_back(l);
  ASSERT_GE(rows.size(), 4u);
  TOscRecording recording;
  const TOscRecError e = LoadOscRecording(rec, recording);
  ASSERT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_EQ(recording.Frames.size(), rows.size() - 1);
  for (const auto& f : fs::directory_iterator(Dir.Path()))
    EXPECT_FALSE(f.path().filename().string().starts_with(".")) << f.path();
  EXPECT_NE(r.Err.find("qorctl: the sensor was returned to normal operation\n"), std::string::npos)
      << r.Err;
  DrainLog();
  EXPECT_TRUE(Logged("<- 01 06 00 07 02 00")) << "no restart on the line";
}

// Ctrl+C in the middle of a write: nothing is stored, and the sensor is not left in its
// configuration state: status right after it shows it working normally.
TEST_F(SensorE2E, QorctlCancelledMidWriteLeavesTheSensorNormal) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--verbose"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path edited = Dir.Path() / "edited.data";
  {
    std::ofstream out(edited, std::ios::binary);
    const Bytes b = Edited();
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // On the 100 ms steps, so that the pages are still going out when the signal comes.
  TProcess p({QORCTL, "write", edited.string(), "--port", "COM99", "--pace", "timer"}, env);
  // The first page on the line (function 16 at register 8000).
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!Logged("<- 01 10 1F 40") && std::chrono::steady_clock::now() < end)
    DrainLog();
  ASSERT_TRUE(Logged("<- 01 10 1F 40"));
  const TRunResult r = p.Stop(SIGINT);
  EXPECT_EQ(r.Status, 130) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: cancelled by the user\n"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: the sensor was returned to normal operation\n"), std::string::npos)
      << r.Err;
  EXPECT_EQ(FileBytes(Memory()), Original);
  const TRunResult status = RunProgram({QORCTL, "status", "--port", "COM99", "--json"}, env);
  ASSERT_EQ(status.Status, 0) << status.Err;
  EXPECT_NE(status.Out.find("\"status\": 1,"), std::string::npos) << status.Out;
}

// A file with another address and rate: the write says where the sensor will answer
// before it starts, and --verify reads it back there.
TEST_F(SensorE2E, QorctlWriteAnnouncesANewAddressAndVerifiesThere) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path moved = Dir.Path() / "moved.data";
  ASSERT_EQ(RunProgram({QORCTL, "set", Memory().string(), "Int_MB_Address=38",
                        "Int_UART_Baudrate=96", "-o", moved.string()},
                       env)
                .Status,
            0);
  TRunResult r =
      RunProgram({QORCTL, "write", moved.string(), "--port", "COM99", "--verify"}, env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::size_t said = r.Err.find(
      "qorctl: after the write the sensor will answer at address 38, 9600 baud (now address 1, "
      "19200 baud)\n");
  EXPECT_NE(said, std::string::npos) << r.Err;
  EXPECT_LT(said, r.Err.find("Write configuration")) << r.Err;
  EXPECT_NE(r.Err.find("verified: every parameter"), std::string::npos) << r.Err;
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--addr", "38", "--baud", "9600"}, env);
  EXPECT_EQ(r.Status, 0) << r.Err;
}

// qorctl's line trace against the simulator's own log, with lost requests and spoilt
// replies drawn from a fixed seed: each lost request is one time-out, each spoilt reply
// one CRC error, and every frame in the trace is the very frame on the line.
TEST_F(SensorE2E, QorctlTraceCountsTheInjectedFaults) {
  ASSERT_NO_FATAL_FAILURE(
      StartSim({"--drop-rate", "0.15", "--corrupt-rate", "0.15", "--seed", "2", "--verbose"}));
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path read = Dir.Path() / "read.data";
  const fs::path trace = Dir.Path() / "line.trace";
  const TRunResult r = RunProgram({QORCTL, "read", "-o", read.string(), "--port", "COM99",
                                   "--trace", trace.string(), "--stats"},
                                  env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(read), Original);
  DrainLog();

  // The simulator's side: what it received, what it sent and what it did to them.
  std::vector<std::string> received, sent;
  std::size_t dropped = 0, corrupted = 0;
  auto hexOf = [](const std::string& line, std::size_t arrow) {
    const std::string rest = line.substr(arrow + 3);
    return rest.substr(0, rest.find(" ("));
  };
  for (const std::string& l : Log) {
    if (const std::size_t a = l.find("<- "); a != std::string::npos) {
      received.push_back(hexOf(l, a));
      dropped += l.find("dropped: not answered") != std::string::npos;
    } else if (const std::size_t b = l.find("-> "); b != std::string::npos) {
      sent.push_back(hexOf(l, b));
      corrupted += l.find("CRC corrupted") != std::string::npos;
    }
  }
  // The seed gives both faults, and never three in a row for one request.
  ASSERT_GT(dropped, 0u);
  ASSERT_GT(corrupted, 0u);

  // The trace's side.
  const Bytes raw = FileBytes(trace);
  std::istringstream in(std::string(raw.begin(), raw.end()));
  std::vector<std::string> tx, rx;
  std::map<std::string, std::string> summary;
  std::size_t timeouts = 0, crcErrors = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');)
      f.push_back(x);
    if (line.starts_with("# ") && f.size() == 2)
      summary[f[0].substr(2)] = f[1];
    if (line.starts_with('#') || f.size() < 5)
      continue;
    const std::string bytes = f.size() > 5 ? f[5] : "";
    if (f[1] == "TX")
      tx.push_back(bytes);
    else if (f[4] == "stray") // a misframed start dropped on the way to the reply
      continue;
    else if (f[4] == "time-out")
      ++timeouts;
    else
      rx.push_back(bytes);
    crcErrors += f[4] == "crc-error";
  }
  EXPECT_EQ(tx, received);
  EXPECT_EQ(rx, sent);
  EXPECT_EQ(timeouts, dropped);
  EXPECT_EQ(crcErrors, corrupted);
  // The read's 25 and the read of the control block that shows the restart was taken.
  EXPECT_EQ(summary["requests"], "26");
  EXPECT_EQ(summary["retries"], std::to_string(dropped + corrupted));
  EXPECT_EQ(summary["time-outs"], std::to_string(dropped));
  EXPECT_EQ(summary["crc-errors"], std::to_string(corrupted));
  EXPECT_EQ(summary["exceptions"], "0");
  EXPECT_EQ(summary["round-trips"], std::to_string(sent.size()));
  // The same counts on the terminal.
  EXPECT_NE(r.Err.find("Line statistics:\n  requests 26, retries " +
                       std::to_string(dropped + corrupted) + ", time-outs " +
                       std::to_string(dropped) + ", CRC errors " + std::to_string(corrupted) +
                       ", exception replies 0, other bad replies 0\n"),
            std::string::npos)
      << r.Err;
}

// A sensor that needs 30 ms between its reply and the next request: at the line's pace
// the first request that comes too soon goes unheard, its time-out puts the rest of the
// read on the 100 ms steps, and the read is whole; qorctl says so on the terminal. At
// the timer's pace nothing comes too soon.
TEST_F(SensorE2E, QorctlFallsBackToTheTimerForASensorThatNeedsAGap) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--min-gap-ms", "30", "--verbose"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path read = Dir.Path() / "read.data";
  auto busy = [this] {
    DrainLog();
    const auto n = std::count_if(Log.begin(), Log.end(), [](const std::string& l) {
      return l.find("busy: less than 30 ms after the last reply, ignored") != std::string::npos;
    });
    Log.clear();
    return n;
  };
  for (const char* pace : {"line", "timer"}) {
    SCOPED_TRACE(pace);
    fs::remove(read);
    const TRunResult r = RunProgram(
        {QORCTL, "read", "-o", read.string(), "--port", "COM99", "--pace", pace, "--stats"}, env,
        60s);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(FileBytes(read), Original);
    const bool line = std::string(pace) == "line";
    EXPECT_EQ(busy(), line ? 1 : 0);
    EXPECT_EQ(r.Err.find("  pace: fell back from the line's pace to 100 ms steps after a "
                         "failed reply (1 time(s))\n") != std::string::npos,
              line)
        << r.Err;
  }
}

// A sensor slow to switch its line to the stream's rate (0.8 s): qorctl osc asks for its
// first frame until it answers, streams, and leaves it normal; a Stop once the sensor has
// taken the oscilloscope start closes without a restart (at the normal rate the sensor
// would not hear it).
TEST_F(SensorE2E, ASensorSlowToSwitchToTheStreamStillStreams) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--osc-switch-ms", "800", "--verbose"}));
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const TRunResult r = RunProgram({QORCTL, "osc", "--port", "COM99", "--frames", "5"}, env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 6) << r.Out; // the header and 5 rows
  DrainLog();
  EXPECT_TRUE(Logged("switching to the oscilloscope's rate: not heard"));
  Log.clear();

  Sm->SM_Osc_Start_Frames();
  ASSERT_TRUE(Rt.RunUntil(
      [this] {
        DrainLog();
        return Logged("oscilloscope mode");
      },
      30s));
  // (The start may still be on its way back: the stop waits for it.)
  Sm->SM_Osc_Stop();
  ASSERT_TRUE(RunToIdle(10s));
  EXPECT_TRUE(Errors.empty());
  DrainLog();
  EXPECT_FALSE(Logged("<- 01 06 00 07 02 00"));
  // It leaves that mode by itself; the next read finds it normal.
  Sm->SM_Read_All();
  ASSERT_TRUE(RunToIdle(40s));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Events, std::vector<std::string>{"ReadAll"});
}

// Stray bytes before half of the replies: the read is whole, and --stats and the trace
// count every stray byte the simulator put on the line and the replies found behind them.
TEST_F(SensorE2E, QorctlCountsStrayBytesOnANoisyLine) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--garbage-rate", "0.5", "--seed", "11", "--verbose"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path read = Dir.Path() / "read.data", trace = Dir.Path() / "line.trace";
  const TRunResult r = RunProgram({QORCTL, "read", "-o", read.string(), "--port", "COM99",
                                   "--trace", trace.string(), "--stats"},
                                  env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(read), Original);
  DrainLog();
  std::size_t stray = 0, noisy = 0;
  for (const std::string& l : Log)
    if (const std::size_t at = l.find(" stray bytes first"); at != std::string::npos) {
      stray += static_cast<std::size_t>(l[at - 1] - '0');
      ++noisy;
    }
  ASSERT_GT(noisy, 3u);
  const Bytes raw = FileBytes(trace);
  const std::string text(raw.begin(), raw.end());
  EXPECT_NE(text.find("# stray-bytes\t" + std::to_string(stray) + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("# resyncs\t0\n"), std::string::npos) << text;
  EXPECT_NE(
      r.Err.find("  stray bytes dropped " + std::to_string(stray) + ", replies re-synchronised "),
      std::string::npos)
      << r.Err;
}

// An echo recorded from the simulator, replayed through it and recorded again gives the
// same frames, again and again in a loop, from a sensor with the recorded identity; and
// --from turns the recording into the rows the stream gave.
TEST_F(SensorE2E, ARecordingReplayedAndRecordedAgainGivesTheSameFrames) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--serial", "QOR-ECHO-7", "--level", "640"}));
  Sm.reset();
  const std::map<std::string, std::string> env{{"QOR_CONFIG_DIR", Dir.Path().string()}};
  const fs::path first = Dir.Path() / "first.qrec", live = Dir.Path() / "live.csv";
  TRunResult r = RunProgram({QORCTL, "osc", "--port", "COM99", "--frames", "12", "--record",
                             first.string(), "--csv", live.string()},
                            env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Sim->Stop().Status, 0);

  Sim = std::make_unique<TSim>(std::vector<std::string>{"--com", "99", "--replay", first.string()},
                               Dir.Path());
  ASSERT_TRUE(Sim->Ready()) << Sim->ReadyLine();
  r = RunProgram({QORCTL, "status", "--port", "COM99", "--json"}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\"serial_number\": \"QOR-ECHO-7\""), std::string::npos) << r.Out;
  const fs::path second = Dir.Path() / "second.qrec";
  r = RunProgram({QORCTL, "osc", "--port", "COM99", "--frames", "30", "--record", second.string()},
                 env, 60s);
  ASSERT_EQ(r.Status, 0) << r.Err;

  // Recorded until Ctrl+C: the frames so far, in a whole recording under its name.
  const fs::path third = Dir.Path() / "third.qrec";
  {
    TProcess p({QORCTL, "osc", "--port", "COM99", "--record", third.string()}, env);
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::uintmax_t size = 0;
    while (size < OSC_REC_HEADER_SIZE + 3 * OSC_REC_FRAME_SIZE &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(50ms);
      std::error_code ec;
      for (const auto& f : fs::directory_iterator(Dir.Path()))
        if (f.path().filename().string().starts_with(".third.qrec.tmp"))
          if (const std::uintmax_t n = f.file_size(ec); !ec)
            size = n;
    }
    const TRunResult stopped = p.Stop(SIGINT);
    EXPECT_EQ(stopped.Status, 130) << stopped.Err;
  }
  EXPECT_EQ(Sim->Stop().Status, 0);

  TOscRecording a, b;
  TOscRecError e = LoadOscRecording(first, a);
  ASSERT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  e = LoadOscRecording(second, b);
  ASSERT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  ASSERT_EQ(a.Frames.size(), 12u);
  ASSERT_EQ(b.Frames.size(), 30u);
  EXPECT_EQ(b.Header.Identity, a.Header.Identity);
  EXPECT_EQ(OscRecSerial(b.Header.Identity), "QOR-ECHO-7");
  for (std::size_t k = 0; k < b.Frames.size(); ++k)
    EXPECT_EQ(b.Frames[k].Payload, a.Frames[k % a.Frames.size()].Payload) << "frame " << k;
  TOscRecording c;
  e = LoadOscRecording(third, c);
  ASSERT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_GE(c.Frames.size(), 3u);
  for (std::size_t k = 0; k < c.Frames.size(); ++k)
    EXPECT_EQ(c.Frames[k].Payload, a.Frames[k % a.Frames.size()].Payload) << "frame " << k;

  const fs::path converted = Dir.Path() / "converted.csv";
  r = RunProgram({QORCTL, "osc", "--from", first.string(), "--csv", converted.string()}, env);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FileBytes(converted), FileBytes(live));
}

} // namespace
} // namespace qor::sim
