// `TDACCalcPcsForm`: the small progress window of the DAC calibration calculation.
// The calculation (TDACCalcModule) fills it through its view interface with texts from
// its own language table; the window only shows them and reports its Cancel button.
#pragma once

#include "dac_calc_module.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace qor {

class TDACCalcPcsForm final : public QDialog, public IDACCalcPcsView {
public:
  explicit TDACCalcPcsForm(QWidget* owner = nullptr);
  ~TDACCalcPcsForm() override;

  void Show(const std::string& caption, const std::string& cancelText) override;
  void SetModeText(const std::string& text) override;
  void SetStageText(const std::string& text) override;
  void Close() override;
  void ShowMessage(const std::string& text) override;
  void SetOnPcsExit(std::function<void()> handler) override { FOnPcsExit = std::move(handler); }

  // How the plain message reaches the user; a modal message box unless replaced.
  std::function<void(const QString&)> Message;

  // ---- For the program's tests and renders ----
  QLabel* Label1() const { return FLabel1; }
  QLabel* Label2() const { return FLabel2; }
  QPushButton* ExitBtn() const { return FExitBtn; }

protected:
  void reject() override;

private:
  void Exit();

  QLabel* FLabel1 = nullptr;
  QLabel* FLabel2 = nullptr;
  QPushButton* FExitBtn = nullptr;
  std::function<void()> FOnPcsExit;
};

} // namespace qor
