/*
 * Builds a fixed-size warning dialog, laid out by hand, with a wrapped message above two buttons,
 * and sends each button to an optional callback before closing. The constructor creates and wires
 * the widgets but gives them no text. SetTexts has to be called before showing, to set the
 * caption, the message and both labels, along with the accessibility names.
 */
#include "dac_write_msg_form.h"

#include <QLabel>
#include <QPushButton>

namespace qor {

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close button, so the
// dialog is left through its two buttons. It stays above other windows.
TDACWriteMsgForm::TDACWriteMsgForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("DACWriteMsgForm"));
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  setFixedSize(400, 180);
  FText = new QLabel(this);
  FText->setObjectName(QStringLiteral("FText"));
  FText->setWordWrap(true);
  FText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FText->setGeometry(10, 10, 380, 80);
  FOverwriteBtn = new QPushButton(this);
  FOverwriteBtn->setObjectName(QStringLiteral("FOverwriteBtn"));
  // Both buttons sit 15 px above the bottom: y = 180 - 24 - 15 = 141. Cancel's x = 400 - 100 - 10
  // = 290 keeps a 10 px right margin.
  FOverwriteBtn->setGeometry(10, 180 - 24 - 15, 100, 24);
  FCancelBtn = new QPushButton(this);
  FCancelBtn->setObjectName(QStringLiteral("FCancelBtn"));
  FCancelBtn->setGeometry(400 - 100 - 10, 180 - 24 - 15, 100, 24);
  // Enter triggers Cancel, not the overwrite.
  FCancelBtn->setDefault(true);
  // The handler runs before close(), so it still sees the dialog open. With no handler set, the
  // click only closes the dialog.
  connect(FOverwriteBtn, &QPushButton::clicked, this, [this] {
    if (OnOverwriteEvent)
      OnOverwriteEvent();
    close();
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] {
    if (OnCancelEvent)
      OnCancelEvent();
    close();
  });
}

void TDACWriteMsgForm::SetTexts(const QString& caption, const QString& text, const QString& cancel,
                                const QString& overwrite) {
  setWindowTitle(caption);
  FText->setText(text);
  // A screen reader says what the warning is about, not only that it is one.
  setAccessibleName(caption);
  setAccessibleDescription(text);
  FText->setAccessibleName(text);
  FCancelBtn->setText(cancel);
  FCancelBtn->setAccessibleName(cancel);
  FOverwriteBtn->setText(overwrite);
  FOverwriteBtn->setAccessibleName(overwrite);
}

} // namespace qor
