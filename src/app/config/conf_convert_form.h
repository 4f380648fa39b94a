// The conversion dialog: says from which layout version to which the configuration
// image would be converted and asks for confirmation. It converts nothing itself: on
// confirmation it closes and raises OnConvertEvent, and the window converts.
#pragma once

#include "ROM_Types.h"
#include "lang_module.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace qor {

class TConfConvertForm final : public QDialog {
  Q_OBJECT
public:
  explicit TConfConvertForm(QWidget* parent = nullptr);

  int Lang() const { return static_cast<int>(FLang.GetLangCodeCur()); }
  void SetLang(int code);
  TROMVer CurrentVersion() const { return FCurVer; }
  void SetCurrentVersion(const TROMVer& v);
  TROMVer ActualVersion() const { return FActVer; }
  void SetActualVersion(const TROMVer& v);

  std::function<void()> OnConvertEvent;

  // For the program's tests and renders.
  QLabel* MessageLabel() const { return FS1Lbl; }
  QPushButton* ConvertButton() const { return FEventBtn; }
  QPushButton* CloseButton() const { return FNoEventBtn; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void UpdateUI();

  TLangModule FLang;
  TROMVer FCurVer{};
  TROMVer FActVer{};
  QLabel* FS1Lbl = nullptr;
  QPushButton* FEventBtn = nullptr;
  QPushButton* FNoEventBtn = nullptr;
};

} // namespace qor
