// qorctl's device commands (read, write, osc, write-as): the sensor module run
// without a window, its progress lines printed on the terminal, the password asked
// on the terminal without echo. What they run on is injectable, so tests drive them
// over a scripted sensor on the manual clock.
#pragma once

#include "com_names.h"
#include "device_regs.h"
#include "lang_module.h"
#include "runtime.h"
#include "sensor_dialogs.h"
#include "sensor_identity.h"
#include "serial_port.h"
#include "util_settings.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qor::cli {

// What the device commands run on; each empty member means the real thing.
struct TDeviceEnv {
  // The window thread and a way to run it until a condition holds (or the limit
  // passes). Without them qorctl runs its own event loop on real time.
  IRuntime* Runtime = nullptr;
  std::function<bool(const std::function<bool()>&, TMillis)> RunUntil;
  std::function<std::unique_ptr<ISerialPort>()> MakePort;
  // Port number to device file (the COM-name resolution of the utility by default).
  std::function<std::filesystem::path(std::int32_t)> ResolvePort;
  // The COM names present (ListComPorts by default: new USB adapters get a number).
  std::function<std::vector<TComPortInfo>()> ListPorts;
  // The settings file the defaults come from (the utility's own by default).
  std::optional<std::filesystem::path> SettingsFile;
  // Where a password is read when none is given on the command line, and the
  // descriptor whose echo is switched off while it is typed (-1: not a terminal).
  std::istream* In = nullptr;
  int InFd = -1;
  // The time the authorization command carries.
  std::function<std::int64_t()> WallClock;
  // Ctrl-C handling: the real program stops cleanly on SIGINT.
  bool HandleInterrupt = false;
  // Sees each piece of the line trace before it goes to the file; an error it returns
  // stands for a failed write (tests: a disk that fills up halfway).
  std::function<std::error_code(std::string_view)> TraceWriteCheck;
};

// What became of the sensor's memory in a write, for a caller that sums up several.
struct TWriteReport {
  bool Sent = false;         // the store went out (the sensor may hold the file)
  bool Acknowledged = false; // the sensor acknowledged the store: it holds the file
  int Verified = -1;         // --verify: -1 not done, 0 differences found, 1 the same
};

// The options of a device command as given on the command line.
struct TDeviceArgs {
  std::string Command; // read, write, osc, write-as, status, ports
  std::vector<std::string> Positional;
  std::optional<std::string> Output, Port, Baud, Addr, Password, PasswordFile, Wait, Timeout;
  std::optional<std::string> Frames, Period, Offset, Power, Csv;
  std::optional<std::string> Backup; // write: the folder for the sensor's configuration
  std::optional<std::string> Record; // osc: the echo recording to write while streaming
  std::optional<std::string> From;   // osc: a recording to convert instead of a sensor
  bool Force = false;                // write: a file of an older layout than the sensor's
  bool DryRun = false;               // write: only the differences, nothing written
  bool Verify = false;               // write: read back and compare after the write
  bool Json = false;                 // status, ports
  std::optional<std::string> Trace;  // every command with the sensor: the line trace file
  bool Stats = false;                // ... and the line statistics on stderr
  std::uint32_t Lang = 0;            // the language of the texts (0 English, 1 Russian)
  std::string* Failure = nullptr;    // receives the message of a failure (for --json)
  TWriteReport* Report = nullptr;    // write: receives what became of the memory
  std::optional<std::string> Echo;   // on, off, auto: whether the line echoes each request
  bool PasswordChecked = false;      // Password is the caller's, its risk said already
  std::optional<std::string> RS485;  // on, off, BEFORE,AFTER: the port's RS-485 mode
  std::optional<std::string> Pace;   // line, timer: the pace of the sensor operations
};

// The device operations, for the wording of a failure.
enum class TDeviceOp { Read, Write, WriteAs, Osc, Status };

// How a device operation ended, as the sensor module and the port told it.
struct TDeviceOutcome {
  std::int32_t Error = 0;       // the module's error code (SM_ERR_...)
  bool Refused = false;         // the sensor answered and refused
  std::uint8_t DeviceError = 0; // the Error the sensor reported with a refused command
  bool PortNotOpened = false;   // the port itself could not be opened
  bool Interrupted = false;     // the user pressed Ctrl-C
};

// What qorctl says about a failed outcome: the exit status and the text ID of the
// message. The message's values: %1 the port, device, line and address, %2 the
// sensor's error, %3 the module's own words for its error code.
struct TDeviceFailure {
  int Exit;
  const char* TextId;
};
TDeviceFailure DescribeDeviceFailure(const TDeviceOutcome& outcome, TDeviceOp op);

