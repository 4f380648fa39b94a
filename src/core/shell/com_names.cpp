/*
 * Converts between COM port names and numbers, parses port text a user types, builds Windows
 * device names, and turns permission errors into a settings message.
 */
#include "com_names.h"

#include "config_dir.h"
#include "utf8_path.h"

#include <algorithm>
#include <cerrno>

namespace qor {

namespace fs = std::filesystem;

TComPortRoots TComPortRoots::System() {
  TComPortRoots r;
  r.Ports = PortsDir();
  return r;
}

std::int32_t ComPortNumber(std::string_view name) {
  // At most nine digits, so the largest, 999999999, fits in 32 bits.
  if (name.size() <= 3 || name.size() > 3 + 9)
    return 0;
  std::int32_t n = 0;
  // The digits after the first three characters are read without checking those three characters.
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9')
      return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string ComPortName(std::int32_t number) {
  return "COM" + std::to_string(number);
}

std::string Win32ComDeviceName(std::int32_t number) {
  // Numbers below 1 give an empty name; others get the "\\.\" device namespace prefix.
  return number < 1 ? std::string() : "\\\\.\\" + ComPortName(number);
}

std::int32_t ParseComPortText(std::string_view text) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // "COM" is matched in either case and stripped only when digits can follow: "com12" gives 12,
  // while "COM" alone stays whole and fails as a non-digit.
  if (text.size() > 3 && upper(text[0]) == 'C' && upper(text[1]) == 'O' && upper(text[2]) == 'M')
    text.remove_prefix(3);
  // Leading zeros and signs are not names of a port.
  if (text.empty() || text.size() > 3 || text[0] == '0')
    return 0;
  std::int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return 0;
    n = n * 10 + (c - '0');
  }
  // Numbers above MaxComPortNumber give 0, as do "COM012" and "+5".
  return n <= MaxComPortNumber ? n : 0;
}

bool IsPermissionError(int err) {
  return err == EACCES || err == EPERM;
}

TSettingsMessage ComPortPermissionMessage(std::string_view comName, const fs::path& device) {
  return TSettingsMessage{}.Add("COM_PORT_NO_PERMISSION",
                                {std::string(comName), PathToUtf8(device)});
}

} // namespace qor
