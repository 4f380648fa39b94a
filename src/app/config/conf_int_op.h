// The interface-output dialog: the advanced settings of the compatible output protocol
// (periodic output and its interval, the answer delay, the temperature offset for the
// error indication, the additional addresses). It reads and writes the configuration
// window's image directly, each change at once.
#pragma once

#include "ROM.h"
#include "lang_module.h"
#include "lang_qt.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qor {

class TBalloonHint;
class TEditInt;
class TEditNumBase;

// Shows a parameter of the image in a numeric field: the field's limits from the
// parameter's record (whole numbers for an integer field), its value exactly as the
// image holds it, with no event, so that nothing is written back. False when the image
// has no such parameter (the field is left as it was).
bool ConfShowParam(TEditNumBase& edit, const T_ROM_Module& rom, std::string_view param);

class TConfIntOPForm final : public QDialog {
  Q_OBJECT
public:
  TConfIntOPForm(T_ROM_Module& rom, QWidget* parent = nullptr);

  int Lang() const { return static_cast<int>(FLang.GetLangCodeCur()); }
  // Selects the language and sets the texts.
  void SetLang(int code);

  // Fills the controls from the image (each show does).
  void UpdateFormDataFromMem();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void UpdateUI();
  void UpdateFormDataToMem(QObject* sender);
  QString T(const char* id) const { return LangQText(FLang, id); }

  T_ROM_Module& FROM;
  TLangModule FLang;
  TBalloonHint* JvBalloonHint1 = nullptr;
  QCheckBox* Int_OP_CheckBox1 = nullptr;
  QLabel* Int_OP_Label3 = nullptr;
  TEditInt* Int_OP_EditInt3 = nullptr;
  QLabel* Int_OP_Label1 = nullptr;
  TEditInt* Int_OP_EditInt1 = nullptr;
  QLabel* Int_OP_Label2 = nullptr;
  TEditInt* Int_OP_EditInt2 = nullptr;
  QCheckBox* Int_OP_CheckBox2 = nullptr;
  QLabel* Int_OP_Label4 = nullptr;
  QPushButton* Int_OP_Button1 = nullptr;
};

} // namespace qor
