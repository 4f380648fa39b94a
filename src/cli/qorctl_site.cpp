/*
 * Keeps a site, meaning one serial line and the QOR sensors that were found on it, in a JSON file,
 * and runs four commands over it. scan writes that file; backup reads each sensor's memory into a
 * folder along with an index; diff compares sensors' images with a reference image; set changes
 * parameters on the chosen sensors. A small JSON reader parses both the site file and the backup
 * index, and SiteJson and SiteIndexJson write them. RunSite builds one TSiteRun, whose Run picks
 * the command. Each command parses its options, loads the site, checks each sensor's identity with
 * CheckIdentity, and reads or writes it through RunDeviceCommand using an environment copy that
 * leaves signals to the site command. Signals are checked between sensors, and Summary turns the
 * per-sensor results into totals and an exit status.
 */
#include "qorctl_site.h"

#include "ROM.h"
#include "atomic_file.h"
#include "qorctl.h"
#include "qorctl_device.h"
#include "qorctl_lang.h"
#include "qorctl_output.h"
#include "qorctl_scan.h"
#include "qorctl_signal.h"
#include "utf8_path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace qor::cli {

namespace fs = std::filesystem;

// ---- A small JSON reader for the files qorctl writes ----

namespace {

// Forward declaration, so that TJson can hold a vector of members whose values are TJson
// themselves.
struct TJsonMember;

// One parsed JSON value. Only the fields for its Kind are filled; the rest keep their defaults, so
// a Null has Kind Null and nothing else.
struct TJson {
  enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
  bool Flag = false;
  double Num = 0;
  std::string Str;
  std::vector<TJson> Items;
  std::vector<TJsonMember> Members; // an object's members in their order

  // Looks up a member by a linear walk. For a duplicate key the first member wins, and a value
  // that is not an object has no members, so it gives null for any key.
  const TJson* Get(std::string_view key) const;
};

struct TJsonMember {
  std::string Key;
  TJson Value;
};

const TJson* TJson::Get(std::string_view key) const {
  for (const TJsonMember& m : Members)
    if (m.Key == key)
      return &m.Value;
  return nullptr;
}

// Recursive-descent parser over a string_view that must outlive it. FAt is the one cursor that
// every private step advances, and each step returns false at the first character it cannot take.
class TJsonReader {
public:
  explicit TJsonReader(std::string_view text) : FText(text) {}

