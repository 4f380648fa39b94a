/*
 * Implements the oscillogram settings dialog and the colour swatch it uses. Execute copies the
 * given settings into FOscStn, runs the dialog modally and returns the copy only when OK was
 * pressed. The constructor builds each row with helper lambdas, AddList and AddSwatch, which
 * record label, control and text ID in one of four row vectors. The user's changes write straight
 * into FOscStn, and the profile fields go through Profile(), which follows the profile list.
 * UpdateUI sets texts and lays rows out with LayoutColumn, and LoadControls fills every control
 * from FOscStn, so showEvent calls them in that order.
 */
#include "osc_settings_form.h"

#include "Edit_Float.h"
#include "Edit_Int.h"
#include "balloon_hint.h"
#include "lang_qt.h"
#include "osc_panel_calc.h"
#include "osc_settings_form_lang.h"
#include "osc_settings_lists.h"
#include "tcolor_qt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

namespace qor {

namespace {

// The vertical distance between rows of a column; with 24-high controls this leaves 6 pixels
// between rows.
constexpr int RowPitch = 30;
constexpr int ControlHeight = 24;

// Adds First, First + 1, … as text, Count items in all: First 1 and Count 3 give "1", "2", "3",
// and a Count of 0 or less adds nothing.
void FillNumbers(QComboBox* list, const TOscNumberList& numbers) {
  for (std::int32_t i = 0; i < numbers.Count; ++i)
    list->addItem(QString::number(numbers.First + i));
}

} // namespace

// ---- TColorSwatch ----

TColorSwatch::TColorSwatch(QWidget* parent) : QFrame(parent) {
  setFixedSize(100, 22);
  // StrongFocus lets Tab and clicks give the swatch the focus, so the keys handled below reach it.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetColor(TColor value) {
  FColor = value;
  // The description is the colour as "#rrggbb", since the swatch has no text of its own.
  setAccessibleDescription(QColorOf(value).name());
  update();
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColorOf(FColor));
  p.setPen(palette().color(QPalette::WindowText));
  // With a 1-pixel pen, a rectangle's right and bottom edges fall one pixel outside the given
  // rect, hence the −1 that keeps the outline inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    // A dashed frame in both black and white shows on any colour.
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(rect().adjusted(2, 2, -3, -3));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

void TColorSwatch::mousePressEvent(QMouseEvent* event) {
  // Only the left button picks; other presses do nothing.
  if (event->button() == Qt::LeftButton && OnPick)
    OnPick();
}

void TColorSwatch::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Space, Return and Enter pick like a click; any other key goes on to QFrame, so Tab still moves
  // the focus.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && OnPick) {
    OnPick();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- TOscSettingsForm ----

TOscSettingsForm::TOscSettingsForm(QWidget* parent) : QDialog(parent) {
  // A fixed dialog of 650 x 600 (outer size), font size 10.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Client size for an outer 650 × 600: 635 × 565.
  setFixedSize(650 - 15, 600 - 35);
  setModal(true);
  setObjectName(QStringLiteral("OscSettingsForm"));
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  FillLangModule(FLang, OscSettingsFormLang());
  // The default picker is QColorDialog, starting at the current colour; Cancel gives an invalid
  // colour and so no change. Assigning ChooseColor replaces the picker.
  ChooseColor = [this](TColor current) -> std::optional<TColor> {
    const QColor c = QColorDialog::getColor(QColorOf(current), this);
    if (!c.isValid())
      return std::nullopt;
    return TColorOf(c);
  };

  // Bottom bar with OK and Cancel.
  FBtnPanel = new QWidget(this);
  // The bottom 40 pixels of the client area, at y 525.
  FBtnPanel->setGeometry(0, height() - 40, width(), 40);
  FOkBtn = new QPushButton(FBtnPanel);
  FCancelBtn = new QPushButton(FBtnPanel);
  FOkBtn->setObjectName(QStringLiteral("OkBtn"));
  FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  FOkBtn->setFixedSize(100, 24);
  FCancelBtn->setFixedSize(100, 24);
  FOkBtn->setDefault(true);
  connect(FOkBtn, &QPushButton::clicked, this, [this] {
    // Leaving a numeric field first confirms what was typed there.
    FOkBtn->setFocus();
    // FOk tells Execute to hand the copy back; showEvent clears it for each showing.
    FOk = true;
    if (OnCloseOk)
      OnCloseOk();
    accept();
  });
  // Cancel, Escape and the close button all end in done without FOk set.
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  FBHint = new TBalloonHint(this);

  FPageControl = new QTabWidget(this);
  FPageControl->setObjectName(QStringLiteral("Pages"));
  // 629 × 519 above the button bar.
  FPageControl->setGeometry(3, 3, width() - 6, height() - 40 - 6);
  FOscSheet = new QWidget();
  FOscSheet->setObjectName(QStringLiteral("Osc"));
  FIncSheet = new QWidget();
  FIncSheet->setObjectName(QStringLiteral("Inc"));
  FCalcSheet = new QWidget();
  FCalcSheet->setObjectName(QStringLiteral("Noise"));
  FPageControl->addTab(FOscSheet, QString());
  FPageControl->addTab(FIncSheet, QString());
  FPageControl->addTab(FCalcSheet, QString());

  // ---- Oscillogram page: the profile and its two columns ----
  FOscProfLbl = new QLabel(FOscSheet);
  FOscProfCmb = new QComboBox(FOscSheet);
  FOscProfCmb->setObjectName(QStringLiteral("OscProf"));
  FOscProfCmb->setFixedSize(150, ControlHeight);
  FOscProfLbl->setBuddy(FOscProfCmb);
  connect(FOscProfCmb, &QComboBox::activated, this, [this](int index) {
    // Switching profile reloads every control, so the profile controls show and edit the newly
    // chosen one.
    FOscProfIndex = index;
    LoadControls();
  });
  FOscHRule = new QFrame(FOscSheet);
  FOscHRule->setFrameShape(QFrame::HLine);
  FOscHRule->setFrameShadow(QFrame::Sunken);
  FOscVRule = new QFrame(FOscSheet);
  FOscVRule->setFrameShape(QFrame::VLine);
  FOscVRule->setFrameShadow(QFrame::Sunken);

  // Each float row goes into the left column: −500 to 500 with no decimals, using the shared
  // balloon.
  auto addFloat = [this](const char* textId, const char* name, double TOscProfile::*field) {
    auto* label = new QLabel(FOscSheet);
    auto* edit = new TEditFloat(FOscSheet);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedSize(50, ControlHeight);
    edit->SetMinValue(-500);
    edit->SetMaxValue(500);
    edit->SetPrecision(0);
    edit->SetBalloonHintPrecision(0);
    edit->SetBalloonHint(FBHint);
    edit->SetBalloonHintFormat(hfFloatMinMax);
    label->setBuddy(edit);
    // edit and field are captured, so one lambda serves whichever value its row holds.
    edit->SetOnChangeValue([this, edit, field] {
      TOscProfile* p = Profile();
      // With no profile in use nothing is stored; LoadControls also disables the field then.
      if (!p)
        return;
      // The limits keep their order, as on the display panel: a maximum at or below the
      // minimum (or the reverse) is refused, and the field shows the value held again.
      double v = edit->Value();
      if (field == &TOscProfile::YMax)
        v = OscMaxLimit(v, p->YMin, p->YMax);
      else if (field == &TOscProfile::YMin)
        v = OscMinLimit(v, p->YMax, p->YMin);
      // When a limit changed the value, the field is set back to the value actually held.
      if (v != edit->Value())
        edit->SetLockValue(v);
      // Stores through the member pointer, e.g. into YMax of the chosen profile.
      p->*field = v;
    });
    FOscLeftRows.push_back({label, edit, textId});
    return edit;
  };
  // store receives the chosen profile and the value; nothing is stored while no profile is in use.
  auto addInt = [this](const char* textId, const char* name, std::int32_t min, std::int32_t max,
                       std::function<void(TOscProfile&, std::int32_t)> store) {
    auto* label = new QLabel(FOscSheet);
    auto* edit = new TEditInt(FOscSheet);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedSize(50, ControlHeight);
    edit->SetMinValue(min);
    edit->SetMaxValue(max);
    edit->SetBalloonHint(FBHint);
    edit->SetBalloonHintFormat(hfIntMinMax);
    label->setBuddy(edit);
    edit->SetOnChangeValue([this, edit, store = std::move(store)] {
      if (TOscProfile* p = Profile())
        store(*p, edit->Value());
    });
    FOscLeftRows.push_back({label, edit, textId});
    return edit;
  };
  // A check box row has no label; LayoutColumn recognises it by the null Label and puts the text
  // on the box itself.
  auto addCheck = [this](std::vector<TRow>& rows, const char* textId, const char* name,
                         bool TOscProfile::*field) {
    auto* box = new QCheckBox(FOscSheet);
    box->setObjectName(QString::fromLatin1(name));
    // clicked comes only from the user, not from setChecked, so LoadControls filling the box
    // writes nothing back.
    connect(box, &QCheckBox::clicked, this, [this, field](bool ticked) {
      if (TOscProfile* p = Profile())
        p->*field = ticked;
    });
    rows.push_back({nullptr, box, textId});
    return box;
  };

  // The order of these calls is the order of the left column's rows and of the Tab order.
  FOscMaxEdit = addFloat("STR_PGC_OSC_MAX_LBL", "OscYMax", &TOscProfile::YMax);
  FOscMinEdit = addFloat("STR_PGC_OSC_MIN_LBL", "OscYMin", &TOscProfile::YMin);
  // Microseconds, as the display panel shows the offset; the profile keeps the control
  // record's half-microseconds.
  FOscOffsetEdit =
      addInt("STR_PGC_OSC_OFFSET_LBL", "OscCtrOffset", 0, OscOffsetEditMax,
             [](TOscProfile& p, std::int32_t v) { p.Ctr.Offset = OscOffsetFromEdit(v); });
  // Period 2 to 20 and power 0 to 10 go to the control record unchanged.
  FOscPeriodEdit = addInt("STR_PGC_OSC_PERIOD_LBL", "OscCtrPeriod", 2, 20,
                          [](TOscProfile& p, std::int32_t v) { p.Ctr.Period = v; });
  FOscPowerEdit = addInt("STR_PGC_OSC_POWER_LBL", "OscCtrPower", 0, 10,
                         [](TOscProfile& p, std::int32_t v) { p.Ctr.Power = v; });
  FOscXAxisChb =
      addCheck(FOscLeftRows, "STR_PGC_OSC_XAXIS_CHB", "OscAxisXDistEn", &TOscProfile::AxisXDistEn);
  // The range 0 to 100 fits the uint8_t it is stored in.
  FOscXAxisOffsetEdit = addInt(
      "STR_PGC_OSC_XAXISOFFSET_LBL", "OscAxisXDistOffset", 0, 100,
      [](TOscProfile& p, std::int32_t v) { p.AxisXDistOffset = static_cast<std::uint8_t>(v); });
  FOscPointerEnChb =
      addCheck(FOscLeftRows, "STR_PGC_OSC_POINTEREN_CHB", "OscPointerEn", &TOscProfile::PointerEn);
  FOscMarkerEnChb =
      addCheck(FOscLeftRows, "STR_PGC_OSC_MARKEREN_CHB", "OscMarkerEn", &TOscProfile::MarkerEn);

  // A list that stores a number of the profile: the user's choice only, so that a
  // stored value outside the list stays until an item is chosen.
  auto bindProfileList = [this](QComboBox* list, std::function<void(TOscProfile&, int)> store) {
    // Nothing is stored while no profile is in use.
    connect(list, &QComboBox::activated, this, [this, store = std::move(store)](int index) {
      if (TOscProfile* p = Profile())
        store(*p, index);
    });
  };
  // Builds a store in two steps, first the number list and then the member:
  // byteOf(OscWidthList)(&TOscProfile::LineWidth) writes the width of the chosen item into
  // LineWidth, and writes nothing when OscListValue yields no value.
  auto byteOf = [](const TOscNumberList& numbers) {
    return [numbers](std::uint8_t TOscProfile::*field) {
      return [numbers, field](TOscProfile& p, int index) {
        if (const auto v = OscListValue(numbers, index))
          p.*field = static_cast<std::uint8_t>(*v);
      };
    };
  };

  // The two chart types are added in UpdateUI, where their texts depend on the language.
  FOscTypeCmb = AddList(FOscSheet, FOscRightRows, "STR_PGC_OSC_TYPE_LBL", "OscGType", 100);
  bindProfileList(FOscTypeCmb, byteOf(OscGraphTypeList)(&TOscProfile::GType));
  // Captions and object names pair up by position with profileColourFields below, so the two
  // arrays must keep the same order and length, seven entries each.
  const std::pair<const char*, const char*> profileColours[] = {
      {"STR_PGC_OSC_LCOLOR_LBL", "OscLineColor"},   {"STR_PGC_OSC_L2COLOR_LBL", "OscLine2Color"},
      {"STR_PGC_OSC_BCOLOR_LBL", "OscBackColor"},   {"STR_PGC_OSC_ACOLOR_LBL", "OscAxesColor"},
      {"STR_PGC_OSC_GCOLOR_LBL", "OscGridColor"},   {"STR_PGC_OSC_PCOLOR_LBL", "OscPointerColor"},
      {"STR_PGC_OSC_MCOLOR_LBL", "OscMarkerColor"},
  };
  TColor TOscProfile::*const profileColourFields[] = {
      &TOscProfile::LineColor,  &TOscProfile::Line2Color, &TOscProfile::BackColor,
      &TOscProfile::AxesColor,  &TOscProfile::GridColor,  &TOscProfile::PointerColor,
      &TOscProfile::MarkerColor};
  for (std::size_t i = 0; i < std::size(profileColours); ++i) {
    const auto field = profileColourFields[i];
    // The getter is called when a colour is picked, so a swatch follows the profile chosen at that
    // moment; without a profile it yields FNoProfileColor, so no null profile is dereferenced.
    FOscSwatches.push_back(AddSwatch(FOscSheet, FOscRightRows, profileColours[i].first,
                                     profileColours[i].second, [this, field]() -> TColor& {
                                       TOscProfile* p = Profile();
                                       return p ? p->*field : FNoProfileColor;
                                     }));
  }
  FOscLWidthCmb = AddList(FOscSheet, FOscRightRows, "STR_PGC_OSC_LWIDTH_LBL", "OscLineWidth", 50);
  FOscL2WidthCmb =
      AddList(FOscSheet, FOscRightRows, "STR_PGC_OSC_L2WIDTH_LBL", "OscLine2Width", 50);
  FOscPointerWidthCmb =
      AddList(FOscSheet, FOscRightRows, "STR_PGC_OSC_POINTERWIDTH_LBL", "OscPointerWidth", 50);
  FOscMarkerWidthCmb =
      AddList(FOscSheet, FOscRightRows, "STR_PGC_OSC_MARKERWIDTH_LBL", "OscMarkerWidth", 50);
  const auto widthOf = byteOf(OscWidthList);
  // All four width lists get the same items from OscWidthList.
  for (QComboBox* list : {FOscLWidthCmb, FOscL2WidthCmb, FOscPointerWidthCmb, FOscMarkerWidthCmb})
    FillNumbers(list, OscWidthList);
  bindProfileList(FOscLWidthCmb, widthOf(&TOscProfile::LineWidth));
  bindProfileList(FOscL2WidthCmb, widthOf(&TOscProfile::Line2Width));
  bindProfileList(FOscPointerWidthCmb, widthOf(&TOscProfile::PointerWidth));
  bindProfileList(FOscMarkerWidthCmb, widthOf(&TOscProfile::MarkerWidth));
  FOscIndFontSizeCmb =
      AddList(FOscSheet, FOscRightRows, "STR_PGC_OSC_INDFONTSIZE_LBL", "OscIndFontSize", 50);
  // One item for each entry of OscIndFontSizes, in its order.
  for (std::int32_t size : OscIndFontSizes)
    FOscIndFontSizeCmb->addItem(QString::number(size));
  bindProfileList(FOscIndFontSizeCmb, [](TOscProfile& p, int index) {
    if (const auto v = OscListValue(OscIndFontSizes, index))
      p.IndFontSize = static_cast<std::uint8_t>(*v);
  });
  // The second line's switch ends the right column.
  FOscL2EnChb =
      addCheck(FOscRightRows, "STR_PGC_OSC_L2EN_CHB", "OscLine2En", &TOscProfile::Line2En);

  // ---- Inclinometer page ----
  const std::pair<const char*, const char*> incColours[] = {
      {"STR_PGC_INC_BCOLOR_LBL", "IncBackColor"},
      {"STR_PGC_INC_ACOLOR_LBL", "IncAxesColor"},
      {"STR_PGC_INC_CCOLOR_LBL", "IncCursorColor"},
      {"STR_PGC_INC_RCOLOR_LBL", "IncReverseCursorColor"},
      {"STR_PGC_INC_DCOLOR_LBL", "IncDirectionColor"},
  };
  // The same pairing by position as on the oscillogram page, with five entries each.
  TColor TOscIncSettings::*const incFields[] = {
      &TOscIncSettings::BackColor, &TOscIncSettings::AxesColor, &TOscIncSettings::CursorColor,
      &TOscIncSettings::ReverseCursorColor, &TOscIncSettings::DirectionColor};
  for (std::size_t i = 0; i < std::size(incColours); ++i) {
    const auto field = incFields[i];
    // These colours do not belong to a profile: the getter refers straight to FOscStn.Inc.
    FIncSwatches.push_back(AddSwatch(FIncSheet, FIncRows, incColours[i].first, incColours[i].second,
                                     [this, field]() -> TColor& { return FOscStn.Inc.*field; }));
  }

  // ---- Noise-level page ----
  FCalcSwatches.push_back(AddSwatch(FCalcSheet, FCalcRows, "STR_PGC_CALC_PCOLOR_LBL",
                                    "NoisePrevColor",
                                    [this]() -> TColor& { return FOscStn.Noise.PrevColor; }));
  FCalcSwatches.push_back(AddSwatch(FCalcSheet, FCalcRows, "STR_PGC_CALC_NCOLOR_LBL",
                                    "NoiseNewColor",
                                    [this]() -> TColor& { return FOscStn.Noise.NewColor; }));
  // Fills the list from numbers and binds it to a byte of FOscStn.Noise; the captured list turns
  // the chosen index back into its value.
  auto bindNoiseList = [this](QComboBox* list, const TOscNumberList& numbers,
                              std::uint8_t TOscNoiseSettings::*field) {
    FillNumbers(list, numbers);
    connect(list, &QComboBox::activated, this, [this, numbers, field](int index) {
      if (const auto v = OscListValue(numbers, index))
        FOscStn.Noise.*field = static_cast<std::uint8_t>(*v);
    });
  };
  FCalcHWidthCmb = AddList(FCalcSheet, FCalcRows, "STR_PGC_CALC_HWIDTH_LBL", "NoiseHorWidth", 50);
  bindNoiseList(FCalcHWidthCmb, OscWidthList, &TOscNoiseSettings::HorWidth);
  FCalcPWidthCmb = AddList(FCalcSheet, FCalcRows, "STR_PGC_CALC_PWIDTH_LBL", "NoisePrevWidth", 50);
  bindNoiseList(FCalcPWidthCmb, OscWidthList, &TOscNoiseSettings::PrevWidth);
  FCalcNWidthCmb = AddList(FCalcSheet, FCalcRows, "STR_PGC_CALC_NWIDTH_LBL", "NoiseNewWidth", 50);
  bindNoiseList(FCalcNWidthCmb, OscWidthList, &TOscNoiseSettings::NewWidth);
  FCalcEditPSizeCmb =
      AddList(FCalcSheet, FCalcRows, "STR_PGC_CALC_EDITPSIZE_LBL", "NoiseEditPSize", 50);
  // The edit-point size list uses its own number list, not the widths.
  bindNoiseList(FCalcEditPSizeCmb, OscEditPointList, &TOscNoiseSettings::EditPSize);
  // The reference echo is drawn among these curves, under the live envelope.
  FCalcSwatches.push_back(AddSwatch(FCalcSheet, FCalcRows, "STR_PGC_REF_COLOR_LBL", "OscRefColor",
                                    [this]() -> TColor& { return FOscStn.RefColor; }));

  // Keyboard order: down each column, then the buttons.
  QWidget* prev = FOscProfCmb;
  // Tab order runs from the profile list down the left column and then down the right one; the
  // other pages keep Qt's default order of creation.
  for (const auto* rows : {&FOscLeftRows, &FOscRightRows}) {
    for (const TRow& r : *rows) {
      setTabOrder(prev, r.Control);
      prev = r.Control;
    }
  }
  // Texts and layout are set here once, so the dialog has them before its first showEvent.
  UpdateUI();
}

// field returns a reference and is called each time a colour is picked or LoadControls refreshes
// the swatch, so it may refer to a different profile each time.
TColorSwatch* TOscSettingsForm::AddSwatch(QWidget* page, std::vector<TRow>& rows,
                                          const char* textId, const char* name,
                                          std::function<TColor&()> field) {
  auto* label = new QLabel(page);
  auto* swatch = new TColorSwatch(page);
  swatch->setObjectName(QString::fromLatin1(name));
  label->setBuddy(swatch);
  swatch->OnPick = [this, swatch, field] {
    // With no picker set, picking does nothing.
    if (!ChooseColor)
      return;
    // A cancelled pick yields no value and leaves both the setting and the swatch as they were.
    if (const auto c = ChooseColor(field())) {
      field() = *c;
      swatch->SetColor(*c);
    }
  };
  // LoadControls walks these pairs to repaint every swatch from FOscStn.
  FSwatchFields.emplace_back(swatch, std::move(field));
  rows.push_back({label, swatch, textId});
  return swatch;
}

QComboBox* TOscSettingsForm::AddList(QWidget* page, std::vector<TRow>& rows, const char* textId,
                                     const char* name, int width) {
  auto* label = new QLabel(page);
  auto* list = new QComboBox(page);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedSize(width, ControlHeight);
  label->setBuddy(list);
  rows.push_back({label, list, textId});
  return list;
}

// Returns null for an index outside 0 … in-use count − 1: e.g. −1 after an empty profile list, or
// 3 with three profiles in use.
TOscProfile* TOscSettingsForm::Profile() {
  if (FOscProfIndex < 0 || FOscProfIndex >= OscProfilesInUse(FOscStn.Osc))
    return nullptr;
  return &FOscStn.Osc.Prof[static_cast<std::size_t>(FOscProfIndex)];
}

int TOscSettingsForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TOscSettingsForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  // Only the six numeric fields are told the language here; every other text comes from UpdateUI.
  for (TEditNumBase* e :
       std::initializer_list<TEditNumBase*>{FOscMaxEdit, FOscMinEdit, FOscOffsetEdit,
                                            FOscPeriodEdit, FOscPowerEdit, FOscXAxisOffsetEdit})
    e->SetLang(FLang.GetLangCodeCur());
  UpdateUI();
}

