// qorctl's device commands in-process, over the scripted sensor on the manual clock:
// what reaches the device and the files, the progress lines, the password on the
// terminal, and the failures with their exit status and messages.
#include "ROM.h"
#include "fake_sensor.h"
#include "manual_runtime.h"
#include "osc_recording.h"
#include "qorctl.h"
#include "qorctl_device.h"
#include "sensor_unit.h"
#include "temp_dir.h"
#include "util_settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <limits>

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

  // A damaged file is said once and the defaults apply.
  std::ofstream(FDir / "Utility.reg", std::ios::trunc) << "\x01\x02 not a settings file [";
  Dev.Address = 1;
  const TResult damaged = Run({"read", "-o", P("c.data")});
  EXPECT_EQ(damaged.Code, QORCTL_OK) << damaged.Err;
  EXPECT_TRUE(damaged.Err.starts_with("qorctl: the settings file " + P("Utility.reg") +
                                      " is damaged and is ignored; the defaults apply\n"))
      << damaged.Err;
  EXPECT_EQ(Resolved.back(), 1);
}

// The pace of the sensor's commands: the settings' GenCOMPace, and --pace over it.
TEST_F(QorCtlDevice, PaceFromTheSettingsOrPace) {
  const struct {
    std::int32_t Setting;
    const char* Option; // none: empty
    bool Timer;
  } cases[] = {{0, "", false}, {1, "", true}, {1, "line", false}, {0, "timer", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Setting) + " " + c.Option);
    {
      TUtilitySettingsModule stn(FDir / "Utility.reg");
      stn.LoadReg();
      stn.FUtilStn.Gen.COMPace = c.Setting;
      stn.SaveReg();
    }
    std::vector<std::string> args{"read", "--port", "COM1", "-o", P("a.data")};
    if (*c.Option)
      args.insert(args.end(), {"--pace", c.Option});
    const TSteadyTime start = Rt.Now();
    const TResult r = Run(args);
    EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
    // 25 requests: one per 100 ms step, or each once the reply before it is in.
    if (c.Timer)
      EXPECT_GE(Rt.Now() - start, 2500ms);
    else
      EXPECT_LT(Rt.Now() - start, 1500ms);
  }
  const TResult bad = Run({"read", "--port", "COM1", "-o", P("b.data"), "--pace", "fast"});
  EXPECT_EQ(bad.Code, QORCTL_ERROR);
  EXPECT_NE(bad.Err.find("qorctl: --pace: fast is not line or timer\n"), std::string::npos)
      << bad.Err;
  EXPECT_FALSE(fs::exists(P("b.data")));
}

// A dry run of the sensor's own memory changes nothing and says so in words; a password
// file that cannot be read says why.
TEST_F(QorCtlDevice, DryRunOfTheSameAndAMissingPasswordFile) {
  ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, QORCTL_OK);
  const std::vector<std::uint8_t> file = Bytes("new.data");
  std::copy(file.begin(), file.end(), Dev.Memory.begin());
  TResult r = Run({"write", P("new.data"), "--dry-run"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: dry run: nothing would change; nothing was written\n"),
            std::string::npos)
      << r.Err;
  r = Run({"write", P("new.data"), "--password-file", P("none")});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_NE(
      r.Err.find("qorctl: " + P("none") + ": the password file cannot be read: no such file\n"),
      std::string::npos)
      << r.Err;
  r = Run({"write", P("none.data")});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_NE(r.Err.find(P("none.data") + ": open file error: no such file\n"), std::string::npos)
      << r.Err;
}

