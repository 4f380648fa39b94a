#include "qorctl.h"

#include "file_descriptor.h"
#include "number_text.h"

#include "qor_version.h"
#include "qorctl_device.h"
#include "qorctl_lang.h"
#include "qorctl_output.h"
#include "qorctl_scan.h"
#include "qorctl_signal.h"
#include "qorctl_site.h"
#include "utf8_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace qor::cli {

namespace {

// The command line's options; which command accepts which is in the command table.
enum : unsigned {
  optOutput = 1,
  optJson = 2,
  optLayout = 4,
  optDevice = 8,    // --port, --baud, --addr, --wait
  optPassword = 16, // --password, --password-file
  optOsc = 32,      // --frames, --period, --offset, --power, --csv, --record, --from
  optClamp = 64,
  optNames = 128,
  optForce = 256,
  optSafeWrite = 512, // --backup, --dry-run, --verify
  optScan = 1024,     // --port (several), --baud (several), --addr (a range)
};

struct TCommandDef {
  const char* Name;
  const char* UsageId;
  const char* HelpId; // what the command does with each of its options
  unsigned Options;
  std::size_t MinFiles, MaxFiles;
  bool NeedsOutput;
};

constexpr std::size_t Many = static_cast<std::size_t>(-1);

constexpr TCommandDef Commands[] = {
    {"info", "QC_USAGE_INFO", "QC_HELP_INFO", optJson, 1, 1, false},
    {"dump", "QC_USAGE_DUMP", "QC_HELP_DUMP", optJson, 1, 1, false},
    {"get", "QC_USAGE_GET", "QC_HELP_GET", optJson | optNames, 2, Many, false},
    {"set", "QC_USAGE_SET", "QC_HELP_SET", optOutput | optClamp, 2, Many, false},
    {"new", "QC_USAGE_NEW", "QC_HELP_NEW", optOutput | optLayout, 0, 0, true},
    {"convert", "QC_USAGE_CONVERT", "QC_HELP_CONVERT", optOutput, 1, 1, true},
    {"diff", "QC_USAGE_DIFF", "QC_HELP_DIFF", optJson, 2, 2, false},
    {"ports", "QC_USAGE_PORTS", "QC_HELP_PORTS", optJson, 0, 0, false},
    {"status", "QC_USAGE_STATUS", "QC_HELP_STATUS", optDevice | optJson, 0, 0, false},
    {"read", "QC_USAGE_READ", "QC_HELP_READ", optOutput | optDevice, 0, 0, true},
    {"write", "QC_USAGE_WRITE", "QC_HELP_WRITE",
     optDevice | optPassword | optForce | optSafeWrite | optJson, 1, 1, false},
    {"osc", "QC_USAGE_OSC", "QC_HELP_OSC", optDevice | optOsc, 0, 0, false},
    {"write-as", "QC_USAGE_WRITE_AS", "QC_HELP_WRITE_AS", optDevice | optPassword, 4, 4, false},
    {"scan", "QC_USAGE_SCAN", "QC_HELP_SCAN", optScan | optJson, 0, 0, false},
    // site reads its own command line (qorctl_site.h); the row gives the help its line.
    {"site", "QC_USAGE_SITE", "QC_HELP_SITE", 0, 0, Many, false},
};

struct TArgs {
  const TCommandDef* Cmd = nullptr;
  std::vector<std::string> Files; // file names, and for get and set the names or assignments
  std::vector<std::string> Ports; // scan: every --port given
  std::optional<std::string> Output;
  std::optional<std::string> Layout;
  std::optional<std::string> Port, Baud, Addr, Wait, Timeout, Password, PasswordFile, Frames,
      Period, Offset, Power, Csv, Backup;
  std::optional<std::string> Record, From; // osc: the recording to write, or to convert
  std::optional<std::string> Echo, RS485;  // device commands: the line
  std::optional<std::string> Pace;         // device commands: line or timer
  bool Json = false;
  bool DryRun = false;
  bool Verify = false;
  bool Clamp = false;
  bool Names = false;
  bool Force = false;
  bool Help = false;
  bool Version = false;
  // The line trace of the device commands: --trace FILE, --stats.
  std::optional<std::string> Trace;
  bool Stats = false;
  bool First = false;              // scan: stop at the first sensor
  std::optional<std::string> Lang; // --lang en|ru, for every command
};

// The number of single-character edits between two names, letter case ignored.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diag + (lower(a[i - 1]) == lower(b[j - 1]) ? 0u : 1u)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Counts what goes through to the stream beneath (whether a command printed anything)
// and tells why a write to it failed.
class TCountingBuf final : public TOutputBuf {
public:
  explicit TCountingBuf(std::streambuf* to) : FTo(to) {}
  std::size_t Count() const { return FCount; }
  std::error_code WriteError() const override {
    if (const auto* b = dynamic_cast<const TOutputBuf*>(FTo))
      if (const std::error_code ec = b->WriteError())
        return ec;
    return FFailed ? std::make_error_code(std::errc::io_error) : std::error_code();
  }

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    ++FCount;
    const int_type r = FTo->sputc(traits_type::to_char_type(c));
    FFailed = FFailed || traits_type::eq_int_type(r, traits_type::eof());
    return r;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    FCount += static_cast<std::size_t>(n);
    const std::streamsize done = FTo->sputn(s, n);
    FFailed = FFailed || done != n;
    return done;
  }
  int sync() override {
    const int r = FTo->pubsync();
    FFailed = FFailed || r != 0;
    return r;
  }

private:
  std::streambuf* FTo;
  std::size_t FCount = 0;
  bool FFailed = false;
};

