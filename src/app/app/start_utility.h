// Program start after the application object exists: the switches, the windows in
// their order, the message loop.
#pragma once

#include "start_switches.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qor {

class TStartForm;

struct TStartHooks {
  // Shows the "Parameter error" box; a message box with one OK button when unset.
  std::function<void(const QString&)> ShowParameterError;
  // Runs the message loop while the launcher is open; QApplication::exec when unset.
  std::function<int(TStartForm&)> Run;
  // The date that the administrator number is checked against; today when unset.
  std::function<TCalendarDate()> Today;
};

// args: the command-line arguments without the program name (Qt's own options
// already taken out). Returns the process exit status.
int StartUtility(const QStringList& args, const TStartHooks& hooks = {});

// The text of a launcher table entry in English, for what is shown before any
// settings are read.
QString StartText(const char* id);

} // namespace qor
