/*
 * Builds and runs an oscilloscope panel: a left strip of range and profile controls, a bottom
 * strip of offset, period, amplification and display options, and a plot widget between them.
 * SetOscSettings stores the settings, and the chosen profile becomes a working copy in FOscProf.
 * ControlHandler writes each control change into that copy, and ControlDataChanged reports changes
 * of the request through the owner's callbacks. Frame data from UpdateOscData, UpdateCalcData and
 * the other Update methods become plot series through the shared FXs/FYs buffers. A DAC overlay of
 * curves, handles and level lines can be edited with the mouse, AfterDraw paints markers,
 * indicators, an arrow and the cursor over each picture, and a 20 ms timer repaints only when
 * FChartDirty is set.
 */
#include "osc_panel.h"

#include "Edit_Float.h"
#include "Edit_Int.h"
#include "osc_panel_lang.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <tuple>

namespace qor {

namespace {

// Width in pixels of the left control strip; the chart and the bottom strip start at this x.
constexpr int StripWidth = 100;  // the left strip
// Height of the bottom strip when its options fit beside the rows; UpdateUISize adds rows to it
// when they do not.
constexpr int StripHeight = 100; // the bottom strip
// Vertical distance between rows of controls, used in both strips.
constexpr int RowStep = 30;
constexpr int RepaintMs = 20;
// Auto-repeat of the step buttons: first repeat after half a second, then every 50 ms.
constexpr int RepeatDelayMs = 500;
constexpr int RepeatIntervalMs = 50;
constexpr int BtnSize = 24;
// Upper bound for every sample count taken from incoming data, so that FXs and FYs, sized
// OscADCMax, are never indexed past their end.
constexpr std::int32_t MaxSamples = static_cast<std::int32_t>(OscADCMax);
// Columns of the bottom strip.
constexpr int BLabelX = 45;
// The x positions below place the rows' label, minus button, edit and plus button side by side:
// for example the edit at 196 is 70 wide and ends 2 pixels before the plus button at 268.
constexpr int BLabelW = 120;
constexpr int BMinusX = 170;
constexpr int BEditX = 196;
constexpr int BEditW = 70;
constexpr int BPlusX = 268;
// Start and width of the first options column when the strip is wide; UpdateUISize moves these
// controls and sizes them to their texts.
constexpr int BOptX = 320;
constexpr int BOptW = 185;
constexpr int BAxisOffsetEditW = 50;
constexpr int BCheckX = 510;
constexpr int BCheckW = 190;

// TColor holds red in its lowest byte, then green, then blue; for example 0xFF8000 gives red 0x00,
// green 0x80 and blue 0xFF.
QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Numbers shown on the chart (markers, readout, indicators) are formatted with one decimal by
// PlotFormatNumber.
QString Num1(double v) {
  return QString::fromStdString(PlotFormatNumber(v, 1));
}

// A text in a box: frame, fill, text, with two pixels of room around the text.
void DrawBox(QPainter& p, const QRectF& r, const QString& text, const QColor& frame,
             const QColor& fill, const QColor& ink) {
  // The frame is a one-pixel pen and the fill is the brush; the text is drawn centred in the same
  // rectangle afterwards, so it lies over the fill.
  p.setPen(QPen(frame, 1));
  p.setBrush(fill);
  p.drawRect(r);
  p.setPen(ink);
  p.drawText(r, Qt::AlignCenter, text);
}

// Line pattern for FillHLine; FillVLine draws only solid lines.
enum class TRule { Solid, Dash, Dot };

// Horizontal and vertical lines as filled rectangles: as exact as a pen of that width
// and far cheaper than stroking it, which matters at 50 repaints a second. Dashes are
// 4 widths on and 2 off, dots 1 on and 2 off, as the pen styles draw them.
void FillHLine(QPainter& p, double x0, double x1, double y, int width, const QColor& c,
               TRule rule = TRule::Solid) {
  // Widths below 1 are drawn one pixel wide.
  const int w = std::max(width, 1);
  // Centres the band on y: width 3 at y 10 covers rows 9 to 11, and width 2 covers rows 9 and 10
  // because of the floor.
  const double top = std::floor(y - (w - 1) / 2.0);
  const double left = std::min(x0, x1);
  const double right = std::max(x0, x1);
  if (rule == TRule::Solid) {
    // The +1 includes both end pixels, so a line from x 10 to x 20 is 11 pixels long.
    p.fillRect(QRectF(left, top, right - left + 1, w), c);
    return;
  }
  // A tile of one dash and its gap, repeated by a texture brush: one fill per line
  // whatever its length (a fill per dash costs more than all the pixels together).
  const int on = (rule == TRule::Dash ? 4 : 1) * w;
  // A dash of width 2 is 8 pixels on and 4 off, a period of 12; a dot of width 2 is 2 on and 4
  // off.
  const int period = on + 2 * w;
  // Tiles are cached for the life of the program, one per colour, width and dash length, so each
  // combination is rendered only once.
  static std::map<std::tuple<QRgb, int, int>, QBrush> tiles;
  auto [it, made] = tiles.try_emplace({c.rgba(), w, on});
  if (made) {
    // The tile is one period long and one line width high; its gap stays transparent, so whatever
    // lies under the line shows through between dashes.
    QImage tile(period, w, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter tp(&tile);
    tp.fillRect(0, 0, on, w, c);
    tp.end();
    it->second = QBrush(tile);
  }
  const QPointF origin = p.brushOrigin();
  // Anchoring the texture at the line's own start makes every line begin with a dash, wherever it
  // lies; the painter's former origin is restored for later fills.
  p.setBrushOrigin(left, top);
  p.fillRect(QRectF(left, top, right - left + 1, w), it->second);
  p.setBrushOrigin(origin);
}

void FillVLine(QPainter& p, double x, double y0, double y1, int width, const QColor& c) {
  const int w = std::max(width, 1);
  // Same centring as FillHLine, here across x; the height includes both end pixels whichever of y0
  // and y1 is larger.
  const double left = std::floor(x - (w - 1) / 2.0);
  p.fillRect(QRectF(left, std::min(y0, y1), w, std::abs(y1 - y0) + 1), c);
}

// The profile label, written upward.
class TVerticalLabel final : public QLabel {
public:
  using QLabel::QLabel;
  // The text is drawn turned by a quarter turn, so the label needs its normal size with width and
  // height exchanged.
  QSize sizeHint() const override { return QLabel::sizeHint().transposed(); }
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // Moving the origin to the bottom edge and turning by -90 degrees makes text run from bottom
    // to top; the rectangle is therefore height by width in the turned coordinates.
    p.translate(0, height());
    p.rotate(-90);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text());
  }
};

} // namespace

TOscPanel::TOscPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TOscPanel"));
  // The panel's strings come from its own language table, filled before any control takes a text.
  FillLangModule(FLang, OscPanelLang());
  // Default vertical range until a profile is loaded.
  FOscProf.YMin = 0.0;
  FOscProf.YMax = 5.0;
  // FXs and FYs are scratch buffers shared by every method that replaces a series: each fills the
  // first n entries and passes only those n to the chart.
  FXs.resize(OscADCMax);
  FYs.resize(OscADCMax);
  BuildControls();

  FOscTimer = new QTimer(this);
  FOscTimer->setInterval(RepaintMs);
  // Each tick repaints when something changed since the last picture: frames, controls,
  // the cursor or a drag. A still picture costs nothing, which keeps a laptop's battery.
  connect(FOscTimer, &QTimer::timeout, this, [this] {
    // The flag is cleared before the update, so a change made during the paint sets it again and
    // is shown on the next tick.
    if (FChartDirty) {
      FChartDirty = false;
      FChart->update();
    }
  });
  FOscTimer->start();
}

TOscPanel::~TOscPanel() = default;

// Builds a plus or minus button of the strips; it keeps emitting clicked while held, and each
// click goes to ControlHandler, which tells the buttons apart by pointer.
QToolButton* TOscPanel::StepButton(QWidget* parent, const char* name, bool plus) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(QIcon(plus ? QStringLiteral(":/OSCP_Btn_Plus") : QStringLiteral(":/OSCP_Btn_Minus")));
  b->setAutoRaise(true);
  // With auto-repeat a held button steps the value once, then again every RepeatIntervalMs after
  // RepeatDelayMs.
  b->setAutoRepeat(true);
  b->setAutoRepeatDelay(RepeatDelayMs);
  b->setAutoRepeatInterval(RepeatIntervalMs);
  b->setFocusPolicy(Qt::StrongFocus);
  b->resize(BtnSize, BtnSize);
  connect(b, &QToolButton::clicked, this, [this, b] { ControlHandler(b); });
  return b;
}

