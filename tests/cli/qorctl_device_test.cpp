// qorctl's device commands in-process, over the scripted sensor on the manual clock:
// what reaches the device and the files, the progress lines, the password on the
// terminal, and the failures with their exit status and messages.
#include "ROM.h"
#include "fake_sensor.h"
#include "manual_runtime.h"
#include "qorctl.h"
#include "qorctl_device.h"
#include "util_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qor::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TResult {
  int Code;
  std::string Out, Err;
};

class QorCtlDevice : public ::testing::Test {
protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qorctl_dev_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    FDir = templ;
    Env.Runtime = &Rt;
    Env.RunUntil = [this](const std::function<bool()>& p, TMillis limit) {
      return Rt.AdvanceUntil(p, std::min(limit, TMillis(120s)), 5ms);
    };
    Env.MakePort = [this] { return std::make_unique<test::TFakeSerialPort>(Port); };
    Env.ResolvePort = [this](std::int32_t n) {
      Resolved.push_back(n);
      return fs::path("/dev/ttyFAKE" + std::to_string(n));
    };
    Env.SettingsFile = FDir / "Utility.reg";
    Env.In = &In;
    Env.WallClock = [] { return std::int64_t{1700000000}; };
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string P(const std::string& name) const { return (FDir / name).string(); }
  TResult Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = QorCtlRun(args, out, err, Env);
    return {code, out.str(), err.str()};
  }
  std::vector<std::uint8_t> Bytes(const std::string& name) const {
    std::ifstream in(P(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  template <std::size_t N>
  static std::vector<std::uint8_t> Vec(const std::array<std::uint8_t, N>& a) {
    return {a.begin(), a.end()};
  }

  fs::path FDir;
  TManualRuntime Rt;
  std::shared_ptr<test::TFakeSerialState> Port = std::make_shared<test::TFakeSerialState>();
  test::TFakeSensor Dev{Rt, Port};
  std::istringstream In;
  std::vector<std::int32_t> Resolved;
  TDeviceEnv Env;
};

TEST_F(QorCtlDevice, ReadSavesWhatTheDeviceHoldsAndPrintsProgress) {
  const TResult r = Run({"read", "-o", P("dev.data"), "--port", "COM7"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Bytes("dev.data"), Vec(Dev.Memory));
  EXPECT_EQ(Resolved, std::vector<std::int32_t>{7});
  for (const char* line : {"Read configuration\n", "  Connect device...OK\n",
                           "  Data transmission...OK\n", "  Operation completed successfully\n"})
    EXPECT_NE(r.Err.find(line), std::string::npos) << line;
  EXPECT_EQ(r.Out, "");
  // The utility's settings file is never written by qorctl.
  EXPECT_FALSE(fs::exists(FDir / "Utility.reg"));
}

TEST_F(QorCtlDevice, DefaultsComeFromTheUtilitysSettings) {
  {
    TUtilitySettingsModule stn(FDir / "Utility.reg");
    stn.LoadReg();
    stn.FUtilStn.Gen.COMPort = "COM5";
    stn.FUtilStn.Gen.MBAddress = 17;
    stn.FUtilStn.Gen.COMBaudrate = 38400;
    stn.SaveReg();
  }
  const auto before = fs::last_write_time(FDir / "Utility.reg");
  Dev.Address = 17;
  const TResult r = Run({"read", "-o", P("a.data")});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Resolved, std::vector<std::int32_t>{5});
  EXPECT_EQ(Port->Line.BaudRate, 38400u);
  // Each is overridable, before or after the other arguments.
  Dev.Address = 3;
  EXPECT_EQ(Run({"read", "--addr", "3", "-o", P("b.data"), "--baud=9600", "--port", "COM9"}).Code,
            QORCTL_OK);
  EXPECT_EQ(Resolved.back(), 9);
  EXPECT_EQ(Port->Line.BaudRate, 9600u);
  EXPECT_EQ(fs::last_write_time(FDir / "Utility.reg"), before);
}

TEST_F(QorCtlDevice, WriteWithPasswordGivenAskedOrWrong) {
  ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, QORCTL_OK);
  const std::vector<std::uint8_t> file = Bytes("new.data");
  Dev.SetPassword("Secret7");

  TResult r = Run({"write", P("new.data"), "--password", "Secret7"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Vec(Dev.Memory), file);
  EXPECT_EQ(r.Err.find("Enter password"), std::string::npos);

  // Asked on the terminal; what is typed never appears in the output.
  Dev.Memory.fill(0);
  In.str("Secret7\n");
  r = Run({"write", P("new.data")});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Err.find("Enter password: "), std::string::npos);
  EXPECT_EQ((r.Out + r.Err).find("Secret7"), std::string::npos);
  EXPECT_EQ(Vec(Dev.Memory), file);

  Dev.Memory.fill(0x11);
  const auto before = Dev.Memory;
  r = Run({"write", "--password", "Guess", P("new.data")});
  EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
  EXPECT_NE(r.Err.find("qorctl: Authorization error (error 7)"), std::string::npos) << r.Err;
  EXPECT_EQ(Dev.Memory, before);

  // No answer at the prompt (end of input) is a cancel.
  In.clear();
  In.str("");
  r = Run({"write", P("new.data")});
  EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
  EXPECT_EQ(Dev.Memory, before);
}

TEST_F(QorCtlDevice, FailuresLeaveNoFileAndSayWhy) {
  {
    SCOPED_TRACE("no device");
    Dev.Silent = true;
    const TResult r = Run({"read", "-o", P("none.data")});
    EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
    EXPECT_NE(r.Err.find("  Reconnect device... 30 sec\n"), std::string::npos);
    EXPECT_NE(r.Err.find("  Reconnect device... 0 sec\n"), std::string::npos);
    EXPECT_NE(r.Err.find("qorctl: Connection error (error 1)"), std::string::npos);
    EXPECT_FALSE(fs::exists(P("none.data")));
    Dev.Silent = false;
  }
  {
    SCOPED_TRACE("no permission");
    Port->OpenError = EACCES;
    const TResult r = Run({"read", "-o", P("none.data"), "--port", "COM3"});
    EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
    EXPECT_NE(r.Err.find("COM3 (/dev/ttyFAKE3) cannot be opened: Permission denied"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("dialout"), std::string::npos);
    EXPECT_FALSE(fs::exists(P("none.data")));
    Port->OpenError = 0;
  }
  {
    SCOPED_TRACE("version for reading only");
    Dev.Control.DPV = 3;
    Dev.Control.Config_ID = {1, 1, 67, 2, 4};
    EXPECT_EQ(Run({"read", "-o", P("old.data")}).Code, QORCTL_OK);
    const TResult r = Run({"write-as", "0", "0", "0", "0"});
    EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
    EXPECT_NE(r.Err.find("Incompatible software version (error 6)"), std::string::npos);
  }
  struct TCase {
    std::vector<std::string> Args;
    const char* Message;
  };
  const TCase usage[] = {
      {{"read", "-o", P("x.data"), "--port", "LPT1"}, "LPT1 is not a serial port name"},
      {{"read", "-o", P("x.data"), "--addr", "0"}, "--addr: 0 is not a whole number from 1"},
      {{"osc", "--csv", P("x.csv")}, "osc needs the number of frames"},
      {{"write-as", "1", "x", "0", "0"}, "Y: x is not a number"},
      {{"write", P("missing.data")}, "missing.data"},
      {{"read"}, "read needs an output file"},
  };
  for (const TCase& c : usage) {
    const TResult r = Run(c.Args);
    EXPECT_EQ(r.Code, QORCTL_ERROR) << c.Message;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(P("x.data")));
  EXPECT_FALSE(fs::exists(P("x.csv")));
}

TEST_F(QorCtlDevice, OscWritesOneRowPerFrameAndWriteAsSendsRadians) {
  const TResult r = Run({"osc", "--frames", "3", "--period", "2", "--offset", "258", "--power", "5",
                         "--csv", P("frames.csv")});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  std::ifstream in(P("frames.csv"));
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);)
    rows.push_back(l);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0].starts_with("frame,phase,time,temperature,distance_10s,distance_60s,"));
  for (const std::string& row : rows)
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 14 + 200) << row.substr(0, 40);
  EXPECT_TRUE(rows[1].starts_with("0,0,"));
  EXPECT_TRUE(rows[3].ends_with("," + std::to_string(1000 + 199 + 2)));
  EXPECT_EQ(Port->Line.BaudRate, 57600u); // the stream's rate was in use on the line
  EXPECT_FALSE(Port->Open);

  const TResult as = Run({"write-as", "0.1", "-0.2", "0.3", "1.5"});
  EXPECT_EQ(as.Code, QORCTL_OK) << as.Err;
  EXPECT_EQ(Dev.ASData, AS_Data_Block({0.1, -0.2, 0.3, 1.5}));
  EXPECT_NE(as.Err.find("Write accelerometer data"), std::string::npos);
}

} // namespace
} // namespace qor::cli
