#include "qorctl_device.h"

#include "ROM.h"
#include "atomic_file.h"
#include "com_names.h"
#include "config_dir.h"
#include "loop_runtime.h"
#include "qorctl.h"
#include "qorctl_lang.h"
#include "reg_file.h"
#include "sensor_identity.h"
#include "sensor_unit.h"
#include "util_settings.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qor::cli {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- Terminal views ----

void TTermPcsView::ShowCentered() {
  FShown = true;
  if (!FCaptionShown) {
    FOs << FCaption << "\n" << std::flush;
    FCaptionShown = true;
  }
  if (FOnShow)
    FOnShow();
}

void TTermPcsView::SetLine(int line, const std::string& text) {
  if (line < 1 || line > 3 || FLines[line] == text)
    return;
  FLines[line] = text;
  if (!text.empty())
    FOs << "  " << text << "\n" << std::flush;
}

void TTermPcsView::CloseDialog() {
  const bool was = FShown;
  FShown = false;
  if (was && FOnClose)
    FOnClose();
}

void TTermPcsView::ShowErrorMessage(const std::string& text) {
  FOs << "  " << text << "\n" << std::flush;
}

bool TTermPcsView::Cancel() {
  if (!FShown || !FEnabled || FMode != bm_Cancel || !FOnClick)
    return false;
  FOnClick(FMode);
  return true;
}

std::optional<std::string> TTermPasswordPrompt::AskPassword(const TSensorModule& module) {
  ++FAsked;
  if (FGiven)
    return FGiven;
  FErr << module.GetStr("STR_PSWF_LABEL") << ": " << std::flush;
  // The password is never shown: echo stays off while it is typed.
  termios saved{};
  const bool tty = FInFd >= 0 && ::isatty(FInFd) && ::tcgetattr(FInFd, &saved) == 0;
  if (tty) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(FInFd, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(FIn, line));
  if (tty)
    ::tcsetattr(FInFd, TCSAFLUSH, &saved);
  else
    FErr << "\n";
  if (!got)
    return std::nullopt;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

// ---- Files ----

void WriteOutputFile(const fs::path& path, const std::string& bytes) {
  if (const std::error_code ec = WriteFileAtomic(path, bytes))
    throw ECliFailure(path.string() + ": " + ec.message());
}

namespace {

std::atomic<bool> Interrupted{false};
extern "C" void OnInterrupt(int) {
  Interrupted.store(true);
}

class TDeviceRun {
public:
  TDeviceRun(const TDeviceArgs& a, std::ostream& out, std::ostream& err, const TDeviceEnv& env)
      : A(a), FOut(out), FErr(err), FEnv(env) {
    FillLangModule(FLang, QorCtlLang());
  }
  int Run();

private:
  std::string T(const char* id, std::initializer_list<std::string> values = {}) const;
  [[noreturn]] void Fail(const char* id, std::initializer_list<std::string> values = {}) const {
    throw ECliFailure{T(id, values)};
  }
  template <typename N>
  N Number(const std::optional<std::string>& text, const char* option, N def, N lo, N hi) const;
  double Real(const std::string& text, const char* name) const;
  void LoadDefaults();
  int Operate(TSensorModule& sm, TTermPcsView& view, const std::function<void()>& start);

  const TDeviceArgs& A;
  std::ostream& FOut;
  std::ostream& FErr;
  TDeviceEnv FEnv; // a copy: Run fills in the real runtime where none was given
  TLangModule FLang;
  TUtilitySettingsModule FStn{std::make_unique<TRegMemoryRegistry>()};
  std::string FPortName;
  std::int32_t FPortNum = 1;
  std::uint32_t FBaud = 19200;
  std::uint8_t FAddr = 1;
  bool FDone = false;
  std::int32_t FError = SM_ERR_NONE;
  RqeLastError FPortError;
  std::string FPortException;
};

std::string TDeviceRun::T(const char* id, std::initializer_list<std::string> values) const {
  return FormatLangText(FLang.GetStr(id), values);
}

template <typename N>
N TDeviceRun::Number(const std::optional<std::string>& text, const char* option, N def, N lo,
                     N hi) const {
  if (!text)
    return def;
  long long v = 0;
  const char* b = text->data();
  const char* e = b + text->size();
  const auto r = std::from_chars(b, e, v);
  if (text->empty() || r.ec != std::errc() || r.ptr != e || v < static_cast<long long>(lo) ||
      v > static_cast<long long>(hi))
    Fail("QC_ERR_BAD_VALUE", {option, *text, std::to_string(lo), std::to_string(hi)});
  return static_cast<N>(v);
}

double TDeviceRun::Real(const std::string& text, const char* name) const {
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+')
    ++b;
  const auto r = std::from_chars(b, e, v);
  if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(v))
    Fail("QC_ERR_NOT_NUMBER", {name, text});
  return v;
}

// The defaults are the utility's own settings, read without ever writing them.
void TDeviceRun::LoadDefaults() {
  const fs::path file = FEnv.SettingsFile.value_or(SettingsFilePath());
  TRegDocument doc;
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    std::optional<TRegParseError> error;
    TRegDocument parsed = TRegDocument::Parse(ss.str(), error);
    if (!error)
      doc = std::move(parsed);
  }
  FStn = TUtilitySettingsModule(std::make_unique<TRegMemoryRegistry>(file.string(), doc));
  try {
    FStn.LoadReg();
  } catch (const std::exception&) {
    // A value of the wrong kind has taken its default; the records are complete.
  }
}

