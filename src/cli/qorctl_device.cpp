#include "qorctl_device.h"

#include "ROM.h"
#include "atomic_file.h"
#include "com_names.h"
#include "config_dir.h"
#include "device_regs.h"
#include "loop_runtime.h"
#include "net_port.h"
#include "osc_csv.h"
#include "osc_recording.h"
#include "qor_version.h"
#include "qorctl.h"
#include "qorctl_console.h"
#include "qorctl_lang.h"
#include "qorctl_output.h"
#include "qorctl_signal.h"
#include "qorctl_trace.h"
#include "reg_file.h"
#include "sensor_identity.h"
#include "sensor_unit.h"
#include "utf8_path.h"
#include "util_settings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <sys/stat.h>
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
  if (line == 3) {
    FHeld = text;
    return;
  }
  if (!text.empty())
    FOs << "  " << text << "\n" << std::flush;
}

void TTermPcsView::EndLines(bool ok) {
  if (ok && !FHeld.empty())
    FOs << "  " << FHeld << "\n" << std::flush;
  FHeld.clear();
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
  std::string line;
  bool got = false;
  bool newlineEchoed = false;
  {
    const TEchoOff quiet(FInFd);
    got = static_cast<bool>(std::getline(FIn, line));
    newlineEchoed = quiet.NewlineEchoed();
  }
  if (!newlineEchoed)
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
    throw ECliFailure(PathToUtf8(path) + ": " + ec.message());
}

std::optional<std::string> CommandLinePassword(const std::optional<std::string>& password,
                                               const std::optional<std::string>& file,
                                               const TLangModule& lang, std::ostream& err) {
  auto t = [&](const char* id, std::initializer_list<std::string> values = {}) {
    return FormatLangText(lang.GetStr(id), values);
  };
  if (password && file)
    throw ECliFailure{t("QC_ERR_PASSWORD_TWICE")};
  if (password) {
    err << "qorctl: " << t("QC_WARN_PASSWORD_ARG") << "\n";
    return password;
  }
  if (file) {
    std::ifstream in(PathFromUtf8(*file), std::ios::binary);
    std::string line;
    if (!in)
      throw ECliFailure{t("QC_ERR_PASSWORD_FILE", {*file, FileOpenReason(*file, lang)})};
#ifndef _WIN32
    // As ssh with its keys: a secret that others can read is no secret. (Windows keeps
    // who may read a file in its access list: its mode bits say nothing of that.)
    std::error_code ec;
    const fs::file_status st = fs::status(PathFromUtf8(*file), ec);
    if (const auto bits = static_cast<unsigned>(st.permissions()) & 07777u; !ec && (bits & 077)) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", bits);
      err << "qorctl: " << t("QC_WARN_PASSWORD_FILE_MODE", {*file, mode}) << "\n";
    }
#endif
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    return line;
  }
  if (const char* env = std::getenv("QOR_PASSWORD"))
    return std::string(env);
  return std::nullopt;
}

std::error_code CheckOutputFolder(const fs::path& dir) {
  std::error_code ec;
  fs::path at = dir.empty() ? fs::path(".") : dir;
  // A folder still to be made is made in the nearest one that exists.
  while (!fs::exists(at, ec) && !ec && at.has_relative_path() && at.has_parent_path() &&
         at.parent_path() != at)
    at = at.parent_path();
  if (ec)
    return ec;
  if (!fs::exists(at, ec))
    at = ".";
  if (!fs::is_directory(at, ec))
    return std::make_error_code(std::errc::not_a_directory);
#ifndef _WIN32
  // (Windows keeps who may write in a folder's access list: tried when it is written.)
  if (::access(at.c_str(), W_OK | X_OK) != 0)
    return {errno, std::generic_category()};
#endif
  return {};
}

TDeviceFailure DescribeDeviceFailure(const TDeviceOutcome& o, TDeviceOp op) {
  if (o.Error == SM_ERR_CANCELLED || (o.Error == SM_ERR_NONE && o.Interrupted))
    return {QORCTL_CANCELLED, "QC_FAIL_CANCELLED"};
  if (o.PortNotOpened)
    return {QORCTL_DEVICE_ERROR, "QC_ERR_PORT_OPEN"};
  switch (o.Error) {
  case SM_ERR_CONNECT:
    return {QORCTL_NO_ANSWER, "QC_FAIL_NO_ANSWER"};
  case SM_ERR_AUTH:
    // Without a refusal the password was never given: the prompt got no answer.
    return o.Refused ? TDeviceFailure{QORCTL_REFUSED, "QC_FAIL_PASSWORD_REFUSED"}
                     : TDeviceFailure{QORCTL_ERROR, "QC_FAIL_NO_PASSWORD"};
  case SM_ERR_AS_DATA:
    return {o.Refused ? QORCTL_REFUSED : QORCTL_DEVICE_ERROR, "QC_FAIL_AS_REFUSED"};
  case SM_ERR_VERSION:
  case SM_ERR_NOT_SUPPORTED:
    return {QORCTL_DEVICE_ERROR, "QC_FAIL_MODULE"};
  default:
    if (!o.Refused)
      return {QORCTL_DEVICE_ERROR, "QC_FAIL_GARBLED"};
    return {QORCTL_REFUSED, op == TDeviceOp::Write     ? "QC_FAIL_STORE_REFUSED"
                            : op == TDeviceOp::WriteAs ? "QC_FAIL_AS_REFUSED"
                                                       : "QC_FAIL_COMMAND_REFUSED"};
  }
}

// The defaults are the utility's own settings, read without ever writing them. A
// missing or damaged file is said once; the defaults then apply.
TUtilitySettingsModule LoadUtilitySettings(const TDeviceEnv& env, bool noteMissing,
                                           std::ostream& err, const TLangModule& lang) {
  const fs::path file = env.SettingsFile.value_or(SettingsFilePath());
  TRegDocument doc;
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    std::optional<TRegParseError> error;
    TRegDocument parsed = TRegDocument::Parse(ss.str(), error);
    if (!error)
      doc = std::move(parsed);
    else
      err << "qorctl: "
          << FormatLangText(lang.GetStr("QC_NOTE_SETTINGS_DAMAGED"), {PathToUtf8(file)}) << "\n";
  } else if (noteMissing) {
    err << "qorctl: " << FormatLangText(lang.GetStr("QC_NOTE_SETTINGS_MISSING"), {PathToUtf8(file)})
        << "\n";
  }
  TUtilitySettingsModule stn(std::make_unique<TRegMemoryRegistry>(PathToUtf8(file), doc));
  try {
    stn.LoadReg();
  } catch (const std::exception&) {
    // A value of the wrong kind has taken its default; the records are complete.
  }
  return stn;
}

// COMn (any case), a bare number, a device path or a network port.
TPortChoice ChooseDevicePort(const std::string& text, const TDeviceEnv& env,
                             const TLangModule& lang) {
  TPortChoice c;
  const auto list = [&] { return env.ListPorts ? env.ListPorts() : ListComPorts(); };
  if (IsNetPortName(text)) {
    const std::optional<TNetPortName> name = ParseNetPortName(text);
    if (!name)
      throw ECliFailure{NetErrorText(EINVAL, text, lang.GetLangCodeCur())};
    c.Name = NetPortNameText(*name);
    c.Device = PathFromUtf8(c.Name);
  } else if (text.starts_with('/')) {
    c.Device = PathFromUtf8(text);
    c.Name = text;
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(c.Device, ec);
    for (const TComPortInfo& p : list())
      if (p.Device == c.Device || p.Link == c.Device || (!ec && p.Device == real)) {
        c.Name = p.Name;
        c.Number = p.Number;
        break;
      }
  } else {
    c.Number = ParseComPortText(text);
    if (c.Number == 0)
      throw ECliFailure{
          FormatLangText(lang.GetStr("QC_ERR_BAD_PORT"), {text, std::to_string(MaxComPortNumber)})};
    c.Name = ComPortName(c.Number);
    c.Device = env.ResolvePort ? env.ResolvePort(c.Number) : ResolveComPort(c.Number);
  }
  return c;
}

std::string PortOpenFailureText(const std::string& name, const std::filesystem::path& device,
                                int error, const TLangModule& lang) {
  if (IsNetPortName(name))
    if (std::string text = NetErrorText(error, name, lang.GetLangCodeCur()); !text.empty())
      return text;
  return FormatLangText(lang.GetStr("QC_ERR_PORT_OPEN"),
                        {name, PathToUtf8(device), std::strerror(error)});
}

