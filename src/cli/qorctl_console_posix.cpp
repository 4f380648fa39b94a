/*
 * Passes the arguments through unchanged and hides terminal echo by saving the termios mode in
 * FSaved and restoring it when the object ends.
 */
#include "qorctl_console.h"

#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace qor::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

static_assert(sizeof(termios) <= sizeof(unsigned long[16]));

TEchoOff::TEchoOff(int fd) : FFd(fd) {
  termios saved{};
  if (FFd < 0 || !::isatty(FFd) || ::tcgetattr(FFd, &saved) != 0)
    return;
  std::memcpy(FSaved, &saved, sizeof saved);
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  // ECHONL keeps the newline showing while the password stays hidden, so NewlineEchoed reports
  // true.
  quiet.c_lflag |= ECHONL;
  ::tcsetattr(FFd, TCSAFLUSH, &quiet);
  FActive = true;
  FNewlineEchoed = true;
}

TEchoOff::~TEchoOff() {
  if (!FActive)
    return;
  termios saved{};
  std::memcpy(&saved, FSaved, sizeof saved);
  ::tcsetattr(FFd, TCSAFLUSH, &saved);
}

} // namespace qor::cli