std::vector<std::string> CommandFirst(const std::vector<std::string>& args);

class TCtl {
public:
  TCtl(std::ostream& out, std::ostream& err, const TDeviceEnv& env)
      : FOut(out), FErr(err), FEnv(env) {
    FillLangModule(FLang, QorCtlLang());
  }

  int Run(const std::vector<std::string>& args);
  // The message of the failure that ended the run, if any.
  const std::string& Failure() const { return FFailure; }
  // Standard output failed (ec) where the command did not see it: said, naming it; the
  // exit status becomes that of a file that cannot be written unless it tells a
  // failure already. osc checks every row itself (a closed pipe ends it quietly).
  int OutputFailed(std::error_code ec, int result);

private:
  std::string T(const char* id, std::initializer_list<std::string> values = {}) const;
  void Usage(std::ostream& os, const TCommandDef& cmd) const {
    os << "  " << FLang.GetStr(cmd.UsageId) << "\n";
  }
  void Help(std::ostream& os) const;
  void ChooseLanguage(const std::vector<std::string>& args);
  std::string Unknown(const T_ROM_Module& m, const std::string& name) const;
  // Fills a as far as it gets, so that a failure can still show the command's usage.
  void Parse(const std::vector<std::string>& args, TArgs& a) const;

  // Loads a data file, or fails with the image module's message.
  void Load(T_ROM_Module& m, const std::string& file) const;
  void Save(T_ROM_Module& m, const std::string& file) const;
  void ConvertToNewest(T_ROM_Module& m, const std::string& file) const;

  int Info(const TArgs& a);
  int Dump(const TArgs& a);
  int Get(const TArgs& a);
  int Set(const TArgs& a);
  int New(const TArgs& a);
  int Convert(const TArgs& a);
  int Diff(const TArgs& a);

  std::ostream& FOut;
  std::ostream& FErr;
  const TDeviceEnv& FEnv;
  TLangModule FLang;
  std::string FFailure;
  std::string FCommand; // the command that ran
};

int TCtl::OutputFailed(std::error_code ec, int result) {
  const std::string text = T("QC_STDOUT") + ": " + ec.message();
  if (!ec || FCommand == "osc" || FFailure == text) // said by the command itself
    return result < QORCTL_ERROR && ec ? QORCTL_ERROR : result;
  FErr << "qorctl: " << text << "\n" << std::flush;
  if (FFailure.empty())
    FFailure = text;
  return result < QORCTL_ERROR ? QORCTL_ERROR : result;
}

std::string TCtl::T(const char* id, std::initializer_list<std::string> values) const {
  return FormatLangText(FLang.GetStr(id), values);
}

void TCtl::Help(std::ostream& os) const {
  os << FLang.GetStr("QC_HELP_TITLE") << "\n\n" << FLang.GetStr("QC_HELP_USAGE") << "\n";
  for (const TCommandDef& cmd : Commands)
    Usage(os, cmd);
  os << "\n" << FLang.GetStr("QC_HELP_NOTES") << "\n" << FLang.GetStr("QC_HELP_TRACE") << "\n";
}

// A name the layout does not have, with the closest name it has when one is near.
std::string TCtl::Unknown(const T_ROM_Module& m, const std::string& name) const {
  const TROMVer v = m.CurVer();
  std::string text = T("QC_ERR_UNKNOWN_PARAM", {ROMVerToStr(v.Ver, v.SubVer), name});
  const TROMBasic& l = *m.RM_Active_Layout();
  std::string best;
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 4) + 1;
  for (std::int32_t i = 0; i < l.ParamCount(); ++i) {
    const std::string& candidate = l.GetParameter(i).Name();
    const std::size_t d = EditDistance(name, candidate);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  if (!best.empty())
    text += "; " + T("QC_DID_YOU_MEAN", {best});
  return text;
}

