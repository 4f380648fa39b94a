// The settings dialog: language, serial port, baud rate and Modbus address. It edits
// a working copy of the general settings that the launcher puts in before showing it
// and takes back when the user presses OK.
#pragma once

#include "lang_module.h"
#include "util_settings.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qor {

class TBalloonHint;
class TEditInt;

class TUtilSettingsForm final : public QDialog {
public:
  explicit TUtilSettingsForm(QWidget* parent = nullptr);

  int Lang() const;
  void SetLang(int code);
  void UpdateUI();

  // The working copy.
  TUtilSettings FStn{};
  // OK pressed, before the dialog closes.
  std::function<void()> FCloseOkFormEvent;
  // Cancel pressed (before the dialog closes), and every closing.
  std::function<void()> FCloseFormEvent;

  // For the program's tests and renders.
  QComboBox* LangCombo() const { return FGenLangCmb; }
  QComboBox* PortCombo() const { return FGenPortNameCmb; }
  QComboBox* BaudrateCombo() const { return FGenPortBaudrateCmb; }
  QComboBox* EchoCombo() const { return FGenPortEchoCmb; }
  QComboBox* PaceCombo() const { return FGenPortPaceCmb; }
  TEditInt* AddressEdit() const { return FGenMBAddrEdit; }
  QComboBox* NetKindCombo() const { return FGenNetKindCmb; }
  QLineEdit* NetHostEdit() const { return FGenNetHostEdit; }
  TEditInt* NetPortEdit() const { return FGenNetPortEdit; }
  QPushButton* OkButton() const { return FOkBtn; }
  QPushButton* CancelButton() const { return FCancelBtn; }

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadControls();
  // The gateway's fields: usable while the port list's Network entry is chosen; what they
  // hold goes to the working copy's NetPort.
  void UpdateNetControls();
  void TakeNetPort();
  void RaiseClose();

  TLangModule FLang;
  QWidget* FBtnPanel = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  TBalloonHint* FBHint = nullptr;
  QTabWidget* FPageControl = nullptr;
  QWidget* FGenSheet = nullptr;
  QLabel* FGenLangLbl = nullptr;
  QComboBox* FGenLangCmb = nullptr;
  QGroupBox* FGenPortGrb = nullptr;
  QLabel* FGenPortNameLbl = nullptr;
  QComboBox* FGenPortNameCmb = nullptr;
  QLabel* FGenPortBaudrateLbl = nullptr;
  QComboBox* FGenPortBaudrateCmb = nullptr;
  QLabel* FGenPortEchoLbl = nullptr;
  QComboBox* FGenPortEchoCmb = nullptr; // items in the order of COMEcho: none, present, detect
  QLabel* FGenPortPaceLbl = nullptr;
  QComboBox* FGenPortPaceCmb = nullptr; // items in the order of COMPace: line, timer
  QLabel* FGenPortPaceHint = nullptr;   // when to choose the timer
  QLabel* FGenNetLbl = nullptr;
  QComboBox* FGenNetKindCmb = nullptr; // Modbus TCP, RTU over TCP
  QLineEdit* FGenNetHostEdit = nullptr;
  TEditInt* FGenNetPortEdit = nullptr;
  QGroupBox* FGenMBGrb = nullptr;
  QLabel* FGenMBAddrLbl = nullptr;
  TEditInt* FGenMBAddrEdit = nullptr;
  // The address typed last was refused and OK has not yet stopped for it: set by the
  // field's refusal (also one that a mouse press on OK causes, since the press takes the
  // focus before the click), cleared by typing and by OK stopping once.
  bool FAddrRefusalPending = false;
};

} // namespace qor