// --json: status names the line it read, and a failure prints one error object on
// stdout; options may stand before the command.
TEST_F(QorCtlDevice, JsonNamesTheLineAndFailuresAreAnErrorObject) {
  TResult r = Run({"--port", "COM1", "--json", "status", "--addr", "1"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_TRUE(r.Out.starts_with("{\n  \"port\": \"COM1\",\n  \"device\": \"/dev/ttyFAKE1\",\n"
                                "  \"baud\": 19200,\n  \"address\": 1,\n  \"serial_number\": "))
      << r.Out;
  Dev.Silent = true;
  r = Run({"status", "--json", "--port", "COM1", "--wait", "0"});
  Dev.Silent = false;
  EXPECT_EQ(r.Code, QORCTL_NO_ANSWER);
  EXPECT_EQ(r.Out, "{\"error\": {\"code\": 4, \"message\": \"no answer from a sensor on COM1 "
                   "(/dev/ttyFAKE1), 19200 8N1, address 1; check the port, the baud rate and the "
                   "address\"}}\n");
  r = Run({"status", "--json", "--baud", "fast"});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_TRUE(r.Out.starts_with("{\"error\": {\"code\": 2, \"message\": \"--baud")) << r.Out;
  // Without --json nothing goes to stdout on a failure.
  EXPECT_EQ(Run({"status", "--baud", "fast"}).Out, "");
}

// --timeout sets how long each reply may take: a sensor that stops answering after the
// connection fails after three such waits.
TEST_F(QorCtlDevice, TimeoutSetsTheReplyTimeOut) {
  for (const auto& [timeout, least, most] : {std::tuple{"", TMillis(3000), TMillis(4000)},
                                             std::tuple{"200", TMillis(600), TMillis(900)}}) {
    SCOPED_TRACE(timeout);
    Dev.Log.clear();
    std::optional<TSteadyTime> lost;
    Dev.DropNext = [&] {
      if (Dev.Log.size() < 2)
        return false;
      if (!lost)
        lost = Rt.Now();
      return true;
    };
    std::vector<std::string> args{"status", "--port", "COM1"};
    if (*timeout)
      args.insert(args.end(), {"--timeout", timeout});
    const TResult r = Run(args);
    Dev.DropNext = nullptr;
    EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR) << r.Err;
    ASSERT_TRUE(lost);
    EXPECT_GE(Rt.Now() - *lost, least);
    EXPECT_LE(Rt.Now() - *lost, most);
  }
  EXPECT_EQ(Run({"status", "--timeout", "50"}).Code, QORCTL_ERROR);
}

// qorctl speaks the utility's language: its own lines, the sensor module's progress and
// the file commands' errors; --lang overrides it, before or after the command.
TEST_F(QorCtlDevice, TheSettingsLanguageOrLangChoosesTheTexts) {
  {
    TUtilitySettingsModule stn(FDir / "Utility.reg");
    stn.LoadReg();
    stn.FUtilStn.Gen.Lang = 1;
    stn.SaveReg();
  }
  TResult r = Run({"status", "--port", "COM1"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Err.find("Датчик: COM1"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Операция выполнена успешно"), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("Серийный номер: QOR-000042"), std::string::npos) << r.Out;
  for (const std::vector<std::string>& english :
       {std::vector<std::string>{"status", "--port", "COM1", "--lang", "en"},
        std::vector<std::string>{"--lang=en", "status", "--port", "COM1"}}) {
    r = Run(english);
    EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
    EXPECT_NE(r.Err.find("Sensor: COM1"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("Serial number: QOR-000042"), std::string::npos) << r.Out;
  }
  r = Run({"info", P("none.data")});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_EQ(r.Err.find("No such file"), std::string::npos) << r.Err;
  // Before the help and the version too.
  r = Run({"--lang", "en", "--help"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Out.find("Exit status: 0 success"), std::string::npos) << r.Out;
  r = Run({"--lang=ru", "--version"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_TRUE(r.Out.starts_with("qorctl ")) << r.Out;
  r = Run({"info", P("none.data"), "--lang", "de"});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_EQ(r.Err, "qorctl: --lang de: языки — en (английский) и ru (русский)\n");

  // The serial port's own failure, in the run's language and without the port's tag.
  for (const auto& [lang, text] : {std::pair{"ru", "qorctl: Ошибка записи данных\n"},
                                   std::pair{"en", "qorctl: Cannot write data\n"}}) {
    Port->WriteLimit = 20;
    r = Run({"status", "--port", "COM1", "--lang", lang});
    Port->WriteLimit.reset();
    EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR) << r.Err;
    EXPECT_NE(r.Err.find(text), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("-qeRS232-"), std::string::npos) << r.Err;
  }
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
  EXPECT_EQ(r.Code, QORCTL_REFUSED);
  EXPECT_NE(r.Err.find("qorctl: the sensor refused the password\n"), std::string::npos) << r.Err;
  EXPECT_EQ(Dev.Memory, before);

  // No answer at the prompt (end of input): no password was given.
  In.clear();
  In.str("");
  r = Run({"write", P("new.data")});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_NE(r.Err.find("none was given (--password, --password-file or QOR_PASSWORD)"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(Dev.Memory, before);

  // From a file (its first line) or from the environment, never asked.
  {
    std::ofstream f(P("pw.txt"));
    f << "Secret7\nignored\n";
  }
  r = Run({"write", P("new.data"), "--password-file", P("pw.txt")});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Vec(Dev.Memory), file);
  Dev.Memory = before;
  ::setenv("QOR_PASSWORD", "Secret7", 1);
  r = Run({"write", P("new.data")});
  ::unsetenv("QOR_PASSWORD");
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(r.Err.find("Enter password"), std::string::npos);
  EXPECT_EQ(Vec(Dev.Memory), file);
}

TEST_F(QorCtlDevice, FailuresLeaveNoFileAndSayWhy) {
  {
    SCOPED_TRACE("no device");
    Dev.Silent = true;
    TResult r = Run({"read", "-o", P("none.data")});
    EXPECT_EQ(r.Code, QORCTL_NO_ANSWER);
    EXPECT_NE(r.Err.find("  Reconnect device... 30 sec\n"), std::string::npos);
    EXPECT_NE(r.Err.find("  Reconnect device... 0 sec\n"), std::string::npos);
    // Said once each: no settings file, the port taken from the defaults.
    EXPECT_TRUE(r.Err.starts_with("qorctl: no settings file " + P("Utility.reg") +
                                  "; the defaults apply\n"
                                  "qorctl: no --port given: COM1 from the settings\n"
                                  "Sensor: COM1 (/dev/ttyFAKE1), 19200 8N1, address 1\n"))
        << r.Err;
    EXPECT_NE(r.Err.find("qorctl: no answer from a sensor on COM1 (/dev/ttyFAKE1), 19200 8N1, "
                         "address 1; check the port, the baud rate and the address\n"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(P("none.data")));
    // A script waits less.
    const TSteadyTime start = Rt.Now();
    r = Run({"status", "--wait", "2", "--port", "COM4", "--addr", "0x11", "--baud", "9600"});
    EXPECT_EQ(r.Code, QORCTL_NO_ANSWER);
    EXPECT_LT(Rt.Now() - start, TMillis(10s));
    EXPECT_EQ(r.Err.find("30 sec"), std::string::npos);
    EXPECT_NE(r.Err.find("on COM4 (/dev/ttyFAKE4), 9600 8N1, address 17;"), std::string::npos)
        << r.Err;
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
    EXPECT_NE(r.Err.find("qorctl: Incompatible software version (error 6)\n"), std::string::npos);
    Dev.Control.DPV = 4;
    Dev.Control.Config_ID = {1, 1, 67, 2, 16};
  }
  {
    SCOPED_TRACE("store refused");
    ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, QORCTL_OK);
    Dev.FailCommand = 1;
    Dev.FailError = 3;
    const auto before = Dev.Memory;
    const TResult r = Run({"write", P("new.data")});
    EXPECT_EQ(r.Code, QORCTL_REFUSED);
    EXPECT_NE(r.Err.find("qorctl: the sensor refused to store the configuration (its error 3)"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(Dev.Memory, before);
    Dev.FailCommand = 0;
    fs::remove(P("new.data"));
  }
  struct TCase {
    std::vector<std::string> Args;
    const char* Message;
  };
  const TCase usage[] = {
      {{"read", "-o", P("x.data"), "--port", "LPT1"}, "LPT1 is not a serial port (COM1 .. COM999"},
      {{"read", "-o", P("x.data"), "--addr", "0"}, "--addr: 0 is not a whole number from 1"},
      {{"read", "-o", P("x.data"), "--port", "COM1000"}, "COM1000 is not a serial port"},
      {{"read", "-o", P("x.data"), "--wait", "31"},
       "--wait: 31 is not a whole number from 0 to 30"},
      {{"osc", "--frames", "0", "--csv", P("x.csv")}, "--frames: 0 is not a whole number"},
      {{"write-as", "1", "x", "0", "0"}, "Y: x is not a number"},
      {{"write-as", "20", "0", "0", "0"}, "X: 20 is outside the limits -10 .. 10 (radians)"},
      {{"write", P("nan.data")}, "TS_Const is nan, not a number the sensor can hold"},
      {{"write", P("missing.data")}, "missing.data"},
      {{"read"}, "read needs an output file"},
  };
  {
    // A file whose checksum is right but which holds a value that is not a number.
    T_ROM_Module m;
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    const TROMBasic& l = *m.RM_Layout(m.ActVer().FullVer);
    ROMFillDefaults(l, img);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(img.data() + l.GetParameter(l.GetParameterIndex("TS_Const")).Addr(), &nan, 4);
    RM_Set_Header(img, l.GetVer());
    std::ofstream(P("nan.data"), std::ios::binary)
        .write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
  }
  const std::size_t requests = Dev.Log.size();
  for (const TCase& c : usage) {
    const TResult r = Run(c.Args);
    EXPECT_EQ(r.Code, QORCTL_ERROR) << c.Message;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(P("x.data")));
  EXPECT_FALSE(fs::exists(P("x.csv")));
  EXPECT_EQ(Dev.Log.size(), requests); // nothing reached the sensor
}

TEST(QorCtlDeviceFailure, EachOutcomeHasItsMessageAndExitStatus) {
  struct TCase {
    TDeviceOutcome Outcome;
    TDeviceOp Op;
    int Exit;
    const char* TextId;
  };
  const TCase cases[] = {
      {{SM_ERR_CONNECT}, TDeviceOp::Read, QORCTL_NO_ANSWER, "QC_FAIL_NO_ANSWER"},
      {{SM_ERR_CONNECT, false, 0, true}, TDeviceOp::Read, QORCTL_DEVICE_ERROR, "QC_ERR_PORT_OPEN"},
      {{SM_ERR_TRANSMISSION}, TDeviceOp::Osc, QORCTL_DEVICE_ERROR, "QC_FAIL_GARBLED"},
      {{SM_ERR_TRANSMISSION, true, 3}, TDeviceOp::Write, QORCTL_REFUSED, "QC_FAIL_STORE_REFUSED"},
      {{SM_ERR_TRANSMISSION, true, 1}, TDeviceOp::Read, QORCTL_REFUSED, "QC_FAIL_COMMAND_REFUSED"},
      {{SM_ERR_AS_DATA, true, 4}, TDeviceOp::WriteAs, QORCTL_REFUSED, "QC_FAIL_AS_REFUSED"},
      {{SM_ERR_AUTH, true, 2}, TDeviceOp::Write, QORCTL_REFUSED, "QC_FAIL_PASSWORD_REFUSED"},
      {{SM_ERR_AUTH}, TDeviceOp::Write, QORCTL_ERROR, "QC_FAIL_NO_PASSWORD"},
      {{SM_ERR_CANCELLED}, TDeviceOp::Read, QORCTL_CANCELLED, "QC_FAIL_CANCELLED"},
      {{SM_ERR_NONE, false, 0, false, true},
       TDeviceOp::Write,
       QORCTL_CANCELLED,
       "QC_FAIL_CANCELLED"},
      {{SM_ERR_VERSION}, TDeviceOp::Write, QORCTL_DEVICE_ERROR, "QC_FAIL_MODULE"},
      {{SM_ERR_NOT_SUPPORTED}, TDeviceOp::Status, QORCTL_DEVICE_ERROR, "QC_FAIL_MODULE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.TextId);
    const TDeviceFailure f = DescribeDeviceFailure(c.Outcome, c.Op);
    EXPECT_EQ(f.Exit, c.Exit);
    EXPECT_STREQ(f.TextId, c.TextId);
  }
}

TEST_F(QorCtlDevice, PortAsCOMNameNumberOrDevicePath) {
  Env.ListPorts = [] {
    return std::vector<TComPortInfo>{{"COM7", 7, "/dev/ttyFAKE7", ""},
                                     {"COM12", 12, "/dev/ttyUSB0", "/dev/serial/by-id/usb-x"}};
  };
  for (const char* port : {"COM7", "com7", "7"}) {
    const TResult r = Run({"status", "--port", port});
    EXPECT_EQ(r.Code, QORCTL_OK) << port << r.Err;
    EXPECT_NE(r.Err.find("Sensor: COM7 (/dev/ttyFAKE7), 19200 8N1, address 1\n"), std::string::npos)
        << r.Err;
  }
  // A device path opens that device, named by its COM name where it has one.
  for (const auto& [path, shown] : {std::pair{"/dev/ttyUSB0", "COM12 (/dev/ttyUSB0)"},
                                    {"/dev/ttyACM3", "/dev/ttyACM3 (/dev/ttyACM3)"}}) {
    const TResult r = Run({"status", "--port", path});
    EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
    EXPECT_NE(r.Err.find(std::string("Sensor: ") + shown + ", 19200"), std::string::npos) << r.Err;
    EXPECT_EQ(Port->Device, fs::path(path));
  }
  const TResult ports = Run({"ports"});
  EXPECT_EQ(ports.Out, "COM7\t/dev/ttyFAKE7\nCOM12\t/dev/ttyUSB0\n");
  EXPECT_EQ(Run({"ports", "--json"}).Out,
            "[\n  {\"name\": \"COM7\", \"device\": \"/dev/ttyFAKE7\", \"link\": \"\"},\n"
            "  {\"name\": \"COM12\", \"device\": \"/dev/ttyUSB0\", \"link\": "
            "\"/dev/serial/by-id/usb-x\"}\n]\n");
}

TEST_F(QorCtlDevice, StatusShowsWhatTheSensorReports) {
  Dev.Data.USS_Time = 2.5f;
  Dev.Ext.FW_Cnt = 4;
  Dev.Ext.CF_Time = 1700000000;
  const TResult r = Run({"status"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  for (const char* line :
       {"Serial number: QOR-000042\n", "Firmware: 02.0A [B-00.00] (01 01 4D 02 0A)\n",
        "Firmware writes, last: 4, -\n", "Configuration identification: 01 01 43 02 10\n",
        "Configuration writes, last: 3, 2023-11-14 22:13:20 UTC\n", "Layout version: 02.10\n",
        "Status: 1, error 0\n", "Level: 1.25\n", "Temperature: 21.5\n", "Echo time: 2.5\n"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << r.Out;
  EXPECT_TRUE(Dev.Commands.empty());
  const TResult j = Run({"status", "--json"});
  EXPECT_EQ(j.Code, QORCTL_OK);
  for (const char* field : {"\"serial_number\": \"QOR-000042\"", "\"config_writes\": 3",
                            "\"layout\": \"02.10\"", "\"level\": 1.25", "\"echo_time\": 2.5"})
    EXPECT_NE(j.Out.find(field), std::string::npos) << field << j.Out;
}

TEST_F(QorCtlDevice, WriteRefusesAnOlderLayoutUnlessForced) {
  ASSERT_EQ(Run({"new", "--layout", "2.04", "-o", P("old.data")}).Code, QORCTL_OK);
  const auto before = Dev.Memory;
  TResult r = Run({"write", P("old.data")});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_NE(r.Err.find(P("old.data") + " has layout 02.04 but the sensor holds 02.10"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("qorctl convert"), std::string::npos);
  EXPECT_EQ(Dev.Memory, before);
  EXPECT_TRUE(Dev.Commands.empty()); // refused before the configuration state
  r = Run({"write", P("old.data"), "--force"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Dev.Memory[ROM_VER_ADDR + 1], 4);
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
  EXPECT_TRUE(
      rows[0].starts_with("frame,elapsed_ms,phase,time,temperature,distance_10s,distance_60s,"));
  for (const std::string& row : rows)
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 15 + 200) << row.substr(0, 40);
  EXPECT_TRUE(rows[1].starts_with("0,"));
  EXPECT_TRUE(r.Err.ends_with("qorctl: 3 frames received, none lost\n")) << r.Err;
  EXPECT_TRUE(rows[3].ends_with("," + std::to_string(1000 + 199 + 2)));
  // The stream's rate was in use on the line; the restart's check read the sensor back
  // at the line's own rate.
  EXPECT_NE(std::find(Port->Rates.begin(), Port->Rates.end(), 57600u), Port->Rates.end());
  EXPECT_EQ(Port->Line.BaudRate, 19200u);
  EXPECT_FALSE(Port->Open);

  const TResult as = Run({"write-as", "0.1", "-0.2", "0.3", "1.5"});
  EXPECT_EQ(as.Code, QORCTL_OK) << as.Err;
  EXPECT_EQ(Dev.ASData, AS_Data_Block({0.1, -0.2, 0.3, 1.5}));
  EXPECT_NE(as.Err.find("Write accelerometer data"), std::string::npos);
}

// Ctrl-C during a stream without --frames: the rows so far stay, the file is whole and
// under its name, and the run ends as every command a signal stops (130).
TEST_F(QorCtlDevice, OscWithoutFramesStreamsUntilCtrlC) {
  Env.HandleInterrupt = true;
  bool raised = false;
  const std::size_t elapsedColumn = 1;
  Env.RunUntil = [&](const std::function<bool()>& p, TMillis limit) {
    return Rt.AdvanceUntil(
        [&] {
          if (!raised && Dev.Frames >= 7) {
            raised = true;
            // Before the handler sees it, the file holds rows but not under its name.
            EXPECT_FALSE(fs::exists(P("live.csv")));
            ::raise(SIGINT);
          }
          return p();
        },
        std::min(limit, TMillis(120s)), 5ms);
  };
  const TResult r = Run({"osc", "--csv", P("live.csv")});
  EXPECT_EQ(r.Code, QORCTL_CANCELLED) << r.Err;
  // The stream's end returned the sensor to normal.
  EXPECT_FALSE(Dev.OscMode);
  EXPECT_NE(r.Err.find("qorctl: the sensor was returned to normal operation\n"), std::string::npos)
      << r.Err;
  std::ifstream in(P("live.csv"));
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);)
    rows.push_back(l);
  ASSERT_GE(rows.size(), 7u);
  const std::size_t frames = rows.size() - 1;
  EXPECT_TRUE(
      r.Err.ends_with("qorctl: " + std::to_string(frames) + " frames received, none lost\n"))
      << r.Err;
  // Rows are whole and their times rise from the start.
  long previous = -1;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), 15 + 200);
    std::vector<std::string> cells;
    std::stringstream ss(rows[i]);
    for (std::string c; std::getline(ss, c, ',');)
      cells.push_back(c);
    EXPECT_EQ(cells[0], std::to_string(i - 1));
    const long elapsed = std::stol(cells[elapsedColumn]);
    EXPECT_GE(elapsed, previous);
    previous = elapsed;
  }
  EXPECT_GT(previous, 0);
  EXPECT_EQ(test::FilesIn(FDir).size(), 1u); // no temporary file left
  EXPECT_FALSE(Port->Open);
}

// A line that breaks off during the stream: the frames that arrived are kept, and the
// last line says that one was lost.
TEST_F(QorCtlDevice, OscKeepsTheFramesWhenTheLineBreaksOff) {
  Dev.DropNext = [this] { return Dev.Frames >= 4; };
  const TResult r = Run({"osc", "--csv", P("broken.csv")});
  EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
  EXPECT_TRUE(r.Err.ends_with("qorctl: 4 frames received; the stream broke off and the frame "
                              "asked for next was lost\n"))
      << r.Err;
  EXPECT_NE(r.Err.find("qorctl: the line to the sensor on COM1 (/dev/ttyFAKE1), 19200 8N1, "
                       "address 1 failed"),
            std::string::npos)
      << r.Err;
  std::ifstream in(P("broken.csv"));
  std::size_t rows = 0;
  for (std::string l; std::getline(in, l);)
    ++rows;
  EXPECT_EQ(rows, 5u);
}

// --trace and --stats over the scripted sensor: one line per frame, the lost request
// as its time-out and its repetition, the read's fall back from the line's pace to the
// 100 ms steps as a comment line, the summary at the end of the file and on the
// terminal.
TEST_F(QorCtlDevice, TraceWritesEveryFrameAndTheSummary) {
  int seen = 0;
  Dev.DropNext = [&] { return ++seen == 3; }; // the third request is lost once
  const TResult r =
      Run({"read", "-o", P("dev.data"), "--port", "COM7", "--trace", P("line.trace"), "--stats"});
  ASSERT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Bytes("dev.data"), Vec(Dev.Memory));
  const std::vector<std::uint8_t> raw = Bytes("line.trace");
  std::vector<std::string> lines;
  {
    std::istringstream in(std::string(raw.begin(), raw.end()));
    for (std::string l; std::getline(in, l);)
      lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[0], "# qorctl " + std::string(lines[0].substr(9, 5)) +
                          " read port=COM7 device=/dev/ttyFAKE7 baud=19200 address=1");
  EXPECT_EQ(lines[1], "# started 2023-11-14 22:13:20 UTC");
  EXPECT_EQ(lines[2], "# time_ms\tdir\trequest\tattempt\tverdict\tbytes");
  std::size_t tx = 0, ok = 0, timeouts = 0, retries = 0;
  std::vector<std::string> paces;
  std::string lastTime = "0";
  for (std::size_t i = 3; i < lines.size() && lines[i] != "# summary"; ++i) {
    if (lines[i].starts_with('#')) {
      paces.push_back(lines[i].substr(lines[i].find(" pace")));
      continue;
    }
    std::vector<std::string> f;
    std::istringstream in(lines[i]);
    for (std::string x; std::getline(in, x, '\t');)
      f.push_back(x);
    ASSERT_GE(f.size(), 5u) << lines[i];
    EXPECT_LE(std::stod(lastTime), std::stod(f[0])) << lines[i];
    lastTime = f[0];
    if (f[1] == "TX") {
      ++tx;
      EXPECT_EQ(f[4], "sent");
      if (f[3] != "1")
        ++retries;
    }
    ok += f[4] == "ok";
    timeouts += f[4] == "time-out";
  }
  // Every request the sensor saw, and the one it lost.
  EXPECT_EQ(tx, Dev.Log.size() + 1);
  EXPECT_EQ(ok, Dev.Log.size());
  EXPECT_EQ(timeouts, 1u);
  EXPECT_EQ(retries, 1u);
  EXPECT_EQ(paces, std::vector<std::string>{" pace timer after request 3 error 1"});
  const std::string n = std::to_string(Dev.Log.size());
  const std::string text(raw.begin(), raw.end());
  EXPECT_NE(text.find("# summary\n# requests\t" + n +
                      "\n# retries\t1\n# time-outs\t1\n# crc-errors\t0\n# exceptions\t0\n"
                      "# bad-replies\t0\n# round-trips\t" +
                      n + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(r.Err.find("Line statistics:\n  requests " + n +
                       ", retries 1, time-outs 1, CRC errors 0, exception replies 0, other bad "
                       "replies 0\n  round trip: median "),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("  pace: fell back from the line's pace to 100 ms steps after a failed "
                       "reply (1 time(s))\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("qorctl: line trace saved as " + P("line.trace") + "\n"), std::string::npos);

  // --stats alone writes no file.
  const TResult stats = Run({"status", "--port", "COM7", "--stats"});
  EXPECT_EQ(stats.Code, QORCTL_OK) << stats.Err;
  EXPECT_NE(stats.Err.find("Line statistics:\n  requests "), std::string::npos);
  EXPECT_EQ(stats.Err.find("line trace saved"), std::string::npos);

  // Each command that talks to the sensor says so in its help; the others do not.
  for (const char* command : {"status", "read", "write", "osc", "write-as", "ports", "info"}) {
    const TResult help = Run({command, "--help"});
    const bool device = std::string_view(command) != "ports" && std::string_view(command) != "info";
    EXPECT_EQ(help.Out.find("--trace FILE: one line per Modbus frame") != std::string::npos, device)
        << command;
  }
}

// The stream's own function 100 and the writes of write-as are traced like any frame.
TEST_F(QorCtlDevice, OscAndWriteAsTraceTheirFrames) {
  const TResult osc = Run(
      {"osc", "--port", "COM7", "--frames", "3", "--csv", P("f.csv"), "--trace", P("osc.trace")});
  ASSERT_EQ(osc.Code, QORCTL_OK) << osc.Err;
  const std::vector<std::uint8_t> raw = Bytes("osc.trace");
  const std::string text(raw.begin(), raw.end());
  std::size_t frames = 0;
  for (std::size_t at = text.find("\tok\t01 64 "); at != std::string::npos;
       at = text.find("\tok\t01 64 ", at + 1))
    ++frames;
  EXPECT_GE(frames, 3u) << text;
  EXPECT_NE(text.find("\tTX\t"), std::string::npos);

  const TResult as =
      Run({"write-as", "0.01", "-0.02", "0", "1.5", "--port", "COM7", "--trace", P("as.trace")});
  ASSERT_EQ(as.Code, QORCTL_OK) << as.Err;
  const std::vector<std::uint8_t> asRaw = Bytes("as.trace");
  // The accelerometer block: function 16, 8 registers at 280 (0x0118).
  EXPECT_NE(std::string(asRaw.begin(), asRaw.end()).find("\tsent\t01 10 01 18 00 08 10 "),
            std::string::npos);
}

// A command that fails still leaves its trace: that is when it is wanted most.
TEST_F(QorCtlDevice, TraceOfAFailedCommandShowsTheTimeOuts) {
  Dev.Silent = true;
  const TResult r =
      Run({"status", "--port", "COM2", "--wait", "0", "--trace", P("t.trace"), "--stats"});
  EXPECT_EQ(r.Code, QORCTL_NO_ANSWER);
  const std::vector<std::uint8_t> raw = Bytes("t.trace");
  const std::string text(raw.begin(), raw.end());
  EXPECT_NE(text.find("\tTX\t1\t1\tsent\t01 03 00 00 00 10 44 06\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tRX\t1\t1\ttime-out\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# round-trip-median-ms\t-\n"), std::string::npos) << text;
  EXPECT_NE(r.Err.find("  round trip: no reply came\n"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: no answer from a sensor"), std::string::npos) << r.Err;
}

// A trace whose writing fails halfway (a full disk) harms nothing else: the read runs
// to its end and saves its file, the partial trace is removed, and the failure is said
// and ends the run with status 2.
TEST_F(QorCtlDevice, ATraceThatFailsHalfwayLeavesTheCommandWhole) {
  int pieces = 0;
  Env.TraceWriteCheck = [&](std::string_view) {
    return ++pieces > 10 ? std::make_error_code(std::errc::no_space_on_device) : std::error_code();
  };
  const TResult r =
      Run({"read", "-o", P("dev.data"), "--port", "COM7", "--trace", P("t.trace"), "--stats"});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_EQ(Bytes("dev.data"), Vec(Dev.Memory));
  EXPECT_NE(r.Err.find("  Operation completed successfully\n"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Line statistics:\n  requests " + std::to_string(Dev.Log.size()) + ","),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("qorctl: " + P("t.trace") +
                       ": the line trace could not be written: No space left on device; no trace "
                       "file was left (the command itself ran to its end)\n"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Err.find("line trace saved"), std::string::npos);
  EXPECT_EQ(pieces, 11); // nothing more was tried after the failure
  for (const auto& e : fs::directory_iterator(FDir))
    EXPECT_TRUE(e.path().filename() == "dev.data") << e.path();
}

// A trace that cannot be written is said before anything is sent; a trace never
// replaces the command's own files.
TEST_F(QorCtlDevice, ATraceThatCannotBeWrittenStopsTheCommandBeforeTheSensor) {
  ASSERT_EQ(Run({"new", "-o", P("site.data")}).Code, QORCTL_OK);
  const std::vector<std::uint8_t> site = Bytes("site.data");
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const TCase cases[] = {
      {{"read", "-o", P("a.data"), "--trace", P("no/such/folder/t.trace")},
       "qorctl: " + P("no/such/folder/t.trace") +
           ": the line trace cannot be written: No such file or directory; nothing was sent\n"},
      {{"read", "-o", P("a.data"), "--trace", P("a.data")},
       "qorctl: --trace " + P("a.data") + " names the same file as " + P("a.data") +
           "; nothing was sent\n"},
      {{"read", "-o", P("a.data"), "--trace", P("./a.data")},
       "names the same file as " + P("a.data")},
      {{"osc", "--csv", P("f.csv"), "--trace", P("f.csv")}, "names the same file as"},
      {{"write", P("site.data"), "--trace", P("site.data")}, "names the same file as"},
      {{"ports", "--trace", P("t.trace")}, "qorctl: option --trace does not apply to ports\n"},
      {{"info", P("site.data"), "--stats"}, "qorctl: option --stats does not apply to info\n"},
      {{"read", "-o", P("a.data"), "--trace"}, "qorctl: option --trace needs a value\n"},
  };
  for (const TCase& c : cases) {
    const TResult r = Run(c.Args);
    EXPECT_EQ(r.Code, QORCTL_ERROR) << c.Message;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  }
  EXPECT_TRUE(Dev.Log.empty());
  EXPECT_FALSE(fs::exists(P("a.data")));
  EXPECT_FALSE(fs::exists(P("f.csv")));
  EXPECT_EQ(Bytes("site.data"), site);
  // Nothing was left beside the files either.
  for (const auto& e : fs::directory_iterator(FDir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// osc --record keeps each frame as it came, with its time and the sensor's identity;
// osc --from turns the recording into the very rows the stream gave, without a sensor.
TEST_F(QorCtlDevice, OscRecordKeepsTheFramesAndFromGivesTheSameRows) {
  TResult r = Run({"osc", "--frames", "5", "--period", "2", "--offset", "258", "--power", "5",
                   "--csv", P("live.csv"), "--record", P("echo.qrec")});
  ASSERT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: echo recording saved as " + P("echo.qrec") + " (5 frames)\n"),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(r.Err.ends_with("qorctl: 5 frames received, none lost\n")) << r.Err;
  TOscRecording rec;
  const TOscRecError e = LoadOscRecording(P("echo.qrec"), rec);
  ASSERT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_EQ(rec.Header.StartTime, 1700000000);
  EXPECT_EQ(OscRecSerial(rec.Header.Identity), "QOR-000042");
  EXPECT_EQ(rec.Header.Identity.Main_ID, Dev.Control.Main_ID);
  EXPECT_EQ(rec.Header.Identity.Config_ID, Dev.Control.Config_ID);
  TOscControlData control;
  control.Period = 2;
  control.Offset = 258;
  control.Power = 5;
  EXPECT_EQ(rec.Header.Request, Osc_Request_Block(control, 0));
  ASSERT_EQ(rec.Frames.size(), 5u);
  auto frame = std::make_unique<TOscMeasData>();
  for (std::size_t k = 0; k < rec.Frames.size(); ++k) {
    ASSERT_EQ(Osc_Reply_Decode(rec.Frames[k].Payload, *frame), br_Ok);
    EXPECT_EQ(frame->ADC.Data[0], static_cast<std::int32_t>(1000 + k));
    if (k > 0) {
      EXPECT_GT(rec.Frames[k].TimeUs, rec.Frames[k - 1].TimeUs);
    }
  }

  r = Run({"osc", "--from", P("echo.qrec"), "--csv", P("again.csv")});
  ASSERT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(Bytes("again.csv"), Bytes("live.csv"));
  EXPECT_EQ(r.Err, "qorctl: " + P("echo.qrec") +
                       ": recorded 2023-11-14 22:13:20 UTC from sensor QOR-000042, firmware "
                       "02.0A [B-00.00]\nqorctl: 5 frames converted from " +
                       P("echo.qrec") + "\n");
  // To standard output, and only the first frames.
  r = Run({"osc", "--from", P("echo.qrec"), "--frames", "2"});
  ASSERT_EQ(r.Code, QORCTL_OK) << r.Err;
  const std::vector<std::uint8_t> live = Bytes("live.csv");
  const std::string liveText(live.begin(), live.end());
  std::size_t third = 0;
  for (int i = 0; i < 3; ++i)
    third = liveText.find('\n', third) + 1;
  EXPECT_EQ(r.Out, liveText.substr(0, third));
  EXPECT_TRUE(Port->Open == false);

  // Recording alone prints no rows.
  r = Run({"osc", "--frames", "2", "--record", P("quiet.qrec")});
  ASSERT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(r.Out, "");
  // The recording and the CSV in one file would overwrite each other.
  r = Run({"osc", "--record", P("one"), "--csv", FDir.string() + "/./one"});
  EXPECT_EQ(r.Code, QORCTL_ERROR);
  EXPECT_NE(r.Err.find("--record and --csv both name"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(P("one")));
}

// Ctrl-C ends a recorded stream, and a line that breaks off ends it too: the recording
// keeps every frame that arrived, whole and under its name.
TEST_F(QorCtlDevice, ARecordingEndedByCtrlCOrABrokenLineIsWhole) {
  Env.HandleInterrupt = true;
  bool raised = false;
  Env.RunUntil = [&](const std::function<bool()>& p, TMillis limit) {
    return Rt.AdvanceUntil(
        [&] {
          if (!raised && Dev.Frames >= 7) {
            raised = true;
            EXPECT_FALSE(fs::exists(P("stopped.qrec")));
            ::raise(SIGINT);
          }
          return p();
        },
        std::min(limit, TMillis(120s)), 5ms);
  };
  TResult r = Run({"osc", "--record", P("stopped.qrec")});
  EXPECT_EQ(r.Code, QORCTL_CANCELLED) << r.Err;
  TOscRecording rec;
  TOscRecError e = LoadOscRecording(P("stopped.qrec"), rec);
  EXPECT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_GE(rec.Frames.size(), 6u); // the seventh was still on its way
  EXPECT_NE(r.Err.find("(" + std::to_string(rec.Frames.size()) + " frames)"), std::string::npos)
      << r.Err;

  Env.HandleInterrupt = false;
  Dev.Frames = 0;
  Dev.DropNext = [this] { return Dev.Frames >= 4; };
  r = Run({"osc", "--record", P("broken.qrec")});
  EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR);
  e = LoadOscRecording(P("broken.qrec"), rec);
  EXPECT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_EQ(rec.Frames.size(), 4u);
  EXPECT_EQ(test::FilesIn(FDir).size(), 2u); // the two recordings, no temporary file
}

// A write whose line dies says what the sensor's memory holds by how far it got: before
// the store nothing changed (3); once the store went out it may hold the file (7); once
// acknowledged it does (6). The backup's path comes with it.
TEST_F(QorCtlDevice, AFailedWriteSaysWhetherTheStoreWasAcknowledged) {
  ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, QORCTL_OK);
  const std::vector<std::uint8_t> file = Bytes("new.data");
  const std::uint16_t store = RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Write_ROM);
  const struct {
    const char* Stage;
    std::function<bool()> Drop; // from when on the line is dead
    int Exit;
    const char* Message;
    bool Stored;
  } cases[] = {
      {"a page",
       [&] { return Dev.Log.back().Function == 16 && Dev.Log.back().Reg >= ROM_PAGE_REG + 64; },
       QORCTL_DEVICE_ERROR, "qorctl: nothing was stored; the sensor's memory is unchanged", false},
      {"the store",
       [&] {
         return Dev.Log.back().Function == 16 && Dev.Log.back().Reg >= ROM_PAGE_REG + 15 * 32;
       },
       QORCTL_STORE_UNCONFIRMED,
       "qorctl: the store command went out but its answer was lost: the sensor may hold the new "
       "configuration; check it with `qorctl read`",
       false},
      {"after the store",
       [&] {
         return std::find(Dev.Commands.begin(), Dev.Commands.end(), store) != Dev.Commands.end();
       },
       QORCTL_STORE_ACKNOWLEDGED,
       "qorctl: the sensor acknowledged the store; check it with `qorctl read`", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stage);
    Dev.Memory.fill(0x5A);
    const auto before = Dev.Memory;
    Dev.Log.clear();
    Dev.Commands.clear();
    Dev.Control.Status = 1;
    Dev.DropNext = [&] { return !Dev.Log.empty() && c.Drop(); };
    fs::remove_all(P("backups"));
    const TResult r = Run({"write", P("new.data"), "--backup", P("backups")});
    Dev.DropNext = nullptr;
    EXPECT_EQ(r.Code, c.Exit) << r.Err;
    ASSERT_EQ(test::FilesIn(P("backups")).size(), 1u);
    const std::string backup = test::FilesIn(P("backups"))[0].string();
    EXPECT_NE(r.Err.find(std::string(c.Message) + "; its configuration from before is in " +
                         backup + "\n"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(Vec(Dev.Memory), c.Stored ? file : Vec(before));
    // The line is dead: the restart gets no answer, and the state it stays in is said.
    EXPECT_NE(r.Err.find("was left in its configuration state"), std::string::npos) << r.Err;
  }
}

// Two writes with --backup in one second (the wall clock stands still here): the second
// backup takes "-2" and the first, the only copy of the sensor's memory from before both
// writes, stays as it was.
TEST_F(QorCtlDevice, ABackupNeverReplacesOneTakenInTheSameSecond) {
  ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, QORCTL_OK);
  Dev.Memory.fill(0x5A);
  const auto before = Vec(Dev.Memory);
  Dev.Control.Status = 1;
  fs::remove_all(P("backups"));
  for (int i = 0; i < 2; ++i) {
    const TResult r = Run({"write", P("new.data"), "--backup", P("backups")});
    ASSERT_EQ(r.Code, QORCTL_OK) << r.Err;
  }
  const auto files = test::FilesIn(P("backups"));
  ASSERT_EQ(files.size(), 2u);
  const fs::path first = files[0].string().ends_with("-2.data") ? files[1] : files[0];
  const fs::path second = first == files[0] ? files[1] : files[0];
  EXPECT_EQ(second.filename().string(), first.stem().string() + "-2" + first.extension().string());
  EXPECT_EQ(Bytes("backups/" + first.filename().string()), before);
  EXPECT_EQ(Bytes("backups/" + second.filename().string()), Vec(Dev.Memory));
}

// SIGINT, SIGTERM and SIGHUP in the middle of a write end it the same way: the pages
// already sent are never stored, the sensor is restarted out of its configuration state,
// the trace is whole with its summary, and the exit status is 128 + the signal.
TEST_F(QorCtlDevice, EachStopSignalEndsAWriteTheSameCleanWay) {
  ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, QORCTL_OK);
  Env.HandleInterrupt = true;
  const struct {
    int Signal;
    int Exit;
    const char* Message;
  } cases[] = {{SIGINT, 130, "qorctl: cancelled by the user\n"},
               {SIGTERM, 143, "qorctl: stopped by SIGTERM\n"},
               {SIGHUP, 129, "qorctl: stopped by SIGHUP\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Signal);
    const auto before = Dev.Memory;
    Dev.Commands.clear();
    bool raised = false;
    Env.RunUntil = [&](const std::function<bool()>& p, TMillis limit) {
      return Rt.AdvanceUntil(
          [&] {
            const bool pages = std::any_of(Dev.Log.begin(), Dev.Log.end(), [](const auto& q) {
              return q.Function == 16 && q.Reg >= ROM_PAGE_REG;
            });
            if (!raised && pages) {
              raised = true;
              ::raise(c.Signal);
            }
            return p();
          },
          std::min(limit, TMillis(120s)), 5ms);
    };
    Dev.Log.clear();
    const TResult r = Run({"write", P("new.data"), "--trace", P("w.trace")});
    EXPECT_EQ(r.Code, c.Exit) << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(Dev.Memory, before);
    ASSERT_FALSE(Dev.Commands.empty());
    EXPECT_EQ(Dev.Commands.back(), RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Restart));
    EXPECT_EQ(Dev.Control.Status, 1);
    EXPECT_NE(r.Err.find("qorctl: the sensor was returned to normal operation\n"),
              std::string::npos)
        << r.Err;
    const std::string trace = test::ReadText(P("w.trace"));
    EXPECT_NE(trace.find("\n# summary\n"), std::string::npos);
    EXPECT_EQ(test::FilesIn(FDir).size(), 2u); // new.data and the trace, no temporary file
  }
}

// A recording that is damaged after its header gives the rows of the frames before the
// damage and says where it lies (exit 1); one that cannot be read at all gives nothing
// (exit 2); a sensor's options make no sense with --from.
TEST_F(QorCtlDevice, OscFromADamagedRecordingSaysWhere) {
  std::string file = OscRecHeaderBytes(TOscRecHeader{});
  for (std::uint64_t k = 0; k < 3; ++k) {
    TOscRecFrame f;
    f.TimeUs = k * 150000;
    f.Payload.fill(static_cast<std::uint8_t>(k));
    file += OscRecFrameBytes(f);
  }
  file += OscRecEndBytes(3);
  struct TCase {
    const char* Name;
    std::function<void(std::string&)> Spoil;
    std::vector<std::string> Extra;
    int Code;
    std::size_t Rows; // CSV lines written, the title included; 0: no file
    std::string Message;
  };
  const std::size_t frame2 = OSC_REC_HEADER_SIZE + 2 * OSC_REC_FRAME_SIZE;
  const TCase cases[] = {
      {"a sample of frame 2",
       [&](std::string& s) { s[frame2 + 100] ^= 0x04; },
       {},
       1,
       3,
       ": damaged frame 2 at byte 1010: its checksum does not match; the frames before it were "
       "converted (2)"},
      {"cut inside frame 1",
       [](std::string& s) { s.resize(600); },
       {},
       1,
       2,
       ": truncated: the file ends at byte 600, inside frame 1 (which begins at byte 537)"},
      {"a newer version",
       [](std::string& s) { s[8] = 2; },
       {},
       2,
       0,
       ": recording format version 2 (byte 8); this program reads version 1"},
      {"a data file",
       [](std::string& s) { s.assign(1024, '\x01'); },
       {},
       2,
       0,
       ": not a QOR echo recording: no signature at byte 0"},
      {"with --port",
       [](std::string&) {},
       {"--port", "COM3"},
       2,
       0,
       "qorctl: --port needs a sensor; osc --from converts a recording without one"},
      {"with --record",
       [](std::string&) {},
       {"--record", P("x.qrec")},
       2,
       0,
       "qorctl: --record needs a sensor"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = file;
    c.Spoil(bytes);
    std::ofstream(P("in.qrec"), std::ios::binary | std::ios::trunc) << bytes;
    fs::remove(P("out.csv"));
    std::vector<std::string> args{"osc", "--from", P("in.qrec"), "--csv", P("out.csv")};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    const TResult r = Run(args);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    if (c.Rows == 0) {
      EXPECT_FALSE(fs::exists(P("out.csv")));
    } else {
      std::ifstream in(P("out.csv"));
      std::size_t rows = 0;
      for (std::string l; std::getline(in, l);)
        ++rows;
      EXPECT_EQ(rows, c.Rows);
    }
    EXPECT_TRUE(Dev.Commands.empty()); // no sensor was asked
  }
  // Converted into itself, the recording would be lost.
  const std::vector<std::uint8_t> before = Bytes("in.qrec");
  const TResult itself = Run({"osc", "--from", P("in.qrec"), "--csv", P("in.qrec")});
  EXPECT_EQ(itself.Code, QORCTL_ERROR);
  EXPECT_NE(itself.Err.find("qorctl: --from and --csv both name " + P("in.qrec")),
            std::string::npos)
      << itself.Err;
  EXPECT_EQ(Bytes("in.qrec"), before);
  const TResult missing = Run({"osc", "--from", P("none.qrec")});
  EXPECT_EQ(missing.Code, QORCTL_ERROR);
  EXPECT_EQ(missing.Err, "qorctl: " + P("none.qrec") +
                             ": cannot open the recording: No such file or directory\n");
}

} // namespace
} // namespace qor::cli
