/*
 * Holds the sensor module's two dialogs. TPcsForm shows a caption, three lines, an optional
 * picture and one button; a click passes the current button mode to FBtnClickEvent, and only
 * CloseDialog can close it. TPasswordForm takes its texts from the sensor module each time it is
 * shown and accepts only Latin letters and digits. TPasswordPrompt::AskPassword runs a fresh
 * password form modally and returns the text entered, or nothing when the user cancels.
 */
#include "sensor_unit_forms.h"

#include "qor_application.h"
#include "sensor_unit.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace qor {

namespace {

// Sizes in pixels: the progress dialog's size is fixed, while the password form only starts at
// this size.
constexpr int FormWidth = 350;
constexpr int FormHeight = 170;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 24;
constexpr int ButtonBottomGap = 15;

// A dialog without border icons that stays on top: the module decides when it goes.
constexpr Qt::WindowFlags DialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;

// Sets the widget's font to 10 points, which its child widgets inherit.
void SetFontSize(QWidget& w) {
  QFont f = w.font();
  f.setPointSize(10);
  w.setFont(f);
}

// Centres a dialog on a window, or on the screen when there is none.
void CentreOn(QWidget& dialog, const QWidget* on) {
  // Uses the window's frame when it is visible, otherwise the screen's free area; with neither,
  // the dialog is not moved.
  QRect area;
  if (on && on->isVisible())
    area = on->frameGeometry();
  else if (const QScreen* s = dialog.screen())
    area = s->availableGeometry();
  if (area.isValid())
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

// im_None and any unknown image give an empty path, so DrawImage loads nothing.
QString ResourceOf(TPcsImg image) {
  switch (image) {
  case im_Work:
    return QStringLiteral(":/PCS_Msg_Work");
  case im_Ok:
    return QStringLiteral(":/PCS_Msg_Ok");
  case im_Error:
    return QStringLiteral(":/PCS_Msg_Error");
  case im_None:
    break;
  }
  return {};
}

} // namespace

// ---- TPcsForm ----

TPcsForm::TPcsForm(QWidget* owner) : QDialog(owner, DialogFlags) {
  SetFontSize(*this);
  setFixedSize(FormWidth, FormHeight);
  Label1 = new QLabel(this);
  Label2 = new QLabel(this);
  Label3 = new QLabel(this);
  FButton = new QPushButton(this);
  FButton->setAutoDefault(false);
  // Reports the mode set by the last SetBtnMode; without a handler the click does nothing.
  connect(FButton, &QPushButton::clicked, this, [this] {
    if (FBtnClickEvent)
      FBtnClickEvent(FBtnMode);
  });
  Layout();
}

QLabel* TPcsForm::Label(int line) const {
  // Lines are numbered 1 to 3; any other number gives null, which SetLine ignores.
  return line == 1 ? Label1 : line == 2 ? Label2 : line == 3 ? Label3 : nullptr;
}

void TPcsForm::Layout() {
  // The labels stand at y = 10, 40 and 70. On the 350×170 dialog the button sits at x = 125, y =
  // 131.
  int top = 10;
  for (QLabel* l : {Label1, Label2, Label3}) {
    l->move(10, top);
    l->resize(width() - 20, l->sizeHint().height());
    top += 30;
  }
  FButton->setGeometry((width() - ButtonWidth) / 2, height() - ButtonBottomGap - ButtonHeight,
                       ButtonWidth, ButtonHeight);
}

void TPcsForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

void TPcsForm::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void TPcsForm::SetLine(int line, const std::string& text) {
  if (QLabel* l = Label(line)) {
    l->setText(QString::fromStdString(text));
    // The label is resized because its height follows the new text.
    l->resize(width() - 20, l->sizeHint().height());
  }
}

void TPcsForm::SetBtnMode(const std::string& Caption, TBtnMode Mode, bool Enable) {
  FButton->setText(QString::fromStdString(Caption));
  FBtnMode = Mode;
  FButton->setEnabled(Enable);
}

void TPcsForm::DrawImage(TPcsImg Image) {
  FPcsImg = Image;
  // The old picture is dropped first, so a path that fails to load leaves the dialog without one.
  FImage = QPixmap();
  FPainted = false;
  if (Image != im_None) {
    QPixmap pm(ResourceOf(Image));
    if (!pm.isNull()) {
      // The colour of the top-left pixel is the picture's background.
      const QImage img = pm.toImage();
      // Every pixel with the top-left pixel's colour becomes transparent.
      pm.setMask(QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, 0), Qt::MaskInColor)
                                        .convertToFormat(QImage::Format_MonoLSB)));
      FImage = pm;
      // Painted only onto a dialog on the screen, like a drawing on its canvas.
      FPainted = isVisible();
    }
  }
  update();
}

