// `TDACWriteMsgForm`: the warning the oscilloscope window shows when the DAC data it is
// asked to write are not correct. A text with "Replace" at the bottom left and
// "Cancel" at the bottom right; each button raises its event and closes the dialog.
// The window gives it its caption and texts.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace qor {

class TDACWriteMsgForm final : public QDialog {
public:
  explicit TDACWriteMsgForm(QWidget* parent = nullptr);

  void SetTexts(const QString& caption, const QString& text, const QString& cancel,
                const QString& overwrite);

  std::function<void()> OnOverwriteEvent;
  std::function<void()> OnCancelEvent;

  // ---- For the program's tests and renders ----
  QLabel* TextLbl() const { return FText; }
  QPushButton* OverwriteBtn() const { return FOverwriteBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }

private:
  QLabel* FText = nullptr;
  QPushButton* FOverwriteBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

} // namespace qor