void TCtl::Parse(const std::vector<std::string>& args, TArgs& a) const {
  if (args.empty())
    throw ECliFailure{T("QC_ERR_NO_COMMAND")};
  if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    a.Help = true;
    return;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    a.Version = true;
    return;
  }
  for (const TCommandDef& cmd : Commands)
    if (args[0] == cmd.Name)
      a.Cmd = &cmd;
  if (!a.Cmd)
    throw ECliFailure{T("QC_ERR_UNKNOWN_COMMAND", {args[0]})};

  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& s = args[i];
    // A negative number is an argument (write-as takes angles), not an option.
    const bool number = s.size() >= 2 && s[0] == '-' &&
                        (std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.');
    if (optionsEnded || s.size() < 2 || s[0] != '-' || number) {
      a.Files.push_back(s);
      continue;
    }
    if (s == "--") {
      optionsEnded = true;
      continue;
    }
    if (s == "-h" || s == "--help") {
      a.Help = true;
      continue;
    }
    // --lang is for every command; its value was taken before the command line was read.
    if (s == "--lang" || s.starts_with("--lang=")) {
      if (a.Lang)
        throw ECliFailure{T("QC_ERR_OPTION_TWICE", {"--lang"})};
      a.Lang = s == "--lang" ? (i + 1 < args.size() ? args[++i] : "") : s.substr(7);
      continue;
    }
    // Options with a value take it from the next argument or after "=".
    auto valued = [&](std::initializer_list<const char*> names, unsigned opt,
                      std::optional<std::string>& into) {
      for (const char* name : names) {
        const std::string n = name;
        std::optional<std::string> value;
        if (s == n) {
          if (i + 1 >= args.size())
            throw ECliFailure{T("QC_ERR_OPTION_VALUE", {n})};
          value = args[++i];
        } else if (n.starts_with("--") && s.starts_with(n + "=")) {
          value = s.substr(n.size() + 1);
        } else {
          continue;
        }
        if (!(a.Cmd->Options & opt))
          throw ECliFailure{T("QC_ERR_OPTION_NOT_FOR", {n, a.Cmd->Name})};
        if (into)
          throw ECliFailure{T("QC_ERR_OPTION_TWICE", {n})};
        into = std::move(value);
        return true;
      }
      return false;
    };
    // scan takes --port as often as it is given, and its own --baud and --addr.
    if (a.Cmd->Options & optScan) {
      if (std::optional<std::string> port; valued({"--port"}, optScan, port)) {
        a.Ports.push_back(std::move(*port));
        continue;
      }
      if (valued({"--baud"}, optScan, a.Baud) || valued({"--addr"}, optScan, a.Addr))
        continue;
      if (s == "--first") {
        a.First = true;
        continue;
      }
      if (valued({"--echo"}, optScan, a.Echo))
        continue;
    }
    if (valued({"-o", "--output"}, optOutput, a.Output) ||
        valued({"--layout"}, optLayout, a.Layout) || valued({"--port"}, optDevice, a.Port) ||
        valued({"--baud"}, optDevice, a.Baud) || valued({"--addr"}, optDevice, a.Addr) ||
        valued({"--wait"}, optDevice, a.Wait) || valued({"--timeout"}, optDevice, a.Timeout) ||
        valued({"--password"}, optPassword, a.Password) ||
        valued({"--password-file"}, optPassword, a.PasswordFile) ||
        valued({"--frames"}, optOsc, a.Frames) || valued({"--period"}, optOsc, a.Period) ||
        valued({"--offset"}, optOsc, a.Offset) || valued({"--power"}, optOsc, a.Power) ||
        valued({"--csv"}, optOsc, a.Csv) || valued({"--backup"}, optSafeWrite, a.Backup))
      continue;
    // osc: an echo recording kept while streaming, or converted without a sensor.
    if (valued({"--record"}, optOsc, a.Record) || valued({"--from"}, optOsc, a.From))
      continue;
    auto flag = [&](const char* name, unsigned opt, bool& into) {
      if (s != name)
        return false;
      if (!(a.Cmd->Options & opt))
        throw ECliFailure{T("QC_ERR_OPTION_NOT_FOR", {s, a.Cmd->Name})};
      into = true;
      return true;
    };
    if (flag("--json", optJson, a.Json) || flag("--clamp", optClamp, a.Clamp) ||
        flag("--names", optNames, a.Names) || flag("--force", optForce, a.Force) ||
        flag("--dry-run", optSafeWrite, a.DryRun) || flag("--verify", optSafeWrite, a.Verify))
      continue;
    if (valued({"--trace"}, optDevice, a.Trace) || flag("--stats", optDevice, a.Stats))
      continue;
    if (valued({"--echo"}, optDevice, a.Echo) || valued({"--rs485"}, optDevice, a.RS485) ||
        valued({"--pace"}, optDevice, a.Pace))
      continue;
    // Only the name: a mistyped "--pasword=..." must not print its value.
    throw ECliFailure{T("QC_ERR_UNKNOWN_OPTION", {s.substr(0, s.find('='))})};
  }
  if (a.Help)
    return;
  if (a.Files.size() < a.Cmd->MinFiles || a.Files.size() > a.Cmd->MaxFiles)
    throw ECliFailure{T("QC_ERR_ARGUMENTS", {a.Cmd->Name}), true};
  if (a.Cmd->NeedsOutput && !a.Output)
    throw ECliFailure{T("QC_ERR_OUTPUT_REQUIRED", {a.Cmd->Name}), true};
}

