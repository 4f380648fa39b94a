// The sensor module's two dialogs on Qt: TPcsForm, the progress dialog every device
// operation shows (three lines, a status image, one button whose meaning the module
// switches), and TPasswordForm, which asks for the device password. Neither decides
// anything; the module fills them and reacts to their results.
#pragma once

#include "sensor_dialogs.h"

#include <QDialog>
#include <QPixmap>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor {

class TSensorModule;

class TPcsForm final : public QDialog, public IPcsView {
public:
  // owner: the window the dialog is centred on (the sensor module's owner).
  explicit TPcsForm(QWidget* owner = nullptr);

  void SetOnButtonClick(std::function<void(TBtnMode)> handler) override {
    FBtnClickEvent = std::move(handler);
  }
  void SetOnShow(std::function<void()> handler) override { FOnShow = std::move(handler); }
  void SetOnClose(std::function<void()> handler) override { FOnClose = std::move(handler); }

  void SetCaption(const std::string& caption) override;
  void SetLine(int line, const std::string& text) override;
  void SetBtnMode(const std::string& Caption, TBtnMode Mode, bool Enable) override;
  void DrawImage(TPcsImg Image) override;
  void ReDrawImage() override { DrawImage(FPcsImg); }
  void ShowCentered() override;
  void HideDialog() override { hide(); }
  void CloseDialog() override;
  bool Visible() const override { return isVisible(); }
  void ShowErrorMessage(const std::string& text) override;
  // The owner's say over an error message: true when it tells the user itself (then no
  // box is shown here).
  std::function<bool(const std::string& text)> OnErrorMessage;

  TBtnMode BtnMode() const { return FBtnMode; }
  TPcsImg PcsImg() const { return FPcsImg; }
  // Whether the image is on the dialog's surface now.
  bool ImagePainted() const { return FPainted; }
  static QPoint ImagePos() { return {280, 20}; }

  // For the program's tests and renders.
  QLabel* Label(int line) const;
  QPushButton* Button() const { return FButton; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Layout();

  TBtnMode FBtnMode = bm_Cancel;
  TPcsImg FPcsImg = im_None;
  bool FPainted = false;
  bool FClosing = false;
  QPixmap FImage;
  std::function<void(TBtnMode)> FBtnClickEvent;
  std::function<void()> FOnShow;
  std::function<void()> FOnClose;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* FButton = nullptr;
};

class TPasswordForm final : public QDialog {
public:
  explicit TPasswordForm(QWidget* owner = nullptr);

  // The module whose language module supplies the texts; set before showing.
  const TSensorModule* SensorModule = nullptr;

  // The text confirmed with OK.
  const QString& Password() const { return FPassword; }

  // For the program's tests and renders.
  QLabel* PromptLabel() const { return Label1; }
  QLineEdit* Edit() const { return Edit1; }
  QPushButton* OkButton() const { return BtnOK; }
  QPushButton* CancelButton() const { return BtnCancel; }

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Layout();

  QString FPassword;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
};

// The utility's password prompt: a TPasswordForm shown modally for each question.
class TPasswordPrompt final : public IPasswordPrompt {
public:
  explicit TPasswordPrompt(QWidget* owner = nullptr) : FOwner(owner) {}
  std::optional<std::string> AskPassword(const TSensorModule& module) override;

private:
  QWidget* FOwner;
};

} // namespace qor
