#include "qor_application.h"

#include <QMessageBox>

#include <exception>

namespace qor {

namespace {

QString& Title() {
  static QString title;
  return title;
}
std::function<void(const QString&)>& Reporter() {
  static std::function<void(const QString&)> reporter;
  return reporter;
}
} // namespace

TQorApplication::TQorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQorApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("?"));
  }
  return false;
}

void TQorApplication::SetErrorReporter(std::function<void(const QString&)> reporter) {
  Reporter() = std::move(reporter);
}

void TQorApplication::ReportError(const QString& text) {
  if (Reporter()) {
    Reporter()(text);
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), ProgramTitle(), text);
}

QString TQorApplication::ProgramTitle() {
  return Title();
}

void TQorApplication::SetProgramTitle(const QString& title) {
  Title() = title;
}

} // namespace qor