void TCtl::Load(T_ROM_Module& m, const std::string& file) const {
  TRMResult r = m.RM_Try_Load_ROM_From_File(file);
  if (r.Ok())
    return;
  if (r.Code == RM_ERR_IO)
    throw ECliFailure{r.Msg};
  if (r.Code == RM_ERR_OPEN_FILE)
    r.Msg += ": " + FileOpenReason(file, FLang);
  throw ECliFailure{file + ": " + r.Msg};
}

void TCtl::Save(T_ROM_Module& m, const std::string& file) const {
  if (const TRMResult r = m.RM_Try_Save_ROM_To_File(file); !r.Ok())
    throw ECliFailure{r.Msg};
}

void TCtl::ConvertToNewest(T_ROM_Module& m, const std::string& file) const {
  std::string msg;
  m.SetOn_RM_Convert_Error([&](T_ROM_Module&, const std::string& text) { msg = text; });
  const bool done = m.RM_Convert();
  m.SetOn_RM_Convert_Error({});
  if (!done) {
    const TROMVer v = m.ActVer();
    throw ECliFailure{file + ": " + msg + ": " +
                      T("QC_ERR_ALREADY_NEWEST", {ROMVerToStr(v.Ver, v.SubVer)})};
  }
}

int TCtl::Info(const TArgs& a) {
  const std::string& file = a.Files[0];
  T_ROM_Module m;
  // Msg: the image module's reason for refusing the file.
  const TRMResult loaded = m.RM_Try_Load_ROM_From_File(file);
  if (loaded.Code == RM_ERR_IO)
    throw ECliFailure{loaded.Msg};
  if (loaded.Code == RM_ERR_OPEN_FILE)
    throw ECliFailure{file + ": " + loaded.Msg + ": " + T("QC_ERR_NO_SUCH_FILE")};
  const bool valid = loaded.Ok();

  // The report is built from the bytes themselves, so that it also explains a file
  // the image module refused.
  std::error_code ec;
  const std::filesystem::path path = PathFromUtf8(file);
  const auto size = std::filesystem::file_size(path, ec);
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  std::ifstream in(path, std::ios::binary);
  if (ec || !in.is_open())
    throw ECliFailure{file + ": " + T("QC_ERR_NO_SUCH_FILE")};
  in.read(reinterpret_cast<char*>(img.data()), static_cast<std::streamsize>(img.size()));

  // Each line: the JSON key, the label and the text.
  std::vector<std::array<std::string, 3>> lines;
  lines.push_back({"file", T("QC_INFO_FILE"), file});
  const std::string bytes = std::to_string(size);
  lines.push_back({"size", T("QC_INFO_SIZE"),
                   size < ROM_MEM_SIZE   ? T("QC_INFO_BYTES_SHORT", {bytes})
                   : size > ROM_MEM_SIZE ? T("QC_INFO_BYTES_LONG", {bytes})
                                         : T("QC_INFO_BYTES", {bytes})});
  auto validity = [&](bool ok) { return T(ok ? "QC_VALID" : "QC_INVALID"); };
  if (size >= ROM_MEM_SIZE) {
    const bool idOk =
        std::equal(ROM_ID_BYTES.begin(), ROM_ID_BYTES.end(), img.begin() + ROM_ID_ADDR);
    const std::string idText = HexByte(img[ROM_ID_ADDR]) + " " + HexByte(img[ROM_ID_ADDR + 1]) +
                               " " + HexByte(img[ROM_ID_ADDR + 2]);
    lines.push_back({"identification", T("QC_INFO_ID"), idText + " (" + validity(idOk) + ")"});
    const std::int32_t check = m.RM_Check_Ver(RM_Image_FullVer(img));
    const TROMVer newest = m.ActVer();
    lines.push_back({"layout", T("QC_INFO_VERSION"),
                     ROMVerToStr(img[ROM_VER_ADDR], img[ROM_VER_ADDR + 1]) + " (" +
                         (check == 2   ? T("QC_VER_NEWEST")
                          : check == 1 ? T("QC_VER_OLDER", {ROMVerToStr(newest.Ver, newest.SubVer)})
                                       : T("QC_VER_UNSUPPORTED")) +
                         ")"});
    const std::uint16_t computed = RM_Image_CRC(img);
    lines.push_back({"stored_crc", T("QC_INFO_STORED_CRC"),
                     RM_CRC_Str(img[ROM_CRC_ADDR], img[ROM_CRC_ADDR + 1])});
    lines.push_back({"computed_crc", T("QC_INFO_COMPUTED_CRC"),
                     RM_CRC_Str(static_cast<std::uint8_t>(computed & 0xFF),
                                static_cast<std::uint8_t>(computed >> 8))});
    lines.push_back({"checksum", T("QC_INFO_CHECKSUM"), validity(computed == RM_Stored_CRC(img))});
  }
  lines.push_back({"result", T("QC_INFO_RESULT"),
                   valid ? T("QC_RESULT_VALID") : T("QC_RESULT_INVALID", {loaded.Msg})});
  std::string text;
  if (a.Json) {
    text = "{\n  \"valid\": " + std::string(valid ? "true" : "false");
    for (const auto& l : lines)
      text += ",\n  " + JsonString(l[0]) + ": " + JsonString(l[2]);
    text += "\n}\n";
  } else {
    for (const auto& l : lines)
      text += l[1] + ": " + l[2] + "\n";
  }
  FOut << text;
  return valid ? QORCTL_OK : QORCTL_DIFFERENT;
}

