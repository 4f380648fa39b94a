// COM names on Windows: the system's own. A port opens through its device name
// (\\.\COMn) and the list is what the serial drivers enter under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (one value per port, its data the name "COMn").
#include "com_names.h"

#include <algorithm>
#include <cerrno>

#include <windows.h>

namespace qor {

namespace fs = std::filesystem;

fs::path ResolveComPort(std::int32_t number) {
  return Win32ComDeviceName(number);
}

fs::path ResolveComPort(std::int32_t number, const TComPortRoots& /*roots*/) {
  return ResolveComPort(number);
}

std::vector<TComPortInfo> ListComPorts() {
  std::vector<TComPortInfo> ports;
  HKEY key{};
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return ports;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLen = 256;
    wchar_t data[64];
    DWORD dataBytes = sizeof data;
    DWORD type = 0;
    const LONG r = ::RegEnumValueW(key, i, name, &nameLen, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data), &dataBytes);
    if (r == ERROR_NO_MORE_ITEMS)
      break;
    if (r != ERROR_SUCCESS || type != REG_SZ)
      continue;
    std::string text;
    for (DWORD k = 0; k < dataBytes / sizeof(wchar_t) && data[k] != 0; ++k)
      text += data[k] < 128 ? static_cast<char>(data[k]) : '?';
    const std::int32_t n = ParseComPortText(text);
    if (n > 0 && ComPortName(n) == text)
      ports.push_back({text, n, ResolveComPort(n), {}});
  }
  ::RegCloseKey(key);
  std::sort(ports.begin(), ports.end(),
            [](const TComPortInfo& a, const TComPortInfo& b) { return a.Number < b.Number; });
  ports.erase(std::unique(ports.begin(), ports.end(),
                          [](const TComPortInfo& a, const TComPortInfo& b) {
                            return a.Number == b.Number;
                          }),
              ports.end());
  return ports;
}

std::vector<TComPortInfo> ListComPorts(const TComPortRoots& /*roots*/) {
  return ListComPorts();
}

} // namespace qor
