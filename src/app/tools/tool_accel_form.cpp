#include "tool_accel_form.h"

#include "lang_qt.h"
#include "plot_math.h"
#include "tcolor_qt.h"
#include "tool_accel_form_lang.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>
#include <cstdio>

namespace qor {

namespace {

// The drawing's colours are opaque but for the last step of alpha, as the instrument
// has always drawn them.
QColor DrawColor(TColor c) {
  return QColorOf(c, 0xFE);
}

constexpr int CalButtonWidth = 80;
constexpr int CalButtonHeight = 30;

// The tool is a plain widget to Qt's accessibility, which would report it as a client
// area rather than a window: screen readers and UI automation would not find it among
// the program's windows, nor its buttons.
QAccessibleInterface* AccelFormAccessible(const QString& key, QObject* object) {
  if (key != QLatin1String("QWidget"))
    return nullptr;
  if (auto* form = dynamic_cast<TAccelForm*>(object))
    return new QAccessibleWidget(form, QAccessible::Window);
  return nullptr;
}

} // namespace

TAccelForm::TAccelForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(AccelFormAccessible);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("AccelForm"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FillLangModule(FLang, ToolAccelFormLang());
  FCalc.OnCalibFactoryWriteEvent = [this](const TCalibData& Data) {
    if (OnCalibFactoryWriteEvent)
      OnCalibFactoryWriteEvent(this, Data);
  };
  FCalc.OnCalibUserWriteEvent = [this](const TCalibData& Data) {
    if (OnCalibUserWriteEvent)
      OnCalibUserWriteEvent(this, Data);
  };

  FFCBtn = new QPushButton(this);
  FFCBtn->setObjectName(QStringLiteral("FCBtn"));
  FUCBtn = new QPushButton(this);
  FUCBtn->setObjectName(QStringLiteral("UCBtn"));
  for (QPushButton* b : {FFCBtn, FUCBtn})
    b->setFixedSize(30, 30);
  connect(FFCBtn, &QPushButton::clicked, this, [this] { CalStart(cm_Factory); });
  connect(FUCBtn, &QPushButton::clicked, this, [this] { CalStart(cm_User); });

  FCalPanel = new QWidget(this);
  FCalPanel->setObjectName(QStringLiteral("CalPanel"));
  FCalPanel->setAutoFillBackground(true);
  FCalTitleLbl = new QLabel(FCalPanel);
  FCalTitleLbl->setObjectName(QStringLiteral("CalTitle"));
  QFont bold = FCalTitleLbl->font();
  bold.setBold(true);
  FCalTitleLbl->setFont(bold);
  FCalStepLbl = new QLabel(FCalPanel);
  FCalStepLbl->setObjectName(QStringLiteral("CalStep"));
  FCalStepLbl->setWordWrap(true);
  FCalStepLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FCalExitBtn = new QPushButton(FCalPanel);
  FCalExitBtn->setObjectName(QStringLiteral("CalExitBtn"));
  FCalNextBtn = new QPushButton(FCalPanel);
  FCalNextBtn->setObjectName(QStringLiteral("CalNextBtn"));
  for (QPushButton* b : {FCalExitBtn, FCalNextBtn})
    b->setFixedSize(CalButtonWidth, CalButtonHeight);
  // The step text is what the next button does.
  FCalStepLbl->setBuddy(FCalNextBtn);
  connect(FCalExitBtn, &QPushButton::clicked, this, [this] { CalExit(); });
  connect(FCalNextBtn, &QPushButton::clicked, this, [this] { CalNext(); });
  FCalPanel->hide();

  // Created with the markers at their ends and the cursor centred (the calculation's
  // own start), at the requested side.
  resize(FESize, FESize);
  FLastRect = ClientRect();
  SetAdminEnable(false);
  UpdateUI();
}

void TAccelForm::SetData(std::int32_t X, std::int32_t Y, std::int32_t Z) {
  FCalc.SetData(X, Y, Z);
  if (isVisible())
    Recalculate();
}

void TAccelForm::SetCalibData(const TCalibData& FactoryData, const TCalibData& UserData) {
  FCalc.SetCalibData(FactoryData, UserData);
  if (isVisible())
    Recalculate();
}

QString TAccelForm::AngleText(double value, bool defined) const {
  // In the window's decimal format, one decimal, never "-0,0"; an undefined angle (its
  // axis vertical) says so instead of showing what noise makes of it.
  return defined ? QString::fromStdString(PlotFormatNumber(value, 1))
                 : LangQText(FLang, "STR_ANGLE_UNDEF");
}

void TAccelForm::Recalculate() {
  FCalc.Calculate();
  // Before the first reading there is no angle to tell.
  QString angles;
  if (FCalc.HasData())
    angles = QStringLiteral("X %1; Y %2; Z %3")
                 .arg(AngleText(FCalc.CalcAngleX(), FCalc.AngleXDefined()),
                      AngleText(FCalc.CalcAngleY(), FCalc.AngleYDefined()),
                      AngleText(FCalc.CalcAngleZ(), true));
  setAccessibleDescription(angles);
  Redraw();
}

void TAccelForm::Redraw() {
  ++FRedraws;
  update();
}

void TAccelForm::SetMinSize(int value) {
  FMinSize = std::max(value, 1);
  SetSize(FESize);
}

void TAccelForm::SetSize(int value) {
  FESize = AccelRequestedSide(value, FMinSize);
  if (!isVisible())
    return;
  FSize = FESize;
  ApplyWindowSize();
  Redraw();
}

TFrameRect TAccelForm::ClientRect() const {
  // The client area (a window's pos() would be its frame's).
  const QRect r = geometry();
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

TAccelFrameLimits TAccelForm::FrameLimits() const {
  // Qt's window geometry is the client area: the borders belong to the window manager.
  return {FMinSize, 0, 0, FCalc.CalEn() ? AccelCalPanelHeight : 0};
}

void TAccelForm::ApplyWindowSize() {
  const TAccelFrameLimits limits = FrameLimits();
  FApplyingSize = true;
  setMinimumSize(FMinSize, FMinSize + limits.PanelHeight);
  resize(FSize, FSize + limits.PanelHeight);
  FApplyingSize = false;
  FLastRect = ClientRect();
  UpdateUI();
}

void TAccelForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FApplyingSize) {
    UpdateUI(); // the panel's texts fitted to the width the window has now
    return;
  }
  // The user dragged the frame: keep the drawing square and the opposite corner.
  const TFrameRect proposed = ClientRect();
  TFrameEdge edge = AccelFrameEdge(FLastRect, proposed);
  if (edge == fe_None)
    edge = fe_BottomRight;
  const TAccelFrameLimits limits = FrameLimits();
  const TFrameRect rect = AccelFrameRect(proposed, edge, limits);
  FSize = AccelFrameSide(rect, limits);
  FESize = FSize;
  if (rect != proposed) {
    FApplyingSize = true;
    setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
    FApplyingSize = false;
  }
  FLastRect = ClientRect();
  UpdateUI();
  Redraw();
}