namespace {

// What qorctl has put the sensor in, as the line shows it: a command that enters the
// configuration state or the oscilloscope mode counts once it went out (the sensor may
// have heard it even when its answer was lost); only a restart the sensor acknowledged
// returns it to normal. The store of a write counts the same way: sent, acknowledged.
enum TSensorState : int { ss_Normal, ss_Config, ss_Osc };

class TStateWatch final : public IMBObserver {
public:
  void OnMBFrame(const TMBFrameEvent& e) override {
    const std::span<const std::uint8_t> b = e.Bytes;
    // The control block as the sensor last reported it: its Status 0 tells a command it
    // refused, whichever request read it.
    if (b.size() >= 6 && b[1] == 3 && e.Kind == mf_Request)
      ReadReg.store(b[2] << 8 | b[3]);
    else if (b.size() >= 3 + 14 && b[1] == 3 && e.Kind == mf_Reply &&
             ReadReg.load() == RAM_CONTROL_REG) {
      LastStatus.store(b[3 + 12]);
      LastError.store(b[3 + 13]);
    }
    if (b.size() >= 6 && b[1] == 6 && (b[2] << 8 | b[3]) == RAM_COMMAND_REG) {
      const auto value = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
      if (e.Kind == mf_Request)
        LastCommand.store(value >> 8);
      auto is = [value](TRAMCommand c) { return value == RAM_Command_Value(c); };
      if (e.Kind == mf_Request && is(TRAMCommand::cm_SM_Cmd_Config))
        State.store(std::max<int>(State.load(), ss_Config));
      else if (e.Kind == mf_Request && is(TRAMCommand::cm_SM_Cmd_Osc_Start))
        State.store(ss_Osc);
      else if (e.Kind == mf_Reply && is(TRAMCommand::cm_SM_Cmd_Restart))
        State.store(ss_Normal);
      if (is(TRAMCommand::cm_SM_Cmd_Write_ROM)) {
        if (e.Kind == mf_Request)
          StoreSent.store(true);
        else if (e.Kind == mf_Reply)
          StoreAcknowledged.store(true);
      }
    }
    if (Next) {
      TMBFrameEvent forwarded = e;
      forwarded.Request += RequestOffset;
      Highest.store(std::max(Highest.load(), forwarded.Request));
      Next->OnMBFrame(forwarded);
    }
  }

