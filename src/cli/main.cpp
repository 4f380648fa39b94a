// qorctl: the command-line tool for configuration data files.
#include "qorctl.h"
#include "qorctl_console.h"
#include "qorctl_output.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args = qor::cli::ProgramArguments(argc, argv);
  qor::cli::PrepareConsole();
  // Standard output through a checked descriptor: a full disk or a closed pipe is told.
  qor::cli::TFdOutBuf stdoutBuf(1);
  std::ostream out(&stdoutBuf);
  return qor::cli::QorCtlRun(args, out, std::cerr);
}