// A failure of the command line, a file or a device that ends the run; its text
// follows "qorctl: ", and with ShowUsage the command's usage line follows it.
class ECliFailure : public std::runtime_error {
public:
  explicit ECliFailure(const std::string& msg, bool showUsage = false)
      : std::runtime_error(msg), FShowUsage(showUsage) {}
  bool ShowUsage() const { return FShowUsage; }

private:
  bool FShowUsage;
};

// Runs one device command; returns qorctl's exit status. Progress goes to err.
int RunDeviceCommand(const TDeviceArgs& a, std::ostream& out, std::ostream& err,
                     const TDeviceEnv& env);

// The utility's settings, from which the device commands take their defaults; read
// only, never written. A damaged file, and with noteMissing a missing one, is said on
// err; the defaults then apply.
TUtilitySettingsModule LoadUtilitySettings(const TDeviceEnv& env, bool noteMissing,
                                           std::ostream& err, const TLangModule& lang);

// A port as the command line names it (COMn in any case, the number alone, or a device
// path): its COM name (the path when no COM name has it), number and device file.
// Throws ECliFailure for a name that is no port.
struct TPortChoice {
  std::string Name;
  std::filesystem::path Device;
  std::int32_t Number = 1;
};
TPortChoice ChooseDevicePort(const std::string& text, const TDeviceEnv& env,
                             const TLangModule& lang);
// Why a port could not be opened, in one sentence: a network port's failure as the
// network names it (refused, unreachable, ...), a serial port's with its device and the
// system's text (QC_ERR_PORT_OPEN).
std::string PortOpenFailureText(const std::string& name, const std::filesystem::path& device,
                                int error, const TLangModule& lang);

// Replaces a file with new contents only once they are complete on disk; throws
// ECliFailure naming the file and the reason. A name from the command line becomes a
// path through PathFromUtf8 (utf8_path.h), never through path's own std::string
// constructor, which reads the ANSI code page on Windows.
void WriteOutputFile(const std::filesystem::path& path, const std::string& bytes);
// The password from --password (said once: every user sees it in the process list),
// --password-file (its first line; a file others can read is said) or QOR_PASSWORD;
// none when none of them gives one. Throws ECliFailure for both options or a file that
// cannot be read.
std::optional<std::string> CommandLinePassword(const std::optional<std::string>& password,
                                               const std::optional<std::string>& file,
                                               const TLangModule& lang, std::ostream& err);

// Whether files can be made in a folder (or in the nearest folder above it that
// exists, where it is to be made): none, or the operating system's error.
std::error_code CheckOutputFolder(const std::filesystem::path& dir);

// The terminal's progress view: the caption and every line that changes, one per
// output line, indented; the error message as a line of its own.
class TTermPcsView final : public IPcsView {
public:
  explicit TTermPcsView(std::ostream& os) : FOs(os) {}
  void SetOnButtonClick(std::function<void(TBtnMode)> h) override { FOnClick = std::move(h); }
  void SetOnShow(std::function<void()> h) override { FOnShow = std::move(h); }
  void SetOnClose(std::function<void()> h) override { FOnClose = std::move(h); }
  void SetCaption(const std::string& caption) override { FCaption = caption; }
  void SetLine(int line, const std::string& text) override;
  void SetBtnMode(const std::string&, TBtnMode mode, bool enable) override {
    FMode = mode;
    FEnabled = enable;
  }
  void DrawImage(TPcsImg) override {}
  void ReDrawImage() override {}
  void ShowCentered() override;
  void HideDialog() override { FShown = false; }
  void CloseDialog() override;
  bool Visible() const override { return FShown; }
  void ShowErrorMessage(const std::string& text) override;

  // The user's Ctrl-C: presses Cancel when the button offers it; false otherwise.
  bool Cancel();
  // The last line ("Operation completed successfully", "Operation failed") is held until
  // the command knows how it ended: printed with ok, dropped without (a step the sensor
  // refused after the module's sequence ended).
  void EndLines(bool ok);

private:
  std::ostream& FOs;
  std::string FCaption;
  std::string FLines[4];
  std::string FHeld; // the last line, until EndLines
  bool FShown = false;
  bool FCaptionShown = false;
  TBtnMode FMode = bm_OK;
  bool FEnabled = false;
  std::function<void(TBtnMode)> FOnClick;
  std::function<void()> FOnShow;
  std::function<void()> FOnClose;
};

// The password from the command line, or asked on the terminal with echo off.
class TTermPasswordPrompt final : public IPasswordPrompt {
public:
  TTermPasswordPrompt(std::optional<std::string> given, std::istream& in, int inFd,
                      std::ostream& err)
      : FGiven(std::move(given)), FIn(in), FInFd(inFd), FErr(err) {}
  std::optional<std::string> AskPassword(const TSensorModule& module) override;
  int Asked() const { return FAsked; }

private:
  std::optional<std::string> FGiven;
  std::istream& FIn;
  int FInFd;
  std::ostream& FErr;
  int FAsked = 0;
};

} // namespace qor::cli