void TAccelForm::SetIncBackColor(TColor value) {
  FBackColor = value;
  Redraw();
}
void TAccelForm::SetIncAxesColor(TColor value) {
  FAxesColor = value;
  Redraw();
}
void TAccelForm::SetIncCursorColor(TColor value) {
  FCursorColor = value;
  Redraw();
}
void TAccelForm::SetIncReverseCursorColor(TColor value) {
  FReverseCursorColor = value;
  Redraw();
}
void TAccelForm::SetIncDirectionColor(TColor value) {
  FDirectionColor = value;
  Redraw();
}

void TAccelForm::SetAdminEnable(bool value) {
  FAdminEn = value;
  UpdateUI();
}

int TAccelForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TAccelForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TAccelForm::SetLocked(bool value) {
  FLocked = value;
  for (QPushButton* b : {FFCBtn, FUCBtn, FCalNextBtn})
    b->setEnabled(!value);
}

void TAccelForm::UpdateUI() {
  setWindowTitle(LangQText(FLang, "STR_FORM_NAME"));
  FFCBtn->setText(LangQText(FLang, "STR_BTN_FC"));
  FUCBtn->setText(LangQText(FLang, "STR_BTN_UC"));
  FFCBtn->setAccessibleName(LangQText(FLang, "STR_CAL_FACTORY"));
  FUCBtn->setAccessibleName(LangQText(FLang, "STR_CAL_USER"));
  FFCBtn->setToolTip(FFCBtn->accessibleName());
  FUCBtn->setToolTip(FUCBtn->accessibleName());

  const bool cal = FCalc.CalEn();
  FFCBtn->setVisible(!cal && FAdminEn);
  FUCBtn->setVisible(!cal);
  // UC stands in the top-left corner, where nothing else is drawn; beside it (as at
  // 40, 5) it would cover the X marker at its left end. FC, for administrators, stands
  // at the right edge below the X angle, clear of the bars, circles and markers.
  FUCBtn->move(5, 5);
  FFCBtn->move(FSize - 5 - FFCBtn->width(), static_cast<int>(std::lround(0.1 * FSize)) + 5);

  FCalPanel->setVisible(cal);
  FCalPanel->setGeometry(0, FSize, FSize, AccelCalPanelHeight);
  const bool factory = FCalc.CalMode() == cm_Factory;
  const int step = std::clamp(FCalc.CalStep(), 1, 3);
  static const char* const FactorySteps[] = {"STR_CAL_FSTEP1", "STR_CAL_FSTEP2", "STR_CAL_FSTEP3"};
  static const char* const UserSteps[] = {"STR_CAL_USTEP1", "STR_CAL_USTEP2", "STR_CAL_USTEP3"};
  FCalTitleLbl->setText(LangQText(FLang, factory ? "STR_CAL_FACTORY" : "STR_CAL_USER"));
  FCalStepLbl->setText(LangQText(FLang, "STR_CAL_STEP") + QLatin1Char(' ') + QString::number(step) +
                       QStringLiteral(": ") +
                       LangQText(FLang, (factory ? FactorySteps : UserSteps)[step - 1]));
  FCalExitBtn->setText(LangQText(FLang, "STR_BTN_EXIT"));
  FCalNextBtn->setText(LangQText(FLang, step == 3 ? "STR_BTN_WRITE" : "STR_BTN_SAVE"));

  // Exit at the top right, the next button at the bottom right; the texts left of them,
  // in a font that fits even the smallest window.
  const int w = FCalPanel->width();
  FCalExitBtn->move(w - 5 - CalButtonWidth, 5);
  FCalNextBtn->move(w - 5 - CalButtonWidth, AccelCalPanelHeight - 5 - CalButtonHeight);
  const int textWidth = std::max(w - 5 - CalButtonWidth - 15, 40);
  const int textHeight = AccelCalPanelHeight - 10;
  // Both texts wrap; the largest common font with which they fit one above the other.
  QFont titleFont = FCalTitleLbl->font();
  QFont stepFont = FCalStepLbl->font();
  int titleHeight = 0;
  const QRect box(0, 0, textWidth, 10000);
  for (int pt = 10; pt >= 5; --pt) {
    titleFont.setPointSize(pt);
    stepFont.setPointSize(pt);
    const QRect t =
        QFontMetrics(titleFont).boundingRect(box, Qt::TextWordWrap, FCalTitleLbl->text());
    const QRect st =
        QFontMetrics(stepFont).boundingRect(box, Qt::TextWordWrap, FCalStepLbl->text());
    titleHeight = t.height();
    if (t.height() + 3 + st.height() <= textHeight && t.width() <= textWidth &&
        st.width() <= textWidth)
      break;
  }
  FCalTitleLbl->setWordWrap(true);
  FCalTitleLbl->setFont(titleFont);
  FCalStepLbl->setFont(stepFont);
  FCalTitleLbl->setGeometry(10, 5, textWidth, titleHeight);
  FCalStepLbl->setGeometry(10, 5 + titleHeight + 3, textWidth, textHeight - titleHeight - 3);
}