// Creates every child widget once, with fixed positions where the layout never changes;
// UpdateUISize later places the parts that depend on the panel's size and on text widths. Every
// signal ends in ControlHandler, except the accelerometer button, which goes straight to its own
// callback.
void TOscPanel::BuildControls() {
  FLPanel = new QWidget(this);
  FLPanel->setObjectName(QStringLiteral("FLPanel"));
  FBPanel = new QWidget(this);
  FBPanel->setObjectName(QStringLiteral("FBPanel"));
  FChart = new TPlotWidget(this);
  FChart->setObjectName(QStringLiteral("FChart"));
  FChart->setMinimumSize(300, 250);

  auto label = [](QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  // The float edits take the limits held in FOscMin and FOscMax at this moment, and they show
  // whole numbers; SetMaximum and SetMinimum change the limits later.
  auto floatEdit = [this](QWidget* parent, const char* name) {
    auto* e = new TEditFloat(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignCenter);
    e->SetPrecision(0);
    e->SetMinValue(FOscMin);
    e->SetMaxValue(FOscMax);
    e->resize(40, BtnSize);
    e->SetOnChangeValue([this, e] { ControlHandler(e); });
    return e;
  };
  auto intEdit = [this](QWidget* parent, const char* name, int min, int max, int w) {
    auto* e = new TEditInt(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignCenter);
    e->SetMinValue(min);
    e->SetMaxValue(max);
    e->resize(w, BtnSize);
    e->SetOnChangeValue([this, e] { ControlHandler(e); });
    return e;
  };
  // The check boxes live in the bottom strip; only clicked, not toggled, is connected, so
  // setChecked in ShowProfile does not reach ControlHandler.
  auto check = [this](const char* name) {
    auto* c = new QCheckBox(FBPanel);
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QCheckBox::clicked, this, [this, c] { ControlHandler(c); });
    return c;
  };

  // Left strip: maximum, profiles, minimum.
  FMaxLbl = label(FLPanel, "FMaxLbl");
  // The maximum's label, minus button, edit and plus button stay at the top of the left strip; the
  // minimum's row is placed in UpdateUISize, since it follows the strip's bottom.
  FMaxLbl->setGeometry(5, 5, StripWidth - 10, 18);
  FMaxMinusBtn = StepButton(FLPanel, "FMaxMinusBtn", false);
  FMaxMinusBtn->move(4, 25);
  FMaxEdit = floatEdit(FLPanel, "FMaxEdit");
  FMaxEdit->move(30, 25);
  FMaxPlusBtn = StepButton(FLPanel, "FMaxPlusBtn", true);
  FMaxPlusBtn->move(72, 25);
  FMaxLbl->setBuddy(FMaxEdit);

  FProfLbl = new TVerticalLabel(FLPanel);
  FProfLbl->setObjectName(QStringLiteral("FProfLbl"));
  // The group makes the five profile buttons exclusive; its ids 0 to 4 are the profile indices.
  FProfGroup = new QButtonGroup(this);
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(FLPanel);
    b->setObjectName(QStringLiteral("FProfBtn%1").arg(i + 1));
    b->setText(QString::number(i + 1));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->resize(BtnSize, BtnSize);
    FProfGroup->addButton(b, i);
    connect(b, &QToolButton::clicked, this, [this, b] { ControlHandler(b); });
    FProfBtn[static_cast<std::size_t>(i)] = b;
  }
  FProfLbl->setBuddy(FProfBtn[0]);
  FProfSaveBtn = new QToolButton(FLPanel);
  FProfSaveBtn->setObjectName(QStringLiteral("FProfSaveBtn"));
  FProfSaveBtn->setIcon(QIcon(QStringLiteral(":/OSCP_Btn_Save")));
  FProfSaveBtn->setFocusPolicy(Qt::StrongFocus);
  FProfSaveBtn->resize(BtnSize, BtnSize);
  connect(FProfSaveBtn, &QToolButton::clicked, this, [this] { ControlHandler(FProfSaveBtn); });

  // Only created here: their positions depend on the panel's height and are set in UpdateUISize.
  FMinLbl = label(FLPanel, "FMinLbl");
  FMinMinusBtn = StepButton(FLPanel, "FMinMinusBtn", false);
  FMinEdit = floatEdit(FLPanel, "FMinEdit");
  FMinPlusBtn = StepButton(FLPanel, "FMinPlusBtn", true);
  FMinLbl->setBuddy(FMinEdit);

  // Bottom strip: offset with its scroll bar, period, amplification, options, zoom.
  const int row1 = 5;
  const int row2 = row1 + RowStep;
  const int row3 = row2 + RowStep;
  FOffsetLbl = label(FBPanel, "FOffsetLbl");
  FOffsetLbl->setGeometry(BLabelX, row1, BLabelW, BtnSize);
  FOffsetMinusBtn = StepButton(FBPanel, "FOffsetMinusBtn", false);
  FOffsetMinusBtn->move(BMinusX, row1);
  // The offset edit counts from 0 to OscOffsetEditMax; OscOffsetToEdit and OscOffsetFromEdit
  // convert between this scale and the profile's offset.
  FOffsetEdit = intEdit(FBPanel, "FOffsetEdit", 0, OscOffsetEditMax, BEditW);
  FOffsetEdit->move(BEditX, row1);
  FOffsetPlusBtn = StepButton(FBPanel, "FOffsetPlusBtn", true);
  FOffsetPlusBtn->move(BPlusX, row1);
  FOffsetLbl->setBuddy(FOffsetEdit);
  FOffsetSlb = new QScrollBar(Qt::Horizontal, FBPanel);
  FOffsetSlb->setObjectName(QStringLiteral("FOffsetSlb"));
  // The scroll bar has the same range as the offset edit, so either can take the other's value
  // unchanged.
  FOffsetSlb->setRange(0, OscOffsetEditMax);
  FOffsetSlb->setFocusPolicy(Qt::StrongFocus);
  connect(FOffsetSlb, &QScrollBar::valueChanged, this, [this] { ControlHandler(FOffsetSlb); });

  FPeriodLbl = label(FBPanel, "FPeriodLbl");
  FPeriodLbl->setGeometry(BLabelX, row2, BLabelW, BtnSize);
  FPeriodMinusBtn = StepButton(FBPanel, "FPeriodMinusBtn", false);
  FPeriodMinusBtn->move(BMinusX, row2);
  FPeriodEdit = intEdit(FBPanel, "FPeriodEdit", OscPeriodEditMin, OscPeriodEditMax, BEditW);
  // Starts at the lowest period without reporting a change.
  FPeriodEdit->SetLockValue(OscPeriodEditMin);
  FPeriodEdit->move(BEditX, row2);
  FPeriodPlusBtn = StepButton(FBPanel, "FPeriodPlusBtn", true);
  FPeriodPlusBtn->move(BPlusX, row2);
  FPeriodLbl->setBuddy(FPeriodEdit);

  FPowerLbl = label(FBPanel, "FPowerLbl");
  FPowerLbl->setGeometry(BLabelX, row3, BLabelW, BtnSize);
  FPowerMinusBtn = StepButton(FBPanel, "FPowerMinusBtn", false);
  FPowerMinusBtn->move(BMinusX, row3);
  FPowerCmb = new QComboBox(FBPanel);
  FPowerCmb->setObjectName(QStringLiteral("FPowerCmb"));
  FPowerCmb->setGeometry(BEditX, row3, BEditW, BtnSize);
  // ShowProfile clears and refills the list under FFilling, which raises this signal several
  // times; the guard keeps those calls from reaching ControlHandler.
  connect(FPowerCmb, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling)
      ControlHandler(FPowerCmb);
  });
  FPowerPlusBtn = StepButton(FBPanel, "FPowerPlusBtn", true);
  FPowerPlusBtn->move(BPlusX, row3);
  FPowerLbl->setBuddy(FPowerCmb);
  // A 10 by 10 widget right of the amplification's plus button; ColourPowerCircle makes it a round
  // spot in the colour of the DAC channel.
  FPowerShp = new QWidget(FBPanel);
  FPowerShp->setObjectName(QStringLiteral("FPowerShp"));
  FPowerShp->setGeometry(BPlusX + BtnSize + 4, row3 + 7, 10, 10);

  FAxisXDistChb = check("FAxisXDistChb");
  FAxisXDistChb->setGeometry(BOptX, row2, BOptW, BtnSize);
  FAxisXOffsetLbl = label(FBPanel, "FAxisXOffsetLbl");
  FAxisXOffsetLbl->setGeometry(BOptX, row3, BOptW - BAxisOffsetEditW - 4, BtnSize);
  // The distance axis offset goes from 0 to 100, which fits the uint8_t it is stored in.
  FAxisXOffsetEdit = intEdit(FBPanel, "FAxisXOffsetEdit", 0, 100, BAxisOffsetEditW);
  FAxisXOffsetEdit->move(BOptX + BOptW - BAxisOffsetEditW, row3);
  FAxisXOffsetLbl->setBuddy(FAxisXOffsetEdit);
  FPointerChb = check("FPointerChb");
  FPointerChb->setGeometry(BCheckX, row2, BCheckW, BtnSize);
  FMarkerChb = check("FMarkerChb");
  FMarkerChb->setGeometry(BCheckX, row3, BCheckW, BtnSize);

  FAccelBtn = new QToolButton(FBPanel);
  FAccelBtn->setObjectName(QStringLiteral("FAccelBtn"));
  FAccelBtn->setText(QStringLiteral("A"));
  FAccelBtn->setFocusPolicy(Qt::StrongFocus);
  // Sits in the bottom strip's left corner; UpdateUISize moves it down when the strip grows.
  FAccelBtn->setGeometry(5, StripHeight - 40, 35, 35);
  // The accelerometer button changes nothing here; it only calls the owner's callback, if one is
  // set.
  connect(FAccelBtn, &QToolButton::clicked, this, [this] {
    if (OnAccelBtnEvent)
      OnAccelBtnEvent(this);
  });

  FZoomGroup = new QButtonGroup(this);
  // The zoom factors are also the buttons' ids in the group, and ControlHandler reads them back as
  // FAxis.Zoom; x1 starts checked.
  const std::array<int, 3> zooms{1, 2, 4};
  for (std::size_t i = 0; i < zooms.size(); ++i) {
    auto* b = new QToolButton(FBPanel);
    b->setObjectName(QStringLiteral("FZoomBtn%1").arg(zooms[i]));
    b->setText(QStringLiteral("x%1").arg(zooms[i]));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->resize(30, BtnSize);
    FZoomGroup->addButton(b, zooms[i]);
    connect(b, &QToolButton::clicked, this, [this, b] { ControlHandler(b); });
    FZoomBtn[i] = b;
  }
  FZoomBtn[0]->setChecked(true);

  // The chart: look and series in drawing order.
  TPlotLook look;
  look.AxisLineWidth = 3;
  look.TickLength = 6;
  look.MinorTickLength = 3;
  look.TitlePointSize = 10;
  look.TitleAtAxisEnd = true;
  FChart->SetLook(look);
  FChart->SetAxisGrid(TPlotAxis::Top, false);
  // The top (distance) axis starts with factor 1; UpdateAxes sets its real factor and whether it
  // is shown.
  FChart->SetTopAxis(true, 1.0, 0.0);
  // A one-point series bound to the top axis; UpdateCalcData gives its point no y value, so it is
  // never drawn.
  FTopAxisSer = FChart->AddSeries(TPlotSeriesKind::Points, 1);
  FChart->SetSeriesAxis(FTopAxisSer, TPlotAxis::Top);
  FChart->SetPointShape(FTopAxisSer, TPlotPointShape::Diamond, 4);
  FChart->SetSeriesWidth(FTopAxisSer, 5);
  FChart->SetSeriesColor(FTopAxisSer, Qt::red);
  // The reference first: drawn under the live envelope.
  FRefSer = FChart->AddSeries(TPlotSeriesKind::Line, OscADCMax);
  FChart->SetSeriesVisible(FRefSer, false);
  FLineSer = FChart->AddSeries(TPlotSeriesKind::Line, OscADCMax);
  FChart->SetSeriesVisible(FLineSer, false);
  FAreaSer = FChart->AddSeries(TPlotSeriesKind::Area, OscADCMax);
  FChart->SetSeriesVisible(FAreaSer, false);
  FLine2Ser = FChart->AddSeries(TPlotSeriesKind::Line, OscADCMax);
  FChart->SetSeriesVisible(FLine2Ser, false);
  FOscOffsetSer = FChart->AddSeries(TPlotSeriesKind::Line, OscADCMax);
  FChart->SetSeriesVisible(FOscOffsetSer, false);
  FPointerLine = FChart->AddSeries(TPlotSeriesKind::Line, 2);
  // One handle series per DAC channel, each with two points, hidden until RebuildOverlay shows the
  // one being edited.
  for (int& h : FHandleSer) {
    h = FChart->AddSeries(TPlotSeriesKind::Points, 2);
    FChart->SetSeriesVisible(h, false);
  }
  // The three extra series for debug data, coloured green, blue and red in turn; the third also
  // shows its points as diamonds.
  const std::array<QColor, 3> extColors{QColor(0, 128, 0), QColor(0, 0, 255), QColor(255, 0, 0)};
  for (std::size_t i = 0; i < FLineExtSer.size(); ++i) {
    FLineExtSer[i] = FChart->AddSeries(TPlotSeriesKind::Line, OscADCMax);
    FChart->SetSeriesColor(FLineExtSer[i], extColors[i]);
  }
  FChart->SetPointShape(FLineExtSer[2], TPlotPointShape::Diamond, 4);
  FChart->SetLineMarks(FLineExtSer[2], true);
  // Every picture of the chart ends with AfterDraw, which paints everything that is not a series.
  FChart->SetOnAfterDraw([this](QPainter& p, const TPlotMapping& m) { AfterDraw(p, m); });
  FChart->SetOnMouse([this](const TPlotMouseEvent& e) { OnChartMouse(e); });

  // Tab order: left strip top to bottom, then the bottom strip row by row.
  QWidget* order[] = {
      FMaxMinusBtn, FMaxEdit,        FMaxPlusBtn,     FProfBtn[0],      FProfBtn[1],
      FProfBtn[2],  FProfBtn[3],     FProfBtn[4],     FProfSaveBtn,     FMinMinusBtn,
      FMinEdit,     FMinPlusBtn,     FOffsetMinusBtn, FOffsetEdit,      FOffsetPlusBtn,
      FOffsetSlb,   FPeriodMinusBtn, FPeriodEdit,     FPeriodPlusBtn,   FPowerMinusBtn,
      FPowerCmb,    FPowerPlusBtn,   FAxisXDistChb,   FAxisXOffsetEdit, FPointerChb,
      FMarkerChb,   FZoomBtn[0],     FZoomBtn[1],     FZoomBtn[2],      FAccelBtn};
  // Each pair links one control to the next, giving the order of the list.
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
}

