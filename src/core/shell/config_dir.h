// Where the current user's settings live: the settings file and the folder
// of COM-name links. $QOR_CONFIG_DIR overrides the place (tests, demonstrations).
#pragma once

#include <filesystem>
#include <system_error>

namespace qor {

// $QOR_CONFIG_DIR if set, else $XDG_CONFIG_HOME/QOR, else $HOME/.config/QOR (the home
// folder from the user database when HOME is unset). Only reads the environment; the
// folder is created when something is first written there.
std::filesystem::path ConfigDir();
// ConfigDir()/Utility.reg
std::filesystem::path SettingsFilePath();
// ConfigDir()/ports: links named COMn to serial devices.
std::filesystem::path PortsDir();

// Creates the folder with its parents when missing; false (with ec) when it cannot.
bool EnsureDir(const std::filesystem::path& dir, std::error_code& ec);

} // namespace qor