void TAccelForm::setVisible(bool visible) {
  if (visible && !isVisible()) {
    // Showing ends a calibration in progress and restores the requested side, before
    // the window appears in its former size.
    FCalc.CalExit();
    FSize = FESize;
    ApplyWindowSize();
  }
  QWidget::setVisible(visible);
}

void TAccelForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Recalculate();
}

void TAccelForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && OnClose)
    OnClose();
}

void TAccelForm::CalStart(TCalMode mode) {
  FCalc.CalStart(mode);
  ApplyWindowSize();
  Recalculate();
  FCalNextBtn->setFocus();
}

void TAccelForm::CalExit() {
  FCalc.CalExit();
  ApplyWindowSize();
  Recalculate();
}

void TAccelForm::CalNext() {
  // The latest readings count for the step.
  FCalc.Calculate();
  if (FCalc.CalNext()) {
    ApplyWindowSize();
    close();
    return;
  }
  UpdateUI();
  Recalculate();
}

TAccelGeometry TAccelForm::Geometry() const {
  const double c = std::round(FSize / 2.0);
  return {static_cast<double>(FSize), c, c};
}

void TAccelForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPointF p = event->position();
    FCalc.MouseDown(p.x(), p.y(), Geometry());
  }
  QWidget::mousePressEvent(event);
}

