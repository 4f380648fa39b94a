// qorctl: the command-line tool for configuration data files.
#include "qorctl.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qor::cli::QorCtlRun(args, std::cout, std::cerr);
}
