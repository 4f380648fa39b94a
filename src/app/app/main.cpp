#include "qor_application.h"
#include "start_switches.h"
#include "start_utility.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool DisplayAvailable() {
#if defined(__linux__)
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

} // namespace

int main(int argc, char** argv) {
  // An argument that is no switch (--help among them): the usage goes to the terminal,
  // and the window's "Parameter error" box follows where there is a display.
  const std::vector<std::string> switches(argv + 1, argv + argc);
  const bool paramError = qor::EvaluateSwitches(switches, qor::LocalDate()).ParamError;
  if (paramError)
    std::fprintf(stderr, "%s\n", qPrintable(qor::StartText("START_USAGE")));
  if (!DisplayAvailable()) {
    if (paramError)
      return 1;
    std::fprintf(stderr, "%s\n", qPrintable(qor::StartText("START_NO_DISPLAY")));
    return 2;
  }
  qor::TQorApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return qor::StartUtility(args);
}