  std::atomic<int> State{ss_Normal};
  std::atomic<bool> StoreSent{false}, StoreAcknowledged{false};
  // The first register of the read on the line; the Status and Error of the last
  // control block read (-1: none since Forget); the code of the last command sent.
  std::atomic<int> ReadReg{-1}, LastStatus{-1}, LastError{0}, LastCommand{0};
  void Forget() {
    LastStatus.store(-1);
    LastCommand.store(0);
  }
  IMBObserver* Next = nullptr; // the line trace, when there is one
  // The requests of the masters before this one, so that the trace numbers them on.
  std::uint64_t RequestOffset = 0;
  std::atomic<std::uint64_t> Highest{0};
};

// The accelerometer values of write-as, in the order of the command line, as the
// configuration memory names them; their limits are the newest layout's.
constexpr const char* ASParamNames[4] = {"AS_FAngle_X0", "AS_FAngle_Y0", "AS_FAngle_Z0",
                                         "AS_FAngle_D0"};

// Seconds since 1970 as UTC date and time; "-" for none.
std::string UtcText(std::uint32_t seconds) {
  if (seconds == 0)
    return "-";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

struct TDevicePlan;

class TDeviceRun {
public:
  TDeviceRun(const TDeviceArgs& a, std::ostream& out, std::ostream& err, const TDeviceEnv& env)
      : A(a), FOut(out), FErr(err), FEnv(env) {
    FillLangModule(FLang, QorCtlLang());
    FLang.SetLangByCode(a.Lang);
  }
  int Run();
  int Ports();
  // Ends the line trace whatever ended the command: the statistics on stderr, the
  // trace file's summary and its name. result: the command's exit status; a trace that
  // could not be written turns a success into QORCTL_ERROR.
  int EndTrace(int result);

private:
  std::string T(const char* id, std::initializer_list<std::string> values = {}) const;
  // An output as messages name it: "standard output" for none or "-".
  std::string TargetName(const std::optional<std::string>& name) const;
  // An output that cannot be written fails before the sensor is touched.
  void CheckTarget(const std::optional<std::string>& name) const;
  [[noreturn]] void Fail(const char* id, std::initializer_list<std::string> values = {}) const {
    throw ECliFailure{T(id, values)};
  }
  void Note(const char* id, std::initializer_list<std::string> values = {}) const {
    FErr << "qorctl: " << T(id, values) << "\n";
  }
  // The message of the command's failure: said as a note and kept for --json.
  void FailureNote(const char* id, std::initializer_list<std::string> values = {}) const {
    const std::string text = T(id, values);
    FErr << "qorctl: " << text << "\n";
    if (A.Failure && A.Failure->empty())
      *A.Failure = text;
  }
  template <typename N>
  N Number(const std::optional<std::string>& text, const char* option, N def, N lo, N hi) const;
  double Real(const std::string& text, const char* name) const;
  void LoadDefaults();
  void ChoosePort();
  std::optional<std::string> GivenPassword() const;
  TUtilGenSettings LineOptions(const TUtilGenSettings& gen) const;
  void CheckWriteFile(const T_ROM_Module& m);
  int Operate(TSensorModule& sm, TTermPcsView& view, const std::function<void()>& start);
  void PrintStatus(const TSensorModule& sm) const;
  int ReadSensor(TSensorModule& sm, TTermPcsView& view);
  int SafeWrite(TSensorModule& sm, TTermPcsView& view, TROMMemView image);
  void SensorImage(const TSensorModule& sm, const char* what, T_ROM_Module& m) const;
  std::string BackupName(const TSensorModule& sm) const;
  void BeginTrace();
  std::int64_t WallTime() const;
  int FromRecording();
  // The steps of a device command: what it needs, checked; the sensor module set up;
  // one routine for each operation.
  void Prepare(TDevicePlan& plan);
  void SetUpSensor(TSensorModule& sm, const TDevicePlan& plan);
  int ReadCommand(TSensorModule& sm, TTermPcsView& view);
  int WriteASCommand(TSensorModule& sm, TTermPcsView& view, const TDevicePlan& plan);
  int StatusCommand(TSensorModule& sm, TTermPcsView& view);
  int OscCommand(TSensorModule& sm, TTermPcsView& view, const TDevicePlan& plan);
  // Returns the sensor to normal operation when qorctl left it in another state, and
  // says in which state it stays when it does not answer.
  // Returns false when the sensor refused the restart (said, with its error).
  bool LeaveSensorNormal();
  // The rate the restart was answered at; 0 when it was not.
  std::uint32_t SendRestart(bool oscMode);
  // One request on a master of its own (the sensor module has closed its connection)
  // at the given rate and address; the reply's data, none when it failed.
  std::optional<std::vector<std::uint8_t>> Direct(std::uint32_t rate,
                                                  const std::function<bool(TCustomModbus&)>& send);
  // The control block read directly; none when nobody answered.
  std::optional<T_RAM_Control> ReadControl(std::uint32_t rate, std::uint8_t addr);
  // The sensor's error byte in words, for a Status 0.
  std::string DeviceErrorText(std::uint8_t error) const;
  // A command the sensor refused (its Status 0 after it): said with the step's name;
  // the exit status of a refusal.
  int StepRefused(int command, std::uint8_t error);
  // After an operation that ended with the sensor's restart: whether the sensor took it
  // (a refused restart leaves it at Status 0); result, or QORCTL_REFUSED.
  int CheckRestart(int result);
  // The serial port's message for one of its codes in qorctl's language, without the
  // port's own tag.
  std::string PortText(std::uint32_t code) const;
  // The signal that stops the command (SIGINT, SIGTERM, SIGHUP), once seen; else 0.
  int StopSignal();

  const TDeviceArgs& A;
  std::ostream& FOut;
  std::ostream& FErr;
  TDeviceEnv FEnv; // a copy: Run fills in the real runtime where none was given
  TLangModule FLang;
  TUtilitySettingsModule FStn{std::make_unique<TRegMemoryRegistry>()};
  TDeviceOp FOp = TDeviceOp::Read;
  std::string FPortName; // "COM5", or the device path when no COM name has it
  fs::path FDevice;
  std::int32_t FPortNum = 1;
  std::uint32_t FBaud = 19200;
  std::uint8_t FAddr = 1;
  std::int32_t FReplyTimeout = 1000; // --timeout, in milliseconds
  bool FDone = false;
  bool FStreaming = false;
  bool FEchoNoted = false; // --echo auto: the echo found was said
  std::int32_t FError = SM_ERR_NONE;
  bool FRefused = false;
  std::uint8_t FDeviceError = 0;
  RqeLastError FPortError;
  std::string FPortException;
  // write: the file's layout, refused when it is older than the sensor's.
  TROMVer FFileVer{};
  std::optional<TROMVer> FOlderThanSensor;
  // --trace, --stats: the master's observer and the trace file it writes to.
  std::unique_ptr<TAtomicFileWriter> FTraceFile;
  std::unique_ptr<TLineTrace> FTrace;
  // The sensor's state as the line shows it; the master's observer, before the trace.
  TStateWatch FWatch;
  int FSignal = 0;
  // Where the sensor answers after the operation's restart (write: the file's line).
  std::uint32_t FAfterBaud = 0;
  std::uint8_t FAfterAddr = 0;
  TUtilGenSettings FLine; // the echo and RS-485 mode of the line
  // status: the sensor answered with Status 0 (its last command failed).
  bool FFailedSensor = false;
  // write: while the write itself runs (not the reads around it), and the backup saved.
  bool FWriting = false;
  std::optional<fs::path> FBackupPath;
};

std::string TDeviceRun::T(const char* id, std::initializer_list<std::string> values) const {
  return FormatLangText(FLang.GetStr(id), values);
}

std::string TDeviceRun::TargetName(const std::optional<std::string>& name) const {
  return !name || *name == "-" ? T("QC_STDOUT") : *name;
}

void TDeviceRun::CheckTarget(const std::optional<std::string>& name) const {
  if (name)
    if (const std::error_code ec = CheckOutputTarget(PathFromUtf8(*name)))
      throw ECliFailure{TargetName(name) + ": " + ec.message()};
}

template <typename N>
N TDeviceRun::Number(const std::optional<std::string>& text, const char* option, N def, N lo,
                     N hi) const {
  if (!text)
    return def;
  std::int64_t v = 0;
  if (!ParseWholeNumber(*text, v) || v < static_cast<std::int64_t>(lo) ||
      v > static_cast<std::int64_t>(hi))
    Fail("QC_ERR_BAD_VALUE", {option, *text, std::to_string(lo), std::to_string(hi)});
  return static_cast<N>(v);
}

double TDeviceRun::Real(const std::string& text, const char* name) const {
  double v = 0;
  if (ParseRealNumber(text, v) != 0 || !std::isfinite(v))
    Fail("QC_ERR_NOT_NUMBER", {name, text});
  return v;
}

void TDeviceRun::LoadDefaults() {
  FStn = LoadUtilitySettings(FEnv, !A.Port || !A.Baud || !A.Addr, FErr, FLang);
}

void TDeviceRun::ChoosePort() {
  const TPortChoice c =
      ChooseDevicePort(A.Port.value_or(UtilLinePortName(FStn.FUtilStn.Gen)), FEnv, FLang);
  FPortName = c.Name;
  FDevice = c.Device;
  FPortNum = c.Number;
  if (!A.Port)
    Note("QC_NOTE_DEFAULT_PORT", {FPortName});
}

// --password, --password-file (its first line), or QOR_PASSWORD; else asked.
std::optional<std::string> TDeviceRun::GivenPassword() const {
  if (A.PasswordChecked)
    return A.Password;
  return CommandLinePassword(A.Password, A.PasswordFile, FLang, FErr);
}

// --echo, --rs485 and --pace over the settings' line options.
TUtilGenSettings TDeviceRun::LineOptions(const TUtilGenSettings& gen) const {
  TUtilGenSettings line = gen;
  if (A.Echo) {
    const std::string& e = *A.Echo;
    if (e != "on" && e != "off" && e != "auto")
      Fail("QC_ERR_ECHO_VALUE", {e});
    line.COMEcho = e == "on" ? 1 : e == "auto" ? 2 : 0;
  }
  if (A.Pace) {
    if (*A.Pace != "line" && *A.Pace != "timer")
      Fail("QC_ERR_PACE_VALUE", {*A.Pace});
    line.COMPace = *A.Pace == "timer" ? 1 : 0;
  }
  if (A.RS485) {
    const std::string& r = *A.RS485;
    line.COMRS485DelayBefore = 0;
    line.COMRS485DelayAfter = 0;
    if (r == "on" || r == "off") {
      line.COMRS485 = r == "on";
    } else {
      const std::size_t comma = r.find(',');
      std::int64_t before = -1, after = -1;
      if (comma == std::string::npos || !ParseWholeNumber(r.substr(0, comma), before) ||
          !ParseWholeNumber(r.substr(comma + 1), after) || before < 0 || after < 0 ||
          before > RS485DelayMaxMs || after > RS485DelayMaxMs)
        Fail("QC_ERR_RS485_VALUE", {r});
      line.COMRS485 = true;
      line.COMRS485DelayBefore = static_cast<std::int32_t>(before);
      line.COMRS485DelayAfter = static_cast<std::int32_t>(after);
    }
  }
  return line;
}

// A file with a value that is not a number is never sent.
void TDeviceRun::CheckWriteFile(const T_ROM_Module& m) {
  const TROMBasic& l = *m.RM_Active_Layout();
  for (std::int32_t i = 0; i < l.ParamCount(); ++i) {
    const TROMParam& p = l.GetParameter(i);
    TROMRecFloat32 r;
    if (p.Type() == ROM_PARAM_TYPE_FLOAT32 && m.RM_Get_Float(p.Name(), r) &&
        !std::isfinite(r.Value))
      Fail("QC_ERR_FILE_NOT_FINITE", {A.Positional[0], p.Name(), FormatFloat(r.Value)});
  }
  const TROMVer v = m.CurVer();
  FFileVer = v;
}

int TDeviceRun::Operate(TSensorModule& sm, TTermPcsView& view, const std::function<void()>& start) {
  sm.SetOn_SM_Error([this](TSensorModule& m, std::int32_t code) {
    FError = code;
    FRefused = m.SM_Refused();
    FDeviceError = m.SM_Device_Error();
    FPortError = m.MB.ComPort().LastRSError();
  });
  FWatch.Forget();
  start();
  IRuntime* rt = FEnv.Runtime;
  auto idle = [&] { return sm.SM_Status() == st_SM_Idle; };
  bool interruptedSeen = false;
  auto condition = [&] {
    if (!interruptedSeen && StopSignal() != 0) {
      interruptedSeen = true;
      // A running stream ends normally; elsewhere Cancel where the dialog offers it,
      // otherwise the operation ends at once.
      if (FStreaming)
        FDone = true;
      if (FStreaming || !view.Cancel())
        rt->Post([&sm] { sm.SM_Osc_Stop(); });
    }
    return idle();
  };
  while (!idle()) {
    try {
      FEnv.RunUntil(condition, TMillis(std::chrono::hours(24)));
    } catch (const EqeRS232_Error& e) {
      // The module goes on to its error status; the port's own words are kept.
      FPortException = PortText(e.ErrorCodeRS232());
    }
  }
  if (!FEchoNoted && sm.MB.MBEcho() == mb_EchoAuto && sm.MB.MBEchoDetected().value_or(false)) {
    FEchoNoted = true;
    Note("QC_NOTE_ECHO_FOUND");
  }
  if (FError == SM_ERR_NONE && (FDone || !interruptedSeen)) {
    const int result = FDone ? CheckRestart(QORCTL_OK) : QORCTL_DEVICE_ERROR;
    view.EndLines(result == QORCTL_OK);
    return result;
  }
  view.EndLines(true);

  // The sensor answers, with Status 0: its last command failed, and it takes no new
  // operation until it is restarted. That is no silent line.
  if (FError == SM_ERR_CONNECT && FWatch.LastStatus.load() == RAM_STATUS_FAILED) {
    const auto error = static_cast<std::uint8_t>(FWatch.LastError.load());
    if (FOp == TDeviceOp::Status) {
      FFailedSensor = true;
      return QORCTL_OK;
    }
    FailureNote("QC_FAIL_SENSOR_FAILED",
                {T("QC_TARGET",
                   {FPortName, PathToUtf8(FDevice), std::to_string(FBaud), std::to_string(FAddr)}),
                 std::to_string(error), DeviceErrorText(error)});
    return QORCTL_REFUSED;
  }
  // A command that went out and was answered, after which the line failed: the sensor
  // may have refused it (a refused oscilloscope mode leaves it at the line's rate).
  if (FError == SM_ERR_TRANSMISSION && !FRefused && FWatch.LastCommand.load() != 0 &&
      FWatch.LastCommand.load() != static_cast<int>(TRAMCommand::cm_SM_Cmd_Restart)) {
    const int command = FWatch.LastCommand.load();
    if (const auto c = ReadControl(FBaud, FAddr); c && c->Status == RAM_STATUS_FAILED)
      return StepRefused(command, c->Error);
  }

  if (FError == SM_ERR_VERSION && FOlderThanSensor) {
    const TROMVer s = *FOlderThanSensor;
    FailureNote("QC_ERR_FILE_OLDER", {A.Positional[0], ROMVerToStr(FFileVer.Ver, FFileVer.SubVer),
                                      ROMVerToStr(s.Ver, s.SubVer)});
    return QORCTL_ERROR;
  }
  const bool notOpened =
      FPortError.uin == qeRS232_OPEN_ERROR || FPortError.uin == qeRS232_PROPERTIES_ERROR;
  const TDeviceFailure f = DescribeDeviceFailure(
      {FError, FRefused, FDeviceError, FError != SM_ERR_NONE && notOpened, interruptedSeen}, FOp);
  const std::string target = T(
      "QC_TARGET", {FPortName, PathToUtf8(FDevice), std::to_string(FBaud), std::to_string(FAddr)});
  // The line is not what the echo or RS-485 option says: that, not a silent sensor.
  if (const int rs485 = sm.MB.ComPort().RS485Error(); rs485 != 0 && notOpened) {
    Note("QC_ERR_RS485", {FPortName, PathToUtf8(FDevice), std::strerror(rs485)});
    return QORCTL_DEVICE_ERROR;
  }
  if (const std::uint32_t echo = sm.MB.MBEchoFault();
      echo != MB_ERR_NONE && FError != SM_ERR_NONE) {
    Note("QC_FAIL_ECHO", {target, MBErrorText(echo, FLang.GetLangCodeCur())});
    return QORCTL_DEVICE_ERROR;
  }
  const bool network = IsNetPortName(FPortName);
  const std::string netText =
      network ? NetErrorText(FPortError.sysError, FPortName, FLang.GetLangCodeCur()) : "";
  if (std::string_view(f.TextId) == "QC_ERR_PORT_OPEN" && !netText.empty()) {
    FErr << "qorctl: " << netText << "\n";
    if (A.Failure && A.Failure->empty())
      *A.Failure = netText;
    return f.Exit;
  }
  if (std::string_view(f.TextId) == "QC_ERR_PORT_OPEN") {
    const std::string device =
        FPortError.device.empty() ? PathToUtf8(FDevice) : PathToUtf8(FPortError.device);
    FailureNote("QC_ERR_PORT_OPEN", {FPortName, device,
                                     FPortError.sysError ? std::strerror(FPortError.sysError)
                                                         : PortText(FPortError.uin)});
    if (IsPermissionError(FPortError.sysError))
      FErr << "qorctl: " << ComPortPermissionMessage(FPortName, FPortError.device).Text(0) << "\n";
    return f.Exit;
  }
  const std::string moduleText =
      FError == SM_ERR_NONE ? std::string() : sm.GetStr(SMErrorTextId(FError));
  if (f.Exit == QORCTL_CANCELLED && FSignal != 0 && FSignal != SIGINT) {
    const TStopSignalText text = StopSignalText(FSignal);
    FailureNote(text.Id, {text.Name});
  } else
    FailureNote(f.TextId,
                {target, std::to_string(FDeviceError), moduleText, std::to_string(FError)});
  if (!FPortException.empty())
    FErr << "qorctl: " << FPortException << "\n";
  // Over a network: what the connection did, or how slow it was.
  if (network && !netText.empty())
    FErr << "qorctl: " << netText << "\n";
  else if (network && FError != SM_ERR_NONE)
    Note(
        "QC_NOTE_NET_SLOW",
        {FPortName, std::to_string(sm.MB.MBReplyTimeout().count()),
         std::to_string(std::chrono::duration_cast<TMillis>(sm.MB.ComPort().RoundTrip()).count())});
  if (!FWriting)
    return f.Exit;
  // What became of the sensor's memory: a failure before the store leaves it as it was;
  // after the store went out it may, and once acknowledged it does, hold the new file.
  const bool refused = FRefused;
  const bool acknowledged = !refused && FWatch.StoreAcknowledged.load();
  const bool sent = !refused && FWatch.StoreSent.load();
  if (A.Report) {
    A.Report->Sent = sent;
    A.Report->Acknowledged = acknowledged;
  }
  std::string stage = T(acknowledged ? "QC_STORE_ACKNOWLEDGED"
                        : sent       ? "QC_STORE_UNCONFIRMED"
                                     : "QC_STORE_NOTHING");
  if (FBackupPath)
    stage += "; " + T("QC_STORE_BACKUP", {PathToUtf8(*FBackupPath)});
  FErr << "qorctl: " << stage << "\n";
  if (A.Failure)
    *A.Failure += "; " + stage;
  if (f.Exit == QORCTL_CANCELLED || !sent)
    return f.Exit;
  return acknowledged ? QORCTL_STORE_ACKNOWLEDGED : QORCTL_STORE_UNCONFIRMED;
}

void TDeviceRun::PrintStatus(const TSensorModule& sm) const {
  const T_RAM_Control& c = sm.RAM.Control;
  const T_RAM_Data& d = sm.RAM.Data;
  const T_RAM_Ext& e = sm.RAM_Ext;
  const std::string sn = SerialNumberText(e);
  const auto ids = IdBytesText;
  const std::string firmware = FirmwareText(c);
  const std::string layout = ROMVerToStr(c.Config_ID[3], c.Config_ID[4]);
  if (A.Json) {
    FOut << "{\n  \"port\": " << JsonString(FPortName)
         << ",\n  \"device\": " << JsonString(PathToUtf8(FDevice)) << ",\n  \"baud\": " << FBaud
         << ",\n  \"address\": " << int(FAddr) << ",\n  \"serial_number\": " << JsonString(sn)
         << ",\n  \"firmware\": " << JsonString(firmware)
         << ",\n  \"main_id\": " << JsonString(ids(c.Main_ID))
         << ",\n  \"firmware_writes\": " << e.FW_Cnt << ",\n  \"firmware_time\": " << e.FW_Time
         << ",\n  \"config_id\": " << JsonString(ids(c.Config_ID))
         << ",\n  \"config_writes\": " << e.CF_Cnt << ",\n  \"config_time\": " << e.CF_Time
         << ",\n  \"layout\": " << JsonString(layout) << ",\n  \"status\": " << int(c.Status)
         << ",\n  \"error\": " << int(c.Error)
         << ",\n  \"level\": " << JsonNumber(FormatFloat(d.USS_Level))
         << ",\n  \"temperature\": " << JsonNumber(FormatFloat(d.USS_Temperature))
         << ",\n  \"echo_time\": " << JsonNumber(FormatFloat(d.USS_Time)) << "\n}\n";
    return;
  }
  FOut << T("QC_ST_SERIAL") << ": " << sn << "\n"
       << T("QC_ST_FIRMWARE") << ": " << firmware << " (" << ids(c.Main_ID) << ")\n"
       << T("QC_ST_FW_WRITES") << ": " << e.FW_Cnt << ", " << UtcText(e.FW_Time) << "\n"
       << T("QC_ST_CONFIG") << ": " << ids(c.Config_ID) << "\n"
       << T("QC_ST_CF_WRITES") << ": " << e.CF_Cnt << ", " << UtcText(e.CF_Time) << "\n"
       << T("QC_INFO_VERSION") << ": " << layout << "\n"
       << T("QC_ST_STATUS") << ": " << int(c.Status) << ", " << T("QC_ST_ERROR") << " "
       << int(c.Error)
       << (c.Status == RAM_STATUS_FAILED
               ? " (" + T("QC_ST_FAILED", {DeviceErrorText(c.Error)}) + ")"
               : std::string())
       << "\n"
       << T("QC_ST_LEVEL") << ": " << FormatFloat(d.USS_Level) << "\n"
       << T("QC_ST_TEMPERATURE") << ": " << FormatFloat(d.USS_Temperature) << "\n"
       << T("QC_ST_ECHO") << ": " << FormatFloat(d.USS_Time) << "\n";
}

// One more operation on the same module: what the last one left is forgotten.
int TDeviceRun::ReadSensor(TSensorModule& sm, TTermPcsView& view) {
  FDone = false;
  FError = SM_ERR_NONE;
  FRefused = false;
  FDeviceError = 0;
  FPortError = {};
  FPortException.clear();
  sm.SetOn_SM_Read_All([&](TSensorModule&) { FDone = true; });
  return Operate(sm, view, [&] { sm.SM_Read_All(); });
}

// The sensor's memory as an image in the newest layout, to compare by parameter.
void TDeviceRun::SensorImage(const TSensorModule& sm, const char* what, T_ROM_Module& m) const {
  if (const TRMResult r = m.RM_Try_Load_To_ROMMem(sm.ROM); !r.Ok())
    Fail("QC_ERR_SENSOR_IMAGE", {T(what), r.Msg});
  if (m.RM_Check_Ver(m.CurVer().FullVer) == 1)
    m.RM_Convert(); // an older layout always converts
}

std::string TDeviceRun::BackupName(const TSensorModule& sm) const {
  return BackupFileName(SerialNumberText(sm.RAM_Ext), WallTime());
}

std::int64_t TDeviceRun::WallTime() const {
  return FEnv.WallClock ? FEnv.WallClock() : static_cast<std::int64_t>(std::time(nullptr));
}

// write, with --backup, --dry-run and --verify: the sensor is read first when the
// backup or the differences need its memory, and read back after the write to verify.
int TDeviceRun::SafeWrite(TSensorModule& sm, TTermPcsView& view, TROMMemView image) {
  T_ROM_Module file;
  file.RM_Load_To_ROMMem(image);
  if (file.RM_Check_Ver(file.CurVer().FullVer) == 1)
    file.RM_Convert();
  // The file's own address and rate take effect at the restart that ends the write: said
  // before it starts, and the read-back of --verify goes there.
  std::uint8_t newAddr = FAddr;
  std::uint32_t newBaud = FBaud;
  if (std::uint8_t v = 0; file.RM_Get_UInt8_Value("Int_MB_Address", v) && v != 0)
    newAddr = v;
  if (std::uint16_t v = 0; file.RM_Get_UInt16_Value("Int_UART_Baudrate", v) && v != 0)
    newBaud = v * 100u;
  const bool lineChanges = newAddr != FAddr || newBaud != FBaud;
  if (lineChanges && !A.DryRun)
    Note("QC_LINE_CHANGE", {std::to_string(newAddr), std::to_string(newBaud), std::to_string(FAddr),
                            std::to_string(FBaud)});
  if (A.Backup || A.DryRun) {
    if (const int r = ReadSensor(sm, view); r != QORCTL_OK)
      return r;
    if (A.Backup) {
      std::error_code ec;
      const fs::path dir = PathFromUtf8(*A.Backup);
      fs::create_directories(dir, ec);
      if (ec)
        throw ECliFailure{*A.Backup + ": " + ec.message()};
      const fs::path path = FreeBackupPath(dir, BackupName(sm));
      WriteOutputFile(path, std::string(sm.ROM.begin(), sm.ROM.end()));
      FBackupPath = path;
      Note("QC_BACKUP_SAVED", {PathToUtf8(path)});
    }
    if (A.DryRun) {
      T_ROM_Module sensor;
      SensorImage(sm, "QC_WHAT_BEFORE", sensor);
      const std::vector<TParamDiff> d = DiffParams(sensor, file);
      FOut << DiffText(d, A.Json);
      if (d.empty())
        Note("QC_DRY_RUN_SAME");
      else
        Note("QC_DRY_RUN_DONE", {std::to_string(d.size())});
      return d.empty() ? QORCTL_OK : QORCTL_DIFFERENT;
    }
  }
  FDone = false;
  sm.SetOn_SM_Write_ROM([&](TSensorModule&) { FDone = true; });
  FWriting = true;
  FAfterAddr = newAddr;
  FAfterBaud = newBaud;
  const int written = Operate(sm, view, [&] { sm.SM_Write_ROM(image); });
  FAfterAddr = 0;
  FAfterBaud = 0;
  FWriting = false;
  if (written == QORCTL_OK && A.Report)
    A.Report->Sent = A.Report->Acknowledged = true;
  if (written != QORCTL_OK || !A.Verify)
    return written;
  if (lineChanges) {
    FAddr = newAddr;
    FBaud = newBaud;
    sm.SetSM_Dev_Addr(FAddr);
    sm.MB.ComPort().Properties().SetBaudRate(FBaud);
  }
  if (const int r = ReadSensor(sm, view); r != QORCTL_OK)
    return r;
  T_ROM_Module sensor;
  SensorImage(sm, "QC_WHAT_AFTER", sensor);
  const std::vector<TParamDiff> d = DiffParams(sensor, file);
  if (A.Report)
    A.Report->Verified = d.empty() ? 1 : 0;
  if (d.empty()) {
    Note("QC_VERIFY_OK");
    return QORCTL_OK;
  }
  FOut << DiffText(d, A.Json);
  FailureNote("QC_VERIFY_FAILED", {std::to_string(d.size()), A.Positional[0]});
  return QORCTL_DEVICE_ERROR;
}

int TDeviceRun::Ports() {
  const std::vector<TComPortInfo> ports = FEnv.ListPorts ? FEnv.ListPorts() : ListComPorts();
  std::string text = A.Json ? "[\n" : "";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const TComPortInfo& p = ports[i];
    if (A.Json)
      text += "  {\"name\": " + JsonString(p.Name) +
              ", \"device\": " + JsonString(PathToUtf8(p.Device)) +
              ", \"link\": " + JsonString(PathToUtf8(p.Link)) + "}" +
              (i + 1 < ports.size() ? ",\n" : "\n");
    else
      text += p.Name + "\t" + PathToUtf8(p.Device) + "\n";
  }
  if (A.Json)
    text += "]\n";
  FOut << text;
  if (ports.empty() && !A.Json)
    Note("QC_NOTE_NO_PORTS");
  return QORCTL_OK;
}

// The stream's rows go to stdout or, through a temporary file that takes the final
// name at the end, to the CSV file; each is flushed as it arrives.
class TOscSink {
public:
  // toStdout: without a file the rows go to standard output (else nowhere).
  TOscSink(std::ostream& out, const std::optional<std::string>& csv, bool toStdout = true)
      : FOut(out), FToStdout(toStdout || (csv && *csv == "-")) {
    // "-" is standard output itself, checked as every other write to it.
    if (csv && *csv != "-")
      FFile.emplace(PathFromUtf8(*csv));
  }
  std::error_code Write(const std::string& text) {
    if (FFile)
      return FFile->Write(text);
    if (!FToStdout)
      return {};
    // Its reader went away (qorctl osc | head): SIGPIPE is ignored, the write fails with
    // EPIPE; a full disk or a device's error keeps its own reason.
    FOut << text << std::flush;
    return OutputError(FOut);
  }
  std::error_code Finish() { return FFile ? FFile->Commit() : std::error_code(); }
  void Abandon() {
    if (FFile)
      FFile->Abandon();
  }
  std::error_code Error() const { return FFile ? FFile->Error() : std::error_code(); }

private:
  std::ostream& FOut;
  bool FToStdout;
  std::optional<TAtomicFileWriter> FFile;
};

// The trace file is opened before anything is sent, beside its final name; it takes
// that name once the command has ended.
void TDeviceRun::BeginTrace() {
  if (!A.Trace && !A.Stats)
    return;
  TLineTrace::TWrite write;
  if (A.Trace) {
    const fs::path trace = PathFromUtf8(*A.Trace);
    auto same = [&](const std::string& text) {
      const fs::path other = PathFromUtf8(text);
      std::error_code e1, e2;
      if (fs::exists(trace, e1) && fs::exists(other, e2))
        return fs::equivalent(trace, other, e1);
      return fs::weakly_canonical(trace, e1) == fs::weakly_canonical(other, e2) && !e1 && !e2;
    };
    for (const std::optional<std::string>& other :
         {A.Output, A.Csv,
          A.Command == "write" ? std::optional(A.Positional[0]) : std::optional<std::string>()})
      if (other && same(*other))
        Fail("QC_ERR_TRACE_SAME", {*A.Trace, *other});
    FTraceFile = std::make_unique<TAtomicFileWriter>(trace);
    if (const std::error_code ec = FTraceFile->Error())
      Fail("QC_ERR_TRACE_OPEN", {*A.Trace, ec.message()});
    write = [file = FTraceFile.get(), check = FEnv.TraceWriteCheck](std::string_view text) {
      if (check)
        if (const std::error_code ec = check(text))
          return ec;
      return file->Write(text);
    };
  }
  FTrace = std::make_unique<TLineTrace>(FEnv.Runtime->Now(), std::move(write));
  if (!A.Trace)
    return;
  const std::time_t now =
      FEnv.WallClock ? static_cast<std::time_t>(FEnv.WallClock()) : std::time(nullptr);
  char version[16];
  std::snprintf(version, sizeof version, "%02u.%02u", QorVersionMajor, QorVersionMinor);
  FTrace->WriteText("# qorctl " + std::string(version) + " " + A.Command + " port=" + FPortName +
                    " device=" + PathToUtf8(FDevice) + " baud=" + std::to_string(FBaud) +
                    " address=" + std::to_string(FAddr) + "\n# started " +
                    UtcText(static_cast<std::uint32_t>(now)) + "\n" + std::string(TraceColumns) +
                    "\n");
}

int TDeviceRun::EndTrace(int result) {
  if (!FTrace)
    return result;
  if (A.Stats)
    FErr << StatsText(FTrace->Stats(), FLang) << std::flush;
  if (!FTraceFile)
    return result;
  std::error_code ec = FTrace->End();
  if (ec)
    FTraceFile->Abandon();
  else
    ec = FTraceFile->Commit();
  FTraceFile.reset();
  if (ec) {
    FailureNote("QC_ERR_TRACE_WRITE", {*A.Trace, ec.message()});
    return result == QORCTL_OK ? QORCTL_ERROR : result;
  }
  Note("QC_TRACE_SAVED", {*A.Trace});
  return result;
}

// The echo recording of osc --record (TOscRecFileWriter), when it is asked for.
class TRecSink {
public:
  explicit TRecSink(const std::optional<std::string>& path) {
    if (path)
      FFile.emplace(PathFromUtf8(*path));
  }
  std::error_code Error() const { return FFile ? FFile->Error() : std::error_code(); }
  std::error_code Header(const TOscRecHeader& h) {
    return FFile ? FFile->Header(h) : std::error_code();
  }
  std::error_code Frame(const TOscRecFrame& f) {
    return FFile ? FFile->Frame(f) : std::error_code();
  }
  std::error_code Finish() { return FFile ? FFile->Finish() : std::error_code(); }
  void Abandon() {
    if (FFile)
      FFile->Abandon();
  }
  std::uint32_t Count() const { return FFile ? FFile->Count() : 0; }

private:
  std::optional<TOscRecFileWriter> FFile;
};

// Two of osc's files that are one and the same: one would overwrite the other.
bool SameFile(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b)
    return false;
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(PathFromUtf8(*a), ea),
                 pb = fs::weakly_canonical(PathFromUtf8(*b), eb);
  return !ea && !eb && pa == pb;
}

