/*
 * Builds, by hand, the control column of the oscilloscope window: a button strip, an information
 * block, a value table with indicator check boxes, and a DAC panel that takes the tab area's place
 * in noise tab mode. The constructor creates the widgets and forwards button clicks and DAC panel
 * events to the owner's callbacks. Init then loads default DAC data and sets the mode, tab mode,
 * texts and geometry. UpdateUI rewrites the texts, the table's shape and the information lines
 * from the language, collapse and debug state, and ends in UpdateUISize, which places every widget
 * from PanelWidth and the panel's height. The language, information and tab setters re-run
 * UpdateUI.
 */
#include "osc_control_panel.h"
#include "lang_qt.h"

#include "dac_panel_lang.h"
#include "glyph.h"
#include "osc_calc_module.h"
#include "osc_control_panel_lang.h"
#include "plot_math.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace qor {

namespace {

constexpr int BtnW = 120, BtnWNarrow = 36, BtnH = 36, Gap = 5;
// Counts include header row 0: 1 + 6 values = 7. Debug adds 14 rows, one per DebugRowNames entry,
// for 21.
constexpr int RowsNormal = 7, RowsDebug = 21;
constexpr int ValueColW = 60, ValueColWNarrow = 61;
// Room a cell keeps around its text.
constexpr int CellPadding = 12;
// Labels of debug rows 7..20, in order. UpdateOscData fills rows 7..13 from
// Data.Table.UInt16[0..6] and rows 14..20 from CompLevel through ADCStep, so these names must keep
// that order.
constexpr const char* DebugRowNames[14] = {
    "mz",         "np",    "Co",    "N_imp1", "Gen_Per",    "UInt16[5]",  "UInt16[6]",
    "Comp level", "Inc X", "Inc Y", "Inc Z",  "ADC Offset", "ADC Sample", "ADC Step"};
// Ids of value rows 1..6. This order is shared with FBoxes, the TConvDataEn flags in Checked and
// SetIndic, and the values written by UpdateOscData.
constexpr const char* RowIds[6] = {"STR_TB_TIME",     "STR_TB_TEMPERATURE", "STR_TB_LEVEL10S",
                                   "STR_TB_LEVEL60S", "STR_TB_QUALITY",     "STR_TB_FLUCTUATION"};

// Creates a tool button owned by parent, which Qt deletes with the parent. The button gets an
// object name and a 24×24 icon from the resources.
QToolButton* Button(QWidget* parent, const char* name, const char* picture) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(ResourceIcon(QString::fromLatin1(picture)));
  b->setIconSize(QSize(24, 24));
  return b;
}

// One decimal with the decimal comma, as the chart's labels show numbers.
QString Fixed1(float v) {
  return QString::fromStdString(PlotFormatNumber(static_cast<double>(v), 1));
}

} // namespace

