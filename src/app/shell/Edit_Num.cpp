#include "Edit_Num.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>

#include <algorithm>

namespace qor {

QColor EditErrorQColor() {
  constexpr std::uint32_t c = EditErrorColor; // 0x00BBGGRR
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

TEditNumBase::TEditNumBase(QWidget* parent) : QLineEdit(parent) {
  // One handler sees every change, typed or set from outside; our own rewrites are
  // locked out so that they never count as the user's.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!FLock)
      Logic().TextChanged();
  });
}

TEditNumBase::~TEditNumBase() {
  FRefusalText.clear();
  HideHint();
  if (FOwnHint)
    FOwnHint->CancelHint();
}

QString TEditNumBase::BalloonHintText() const {
  return QString::fromStdString(Logic().BalloonHintText());
}

void TEditNumBase::SetBalloonHintText(const QString& text) {
  Logic().SetBalloonHintText(text.toStdString());
}

void TEditNumBase::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape are used up here, so a dialog's default button or its Escape
  // never sees them.
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    event->accept();
    Logic().KeyTyped(EditKeyEnter);
    return;
  case Qt::Key_Escape:
    event->accept();
    Logic().KeyTyped(EditKeyEscape);
    return;
  case Qt::Key_Backspace:
    if (Logic().KeyTyped(EditKeyBack))
      QLineEdit::keyPressEvent(event);
    else
      event->accept();
    return;
  default:
    break;
  }
  const QString text = event->text();
  const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  if (!typed) {
    // Caret moves, Delete and the editing shortcuts (paste, cut, undo) go through; the
    // logic checks whatever text they leave.
    Logic().TextAboutToChange();
    QLineEdit::keyPressEvent(event);
    return;
  }
  const auto chars = text.toUcs4();
  if (chars.size() == 1 && Logic().KeyTyped(chars.front()))
    QLineEdit::keyPressEvent(event);
  else
    event->accept();
}

void TEditNumBase::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // The field's own context menu takes the focus only for a moment; editing goes on.
  if (event->reason() != Qt::PopupFocusReason)
    Logic().FocusGained();
}

void TEditNumBase::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason)
    return;
  // A window that closes, or is being destroyed, is marked hidden before it lets the
  // focus go. Its owner may already be half torn down then, so it hears nothing more.
  if (window()->isHidden())
    Logic().WindowClosed();
  else
    Logic().FocusLost();
}

void TEditNumBase::inputMethodEvent(QInputMethodEvent* event) {
  Logic().TextAboutToChange();
  QLineEdit::inputMethodEvent(event);
}

void TEditNumBase::contextMenuEvent(QContextMenuEvent* event) {
  Logic().TextAboutToChange();
  QLineEdit::contextMenuEvent(event);
}

void TEditNumBase::dropEvent(QDropEvent* event) {
  Logic().TextAboutToChange();
  QLineEdit::dropEvent(event);
}

std::string TEditNumBase::Text() const {
  return text().toStdString();
}

void TEditNumBase::SetTextLocked(const std::string& text) {
  FLock = true;
  const auto unlock = qScopeGuard([this] { FLock = false; });
  setText(QString::fromStdString(text));
}

int TEditNumBase::CaretPos() const {
  return cursorPosition();
}

void TEditNumBase::SetCaretPos(int pos) {
  setCursorPosition(std::clamp(pos, 0, static_cast<int>(text().size())));
}

bool TEditNumBase::HintShowing() const {
  return FBHint && FBHint->Showing();
}

void TEditNumBase::ShowHint(const std::string& text) {
  if (FBHint)
    FBHint->ActivateHint(this, QString::fromStdString(text));
}

void TEditNumBase::HideHint() {
  // A refusal stays until it times out or the next hint replaces it.
  if (FBHint && FBHint->Showing() && FBHint->Control() == this &&
      !(FBHint->Text() == FRefusalText && !FRefusalText.isEmpty()))
    FBHint->CancelHint();
}

void TEditNumBase::ShowRefusal(const std::string& text) {
  FRefusalText = QString::fromStdString(text);
  TBalloonHint* hint = FBHint;
  if (!hint) {
    if (!FOwnHint)
      FOwnHint = new TBalloonHint(window());
    hint = FOwnHint;
  }
  hint->CancelHint();
  hint->ActivateHint(this, FRefusalText);
  emit Refused(FRefusalText);
}

void TEditNumBase::SetErrorColor(bool error) {
  if (error == FErrorPainted)
    return;
  if (error) {
    // Only the base colour changes, in every state of the field; the rest of the
    // palette, and whatever the owner set in it, is given back as it was.
    FNormalPalette = palette();
    QPalette p = FNormalPalette;
    for (const auto group : {QPalette::Active, QPalette::Inactive})
      p.setColor(group, QPalette::Base, EditErrorQColor());
    // Switched off, the field stays marked but readable: a paler red under dark text
    // instead of the greyed text on the full red.
    const QColor red = EditErrorQColor();
    const QColor window = FNormalPalette.color(QPalette::Disabled, QPalette::Window);
    p.setColor(QPalette::Disabled, QPalette::Base,
               QColor((red.red() + window.red()) / 2, (red.green() + window.green()) / 2,
                      (red.blue() + window.blue()) / 2));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
    setPalette(p);
  } else {
    setPalette(FNormalPalette);
  }
  FErrorPainted = error;
}

void TEditNumBase::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() != QEvent::EnabledChange || !parentWidget())
    return;
  for (QLabel* label : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == this)
      label->setEnabled(isEnabled());
}

} // namespace qor