void TPcsForm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Nothing is drawn until DrawImage has run while the dialog was visible.
  if (!FPainted || FImage.isNull())
    return;
  QPainter p(this);
  p.drawPixmap(ImagePos(), FImage);
}

void TPcsForm::ShowCentered() {
  // Centres on the owner's top-level window, or on the screen when there is no owner.
  CentreOn(*this, parentWidget() ? parentWidget()->window() : nullptr);
  show();
  raise();
}

void TPcsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows started by the program call FOnShow; shows from the window system do not.
  if (!event->spontaneous() && FOnShow)
    FOnShow();
}

void TPcsForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // What was painted is gone with the dialog; ReDrawImage brings it back.
  if (!event->spontaneous())
    FPainted = false;
}

void TPcsForm::CloseDialog() {
  if (!isVisible())
    return;
  // The flag lets closeEvent accept this close, and it is cleared again as soon as close returns.
  FClosing = true;
  close();
  FClosing = false;
}

void TPcsForm::closeEvent(QCloseEvent* event) {
  // Only the module closes the dialog; the window manager's close keys do not.
  if (!FClosing) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
  // FOnClose runs only after a close made through CloseDialog.
  if (FOnClose)
    FOnClose();
}

void TPcsForm::keyPressEvent(QKeyEvent* event) {
  // Escape would hide the dialog behind the module's back.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TPcsForm::ShowErrorMessage(const std::string& text) {
  // A handler that returns true takes the message; otherwise a modal error box opens over the
  // owner's window.
  if (OnErrorMessage && OnErrorMessage(text))
    return;
  QMessageBox box(QMessageBox::Critical, TQorApplication::ProgramTitle(),
                  QString::fromStdString(text), QMessageBox::Ok,
                  parentWidget() ? parentWidget()->window() : nullptr);
  box.exec();
}

// ---- TPasswordForm ----

TPasswordForm::TPasswordForm(QWidget* owner) : QDialog(owner, DialogFlags) {
  SetFontSize(*this);
  // Unlike the progress dialog, this one can be resized, and Layout follows it.
  resize(FormWidth, FormHeight);
  Label1 = new QLabel(this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("PSWF_Edit1"));
  Label1->setBuddy(Edit1);
  // Latin letters and digits only; anything else typed is discarded.
  Edit1->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), Edit1));
  BtnOK = new QPushButton(this);
  BtnCancel = new QPushButton(this);
  // OK is the default button, so Enter in the field accepts.
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, [this] {
    // The text is taken only on OK; Cancel leaves the stored password as it was.
    FPassword = Edit1->text();
    accept();
  });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
  Layout();
}

void TPasswordForm::Layout() {
  const int w = width(), h = height(), centre = w / 2;
  Label1->move(15, 15);
  Label1->resize(w - 30, Label1->sizeHint().height());
  Edit1->setGeometry(10, 15 + 30, w - 20, 24);
  const int top = h - ButtonBottomGap - ButtonHeight;
  BtnOK->setGeometry(centre - 10 - ButtonWidth, top, ButtonWidth, ButtonHeight);
  BtnCancel->setGeometry(centre + 10, top, ButtonWidth, ButtonHeight);
}

void TPasswordForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

void TPasswordForm::showEvent(QShowEvent* event) {
  // Without a sensor module the texts stay as they were before.
  if (SensorModule) {
    auto text = [this](const char* id) { return QString::fromStdString(SensorModule->GetStr(id)); };
    setWindowTitle(text("STR_PSWF_TITLE"));
    Label1->setText(text("STR_PSWF_LABEL"));
    // A screen reader names the field by its label.
    Edit1->setAccessibleName(Label1->text());
    BtnOK->setText(text("STR_PCSF_BTN_OK"));
    BtnCancel->setText(text("STR_PCSF_BTN_CANCEL"));
  }
  // The field is cleared on every show, so no earlier entry is offered again.
  Edit1->clear();
  Layout();
  QWidget* main = nullptr;
  // The last visible top-level window in the list that has no parent and is not a dialog counts as
  // the main window; with none, the form centres on the screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && !w->parentWidget() && !qobject_cast<QDialog*>(w))
      main = w;
  if (!event->spontaneous())
    CentreOn(*this, main);
  QDialog::showEvent(event);
  Edit1->setFocus();
}

std::optional<std::string> TPasswordPrompt::AskPassword(const TSensorModule& module) {
  // A new form is made on each call and destroyed on return; FOwner only parents it.
  TPasswordForm form(FOwner);
  form.SensorModule = &module;
  // Any result other than Accepted, including Escape, counts as a cancel.
  if (form.exec() != QDialog::Accepted)
    return std::nullopt;
  return form.Password().toStdString();
}

} // namespace qor