TOscControlPanel::TOscControlPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("TOscControlPanel"));
  // Loaded first, because every T() call reads FLang.
  FillLangModule(FLang, OscControlPanelLang());
  setFrameShape(QFrame::NoFrame);
  setContentsMargins(3, 3, 3, 3);
  // Provisional width. UpdateUI replaces it with PanelWidth().
  setFixedWidth(350);

  FBtnPnl = new QWidget(this);
  FBtnPnl->setObjectName(QStringLiteral("FBtnPnl"));
  FOptionsBtn = Button(FBtnPnl, "FOptionsBtn", "CTRP_Btn_Settings");
  FStartBtn = Button(FBtnPnl, "FStartBtn", "CTRP_Btn_Start");
  FStopBtn = Button(FBtnPnl, "FStopBtn", "CTRP_Btn_Stop");
  FDebugBtn = Button(FBtnPnl, "FDebugBtn", "CTRP_Btn_Settings");
  FHideBtn = Button(FBtnPnl, "FHideBtn", "CTRP_Btn_Left");
  for (QToolButton* b : {FOptionsBtn, FStartBtn, FStopBtn, FDebugBtn})
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Start switches to oscilloscope mode before telling the owner, so Start and Options are already
  // disabled when OnStart runs. Stop does the same with normal mode.
  connect(FStartBtn, &QToolButton::clicked, this, [this] {
    SetMode(cpm_Osc);
    if (OnStart)
      OnStart(this);
  });
  connect(FStopBtn, &QToolButton::clicked, this, [this] {
    SetMode(cpm_Normal);
    if (OnStop)
      OnStop(this);
  });
  connect(FOptionsBtn, &QToolButton::clicked, this, [this] {
    if (OnOptionsShow)
      OnOptionsShow(this);
  });
  connect(FDebugBtn, &QToolButton::clicked, this, [this] {
    if (OnDebug)
      OnDebug(this);
  });
  connect(FHideBtn, &QToolButton::clicked, this, [this] { HideClick(); });
  FTabModeBtn = new QToolButton(FBtnPnl);
  FTabModeBtn->setObjectName(QStringLiteral("FTabModeBtn"));
  FTabModeBtn->setText(QStringLiteral("N"));
  // Flips between the default tab and the DAC tab. SetTabMode then refreshes the whole UI.
  connect(FTabModeBtn, &QToolButton::clicked, this,
          [this] { SetTabMode(FTabMode == tm_Default ? tm_Noise : tm_Default); });

  FTabPanel = new QWidget(this);
  FTabPanel->setObjectName(QStringLiteral("FTabPanel"));
  FInfPnl = new QFrame(FTabPanel);
  FInfPnl->setObjectName(QStringLiteral("FInfPnl"));
  FInfPnl->setFrameShape(QFrame::StyledPanel);
  // Initial lines at y 5, 20, 35 and 50. UpdateUI re-places them by their real heights.
  int y = 5;
  for (QLabel** l : {&FSNLbl, &FVerLbl, &FFuelLbl, &FMaxLbl}) {
    *l = new QLabel(FInfPnl);
    (*l)->move(5, y);
    y += 15;
  }
  FSNLbl->setObjectName(QStringLiteral("FSNLbl"));
  FVerLbl->setObjectName(QStringLiteral("FVerLbl"));
  FFuelLbl->setObjectName(QStringLiteral("FFuelLbl"));
  FMaxLbl->setObjectName(QStringLiteral("FMaxLbl"));

  FTable = new TExtStringGrid(FTabPanel);
  FTable->setObjectName(QStringLiteral("FTable"));
  FTable->horizontalHeader()->hide();
  FTable->verticalHeader()->hide();
  FTable->verticalHeader()->setDefaultSectionSize(20);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  // The six boxes are heap objects owned by this panel, not by the grid. The destructor detaches
  // them from the grid before deleting them.
  for (auto& box : FBoxes)
    box = new TStrGridCheckBox{.Enable = true, .Checked = false};
  // Any box change re-reads all six boxes and reports them together.
  FTable->OnChecked = [this](QObject*, int, int, bool) { Checked(); };

  FDACPnl = new TDACPanel(this);
  FDACPnl->hide();
  FDACPnl->OnChangeData = [this](QObject*) {
    if (OnDACUpdate)
      OnDACUpdate(this, FDACPnl->PowerDAC());
  };
  // A parameter change is reported like a data change, through OnDACUpdate with the DAC panel's
  // current data.
  FDACPnl->OnChangeParam = FDACPnl->OnChangeData;
  FDACPnl->OnStartTest = [this](QObject*, const TDACTestData& test) {
    if (OnDACStartTest)
      OnDACStartTest(this, FDACPnl->PowerDAC(), test);
  };
  FDACPnl->OnStopTest = [this](QObject*) {
    if (OnDACStopTest)
      OnDACStopTest(this);
  };
  FDACPnl->OnStartCalc = [this](QObject*, int mode) {
    if (OnDACStartCalc)
      OnDACStartCalc(this, FDACPnl->PowerDAC(), mode);
  };
  FDACPnl->OnWriteROM = [this](QObject*, bool correct) {
    if (OnDACWriteROM)
      OnDACWriteROM(this, correct);
  };
}