// osc --from: a recording's frames as the same CSV rows, without a sensor. A recording
// damaged after its header gives the rows of the frames before the damage, and says
// where it lies (exit status 1).
int TDeviceRun::FromRecording() {
  const std::pair<const std::optional<std::string>*, const char*> deviceOnly[] = {
      {&A.Record, "--record"}, {&A.Port, "--port"},     {&A.Baud, "--baud"},
      {&A.Addr, "--addr"},     {&A.Wait, "--wait"},     {&A.Timeout, "--timeout"},
      {&A.Period, "--period"}, {&A.Offset, "--offset"}, {&A.Power, "--power"}};
  for (const auto& [given, name] : deviceOnly)
    if (*given)
      Fail("QC_ERR_FROM_OPTION", {name});
  if (SameFile(A.From, A.Csv))
    Fail("QC_ERR_SAME_FILE", {"--from", "--csv", *A.Csv});
  std::optional<std::int32_t> frames;
  if (A.Frames)
    frames = Number<std::int32_t>(A.Frames, "--frames", 0, 1, 100000000);
  const std::string& file = *A.From;
  const std::uint32_t lang = FLang.GetLangCodeCur();
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  if (!in) {
    TOscRecError e;
    e.Fault = orf_Open;
    e.Sys = std::error_code(errno != 0 ? errno : ENOENT, std::generic_category());
    throw ECliFailure{file + ": " + OscRecErrorText(e, lang)};
  }
  TOscRecReader reader(in);
  TOscRecHeader header;
  if (!reader.ReadHeader(header))
    throw ECliFailure{file + ": " + OscRecErrorText(reader.Error(), lang)};
  TOscSink sink(FOut, A.Csv);
  if (sink.Error())
    throw ECliFailure{*A.Csv + ": " + sink.Error().message()};
  const TOscRecIdentity& id = header.Identity;
  const std::string serial = OscRecSerial(id);
  Note("QC_REC_FROM",
       {file, UtcText(static_cast<std::uint32_t>(header.StartTime)), serial.empty() ? "-" : serial,
        FirmwareText(id.Main_ID, id.Board_Ver, id.Board_Mod)});
  std::error_code ec = sink.Write(OscCsvHeader());
  auto decoded = std::make_unique<TOscMeasData>();
  TOscRecFrame frame;
  std::int64_t seen = 0;
  while (!ec && (!frames || seen < *frames) && reader.Next(frame)) {
    Osc_Reply_Decode(frame.Payload, *decoded);
    ec = sink.Write(OscCsvRow(seen, static_cast<std::int64_t>(frame.TimeUs / 1000), *decoded));
    ++seen;
  }
  // Standard output closed by its reader: the rows it took are what was wanted.
  if (ec == std::errc::broken_pipe && !A.Csv)
    return QORCTL_OK;
  if (!ec)
    ec = sink.Finish();
  if (ec) {
    sink.Abandon();
    throw ECliFailure{(A.Csv ? *A.Csv + ": " : std::string()) + ec.message()};
  }
  if (!reader.Error().Ok()) {
    Note("QC_REC_DAMAGED", {file, OscRecErrorText(reader.Error(), lang), std::to_string(seen)});
    return QORCTL_DIFFERENT;
  }
  Note("QC_REC_CONVERTED", {std::to_string(seen), file});
  return QORCTL_OK;
}

