#include "osc_main.h"

#include "main_start_form_lang.h"
#include "osc_main_lang.h"

namespace qor {

TOscMainForm::TOscMainForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  FillLangModule(FLang, OscMainLang());
  UpdateUI();
}

void TOscMainForm::SetDebugEnable(bool value) {
  FDebugEn = value;
  UpdateUI();
}

void TOscMainForm::SetAdminEnable(bool value) {
  FAdminEn = value;
  UpdateUI();
}

void TOscMainForm::SetUtilGenSettings(const TUtilGenSettings& value) {
  FUtilGenStn = value;
  SetLang(value.Lang);
}

int TOscMainForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TOscMainForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TOscMainForm::UpdateUI() {
  QString caption = QString::fromStdString(FLang.GetStr("STR_MAIN_FORM_NAME"));
  // The mode suffixes read as the launcher's.
  TLangModule start;
  FillLangModule(start, MainStartFormLang());
  start.SetLangByCode(FLang.GetLangCodeCur());
  if (FAdminEn)
    caption += QString::fromStdString(start.GetStr("START_ADMIN_MODE"));
  else if (FDebugEn)
    caption += QString::fromStdString(start.GetStr("START_DEBUG_MODE"));
  setWindowTitle(caption);
}

} // namespace qor