// ---- Properties --------------------------------------------------------------------

void TOscPanel::SetOscSettings(const TOscGenSettings& value) {
  // The same settings again (a language change) leave the working copy as it is.
  const bool load = !(value == FOscStn);
  FOscStn = value;
  // Kept to tell afterwards whether loading changed the request values, the only case that reports
  // a change.
  const TOscControlData before = FOscProf.Ctr;
  if (load)
    LoadProfile();
  // The chosen profile decides the series' look (line or area, colours), not only the
  // control values.
  UpdateUI();
  // Through ControlDataChanged the owner hears of the new request values only when they differ
  // from the previous ones.
  if (FOscProf.Ctr != before)
    ControlDataChanged();
}

// Replaces the whole working profile and tells the owner which profile index it belongs to; the
// controls are not refreshed here, and callers run UpdateUI for that.
void TOscPanel::SetOscProf(const TOscProfile& value) {
  FOscProf = value;
  if (OnOscProfChange)
    OnOscProfChange(this, FOscStn.ProfIndex);
  Invalidate();
}

int TOscPanel::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TOscPanel::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  // The numeric edits keep their own language for number formatting, so each one is told the new
  // code.
  for (TEditNumBase* e : std::initializer_list<TEditNumBase*>{FMaxEdit, FMinEdit, FOffsetEdit,
                                                              FPeriodEdit, FAxisXOffsetEdit})
    e->SetLang(static_cast<std::uint32_t>(code));
  UpdateUI();
  // Texts of another language have other widths, and the options columns are sized to them.
  UpdateUISize();
}

// The maximum and minimum edits share the same limits, so either value can range over the whole
// span.
void TOscPanel::SetMaximum(double value) {
  FOscMax = value;
  FMaxEdit->SetMaxValue(value);
  FMinEdit->SetMaxValue(value);
}

void TOscPanel::SetMinimum(double value) {
  FOscMin = value;
  FMaxEdit->SetMinValue(value);
  FMinEdit->SetMinValue(value);
}

void TOscPanel::SetOscDACData(const TOscPowerDAC& value) {
  FOscDAC = value;
  // The circle shows the channel of the current entry as soon as the data arrive, not
  // only from the next change of the amplification.
  ColourPowerCircle();
  RebuildOverlay();
  Invalidate();
}

// ---- Profiles and refresh ----------------------------------------------------------

void TOscPanel::LoadProfile() {
  // An index outside the slots loads slot 0; FOscStn.ProfIndex itself keeps its value, so for -1
  // no profile button is checked afterwards.
  const int idx =
      FOscStn.ProfIndex >= 0 && FOscStn.ProfIndex < OscProfSlots ? FOscStn.ProfIndex : 0;
  SetOscProf(FOscStn.Prof[static_cast<std::size_t>(idx)]);
  // A profile loaded shows its record whole, from x1.
  FAxis.Zoom = 1;
  FZoomBtn[0]->setChecked(true);
}

// Copies the working profile into every control while FFilling keeps ControlHandler from writing
// back. Returns true when the stored amplification did not fit the current list and was replaced,
// so the caller can report the changed request.
bool TOscPanel::ShowProfile() {
  FFilling = true;
  FMaxEdit->SetLockValue(FOscProf.YMax);
  FMinEdit->SetLockValue(FOscProf.YMin);
  FOffsetEdit->SetLockValue(OscOffsetToEdit(FOscProf.Ctr.Offset));
  FOffsetSlb->setValue(FOffsetEdit->Value());
  FPeriodEdit->SetLockValue(FOscProf.Ctr.Period);

  // The list is rebuilt because its size follows FPowerCnt and its first entry follows the
  // language; the former index is set again first, and then the profile's value replaces it.
  const int previous = FPowerCmb->currentIndex();
  FPowerCmb->clear();
  FPowerCmb->addItem(QString::fromStdString(FLang.GetStr("STR_OSC_BP_POWER_AUTO")));
  // Entry 0 is automatic and entries 1 to FPowerCnt are the amplifications, so with FPowerCnt 3
  // the list has four entries and indices 0 to 3.
  for (int i = 1; i <= FPowerCnt; ++i)
    FPowerCmb->addItem(QString::number(i));
  FPowerCmb->setCurrentIndex(previous);
  const std::int32_t power = FOscProf.Ctr.Power;
  // OscPowerInList maps a value that the list cannot show to one it can; the profile is changed to
  // match what the combo box shows.
  FOscProf.Ctr.Power = OscPowerInList(FOscProf.Ctr.Power, FPowerCnt);
  FPowerCmb->setCurrentIndex(FOscProf.Ctr.Power);

  FAxisXDistChb->setChecked(FOscProf.AxisXDistEn);
  FAxisXOffsetEdit->SetLockValue(FOscProf.AxisXDistOffset);
  FPointerChb->setChecked(FOscProf.PointerEn);
  FMarkerChb->setChecked(FOscProf.MarkerEn);
  // Signals raised while filling have already been ignored, so the controls and FOscProf agree
  // from here on.
  FFilling = false;
  Invalidate();
  return FOscProf.Ctr.Power != power;
}

void TOscPanel::RefreshIndicatorFonts() {
  FSmallFont = font();
  FSmallFont.setPointSize(10);
  FIndLabelFont = font();
  FIndLabelFont.setPointSize(12);
  FIndValueFont = font();
  // A font size of 0 or less in the profile falls back to 12 points.
  FIndValueFont.setPointSize(FOscProf.IndFontSize > 0 ? FOscProf.IndFontSize : 12);
  FTestFont = font();
  FTestFont.setPointSize(16);
  FTestText = QString::fromStdString(FLang.GetStr("STR_OSC_IND_TEST"));
}

// Brings every text, control and series look into line with the language and the working profile,
// then refreshes the chart's ranges and axes through UpdateOsc. It writes nothing into the stored
// profiles.
void TOscPanel::UpdateUI() {
  auto t = [this](const char* id) { return QString::fromStdString(FLang.GetStr(id)); };
  FChart->setAccessibleName(t("STR_OSC_NAME"));
  FChart->SetAxisTitle(TPlotAxis::Left, t("STR_OSC_AXIS_Y_TITLE"));
  FMaxLbl->setText(t("STR_OSC_LP_MAX_LBL"));
  FMinLbl->setText(t("STR_OSC_LP_MIN_LBL"));
  FProfLbl->setText(t("STR_OSC_LP_PROF_LBL"));
  FOffsetLbl->setText(t("STR_OSC_BP_OFFSET_LBL"));
  FPeriodLbl->setText(t("STR_OSC_BP_PERIOD_LBL"));
  FPowerLbl->setText(t("STR_OSC_BP_POWER_LBL"));
  FAxisXDistChb->setText(t("STR_OSC_BP_X_CHB"));
  FAxisXOffsetLbl->setText(t("STR_OSC_BP_X_OFFSET_LBL"));
  FPointerChb->setText(t("STR_OSC_BP_POINTEREN_CHB"));
  FMarkerChb->setText(t("STR_OSC_BP_MARKEREN_CHB"));
  const QString save = t("STR_OSC_LP_SAVE_HINT");
  FProfSaveBtn->setToolTip(save);
  FProfSaveBtn->setAccessibleName(save);
  // The picture buttons are named after the field they step.
  const std::pair<QToolButton*, QLabel*> steps[] = {
      {FMaxMinusBtn, FMaxLbl},       {FMaxPlusBtn, FMaxLbl},        {FMinMinusBtn, FMinLbl},
      {FMinPlusBtn, FMinLbl},        {FOffsetMinusBtn, FOffsetLbl}, {FOffsetPlusBtn, FOffsetLbl},
      {FPeriodMinusBtn, FPeriodLbl}, {FPeriodPlusBtn, FPeriodLbl},  {FPowerMinusBtn, FPowerLbl},
      {FPowerPlusBtn, FPowerLbl}};
  // Each picture button gets the text of its row's label with " +" or " -", since the buttons
  // themselves show only an icon.
  for (const auto& [b, l] : steps) {
    const bool plus = b == FMaxPlusBtn || b == FMinPlusBtn || b == FOffsetPlusBtn ||
                      b == FPeriodPlusBtn || b == FPowerPlusBtn;
    b->setAccessibleName(l->text() + (plus ? QStringLiteral(" +") : QStringLiteral(" -")));
  }
  FOffsetSlb->setAccessibleName(FOffsetLbl->text());
  for (std::size_t i = 0; i < FProfBtn.size(); ++i)
    FProfBtn[i]->setAccessibleName(FProfLbl->text() + QLatin1Char(' ') + QString::number(i + 1));
  const int idx = FOscStn.ProfIndex;
  // The index check uses the five buttons, not OscProfSlots.
  if (idx >= 0 && idx < 5) {
    FProfBtn[static_cast<std::size_t>(idx)]->setChecked(true);
  } else {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is switched
    // off while all five are cleared.
    FProfGroup->setExclusive(false);
    for (QToolButton* b : FProfBtn)
      b->setChecked(false);
    FProfGroup->setExclusive(true);
  }
  // The controls show the working profile; only a profile button, new settings or Save
  // touch the stored ones.
  ShowProfile();

  // GType 0 draws the envelope as a line and GType 1 as an area; any other value leaves both
  // series as they were, and UpdateCalcData then draws no envelope.
  if (FOscProf.GType == 0) {
    FChart->SetSeriesVisible(FLineSer, true);
    FChart->SetSeriesVisible(FAreaSer, false);
    FChart->SetSeriesColor(FLineSer, ToQColor(FOscProf.LineColor));
    FChart->SetSeriesWidth(FLineSer, FOscProf.LineWidth);
  } else if (FOscProf.GType == 1) {
    FChart->SetSeriesVisible(FLineSer, false);
    FChart->SetSeriesVisible(FAreaSer, true);
    FChart->SetSeriesColor(FAreaSer, ToQColor(FOscProf.LineColor));
  }
  // The reference line is as wide as the live line.
  FChart->SetSeriesWidth(FRefSer, FOscProf.LineWidth);
  FChart->SetSeriesVisible(FLine2Ser, FOscProf.Line2En);
  FChart->SetSeriesColor(FLine2Ser, ToQColor(FOscProf.Line2Color));
  FChart->SetSeriesWidth(FLine2Ser, FOscProf.Line2Width);
  // The offset series is always hidden here; it takes the second line's colour and is 2 pixels
  // wider.
  FChart->SetSeriesVisible(FOscOffsetSer, false);
  FChart->SetSeriesColor(FOscOffsetSer, ToQColor(FOscProf.Line2Color));
  FChart->SetSeriesWidth(FOscOffsetSer, FOscProf.Line2Width + 2);

  // The look is read back and changed, so settings made in BuildControls, such as axis widths, are
  // kept.
  TPlotLook look = FChart->Look();
  look.Background = ToQColor(FOscProf.BackColor);
  look.AxisColor = ToQColor(FOscProf.AxesColor);
  look.GridColor = ToQColor(FOscProf.GridColor);
  FChart->SetLook(look);
  FChart->SetSeriesColor(FPointerLine, ToQColor(FOscProf.PointerColor));
  FChart->SetSeriesVisible(FPointerLine, FOscProf.PointerEn);

  // The overlay, the indicator fonts and the axes depend on the profile just shown, so they follow
  // it.
  ColourPowerCircle();
  RebuildOverlay();
  RefreshIndicatorFonts();
  UpdateOsc();
}

void TOscPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateUISize();
}

// Places every control whose position depends on the panel's size or on text widths, then the
// three areas: the left strip over the full height, the chart to its right, and the bottom strip
// under the chart.
void TOscPanel::UpdateUISize() {
  const int w = width();
  const int h = height();
  const int bw = std::max(0, w - StripWidth);

  // The bottom strip: the offset, period and amplification rows on the left; the options
  // in two columns as wide as their texts in the current language; the zoom buttons.
  // Wide enough, the options stand beside the rows and the zoom at the end of the offset
  // row; otherwise the strip grows, the options go below the rows (their second column
  // below the first when even that is too narrow) and the zoom stands above the
  // accelerometer button.
  const int row1 = 5, row2 = row1 + RowStep, row4 = row2 + 2 * RowStep;
  // The first options column must hold the distance check box and the offset label with its
  // 50-pixel edit; the second holds the wider of the two other check boxes.
  const int b1 = std::max(FAxisXDistChb->sizeHint().width(),
                          FAxisXOffsetLbl->sizeHint().width() + 4 + BAxisOffsetEditW);
  const int b2 = std::max(FPointerChb->sizeHint().width(), FMarkerChb->sizeHint().width());
  constexpr int ZoomW = 3 * 30 + 4, Gap = 10;
  const int slbX = BPlusX + BtnSize + 6;
  // With b1 150, b2 120 and bw 700, the options need 320 + 150 + 10 + 120 + 10 = 610 and the
  // offset row with the zoom needs 298 + 40 + 6 + 94 + 10 = 448, both within 700, so the layout is
  // wide.
  const bool wide = BOptX + b1 + Gap + b2 + Gap <= bw && slbX + 40 + 6 + ZoomW + Gap <= bw;
  int stripH = StripHeight;
  int optX = BOptX, optY = row2;
  int col2X = 0, col2Y = 0;
  if (wide) {
    col2X = optX + b1 + Gap;
    col2Y = optY;
  } else {
    // Narrow: the options start at the label column of a fourth row, and the strip grows by two
    // rows to 160.
    optX = BLabelX;
    optY = row4;
    stripH += 2 * RowStep;
    // The second column still fits beside the first when 45 + b1 + 10 + b2 + 5 is within bw;
    // otherwise it goes two rows lower and the strip grows to 220.
    if (optX + b1 + Gap + b2 + 5 <= bw) {
      col2X = optX + b1 + Gap;
      col2Y = optY;
    } else {
      col2X = optX;
      col2Y = optY + 2 * RowStep;
      stripH += 2 * RowStep;
    }
  }
  FAxisXDistChb->setGeometry(optX, optY, b1, BtnSize);
  FAxisXOffsetLbl->setGeometry(optX, optY + RowStep, b1 - BAxisOffsetEditW - 4, BtnSize);
  FAxisXOffsetEdit->move(optX + b1 - BAxisOffsetEditW, optY + RowStep);
  FPointerChb->setGeometry(col2X, col2Y, b2, BtnSize);
  FMarkerChb->setGeometry(col2X, col2Y + RowStep, b2, BtnSize);
  FAccelBtn->move(5, stripH - 40);

  FLPanel->setGeometry(0, 0, StripWidth, h);
  // A panel lower than the strip gives the chart a height of 0 rather than a negative one.
  FChart->setGeometry(StripWidth, 0, bw, std::max(0, h - stripH));
  FBPanel->setGeometry(StripWidth, std::max(0, h - stripH), bw, stripH);

  // The minimum's row stays 50 pixels above the bottom, with its label 20 pixels above the row.
  FMinLbl->setGeometry(5, h - 50 - 20, StripWidth - 10, 18);
  FMinMinusBtn->move(4, h - 50);
  FMinEdit->move(30, h - 50);
  FMinPlusBtn->move(72, h - 50);

  const int mid = h / 2;
  const QSize lbl = FProfLbl->sizeHint();
  FProfLbl->setGeometry(8, mid - lbl.height() / 2, lbl.width(), lbl.height());
  const int x = 40;
  // Button 3 is the middle of the five: with a middle of 200 it stands at y 174, the others 30
  // pixels apart from 114 to 234, and the save button below them at 264.
  const int y3 = mid - 2 - BtnSize; // "3" ends 2 pixels above the middle
  for (int i = 0; i < 5; ++i)
    FProfBtn[static_cast<std::size_t>(i)]->move(x, y3 + (i - 2) * RowStep);
  FProfSaveBtn->move(x, y3 + 3 * RowStep);

  if (wide) {
    const int zoomX = bw - Gap - ZoomW;
    // The scroll bar fills the room between the plus button and the zoom buttons, but is never
    // narrower than 20 pixels.
    FOffsetSlb->setGeometry(slbX, row1 + 3, std::max(20, zoomX - 6 - slbX), 18);
    for (int i = 0; i < 3; ++i)
      FZoomBtn[static_cast<std::size_t>(i)]->move(zoomX + i * 32, row1);
  } else {
    // Narrow: the zoom buttons stand one above another at the strip's left, and the scroll bar
    // reaches almost to the strip's right edge.
    FOffsetSlb->setGeometry(slbX, row1 + 3, std::max(20, bw - Gap - slbX), 18);
    for (int i = 0; i < 3; ++i)
      FZoomBtn[static_cast<std::size_t>(i)]->move(8, row1 + i * (BtnSize + 4));
  }
  // The handles sit at the plot's pixel edges, which move with the size.
  PlaceHandles();
  Invalidate();
}

// Sets the time range from the working request values and zoom, and the distance axis as the same
// samples scaled by X2K / XK. An XK of 0 gives the distance axis a factor of 0.
void TOscPanel::UpdateAxes() {
  const TOscSpan t = FAxis.TimeSpan(FOscProf.Ctr);
  FChart->SetXRange(t.Min, t.Max);
  // The distance axis spans the same samples with X2K in place of XK.
  const double factor = FAxis.XK != 0 ? FAxis.X2K / FAxis.XK : 0.0;
  FChart->SetTopAxis(FOscProf.AxisXDistEn, factor, 0.0);
  FChart->SetTopAxisPosition(FOscProf.AxisXDistOffset);
  // The reference is rebuilt only when the time range has really changed.
  UpdateReference(false);
  Invalidate();
}

void TOscPanel::SetReference(const TOscReference& ref) {
  FRef = ref;
  // A new reference is always rebuilt, even when the range is the same.
  UpdateReference(true);
}

void TOscPanel::SetReferenceColor(TColor color) {
  FChart->SetSeriesColor(FRefSer, ToQColor(color));
  Invalidate();
}

// Rebuilds the reference line for the chart's current time range; without force it returns when
// the range equals FRefSpan, the one it was last built for.
void TOscPanel::UpdateReference(bool force) {
  const TOscSpan span{FChart->XMin(), FChart->XMax()};
  if (!force && span == FRefSpan)
    return;
  FRefSpan = span;
  // An empty reference is hidden, but its series is still replaced, by whatever points
  // OscReferencePoints returns for it.
  FChart->SetSeriesVisible(FRefSer, !FRef.Empty());
  FChart->SetSeriesWidth(FRefSer, FOscProf.LineWidth);
  const std::vector<TOscPoint> pts = OscReferencePoints(FRef, span, FAxis.XK);
  // Points beyond the scratch buffers' size are dropped.
  const std::size_t n = std::min(pts.size(), FXs.size());
  for (std::size_t i = 0; i < n; ++i) {
    FXs[i] = pts[i].X;
    FYs[i] = pts[i].Y;
  }
  FChart->Replace(FRefSer, std::span(FXs.data(), n), std::span(FYs.data(), n));
  Invalidate();
}