std::string TDeviceRun::PortText(std::uint32_t code) const {
  std::string text = qeRS232Message(code, FLang.GetLangCodeCur());
  constexpr std::string_view Tag = "-qeRS232- ";
  if (text.starts_with(Tag))
    text.erase(0, Tag.size());
  return text.empty() ? std::to_string(code) : text;
}

int TDeviceRun::StopSignal() {
  if (FSignal == 0 && FEnv.HandleInterrupt)
    FSignal = CaughtStopSignal();
  return FSignal;
}

std::optional<std::vector<std::uint8_t>>
TDeviceRun::Direct(std::uint32_t rate, const std::function<bool(TCustomModbus&)>& send) {
  FWatch.RequestOffset = FWatch.Highest.load();
  TCustomModbus mb(*FEnv.Runtime, FEnv.MakePort ? FEnv.MakePort() : MakePosixSerialPort());
  mb.ComPort().Properties().SetPortNum(static_cast<std::uint16_t>(FPortNum));
  mb.ComPort().Properties().SetBaudRate(rate);
  mb.ComPort().SetPortResolver([device = FDevice](std::int32_t) { return device; });
  SetModbusLine(mb, FLine);
  mb.SetMBTimeout(std::min(FReplyTimeout, 500));
  mb.SetMBErrorRepetionCount(2);
  mb.SetMBObserver(&FWatch);
  // 1: answered, 2: failed; the failure comes from the master's worker thread.
  auto outcome = std::make_shared<std::atomic<int>>(0);
  std::vector<std::uint8_t> data;
  mb.SetOnMBAnswer(
      [outcome, &data](TCustomModbus&, std::uint8_t, const std::uint8_t* d, std::int32_t n) {
        data.assign(d, d + std::max<std::int32_t>(n, 0));
        outcome->store(1);
      });
  mb.SetOnMBError([outcome](TCustomModbus&, std::int32_t, std::uint64_t) { outcome->store(2); });
  try {
    mb.MBOpen();
    if (mb.MBConnected() && send(mb))
      FEnv.RunUntil([&] { return outcome->load() != 0; }, TMillis(5000));
  } catch (const EqeRS232_Error&) {
    outcome->store(2);
  }
  mb.MBClose();
  mb.SetMBObserver(nullptr);
  if (outcome->load() != 1)
    return std::nullopt;
  return data;
}

