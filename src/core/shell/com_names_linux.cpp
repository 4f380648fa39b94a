// COM names resolved to Linux device files: the per-user ports folder's links,
// /dev/ttyS, and USB adapters under /dev/serial/by-id.
#include "com_names.h"

#include "config_dir.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <unistd.h>

namespace qor {

namespace fs = std::filesystem;

namespace {

// The number of a name that is exactly "COM" + number, as the ports folder holds them.
std::int32_t LinkNumber(const std::string& name) {
  if (!name.starts_with("COM"))
    return 0;
  const std::int32_t n = ComPortNumber(name);
  return n > 0 && ComPortName(n) == name ? n : 0;
}

fs::path LinkTarget(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec)
    return {};
  if (target.is_relative())
    target = link.parent_path() / target;
  return target.lexically_normal();
}

// Most machines have ttyS0..31 device files whether or not a UART is there. The
// kernel knows better: a port with hardware has a device, and its UART type is not
// 0 (PORT_UNKNOWN). Reading sysfs needs no access to the port itself and, unlike
// opening it, does not raise the modem lines of whatever is attached.
bool IsRealSerial(const fs::path& sysDir) {
  std::error_code ec;
  if (!fs::exists(sysDir / "device", ec))
    return false;
  std::ifstream type(sysDir / "type");
  int t = -1;
  if (type >> t)
    return t != 0;
  return true;
}

// k for a name that is exactly "ttyS" + k, else -1.
std::int32_t TtySIndex(const std::string& name) {
  if (!name.starts_with("ttyS") || name.size() < 5 || name.size() > 8)
    return -1;
  std::int32_t k = 0;
  for (char c : std::string_view(name).substr(4)) {
    if (c < '0' || c > '9')
      return -1;
    k = k * 10 + (c - '0');
  }
  return "ttyS" + std::to_string(k) == name ? k : -1;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

fs::path ResolveComPort(std::int32_t number) {
  return ResolveComPort(number, TComPortRoots::System());
}

fs::path ResolveComPort(std::int32_t number, const TComPortRoots& roots) {
  if (number < 1)
    return {};
  if (!roots.Ports.empty()) {
    const fs::path link = roots.Ports / ComPortName(number);
    std::error_code ec;
    if (fs::is_symlink(link, ec))
      return LinkTarget(link);
  }
  return roots.Dev / ("ttyS" + std::to_string(number - 1));
}

std::vector<TComPortInfo> ListComPorts() {
  return ListComPorts(TComPortRoots::System());
}

std::vector<TComPortInfo> ListComPorts(const TComPortRoots& roots) {
  std::error_code ec;
  std::map<std::int32_t, fs::path> links;
  if (!roots.Ports.empty())
    for (const auto& name : Names(roots.Ports))
      if (const std::int32_t n = LinkNumber(name); n > 0 && fs::is_symlink(roots.Ports / name, ec))
        links[n] = LinkTarget(roots.Ports / name);

  std::map<std::int32_t, fs::path> serial;
  for (const auto& name : Names(roots.Dev))
    if (const std::int32_t k = TtySIndex(name);
        k >= 0 && k < MaxComPortNumber && IsRealSerial(roots.SysTty / name))
      serial[k + 1] = roots.Dev / name;

  if (!roots.Ports.empty()) {
    for (const auto& name : Names(roots.ById)) {
      const fs::path adapter = (roots.ById / name).lexically_normal();
      if (!fs::exists(adapter, ec))
        continue;
      const bool known = std::any_of(links.begin(), links.end(),
                                     [&](const auto& l) { return l.second == adapter; });
      if (known)
        continue;
      // Numbers of links and of real ports are taken; an unplugged adapter keeps its
      // link, so its number stays taken too.
      for (std::int32_t n = 3; n <= MaxComPortNumber; ++n) {
        if (links.count(n) || serial.count(n))
          continue;
        if (!EnsureDir(roots.Ports, ec))
          break;
        const fs::path link = roots.Ports / ComPortName(n);
        if (::symlink(adapter.c_str(), link.c_str()) == 0) {
          links[n] = adapter;
          break;
        }
        // Another instance may have taken this number meanwhile: try the next one.
        if (errno != EEXIST)
          break;
      }
    }
  }

  std::vector<TComPortInfo> ports;
  for (const auto& [n, target] : links)
    if (fs::exists(target, ec))
      ports.push_back({ComPortName(n), n, fs::weakly_canonical(target, ec), target});
  for (const auto& [n, dev] : serial)
    if (!links.count(n))
      ports.push_back({ComPortName(n), n, dev, {}});
  std::sort(ports.begin(), ports.end(),
            [](const TComPortInfo& a, const TComPortInfo& b) { return a.Number < b.Number; });
  return ports;
}

} // namespace qor
