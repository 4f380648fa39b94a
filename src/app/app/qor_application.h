// The application object. It is also the general error report: an exception that
// leaves an event handler ends that handler only, is shown in a message box, and the
// program goes on.
#pragma once

#include <QApplication>

#include <functional>

namespace qor {

class TQorApplication final : public QApplication {
public:
  TQorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // How the error report is shown; tests replace it.
  static void SetErrorReporter(std::function<void(const QString&)> reporter);
  static void ReportError(const QString& text);

  // The program's title for the captions of its message boxes. It is not Qt's
  // application display name: the window system would append that to every window's
  // caption.
  static QString ProgramTitle();
  static void SetProgramTitle(const QString& title);
};

} // namespace qor
