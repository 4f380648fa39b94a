// The sensor module and qorctl against the real qor-sensor-sim over its pseudo-terminal,
// on real time: every operation a field engineer runs, with the device answering,
// asking for a password, coming up late, missing, refusing a write to an old layout,
// streaming, or dying halfway. The simulator's memory file is the device's memory, so
// what the operations did (or did not do) is read back from it.
#include "ROM.h"
#include "fake_sensor_dialogs.h"
#include "loop_runtime.h"
#include "qeRS232.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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
  Bytes Edited() const {
    Bytes b = Original;
    b[624] = static_cast<std::uint8_t>(b[624] ^ 0x5A);
    return b;
  }
  void Write(const Bytes& image) {
    std::array<std::uint8_t, ROM_MEM_SIZE> page{};
    std::copy(image.begin(), image.end(), page.begin());
    Sm->SM_Write_ROM(page);
  }
  // The device stores the image with a fresh checksum: all else must be as written.
  static Bytes WithoutChecksum(Bytes b) {
    b.resize(ROM_MEM_SIZE - 2);
    return b;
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
// and a wrong or cancelled one ends in error 7 with the device's memory as it was.
TEST_F(SensorE2E, WriteWithAndWithoutThePassword) {
  struct TCase {
    const char* Name;
    std::vector<std::string> SimArgs;
    std::deque<std::optional<std::string>> Answers;
    bool Stored;
  };
  const std::vector<TCase> cases{
      {"no password", {}, {}, true},
      {"right password", {"--password", "Ab12"}, {"Ab12"}, true},
      {"wrong password", {"--password", "Ab12"}, {"ab12"}, false},
      {"cancelled", {"--password", "Ab12"}, {std::nullopt}, false},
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
    const Bytes edited = Edited();
    Write(edited);
    ASSERT_TRUE(RunToIdle(20s));
    EXPECT_EQ(Prompt.Asked, c.SimArgs.empty() ? 0 : 1);
    if (c.Stored) {
      EXPECT_EQ(Events, std::vector<std::string>{"WriteROM"});
      EXPECT_TRUE(Errors.empty());
      EXPECT_EQ(WithoutChecksum(FileBytes(Memory())), WithoutChecksum(edited));
    } else {
      EXPECT_TRUE(Events.empty());
      EXPECT_EQ(Errors, std::vector<std::int32_t>{SM_ERR_AUTH});
      EXPECT_EQ(FileBytes(Memory()), Original);
      // The module restarted the device after the refusal: the next operation works.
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

TEST_F(SensorE2E, TheSimulatorKilledDuringAWriteIsReportedAndNothingHangs) {
  ASSERT_NO_FATAL_FAILURE(StartSim({}));
  const Bytes edited = Edited();
  Write(edited);
  // Killed while the pages go out: the connect and configuration steps take the first
  // half second or so.
  Rt.RunUntil([] { return false; }, 900ms);
  ASSERT_NE(Sm->SM_Status(), st_SM_Idle);
  Sim->Stop(SIGKILL);
  ASSERT_TRUE(RunToIdle(50s));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0], SM_ERR_NONE);
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(View.HasLine("line3 Operation failed"));
  // The memory file is the old image or the new one, never a mixture.
  const Bytes now = FileBytes(Memory());
  EXPECT_TRUE(now == Original || WithoutChecksum(now) == WithoutChecksum(edited));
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
  EXPECT_EQ(WithoutChecksum(FileBytes(Memory())), WithoutChecksum(FileBytes(edited)));
  const Bytes stored = FileBytes(Memory());

  r = RunProgram({QORCTL, "write", edited.string(), "--port", "COM99", "--password", "nope"}, env);
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Err.find("error 7"), std::string::npos) << r.Err;
  EXPECT_EQ(FileBytes(Memory()), stored);
}

} // namespace
} // namespace qor::sim