// Row n sits at top + 30·n; each label is given the text of its ID and the room to the left of its
// control.
void TOscSettingsForm::LayoutColumn(std::vector<TRow>& rows, int top, int labelLeft,
                                    int controlRight) {
  int y = top;
  for (TRow& r : rows) {
    if (r.Label) {
      r.Label->setText(LangQText(FLang, r.TextId));
      // A caption never runs under its control; a long one wraps onto a second line.
      const int room = controlRight - r.Control->width() - 6 - labelLeft;
      // In the left column (labelLeft 15, controlRight 296), a 50-wide edit leaves 296 − 50 − 6 −
      // 15 = 225 pixels, and a wider caption wraps.
      r.Label->setWordWrap(r.Label->fontMetrics().horizontalAdvance(r.Label->text()) > room);
      // The label starts 6 pixels above the row and is 36 high, so even two lines stay centred on
      // the 24-high control.
      r.Label->setGeometry(labelLeft, y - 6, room, ControlHeight + 12);
      r.Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      r.Control->move(controlRight - r.Control->width(), y);
    } else {
      // Only addCheck adds rows without a label, so such a control is a check box.
      auto* box = static_cast<QCheckBox*>(r.Control);
      box->setText(LangQText(FLang, r.TextId));
      box->adjustSize();
      // The box spans the whole column width.
      box->setGeometry(labelLeft, y, controlRight - labelLeft, ControlHeight);
    }
    y += RowPitch;
  }
}