int TCtl::Dump(const TArgs& a) {
  T_ROM_Module m;
  Load(m, a.Files[0]);
  const TROMBasic& l = *m.RM_Active_Layout();
  std::string text;
  if (a.Json)
    text += "[\n";
  else
    text += FLang.GetStr("QC_DUMP_HEADER") + "\n";
  for (std::int32_t i = 0; i < l.ParamCount(); ++i) {
    const TROMParam& p = l.GetParameter(i);
    const TParamTexts t = ParamTexts(m, p).value();
    const std::string type(ROMParamTypeName(p.Type()));
    if (a.Json) {
      text += "  {\"name\": " + JsonString(p.Name()) + ", \"type\": " + JsonString(type) +
              ", \"offset\": " + std::to_string(p.Addr()) + ", \"value\": " + JsonNumber(t.Value) +
              ", \"min\": " + JsonNumber(t.Min) + ", \"max\": " + JsonNumber(t.Max) +
              ", \"default\": " + JsonNumber(t.Default) + "}" +
              (i + 1 < l.ParamCount() ? ",\n" : "\n");
    } else {
      text += p.Name() + "\t" + type + "\t" + std::to_string(p.Addr()) + "\t" + t.Value + "\t" +
              t.Min + "\t" + t.Max + "\t" + t.Default + "\n";
    }
  }
  if (a.Json)
    text += "]\n";
  FOut << text;
  return QORCTL_OK;
}

// The descriptor of a name in the image's layout, or a failure naming the layout.
const TROMParam& FindParam(const T_ROM_Module& m, const std::string& name,
                           const std::function<std::string(const std::string&)>& unknown) {
  const TROMBasic& l = *m.RM_Active_Layout();
  const std::int32_t i = l.GetParameterIndex(name);
  if (i < 0)
    throw ECliFailure{unknown(name)};
  return l.GetParameter(i);
}

int TCtl::Get(const TArgs& a) {
  T_ROM_Module m;
  Load(m, a.Files[0]);
  auto unknown = [&](const std::string& name) { return Unknown(m, name); };
  // Every name is checked before anything is printed.
  std::string text = a.Json ? "{\n" : "";
  // A JSON object has each key once: a name asked twice is printed once there.
  std::vector<std::string> names;
  for (std::size_t i = 1; i < a.Files.size(); ++i)
    if (!a.Json || std::find(names.begin(), names.end(), a.Files[i]) == names.end())
      names.push_back(a.Files[i]);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const TROMParam& p = FindParam(m, names[i], unknown);
    const std::string value = ParamTexts(m, p).value().Value;
    if (a.Json)
      text += "  " + JsonString(p.Name()) + ": " + JsonNumber(value) +
              (i + 1 < names.size() ? ",\n" : "\n");
    else
      text += (a.Names ? p.Name() + "=" : std::string()) + value + "\n";
  }
  if (a.Json)
    text += "}\n";
  FOut << text;
  return QORCTL_OK;
}

// One NAME=VALUE of set, parsed for the parameter's type.
struct TAssignment {
  const TROMParam* Param = nullptr;
  std::string Text;
  std::int64_t Int = 0;
  float Real = 0;
};

// 0: a real number; 1: not a number; 2: a number outside single precision.
int ParseReal(std::string_view s, float& v) {
  return ParseRealNumber(s, v);
}