std::optional<T_RAM_Control> TDeviceRun::ReadControl(std::uint32_t rate, std::uint8_t addr) {
  const auto data = Direct(rate, [addr](TCustomModbus& mb) {
    return mb.MBRegRead(addr, RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT);
  });
  T_RAM_Control c;
  if (!data || RAM_Control_Read(*data, c) != br_Ok)
    return std::nullopt;
  return c;
}

std::string TDeviceRun::DeviceErrorText(std::uint8_t error) const {
  return T(error == RAM_ERROR_AUTH      ? "QC_DEVERR_AUTH"
           : error == RAM_ERROR_AS_DATA ? "QC_DEVERR_AS_DATA"
                                        : "QC_DEVERR_OWN");
}

int TDeviceRun::StepRefused(int command, std::uint8_t error) {
  // The step each command of the sequences stands for.
  static constexpr std::pair<TRAMCommand, const char*> Steps[] = {
      {TRAMCommand::cm_SM_Cmd_Write_ROM, "QC_STEP_STORE"},
      {TRAMCommand::cm_SM_Cmd_Config, "QC_STEP_CONFIG"},
      {TRAMCommand::cm_SM_Cmd_Osc_Start, "QC_STEP_OSC"},
      {TRAMCommand::cm_SM_Cmd_Reload_ROM, "QC_STEP_RELOAD"},
      {TRAMCommand::cm_SM_Cmd_Auth, "QC_STEP_AUTH"},
      {TRAMCommand::cm_SM_Cmd_Write_AS_Data, "QC_STEP_AS"}};
  const char* step = "QC_STEP_COMMAND";
  for (const auto& [code, id] : Steps)
    if (static_cast<int>(code) == command)
      step = id;
  if (static_cast<TRAMCommand>(command) == TRAMCommand::cm_SM_Cmd_Restart)
    FailureNote("QC_FAIL_RESTART_REFUSED", {std::to_string(error), DeviceErrorText(error)});
  else
    FailureNote("QC_FAIL_STEP_REFUSED", {T(step), std::to_string(error), DeviceErrorText(error)});
  return QORCTL_REFUSED;
}

int TDeviceRun::CheckRestart(int result) {
  if (result != QORCTL_OK ||
      FWatch.LastCommand.load() != static_cast<int>(TRAMCommand::cm_SM_Cmd_Restart))
    return result;
  const std::uint32_t baud = FAfterBaud != 0 ? FAfterBaud : FBaud;
  const std::uint8_t addr = FAfterAddr != 0 ? FAfterAddr : FAddr;
  // A sensor that does not answer now (it is still starting) has taken the restart.
  if (const auto c = ReadControl(baud, addr); c && c->Status == RAM_STATUS_FAILED)
    return StepRefused(static_cast<int>(TRAMCommand::cm_SM_Cmd_Restart), c->Error);
  return result;
}