void TAccelForm::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const TAccelGeometry g = Geometry();
  if (FCalc.Dragging()) {
    if (FCalc.MouseMove(p.x(), p.y(), event->buttons().testFlag(Qt::LeftButton), g))
      Redraw();
  }
  if (FCalc.Dragging() || FCalc.HandleHit(p.x(), p.y(), g))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  QWidget::mouseMoveEvent(event);
}

void TAccelForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && FCalc.MouseUp())
    Redraw();
  QWidget::mouseReleaseEvent(event);
}

void TAccelForm::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (event->button() == Qt::LeftButton && FCalc.DoubleClick(p.x(), p.y(), Geometry()))
    Redraw();
  QWidget::mouseDoubleClickEvent(event);
}

void TAccelForm::keyPressEvent(QKeyEvent* event) {
  // The handle from the keyboard: arrows turn it by a degree (ten with Shift), Home
  // sets it straight as a double click does.
  const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? 10.0 : 1.0;
  switch (event->key()) {
  case Qt::Key_Left:
    FCalc.SetAngleGr(FCalc.AngleGr() + step);
    break;
  case Qt::Key_Right:
    FCalc.SetAngleGr(FCalc.AngleGr() - step);
    break;
  case Qt::Key_Home:
    FCalc.SetAngleGr(0.0);
    break;
  default:
    QWidget::keyPressEvent(event);
    return;
  }
  Redraw();
}

void TAccelForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Draw(p);
}

