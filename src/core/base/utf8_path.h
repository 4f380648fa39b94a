// File names as UTF-8 text. The programs take, keep and print file names as UTF-8
// std::strings, but std::filesystem::path reads a std::string in the system's narrow
// encoding: on Windows (MinGW's libstdc++) that is the ANSI code page, so a name with
// letters outside ASCII would reach the file system garbled. These two go through
// char8_t instead, so that any name arrives unchanged and comes back the same. On
// Linux both are the identity: a name's bytes stay as they are, UTF-8 or not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qor {

// The path that UTF-8 text names. On Windows text that is not UTF-8 throws
// std::filesystem::filesystem_error: no file can have such a name there.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A path as UTF-8 text: for a message, JSON, or a file name handed on as text. On
// Windows a name that is no valid UTF-16 (a lone surrogate) throws the same way.
inline std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

} // namespace qor