int TCtl::Set(const TArgs& a) {
  const std::string& file = a.Files[0];
  T_ROM_Module m;
  Load(m, file);
  auto unknown = [&](const std::string& name) { return Unknown(m, name); };

  // All assignments are checked before the first one is made.
  std::vector<TAssignment> todo;
  for (std::size_t i = 1; i < a.Files.size(); ++i) {
    const std::string& arg = a.Files[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0)
      throw ECliFailure{T("QC_ERR_NOT_ASSIGNMENT", {arg}), true};
    TAssignment as;
    const std::string name = arg.substr(0, eq);
    as.Param = &FindParam(m, name, unknown);
    as.Text = arg.substr(eq + 1);
    if (as.Text.empty())
      throw ECliFailure{T("QC_ERR_NO_VALUE", {name})};
    const std::string type(ROMParamTypeName(as.Param->Type()));
    if (as.Param->Type() == ROM_PARAM_TYPE_FLOAT32) {
      const int r = ParseReal(as.Text, as.Real);
      if (r == 1)
        throw ECliFailure{T("QC_ERR_NOT_NUMBER", {name, as.Text})};
      if (r == 2)
        throw ECliFailure{T("QC_ERR_OUT_OF_TYPE",
                            {name, as.Text, type, FormatFloat(-std::numeric_limits<float>::max()),
                             FormatFloat(std::numeric_limits<float>::max())})};
      // No limit is nearer to a value that is not a number than another: --clamp too.
      if (!std::isfinite(as.Real))
        throw ECliFailure{T("QC_ERR_NOT_FINITE", {name, as.Text})};
    } else {
      if (!ParseWholeNumber(as.Text, as.Int)) {
        float real = 0;
        if (ParseReal(as.Text, real) == 1)
          throw ECliFailure{T("QC_ERR_NOT_NUMBER", {name, as.Text})};
        throw ECliFailure{T("QC_ERR_NOT_INTEGER", {name, as.Text, type})};
      }
      std::int64_t lo = 0, hi = 0;
      switch (as.Param->Type()) {
      case ROM_PARAM_TYPE_UINT8:
        hi = std::numeric_limits<std::uint8_t>::max();
        break;
      case ROM_PARAM_TYPE_UINT16:
        hi = std::numeric_limits<std::uint16_t>::max();
        break;
      default:
        lo = std::numeric_limits<std::int16_t>::min();
        hi = std::numeric_limits<std::int16_t>::max();
        break;
      }
      if (as.Int < lo || as.Int > hi)
        throw ECliFailure{
            T("QC_ERR_OUT_OF_TYPE", {name, as.Text, type, std::to_string(lo), std::to_string(hi)})};
    }
    todo.push_back(std::move(as));
  }

  std::string notes;
  for (const TAssignment& as : todo) {
    const std::string& name = as.Param->Name();
    switch (as.Param->Type()) {
    case ROM_PARAM_TYPE_UINT8:
      m.RM_Set_UInt8_Value(name, static_cast<std::uint8_t>(as.Int));
      break;
    case ROM_PARAM_TYPE_UINT16:
      m.RM_Set_UInt16_Value(name, static_cast<std::uint16_t>(as.Int));
      break;
    case ROM_PARAM_TYPE_INT16:
      m.RM_Set_Int16_Value(name, static_cast<std::int16_t>(as.Int));
      break;
    default:
      m.RM_Set_Float_Value(name, as.Real);
      break;
    }
    const TParamTexts t = ParamTexts(m, *as.Param).value();
    const std::string asked =
        as.Param->Type() == ROM_PARAM_TYPE_FLOAT32 ? FormatFloat(as.Real) : std::to_string(as.Int);
    // The image keeps a value within the parameter's limits: a value it changed was
    // outside them, refused unless --clamp allows the change.
    if (t.Value != asked) {
      if (!a.Clamp)
        throw ECliFailure{T("QC_ERR_OUT_OF_LIMITS", {name, as.Text, t.Min, t.Max})};
      notes += "qorctl: " + T("QC_WARN_CLAMPED", {name, as.Text, t.Value, t.Min, t.Max}) + "\n";
    }
  }
  FErr << notes;
  Save(m, a.Output.value_or(file));
  return QORCTL_OK;
}

int TCtl::New(const TArgs& a) {
  T_ROM_Module m;
  const std::int32_t fullVer =
      a.Layout ? ParseLayoutName(*a.Layout).value_or(0) : m.ActVer().FullVer;
  const TROMBasic* l = m.RM_Layout(fullVer);
  if (!l)
    throw ECliFailure{T("QC_ERR_BAD_LAYOUT", {a.Layout.value_or("")})};
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  ROMFillDefaults(*l, img);
  RM_Set_Header(img, l->GetVer());
  m.RM_Load_To_ROMMem(img);
  Save(m, *a.Output);
  return QORCTL_OK;
}

int TCtl::Convert(const TArgs& a) {
  T_ROM_Module m;
  Load(m, a.Files[0]);
  ConvertToNewest(m, a.Files[0]);
  Save(m, *a.Output);
  return QORCTL_OK;
}