void TOscSettingsForm::UpdateUI() {
  // Every text comes from FLang, so a language switch needs only this call.
  setWindowTitle(LangQText(FLang, "STR_FORM_NAME"));
  FOkBtn->setText(LangQText(FLang, "STR_OK_BTN"));
  FCancelBtn->setText(LangQText(FLang, "STR_CANCEL_BTN"));
  FPageControl->setTabText(0, LangQText(FLang, "STR_PGC_OSC_NAME"));
  FPageControl->setTabText(1, LangQText(FLang, "STR_PGC_INC_NAME"));
  FPageControl->setTabText(2, LangQText(FLang, "STR_PGC_CALC_NAME"));

  // The chart type's two texts, keeping the choice.
  const int type = FOscTypeCmb->currentIndex();
  // clear drops the selection; the index saved above is set again after the two items are
  // re-added.
  FOscTypeCmb->clear();
  FOscTypeCmb->addItem(LangQText(FLang, "STR_PGC_OSC_TYPE_CMB_0"));
  FOscTypeCmb->addItem(LangQText(FLang, "STR_PGC_OSC_TYPE_CMB_1"));
  FOscTypeCmb->setCurrentIndex(type);

  // Buttons: centred in the bar, Cancel 20 from the right, OK 10 left of it.
  const int by = (FBtnPanel->height() - FCancelBtn->height()) / 2;
  // With a 635-wide bar, Cancel sits at x 515 and OK at 405, both at y 8.
  FCancelBtn->move(FBtnPanel->width() - 20 - FCancelBtn->width(), by);
  FOkBtn->move(FCancelBtn->x() - 10 - FOkBtn->width(), by);

  // The pages: the tab widget's frame takes a few pixels on each side.
  const int pageWidth = FPageControl->width() - 6;
  // The page's height is the tab widget's, less the tab bar's and the frame's 6 pixels.
  const int pageHeight = FPageControl->height() - FPageControl->tabBar()->sizeHint().height() - 6;
  // With pageWidth 623 the middle is 311, where the two columns meet.
  const int mid = pageWidth / 2;
  FOscProfLbl->setText(LangQText(FLang, "STR_PGC_OSC_PROF_LBL"));
  FOscProfLbl->adjustSize();
  // Centres the label on the profile list's row at y 10.
  FOscProfLbl->move(10, 10 + (ControlHeight - FOscProfLbl->height()) / 2);
  FOscProfCmb->move(mid - 15 - FOscProfCmb->width(), 10);
  // The horizontal rule lies 8 pixels under the profile row, at y 42; the columns start at 42 + 2
  // + 15 = 59.
  const int rule = 10 + ControlHeight + 8;
  FOscHRule->setGeometry(0, rule, pageWidth, 2);
  // The vertical rule is 2 pixels wide at the middle and runs from under the horizontal rule to
  // the page's bottom.
  FOscVRule->setGeometry(mid - 1, rule + 2, 2, pageHeight - rule - 2);
  const int top = rule + 2 + 15;
  LayoutColumn(FOscLeftRows, top, 15, mid - 15);
  LayoutColumn(FOscRightRows, top, mid + 15, pageWidth - 15);
  // The inclinometer page has one column over the full width; the noise page's column ends at the
  // middle.
  LayoutColumn(FIncRows, 15, 22, pageWidth - 15);
  LayoutColumn(FCalcRows, 15, 10, mid);
}