  std::optional<TJson> Read(std::string& error) {
    TJson v;
    // The value must be followed only by white space: for "{} x" the object parses, then this
    // fails because FAt stops at the x.
    if (!Value(v, 0) || (Space(), FAt != FText.size())) {
      // FAt is zero-based, so the message counts from 1: failing at the very first character
      // reports character 1.
      error = "not valid JSON at character " + std::to_string(FAt + 1);
      return std::nullopt;
    }
    return v;
  }

private:
  void Space() {
    while (FAt < FText.size() && std::isspace(static_cast<unsigned char>(FText[FAt])))
      ++FAt;
  }
  // Skips white space first, so callers need no separate Space before punctuation. On no match,
  // FAt stays past the skipped space.
  bool Take(char c) {
    Space();
    if (FAt < FText.size() && FText[FAt] == c) {
      ++FAt;
      return true;
    }
    return false;
  }
  // Unlike Take, it matches exactly at FAt and skips no white space; Value has already skipped it.
  bool Word(std::string_view w) {
    if (FText.substr(FAt, w.size()) != w)
      return false;
    FAt += w.size();
    return true;
  }
  // Appends a quoted string to s, undoing its escapes. An unescaped byte below 0x20, an unknown
  // escape, or running out of text before the closing quote makes it fail.
  bool Text(std::string& s) {
    if (!Take('"'))
      return false;
    while (FAt < FText.size()) {
      const char c = FText[FAt++];
      if (c == '"')
        return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return false;
      if (c != '\\') {
        s += c;
        continue;
      }
      if (FAt >= FText.size())
        return false;
      const char e = FText[FAt++];
      switch (e) {
      case '"':
      case '\\':
      case '/':
        s += e;
        break;
      case 'b':
        s += '\b';
        break;
      case 'f':
        s += '\f';
        break;
      case 'n':
        s += '\n';
        break;
      case 'r':
        s += '\r';
        break;
      case 't':
        s += '\t';
        break;
      case 'u': {
        if (FAt + 4 > FText.size())
          return false;
        unsigned cp = 0;
        for (int i = 0; i < 4; ++i) {
          const char h = FText[FAt++];
          cp <<= 4;
          if (h >= '0' && h <= '9')
            cp |= static_cast<unsigned>(h - '0');
          else if (h >= 'a' && h <= 'f')
            cp |= static_cast<unsigned>(h - 'a' + 10);
          else if (h >= 'A' && h <= 'F')
            cp |= static_cast<unsigned>(h - 'A' + 10);
          else
            return false;
        }
        // Characters of the basic plane as UTF-8; qorctl writes only control characters so.
        if (cp < 0x80) {
          s += static_cast<char>(cp);
        } else if (cp < 0x800) {
          s += static_cast<char>(0xC0 | (cp >> 6));
          s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          // Every code point from 0x800 up to 0xFFFF takes three bytes; four hex digits cannot
          // name a higher one.
          s += static_cast<char>(0xE0 | (cp >> 12));
          s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        break;
      }
      default:
        return false;
      }
    }
    return false;
  }
  // depth counts the arrays and objects open around this value. Past 32 levels the text is
  // rejected, which bounds the recursion on deeply nested input.
  bool Value(TJson& v, int depth) {
    if (depth > 32)
      return false;
    Space();
    if (FAt >= FText.size())
      return false;
    const char c = FText[FAt];
    // An object keeps its members in file order and accepts duplicate keys; Get then sees only the
    // first of them.
    if (c == '{') {
      ++FAt;
      v.Kind = TJson::Object;
      if (Take('}'))
        return true;
      do {
        std::string key;
        TJson item;
        if (!Text(key) || !Take(':') || !Value(item, depth + 1))
          return false;
        v.Members.push_back({std::move(key), std::move(item)});
      } while (Take(','));
      // A closing brace is required after the last member, so a trailing comma as in {"a":1,}
      // fails when Text looks for the next key.
      return Take('}');
    }
    if (c == '[') {
      ++FAt;
      v.Kind = TJson::Array;
      if (Take(']'))
        return true;
      do {
        TJson item;
        if (!Value(item, depth + 1))
          return false;
        v.Items.push_back(std::move(item));
      } while (Take(','));
      return Take(']');
    }
    if (c == '"') {
      v.Kind = TJson::String;
      return Text(v.Str);
    }
    // Word has just consumed "true" or "false", and the last two characters tell which: "true"
    // ends in "ue", "false" in "se".
    if (Word("true") || Word("false")) {
      v.Kind = TJson::Bool;
      v.Flag = FText[FAt - 1] == 'e' && FText[FAt - 2] == 'u';
      return true;
    }
    // Kind stays Null from its default.
    if (Word("null"))
      return true;
    // Collects the run of characters that may appear in a number, then lets strtod judge it. A
    // bare word such as nan contains none of them and fails at once.
    const std::size_t from = FAt;
    while (FAt < FText.size() &&
           std::string_view("+-0123456789.eE").find(FText[FAt]) != std::string_view::npos)
      ++FAt;
    if (FAt == from)
      return false;
    const std::string number(FText.substr(from, FAt - from));
    char* end = nullptr;
    v.Kind = TJson::Number;
    v.Num = std::strtod(number.c_str(), &end);
    // The whole run must be one finite number: "1.5e3" gives 1500, "1-2" stops strtod at the minus
    // and fails, and "1e999" overflows to infinity and fails.
    return end == number.c_str() + number.size() && std::isfinite(v.Num);
  }

  std::string_view FText;
  std::size_t FAt = 0;
};

// A whole number field within lo .. hi.
bool JsonInt(const TJson& o, std::string_view key, std::int64_t lo, std::int64_t hi,
             std::int64_t& into, std::string& error) {
  // Accepts only a number with no fraction inside lo..hi. With 0..65535, 12.0 passes as 12, while
  // 12.5, -1 and the string "12" all fail.
  const TJson* v = o.Get(key);
  if (!v || v->Kind != TJson::Number || v->Num != std::floor(v->Num) || v->Num < double(lo) ||
      v->Num > double(hi)) {
    error = "\"" + std::string(key) + "\" is missing or not a whole number from " +
            std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  // The range check has already run, so the cast only ever sees a whole number between lo and hi.
  into = static_cast<std::int64_t>(v->Num);
  return true;
}

// When the member is absent or not a string, error names the key and into is left unchanged.
bool JsonText(const TJson& o, std::string_view key, std::string& into, std::string& error) {
  const TJson* v = o.Get(key);
  if (!v || v->Kind != TJson::String) {
    error = "\"" + std::string(key) + "\" is missing or not a string";
    return false;
  }
  into = v->Str;
  return true;
}

// UTC as ISO 8601 ("2026-05-04T09:30:00Z").
std::string IsoTime(std::int64_t seconds) {
  // Goes through gmtime_r, so the text is UTC whatever the local time zone; 0 seconds gives
  // 1970-01-01T00:00:00Z.
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

} // namespace

// Writes the site file by hand, one sensor object per line, passing every string through
// JsonString. time_utc is written for people only; ParseSite never reads it.
std::string SiteJson(const TSite& site) {
  std::string t = "{\n  \"port\": " + JsonString(site.Port) +
                  ",\n  \"device\": " + JsonString(site.Device) +
                  ",\n  \"baud\": " + std::to_string(site.Baud) +
                  ",\n  \"time\": " + std::to_string(site.Time) +
                  ",\n  \"time_utc\": " + JsonString(IsoTime(site.Time)) + ",\n  \"sensors\": [";
  for (std::size_t i = 0; i < site.Sensors.size(); ++i) {
    const TSiteSensor& s = site.Sensors[i];
    t += std::string(i ? "," : "") + "\n    {\"address\": " + std::to_string(s.Addr) +
         ", \"baud\": " + std::to_string(s.Baud) + ", \"serial_number\": " + JsonString(s.Serial) +
         ", \"firmware\": " + JsonString(s.Firmware) + ", \"layout\": " + JsonString(s.Layout) +
         ", \"config_writes\": " + std::to_string(s.ConfigWrites) +
         ", \"config_time\": " + std::to_string(s.ConfigTime) + "}";
  }
  // An empty sensor list closes as [] on the same line; otherwise the bracket gets its own
  // indented line.
  return t + (site.Sensors.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Reads a site file back. Every field SiteJson writes except time_utc is required, and error
// receives the reason of the first check that fails.
std::optional<TSite> ParseSite(std::string_view text, std::string& error) {
  const std::optional<TJson> root = TJsonReader(text).Read(error);
  if (!root)
    return std::nullopt;
  TSite site;
  std::int64_t baud = 0;
  const TJson* sensors = root->Get("sensors");
  // Short-circuit order means only the first failing field sets error. The site's own baud may be
  // 0, unlike a sensor's, and time is bounded by 2^40 seconds.
  if (!JsonText(*root, "port", site.Port, error) ||
      !JsonText(*root, "device", site.Device, error) ||
      !JsonInt(*root, "baud", 0, ScanBaudMax, baud, error) ||
      !JsonInt(*root, "time", 0, INT64_C(1) << 40, site.Time, error))
    return std::nullopt;
  // sensors is looked up before the field checks but tested only after them, so a bad port is
  // reported ahead of a bad sensors list.
  if (!sensors || sensors->Kind != TJson::Array) {
    error = "\"sensors\" is missing or not an array";
    return std::nullopt;
  }
  site.Baud = static_cast<std::uint32_t>(baud);
  for (const TJson& o : sensors->Items) {
    TSiteSensor s;
    std::int64_t addr = 0, rate = 0;
    if (!JsonInt(o, "address", ScanAddrFirst, ScanAddrMax, addr, error) ||
        !JsonInt(o, "baud", ScanBaudMin, ScanBaudMax, rate, error) ||
        !JsonText(o, "serial_number", s.Serial, error) ||
        !JsonText(o, "firmware", s.Firmware, error) || !JsonText(o, "layout", s.Layout, error) ||
        !JsonInt(o, "config_writes", 0, 65535, s.ConfigWrites, error) ||
        !JsonInt(o, "config_time", 0, UINT32_MAX, s.ConfigTime, error))
      return std::nullopt;
    s.Addr = static_cast<std::uint8_t>(addr);
    s.Baud = static_cast<std::uint32_t>(rate);
    // Each address may appear once: two entries for address 5 fail with "address 5 twice", because
    // set picks sensors by address alone.
    for (const TSiteSensor& other : site.Sensors)
      if (other.Addr == s.Addr) {
        error = "address " + std::to_string(addr) + " twice";
        return std::nullopt;
      }
    site.Sensors.push_back(std::move(s));
  }
  // Sorted by address whatever the file's order, so every command works through the sensors from
  // the lowest address up.
  std::sort(site.Sensors.begin(), site.Sensors.end(),
            [](const TSiteSensor& a, const TSiteSensor& b) { return a.Addr < b.Addr; });
  return site;
}

// Writes the backup folder's index, one entry per sensor in the order given, backed up or not.
// Both missing and reason come from Missing, and time_utc is left empty when Time is 0, which it
// is for every entry that was not backed up.
std::string SiteIndexJson(const std::vector<TSiteBackupEntry>& entries, const TSite& site) {
  std::string t = "{\n  \"port\": " + JsonString(site.Port) +
                  ",\n  \"baud\": " + std::to_string(site.Baud) + ",\n  \"sensors\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TSiteBackupEntry& e = entries[i];
    t += std::string(i ? "," : "") + "\n    {\"serial_number\": " + JsonString(e.Serial) +
         ", \"address\": " + std::to_string(e.Addr) + ", \"time\": " + std::to_string(e.Time) +
         ", \"time_utc\": " + JsonString(e.Time ? IsoTime(e.Time) : "") +
         ", \"file\": " + JsonString(e.File) + ", \"checksum\": " + JsonString(e.Checksum) +
         ", \"missing\": " + (e.Missing.empty() ? "false" : "true") +
         ", \"reason\": " + JsonString(e.Missing) + "}";
  }
  return t + (entries.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Reads an index back. Unlike ParseSite, it requires the root to be an object and keeps the file's
// order, with no sorting and no check for repeated addresses.
std::optional<std::vector<TSiteBackupEntry>> ParseSiteIndex(std::string_view text,
                                                            std::string& error) {
  const std::optional<TJson> root = TJsonReader(text).Read(error);
  if (!root)
    return std::nullopt;
  const TJson* sensors = root->Kind == TJson::Object ? root->Get("sensors") : nullptr;
  if (!sensors || sensors->Kind != TJson::Array) {
    error = "\"sensors\" is missing or not an array";
    return std::nullopt;
  }
  std::vector<TSiteBackupEntry> entries;
  for (const TJson& o : sensors->Items) {
    TSiteBackupEntry e;
    std::int64_t addr = 0;
    // missing is checked before the other fields, so an item that is not an object is reported as
    // lacking it.
    const TJson* missing = o.Kind == TJson::Object ? o.Get("missing") : nullptr;
    if (!missing || missing->Kind != TJson::Bool) {
      error = "\"missing\" is missing or not true or false";
      return std::nullopt;
    }
    if (!JsonText(o, "serial_number", e.Serial, error) ||
        !JsonInt(o, "address", ScanAddrFirst, ScanAddrMax, addr, error) ||
        !JsonInt(o, "time", 0, INT64_C(1) << 40, e.Time, error) ||
        !JsonText(o, "file", e.File, error) || !JsonText(o, "checksum", e.Checksum, error) ||
        !JsonText(o, "reason", e.Missing, error))
      return std::nullopt;
    // Callers test Missing only for emptiness, so a true flag with an empty reason gets "-" as its
    // reason to still count as missing.
    if (missing->Flag && e.Missing.empty())
      e.Missing = "-";
    // A file name from the index never leads out of its folder.
    if (!missing->Flag && (e.File.empty() || e.File.find_first_of("/\\") != std::string::npos ||
                           e.File == "." || e.File == "..")) {
      error = "\"file\" is no file name: " + e.File;
      return std::nullopt;
    }
    e.Addr = static_cast<std::uint8_t>(addr);
    entries.push_back(std::move(e));
  }
  return entries;
}

// Builds the image's file name from the serial number. Letters, digits, '-', '_' and '.' stay and
// every other byte becomes '_', so "AB 12/3" gives "AB_12_3.data".
std::string SiteBackupFileName(std::string_view serial, std::uint8_t addr) {
  std::string name;
  for (const char c : serial) {
    // Bytes after the first NUL are dropped.
    if (c == '\0')
      break;
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    name += plain ? c : '_';
  }
  // An empty or all-dot result is replaced by the address: serial "..." at address 5 gives
  // "sensor-5.data".
  if (name.empty() || name.find_first_not_of('.') == std::string::npos)
    name = "sensor-" + std::to_string(addr);
  return name + ".data";
}

// ---- The commands ----

namespace {

// A folder of its own for the sensors' images while the command runs.
class TWorkDir {
public:
  // Prefers the system's temporary folder and falls back to the current one. If that also fails,
  // base is empty and the names below are tried relative to the working folder.
  TWorkDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
      base = fs::current_path(ec);
    // A name nobody has: create_directory says whether this call made it.
    std::random_device rd;
    // Tries up to 100 random names. FPath stays empty when all of them fail, and callers check
    // Path() before using it.
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "qorctl-site-%08x", static_cast<unsigned>(rd()));
      // create_directory returns false when the folder already exists, so a name another run holds
      // is skipped, not shared.
      if (fs::create_directory(base / name, ec))
        FPath = base / name;
    }
  }
  // Removes the folder and every image in it, ignoring errors, whether the command returned or
  // threw.
  ~TWorkDir() {
    std::error_code ec;
    if (!FPath.empty())
      fs::remove_all(FPath, ec);
  }
  TWorkDir(const TWorkDir&) = delete;
  TWorkDir& operator=(const TWorkDir&) = delete;
  const fs::path& Path() const { return FPath; }

private:
  fs::path FPath;
};

// A stream that keeps nothing.
class TNullBuf final : public std::streambuf {
protected:
  // Accepts each character and drops it, so writes to a stream on this buffer succeed without
  // setting its error state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// A sensor of the site has just answered its identity probe: one that falls silent
// afterwards is waited for this long (seconds), not the 30 of a single command.
constexpr const char* SiteSensorWait = "2";

// How one sensor's part of a site command ended.
enum class TSiteOutcome {
  Done,        // backed up, read, changed (and verified)
  Unchanged,   // set: it holds the values already; nothing written
  WouldChange, // set --dry-run: the differences, nothing written
  NotDone,     // a signal came before its turn (or before its write)
  OtherSensor, // another sensor (or none that is a QOR sensor) answers at its address
  NoAnswer,    // nothing answered at its address
  Failed,      // read, set or write failed; Stored tells the memory's state
};

// One sensor's outcome, kept for Summary. Sensor points into the site's sensor list, which must
// outlive the result.
struct TSiteResult {
  const TSiteSensor* Sensor = nullptr;
  TSiteOutcome Outcome = TSiteOutcome::NotDone;
  // A NotDone result keeps this QORCTL_OK exit; Summary counts it by its outcome instead.
  int Exit = QORCTL_OK;
  std::string Detail; // the reason, or what was done
};

// Runs one site command. FEnv and the two streams belong to the caller, while FInner, the shared
// options and the language module are this run's own, and ReadInto and the write read them.
class TSiteRun {
public:
  // FQuiet takes FNullBuf's address during construction; FNullBuf is declared before FQuiet, so it
  // is already built by then.
  TSiteRun(std::ostream& out, std::ostream& err, const TDeviceEnv& env, std::uint32_t lang)
      : FOut(out), FErr(err), FEnv(env), FQuiet(&FNullBuf) {
    // Loads qorctl's texts and picks the language by its code. The code is kept too, to hand on to
    // the inner read, write and set commands.
    FillLangModule(FLang, QorCtlLang());
    FLang.SetLangByCode(lang);
    FLangCode = lang;
    // The sensor in hand finishes what it does; the site command looks for a signal
    // between the sensors (and before each write).
    FInner = env;
    FInner.HandleInterrupt = false;
  }

  int Run(const std::vector<std::string>& args);

private:
  // Looks a text up by its id in the chosen language and fills it with values through
  // FormatLangText.
  std::string T(const char* id, std::initializer_list<std::string> values = {}) const {
    return FormatLangText(FLang.GetStr(id), values);
  }
  void Note(const std::string& text) const { FErr << "qorctl: " << text << "\n" << std::flush; }
  // Throws ECliFailure carrying the text; RunSite catches it and prints it after "qorctl: ".
  [[noreturn]] void Fail(const char* id, std::initializer_list<std::string> values = {}) const {
    throw ECliFailure{T(id, values)};
  }
  // Reads the mark a stop-signal guard leaves. It tests FEnv, not FInner: when the caller turns
  // HandleInterrupt off, this is always 0 and no loop stops early.
  int Signal() const { return FEnv.HandleInterrupt ? CaughtStopSignal() : 0; }
  // The echo of the line for the probes: --echo, else the settings' (0 off, 1 on, 2 auto).
  int SiteEchoMode() const;
  // One sensor's line could not go to standard output: nothing more is done.
  bool OutputFailed() const { return static_cast<bool>(OutputError(FOut)); }
  // Uses the environment's clock when one is given, else the system's seconds. It stamps the
  // site's time, the index times and backup names.
  std::int64_t Now() const {
    return FEnv.WallClock ? FEnv.WallClock() : static_cast<std::int64_t>(std::time(nullptr));
  }

  TSite LoadSite(const std::string& file) const;
  // The address and serial form the start of every sensor's line and note.
  std::string Who(const TSiteSensor& s) const {
    return T("QC_SITE_WHO", {std::to_string(s.Addr), s.Serial});
  }
  // Asks the sensor at the site's address who it is: none when it is the site's sensor,
  // otherwise the outcome that leaves it alone.
  std::optional<TSiteResult> CheckIdentity(const TSite& site, const TSiteSensor& s);
  // The sensor's memory into file; 0 or the exit status of the read, with its reason.
  int ReadInto(const TSite& site, const TSiteSensor& s, const fs::path& file, std::string& reason);
  // One sensor's line on standard output, as soon as it is known.
  void Tell(const TSiteResult& r) const {
    FOut << Who(*r.Sensor) << ": " << OutcomeText(r) << "\n" << std::flush;
  }
  // The totals, and the exit status of the whole.
  int Summary(const std::vector<TSiteResult>& results, const char* doneId);
  std::string OutcomeText(const TSiteResult& r) const;

  int Scan(const std::vector<std::string>& args);
  int Backup(const std::vector<std::string>& args);
  int Diff(const std::vector<std::string>& args);
  int Set(const std::vector<std::string>& args);

  std::ostream& FOut;
  std::ostream& FErr;
  const TDeviceEnv& FEnv;
  // A copy of FEnv with HandleInterrupt off, passed to every inner command.
  TDeviceEnv FInner;
  TLangModule FLang;
  std::uint32_t FLangCode = 0;
  TNullBuf FNullBuf;
  // Takes the inner commands' standard output, so only the site command's own lines reach FOut.
  std::ostream FQuiet;
  // Options that every sensor of one command shares. The command sets them before its loop, and
  // each read and write takes them.
  std::optional<std::string> FPassword, FTimeout, FWait;
  std::optional<std::string> FEcho; // --echo on|off|auto; the settings' echo without it
};

// The options of the site commands: each with a value or a flag, and the words left.
struct TSiteArgs {
  // The arguments that are not options, in order, including every argument after "--".
  std::vector<std::string> Words;
  // Maps each valued option's name, such as "--port" with no "=value", to its value; each name
  // occurs at most once.
  std::map<std::string, std::string> Values;
  std::set<std::string> Flags;
};

// Sorts args by the option lists the command allows. A lone "-" counts as a word, and any other
// unknown argument starting with '-' throws.
TSiteArgs ParseSiteArgs(const std::vector<std::string>& args,
                        std::initializer_list<std::string_view> valued,
                        std::initializer_list<std::string_view> flags, const TLangModule& lang,
                        const std::string& command) {
  auto t = [&](const char* id, std::initializer_list<std::string> values) {
    return FormatLangText(lang.GetStr(id), values);
  };
  TSiteArgs a;
  bool ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // After "--", and for any argument that is "-" or does not start with '-', the argument is a
    // word. "-o -" still works, because "-o" takes the next argument below.
    if (ended || s.size() < 2 || s[0] != '-') {
      a.Words.push_back(s);
      continue;
    }
    if (s == "--") {
      ended = true;
      continue;
    }
    // "--port=COM3" splits at the first '=' into the name "--port" and the value "COM3"; without
    // '=' the whole argument is the name.
    const std::size_t eq = s.find('=');
    const std::string name = s.substr(0, eq);
    if (name == "--lang") { // taken before the command line was read
      // When its value stands in the next argument, that argument is skipped too, so "--lang ru"
      // drops both.
      if (eq == std::string::npos)
        ++i;
      continue;
    }
    // A valued option takes its value after '=' or from the next argument whatever that argument
    // looks like, so "--addr -1" reads -1 as the value.
    if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
      std::string value;
      if (eq != std::string::npos)
        value = s.substr(eq + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        throw ECliFailure{t("QC_ERR_OPTION_VALUE", {name})};
      // emplace fails on a second occurrence, so "--port a --port b" is refused instead of one
      // value winning.
      if (!a.Values.emplace(name, value).second)
        throw ECliFailure{t("QC_ERR_OPTION_TWICE", {name})};
      continue;
    }
    // Flags must match exactly as written, so "--dry-run=yes" contains '=' and falls through to
    // the error.
    if (eq == std::string::npos && std::find(flags.begin(), flags.end(), s) != flags.end()) {
      a.Flags.insert(s);
      continue;
    }
    // Any option the command does not list ends here; "--lang" is the only one passed over without
    // being listed.
    throw ECliFailure{t("QC_ERR_OPTION_NOT_FOR", {name, "site " + command})};
  }
  return a;
}

// Gives the value of a valued option, or none when it was absent; a given empty value such as
// "--port=" comes back as an empty string.
std::optional<std::string> Value(const TSiteArgs& a, const std::string& name) {
  const auto it = a.Values.find(name);
  if (it == a.Values.end())
    return std::nullopt;
  return it->second;
}

// --echo, checked: on, off or auto.
std::optional<std::string> CheckedEcho(const TSiteArgs& a, const TLangModule& lang) {
  const std::optional<std::string> e = Value(a, "--echo");
  if (e && *e != "on" && *e != "off" && *e != "auto")
    throw ECliFailure{FormatLangText(lang.GetStr("QC_ERR_ECHO_VALUE"), {*e})};
  return e;
}

// Reads the file whole in binary. ok is false when the file cannot be opened or the read fails,
// and the text may then be partial.
std::string ReadWholeFile(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = in.is_open();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ok = ok && !in.bad();
  return text;
}

// A module holding an image in the newest layout, to compare parameter by parameter.
bool LoadNewest(T_ROM_Module& m, const fs::path& file, std::string& reason) {
  const TRMResult r = m.RM_Try_Load_ROM_From_File(PathToUtf8(file));
  if (!r.Ok()) {
    reason = r.Msg;
    return false;
  }
  if (m.RM_Check_Ver(m.CurVer().FullVer) == 1)
    m.RM_Convert(); // an older layout always converts
  return true;
}

// Quotes a CSV field only when it holds a comma, a quote or a line break, doubling any quotes
// inside: a,"b" becomes "a,""b""".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos)
    return s;
  std::string q = "\"";
  for (const char c : s)
    q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

} // namespace

// Reads and parses the site file, refuses one without sensors, and checks its port name before any
// sensor is touched; every failure throws.
TSite TSiteRun::LoadSite(const std::string& file) const {
  bool ok = false;
  const std::string text = ReadWholeFile(PathFromUtf8(file), ok);
  if (!ok)
    throw ECliFailure{file + ": " + FileOpenReason(file, FLang)};
  std::string error;
  std::optional<TSite> site = ParseSite(text, error);
  if (!site)
    Fail("QC_SITE_ERR_FILE", {file, error});
  // A site with no sensors is refused by every command that loads it.
  if (site->Sensors.empty())
    Fail("QC_SITE_ERR_EMPTY", {file});
  (void)ChooseDevicePort(site->Port, FEnv, FLang); // a name that is no port: said at once
  return *site;
}

// --echo wins over the settings. A settings value other than 1 or 2 counts as off, and the
// settings' own messages go into a stream that is dropped.
int TSiteRun::SiteEchoMode() const {
  if (FEcho)
    return *FEcho == "on" ? 1 : *FEcho == "auto" ? 2 : 0;
  std::ostringstream quiet;
  const std::int32_t echo = LoadUtilitySettings(FEnv, false, quiet, FLang).FUtilStn.Gen.COMEcho;
  return echo == 1 || echo == 2 ? echo : 0;
}

// Opens the line with a scanner, probes the one address at the sensor's rate, and compares the
// answer's serial number with the site's. A port that will not open becomes a Failed result, not a
// throw.
std::optional<TSiteResult> TSiteRun::CheckIdentity(const TSite& site, const TSiteSensor& s) {
  const TPortChoice port = ChooseDevicePort(site.Port, FEnv, FLang);
  // Uses the environment's MakePort when given, else a POSIX serial port.
  std::unique_ptr<ISerialPort> device = FEnv.MakePort ? FEnv.MakePort() : MakePosixSerialPort();
  TScanner scanner(*device);
  scanner.SetEcho(SiteEchoMode());
  TSiteResult r;
  r.Sensor = &s;
  if (const int e = scanner.Open(port.Device); e != 0) {
    r.Outcome = TSiteOutcome::Failed;
    r.Exit = QORCTL_DEVICE_ERROR;
    r.Detail = PortOpenFailureText(port.Name, port.Device, e, FLang);
    return r;
  }
  std::optional<TScanHit> hit;
  // The sensor is expected here: it is given the time of a slow one (a busy line, a
  // converter's latency), not only a scan's time-out.
  if (scanner.SetRate(s.Baud))
    hit = scanner.ProbeSlowDevice(s.Addr);
  // The port is closed before the answer is judged, and so before ReadInto or the write opens it
  // again for the same sensor.
  scanner.Close();
  if (!hit) {
    r.Outcome = TSiteOutcome::NoAnswer;
    r.Exit = QORCTL_NO_ANSWER;
    r.Detail = T("QC_SITE_NO_ANSWER");
    return r;
  }
  const std::string serial = hit->Identified ? SerialNumberText(hit->Ext) : std::string();
  // All four must hold: a sensor answered, it identified itself, its control data marks it as a
  // QOR sensor, and its serial matches the site's. Any other device at the address is left alone
  // as OtherSensor.
  if (hit->Answer != TScanAnswer::Sensor || !hit->Identified || !ScanIsQorSensor(hit->Control) ||
      serial != s.Serial) {
    r.Outcome = TSiteOutcome::OtherSensor;
    r.Exit = QORCTL_DEVICE_ERROR;
    r.Detail = T("QC_SITE_OTHER_SENSOR", {serial.empty() ? "-" : serial});
    return r;
  }
  return std::nullopt;
}

// Runs the device read command for one sensor at the site's port, rate and address, writing into
// file. Its standard output goes to FQuiet, its messages to FErr, and reason receives its failure
// text.
int TSiteRun::ReadInto(const TSite& site, const TSiteSensor& s, const fs::path& file,
                       std::string& reason) {
  TDeviceArgs d;
  d.Command = "read";
  d.Port = site.Port;
  d.Baud = std::to_string(s.Baud);
  d.Addr = std::to_string(s.Addr);
  d.Timeout = FTimeout;
  d.Wait = FWait;
  d.Output = PathToUtf8(file);
  d.Echo = FEcho;
  d.Lang = FLangCode;
  d.Failure = &reason;
  return RunDeviceCommand(d, FQuiet, FErr, FInner);
}

// Done's Detail is already the whole text. OtherSensor, NoAnswer and Failed all fall to the
// default and share the failed text with their Detail.
std::string TSiteRun::OutcomeText(const TSiteResult& r) const {
  switch (r.Outcome) {
  case TSiteOutcome::Done:
    return r.Detail;
  case TSiteOutcome::Unchanged:
    return T("QC_SITE_UNCHANGED");
  case TSiteOutcome::WouldChange:
    return T("QC_SITE_WOULD_CHANGE", {r.Detail});
  case TSiteOutcome::NotDone:
    return r.Detail.empty() ? T("QC_SITE_NOT_DONE") : r.Detail;
  default:
    return T("QC_SITE_FAILED", {r.Detail});
  }
}

// Counts each result once, NotDone apart and the rest by exit. Five sensors with 3 done, 1
// NoAnswer and 1 NotDone give 3 of 5 done, 1 failed and 1 not done, with the NoAnswer exit.
int TSiteRun::Summary(const std::vector<TSiteResult>& results, const char* doneId) {
  std::size_t done = 0, failed = 0, notDone = 0;
  int exit = QORCTL_OK;
  for (const TSiteResult& r : results) {
    if (r.Outcome == TSiteOutcome::NotDone)
      ++notDone;
    else if (r.Exit == QORCTL_OK)
      ++done;
    else {
      ++failed;
      if (exit == QORCTL_OK)
        exit = r.Exit; // the first sensor that failed
    }
  }
  Note(T(doneId, {std::to_string(done), std::to_string(results.size()), std::to_string(failed),
                  std::to_string(notDone)}));
  // The totals are printed first, then a signal decides the exit over any failure: SIGTERM gives
  // 143 even when a sensor failed.
  if (const int sig = Signal(); sig != 0) {
    const TStopSignalText text = StopSignalText(sig);
    Note(T(text.Id, {text.Name}));
    return SignalExitStatus(sig);
  }
  return exit;
}

// ---- site scan ----

int TSiteRun::Scan(const std::vector<std::string>& args) {
  // site scan takes no words, only options, and one of -o or --output is required.
  const TSiteArgs a = ParseSiteArgs(
      args, {"--port", "--baud", "--addr", "-o", "--output", "--echo"}, {}, FLang, "scan");
  // "-o" and "--output" are one option under two names, and giving both is refused like a repeat.
  std::optional<std::string> output = Value(a, "-o");
  if (const auto o = Value(a, "--output")) {
    if (output)
      Fail("QC_ERR_OPTION_TWICE", {"--output"});
    output = o;
  }
  // The true makes RunSite print the usage line after the message.
  if (!a.Words.empty() || !output)
    throw ECliFailure{T("QC_SITE_ERR_SCAN_ARGS"), true};
  FEcho = CheckedEcho(a, FLang);
  // The site file's place is checked before the line is scanned.
  if (const std::error_code ec = CheckOutputTarget(PathFromUtf8(*output)))
    throw ECliFailure{*output + ": " + ec.message()};
  // The settings are loaded quietly, with their messages going to a dropped stream; they supply
  // the default port and rate.
  std::ostringstream quiet;
  const TUtilitySettingsModule stn = LoadUtilitySettings(FEnv, false, quiet, FLang);
  const TUtilGenSettings& gen = stn.FUtilStn.Gen;
  const std::string portName = Value(a, "--port").value_or(UtilLinePortName(gen));
  // A site is one line, so a list of ports or "all" is refused.
  if (portName.find(',') != std::string::npos || portName == "all")
    Fail("QC_SITE_ERR_ONE_PORT");
  const TPortChoice port = ChooseDevicePort(portName, FEnv, FLang);

  TScanArgs s;
  // The scan runs for that single port with the remaining options, and its hits are collected into
  // hits.
  s.Ports = {portName};
  // The site's rate: the settings' one unless others are asked for.
  s.Baud = Value(a, "--baud").value_or(std::to_string(gen.COMBaudrate));
  s.Addr = Value(a, "--addr");
  s.Lang = FLangCode;
  s.Echo = FEcho;
  std::vector<TScanHit> hits;
  s.Hits = &hits;
  // With the site file on standard output, the lines of the sensors found go beside it.
  const int scanned = RunScan(s, *output == "-" ? FErr : FOut, FErr, FEnv);
  // QORCTL_NO_ANSWER still goes on, so an empty line ends with the none-found note below and the
  // same exit.
  if (scanned != QORCTL_OK && scanned != QORCTL_NO_ANSWER)
    return scanned; // a wrong option, a failed port, a signal: no site file
  TSite site;
  site.Port = port.Name;
  site.Device = PathToUtf8(port.Device);
  site.Time = Now();
  // Only identified QOR sensors enter the site; every other hit is named in a note and left out.
  for (const TScanHit& h : hits) {
    if (h.Answer != TScanAnswer::Sensor || !h.Identified || !ScanIsQorSensor(h.Control)) {
      Note(T("QC_SITE_LEFT_OUT", {std::to_string(h.Addr), std::to_string(h.Baud)}));
      continue;
    }
    // The first hit at an address, in scan order, is kept; later hits there at another rate are
    // noted and dropped.
    const auto same = std::find_if(site.Sensors.begin(), site.Sensors.end(),
                                   [&](const TSiteSensor& o) { return o.Addr == h.Addr; });
    if (same != site.Sensors.end()) {
      // One address, two rates: the line cannot tell which one a later command means.
      Note(T("QC_SITE_ADDR_TWICE", {std::to_string(h.Addr)}));
      continue;
    }
    TSiteSensor x;
    x.Addr = h.Addr;
    x.Baud = h.Baud;
    x.Serial = SerialNumberText(h.Ext);
    x.Firmware = FirmwareText(h.Control);
    x.Layout = ROMVerToStr(h.Control.Config_ID[3], h.Control.Config_ID[4]);
    x.ConfigWrites = h.Ext.CF_Cnt;
    x.ConfigTime = h.Ext.CF_Time;
    site.Sensors.push_back(std::move(x));
  }
  // Sorted by address, as ParseSite does, so the site read back keeps the same order.
  std::sort(site.Sensors.begin(), site.Sensors.end(),
            [](const TSiteSensor& x, const TSiteSensor& y) { return x.Addr < y.Addr; });
  if (site.Sensors.empty()) {
    Note(T("QC_SITE_NONE_FOUND", {*output}));
    return QORCTL_NO_ANSWER;
  }
  // The site's rate is that of its lowest address: sensors at 3 with 9600 and at 7 with 19200 give
  // 9600.
  site.Baud = site.Sensors.front().Baud;
  // "-" is standard output itself, checked as every other write to it.
  if (*output == "-") {
    FOut << SiteJson(site) << std::flush;
    if (const std::error_code ec = OutputError(FOut))
      throw ECliFailure{T("QC_STDOUT") + ": " + ec.message()};
  } else {
    // Any other name is a file, whose place was checked before the scan.
    WriteOutputFile(PathFromUtf8(*output), SiteJson(site));
  }
  Note(T("QC_SITE_SAVED", {*output, std::to_string(site.Sensors.size())}));
  return QORCTL_OK;
}

// ---- site backup ----

int TSiteRun::Backup(const std::vector<std::string>& args) {
  // The two words are the site file and the backup folder.
  const TSiteArgs a = ParseSiteArgs(args, {"--timeout", "--wait", "--echo"}, {}, FLang, "backup");
  if (a.Words.size() != 2)
    throw ECliFailure{T("QC_SITE_ERR_BACKUP_ARGS"), true};
  FTimeout = Value(a, "--timeout");
  // Each sensor's wait is 2 seconds unless --wait sets it. --timeout has no default here and is
  // left to the read.
  FWait = Value(a, "--wait").value_or(SiteSensorWait);
  FEcho = CheckedEcho(a, FLang);
  const TSite site = LoadSite(a.Words[0]);
  const fs::path dir = PathFromUtf8(a.Words[1]);
  std::error_code ec;
  // The folder is created first so one that does not exist yet is made; an error in creating it
  // skips the write check.
  fs::create_directories(dir, ec);
  // A folder that cannot take the files fails before the first sensor is read.
  if (!ec)
    ec = CheckOutputFolder(dir);
  if (ec)
    throw ECliFailure{PathToUtf8(dir) + ": " + ec.message()};

  // The guard is installed only after every check that throws, and lives until the index is
  // written. With HandleInterrupt off, it leaves the signals as they are.
  TStopSignalGuard guard(FEnv.HandleInterrupt);
  std::vector<TSiteResult> results;
  std::vector<TSiteBackupEntry> index;
  std::set<std::string> names;
  for (const TSiteSensor& s : site.Sensors) {
    TSiteResult r;
    r.Sensor = &s;
    TSiteBackupEntry e;
    e.Serial = s.Serial;
    e.Addr = s.Addr;
    // A signal, or standard output gone (full, closed): no more sensors are touched.
    if (Signal() != 0 || OutputFailed()) {
      e.Missing = T("QC_SITE_NOT_DONE");
    } else if (std::optional<TSiteResult> other = CheckIdentity(site, s)) {
      r = *other;
      e.Missing = r.Detail;
    } else {
      // The name comes from the serial, and a name already used in this run gets the address
      // added: "X.data" at address 7 becomes "X-7.data".
      std::string name = SiteBackupFileName(s.Serial, s.Addr);
      if (!names.insert(name).second) // two sensors with one serial number
        name = name.substr(0, name.size() - 5) + "-" + std::to_string(s.Addr) + ".data";
      // The changed name is recorded too, so a later sensor sees it as taken.
      names.insert(name);
      std::string reason;
      // Reads straight into the backup folder. On failure, the index entry gets the read's reason
      // and no file.
      const int read = ReadInto(site, s, dir / name, reason);
      if (read == QORCTL_OK) {
        bool ok = false;
        // The image is loaded again to compute its checksum: shorter content is zero-padded up to
        // ROM_MEM_SIZE and longer content is cut.
        const std::string bytes = ReadWholeFile(dir / name, ok);
        std::array<std::uint8_t, ROM_MEM_SIZE> image{};
        std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
        char crc[8];
        // RM_Stored_CRC of the image, written as at least four upper-case hex digits, so 0x3A7
        // gives "03A7".
        std::snprintf(crc, sizeof crc, "%04X", RM_Stored_CRC(image));
        e.File = name;
        e.Time = Now();
        e.Checksum = crc;
        r.Outcome = TSiteOutcome::Done;
        r.Detail = T("QC_SITE_BACKED_UP", {PathToUtf8(dir / name)});
      } else {
        r.Outcome = TSiteOutcome::Failed;
        r.Exit = read;
        r.Detail = reason;
        e.Missing = reason;
      }
    }
    // Each sensor's line is printed as soon as it is known, including the lines of sensors not
    // done.
    Tell(r);
    results.push_back(std::move(r));
    index.push_back(std::move(e));
  }
  // The index is written after the loop even when a signal stopped it, listing every sensor of the
  // site; Summary then reports and picks the exit.
  WriteOutputFile(dir / SiteIndexName, SiteIndexJson(index, site));
  return Summary(results, "QC_SITE_BACKUP_DONE");
}

// ---- site diff ----

int TSiteRun::Diff(const std::vector<std::string>& args) {
  // diff takes a site file or a backup folder, then the reference image; --json or --csv picks the
  // output format.
  const TSiteArgs a = ParseSiteArgs(args, {"--only", "--timeout", "--wait", "--echo"},
                                    {"--json", "--csv"}, FLang, "diff");
  if (a.Words.size() != 2)
    throw ECliFailure{T("QC_SITE_ERR_DIFF_ARGS"), true};
  FEcho = CheckedEcho(a, FLang);
  // The two formats exclude each other.
  if (a.Flags.contains("--json") && a.Flags.contains("--csv"))
    Fail("QC_SITE_ERR_FORMAT");
  FTimeout = Value(a, "--timeout");
  FWait = Value(a, "--wait").value_or(SiteSensorWait);
  // The reference is brought to the newest layout. Every image is converted the same way, and the
  // --only names are checked against it.
  T_ROM_Module reference;
  std::string reason;
  if (!LoadNewest(reference, PathFromUtf8(a.Words[1]), reason))
    throw ECliFailure{a.Words[1] + ": " + reason};
  std::set<std::string> only;
  // In "--only a,,b" the empty name is skipped. Each name must exist in the reference's layout, or
  // the command fails before any sensor is read.
  if (const auto list = Value(a, "--only")) {
    std::stringstream ss(*list);
    for (std::string name; std::getline(ss, name, ',');) {
      if (name.empty())
        continue;
      if (reference.RM_Active_Layout()->GetParameterIndex(name) < 0) {
        const TROMVer v = reference.CurVer();
        Fail("QC_ERR_UNKNOWN_PARAM", {ROMVerToStr(v.Ver, v.SubVer), name});
      }
      only.insert(name);
    }
  }

  // The images to compare: a backup folder's files, or every sensor of a site read now.
  struct TImage {
    std::string Serial;
    std::uint8_t Addr = 0;
    fs::path File;
  };
  std::vector<TImage> images;
  std::vector<TSiteResult> failures;
  // Created in both cases but used only when the sensors are read now; its folder goes when Diff
  // returns.
  TWorkDir work;
  std::optional<TSite> site;
  std::error_code ec;
  // A folder is read as a backup whose index says which files to compare; anything else is taken
  // as a site file.
  if (const fs::path folder = PathFromUtf8(a.Words[0]); fs::is_directory(folder, ec)) {
    const fs::path indexFile = folder / SiteIndexName;
    bool ok = false;
    const std::string text = ReadWholeFile(indexFile, ok);
    if (!ok)
      throw ECliFailure{PathToUtf8(indexFile) + ": " +
                        FileOpenReason(PathToUtf8(indexFile), FLang)};
    std::string error;
    const auto index = ParseSiteIndex(text, error);
    if (!index)
      Fail("QC_SITE_ERR_FILE", {PathToUtf8(indexFile), error});
    for (const TSiteBackupEntry& e : *index) {
      // Sensors the backup missed are noted on standard error and not compared; they do not change
      // the exit.
      if (!e.Missing.empty()) {
        Note(T("QC_SITE_WHO", {std::to_string(e.Addr), e.Serial}) + ": " +
             T("QC_SITE_MISSING", {e.Missing}));
        continue;
      }
      // ParseSiteIndex already refused file names with a folder part for entries not marked
      // missing.
      images.push_back({e.Serial, e.Addr, folder / PathFromUtf8(e.File)});
    }
  } else {
    site = LoadSite(a.Words[0]);
    if (work.Path().empty())
      throw ECliFailure{T("QC_SITE_ERR_WORK_DIR")};
    // The guard covers only the reads. Only a new guard clears its mark, so the check at the end
    // still sees a signal that came here.
    TStopSignalGuard guard(FEnv.HandleInterrupt);
    // A signal stops the reads, but the images read so far are still compared.
    for (const TSiteSensor& s : site->Sensors) {
      if (Signal() != 0)
        break;
      if (std::optional<TSiteResult> other = CheckIdentity(*site, s)) {
        Note(Who(s) + ": " + OutcomeText(*other));
        failures.push_back(*other);
        continue;
      }
      // Each file is named by address, which is unique in a site, so two sensors never share one.
      const fs::path file = work.Path() / (std::to_string(s.Addr) + ".data");
      std::string why;
      if (const int read = ReadInto(*site, s, file, why); read != QORCTL_OK) {
        TSiteResult r{&s, TSiteOutcome::Failed, read, why};
        Note(Who(s) + ": " + OutcomeText(r));
        failures.push_back(r);
        continue;
      }
      images.push_back({s.Serial, s.Addr, file});
    }
  }

  struct TRow {
    const TImage* Image;
    TParamDiff Diff;
  };
  std::vector<TRow> rows;
  int exit = QORCTL_OK;
  // An image that will not load, or has another layout, is noted and sets QORCTL_ERROR, while the
  // others are still compared.
  for (const TImage& img : images) {
    T_ROM_Module m;
    if (!LoadNewest(m, img.File, reason)) {
      Note(PathToUtf8(img.File) + ": " + reason);
      exit = QORCTL_ERROR;
      continue;
    }
    // Compared by full version after LoadNewest's conversion, so only an image that could not
    // reach the reference's layout is refused.
    if (m.CurVer().FullVer != reference.CurVer().FullVer) {
      const TROMVer v = m.CurVer(), r = reference.CurVer();
      Note(T("QC_SITE_LAYOUTS",
             {PathToUtf8(img.File), ROMVerToStr(v.Ver, v.SubVer), ROMVerToStr(r.Ver, r.SubVer)}));
      exit = QORCTL_ERROR;
      continue;
    }
    // Each sensor has an address of its own: that is no difference, unless asked for.
    for (TParamDiff& d : DiffParams(m, reference))
      if (only.empty() ? d.Name != "Int_MB_Address" : only.contains(d.Name))
        rows.push_back({&img, std::move(d)});
  }

  // Each row is one differing parameter of one sensor, with the sensor's value and the
  // reference's.
  if (a.Flags.contains("--json")) {
    FOut << "[";
    for (std::size_t i = 0; i < rows.size(); ++i)
      FOut << (i ? ",\n  " : "\n  ") << "{\"serial_number\": " << JsonString(rows[i].Image->Serial)
           << ", \"address\": " << int(rows[i].Image->Addr)
           << ", \"name\": " << JsonString(rows[i].Diff.Name)
           << ", \"value\": " << JsonString(rows[i].Diff.A)
           << ", \"reference\": " << JsonString(rows[i].Diff.B) << "}";
    FOut << (rows.empty() ? "]\n" : "\n]\n");
  } else if (a.Flags.contains("--csv")) {
    // The CSV gets a header line, and only fields that need it are quoted.
    FOut << "serial_number,address,name,value,reference\n";
    for (const TRow& r : rows)
      FOut << CsvField(r.Image->Serial) << "," << int(r.Image->Addr) << "," << CsvField(r.Diff.Name)
           << "," << CsvField(r.Diff.A) << "," << CsvField(r.Diff.B) << "\n";
  } else {
    // The default is tab-separated, with no header and no quoting.
    for (const TRow& r : rows)
      FOut << r.Image->Serial << "\t" << int(r.Image->Addr) << "\t" << r.Diff.Name << "\t"
           << r.Diff.A << "\t" << r.Diff.B << "\n";
  }
  FOut << std::flush;
  // Counts distinct sensors with at least one differing row, for the closing note.
  std::set<std::uint8_t> differing;
  for (const TRow& r : rows)
    differing.insert(r.Image->Addr);
  Note(T("QC_SITE_DIFF_DONE", {std::to_string(images.size()), std::to_string(differing.size()),
                               std::to_string(rows.size())}));
  // The exit goes in this order: a signal first, then the first sensor that could not be read,
  // then an image that could not be compared. QORCTL_DIFFERENT comes only when all went through
  // but rows differ.
  if (const int sig = Signal(); sig != 0)
    return SignalExitStatus(sig);
  if (!failures.empty())
    return failures.front().Exit;
  if (exit != QORCTL_OK)
    return exit;
  return rows.empty() ? QORCTL_OK : QORCTL_DIFFERENT;
}

// ---- site set ----

int TSiteRun::Set(const std::vector<std::string>& args) {
  // set takes the site file, then one or more name=value assignments.
  const TSiteArgs a = ParseSiteArgs(
      args,
      {"--addr", "--backup", "--password", "--password-file", "--timeout", "--wait", "--echo"},
      {"--dry-run", "--verify"}, FLang, "set");
  if (a.Words.size() < 2)
    throw ECliFailure{T("QC_SITE_ERR_SET_ARGS"), true};
  FEcho = CheckedEcho(a, FLang);
  // Read once, and its risk said once, whatever number of sensors it serves.
  FPassword = CommandLinePassword(Value(a, "--password"), Value(a, "--password-file"), FLang, FErr);
  FTimeout = Value(a, "--timeout");
  FWait = Value(a, "--wait").value_or(SiteSensorWait);
  // Every word after the site file is an assignment, passed unchanged to the inner qorctl set.
  const std::vector<std::string> assignments(a.Words.begin() + 1, a.Words.end());
  // The line settings are the site file's: changed here they would lose the sensor.
  for (const std::string& as : assignments) {
    // Only the name before '=' is looked at; an assignment without '=' is left for the trial set
    // below to judge.
    const std::string name = as.substr(0, as.find('='));
    if (name == "Int_MB_Address" || name == "Int_UART_Baudrate")
      Fail("QC_SITE_ERR_LINE", {name});
  }
  const TSite site = LoadSite(a.Words[0]);
  std::vector<const TSiteSensor*> chosen;
  // --addr picks sensors of the site by an address list in the scan's syntax. An address not in
  // the site fails the command before any sensor is touched.
  if (const auto addr = Value(a, "--addr")) {
    const auto addrs = ParseScanAddrs(*addr);
    if (!addrs)
      Fail("QC_ERR_SCAN_RANGE",
           {*addr, std::to_string(ScanAddrFirst), std::to_string(ScanAddrMax)});
    for (const std::uint8_t x : *addrs) {
      const auto it = std::find_if(site.Sensors.begin(), site.Sensors.end(),
                                   [x](const TSiteSensor& s) { return s.Addr == x; });
      if (it == site.Sensors.end())
        Fail("QC_SITE_ERR_NOT_IN_SITE", {std::to_string(x), a.Words[0]});
      chosen.push_back(&*it);
    }
  } else {
    // Without --addr, every sensor is chosen, in address order.
    for (const TSiteSensor& s : site.Sensors)
      chosen.push_back(&s);
  }
  TWorkDir work;
  if (work.Path().empty())
    throw ECliFailure{T("QC_SITE_ERR_WORK_DIR")};
  // The assignments are checked on a file of the newest layout before any sensor is
  // touched: a wrong name or value changes nothing anywhere.
  {
    // A fresh image from qorctl new takes the assignments. If either step fails, set's own
    // messages are printed and the command returns without touching any sensor.
    const fs::path check = work.Path() / "check.data";
    std::ostringstream sink, why;
    std::vector<std::string> setArgs{"set", PathToUtf8(check)};
    setArgs.insert(setArgs.end(), assignments.begin(), assignments.end());
    // The inner command gets the language by name: code 1 is "ru", and any other code is "en".
    setArgs.insert(setArgs.end(), {"--lang", FLangCode == 1 ? "ru" : "en"});
    if (QorCtlRun({"new", "-o", PathToUtf8(check)}, sink, why, FInner) != QORCTL_OK ||
        QorCtlRun(setArgs, sink, why, FInner) != QORCTL_OK) {
      FErr << why.str();
      return QORCTL_ERROR;
    }
  }
  const bool dryRun = a.Flags.contains("--dry-run");
  const auto backup = Value(a, "--backup");
  // The backup folder is created and checked before the loop, as in site backup.
  if (backup) {
    std::error_code ec;
    fs::create_directories(PathFromUtf8(*backup), ec);
    if (!ec)
      ec = CheckOutputFolder(PathFromUtf8(*backup));
    if (ec)
      throw ECliFailure{*backup + ": " + ec.message()};
  }

  // The guard is installed only after every check that can throw.
  TStopSignalGuard guard(FEnv.HandleInterrupt);
  std::vector<TSiteResult> results;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const TSiteSensor& s = *chosen[k];
    TSiteResult r;
    r.Sensor = &s;
    // Every path through the loop body ends in finish exactly once, so results and printed lines
    // stay at one per chosen sensor.
    auto finish = [&] {
      Tell(r);
      results.push_back(r);
    };
    // A sensor reached after a signal, or after output failed, keeps the default NotDone and an
    // empty Detail, and is shown as not done.
    if (Signal() != 0 || OutputFailed()) {
      finish();
      continue;
    }
    // Progress note on standard error, counting from 1: "k+1 of n" with the sensor's name.
    Note(T("QC_SITE_SENSOR", {std::to_string(k + 1), std::to_string(chosen.size()), Who(s)}));
    if (std::optional<TSiteResult> other = CheckIdentity(site, s)) {
      r = *other;
      finish();
      continue;
    }
    // Two files per sensor in the work folder, keyed by address: the memory as read and the memory
    // as set.
    const fs::path before = work.Path() / (std::to_string(s.Addr) + ".data");
    const fs::path after = work.Path() / (std::to_string(s.Addr) + "-new.data");
    std::string reason;
    // Used for every failure before the write, when the sensor's memory is still as it was, so
    // QC_STORE_NOTHING is added to the reason.
    auto failed = [&](int exit, const std::string& why) {
      r.Outcome = TSiteOutcome::Failed;
      r.Exit = exit;
      r.Detail = why + "; " + T("QC_STORE_NOTHING");
      finish();
    };
    if (const int read = ReadInto(site, s, before, reason); read != QORCTL_OK) {
      failed(read, reason);
      continue;
    }
    std::string backupNote;
    if (backup) {
      bool ok = false;
      const std::string bytes = ReadWholeFile(before, ok);
      // The backup name comes from the serial and the time, and FreeBackupPath finds a free path
      // for it in the folder; the bytes are those already read into before.
      const fs::path path = FreeBackupPath(PathFromUtf8(*backup), BackupFileName(s.Serial, Now()));
      try {
        // A failed copy counts as the sensor's failure, so no write is attempted without its
        // backup.
        if (!ok)
          throw ECliFailure{PathToUtf8(before) + ": " + FileOpenReason(PathToUtf8(before), FLang)};
        WriteOutputFile(path, bytes);
      } catch (const ECliFailure& e) {
        failed(QORCTL_ERROR, e.what());
        continue;
      }
      backupNote = "; " + T("QC_STORE_BACKUP", {PathToUtf8(path)});
    }
    // Runs "qorctl set before -o after" with the assignments. Its messages are captured, and on
    // failure they become the sensor's reason.
    std::ostringstream sink, why;
    std::vector<std::string> setArgs{"set", PathToUtf8(before), "-o", PathToUtf8(after)};
    setArgs.insert(setArgs.end(), assignments.begin(), assignments.end());
    setArgs.insert(setArgs.end(), {"--lang", FLangCode == 1 ? "ru" : "en"});
    if (const int set = QorCtlRun(setArgs, sink, why, FInner); set != QORCTL_OK) {
      std::string text = why.str();
      // The captured text loses its trailing newlines and leading "qorctl: ", since the reason is
      // shown inside the site's own line.
      while (!text.empty() && text.back() == '\n')
        text.pop_back();
      if (text.starts_with("qorctl: "))
        text.erase(0, 8);
      failed(set, text);
      continue;
    }
    // Both images are loaded in the newest layout, so the diff compares like with like.
    T_ROM_Module old, changed;
    if (!LoadNewest(old, before, reason) || !LoadNewest(changed, after, reason)) {
      failed(QORCTL_ERROR, reason);
      continue;
    }
    // A memory that names another address or rate than the site's would move the sensor
    // at the restart that ends the write.
    std::uint8_t memAddr = 0;
    std::uint16_t memBaud = 0;
    // A value of 0 is not taken as a move, and the baud is stored in hundreds: 192 means 19200,
    // which against a site rate of 9600 refuses the sensor.
    if ((changed.RM_Get_UInt8_Value("Int_MB_Address", memAddr) && memAddr != 0 &&
         memAddr != s.Addr) ||
        (changed.RM_Get_UInt16_Value("Int_UART_Baudrate", memBaud) && memBaud != 0 &&
         memBaud * 100u != s.Baud)) {
      failed(QORCTL_REFUSED,
             T("QC_SITE_MEMORY_LINE", {std::to_string(memAddr), std::to_string(memBaud * 100u)}));
      continue;
    }
    // The differences between the memory as read and as set; none means the sensor already holds
    // the values.
    const std::vector<TParamDiff> d = DiffParams(old, changed);
    if (d.empty()) {
      r.Outcome = TSiteOutcome::Unchanged;
      finish();
      continue;
    }
    // Builds text such as "Name 1 -> 2, Other a -> b" for the sensor's line.
    std::string list;
    for (const TParamDiff& x : d)
      list += (list.empty() ? "" : ", ") + x.Name + " " + x.A + " -> " + x.B;
    if (dryRun) {
      r.Outcome = TSiteOutcome::WouldChange;
      r.Detail = list + backupNote;
      finish();
      continue;
    }
    // The last signal check before writing. The sensor stays NotDone with a note, and a backup
    // already taken is still named.
    if (Signal() != 0) {
      r.Detail = T("QC_SITE_STOPPED_BEFORE_WRITE") + backupNote;
      finish();
      continue;
    }
    TDeviceArgs w;
    w.Command = "write";
    w.Positional = {PathToUtf8(after)};
    w.Port = site.Port;
    w.Baud = std::to_string(s.Baud);
    w.Addr = std::to_string(s.Addr);
    w.Timeout = FTimeout;
    w.Wait = FWait;
    w.Password = FPassword;
    w.PasswordChecked = true;
    w.Echo = FEcho;
    w.Verify = a.Flags.contains("--verify");
    w.Lang = FLangCode;
    TWriteReport report;
    w.Report = &report;
    w.Failure = &reason;
    reason.clear();
    // The write runs with FInner, so a signal during it does not break it off; the signal is seen
    // at the next sensor.
    const int written = RunDeviceCommand(w, FQuiet, FErr, FInner);
    r.Exit = written;
    // Verified 1 selects the verified text; any other value with a successful write selects the
    // plain one.
    if (written == QORCTL_OK) {
      r.Outcome = TSiteOutcome::Done;
      r.Detail = T(report.Verified == 1 ? "QC_SITE_CHANGED_VERIFIED" : "QC_SITE_CHANGED", {list}) +
                 backupNote;
    } else {
      r.Outcome = TSiteOutcome::Failed;
      // The write's own message names the memory's state after a store went out.
      r.Detail = reason;
      // When no store went out, the reason must say nothing was stored; this is added here unless
      // the write's text already says so.
      if (!report.Sent && reason.find(T("QC_STORE_NOTHING")) == std::string::npos)
        r.Detail += "; " + T("QC_STORE_NOTHING");
      // Verified 0 replaces the reason with the verify-failure text; the backup note is still
      // appended after it.
      if (report.Verified == 0)
        r.Detail = T("QC_SITE_VERIFY_FAILED");
      r.Detail += backupNote;
    }
    finish();
  }
  // A dry run reports its totals with its own text.
  return Summary(results, dryRun ? "QC_SITE_DRY_DONE" : "QC_SITE_SET_DONE");
}

int TSiteRun::Run(const std::vector<std::string>& given) {
  // Options may stand before the site command ("qorctl --lang ru site scan ..."): the
  // first word that names one is it.
  std::vector<std::string> args = given;
  // Only arguments before "--" are looked at: {"--lang","ru","scan","-o","x"} becomes
  // {"scan","--lang","ru","-o","x"}, so the options now follow the command.
  for (std::size_t k = 0; k < args.size() && args[k] != "--"; ++k)
    if (args[k] == "scan" || args[k] == "backup" || args[k] == "diff" || args[k] == "set") {
      std::rotate(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(k),
                  args.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      break;
    }
  const std::string sub = args.empty() ? std::string() : args[0];
  // "-h" or "--help" anywhere, even after the command, prints the site help instead of running.
  const bool help = sub.empty() || sub == "-h" || sub == "--help" ||
                    std::find(args.begin(), args.end(), "--help") != args.end() ||
                    std::find(args.begin(), args.end(), "-h") != args.end();
  if (help) {
    FOut << FLang.GetStr("QC_HELP_USAGE") << "\n  " << FLang.GetStr("QC_USAGE_SITE") << "\n\n"
         << FLang.GetStr("QC_HELP_SITE") << "\n";
    // With no command at all, the help is printed but the exit is QORCTL_ERROR.
    return sub.empty() ? QORCTL_ERROR : QORCTL_OK;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (sub == "scan")
    return Scan(rest);
  if (sub == "backup")
    return Backup(rest);
  if (sub == "diff")
    return Diff(rest);
  if (sub == "set")
    return Set(rest);
  // Any other word is refused, with the usage line printed after the message.
  throw ECliFailure{T("QC_SITE_ERR_COMMAND", {sub}), true};
}

// Entry point. A thrown failure ends as one message on err and QORCTL_ERROR, while a command's own
// exit passes through unchanged.
int RunSite(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const TDeviceEnv& env, std::uint32_t lang) {
  TSiteRun run(out, err, env, lang);
  try {
    return run.Run(args);
  } catch (const ECliFailure& f) {
    err << "qorctl: " << f.what() << "\n";
    if (f.ShowUsage()) {
      // The usage line comes from a language module of its own, set to the same code, since the
      // run's module is private to TSiteRun.
      TLangModule l;
      FillLangModule(l, QorCtlLang());
      l.SetLangByCode(lang);
      err << "  " << l.GetStr("QC_USAGE_SITE") << "\n";
    }
  } catch (const std::exception& e) {
    // Any other standard exception prints its text after the same prefix.
    err << "qorctl: " << e.what() << "\n";
  }
  return QORCTL_ERROR;
}

} // namespace qor::cli