int TCtl::Diff(const TArgs& a) {
  T_ROM_Module ma, mb;
  Load(ma, a.Files[0]);
  Load(mb, a.Files[1]);
  // Both sides in the newest layout, so that every name means the same bytes.
  for (auto [m, file] : {std::pair{&ma, &a.Files[0]}, std::pair{&mb, &a.Files[1]}})
    if (m->RM_Check_Ver(m->CurVer().FullVer) == 1)
      ConvertToNewest(*m, *file);
  const std::vector<TParamDiff> d = DiffParams(ma, mb);
  FOut << DiffText(d, a.Json);
  const bool same = d.empty();
  return same ? QORCTL_OK : QORCTL_DIFFERENT;
}

// The language of every text: --lang en|ru, else the utility's settings. A wrong --lang
// is said in the settings' language.
void TCtl::ChooseLanguage(const std::vector<std::string>& args) {
  std::ostringstream quiet; // a damaged or missing settings file is said by the commands
  FLang.SetLangByCode(
      static_cast<std::uint32_t>(LoadUtilitySettings(FEnv, false, quiet, FLang).FUtilStn.Gen.Lang));
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--")
      break;
    std::optional<std::string> value;
    if (args[i] == "--lang")
      value = i + 1 < args.size() ? args[i + 1] : std::string();
    else if (args[i].starts_with("--lang="))
      value = args[i].substr(7);
    if (!value)
      continue;
    if (*value == "en" || *value == "ru") {
      FLang.SetLangByCode(*value == "ru" ? 1u : 0u);
      return;
    }
    throw ECliFailure{T("QC_ERR_BAD_LANG", {*value})};
  }
}

int TCtl::Run(const std::vector<std::string>& args) {
  TArgs a;
  try {
    ChooseLanguage(args);
    if (const std::vector<std::string> c = CommandFirst(args); !c.empty() && c[0] == "site")
      return RunSite({c.begin() + 1, c.end()}, FOut, FErr, FEnv, FLang.GetLangCodeCur());
    Parse(CommandFirst(args), a);
    if (a.Cmd)
      FCommand = a.Cmd->Name;
    if (a.Version) {
      char version[16];
      std::snprintf(version, sizeof version, "%02u.%02u", QorVersionMajor, QorVersionMinor);
      FOut << "qorctl " << version << "\n";
      return QORCTL_OK;
    }
    if (a.Help) {
      if (a.Cmd) {
        FOut << FLang.GetStr("QC_HELP_USAGE") << "\n";
        Usage(FOut, *a.Cmd);
        FOut << "\n" << FLang.GetStr(a.Cmd->HelpId) << "\n";
        if (a.Cmd->Options & optDevice)
          FOut << FLang.GetStr("QC_HELP_TRACE") << "\n";
      } else {
        Help(FOut);
      }
      return QORCTL_OK;
    }
    const std::string name = a.Cmd->Name;
    if (name == "info")
      return Info(a);
    if (name == "dump")
      return Dump(a);
    if (name == "get")
      return Get(a);
    if (name == "set")
      return Set(a);
    if (name == "new")
      return New(a);
    if (name == "convert")
      return Convert(a);
    if (name == "scan")
      return RunScan(
          {a.Ports, a.Baud, a.Addr, a.Json, nullptr, FLang.GetLangCodeCur(), a.First, a.Echo}, FOut,
          FErr, FEnv);
    if (name == "read" || name == "write" || name == "osc" || name == "write-as" ||
        name == "status" || name == "ports") {
      TDeviceArgs d;
      d.Command = name;
      d.Positional = a.Files;
      d.Output = a.Output;
      d.Port = a.Port;
      d.Baud = a.Baud;
      d.Addr = a.Addr;
      d.Wait = a.Wait;
      d.Timeout = a.Timeout;
      d.Password = a.Password;
      d.PasswordFile = a.PasswordFile;
      d.Force = a.Force;
      d.Json = a.Json;
      d.Frames = a.Frames;
      d.Period = a.Period;
      d.Offset = a.Offset;
      d.Power = a.Power;
      d.Csv = a.Csv;
      d.Backup = a.Backup;
      d.DryRun = a.DryRun;
      d.Verify = a.Verify;
      d.Trace = a.Trace;
      d.Stats = a.Stats;
      d.Record = a.Record;
      d.From = a.From;
      d.Lang = FLang.GetLangCodeCur();
      d.Failure = &FFailure;
      d.Echo = a.Echo;
      d.RS485 = a.RS485;
      d.Pace = a.Pace;
      return RunDeviceCommand(d, FOut, FErr, FEnv);
    }
    return Diff(a);
  } catch (const ECliFailure& f) {
    FErr << "qorctl: " << f.what() << "\n";
    if (FFailure.empty())
      FFailure = f.what();
    if (f.ShowUsage() && a.Cmd)
      Usage(FErr, *a.Cmd);
  } catch (const std::exception& e) {
    FErr << "qorctl: " << e.what() << "\n";
    if (FFailure.empty())
      FFailure = e.what();
  }
  return QORCTL_ERROR;
}