int TDeviceRun::Operate(TSensorModule& sm, TTermPcsView& view, const std::function<void()>& start) {
  sm.SetOn_SM_Error([this](TSensorModule& m, std::int32_t code) {
    FError = code;
    FPortError = m.MB.ComPort().LastRSError();
  });
  start();
  IRuntime* rt = FEnv.Runtime;
  auto idle = [&] { return sm.SM_Status() == st_SM_Idle; };
  bool interruptedSeen = false;
  auto condition = [&] {
    if (FEnv.HandleInterrupt && Interrupted.exchange(false)) {
      interruptedSeen = true;
      // Cancel where the dialog offers it; otherwise end the operation at once.
      if (!view.Cancel())
        rt->Post([&sm] { sm.SM_Osc_Stop(); });
    }
    return idle();
  };
  while (!idle()) {
    try {
      FEnv.RunUntil(condition, TMillis(std::chrono::hours(24)));
    } catch (const EqeRS232_Error& e) {
      // The module goes on to its error status; the port's own words are kept.
      FPortException = e.what();
    }
  }
  if (FError == SM_ERR_NONE && interruptedSeen && !FDone) {
    FErr << "qorctl: " << T("QC_ERR_INTERRUPTED") << "\n";
    return QORCTL_DEVICE_ERROR;
  }
  if (FError != SM_ERR_NONE) {
    FErr << "qorctl: " << sm.GetStr(SMErrorTextId(FError)) << " ("
         << T("QC_ERR_DEVICE_CODE", {std::to_string(FError)}) << ")\n";
    if (FPortError.uin == qeRS232_OPEN_ERROR || FPortError.uin == qeRS232_PROPERTIES_ERROR) {
      const std::string device =
          FPortError.device.empty() ? std::string("?") : FPortError.device.string();
      FErr << "qorctl: "
           << T("QC_ERR_PORT_OPEN",
                {FPortName, device,
                 FPortError.sysError ? std::strerror(FPortError.sysError) : FPortError.msg})
           << "\n";
      if (IsPermissionError(FPortError.sysError))
        FErr << "qorctl: " << ComPortPermissionMessage(FPortName, FPortError.device).Text(0)
             << "\n";
    } else if (!FPortException.empty()) {
      FErr << "qorctl: " << FPortException << "\n";
    }
    return QORCTL_DEVICE_ERROR;
  }
  return FDone ? QORCTL_OK : QORCTL_DEVICE_ERROR;
}

