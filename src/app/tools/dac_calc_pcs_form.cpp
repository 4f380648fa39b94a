/*
 * Implements the progress window that the DAC calibration calculation drives through
 * IDACCalcPcsView: a caption, two lines of text and one button, centred over its owner. Each way
 * the user can close it (the button, Escape or the window system) hides it and then calls the exit
 * handler; Close from the calculation only hides it.
 */
#include "dac_calc_pcs_form.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace qor {

namespace {
constexpr int FormW = 300, FormH = 150, BtnW = 100, BtnH = 24;
} // namespace

// Custom hints with only a title and stays-on-top: the title bar has no close button.
TDACCalcPcsForm::TDACCalcPcsForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("TDACCalcPcsForm"));
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  setFixedSize(FormW, FormH);
  FLabel1 = new QLabel(this);
  FLabel1->setObjectName(QStringLiteral("Label1"));
  FLabel1->setGeometry(10, 10, FormW - 20, 20);
  FLabel2 = new QLabel(this);
  FLabel2->setObjectName(QStringLiteral("Label2"));
  FLabel2->setGeometry(10, 35, FormW - 20, 20);
  FExitBtn = new QPushButton(this);
  FExitBtn->setObjectName(QStringLiteral("ExitBtn"));
  // Centred: x = (300 − 100) / 2 = 100, y = 150 − 15 − 24 = 111.
  FExitBtn->setGeometry((FormW - BtnW) / 2, FormH - 15 - BtnH, BtnW, BtnH);
  FExitBtn->setAutoDefault(false);
  connect(FExitBtn, &QPushButton::clicked, this, [this] { Exit(); });
}

TDACCalcPcsForm::~TDACCalcPcsForm() = default;

void TDACCalcPcsForm::Show(const std::string& caption, const std::string& cancelText) {
  setWindowTitle(QString::fromStdString(caption));
  FExitBtn->setText(QString::fromStdString(cancelText));
  FExitBtn->setAccessibleName(FExitBtn->text());
  // Centred over the owner's window only while that window is visible; otherwise the position is
  // left as it was.
  if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
      owner && owner->isVisible())
    move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  show();
  raise();
}

void TDACCalcPcsForm::SetModeText(const std::string& text) {
  FLabel1->setText(QString::fromStdString(text));
}

void TDACCalcPcsForm::SetStageText(const std::string& text) {
  FLabel2->setText(QString::fromStdString(text));
}

void TDACCalcPcsForm::Close() {
  hide();
}

void TDACCalcPcsForm::ShowMessage(const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (Message)
    Message(t);
  else
    QMessageBox::information(parentWidget() ? parentWidget()->window() : nullptr, windowTitle(), t);
}

void TDACCalcPcsForm::Exit() {
  // The window closes itself, then the calculation hears of it.
  hide();
  // Hiding comes first, so the handler sees the window already gone.
  if (FOnPcsExit)
    FOnPcsExit();
}

// Only a visible window calls Exit, so a reject while hidden reports nothing.
void TDACCalcPcsForm::reject() {
  // Escape and the window system's close (which rejects) cancel like the button.
  if (isVisible())
    Exit();
}

} // namespace qor
