// The launcher: the program's main window with the oscilloscope, configuration and
// settings buttons. It owns the settings store for the whole run, hands copies of the
// settings to the other windows and writes the store once, when it closes.
#pragma once

#include "lang_module.h"
#include "start_switches.h"
#include "util_settings.h"

#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;

namespace qor {

class TOscMainForm;
class TConfMainForm;
class TUtilSettingsForm;

class TStartForm final : public QWidget {
public:
  // The outer size of the window; the client area is what remains inside the frame.
  static constexpr int OuterWidth = 185;
  static constexpr int OuterHeight = 375;

  explicit TStartForm(const TStartMode& mode, QWidget* parent = nullptr);
  ~TStartForm() override;

  int Lang() const;
  void SetLang(int code);

  void UpdateStn();
  void UpdateUI();

  // The configuration window is created by the program after the launcher.
  // The configuration window; its write options go into the settings the launcher saves.
  void SetConfMainForm(TConfMainForm* form);

  // Raised after the launcher has closed and saved the settings.
  std::function<void()> OnClosed;

  // For the program's tests and renders.
  TUtilitySettingsModule& SettingsStore() { return *FStnMod; }
  TOscMainForm* OscForm() const { return FOscForm; }
  TUtilSettingsForm* SettingsForm() const { return FStnForm; }
  QToolButton* OscButton() const { return FOscBtn; }
  QToolButton* ConfButton() const { return FConfBtn; }
  QToolButton* SettingsButton() const { return FStnBtn; }
  bool DebugEn() const { return FDebugEn; }
  bool AdminEn() const { return FAdminEn; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void OscBtnClick();
  void ConfBtnClick();
  void StnBtnClick();
  void StnFormCloseOk();
  void StnFormClose();
  void OscSettingsChanged();
  void PlaceInsideDesktop();
  template <typename TForm> void PassGenSettings(TForm& form);

  bool FDebugEn = false;
  bool FAdminEn = false;
  TLangModule FLang;
  std::unique_ptr<TUtilitySettingsModule> FStnMod;
  TUtilSettingsForm* FStnForm = nullptr;
  QToolButton* FOscBtn = nullptr;
  QToolButton* FConfBtn = nullptr;
  QToolButton* FStnBtn = nullptr;
  TOscMainForm* FOscForm = nullptr;
  TConfMainForm* FConfForm = nullptr;
  bool FClosed = false;
};

} // namespace qor