void TOscSettingsForm::showEvent(QShowEvent* event) {
  // Each showing starts on the first profile and without OK.
  FOscProfIndex = 0;
  FOk = false;
  UpdateUI();
  LoadControls();
  FPageControl->setCurrentWidget(FOscSheet);
  QDialog::showEvent(event);
}

void TOscSettingsForm::LoadControls() {
  const std::int32_t inUse = OscProfilesInUse(FOscStn.Osc);
  FOscProfCmb->clear();
  for (std::int32_t i = 0; i < inUse; ++i)
    FOscProfCmb->addItem(
        QString::fromStdString(FOscStn.Osc.Prof[static_cast<std::size_t>(i)].Name));
  // With no profile in use the list shows nothing, and Profile() then returns null.
  FOscProfCmb->setCurrentIndex(FOscProfIndex < inUse ? FOscProfIndex : -1);

  // Without a profile in use the profile's controls have nothing to edit.
  const TOscProfile* p = Profile();
  // A default profile fills the controls when there is none to show.
  const TOscProfile none{};
  const TOscProfile& prof = p ? *p : none;
  for (const auto* rows : {&FOscLeftRows, &FOscRightRows})
    for (const TRow& r : *rows) {
      // Labels and controls of both columns follow whether a profile exists; the inclinometer and
      // noise pages stay enabled.
      r.Control->setEnabled(p != nullptr);
      if (r.Label)
        r.Label->setEnabled(p != nullptr);
    }

  FOscMaxEdit->SetLockValue(prof.YMax);
  FOscMinEdit->SetLockValue(prof.YMin);
  // The record's half-microseconds are shown in microseconds, matching what the edit's store
  // converts back.
  FOscOffsetEdit->SetLockValue(OscOffsetToEdit(prof.Ctr.Offset));
  FOscPeriodEdit->SetLockValue(prof.Ctr.Period);
  FOscPowerEdit->SetLockValue(prof.Ctr.Power);
  FOscXAxisChb->setChecked(prof.AxisXDistEn);
  FOscXAxisOffsetEdit->SetLockValue(prof.AxisXDistOffset);
  FOscPointerEnChb->setChecked(prof.PointerEn);
  FOscMarkerEnChb->setChecked(prof.MarkerEn);
  // OscListIndex finds the item of the stored value; the chart type's two items come from
  // UpdateUI, so that must have run first.
  FOscTypeCmb->setCurrentIndex(OscListIndex(OscGraphTypeList, prof.GType));
  FOscLWidthCmb->setCurrentIndex(OscListIndex(OscWidthList, prof.LineWidth));
  FOscL2WidthCmb->setCurrentIndex(OscListIndex(OscWidthList, prof.Line2Width));
  FOscPointerWidthCmb->setCurrentIndex(OscListIndex(OscWidthList, prof.PointerWidth));
  FOscMarkerWidthCmb->setCurrentIndex(OscListIndex(OscWidthList, prof.MarkerWidth));
  FOscIndFontSizeCmb->setCurrentIndex(OscListIndex(OscIndFontSizes, prof.IndFontSize));
  FOscL2EnChb->setChecked(prof.Line2En);

  FCalcHWidthCmb->setCurrentIndex(OscListIndex(OscWidthList, FOscStn.Noise.HorWidth));
  FCalcPWidthCmb->setCurrentIndex(OscListIndex(OscWidthList, FOscStn.Noise.PrevWidth));
  FCalcNWidthCmb->setCurrentIndex(OscListIndex(OscWidthList, FOscStn.Noise.NewWidth));
  FCalcEditPSizeCmb->setCurrentIndex(OscListIndex(OscEditPointList, FOscStn.Noise.EditPSize));
  // Every swatch reads its colour through its getter: the profile swatches from the chosen
  // profile, or from FNoProfileColor when there is none.
  for (auto& [swatch, field] : FSwatchFields)
    swatch->SetColor(field());
}

std::optional<TOscSettings> TOscSettingsForm::Execute(const TOscSettings& current) {
  // The dialog edits a copy, so current is left untouched.
  FOscStn = current;
  // exec returns only after done; FOk then tells whether OK was pressed.
  exec();
  if (!FOk)
    return std::nullopt;
  return FOscStn;
}

void TOscSettingsForm::done(int result) {
  // OnCloseForm runs after every closing, OK or not, once the dialog is hidden.
  QDialog::done(result);
  if (OnCloseForm)
    OnCloseForm();
}

} // namespace qor
