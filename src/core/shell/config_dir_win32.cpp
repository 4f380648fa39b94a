// Where the current user's settings live on Windows: %APPDATA%\QOR, the roaming
// application data of the user; %QOR_CONFIG_DIR% overrides it. Wide environment, so
// a user name with any letters works.
#include "config_dir.h"

#include <cstdlib>

namespace qor {

namespace {
const wchar_t* NonEmptyEnv(const wchar_t* name) {
  const wchar_t* v = ::_wgetenv(name);
  return v && *v ? v : nullptr;
}
} // namespace

std::filesystem::path ConfigDir() {
  if (const wchar_t* v = NonEmptyEnv(L"QOR_CONFIG_DIR"))
    return v;
  if (const wchar_t* appData = NonEmptyEnv(L"APPDATA"))
    return std::filesystem::path(appData) / "QOR";
  if (const wchar_t* profile = NonEmptyEnv(L"USERPROFILE"))
    return std::filesystem::path(profile) / "AppData" / "Roaming" / "QOR";
  return std::filesystem::path(".") / "QOR";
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
