// The application object. It is also the general error report: an exception that
// leaves an event handler ends that handler only, is shown in a message box, and the
// program goes on.
#pragma once

#include <QApplication>

#include <cstdint>
#include <functional>

namespace qor {

class TQorApplication final : public QApplication {
public:
  TQorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // How the error report is shown; tests replace it.
  static void SetErrorReporter(std::function<void(const QString&)> reporter);
  static void ReportError(const QString& text);

  // Qt's own texts (file dialogs, standard buttons) in the program's language: for
  // Russian the translations of Qt from the system's Qt translation folder. False when
  // that file is missing or unreadable; Qt's texts are then English and all else works.
  static bool SetQtLanguage(std::uint32_t langCode);

  // The program's title for the captions of its message boxes. It is not Qt's
  // application display name: the window system would append that to every window's
  // caption.
  static QString ProgramTitle();
  static void SetProgramTitle(const QString& title);
};

} // namespace qor
