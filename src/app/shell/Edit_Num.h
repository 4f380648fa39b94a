// What `TEditInt` and `TEditFloat` share as window controls: a single-line edit that
// reports focus, typed keys and text changes to its editing logic and carries out what
// the logic asks (rewriting the text, the caret, the balloon hint, the error colour).
#pragma once

#include "balloon_hint.h"
#include "edit_num_logic.h"

#include <QLineEdit>
#include <QPalette>
#include <QPointer>

#include <cstdint>

namespace qor {

class TEditNumBase : public QLineEdit, protected IEditNumView {
  Q_OBJECT
public:
  ~TEditNumBase() override;

  // Shared, not owned; none means no hint.
  TBalloonHint* BalloonHint() const { return FBHint; }
  void SetBalloonHint(TBalloonHint* hint) { FBHint = hint; }
  QString BalloonHintText() const;
  void SetBalloonHintText(const QString& text);

  // 1 paints the background light red; any other value the normal colour.
  std::uint8_t ErrorStatus() const { return Logic().ErrorStatus(); }
  void SetErrorStatus(std::uint8_t status) { Logic().SetErrorStatus(status); }

  // Language of the hint texts, code 0 English (the default) or 1 Russian.
  std::uint32_t Lang() const { return Logic().Lang(); }
  void SetLang(std::uint32_t langCode) { Logic().SetLang(langCode); }

  // Raised after a value is confirmed (Enter, leaving the field, writing the value).
  const TNotifyEvent& OnChangeValue() const { return Logic().OnChangeValue(); }
  void SetOnChangeValue(TNotifyEvent handler) { Logic().SetOnChangeValue(std::move(handler)); }
  // Raised when the field loses the focus, after OnChangeValue.
  const TNotifyEvent& OnExitEdit() const { return Logic().OnExitEdit(); }
  void SetOnExitEdit(TNotifyEvent handler) { Logic().SetOnExitEdit(std::move(handler)); }

  // The value exactly as held (TEditInt's Value() rounds it to a whole number).
  double HeldValue() const { return Logic().HeldValue(); }
  // Holds and shows a value of the data as it is, neither clamped nor rounded, with no
  // event: what the field shows is then exactly what the data holds.
  void SetHeldValue(double value) { Logic().SetHeldValue(value); }
  // The rule a typed text is read by (kind, limits, single precision).
  TNumField Field() const { return Logic().Field(); }
  // The user is editing: the text is free until Enter or leaving the field.
  bool Editing() const { return Logic().Editing(); }
  // Typed texts refused so far (each told once, by the Refused signal and a balloon).
  int RefusalCount() const { return Logic().RefusalCount(); }

signals:
  // A typed text was refused: the reason, as the balloon at the field tells it.
  void Refused(const QString& text);

protected:
  explicit TEditNumBase(QWidget* parent);

  virtual TEditNumLogic& Logic() = 0;
  virtual const TEditNumLogic& Logic() const = 0;
  IEditNumView& View() { return *this; }

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // A field switched off greys its label (the label whose buddy it is) with it.
  void changeEvent(QEvent* event) override;

  std::string Text() const override;
  void SetTextLocked(const std::string& text) override;
  int CaretPos() const override;
  void SetCaretPos(int pos) override;
  bool HintShowing() const override;
  void ShowHint(const std::string& text) override;
  void HideHint() override;
  void SetErrorColor(bool error) override;
  void ShowRefusal(const std::string& text) override;

private:
  QPointer<TBalloonHint> FBHint;
  // The balloon of a field without a shared one, made at its first refusal.
  QPointer<TBalloonHint> FOwnHint;
  QString FRefusalText;
  bool FLock = false;
  bool FErrorPainted = false;
  QPalette FNormalPalette;
};

// Light red of a field marked wrong.
QColor EditErrorQColor();

} // namespace qor