int TDeviceRun::Run() {
  LoadDefaults();
  const TUtilGenSettings& gen = FStn.FUtilStn.Gen;
  FPortName = A.Port.value_or(gen.COMPort);
  FPortNum = ComPortNumber(FPortName);
  if (FPortNum < 1 || FPortNum > 255 || ComPortName(FPortNum) != FPortName)
    Fail("QC_ERR_BAD_PORT", {FPortName});
  FBaud = Number<std::uint32_t>(A.Baud, "--baud", static_cast<std::uint32_t>(gen.COMBaudrate), 50,
                                4000000);
  FAddr = Number<std::uint8_t>(A.Addr, "--addr", gen.MBAddress, 1, 247);

  // Everything the command needs is checked before the device is touched.
  std::array<std::uint8_t, ROM_MEM_SIZE> image{};
  std::array<std::uint8_t, AS_DATA_SIZE> asData{};
  std::int32_t frames = 0;
  TOscControlData control;
  if (A.Command == "write") {
    T_ROM_Module m;
    if (const TRMResult r = m.RM_Try_Load_ROM_From_File(A.Positional[0]); !r.Ok())
      throw ECliFailure{r.Code == RM_ERR_IO ? r.Msg : A.Positional[0] + ": " + r.Msg};
    m.RM_Load_From_ROMMem(image);
  } else if (A.Command == "write-as") {
    const TCalibData c{Real(A.Positional[0], "X"), Real(A.Positional[1], "Y"),
                       Real(A.Positional[2], "Z"), Real(A.Positional[3], "D")};
    asData = AS_Data_Block(c);
  } else if (A.Command == "osc") {
    if (!A.Frames)
      Fail("QC_ERR_FRAMES_REQUIRED");
    frames = Number<std::int32_t>(A.Frames, "--frames", 0, 1, 1000000);
    const TOscGenSettings& osc = FStn.FOscStn.Osc;
    const TOscControlData& prof = osc.Prof[static_cast<std::size_t>(OscCurrentProfile(osc))].Ctr;
    control.Period = Number<std::int32_t>(A.Period, "--period", prof.Period, 0, 255);
    control.Offset = Number<std::int32_t>(A.Offset, "--offset", prof.Offset, 0, 65535);
    control.Power = Number<std::int32_t>(A.Power, "--power", prof.Power, 0, 255);
  }

  std::unique_ptr<TLoopRuntime> own;
  if (!FEnv.Runtime) {
    own = std::make_unique<TLoopRuntime>();
    FEnv.Runtime = own.get();
    FEnv.RunUntil = [loop = own.get()](const std::function<bool()>& p, TMillis limit) {
      return loop->RunUntil(p, limit);
    };
  }
  TDeviceEnv& env = FEnv;

  TTermPcsView view(FErr);
  TTermPasswordPrompt prompt(A.Password, FEnv.In ? *FEnv.In : std::cin,
                             FEnv.In ? FEnv.InFd : STDIN_FILENO, FErr);
  TSensorModule sm(*env.Runtime, view, prompt,
                   env.MakePort ? env.MakePort() : MakePosixSerialPort());
  sm.MB.ComPort().Properties().SetPortNum(static_cast<std::uint8_t>(FPortNum));
  sm.MB.ComPort().Properties().SetBaudRate(FBaud);
  if (env.ResolvePort)
    sm.MB.ComPort().SetPortResolver(env.ResolvePort);
  sm.SetSM_Dev_Addr(FAddr);
  if (env.WallClock)
    sm.SetWallClock(env.WallClock);
  SetQorSensorIdentity(sm);
  sm.SetOn_SM_Check_Ver([](TSensorModule& m, std::uint8_t dpv, std::uint8_t ver, std::uint8_t sub) {
    m.SM_Set_Config_Ver_Status(ConfigVerStatus(dpv, ver, sub));
  });

  struct TInterruptGuard {
    bool On;
    struct sigaction Old {};
    explicit TInterruptGuard(bool on) : On(on) {
      if (!On)
        return;
      Interrupted.store(false);
      struct sigaction sa {};
      sa.sa_handler = OnInterrupt;
      sigemptyset(&sa.sa_mask);
      ::sigaction(SIGINT, &sa, &Old);
    }
    ~TInterruptGuard() {
      if (On)
        ::sigaction(SIGINT, &Old, nullptr);
    }
  } guard(FEnv.HandleInterrupt);

  std::string csv;
  int result = QORCTL_DEVICE_ERROR;
  auto operate = [&](const std::function<void()>& start) { return Operate(sm, view, start); };

  if (A.Command == "read") {
    sm.SetOn_SM_Read_All([&](TSensorModule&) { FDone = true; });
    result = operate([&] { sm.SM_Read_All(); });
    if (result == QORCTL_OK)
      WriteOutputFile(*A.Output, std::string(sm.ROM.begin(), sm.ROM.end()));
  } else if (A.Command == "write") {
    sm.SetOn_SM_Write_ROM([&](TSensorModule&) { FDone = true; });
    result = operate([&] { sm.SM_Write_ROM(image); });
  } else if (A.Command == "write-as") {
    sm.SetOn_SM_Write_AS_Data([&](TSensorModule&) { FDone = true; });
    result = operate([&] { sm.SM_Write_AS_Data(asData); });
  } else {
    sm.SetSM_Osc_Control_Data(control);
    std::int32_t seen = 0;
    csv = "frame,phase,time,temperature,distance_10s,distance_60s,quality,fluctuation,speed,"
          "comp_level,inc_x,inc_y,inc_z,adc_offset,adc_sample";
    for (int i = 0; i < static_cast<int>(OSC_REPLY_SAMPLES); ++i)
      csv += ",s" + std::to_string(i);
    csv += "\n";
    sm.SetOn_SM_Osc_Read([&](TSensorModule& m) {
      if (seen >= frames)
        return;
      const TOscMeasData& d = m.SM_Osc_Meas_Data();
      const TConvData& c = d.Conv;
      std::string row = std::to_string(seen) + "," + std::to_string(c.ADCStep);
      for (float v :
           {c.Time, c.Temperature, c.Distance10s, c.Distance60s, c.Quality, c.Fluctuation, c.Speed})
        row += "," + FormatFloat(v);
      for (std::int32_t v : {c.CompLevel, std::int32_t(c.IncX), std::int32_t(c.IncY),
                             std::int32_t(c.IncZ), c.ADCOffset, c.ADCSample})
        row += "," + std::to_string(v);
      for (std::int32_t i = 0; i < d.ADC.Size; ++i)
        row += "," + std::to_string(d.ADC.Data[i]);
      csv += row + "\n";
      if (++seen == frames) {
        FDone = true;
        // Stopped from the loop, not from inside the port's delivery of this frame.
        env.Runtime->Post([&m] { m.SM_Osc_Stop(); });
      }
    });
    result = operate([&] { sm.SM_Osc_Start(); });
    if (result == QORCTL_OK) {
      if (A.Csv)
        WriteOutputFile(*A.Csv, csv);
      else
        FOut << csv;
    }
  }
  return result;
}

} // namespace

int RunDeviceCommand(const TDeviceArgs& a, std::ostream& out, std::ostream& err,
                     const TDeviceEnv& env) {
  try {
    return TDeviceRun(a, out, err, env).Run();
  } catch (const std::exception& e) {
    err << "qorctl: " << e.what() << "\n";
  }
  return QORCTL_ERROR;
}

} // namespace qor::cli
