#include "balloon_hint.h"

#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace qor {

namespace {
constexpr int PadX = 8;
constexpr int PadY = 5;
constexpr int StemHeight = 9;
constexpr int StemHalfWidth = 7;
// The stem sits near the balloon's left end, so the balloon runs on to the right.
constexpr int StemFromLeft = 18;
// How far inside the control's right edge the stem points.
constexpr int TipInset = 12;
constexpr int MaxTextWidth = 360;
} // namespace

TBalloonHint::TBalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  // A hint must never take the focus from the field that is being edited.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setPalette(QToolTip::palette());
  setFont(QToolTip::font());
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &TBalloonHint::CancelHint);
}

bool TBalloonHint::ActivateHint(QWidget* control, const QString& text) {
  if (control == nullptr || Showing())
    return false;
  if (FControl != control) {
    if (FControl)
      disconnect(FControl, nullptr, this, nullptr);
    FControl = control;
    connect(control, &QObject::destroyed, this, &TBalloonHint::CancelHint);
  }
  FText = text;
  Place();
  show();
  raise();
  update();
  if (FVisibleTime > 0)
    FTimer.start(FVisibleTime);
  return true;
}

void TBalloonHint::CancelHint() {
  FTimer.stop();
  hide();
}

void TBalloonHint::Place() {
  const QFontMetrics fm(font());
  const QRect textBounds =
      fm.boundingRect(QRect(0, 0, MaxTextWidth, 10000), Qt::TextWordWrap, FText);
  const int w = std::max(textBounds.width() + 2 * PadX, StemFromLeft + 2 * StemHalfWidth);
  const int h = textBounds.height() + 2 * PadY;

  const QPoint tip =
      FControl->mapToGlobal(QPoint(std::max(FControl->width() - TipInset, 0), FControl->height()));
  int x = tip.x() - StemFromLeft;
  if (const QScreen* screen = FControl->screen()) {
    const QRect avail = screen->availableGeometry();
    x = std::clamp(x, avail.left(), std::max(avail.left(), avail.right() + 1 - w));
  }
  FStemX = std::clamp(tip.x() - x, StemHalfWidth + 1, w - StemHalfWidth - 2);
  FTextRect = QRect(PadX, StemHeight + PadY, w - 2 * PadX, h - 2 * PadY);
  setGeometry(x, tip.y(), w, h + StemHeight);
  // Without a compositor there is no transparency; the mask gives the balloon its shape.
  setMask(QRegion(Outline(true)));
}

QPolygon TBalloonHint::Outline(bool forMask) const {
  // A mask covers whole pixels up to the far edge; a pen draws on the last pixel.
  const int right = forMask ? width() : width() - 1;
  const int bottom = forMask ? height() : height() - 1;
  return QPolygon({QPoint(0, StemHeight), QPoint(FStemX - StemHalfWidth, StemHeight),
                   QPoint(FStemX, 0), QPoint(FStemX + StemHalfWidth, StemHeight),
                   QPoint(right, StemHeight), QPoint(right, bottom), QPoint(0, bottom)});
}

void TBalloonHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::ToolTipText));
  p.setBrush(palette().color(QPalette::ToolTipBase));
  p.drawPolygon(Outline(false));
  p.drawText(FTextRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, FText);
}

void TBalloonHint::mousePressEvent(QMouseEvent*) {
  CancelHint();
}

} // namespace qor