// Applies the axis titles, the vertical range and the pointer settings of the working profile,
// then the time axes through UpdateAxes.
void TOscPanel::UpdateOsc() {
  FChart->SetAxisTitle(TPlotAxis::Top,
                       QString::fromStdString(FLang.GetStr("STR_OSC_AXIS_X1_TITLE")));
  FChart->SetAxisTitle(TPlotAxis::Bottom,
                       QString::fromStdString(FLang.GetStr("STR_OSC_AXIS_X0_TITLE")));
  FChart->SetYRange(FOscProf.YMin, FOscProf.YMax);
  FChart->SetSeriesVisible(FPointerLine, FOscProf.PointerEn);
  FChart->SetSeriesWidth(FPointerLine, FOscProf.PointerWidth);
  UpdateAxes();
}

// ---- Controls ------------------------------------------------------------------------

void TOscPanel::ControlHandler(QObject* Sender) {
  if (FFilling)
    return;
  for (int i = 0; i < 5; ++i) {
    // A profile button loads the stored profile into the working copy, shows it, and reports its
    // request values.
    if (Sender == FProfBtn[static_cast<std::size_t>(i)]) {
      FOscStn.ProfIndex = i;
      LoadProfile();
      UpdateUI();
      ControlDataChanged();
      return;
    }
  }
  // Save stores the working copy into the current slot when the index is valid; the owner's save
  // callback runs in either case.
  if (Sender == FProfSaveBtn) {
    if (FOscStn.ProfIndex >= 0 && FOscStn.ProfIndex < OscProfSlots)
      FOscStn.Prof[static_cast<std::size_t>(FOscStn.ProfIndex)] = FOscProf;
    if (OnOscProfSaveEvent)
      OnOscProfSaveEvent(this);
  } else if (Sender == FMaxPlusBtn || Sender == FMaxMinusBtn) {
    // The step buttons change only the edit's value; FOscProf.YMax is written in the FMaxEdit
    // branch.
    FMaxEdit->SetValue(FMaxEdit->Value() + (Sender == FMaxPlusBtn ? 1 : -1));
    UpdateOsc();
  } else if (Sender == FMinPlusBtn || Sender == FMinMinusBtn) {
    FMinEdit->SetValue(FMinEdit->Value() + (Sender == FMinPlusBtn ? 1 : -1));
    UpdateOsc();
  } else if (Sender == FMaxEdit) {
    // OscMaxLimit may correct the new maximum against the stored minimum and the previous maximum;
    // a corrected value is written back without a change event, and the profile then takes what
    // the edit shows.
    const double v = OscMaxLimit(FMaxEdit->Value(), FOscProf.YMin, FOscProf.YMax);
    if (v != FMaxEdit->Value())
      FMaxEdit->SetLockValue(v);
    FOscProf.YMax = FMaxEdit->Value();
    UpdateOsc();
  } else if (Sender == FMinEdit) {
    const double v = OscMinLimit(FMinEdit->Value(), FOscProf.YMax, FOscProf.YMin);
    if (v != FMinEdit->Value())
      FMinEdit->SetLockValue(v);
    FOscProf.YMin = FMinEdit->Value();
    UpdateOsc();
  } else if (Sender == FOffsetPlusBtn || Sender == FOffsetMinusBtn) {
    // This branch steps only the edit's value; the profile's offset is written in the branch for
    // FOffsetEdit.
    FOffsetEdit->SetValue(FOffsetEdit->Value() + (Sender == FOffsetPlusBtn ? 1 : -1));
  } else if (Sender == FOffsetEdit || Sender == FOffsetSlb) {
    if (Sender == FOffsetSlb)
      FOffsetEdit->SetLockValue(FOffsetSlb->value());
    // FFilling keeps the scroll bar's own valueChanged from reaching this method again.
    FFilling = true;
    FOffsetSlb->setValue(FOffsetEdit->Value());
    FFilling = false;
    // The profile keeps the offset in its own units, converted from the edit's scale.
    FOscProf.Ctr.Offset = OscOffsetFromEdit(FOffsetEdit->Value());
    UpdateOsc();
    ControlDataChanged();
  } else if (Sender == FPeriodPlusBtn || Sender == FPeriodMinusBtn) {
    FPeriodEdit->SetValue(FPeriodEdit->Value() + (Sender == FPeriodPlusBtn ? 1 : -1));
  } else if (Sender == FPeriodEdit) {
    FOscProf.Ctr.Period = FPeriodEdit->Value();
    UpdateOsc();
    ControlDataChanged();
  } else if (Sender == FPowerMinusBtn || Sender == FPowerPlusBtn || Sender == FPowerCmb) {
    // The combo box index is the amplification: 0 for automatic, 1 to FPowerCnt for the others;
    // the buttons step it by one and stop at either end.
    const int i = FPowerCmb->currentIndex();
    // The step is made under FFilling, so the combo box's signal does not run this branch a second
    // time.
    FFilling = true;
    if (Sender == FPowerMinusBtn && i > 0)
      FPowerCmb->setCurrentIndex(i - 1);
    if (Sender == FPowerPlusBtn && i < FPowerCmb->count() - 1)
      FPowerCmb->setCurrentIndex(i + 1);
    FFilling = false;
    FOscProf.Ctr.Power = FPowerCmb->currentIndex();
    // PowerSync is called here and once more from ControlDataChanged.
    PowerSync(FOscProf.Ctr.Power);
    ControlDataChanged();
  } else if (Sender == FAxisXDistChb) {
    FOscProf.AxisXDistEn = FAxisXDistChb->isChecked();
    UpdateOsc();
  } else if (Sender == FAxisXOffsetEdit) {
    // The edit's range of 0 to 100 fits this byte.
    FOscProf.AxisXDistOffset = static_cast<std::uint8_t>(FAxisXOffsetEdit->Value());
    UpdateOsc();
  } else if (Sender == FPointerChb) {
    FOscProf.PointerEn = FPointerChb->isChecked();
    UpdateOsc();
  } else if (Sender == FMarkerChb) {
    FOscProf.MarkerEn = FMarkerChb->isChecked();
    UpdateOsc();
  } else if (auto* b = qobject_cast<QAbstractButton*>(Sender); b && FZoomGroup->id(b) > 0) {
    FAxis.Zoom = FZoomGroup->id(b);
    UpdateOsc();
    Invalidate();
    PlaceHandles();
  }
}

// Runs after each change of the request values: recolours the circle and syncs the DAC entry
// through PowerSync, moves the handles, and then tells the owner through OnChangeControlData.
void TOscPanel::ControlDataChanged() {
  Invalidate();
  PowerSync(FOscProf.Ctr.Power);
  PlaceHandles();
  if (OnChangeControlData)
    OnChangeControlData(this);
}

void TOscPanel::SetOscCtrlParam(const TOscControlData& CtrlData) {
  // The working copy only: a DAC test, a calculation or a playback takes the stream over
  // for a while, and the profiles change only by Save.
  FOscProf.Ctr = CtrlData;
  ShowProfile();
  UpdateOsc();
}

// The amplification list is rebuilt for the new count by ShowProfile.
void TOscPanel::UpdatePowerList(int Count) {
  FPowerCnt = Count;
  // An amplification beyond the new list falls back to automatic: the stream is asked
  // with what the display shows.
  if (ShowProfile())
    ControlDataChanged();
}

// ---- Frames ----------------------------------------------------------------------------

void TOscPanel::UpdateCalcData(const TOscCalcData& Data) {
  // The top axis's point only keeps that axis in use; with no level it is never drawn.
  // The envelope lies where its frames were taken: at the values of their request.
  FEnvCtr = Data.Ctr;
  // Offset 10, Period 20 and X2K 2 put the point at (10 * 0.5 + 20) * 2 = 50.
  const double tx[] = {(FEnvCtr.Offset * 0.5 + FEnvCtr.Period) * FAxis.X2K};
  // A NaN y gives the point no level; only its x counts.
  const double ty[] = {std::numeric_limits<double>::quiet_NaN()};
  FChart->Replace(FTopAxisSer, tx, ty);
  // Series 0 stands for no envelope series, when GType is neither 0 nor 1.
  const int s = FOscProf.GType == 0 ? FLineSer : (FOscProf.GType == 1 ? FAreaSer : 0);
  if (s == 0)
    return;
  const TADCAverMax& a = Data.ADCAverMax;
  // A negative size gives an empty envelope, and a size above MaxSamples is cut to MaxSamples.
  const std::size_t n = static_cast<std::size_t>(std::clamp<std::int32_t>(a.Size, 0, MaxSamples));
  for (std::size_t i = 0; i < n; ++i) {
    // The envelope points are built with the request values stored with the data, not the
    // controls' current ones.
    const TOscPoint pt = OscEnvelopePoint(FEnvCtr, a, static_cast<std::int32_t>(i), FAxis.XK);
    FXs[i] = pt.X;
    FYs[i] = pt.Y;
  }
  FChart->Replace(s, std::span(FXs.data(), n), std::span(FYs.data(), n));
  Invalidate();
}

// Takes one measurement frame: speed, conversion values, sample count and request values, the raw
// second line when enabled, and the pointer line at the frame's echo time.
void TOscPanel::UpdateOscData(const TOscMeasData& Data) {
  // The axes take the new speed first and the frame's sample count after them, so a
  // change of the record length shows from the next frame on.
  FAxis.X2K = Data.Conv.Speed;
  UpdateAxes();
  FConvData = Data.Conv;
  FAxis.SizePnt = Data.ADC.Size;
  FFrameCtr = Data.Request.Ctr;

  // The second line is cleared on every frame and refilled only while it is enabled, so switching
  // it off leaves no stale frame.
  FChart->Clear(FLine2Ser);
  if (FOscProf.Line2En)
    ReplaceRaw(FLine2Ser, Data);
  // The echo time is scaled by XK, the same scale as the time axis.
  const double t = static_cast<double>(FConvData.Time) * FAxis.XK;
  const double px[] = {t, t};
  // Two points at one x from the top to the bottom of the vertical range draw the pointer as a
  // vertical line.
  const double py[] = {FChart->YMax(), FChart->YMin()};
  FChart->Replace(FPointerLine, px, py);
  Invalidate();
}

// Fills the given series with the frame's raw samples, converted with the frame's own request
// values and FOscADCOffset; the count is clamped as for the envelope.
void TOscPanel::ReplaceRaw(int series, const TOscMeasData& Data) {
  const std::size_t n =
      static_cast<std::size_t>(std::clamp<std::int32_t>(Data.ADC.Size, 0, MaxSamples));
  for (std::size_t i = 0; i < n; ++i) {
    const TOscPoint pt =
        OscRawPoint(Data.Request.Ctr, Data, static_cast<std::int32_t>(i), FOscADCOffset, FAxis.XK);
    FXs[i] = pt.X;
    FYs[i] = pt.Y;
  }
  FChart->Replace(series, std::span(FXs.data(), n), std::span(FYs.data(), n));
}

