// The balloon hint that a window shares among its numeric fields: a small frameless
// popup under the right part of a control, its stem pointing up at it, without icon or
// animation. It shows one hint at a time and belongs to the window, not to a field.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qor {

class TBalloonHint final : public QWidget {
  Q_OBJECT
public:
  // The parent (normally the window whose fields use it) owns the component.
  explicit TBalloonHint(QWidget* parent = nullptr);

  // Shows the text under the control's right side. Nothing happens, and false comes
  // back, while a hint of this component is showing.
  bool ActivateHint(QWidget* control, const QString& text);
  void CancelHint();

  bool Showing() const { return isVisible(); }
  // The control of the hint showing or last shown.
  QWidget* Control() const { return FControl; }
  QString Text() const { return FText; }
  // Where the stem's tip points, in global coordinates.
  QPoint TipPos() const { return mapToGlobal(QPoint(FStemX, 0)); }

  // Milliseconds until a hint hides by itself; 0 keeps it until cancelled.
  int VisibleTime() const { return FVisibleTime; }
  void SetVisibleTime(int ms) { FVisibleTime = ms < 0 ? 0 : ms; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void Place();
  QPolygon Outline(bool forMask) const;

  QPointer<QWidget> FControl;
  QString FText;
  QTimer FTimer;
  int FVisibleTime = 5000;
  QRect FTextRect;
  int FStemX = 0;
};

} // namespace qor