// Options before the command ("qorctl --port COM5 status") go after it, where the
// command's options are read.
std::vector<std::string> CommandFirst(const std::vector<std::string>& args) {
  static constexpr std::string_view Valued[] = {
      "-o",         "--output",        "--layout", "--port",   "--baud",   "--addr",   "--wait",
      "--password", "--password-file", "--frames", "--period", "--offset", "--power",  "--csv",
      "--backup",   "--record",        "--from",   "--trace",  "--lang",   "--timeout"};
  if (args.empty() || !args[0].starts_with('-') || args[0] == "-" || args[0] == "--")
    return args;
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--")
      break;
    if (args[k].starts_with('-')) {
      if (std::find(std::begin(Valued), std::end(Valued), args[k]) != std::end(Valued))
        ++k; // its value
      continue;
    }
    std::vector<std::string> r{args[k]};
    r.insert(r.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(k));
    r.insert(r.end(), args.begin() + static_cast<std::ptrdiff_t>(k) + 1, args.end());
    return r;
  }
  // No command ("qorctl --lang ru --help"): --lang has done its work.
  std::vector<std::string> r;
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--lang") {
      ++k;
      continue;
    }
    if (!args[k].starts_with("--lang="))
      r.push_back(args[k]);
  }
  return r;
}

} // namespace

std::string DiffText(const std::vector<TParamDiff>& d, bool json) {
  std::string text;
  for (const TParamDiff& x : d)
    if (json)
      text += std::string(text.empty() ? "" : ",\n") + "  {\"name\": " + JsonString(x.Name) +
              ", \"a\": " + JsonNumber(x.A) + ", \"b\": " + JsonNumber(x.B) + "}";
    else
      text += x.Name + "\t" + x.A + "\t" + x.B + "\n";
  if (json)
    text = d.empty() ? "[]\n" : "[\n" + text + "\n]\n";
  return text;
}

std::string JsonNumber(const std::string& text) {
  // A NaN has no sign worth telling ("-nan" is only how its bits print).
  if (text.find("nan") != std::string::npos)
    return "\"nan\"";
  if (text.find_first_of("ni") != std::string::npos)
    return "\"" + text + "\"";
  return text;
}

std::string JsonString(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      r += "\\u00" + HexByte(static_cast<std::uint8_t>(c), THexCase::Lower);
    } else {
      r += c;
    }
  }
  return r + "\"";
}

std::string FileOpenReason(const std::string& file, const TLangModule& lang) {
  const int fd = OpenFd(PathFromUtf8(file), O_RDONLY);
  if (fd < 0)
    return errno == ENOENT ? lang.GetStr("QC_ERR_NO_SUCH_FILE") : std::strerror(errno);
  struct stat st {};
  const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return std::strerror(dir ? EISDIR : EIO);
}

std::optional<std::int32_t> ParseLayoutName(std::string_view text) {
  if (text == "2.04" || text == "02.04")
    return ROM_VER_0204.FullVer;
  if (text == "2.10" || text == "02.10")
    return ROM_VER_0210.FullVer;
  return std::nullopt;
}

int QorCtlRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A reader that goes away (qorctl osc | head) ends the command quietly instead of
  // killing it: writes to standard output fail, and osc ends as after Ctrl+C.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  TDeviceEnv env;
  env.In = &std::cin;
  env.InFd = STDIN_FILENO;
  env.HandleInterrupt = true;
  return QorCtlRun(args, out, err, env);
}

int QorCtlRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const TDeviceEnv& env) {
  // SIGINT, SIGTERM and SIGHUP end every command the same way: what it does is finished
  // cleanly, and the exit status says which signal came.
  TStopSignalGuard guard(env.HandleInterrupt);
  TCountingBuf counted(out.rdbuf());
  std::ostream countedOut(&counted);
  TCtl ctl(countedOut, err, env);
  int result = ctl.Run(args);
  countedOut.flush();
  if (env.HandleInterrupt)
    if (const int signal = CaughtStopSignal(); signal != 0)
      result = SignalExitStatus(signal);
  // Every write to standard output is checked, to the last flush and the close.
  std::error_code outError = counted.WriteError();
  // With --json a failure that printed nothing is one error object on stdout, so that a
  // script reads JSON whatever happened.
  const auto json = std::find(args.begin(), args.end(), "--json");
  if (!outError && result >= QORCTL_ERROR && counted.Count() == 0 && json != args.end() &&
      std::find(args.begin(), json, "--") == json)
    out << "{\"error\": {\"code\": " << result << ", \"message\": " << JsonString(ctl.Failure())
        << "}}\n"
        << std::flush;
  if (!outError)
    outError = OutputError(out);
  if (auto* fd = dynamic_cast<TFdOutBuf*>(out.rdbuf()); fd && !outError)
    outError = fd->Close();
  return ctl.OutputFailed(outError, result);
}

} // namespace qor::cli
