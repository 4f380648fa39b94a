/*
 * Turns exceptions that escape event handlers into error reports, and keeps the program's
 * message-box title and Qt's translator. The title and the reporter live in function-local statics
 * that all the static methods share. ReportError passes the text to the installed reporter when
 * there is one, and otherwise shows a critical box captioned with ProgramTitle. SetQtLanguage
 * first removes the translator it installed earlier, so at most one of its own is active.
 */
#include "qor_application.h"

#include "qeRS232.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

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

// An exception ends only this event's delivery, and returning false reports the event as not
// handled.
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
  // The serial port's tag marks its coded messages for programs (and for the hook
  // above); a user reads what failed.
  QMessageBox::critical(QApplication::activeWindow(), ProgramTitle(),
                        QString::fromStdString(qeRS232UserText(text.toStdString())));
}

QString TQorApplication::ProgramTitle() {
  return Title();
}

void TQorApplication::SetProgramTitle(const QString& title) {
  Title() = title;
}

bool TQorApplication::SetQtLanguage(std::uint32_t langCode) {
  // The QPointer turns null when the translator is destroyed along with its parent application, so
  // a later call skips the removal.
  static QPointer<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  // Language 1 is Russian; language 0, English, is Qt's own.
  if (langCode != 1 || !QCoreApplication::instance())
    return langCode != 1;
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(t)) {
    delete t;
    return false;
  }
  installed = t;
  return true;
}

} // namespace qor
