/*
 * Builds the conversion dialog and keeps its message, its button captions and their places in step
 * with the language and the two layout versions it is given. Each setter stores its value and
 * reruns UpdateUI, which also runs on every resize, so the dialog reads the same whichever order
 * the caller sets the language and versions in. The confirm button closes the dialog with accept
 * before calling OnConvertEvent, so the caller's conversion runs with the dialog already closed.
 * The other button only rejects.
 */
#include "conf_convert_form.h"

#include "conf_convert_form_lang.h"

#include <QLabel>
#include <QPushButton>

namespace qor {

TConfConvertForm::TConfConvertForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ConfConvertForm"));
  // Loads the dialog's own text table into FLang. The texts stay in the module's starting language
  // until SetLang picks one.
  FillLangModule(FLang, ConfConvertFormLang());
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  setFixedSize(320, 120);
  FS1Lbl = new QLabel(this);
  FS1Lbl->setObjectName(QStringLiteral("FS1Lbl"));
  FS1Lbl->setWordWrap(true);
  FEventBtn = new QPushButton(this);
  FEventBtn->setObjectName(QStringLiteral("FEventBtn"));
  FNoEventBtn = new QPushButton(this);
  FNoEventBtn->setObjectName(QStringLiteral("FNoEventBtn"));
  // Confirm is reachable only when UpdateUI has made this button visible, that is, when the two
  // versions differ.
  connect(FEventBtn, &QPushButton::clicked, this, [this] {
    // The conversion runs once the dialog has closed.
    accept();
    if (OnConvertEvent)
      OnConvertEvent();
  });
  connect(FNoEventBtn, &QPushButton::clicked, this, [this] { reject(); });
  UpdateUI();
}

void TConfConvertForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TConfConvertForm::SetCurrentVersion(const TROMVer& v) {
  FCurVer = v;
  UpdateUI();
}

void TConfConvertForm::SetActualVersion(const TROMVer& v) {
  FActVer = v;
  UpdateUI();
}

void TConfConvertForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  UpdateUI();
}

void TConfConvertForm::UpdateUI() {
  auto t = [this](const char* id) { return QString::fromStdString(FLang.GetStr(id)); };
  auto ver = [](const TROMVer& v) { return QString::fromStdString(ROMVerToStr(v.Ver, v.SubVer)); };
  setWindowTitle(t("STR_FORM_NAME"));
  FS1Lbl->setGeometry(10, 10, width() - 20, height() - 60);
  // Three cases follow from FullVer. If either version is zero, the dialog shows the error text
  // with Cancel. If both are nonzero and equal, it shows "not required" with OK and hides Convert.
  // If both are nonzero and differ, it shows the from/to text with Convert and Cancel.
  const bool convert =
      FCurVer.FullVer != 0 && FActVer.FullVer != 0 && FCurVer.FullVer != FActVer.FullVer;
  if (FCurVer.FullVer == 0 || FActVer.FullVer == 0) {
    FS1Lbl->setText(t("STR_S1_LBL_ERR"));
    FNoEventBtn->setText(t("STR_BTN_CANCEL"));
  } else if (!convert) {
    // The text's open parenthesis comes from the language table. The version and the closing one
    // are added here.
    FS1Lbl->setText(t("STR_S1_LBL_NOCONV") + ver(FCurVer) + QStringLiteral(")"));
    FNoEventBtn->setText(t("STR_BTN_OK"));
  } else {
    FS1Lbl->setText(t("STR_S1_LBL_CONV") + ver(FCurVer) + t("STR_S1_LBL_VER") + ver(FActVer));
    FNoEventBtn->setText(t("STR_BTN_CANCEL"));
  }
  FEventBtn->setText(t("STR_BTN_CONV"));
  FEventBtn->setVisible(convert);
  // Each button is at least 100 pixels wide, wider if its caption's size hint needs it. Its height
  // follows the hint.
  for (QPushButton* b : {FEventBtn, FNoEventBtn})
    b->resize(std::max(100, b->sizeHint().width()), b->sizeHint().height());
  // Both buttons stand in one row, 10 pixels above the bottom edge. Convert goes at the left and
  // the other button at the right.
  const int bottom = height() - 10 - FNoEventBtn->height();
  if (convert) {
    FEventBtn->move(10, bottom);
    FNoEventBtn->move(width() - 10 - FNoEventBtn->width(), bottom);
  } else {
    // With Convert hidden, the single button is centred. For example, a 320-wide dialog and a
    // 100-wide button put it at x = 110.
    FNoEventBtn->move((width() - FNoEventBtn->width()) / 2, bottom);
  }
}

} // namespace qor