TOscControlPanel::~TOscControlPanel() {
  // Cleared first, so that nothing fired while the boxes are detached reaches Checked during
  // teardown.
  FTable->OnChecked = nullptr;
  // Detaches the boxes from column 2, rows 1..6, before deleting them, so the grid keeps no
  // pointer to freed boxes.
  for (int r = 0; r < 6; ++r)
    FTable->SetCheckBox(2, r + 1, nullptr);
  for (TStrGridCheckBox* box : FBoxes)
    delete box;
}

QString TOscControlPanel::T(const char* id) const {
  return LangQText(FLang, id);
}

// line must be 0..3: serial number, version, liquid, maximum distance.
QLabel* TOscControlPanel::InfLabel(int line) const {
  const QLabel* const labels[4] = {FSNLbl, FVerLbl, FFuelLbl, FMaxLbl};
  return const_cast<QLabel*>(labels[line]);
}

void TOscControlPanel::Init() {
  // DAC data are set before the DAC panel's Init. SetTabMode already runs UpdateUI, and the final
  // UpdateUISize lays the widgets out against the state just set.
  FDACPnl->SetDataLock(DACDefaultData());
  FDACPnl->Init();
  SetMode(cpm_Normal);
  SetTabMode(tm_Default);
  UpdateUI();
  UpdateUISize();
}

void TOscControlPanel::SetMode(TOscControlPanelMode Mode) {
  FMode = Mode;
  // Options and Start are enabled only in normal mode while unlocked. Stop depends on the mode
  // alone, so a locked panel can still be stopped.
  FOptionsBtn->setEnabled(Mode == cpm_Normal && !FLocked);
  FStartBtn->setEnabled(Mode == cpm_Normal && !FLocked);
  FStopBtn->setEnabled(Mode == cpm_Osc);
}

void TOscControlPanel::SetLocked(bool locked) {
  FLocked = locked;
  FHideBtn->setEnabled(!locked);
  FTabPanel->setEnabled(!locked);
  // The DAC tab starts tests, calculations and writes: none while the sensor is busy.
  FDACPnl->setEnabled(!locked);
  // Re-applies the current mode, so that Start and Options take up the new lock state.
  SetMode(FMode);
}

int TOscControlPanel::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TOscControlPanel::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  // The DAC panel gets the same code, so both parts show one language.
  FDACPnl->SetLang(code);
  UpdateUI();
}

void TOscControlPanel::SetDebugEnable(bool value) {
  FDebugEn = value;
  FDACPnl->SetDebugEnable(value);
  UpdateUISize();
}

void TOscControlPanel::SetInfData(const TOscInfData& value) {
  FInfData = value;
  UpdateUI();
}

