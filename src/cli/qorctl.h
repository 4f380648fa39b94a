// qorctl: reads, compares and edits configuration data files from the command line.
// Everything the program does runs through QorCtlRun, so tests drive it with argument
// lists and string streams, the same way the program's main does with the real ones.
#pragma once

#include "ROM.h"
#include "lang_module.h"
#include "number_text.h"
#include "rom_param_text.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qor::cli {

enum : int {
  QORCTL_OK = 0,           // done; info: a valid file; diff: no differences
  QORCTL_DIFFERENT = 1,    // info: the file is not a valid data file; diff: differences
  QORCTL_ERROR = 2,        // bad input, nothing done (usage, missing or damaged file, value, I/O)
  QORCTL_DEVICE_ERROR = 3, // the port or the line failed, or the sensor is not one qorctl serves
  QORCTL_NO_ANSWER = 4,    // no sensor answered on the port, baud rate and address
  QORCTL_REFUSED = 5,      // the sensor answered and refused (password, command, store)
  // write: the line failed after the sensor acknowledged the store (its memory holds the
  // new file), or after the store went out with no answer (it may hold it).
  QORCTL_STORE_ACKNOWLEDGED = 6,
  QORCTL_STORE_UNCONFIRMED = 7,
  QORCTL_CANCELLED = 130, // the user pressed Ctrl-C (other signals: 128 + their number)
};

struct TDeviceEnv;

// Runs one command line (without the program's name). Results go to out; errors,
// notes about clamped values and usage on errors go to err.
int QorCtlRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with the device commands run on what env gives (tests: a scripted sensor
// on the manual clock).
int QorCtlRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const TDeviceEnv& env);

using qor::DiffParams;
using qor::FormatFloat;
using qor::ParamTexts;
using qor::ParamValueText;
using qor::TParamDiff;
using qor::TParamTexts;

// The differences as qorctl diff prints them: "NAME\tA\tB" lines, or with json an array
// of objects with name, a and b ("[]" when there are none).
std::string DiffText(const std::vector<TParamDiff>& d, bool json);

// A string in JSON, quoted, with quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view s);
// A number as qorctl prints it (FormatFloat) in JSON: reals that JSON cannot hold as the
// strings "nan", "inf" and "-inf".
std::string JsonNumber(const std::string& text);

// A whole number as qorctl (and the simulator) accept it: decimal or hexadecimal with 0x
// ("17", "0x11", "-3", "+4"); the one parser of number_text.h.
using qor::ParseWholeNumber;

// Why a file cannot be opened for reading: "no such file" in the module's language, else
// the operating system's words ("Permission denied", "Is a directory"). The file's name
// is UTF-8 text, as every file name qorctl is given.
std::string FileOpenReason(const std::string& file, const TLangModule& lang);

// A layout named on the command line ("2.04", "02.10"): its version number, if any.
std::optional<std::int32_t> ParseLayoutName(std::string_view text);

} // namespace qor::cli
