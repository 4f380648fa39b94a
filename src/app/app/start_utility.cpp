#include "start_utility.h"

#include "conf_main.h"
#include "lang_module.h"
#include "main_start_form.h"
#include "main_start_form_lang.h"
#include "osc_main.h"
#include "qor_application.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>

#include <memory>
#include <vector>

namespace qor {

QString StartText(const char* id) {
  TLangModule lang;
  FillLangModule(lang, MainStartFormLang());
  return QString::fromStdString(lang.GetStr(id));
}

int StartUtility(const QStringList& args, const TStartHooks& hooks) {
  const QString title = StartText("START_FORM_NAME");
  QApplication::setApplicationName(QStringLiteral("qor-utility"));
  // Not the application display name, which the window system appends to every caption.
  TQorApplication::SetProgramTitle(title);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/qor-utility")));
  // A light, plain look on every desktop; the platform's default when it is missing.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(style);

  std::vector<std::string> argv;
  for (const QString& a : args)
    argv.push_back(a.toStdString());
  const TStartMode mode = EvaluateSwitches(argv, hooks.Today ? hooks.Today() : LocalDate());
  if (mode.ParamError) {
    const QString text = StartText("START_PARAM_ERROR");
    if (hooks.ShowParameterError)
      hooks.ShowParameterError(text);
    else
      QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
    return 1;
  }

  auto launcher = std::make_unique<TStartForm>(mode);
  auto conf = std::make_unique<TConfMainForm>();
  launcher->SetConfMainForm(conf.get());
  bool closed = false;
  launcher->OnClosed = [&] {
    closed = true;
    conf->close();
    if (!hooks.Run)
      QApplication::quit();
  };
  launcher->show();
  const int status = hooks.Run ? hooks.Run(*launcher) : QApplication::exec();
  if (!closed)
    launcher->close();
  // A stop during the oscilloscope's connection restarts the sensor before the line
  // closes; the windows go only after it.
  launcher->OscForm()->FinishStop(OscStopWaitLimit);
  launcher.reset();
  conf.reset();
  return status;
}

} // namespace qor