void TOscControlPanel::UpdateUI() {
  const bool narrow = FHideMode;
  const struct {
    QToolButton* Btn;
    const char* Id;
  } buttons[] = {{FOptionsBtn, "STR_OPTIONS_BTN"},
                 {FStartBtn, "STR_START_BTN"},
                 {FStopBtn, "STR_STOP_BTN"},
                 {FDebugBtn, "STR_DEBUG_BTN"}};
  for (const auto& b : buttons) {
    b.Btn->setText(T(b.Id));
    b.Btn->setAccessibleName(T(b.Id));
    // Collapsed, the buttons show only their icons, to fit the 36 px width UpdateUISize gives
    // them.
    b.Btn->setToolButtonStyle(narrow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  }
  FHideBtn->setIcon(
      ResourceIcon(narrow ? QStringLiteral("CTRP_Btn_Right") : QStringLiteral("CTRP_Btn_Left")));
  FHideBtn->setAccessibleName(T(narrow ? "STR_SHOW_BTN" : "STR_HIDE_BTN"));
  FHideBtn->setToolTip(FHideBtn->accessibleName());
  // The tab button is named by the DAC panel's own caption.
  TLangModule dac;
  FillLangModule(dac, DACPanelLang());
  dac.SetLangByCode(FLang.GetLangCodeCur());
  FTabModeBtn->setAccessibleName(LangQText(dac, "STR_FORM_NAME"));
  FTabModeBtn->setToolTip(FTabModeBtn->accessibleName());
  // Tab switching is hidden while collapsed. The hide button and the table belong to the default
  // tab, and the DAC panel shows only in noise mode.
  FTabModeBtn->setVisible(!narrow);
  FHideBtn->setVisible(FTabMode == tm_Default);
  FTabPanel->setVisible(FTabMode == tm_Default);
  FDACPnl->setVisible(FTabMode == tm_Noise);

  // The table: its shape, captions and header row.
  const int rows = FDebugEn ? RowsDebug : RowsNormal;
  FTable->setRowCount(rows);
  // The values column is as wide as its header needs in the current language
  // (the Russian "Значен." is wider than "Value").
  const int valueW = std::max(
      ValueColW, FTable->fontMetrics().horizontalAdvance(T("STR_TB_COL_VALUE")) + CellPadding);
  // Collapsed, only the values remain, as column 0. HideClick has already copied them there.
  if (narrow) {
    FTable->setColumnCount(1);
    FTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    FTable->setColumnWidth(0, std::max(ValueColWNarrow, valueW));
    FTable->SetCell(0, 0, T("STR_TB_COL_VALUE"));
  } else {
    FTable->setColumnCount(3);
    // Nominal only: the stretch mode set below makes column 0 take the width that is left.
    FTable->setColumnWidth(0, 160);
    FTable->setColumnWidth(1, valueW);
    FTable->setColumnWidth(2, 30);
    // The names take what the values and the boxes leave ("Качество установки, %").
    FTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FTable->SetCell(0, 0, T("STR_TB_COL_PARAM"));
    FTable->SetCell(1, 0, T("STR_TB_COL_VALUE"));
    FTable->SetCell(2, 0, QStringLiteral("I"));
    // Rows 1..6 get their names and check boxes again on each expanded refresh, after the table
    // may have been cut to one column.
    for (int r = 0; r < 6; ++r) {
      FTable->SetCell(0, r + 1, T(RowIds[r]));
      FTable->SetCheckBox(2, r + 1, FBoxes[static_cast<std::size_t>(r)]);
    }
    // Fills debug rows 7..20. With debug off, rows is 7 and the loop does nothing.
    for (int r = 7; r < rows; ++r)
      FTable->SetCell(0, r, QString::fromLatin1(DebugRowNames[r - 7]));
  }
  for (int c = 0; c < FTable->columnCount(); ++c)
    if (QTableWidgetItem* it = FTable->item(0, c))
      it->setTextAlignment(Qt::AlignCenter);

  // The information block.
  const QString sn = QString::fromStdString(FInfData.SN);
  const QString ver = QString::fromStdString(FInfData.Ver);
  QString fuel;
  bool fuelKnown = true;
  // Mode 0 with FuelType 0..7 picks the id from the type, for example 3 gives STR_LN_03, or
  // STR_LN_s03 when collapsed. Modes 1 and 2 have fixed texts. Any other mode leaves fuel empty,
  // which is shown as "-".
  if (FInfData.FuelMode == 0 && FInfData.FuelType <= 7) {
    char id[16];
    std::snprintf(id, sizeof id, narrow ? "STR_LN_s%02u" : "STR_LN_%02u", FInfData.FuelType);
    fuel = T(id);
  } else if (FInfData.FuelMode == 0) {
    fuelKnown = false; // an unknown liquid leaves the line as it was
  } else if (FInfData.FuelMode == 1) {
    fuel = T("STR_INF_LIQUID_POLY");
  } else if (FInfData.FuelMode == 2) {
    fuel = T("STR_INF_LIQUID_TABLE");
  }
  // No decimals, for example 123.6 gives "124".
  const QString dist = QString::number(static_cast<double>(FInfData.DistMax), 'f', 0);
  const QString sep = QStringLiteral(": ");
  // Collapsed, the lines show bare values without captions.
  if (narrow) {
    FSNLbl->setText(sn);
    FVerLbl->setText(ver);
    if (fuelKnown)
      FFuelLbl->setText(fuel.isEmpty() ? QStringLiteral("-") : fuel);
    FMaxLbl->setText(dist);
  } else {
    FSNLbl->setText(T("STR_INF_SN") + sep + sn);
    FVerLbl->setText(T("STR_INF_SWVER") + sep + ver);
    if (fuelKnown)
      FFuelLbl->setText(fuel.isEmpty() ? QStringLiteral("-") : T("STR_INF_LIQUID") + sep + fuel);
    FMaxLbl->setText(T("STR_INF_MAX") + sep + dist);
  }
  // The lines one below the other at the height their font needs.
  int y = 5;
  for (QLabel* l : {FSNLbl, FVerLbl, FFuelLbl, FMaxLbl}) {
    l->adjustSize();
    l->move(5, y);
    // Each line takes at least 15 px.
    y += std::max(15, l->height());
  }
  // When collapsed, the width depends on the label sizes just computed, so it is set after the
  // labels and before the layout.
  setFixedWidth(PanelWidth());
  UpdateUISize();
}

int TOscControlPanel::PanelWidth() const {
  // Expanded, the width is a fixed 320.
  if (!FHideMode)
    return 320;
  // Collapsed, the column is as wide as the serial number and the version need.
  int need = 0;
  for (const QLabel* l : {FSNLbl, FVerLbl, FFuelLbl, FMaxLbl})
    need = std::max(need, l->sizeHint().width());
  // Widest label hint plus 26 (5 + 15 + 6), with at least 100. A widest label of 90 gives 116, and
  // one of 60 gives 100.
  return std::max(100, need + 5 + 15 + 6);
}

void TOscControlPanel::UpdateUISize() {
  const int w = FHideMode ? BtnWNarrow : BtnW;
  int y = Gap;
  QToolButton* const buttons[] = {FOptionsBtn, FStartBtn, FStopBtn, FDebugBtn};
  // Without debug, Debug is hidden and skipped below, so the strip is one button shorter.
  FDebugBtn->setVisible(FDebugEn);
  int bottom = 0;
  // Buttons are stacked from y = 5 in steps of 36 + 5. Three buttons end at 41, 82 and 123, giving
  // a strip 133 px high, and four end at 164, giving 174.
  for (QToolButton* b : buttons) {
    if (b == FDebugBtn && !FDebugEn)
      continue;
    b->setGeometry(Gap, y, w, BtnH);
    bottom = y + BtnH;
    y += BtnH + Gap;
  }
  const int width = PanelWidth();
  const int inner = width - 6;
  FBtnPnl->setGeometry(3, 3, inner, bottom + 10);
  // The hide button sits at the strip's top right and the tab button at its bottom right.
  FHideBtn->setGeometry(inner - 10 - 24, 5, 24, 24);
  FTabModeBtn->setGeometry(inner - 10 - 24, FBtnPnl->height() - 10 - 24, 24, 24);
  // Fills from just below the strip (bottom() is y + height - 1) to 3 px above the panel's bottom,
  // with 0 when the panel is shorter than that.
  FTabPanel->setGeometry(3, FBtnPnl->geometry().bottom() + 1, inner,
                         std::max(0, height() - 3 - FBtnPnl->geometry().bottom() - 1));
  // The DAC panel takes exactly the tab panel's rectangle, and only one of the two is visible.
  FDACPnl->setGeometry(FTabPanel->geometry());
  // At least 75 px, otherwise down to the last label plus 5.
  const int infH = std::max(75, FMaxLbl->geometry().bottom() + 5);
  FInfPnl->setGeometry(5, 5, width - 15, infH);
  // Starts 15 px below the information block and leaves 25 px free at the bottom.
  FTable->setGeometry(5, infH + 15, width - 15, std::max(0, FTabPanel->height() - infH - 15 - 25));
}

void TOscControlPanel::HideClick() {
  // Values move between columns 1 and 0 before UpdateUI reshapes the table, and header row 0 is
  // skipped. Collapsing copies column 1 over the names in column 0, and UpdateUI then cuts the
  // table to one column. Expanding first restores three columns so that column 1 exists, copies
  // the values back, and UpdateUI rewrites the names.
  FHideMode = !FHideMode;
  const int from = FHideMode ? 1 : 0;
  const int to = FHideMode ? 0 : 1;
  if (!FHideMode)
    FTable->setColumnCount(3);
  for (int r = 1; r < FTable->rowCount(); ++r)
    FTable->SetCell(to, r, FTable->Cell(from, r));
  UpdateUI();
  UpdateUISize();
}

void TOscControlPanel::Checked() {
  TConvDataEn en;
  bool* const flags[6] = {&en.Time,        &en.Temperature, &en.Distance10s,
                          &en.Distance60s, &en.Quality,     &en.Fluctuation};
  // The boxes are the only store of these flags, read in RowIds order.
  for (std::size_t i = 0; i < 6; ++i)
    *flags[i] = FBoxes[i]->Checked;
  if (OnIndication)
    OnIndication(this, en);
}

// Sets the boxes without firing OnIndication, then repaints the table so that they show the new
// state.
void TOscControlPanel::SetIndic(const TConvDataEn& IndicEn) {
  const bool flags[6] = {IndicEn.Time,        IndicEn.Temperature, IndicEn.Distance10s,
                         IndicEn.Distance60s, IndicEn.Quality,     IndicEn.Fluctuation};
  for (std::size_t i = 0; i < 6; ++i)
    FBoxes[i]->Checked = flags[i];
  FTable->viewport()->update();
}

void TOscControlPanel::UpdateOscData(const TOscMeasData& Data) {
  // Column 1 when expanded, column 0 when collapsed.
  const int col = ValueCol();
  const TConvData& c = Data.Conv;
  const float values[6] = {c.Time,        c.Temperature, c.Distance10s,
                           c.Distance60s, c.Quality,     c.Fluctuation};
  for (int r = 0; r < 6; ++r)
    FTable->SetCell(col, r + 1, Fixed1(values[r]));
  // Debug rows are written only while debug is on.
  if (!FDebugEn)
    return;
  for (int i = 0; i < 7; ++i)
    FTable->SetCell(col, 7 + i, QString::number(Data.Table.UInt16[i]));
  const std::int32_t rest[7] = {c.CompLevel, c.IncX,      c.IncY,   c.IncZ,
                                c.ADCOffset, c.ADCSample, c.ADCStep};
  for (int i = 0; i < 7; ++i)
    FTable->SetCell(col, 14 + i, QString::number(rest[i]));
}

} // namespace qor