void TOscPanel::UpdateOscOffsetData(const TOscMeasData& Data) {
  ReplaceRaw(FOscOffsetSer, Data);
  Invalidate();
}

// Debug data are taken only while FDebugEn is set. Index 9 carries low-level markers, of which
// only the y values are kept and drawn by AfterDraw as horizontal lines; indices 0 to 2 replace
// the matching extra series; any other index is ignored without a repaint.
void TOscPanel::UpdateExtData(int Index, const TGraphOsc& Data) {
  if (!FDebugEn)
    return;
  const std::size_t n =
      static_cast<std::size_t>(std::clamp<std::int32_t>(Data.Size, 0, MaxSamples));
  // The marker list is rebuilt whole on each call, so an empty graph removes all these markers.
  if (Index == 9) {
    FMarkerExtHSer.clear();
    for (std::size_t j = 0; j < n; ++j)
      FMarkerExtHSer.push_back(OscGraphPoint(Data, static_cast<std::int32_t>(j), FAxis.XK).Y);
  } else if (Index >= 0 && Index <= 2) {
    for (std::size_t j = 0; j < n; ++j) {
      const TOscPoint pt = OscGraphPoint(Data, static_cast<std::int32_t>(j), FAxis.XK);
      FXs[j] = pt.X;
      FYs[j] = pt.Y;
    }
    FChart->Replace(FLineExtSer[static_cast<std::size_t>(Index)], std::span(FXs.data(), n),
                    std::span(FYs.data(), n));
  } else {
    return;
  }
  Invalidate();
}

void TOscPanel::UpdateIndic(const TConvDataEn& IndicEn) {
  // The enabled indicators are kept in the working profile; PaintIndicators reads them on the next
  // picture.
  FOscProf.MeasInd = IndicEn;
  Invalidate();
}

// Shows a test box with the given amplification inside the plot until TestIndOff.
void TOscPanel::TestIndOn(int Power) {
  FTestIndEn = true;
  FTestIndPower = Power;
  Invalidate();
}

void TOscPanel::TestIndOff() {
  FTestIndEn = false;
  Invalidate();
}

// ---- DAC overlay ---------------------------------------------------------------------

void TOscPanel::ColourPowerCircle() {
  // The colour follows the channel of the current DAC entry; the 5-pixel radius on a 10 by 10
  // widget makes the spot round.
  const QColor c = ToQColor(DACPowerCircleColor(DACCurrentTarget(FOscDAC).Channel));
  FPowerShp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black; "
                                          "border-radius: 5px;")
                               .arg(c.name()));
}

// Recolours the power circle in every case; with PowerCurSyncEn set, DACSyncEntry also chooses the
// DAC entry for amplification a, the overlay is rebuilt for it and the owner is told of the
// changed DAC data.
void TOscPanel::PowerSync(int a) {
  ColourPowerCircle();
  if (!FOscDAC.Param.PowerCurSyncEn)
    return;
  FOscDAC.Param.PowerIndCur = DACSyncEntry(a, FOscDAC.Data.PowerInd, FOscDAC.Param.PowerIndCur);
  RebuildOverlay();
  if (OnChangeOscDACData)
    OnChangeOscDACData(this);
}

// Series id of a DAC curve by channel (1 or 2), old or current data, and ordinal within the
// channel; 0 when any of them is out of range.
int TOscPanel::DACCurveSeries(int channel, bool old, int r) const {
  if (channel < 1 || channel > 2)
    return 0;
  const std::vector<int>& g =
      (old ? FDACOldSer : FDACCurSer)[static_cast<std::size_t>(channel - 1)];
  return r >= 0 && r < static_cast<int>(g.size()) ? g[static_cast<std::size_t>(r)] : 0;
}

int TOscPanel::CurrentCurveSeries() const {
  const TDACEditTarget t = DACCurrentTarget(FOscDAC);
  return t.Valid() ? DACCurveSeries(t.Channel, false, t.Ordinal) : 0;
}

// Makes the chart's overlay series match FOscDAC: per channel one old and one current curve for
// each entry, with their points, colours, widths and visibility, then the level values and the
// handles. Series groups are recreated only when the number of entries of a channel has changed,
// so series ids stay the same from one call to the next otherwise.
void TOscPanel::RebuildOverlay() {
  FEditModeEn = FOscDAC.Param.GrEditEn;
  // In edit mode the chart shows the normal pointer instead of the blank one used with the
  // crosshair.
  if (FEditModeEn)
    FChart->unsetCursor();
  const TPowerInd& ind = FOscDAC.Data.PowerInd;
  const TDACChannelCounts counts = DACChannelCounts(ind);
  const int psize = FNoiseStn.EditPSize;
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::vector<int>* g : {&FDACOldSer[c], &FDACCurSer[c]}) {
      // A group of the right size is reused; otherwise all its series are removed and as many new
      // ones are added as the channel has entries.
      if (static_cast<int>(g->size()) == counts.Count[c])
        continue;
      for (int id : *g)
        FChart->RemoveSeries(id);
      g->clear();
      for (int r = 0; r < counts.Count[c]; ++r) {
        const int id = FChart->AddSeries(TPlotSeriesKind::Line, DACPointsMax);
        if (g == &FDACCurSer[c])
          FChart->SetPointShape(id, TPlotPointShape::Circle, psize);
        g->push_back(id);
      }
    }
  }
  // No more entries are read than PowerIndMax.
  const int n = std::min<int>(ind.Count, static_cast<int>(PowerIndMax));
  for (int i = 0; i < n; ++i) {
    const int c = PowerIndChannel(ind, i);
    const int b = PowerIndCharact(ind, i);
    const int r = PowerIndOrdinal(ind, i);
    const TOscDACChannel& ch = FOscDAC.Data.OscDAC[c - 1];
    // Each entry is drawn twice, from the old and from the current data, into its two series.
    for (const bool old : {true, false}) {
      const TDACPData& d = old ? ch.Old : ch.Cur;
      const int id = DACCurveSeries(c, old, r);
      std::array<double, DACPointsMax> xs{};
      std::array<double, DACPointsMax> ys{};
      std::size_t m = 0;
      // Only the points that DACCharactPoint yields for the entry's characteristic are kept,
      // packed from index 0, so m can be smaller than PointsCount.
      for (int j = 0; j < d.PointsCount; ++j)
        if (const auto pt = DACCharactPoint(d, b, j)) {
          xs[m] = pt->X;
          ys[m++] = pt->Y;
        }
      FChart->Replace(id, std::span(xs.data(), m), std::span(ys.data(), m));
      FChart->SetSeriesColor(id, ToQColor(old ? FNoiseStn.PrevColor : FNoiseStn.NewColor));
      FChart->SetSeriesWidth(id, old ? FNoiseStn.PrevWidth : FNoiseStn.NewWidth);
      FChart->SetSeriesVisible(id, old ? FOscDAC.Param.OldGrEn[i] : FOscDAC.Param.CurGrEn[i]);
      if (!old) {
        FChart->SetLineMarks(id, false);
        FChart->SetPointShape(id, TPlotPointShape::Circle, psize);
      }
    }
  }
  // The level values of both channels are stored as signal values for PaintLevelLines; all handles
  // are hidden here and only the edited one is shown again below.
  for (std::size_t c = 0; c < 2; ++c) {
    for (const bool old : {true, false}) {
      const TDACPData& d = old ? FOscDAC.Data.OscDAC[c].Old : FOscDAC.Data.OscDAC[c].Cur;
      std::vector<double>& levels = (old ? FDACOldLevels : FDACCurLevels)[c];
      levels.clear();
      for (int j = 0; j < std::min<int>(d.PointsCount, DACPointsMax); ++j)
        levels.push_back(OscCountsToSignal(d.Points_Y[j]));
    }
    FChart->SetSeriesVisible(FHandleSer[c], false);
  }
  const TDACEditTarget t = DACCurrentTarget(FOscDAC);
  // Only the current curve of the edited entry shows its point marks and is drawn 2 pixels wider;
  // its channel's handles are shown when CurHorGrEn is set.
  if (FOscDAC.Param.GrEditEn && t.Valid()) {
    if (const int id = DACCurveSeries(t.Channel, false, t.Ordinal)) {
      FChart->SetLineMarks(id, true);
      FChart->SetSeriesWidth(id, FNoiseStn.NewWidth + 2);
      FChart->SetSeriesVisible(FHandleSer[static_cast<std::size_t>(t.Channel - 1)],
                               FOscDAC.Param.CurHorGrEn);
    }
  }
  for (int h : FHandleSer) {
    FChart->SetPointShape(h, TPlotPointShape::Triangle, psize);
    FChart->SetSeriesColor(h, ToQColor(FNoiseStn.NewColor));
  }
  PlaceHandles();
  Invalidate();
}

// Gives each visible handle series its two points from the time range, the plot's pixel edges, the
// point size and the channel's current low level; hidden handles keep their points.
void TOscPanel::PlaceHandles() {
  const TPlotMapping& m = FChart->Mapping();
  for (std::size_t c = 0; c < 2; ++c) {
    if (!FChart->SeriesVisible(FHandleSer[c]))
      continue;
    const auto pts =
        OscHandlePoints({FChart->XMin(), FChart->XMax()}, m.BottomAxis.PixMin, m.BottomAxis.PixMax,
                        FNoiseStn.EditPSize, DACLowLevelSignal(FOscDAC.Data.OscDAC[c].Cur));
    const double xs[] = {pts[0].X, pts[1].X};
    const double ys[] = {pts[0].Y, pts[1].Y};
    FChart->Replace(FHandleSer[c], xs, ys);
  }
  Invalidate();
}

// Draws horizontal lines at the stored DAC levels across the whole time range, old levels first;
// channel 1 is dashed and channel 2 dotted. Levels outside the vertical range are skipped.
void TOscPanel::PaintLevelLines(QPainter& p, const TPlotMapping& m) {
  const double x0 = m.XToPixel(FChart->XMin());
  const double x1 = m.XToPixel(FChart->XMax());
  for (const bool old : {true, false}) {
    for (int c = 1; c <= 2; ++c) {
      if (!DACLevelLinesShown(FOscDAC, c, old))
        continue;
      const QColor colour = ToQColor(old ? FNoiseStn.PrevColor : FNoiseStn.NewColor);
      for (double y : (old ? FDACOldLevels : FDACCurLevels)[static_cast<std::size_t>(c - 1)]) {
        if (OscInSpan(y, {FChart->YMin(), FChart->YMax()}))
          FillHLine(p, x0, x1, m.YToPixel(y), FNoiseStn.HorWidth, colour,
                    c == 1 ? TRule::Dash : TRule::Dot);
      }
    }
  }
}

