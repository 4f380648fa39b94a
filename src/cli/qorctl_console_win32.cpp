/*
 * Rebuilds the arguments from the system's UTF-16 command line as UTF-8, falling back to argv if
 * that fails. Sets the console to UTF-8 with binary standard streams, and hides console input echo
 * by keeping the mode in FSaved[0].
 */
#include "qorctl_console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <shellapi.h>

namespace qor::cli {

namespace {
std::string Utf8(const wchar_t* text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // n counts the terminating null, so 1 or less means an empty string or a failed conversion; the
  // resize below drops that null.
  if (n <= 1)
    return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}
} // namespace

// The command line as the system keeps it (UTF-16), not the code page's argv.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!wide)
    return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  // Index 0 is the program's name, skipped as in argv.
  for (int i = 1; i < n; ++i)
    args.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

void PrepareConsole() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  ::_setmode(_fileno(stdin), _O_BINARY);
}

TEchoOff::TEchoOff(int fd) : FFd(fd) {
  if (FFd < 0)
    return;
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(FFd));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode))
    return;
  FSaved[0] = mode;
  ::SetConsoleMode(h, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  // FNewlineEchoed stays false here, so the caller ends the typed line itself.
  FActive = true;
}

TEchoOff::~TEchoOff() {
  if (!FActive)
    return;
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(FFd));
  ::SetConsoleMode(h, static_cast<DWORD>(FSaved[0]));
}

} // namespace qor::cli