void TAccelForm::Draw(QPainter& p) const {
  const double S = FSize;
  const QPointF c(std::round(S / 2), std::round(S / 2));
  p.fillRect(QRectF(0, 0, S, S), DrawColor(FBackColor));
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const QColor cursor = DrawColor(FCalc.CalcAngleZ() < 0 ? FReverseCursorColor : FCursorColor);
  const QPen axesPen(DrawColor(FAxesColor), std::round(S * 0.01));
  const QPen outline(Qt::black, 1);

  // 1. The fixed arrow pointing up.
  {
    const double tip = 0.225 * S, neck = tip + 0.125 * S, tail = 0.725 * S;
    const double head = 0.1 * S, shaft = 0.05 * S;
    const QPointF arrow[] = {{c.x(), tip},          {c.x() + head, neck},  {c.x() + shaft, neck},
                             {c.x() + shaft, tail}, {c.x() - shaft, tail}, {c.x() - shaft, neck},
                             {c.x() - head, neck}};
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1));
    p.setBrush(DrawColor(FDirectionColor));
    p.drawPolygon(arrow, static_cast<int>(std::size(arrow)));
  }
  // 2. The two circles.
  p.setPen(axesPen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 0.3 * S, 0.3 * S);
  p.drawEllipse(c, 0.15 * S, 0.15 * S);

  // 3. Turned with the cable direction: cross, tilt cursor, bars and handle.
  QTransform turn;
  turn.translate(c.x(), c.y());
  turn.rotate(-FCalc.AngleGr());
  turn.translate(-c.x(), -c.y());
  p.save();
  p.setTransform(turn, true);
  p.drawLine(QPointF(c.x() - 0.3 * S, c.y()), QPointF(c.x() + 0.3 * S, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 0.3 * S), QPointF(c.x(), c.y() + 0.3 * S));
  const double r = std::round(S * 0.05);
  const TVectXY xy = FCalc.CursorXY();
  const double travel = 0.6 * S - 2 * r;
  p.setPen(outline);
  p.setBrush(cursor);
  p.drawEllipse(QPointF(c.x() + travel * xy.X / 200, c.y() - travel * xy.Y / 200), r, r);
  const double barR = 0.05 * S;
  p.setPen(axesPen);
  p.setBrush(DrawColor(FBackColor));
  p.drawRoundedRect(QRectF(c.x() - 0.25 * S - barR, 0.08 * S, 0.5 * S + 2 * barR, 0.1 * S), barR,
                    barR);
  p.drawRoundedRect(QRectF(0.08 * S, c.y() - 0.25 * S - barR, 0.1 * S, 0.5 * S + 2 * barR), barR,
                    barR);
  p.setPen(QPen(Qt::red, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(c.x() - 0.05 * S, c.y() + 0.37 * S - 0.05 * S, 0.1 * S, 0.1 * S));
  p.restore();

  // 4. The markers at their turned places, their letters upright and in a colour that
  // stands out on the marker.
  const double mr = 0.05 * S;
  const QColor letter =
      QColorOf(AccelLetterColor(FCalc.CalcAngleZ() < 0 ? FReverseCursorColor : FCursorColor));
  QFont letterFont = font();
  letterFont.setBold(true);
  letterFont.setPixelSize(std::max(1, static_cast<int>(std::round(0.8 * 2 * mr))));
  const auto marker = [&](QPointF at, const QString& name) {
    const QPointF m = turn.map(at);
    p.setPen(outline);
    p.setBrush(cursor);
    p.drawEllipse(m, mr, mr);
    // Fit the letter's ink into 0.8 of the disc.
    QFont f = letterFont;
    const QRectF ink = QFontMetricsF(f).tightBoundingRect(name);
    const double fit = 0.8 * 2 * mr / std::max({ink.width(), ink.height(), 1.0});
    f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * std::min(fit, 1.0))));
    p.setFont(f);
    p.setPen(letter);
    p.drawText(QRectF(m.x() - mr, m.y() - mr, 2 * mr, 2 * mr), Qt::AlignCenter, name);
  };
  // An undefined angle has no place on its bar.
  if (!FCalc.HasData() || FCalc.AngleXDefined())
    marker(QPointF(c.x() + FCalc.CursorX() / 200.0 * 0.5 * S, 0.13 * S), QStringLiteral("X"));
  if (!FCalc.HasData() || FCalc.AngleYDefined())
    marker(QPointF(0.13 * S, c.y() - FCalc.CursorY() / 200.0 * 0.5 * S), QStringLiteral("Y"));

  // 5. The corrected angles, each 0.2 of the side wide.
  const auto angle = [&](double value, bool defined, Qt::Alignment corner) {
    const QString text = AngleText(value, defined);
    QFont f = font();
    f.setPixelSize(100);
    const double w100 = QFontMetricsF(f).horizontalAdvance(text);
    f.setPixelSize(std::max(1, static_cast<int>(100 * 0.2 * S / std::max(w100, 1.0))));
    p.setFont(f);
    p.setPen(cursor);
    p.drawText(QRectF(2, 2, S - 4, S - 4), static_cast<int>(corner), text);
  };
  if (!FCalc.HasData())
    return; // no reading yet: no angle
  angle(FCalc.CalcAngleX(), FCalc.AngleXDefined(), Qt::AlignTop | Qt::AlignRight);
  angle(FCalc.CalcAngleY(), FCalc.AngleYDefined(), Qt::AlignBottom | Qt::AlignLeft);
  angle(FCalc.CalcAngleZ(), true, Qt::AlignBottom | Qt::AlignRight);
}

} // namespace qor