// Starts a drag on the current DAC entry: finds the curve point or handle under the cursor and
// lets DACPressStart decide what moves. The results stay in the FEditMode fields until
// DACMouseRelease.
void TOscPanel::DACMousePress(const TPlotMouseEvent& e) {
  const TDACEditTarget t = DACCurrentTarget(FOscDAC);
  if (!t.Valid())
    return;
  FEditModeDACInd = t.Channel - 1;
  // The hit radius is the point size, at least 4, plus 2: a point size of 3 gives 6 pixels.
  const double radius = std::max<int>(FNoiseStn.EditPSize, 4) + 2;
  const int curve = DACCurveSeries(t.Channel, false, t.Ordinal);
  int hitPoint = -1;
  // A curve point counts only when the curve is shown and the entry may be edited; otherwise
  // hitPoint stays -1.
  if (curve != 0 && FChart->SeriesVisible(curve) && DACTargetEditable(FOscDAC, t))
    hitPoint = FChart->HitTest(curve, e.Pixel, radius);
  const int handles = FHandleSer[static_cast<std::size_t>(FEditModeDACInd)];
  const int hitHandle =
      FChart->SeriesVisible(handles) ? FChart->HitTest(handles, e.Pixel, radius) : -1;
  std::array<double, DACPointsMax> xs{};
  const int count = curve != 0 ? static_cast<int>(std::min(FChart->Count(curve), DACPointsMax)) : 0;
  for (int i = 0; i < count; ++i)
    xs[static_cast<std::size_t>(i)] = FChart->X(curve, static_cast<std::size_t>(i));
  const TDACDragStart s =
      DACPressStart(xs.data(), count, hitPoint, hitHandle, e.Button == Qt::RightButton);
  FEditModeInd = s.PointIndex;
  FEditModeHorInd = s.HandleIndex;
  FEditModeAllShiftEn = s.AllShift;
  FEditModeAllShiftDLimL = s.LimL;
  FEditModeAllShiftDLimR = s.LimR;
}

// Moves what the press chose: a single curve point, the whole curve, or a handle's level. Curve
// points move only along x, clamped by DACSinglePointLimits or DACAllShiftLimits; a handle moves
// only along y.
void TOscPanel::DACMouseMove(const TPlotMouseEvent& e) {
  const TDACEditTarget t = DACCurrentTarget(FOscDAC);
  if (!DACTargetEditable(FOscDAC, t))
    return;
  const TOscSpan axis{FChart->XMin(), FChart->XMax()};
  const int k = FEditModeInd;
  const int curve = DACCurveSeries(t.Channel, false, t.Ordinal);
  // A non-finite x from the mouse event leaves the curve as it is.
  if (k >= 0 && curve != 0 && std::isfinite(e.X)) {
    const int count = static_cast<int>(std::min(FChart->Count(curve), DACPointsMax));
    if (k < count) {
      std::array<double, DACPointsMax> xs{};
      for (int i = 0; i < count; ++i)
        xs[static_cast<std::size_t>(i)] = FChart->X(curve, static_cast<std::size_t>(i));
      const TDACPData& cur = FOscDAC.Data.OscDAC[t.Channel - 1].Cur;
      const double tmax = DACPointTimeMax(cur.Data_X[t.Charact].Step);
      if (FEditModeAllShiftEn) {
        const TDACLimits l =
            DACAllShiftLimits(k, count, FEditModeAllShiftDLimL, FEditModeAllShiftDLimR, axis, tmax);
        // The whole curve moves by the dragged point's clamped offset: dragging point 2 from 40 to
        // 45 adds 5 to every point's x.
        const double d = l.Clamp(e.X) - xs[static_cast<std::size_t>(k)];
        for (int i = 0; i < count; ++i)
          FChart->SetPoint(curve, static_cast<std::size_t>(i), xs[static_cast<std::size_t>(i)] + d,
                           FChart->Y(curve, static_cast<std::size_t>(i)));
      } else {
        const TDACLimits l = DACSinglePointLimits(xs.data(), count, k, axis, tmax);
        FChart->SetPoint(curve, static_cast<std::size_t>(k), l.Clamp(e.X),
                         FChart->Y(curve, static_cast<std::size_t>(k)));
      }
    }
  }
  const int handles = FHandleSer[static_cast<std::size_t>(FEditModeDACInd)];
  const int h = FEditModeHorInd;
  if (h >= 0 && static_cast<std::size_t>(h) < FChart->Count(handles))
    FChart->SetPoint(handles, static_cast<std::size_t>(h),
                     FChart->X(handles, static_cast<std::size_t>(h)), DACHandleLevel(e.Y));
}

// Ends a drag: the curve's times or the handle's level are written into the current DAC data, the
// overlay is rebuilt from those data, and the owner is told. Both drag indices are reset whether
// or not anything was stored.
void TOscPanel::DACMouseRelease() {
  const TDACEditTarget t = DACCurrentTarget(FOscDAC);
  if (!t.Valid()) {
    FEditModeInd = FEditModeHorInd = -1;
    return;
  }
  TDACPData& cur = FOscDAC.Data.OscDAC[t.Channel - 1].Cur;
  if (FEditModeInd >= 0) {
    const int curve = DACCurveSeries(t.Channel, false, t.Ordinal);
    const int count =
        curve != 0 ? static_cast<int>(std::min(FChart->Count(curve), DACPointsMax)) : 0;
    std::array<double, DACPointsMax> xs{};
    for (int i = 0; i < count; ++i)
      xs[static_cast<std::size_t>(i)] = FChart->X(curve, static_cast<std::size_t>(i));
    // An index of -1 stores the times of all points, as a shift of the whole curve moved them all;
    // otherwise only the dragged point's time is stored.
    DACStoreTimes(cur, t.Charact, xs.data(), count, FEditModeAllShiftEn ? -1 : FEditModeInd);
    // The index is reset before RebuildOverlay, so the rebuilt overlay does not see a drag in
    // progress.
    FEditModeInd = -1;
    RebuildOverlay();
    if (OnChangeOscDACData)
      OnChangeOscDACData(this);
  }
  if (FEditModeHorInd >= 0) {
    const int handles = FHandleSer[static_cast<std::size_t>(t.Channel - 1)];
    const std::size_t h = static_cast<std::size_t>(FEditModeHorInd);
    FEditModeHorInd = -1;
    if (h < FChart->Count(handles)) {
      DACStoreLowLevel(cur, FChart->Y(handles, h));
      RebuildOverlay();
      if (OnChangeOscDACData)
        OnChangeOscDACData(this);
    }
  }
}

// ---- Mouse and after-draw painting ---------------------------------------------------

void TOscPanel::SetCursorPixel(QPointF pixel, bool overChart) {
  FCursorPixel = pixel;
  FCursorOver = overChart;
  Invalidate();
}

// Dispatches the chart's mouse events: the crosshair position for AfterDraw, DAC editing in edit
// mode, and markers when they are enabled. Every event ends with a repaint request.
void TOscPanel::OnChartMouse(const TPlotMouseEvent& e) {
  switch (e.Kind) {
  case TPlotMouseKind::Enter:
    FCursorOver = true;
    // Outside edit mode the system pointer is hidden over the chart, as AfterDraw draws a
    // crosshair in its place.
    if (!FEditModeEn)
      FChart->setCursor(Qt::BlankCursor);
    break;
  case TPlotMouseKind::Leave:
    FCursorOver = false;
    if (!FEditModeEn)
      FChart->unsetCursor();
    break;
  case TPlotMouseKind::Move:
    FCursorPixel = e.Pixel;
    FCursorOver = true;
    if (FEditModeEn && (FEditModeInd >= 0 || FEditModeHorInd >= 0))
      DACMouseMove(e);
    break;
  case TPlotMouseKind::Press:
    FCursorPixel = e.Pixel;
    if (FEditModeEn) {
      DACMousePress(e);
    } else if (FOscProf.MarkerEn) {
      if (e.Button == Qt::LeftButton) {
        // OscMarkerAccepted decides from the marker count and the ranges whether a new marker is
        // taken; the marker's x is stored divided by XK and multiplied by it again wherever it is
        // drawn.
        if (OscMarkerAccepted(true, MarkerCount(), e.X, e.Y, {FChart->XMin(), FChart->XMax()},
                              {FChart->YMin(), FChart->YMax()}))
          AddMarker(e.X / FAxis.XK, e.Y);
      } else if (e.Button == Qt::RightButton) {
        // The right button removes every marker.
        FMarkers.clear();
      }
    }
    break;
  case TPlotMouseKind::Release:
    if (FEditModeEn)
      DACMouseRelease();
    break;
  }
  Invalidate();
}

void TOscPanel::AddMarker(double x, double y) {
  // Markers are labelled 1, 2, 3 in the order they are set; clearing starts the count again.
  TMarker mk{x, y, QString::number(FMarkers.size() + 1), {}};
  const QString time = mk.Label + QStringLiteral(": ") + Num1(x * FAxis.XK);
  const QFontMetrics fm(FSmallFont);
  const int tw = fm.horizontalAdvance(time) + 4;
  const int h = fm.height() + 2;
  // The time box is rendered once, turned upward: the image is as wide as the text is high and as
  // high as the text is wide.
  mk.TimeBox = QImage(h, tw, QImage::Format_RGB32);
  QPainter p(&mk.TimeBox);
  p.setFont(FSmallFont);
  // The same turn as TVerticalLabel: origin at the bottom, then -90 degrees, so the box's text
  // runs upward.
  p.translate(0, tw - 1);
  p.rotate(-90);
  DrawBox(p, QRectF(0, 0, tw - 1, h - 1), time, Qt::black, Qt::white, Qt::black);
  p.end();
  FMarkers.push_back(std::move(mk));
}

// Draws every marker inside both ranges as a vertical and a horizontal line, then its boxes: the
// time upward left of the line, the value at the plot's left edge, and the label above and left of
// the crossing.
void TOscPanel::PaintMarkers(QPainter& p, const TPlotMapping& m) {
  const TOscSpan xs{FChart->XMin(), FChart->XMax()};
  const TOscSpan ys{FChart->YMin(), FChart->YMax()};
  const QColor colour = ToQColor(FOscProf.MarkerColor);
  // All lines are drawn before any box, so no marker's line crosses another marker's text.
  for (const TMarker& mk : FMarkers) {
    const double x = mk.X * FAxis.XK;
    if (!OscInSpan(x, xs) || !OscInSpan(mk.Y, ys))
      continue;
    FillVLine(p, m.XToPixel(x), m.Top, m.Bottom, FOscProf.MarkerWidth, colour);
    FillHLine(p, m.Left, m.Right, m.YToPixel(mk.Y), FOscProf.MarkerWidth, colour);
  }
  p.setFont(FSmallFont);
  const QFontMetrics fm(FSmallFont);
  const int h = fm.height() + 2;
  for (const TMarker& mk : FMarkers) {
    const double x = mk.X * FAxis.XK;
    if (!OscInSpan(x, xs) || !OscInSpan(mk.Y, ys))
      continue;
    const double px = m.XToPixel(x);
    const double py = m.YToPixel(mk.Y);
    // Written upward, ending 5 pixels below the top of the plot, left of the line.
    p.drawImage(QPointF(px - mk.TimeBox.width(), m.Top + 5), mk.TimeBox);
    const QString value = mk.Label + QStringLiteral(": ") + Num1(mk.Y);
    const int vw = fm.horizontalAdvance(value) + 4;
    DrawBox(p, QRectF(m.Left + 5, py - h / 2.0, vw, h), value, Qt::black, Qt::white, Qt::black);
    const int lw = fm.horizontalAdvance(mk.Label) + 4;
    DrawBox(p, QRectF(px - 5 - lw, py - 5 - h, lw, h), mk.Label, Qt::black, Qt::white, Qt::black);
  }
}

