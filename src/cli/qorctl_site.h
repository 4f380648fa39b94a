// qorctl site: the sensors of one line (one port, each at its own address) as a whole.
// site scan finds them and keeps them in a site file; site backup saves every sensor's
// memory into a folder with an index; site diff compares every sensor (or every backup)
// with a reference file; site set changes parameters on every sensor, one at a time,
// with the safe-write steps of qorctl write. A sensor that fails stops nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qor::cli {

struct TDeviceEnv;

// One sensor of a site file, as the scan found it.
struct TSiteSensor {
  std::uint8_t Addr = 0;
  std::uint32_t Baud = 0;
  std::string Serial, Firmware, Layout;
  std::int64_t ConfigWrites = 0, ConfigTime = 0; // the sensor's configuration counter and time
  // Its line: the port the scan found it on and that port's device file, and the line's
  // echo at the scan (on, off, auto; empty: the settings'). A site file of one line
  // without them has every sensor on the site's port.
  std::string Port, Device, Echo;
  friend bool operator==(const TSiteSensor&, const TSiteSensor&) = default;
};

// The site file: its lines and their sensors, line by line (in the order the scan named
// the ports) and in rising address order on each.
struct TSite {
  std::string Port;   // the first line's port as the command line named it ("COM5", a path)
  std::string Device; // the device file it led to at the scan
  std::uint32_t Baud = 0;
  std::int64_t Time = 0; // when it was scanned, in UTC seconds
  std::vector<TSiteSensor> Sensors;
  friend bool operator==(const TSite&, const TSite&) = default;
};

// The port of a sensor's line: its own, or the site's in a file of one line.
const std::string& SiteLinePort(const TSite& site, const TSiteSensor& s);

std::string SiteJson(const TSite& site);
// The site file's text read back; none, with the reason in English, when it is no site
// file (not JSON, a field missing or out of range, an address twice).
std::optional<TSite> ParseSite(std::string_view text, std::string& error);

// One line of a backup folder's index.
struct TSiteBackupEntry {
  std::string Serial;
  std::uint8_t Addr = 0;
  std::int64_t Time = 0; // when it was read, in UTC seconds; 0 when missing
  std::string File;      // the file's name in the folder; empty when missing
  std::string Checksum;  // the image's checksum, four hexadecimal digits
  std::string Missing;   // why it is missing; empty when saved
  friend bool operator==(const TSiteBackupEntry&, const TSiteBackupEntry&) = default;
};
inline constexpr const char* SiteIndexName = "index.json";

std::string SiteIndexJson(const std::vector<TSiteBackupEntry>& entries, const TSite& site);
std::optional<std::vector<TSiteBackupEntry>> ParseSiteIndex(std::string_view text,
                                                            std::string& error);

// The name of a sensor's file in a backup folder: its serial number with the characters
// a file name should not carry as '_' ("sensor-ADDR" without one), and ".data".
std::string SiteBackupFileName(std::string_view serial, std::uint8_t addr);

// Runs "qorctl site ..." (the words after "site"); returns qorctl's exit status.
int RunSite(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const TDeviceEnv& env, std::uint32_t lang);

} // namespace qor::cli