namespace qor {

void TOscControlPanel::SetTabMode(TOscCtrlTabMode Mode) {
  FTabMode = Mode;
  // Entering the DAC tab resets the DAC panel to its default mode before the refresh.
  if (Mode == tm_Noise)
    FDACPnl->SetMode(DPM_DEFAULT);
  UpdateUI();
}

void TOscControlPanel::SetOscDACFromSensor(const TOscPowerDACData& Data) {
  // The sensor's data are converted by DACFromSensor before the DAC panel gets them.
  FDACPnl->SetData(DACFromSensor(Data));
}

void TOscControlPanel::DACClearResults() {
  FDACPnl->ClearResults();
}

void TOscControlPanel::SetOscDACDataLock(const TOscPowerDAC& Data) {
  // Both halves go through the lock setters, so no OnDACUpdate is sent back to the owner for data
  // it supplied itself.
  FDACPnl->SetDataLock(Data.Data);
  FDACPnl->SetParamLock(Data.Param);
}

// This and the setters below pass their arguments unchanged to the DAC panel.
void TOscControlPanel::DACStopTest() {
  FDACPnl->StopTest();
}

void TOscControlPanel::DACStartTestAfter() {
  FDACPnl->StartTestAfter();
}

void TOscControlPanel::DACOverwriteData() {
  FDACPnl->OverwriteData();
}

void TOscControlPanel::DACSetOscEn(bool Status) {
  FDACPnl->SetOscEn(Status);
}

void TOscControlPanel::DACSetWriteTr(bool Status) {
  FDACPnl->SetWriteTr(Status);
}

void TOscControlPanel::DACLoadCalcLowLevel(int LowLevel) {
  FDACPnl->LoadCalcLowLevel(LowLevel);
}

void TOscControlPanel::DACLoadCalcCharact(int Index, bool CalcRes, const TDACPCharact& Charact,
                                          int PointsCount) {
  FDACPnl->LoadCalcCharact(Index, CalcRes, Charact, PointsCount);
}

} // namespace qor
