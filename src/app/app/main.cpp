#include "qor_application.h"
#include "start_utility.h"

#include <cstdio>
#include <cstdlib>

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
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", qPrintable(qor::StartText("START_NO_DISPLAY")));
    return 2;
  }
  qor::TQorApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return qor::StartUtility(args);
}
