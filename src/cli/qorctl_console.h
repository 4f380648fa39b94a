// What differs between the consoles of the systems qorctl runs on: the command line's
// encoding, the output's, and the password typed without echo. Linux needs nothing
// (qorctl_console_posix.cpp); Windows (qorctl_console_win32.cpp) gives the arguments
// as UTF-8, switches the console's output to UTF-8 so that Russian texts read right,
// and writes the standard streams in binary, so that "-o -" carries a data file
// unchanged and the output is the same bytes as on Linux.
#pragma once

#include <string>
#include <vector>

namespace qor::cli {

// The program's arguments after its name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Prepares the console for the program's output (once, at the start).
void PrepareConsole();

// Turns the echo of a terminal or console input off while it lives, for a password.
class TEchoOff {
public:
  explicit TEchoOff(int fd);
  ~TEchoOff();
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;
  // Whether the end of the typed line still shows (the caller otherwise ends the line).
  bool NewlineEchoed() const { return FNewlineEchoed; }

private:
  int FFd;
  bool FActive = false;
  bool FNewlineEchoed = false;
  unsigned long FSaved[16] = {}; // the system's saved mode
};

} // namespace qor::cli
