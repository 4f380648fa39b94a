/*
 * Works out the current user's configuration folder from the environment, falling back to the home
 * folder, and derives the settings file and the ports folder from it; only EnsureDir touches the
 * disk.
 */
#include "config_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qor {

namespace {
// An unset or empty variable counts as absent; XDG asks to ignore relative paths.
const char* AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? v : nullptr;
}
} // namespace

std::filesystem::path ConfigDir() {
  // Any non-empty value wins here, even a relative one, unlike XDG_CONFIG_HOME below.
  if (const char* v = std::getenv("QOR_CONFIG_DIR"); v && *v)
    return v;
  if (const char* xdg = AbsoluteEnv("XDG_CONFIG_HOME"))
    return std::filesystem::path(xdg) / "QOR";
  std::filesystem::path home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    // With neither HOME nor a user database entry the result is /tmp/.config/QOR.
    home = "/tmp";
  }
  return home / ".config" / "QOR";
}

std::filesystem::path SettingsFilePath() {
  return ConfigDir() / "Utility.reg";
}

std::filesystem::path PortsDir() {
  return ConfigDir() / "ports";
}

bool EnsureDir(const std::filesystem::path& dir, std::error_code& ec) {
  ec.clear();
  std::filesystem::create_directories(dir, ec);
  return !ec;
}

} // namespace qor