// Draws the enabled measured values as boxes of label and value, stacked at the chart's top right.
// The stack is cached in FIndImage and rebuilt only when the values, enabled items, colours, font
// size or language change; FIndRect keeps where it was drawn, for the arrow.
void TOscPanel::PaintIndicators(QPainter& p, const TPlotMapping& m) {
  const TConvData& v = FConvData;
  const TIndKey key{{v.Time, v.Temperature, v.Distance10s, v.Distance60s, v.Quality, v.Fluctuation},
                    FOscProf.MeasInd,
                    FOscProf.LineColor,
                    FOscProf.BackColor,
                    FIndValueFont.pointSize(),
                    Lang()};
  const TOscIndicatorList list = OscIndicators(FOscProf.MeasInd, FConvData);
  // FIndRect is emptied first, so with no indicators the arrow is never moved for them.
  FIndRect = QRectF();
  if (list.Count == 0)
    return;
  if (!(key == FIndKey) || FIndImage.isNull()) {
    FIndKey = key;
    const QColor ink = ToQColor(FOscProf.LineColor);
    const QColor fill = ToQColor(FOscProf.BackColor);
    const QFontMetrics lf(FIndLabelFont);
    const QFontMetrics vf(FIndValueFont);
    std::array<QString, 6> labels;
    std::array<QString, 6> values;
    std::array<int, 6> widths{};
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(list.Count); ++i) {
      labels[i] = QString::fromStdString(FLang.GetStr(list.Items[i].LabelId));
      values[i] = Num1(list.Items[i].Value);
      // Each box is as wide as the wider of its two texts plus 8 pixels; the image is as wide as
      // the widest box plus 1.
      widths[i] = std::max(lf.horizontalAdvance(labels[i]), vf.horizontalAdvance(values[i])) + 8;
      width = std::max(width, widths[i] + 1);
      // Per item: a label box, a 2-pixel gap, a value box and 5 pixels before the next item.
      height += lf.height() + 2 + 2 + vf.height() + 2 + 5;
    }
    FIndImage = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    FIndImage.fill(Qt::transparent);
    QPainter ip(&FIndImage);
    double y = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(list.Count); ++i) {
      // Boxes are aligned on the image's right edge, so narrower boxes begin further right.
      const double x = width - 1 - widths[i];
      const QRectF lr(x, y, widths[i], lf.height() + 2);
      ip.setFont(FIndLabelFont);
      DrawBox(ip, lr, labels[i], ink, fill, ink);
      const QRectF vr(x, lr.bottom() + 2, widths[i], vf.height() + 2);
      ip.setFont(FIndValueFont);
      DrawBox(ip, vr, values[i], ink, fill, ink);
      y = vr.bottom() + 5;
    }
  }
  // The right edge of the boxes 10 pixels from the chart's right edge, the first 10
  // pixels from its top, or from the plot's top when the distance axis with its title
  // stands above the plot; on a chart too low for all of them they are drawn smaller,
  // so that none is cut at its bottom.
  const double top = FOscProf.AxisXDistEn ? m.Top + 10 : 10;
  const double room = std::max(1.0, FChart->height() - 10 - top);
  // With room for 180 pixels and an image 360 high, the scale is 0.5; the scale never exceeds 1.
  const double scale = std::min(1.0, room / std::max(1, FIndImage.height()));
  const QSizeF size(FIndImage.width() * scale, FIndImage.height() * scale);
  const QRectF target(FChart->width() - 10 - size.width() + 1, top, size.width(), size.height());
  FIndRect = target;
  // A scaled image is drawn with smoothing inside save and restore, so the hint does not reach
  // later drawing; at full size the image is copied as it is.
  if (scale < 1.0) {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, FIndImage);
    p.restore();
  } else {
    p.drawImage(target.topLeft(), FIndImage);
  }
}

// Paints everything above the series, in the numbered order below, so that later items cover
// earlier ones. It also records the rectangles of the indicators, test box, arrow and readout from
// this picture.
void TOscPanel::AfterDraw(QPainter& p, const TPlotMapping& m) {
  // This picture shows every change so far: the chart repaints by itself after a change
  // of its data, and the timer must not paint the same picture again.
  FChartDirty = false;
  const QColor markerColor = ToQColor(FOscProf.MarkerColor);
  const int markerWidth = std::max<int>(FOscProf.MarkerWidth, 1);
  // 1. Low-level markers of the DAC calculation.
  if (!FMarkerExtHSer.empty()) {
    // FillHLine orders its ends itself, so the order of x0 and x1 does not matter.
    const double x0 = m.XToPixel(FChart->XMax());
    const double x1 = m.XToPixel(FChart->XMin());
    for (double y : FMarkerExtHSer)
      FillHLine(p, x0, x1, m.YToPixel(y), markerWidth, markerColor);
  }
  // 2. DAC level lines.
  PaintLevelLines(p, m);
  // 3. Markers.
  if (FOscProf.MarkerEn && !FMarkers.empty())
    PaintMarkers(p, m);
  // 4. Indicators.
  PaintIndicators(p, m);
  // 5. Test indicator, inside the plot: above it stands the vertical axis's title.
  if (FTestIndEn) {
    p.setFont(FTestFont);
    const QString text = FTestText + QLatin1Char(' ') + QString::number(FTestIndPower);
    const QFontMetrics fm(FTestFont);
    const QColor ink = ToQColor(FOscProf.LineColor);
    FTestRect = QRectF(m.Left + 10, m.Top + 10, fm.horizontalAdvance(text) + 8, fm.height() + 4);
    DrawBox(p, FTestRect, text, ink, ToQColor(FOscProf.BackColor), ink);
  } else {
    FTestRect = QRectF();
  }
  // 6. An echo time off the time axis: an arrow towards it.
  const TOscArrow arrow =
      OscOffRangeArrow(FConvData.Time, FAxis.XK, FChart->XMin(), FChart->XMax());
  FArrowRect = QRectF();
  if (arrow != TOscArrow::None) {
    const TOscArrowShape s = OscArrowShape(arrow, (m.Left + m.Right) / 2);
    // Below the indicators where it would cover one of their values.
    QRectF area(QPointF(s.BarLeft, s.BarTop), QPointF(s.BarRight, s.BarBottom));
    // Each triangle corner is added as a tiny rectangle, as a rectangle without size would be left
    // out of the union.
    for (const TOscPoint& t : s.Triangle)
      area = area.united(QRectF(t.X, t.Y, 0.001, 0.001));
    // The arrow is moved down to 10 pixels below the indicators only when it would overlap them.
    const double dy = area.intersects(FIndRect) ? FIndRect.bottom() + 10 - area.top() : 0.0;
    FArrowRect = area.translated(0, dy);
    p.save();
    p.translate(0, dy);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(FOscProf.PointerColor));
    p.drawRect(QRectF(QPointF(s.BarLeft, s.BarTop), QPointF(s.BarRight, s.BarBottom)));
    const QPointF tri[] = {{s.Triangle[0].X, s.Triangle[0].Y},
                           {s.Triangle[1].X, s.Triangle[1].Y},
                           {s.Triangle[2].X, s.Triangle[2].Y}};
    p.drawPolygon(tri, 3);
    p.restore();
  }
  // 7. and 8. The cursor: the drag's preview in edit mode, else crosshair and readout.
  FReadoutRect = QRectF();
  // A disabled panel or a cursor outside the chart draws neither crosshair nor readout.
  if (!isEnabled() || !FCursorOver)
    return;
  const double x = m.PixelToX(FCursorPixel.x());
  const double y = m.PixelToY(FCursorPixel.y());
  const bool inside = OscInSpan(x, {FChart->XMin(), FChart->XMax()}) &&
                      OscInSpan(y, {FChart->YMin(), FChart->YMax()});
  if (FEditModeEn) {
    if (FEditModeHorInd >= 0) {
      const std::size_t c = static_cast<std::size_t>(FEditModeDACInd);
      const int handles = FHandleSer[c];
      const std::size_t h = static_cast<std::size_t>(FEditModeHorInd);
      if (h < FChart->Count(handles)) {
        const double level =
            DACPreviewLevel(FChart->Y(handles, h), FOscDAC.Data.OscDAC[c].Cur.PointsCount);
        FillHLine(p, m.Left, m.Right, m.YToPixel(level), FNoiseStn.HorWidth + 2,
                  ToQColor(FNoiseStn.NewColor), TRule::Dash);
      }
    }
  } else if (inside) {
    FillVLine(p, FCursorPixel.x(), m.Top, m.Bottom, markerWidth, markerColor);
    FillHLine(p, m.Left, m.Right, FCursorPixel.y(), markerWidth, markerColor);
  }
  // The readout belongs to the crosshair: none in edit mode. It stays within the plot,
  // on the cursor's other side where it would be cut at an edge.
  if (inside && !FEditModeEn) {
    p.setFont(FSmallFont);
    const QString text =
        QStringLiteral("X=") + Num1(x) + QStringLiteral("  Y=") + Num1(y) + QStringLiteral("  ");
    const QFontMetrics fm(FSmallFont);
    const double w = fm.horizontalAdvance(text) + 4;
    const double h = fm.height() + 2;
    double bx = FCursorPixel.x() + 10;
    double by = FCursorPixel.y() - 10 - h;
    // The readout starts 10 pixels right of and above the cursor; past the plot's right edge it
    // goes to the cursor's left, and past its top it goes below the cursor.
    if (bx + w > m.Right)
      bx = FCursorPixel.x() - 10 - w;
    if (by < m.Top)
      by = FCursorPixel.y() + 10;
    FReadoutRect = QRectF(bx, by, w, h);
    DrawBox(p, FReadoutRect, text, Qt::black, Qt::white, Qt::black);
  }
}

} // namespace qor