// A restart (the command the utility's operations end with) at the line's rate, and in
// the oscilloscope mode first at the stream's rate; on a master of its own, since the
// sensor module has closed its connection.
std::uint32_t TDeviceRun::SendRestart(bool oscMode) {
  std::vector<std::uint32_t> rates;
  if (oscMode)
    rates.push_back(SM_OSC_BAUD_RATE);
  if (rates.empty() || rates.front() != FBaud)
    rates.push_back(FBaud);
  for (const std::uint32_t rate : rates)
    if (Direct(rate, [this](TCustomModbus& mb) {
          return mb.MBRegSingleWrite(FAddr, RAM_COMMAND_REG,
                                     RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Restart));
        }))
      return rate;
  return 0;
}

bool TDeviceRun::LeaveSensorNormal() {
  const int state = FWatch.State.load();
  if (state == ss_Normal || !FEnv.Runtime)
    return true;
  if (const std::uint32_t rate = SendRestart(state == ss_Osc); rate != 0) {
    FWatch.State.store(ss_Normal);
    // The restart was answered; a sensor that refused it says so in its Status, at the
    // line's rate, or still at the stream's when it stayed in that mode.
    std::optional<T_RAM_Control> c = ReadControl(FBaud, FAddr);
    if (!c && rate != FBaud)
      c = ReadControl(rate, FAddr);
    if (c && c->Status == RAM_STATUS_FAILED) {
      StepRefused(static_cast<int>(TRAMCommand::cm_SM_Cmd_Restart), c->Error);
      return false;
    }
    Note("QC_STATE_NORMAL");
    return true;
  }
  // Said once; the state stays as the line showed it.
  FWatch.State.store(ss_Normal);
  Note(state == ss_Osc ? "QC_STATE_LEFT_OSC" : "QC_STATE_LEFT_CONFIG");
  return true;
}

// What a device command needs, read and checked before the device is touched.
struct TDevicePlan {
  std::int32_t Wait = SM_RECONNECT_WAIT;
  std::optional<std::string> Password;
  std::array<std::uint8_t, ROM_MEM_SIZE> Image{};  // write
  std::array<std::uint8_t, AS_DATA_SIZE> ASData{}; // write-as
  std::optional<std::int32_t> Frames;              // osc
  TOscControlData Control;                         // osc
  TUtilGenSettings Line;                           // the port's echo and RS-485 mode
};

void TDeviceRun::Prepare(TDevicePlan& plan) {
  FOp = A.Command == "write"      ? TDeviceOp::Write
        : A.Command == "write-as" ? TDeviceOp::WriteAs
        : A.Command == "osc"      ? TDeviceOp::Osc
        : A.Command == "status"   ? TDeviceOp::Status
                                  : TDeviceOp::Read;
  LoadDefaults();
  const TUtilGenSettings& gen = FStn.FUtilStn.Gen;
  ChoosePort();
  FBaud = Number<std::uint32_t>(A.Baud, "--baud", static_cast<std::uint32_t>(gen.COMBaudrate), 50,
                                4000000);
  FAddr = Number<std::uint8_t>(A.Addr, "--addr", gen.MBAddress, 1, 247);
  plan.Wait = Number<std::int32_t>(A.Wait, "--wait", SM_RECONNECT_WAIT, 0, SM_RECONNECT_WAIT);
  FReplyTimeout = Number<std::int32_t>(A.Timeout, "--timeout", 1000, MBTimeoutMin, 60000);
  plan.Password = GivenPassword();
  plan.Line = LineOptions(gen);

  // Every output is checked before the sensor is touched.
  CheckTarget(A.Output);
  if (A.Backup)
    if (const std::error_code ec = CheckOutputFolder(PathFromUtf8(*A.Backup)))
      throw ECliFailure{*A.Backup + ": " + ec.message()};
  if (A.Command == "write") {
    T_ROM_Module m;
    if (const TRMResult r = m.RM_Try_Load_ROM_From_File(A.Positional[0]); !r.Ok())
      throw ECliFailure{r.Code == RM_ERR_IO          ? r.Msg
                        : r.Code == RM_ERR_OPEN_FILE ? A.Positional[0] + ": " + r.Msg + ": " +
                                                           FileOpenReason(A.Positional[0], FLang)
                                                     : A.Positional[0] + ": " + r.Msg};
    CheckWriteFile(m);
    m.RM_Load_From_ROMMem(plan.Image);
  } else if (A.Command == "write-as") {
    T_ROM_Module limits; // the newest layout's defaults carry the limits
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    ROMFillDefaults(*limits.RM_Layout(limits.ActVer().FullVer), img);
    RM_Set_Header(img, limits.ActVer());
    limits.RM_Load_To_ROMMem(img);
    double v[4]{};
    for (std::size_t i = 0; i < 4; ++i) {
      static constexpr const char* Names[4] = {"X", "Y", "Z", "D"};
      v[i] = Real(A.Positional[i], Names[i]);
      TROMRecFloat32 r;
      if (limits.RM_Get_Float(ASParamNames[i], r) && (v[i] < r.Min || v[i] > r.Max))
        Fail("QC_ERR_AS_LIMITS",
             {Names[i], A.Positional[i], FormatFloat(r.Min), FormatFloat(r.Max)});
    }
    plan.ASData = AS_Data_Block(TCalibData{v[0], v[1], v[2], v[3]});
  } else if (A.Command == "osc") {
    if (SameFile(A.Record, A.Csv))
      Fail("QC_ERR_SAME_FILE", {"--record", "--csv", *A.Csv});
    if (A.Frames)
      plan.Frames = Number<std::int32_t>(A.Frames, "--frames", 0, 1, 100000000);
    const TOscGenSettings& osc = FStn.FOscStn.Osc;
    const TOscControlData& prof = osc.Prof[static_cast<std::size_t>(OscCurrentProfile(osc))].Ctr;
    plan.Control.Period = Number<std::int32_t>(A.Period, "--period", prof.Period, 0, 255);
    plan.Control.Offset = Number<std::int32_t>(A.Offset, "--offset", prof.Offset, 0, 65535);
    plan.Control.Power = Number<std::int32_t>(A.Power, "--power", prof.Power, 0, 255);
  }
}

// The sensor module as the utility's windows set it up, on the chosen line, with the
// line watched (and traced).
void TDeviceRun::SetUpSensor(TSensorModule& sm, const TDevicePlan& plan) {
  // The number travels only to the resolver, which gives the device chosen above.
  sm.MB.ComPort().Properties().SetPortNum(static_cast<std::uint16_t>(FPortNum));
  sm.MB.ComPort().Properties().SetBaudRate(FBaud);
  sm.MB.ComPort().SetPortResolver([device = FDevice](std::int32_t) { return device; });
  sm.SetSM_Dev_Addr(FAddr);
  SetSensorLine(sm, plan.Line);
  FLine = plan.Line;
  sm.SetSM_Reconnect_Wait(plan.Wait);
  sm.SetSM_Reply_Timeout(FReplyTimeout);
  if (FEnv.WallClock)
    sm.SetWallClock(FEnv.WallClock);
  SetQorSensorIdentity(sm);
  sm.SetLang(A.Lang);
  FWatch.Next = FTrace.get();
  sm.MB.SetMBObserver(&FWatch);
  if (FTrace)
    sm.SetOn_SM_Pace_Fallback([this](TSensorModule&, std::uint32_t code, std::uint64_t request) {
      FTrace->PaceFallback(FEnv.Runtime->Now(), request, code);
    });
  sm.SetOn_SM_Check_Ver(
      [this](TSensorModule& m, std::uint8_t dpv, std::uint8_t ver, std::uint8_t sub) {
        std::int32_t status = ConfigVerStatus(dpv, ver, sub);
        // A file of an older layout would lose the sensor's newer parameters.
        if (FOp == TDeviceOp::Write && !A.Force && FFileVer.FullVer < ver * 256 + sub) {
          FOlderThanSensor = TROMVer{ver, sub, ver * 256 + sub};
          status = CONFIG_VER_REFUSED;
        }
        m.SM_Set_Config_Ver_Status(status);
      });
}

int TDeviceRun::ReadCommand(TSensorModule& sm, TTermPcsView& view) {
  sm.SetOn_SM_Read_All([&](TSensorModule&) { FDone = true; });
  const int result = Operate(sm, view, [&] { sm.SM_Read_All(); });
  if (result != QORCTL_OK)
    return result;
  const std::string bytes(sm.ROM.begin(), sm.ROM.end());
  // "-" is standard output itself, checked as every other write to it.
  std::error_code ec;
  if (*A.Output == "-") {
    FOut << bytes << std::flush;
    ec = OutputError(FOut);
  } else {
    ec = WriteFileAtomic(PathFromUtf8(*A.Output), bytes);
  }
  if (ec)
    throw ECliFailure{TargetName(A.Output) + ": " + ec.message()};
  return result;
}

