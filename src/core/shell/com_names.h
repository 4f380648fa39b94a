// COM names. The settings keep a port as "COM" + number. On Windows those are the
// system's own names (com_names_win32.cpp). On Linux (com_names_linux.cpp) this
// resolves a number to a device file and lists the ports present. A link named COMn
// in the per-user ports folder wins (the simulator and the user register devices
// there); otherwise COMn is /dev/ttyS(n-1), the Wine convention. A USB serial adapter
// under /dev/serial/by-id gets the next free number from 3 up the first time it is
// seen, as a new link in the ports folder, and keeps it, like on Windows.
#pragma once

#include "util_settings_lang.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// The folders the resolution looks at; tests point them at temporary folders.
struct TComPortRoots {
  std::filesystem::path Dev = "/dev";
  std::filesystem::path ById = "/dev/serial/by-id";
  std::filesystem::path SysTty = "/sys/class/tty";
  std::filesystem::path Ports; // the per-user ports folder

  // The machine's folders and the current user's ports folder (config_dir.h).
  static TComPortRoots System();
};

struct TComPortInfo {
  std::string Name;             // "COM3"
  std::int32_t Number = 0;      // 3
  std::filesystem::path Device; // the device file, links followed ("/dev/ttyUSB0")
  std::filesystem::path Link;   // what the ports-folder link names; empty for /dev/ttyS

  bool operator==(const TComPortInfo&) const = default;
};

// The largest number whose name fits the 6 characters of the stored port name.
inline constexpr std::int32_t MaxComPortNumber = 999;

// The decimal number after the first three characters ("COM12" -> 12); 0 when the rest
// is not a positive decimal number.
std::int32_t ComPortNumber(std::string_view name);
std::string ComPortName(std::int32_t number);
// A port as a user types it: "COM5" in any case, or the bare number "5"; the number,
// or 0 when the text is neither or the number is outside 1 .. MaxComPortNumber.
std::int32_t ParseComPortText(std::string_view text);

// The Windows device name of COMn, "\\.\COM12": the only form that opens COM10 and
// above, and valid for every number. Empty for a number below 1.
std::string Win32ComDeviceName(std::int32_t number);

// The device to open for COMn (Windows: its device name, see Win32ComDeviceName): the ports-folder
// link's target, else /dev/ttyS(n-1). Empty for a number below 1.
std::filesystem::path ResolveComPort(std::int32_t number);
std::filesystem::path ResolveComPort(std::int32_t number, const TComPortRoots& roots);

// Every COM name present, sorted by number (Windows: the ports the system lists under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, roots unused): ports-folder links whose device exists,
// and /dev/ttyS ports that the kernel knows as real serial hardware. New USB adapters
// get their link here.
std::vector<TComPortInfo> ListComPorts();
std::vector<TComPortInfo> ListComPorts(const TComPortRoots& roots);

// Whether an errno from opening a port means a lack of permission.
bool IsPermissionError(int err);
// Tells the user to join the dialout group.
TSettingsMessage ComPortPermissionMessage(std::string_view comName,
                                          const std::filesystem::path& device);

} // namespace qor
