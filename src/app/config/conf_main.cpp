#include "conf_main.h"

#include "conf_main_lang.h"

namespace qor {

TConfMainForm::TConfMainForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  FillLangModule(FLang, ConfMainLang());
  resize(800, 600);
  UpdateUI();
}

void TConfMainForm::SetUtilGenSettings(const TUtilGenSettings& value) {
  FUtilGenStn = value;
  SetLang(value.Lang);
}

int TConfMainForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TConfMainForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TConfMainForm::UpdateUI() {
  setWindowTitle(QString::fromStdString(FLang.GetStr("STR_MAIN_FORM_NAME")));
}

} // namespace qor
