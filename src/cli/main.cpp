// qorctl: the command-line tool for configuration data files.
#include "qorctl.h"
#include "qorctl_console.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args = qor::cli::ProgramArguments(argc, argv);
  qor::cli::PrepareConsole();
  return qor::cli::QorCtlRun(args, std::cout, std::cerr);
}