int TDeviceRun::WriteASCommand(TSensorModule& sm, TTermPcsView& view, const TDevicePlan& plan) {
  sm.SetOn_SM_Write_AS_Data([&](TSensorModule&) { FDone = true; });
  return Operate(sm, view, [&] { sm.SM_Write_AS_Data(plan.ASData); });
}

int TDeviceRun::StatusCommand(TSensorModule& sm, TTermPcsView& view) {
  sm.SetOn_SM_Read_Status([&](TSensorModule&) { FDone = true; });
  int result = Operate(sm, view, [&] { sm.SM_Read_Status(); });
  // A sensor at Status 0 answers but takes no operation: its blocks are read directly,
  // and the report shows the status with its error.
  if (result == QORCTL_OK && FFailedSensor) {
    auto read = [&](std::uint16_t reg, std::uint16_t count) {
      return Direct(FBaud, [&](TCustomModbus& mb) { return mb.MBRegRead(FAddr, reg, count); });
    };
    const auto control = read(RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT);
    const auto data = control ? read(RAM_DATA_REG, RAM_DATA_REG_COUNT) : std::nullopt;
    const auto ext = data ? read(RAM_EXT_REG, RAM_EXT_REG_COUNT) : std::nullopt;
    if (!ext || RAM_Control_Read(*control, sm.RAM.Control) != br_Ok ||
        RAM_Data_Read(*data, sm.RAM.Data) != br_Ok || RAM_Ext_Read(*ext, sm.RAM_Ext) != br_Ok) {
      FailureNote("QC_FAIL_GARBLED",
                  {T("QC_TARGET", {FPortName, PathToUtf8(FDevice), std::to_string(FBaud),
                                   std::to_string(FAddr)})});
      return QORCTL_DEVICE_ERROR;
    }
  }
  if (result == QORCTL_OK)
    PrintStatus(sm);
  return result;
}

// The stream: rows and recording written as the frames arrive, both finished whatever
// ends it (--frames, Ctrl+C or another signal, a broken line, a closed standard output).
int TDeviceRun::OscCommand(TSensorModule& sm, TTermPcsView& view, const TDevicePlan& plan) {
  // Without --csv the rows go to standard output, unless the stream is being recorded.
  TOscSink sink(FOut, A.Csv, !A.Record);
  if (sink.Error())
    throw ECliFailure{TargetName(A.Csv) + ": " + sink.Error().message()};
  TRecSink rec(A.Record);
  if (rec.Error()) {
    sink.Abandon();
    throw ECliFailure{TargetName(A.Record) + ": " + rec.Error().message()};
  }
  IRuntime& rt = *FEnv.Runtime;
  sm.SetSM_Osc_Control_Data(plan.Control);
  std::int64_t seen = 0;
  std::error_code writeError;
  std::string writeFile; // the file that failed
  // Standard output closed by its reader ends the stream as Ctrl+C would, quietly.
  bool stdoutGone = false;
  auto check = [&](std::error_code ec, const std::optional<std::string>& name) {
    if (ec == std::errc::broken_pipe && (!name || *name == "-")) {
      stdoutGone = true;
      return;
    }
    if (ec && !writeError) {
      writeError = ec;
      writeFile = TargetName(name);
    }
  };
  TSteadyTime startTime{};
  // Whatever ends the stream (--frames, an output that fails or went away) stops it
  // once, from the loop, not from inside the port's delivery of a frame.
  bool stopPosted = false;
  auto stopIfDone = [&](TSensorModule& m) {
    if (stopPosted || !(writeError || stdoutGone || (plan.Frames && seen >= *plan.Frames)))
      return;
    stopPosted = true;
    FDone = !writeError;
    rt.Post([&m] { m.SM_Osc_Stop(); });
  };
  sm.SetOn_SM_Osc_Connected([&](TSensorModule& m) {
    FStreaming = true;
    startTime = rt.Now();
    check(sink.Write(OscCsvHeader()), A.Csv);
    TOscRecHeader h;
    h.StartTime = WallTime();
    h.Identity = OscRecIdentity(m.RAM.Control, m.RAM_Ext);
    h.Request = Osc_Request_Block(m.SM_Osc_Control_Data(), m.SM_Osc_Control_Data_DAC_Mode());
    check(rec.Header(h), A.Record);
    stopIfDone(m);
  });
  sm.SetOn_SM_Osc_Read([&](TSensorModule& m) {
    if (stopPosted)
      return;
    const TOscMeasData& d = m.SM_Osc_Meas_Data();
    // The recording keeps the time in microseconds; the CSV shows it in milliseconds,
    // the same from a recording as from the stream.
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(rt.Now() - startTime).count();
    check(sink.Write(OscCsvRow(seen, us / 1000, d)), A.Csv);
    TOscRecFrame f;
    f.TimeUs = static_cast<std::uint64_t>(std::max<std::int64_t>(us, 0));
    // The payload as it came over the line: decoding it and building it again gives
    // the same 460 bytes.
    f.Payload = Osc_Reply_Block(d);
    check(rec.Frame(f), A.Record);
    ++seen;
    stopIfDone(m);
  });
  // Only the frames are needed: the configuration memory is not read first.
  const int result = Operate(sm, view, [&] { sm.SM_Osc_Start_Frames(); });
  if (writeError) {
    sink.Abandon();
    rec.Abandon();
    throw ECliFailure{writeFile + ": " + writeError.message()};
  }
  if (!FStreaming) {
    sink.Abandon();
    rec.Abandon();
    return result;
  }
  // The frames recorded are kept whatever ended the stream.
  if (const std::error_code ec = sink.Finish()) {
    rec.Abandon();
    throw ECliFailure{TargetName(A.Csv) + ": " + ec.message()};
  }
  if (const std::error_code ec = rec.Finish())
    throw ECliFailure{TargetName(A.Record) + ": " + ec.message()};
  const bool restarted = LeaveSensorNormal();
  if (A.Record)
    Note("QC_REC_SAVED", {*A.Record, std::to_string(rec.Count())});
  if (stdoutGone)
    Note("QC_OSC_STDOUT_CLOSED");
  Note(result == QORCTL_OK ? "QC_OSC_DONE" : "QC_OSC_BROKEN", {std::to_string(seen)});
  return restarted || result != QORCTL_OK ? result : QORCTL_REFUSED;
}

int TDeviceRun::Run() {
  if (A.Command == "ports")
    return Ports();
  if (A.Command == "osc" && A.From)
    return FromRecording();
  // Everything the command needs is checked before the device is touched.
  TDevicePlan plan;
  Prepare(plan);

  std::unique_ptr<TLoopRuntime> own;
  if (!FEnv.Runtime) {
    own = std::make_unique<TLoopRuntime>();
    FEnv.Runtime = own.get();
    FEnv.RunUntil = [loop = own.get()](const std::function<bool()>& p, TMillis limit) {
      return loop->RunUntil(p, limit);
    };
  }
  BeginTrace();

  TTermPcsView view(FErr);
  TTermPasswordPrompt prompt(plan.Password, FEnv.In ? *FEnv.In : std::cin,
                             FEnv.In ? FEnv.InFd : STDIN_FILENO, FErr);
  TSensorModule sm(*FEnv.Runtime, view, prompt,
                   FEnv.MakePort ? FEnv.MakePort() : MakePosixSerialPort());
  SetUpSensor(sm, plan);
  FErr << T("QC_TALKING_TO", {T("QC_TARGET", {FPortName, PathToUtf8(FDevice), std::to_string(FBaud),
                                              std::to_string(FAddr)})})
       << "\n";

  // SIGINT, SIGTERM and SIGHUP stop the command the same clean way.
  TStopSignalGuard guard(FEnv.HandleInterrupt);
  // Whatever ends the command, a sensor left in another state is returned to normal.
  struct TLeaveNormal {
    TDeviceRun& Run;
    ~TLeaveNormal() {
      try {
        Run.LeaveSensorNormal();
      } catch (const std::exception&) {
        // The port failed as well: the command's own failure is what is reported.
      }
    }
  } leaveNormal{*this};

  if (A.Command == "read")
    return ReadCommand(sm, view);
  if (A.Command == "write")
    return SafeWrite(sm, view, plan.Image);
  if (A.Command == "write-as")
    return WriteASCommand(sm, view, plan);
  if (A.Command == "status")
    return StatusCommand(sm, view);
  return OscCommand(sm, view, plan);
}

} // namespace

int RunDeviceCommand(const TDeviceArgs& a, std::ostream& out, std::ostream& err,
                     const TDeviceEnv& env) {
  try {
    TDeviceRun run(a, out, err, env);
    int result = QORCTL_ERROR;
    try {
      result = run.Run();
    } catch (const std::exception& e) {
      err << "qorctl: " << e.what() << "\n";
      if (a.Failure && a.Failure->empty())
        *a.Failure = e.what();
    }
    return run.EndTrace(result);
  } catch (const std::exception& e) {
    err << "qorctl: " << e.what() << "\n";
    if (a.Failure && a.Failure->empty())
      *a.Failure = e.what();
  }
  return QORCTL_ERROR;
}

} // namespace qor::cli
