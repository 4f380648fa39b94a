/*
 * Implements the oscilloscope DAC tab and its result strip. A stacked widget holds three pages in
 * the order of TDACPanelMode (default, an empty extended page, the gain-entry table), and a
 * context menu of checkable actions switches between them. The panel keeps its own copies of the
 * data (FData) and the overlay state (FParam). Widget handlers change these through the
 * dac_panel_logic functions, then refresh the table (UpdateTable) and the controls
 * (UpdateControls) and fire an event. FFilling is set while the panel fills its own widgets, so
 * the edit and table handlers ignore those changes.
 */
#include "dac_panel.h"
#include "lang_qt.h"

#include "Edit_Int.h"
#include "dac_panel_lang.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qor {

namespace {

// The fixed height of every panel button; it is also the minimum height of the calculation group's
// first row.
constexpr int BtnH = 24;
constexpr int BtnGap = 4; // full-width buttons 28 pixels apart

// Buttons get object names so tests and renders can find them.
QPushButton* Button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedHeight(BtnH);
  return b;
}

template <typename W> W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

} // namespace

// ---- Result strip ---------------------------------------------------------------------

TDACGraphPanelSmall::TDACGraphPanelSmall(QWidget* parent) : QWidget(parent) {
  // The strip is fixed at 30 pixels: its boxes are 16 high, drawn at y = 4.
  setObjectName(QStringLiteral("FResultPnl"));
  setMinimumSize(200, 30);
  setFixedHeight(30);
}

void TDACGraphPanelSmall::SetLabelCount(int count) {
  // All results are cleared even when the count is unchanged; the calculate and reset-all buttons
  // rely on this to clear the marks.
  FLabelCount = std::clamp(count, 0, LabelsMax);
  FResults.fill(gs_None);
  update();
}

TDACGraphStatus TDACGraphPanelSmall::Result(int i) const {
  // Reads are bounded by the array size and not by the label count, so a result past the visible
  // labels can still be read.
  return i >= 0 && i < static_cast<int>(FResults.size()) ? FResults[static_cast<std::size_t>(i)]
                                                         : gs_None;
}

void TDACGraphPanelSmall::SetResult(int i, TDACGraphStatus status) {
  if (i >= 0 && i < FLabelCount && i < static_cast<int>(FResults.size()))
    FResults[static_cast<std::size_t>(i)] = status;
  update();
}

void TDACGraphPanelSmall::SetResults(const TDACResults& results) {
  FResults = results;
  update();
}

void TDACGraphPanelSmall::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font();
  f.setPointSize(7);
  p.setFont(f);
  for (int i = 0; i < FLabelCount; ++i) {
    // Box i sits at x = 5 + 25*i. Example: with 21 labels the last box starts at 505 and ends at
    // 525.
    const QRect box(5 + 25 * i, 4, 20, 16);
    const TDACGraphStatus s = Result(i);
    p.setPen(Qt::black);
    p.setBrush(s == gs_Ok      ? QColor(0, 255, 0)
               : s == gs_Error ? QColor(Qt::red)
                               : QColor(Qt::white));
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
  }
}

// ---- Panel ------------------------------------------------------------------------------

TDACPanel::TDACPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("FDACPnl"));
  FillLangModule(FLang, DACPanelLang());

  FMenu = new QMenu(this);
  FMenu->setObjectName(QStringLiteral("FMenu"));
  FMenuGroup = new QActionGroup(this);
  // An action's index is its mode value, and the exclusive group keeps one mode checked.
  for (std::size_t i = 0; i < FMenuItems.size(); ++i) {
    FMenuItems[i] = FMenu->addAction(QString());
    FMenuItems[i]->setCheckable(true);
    FMenuGroup->addAction(FMenuItems[i]);
    connect(FMenuItems[i], &QAction::triggered, this, [this, i] {
      const auto mode = static_cast<TDACPanelMode>(i);
      // Choosing the current mode again changes nothing. Switching to the table page selects row
      // 1, the first gain entry, because row 0 is the hidden header row.
      if (mode == FMode)
        return;
      SetMode(mode);
      if (mode == DPM_POW)
        SelectTableRow(1);
    });
  }
  FMenuItems[DPM_EXT]->setEnabled(false); // the extended page is not offered
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FMenu->popup(mapToGlobal(at)); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Pages are added default, extended, power, matching DPM_DEFAULT, DPM_EXT, DPM_POW, so
  // UpdateControls can use the mode as the page index.
  FPages = new QStackedWidget(this);
  layout->addWidget(FPages);
  BuildDefaultPage();
  FPages->addWidget(new QWidget(FPages)); // the extended page: never shown
  BuildPowerPage();
  FData = DACDefaultData();
  FParam = DACInitParam();
  // This comes last because it sets texts and states on widgets built above.
  UpdateUI();
}

TDACPanel::~TDACPanel() = default;

void TDACPanel::BuildDefaultPage() {
  auto* page = Named(new QWidget(FPages), "FDefaultPage");
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(5, 5, 5, 5);

  // The two show boxes of a group stand side by side, and so do the two reset buttons:
  // the page fits the control panel of a window of 800 x 600.
  FPrevGrb = Named(new QGroupBox(page), "FM1_PREV_GRB");
  auto* pv = new QHBoxLayout(FPrevGrb);
  FPrevShowAllChb = Named(new QCheckBox(FPrevGrb), "FM1_PREV_SHOWALL_CHB");
  FPrevShowCurChb = Named(new QCheckBox(FPrevGrb), "FM1_PREV_SHOWCUR_CHB");
  pv->addWidget(FPrevShowAllChb);
  pv->addWidget(FPrevShowCurChb);
  v->addWidget(FPrevGrb);

  FNewGrb = Named(new QGroupBox(page), "FM1_NEW_GRB");
  auto* nv = new QVBoxLayout(FNewGrb);
  FNewShowAllChb = Named(new QCheckBox(FNewGrb), "FM1_NEW_SHOWALL_CHB");
  FNewShowCurChb = Named(new QCheckBox(FNewGrb), "FM1_NEW_SHOWCUR_CHB");
  auto* shows = new QHBoxLayout;
  shows->addWidget(FNewShowAllChb);
  shows->addWidget(FNewShowCurChb);
  nv->addLayout(shows);

  FCalcGrb = Named(new QGroupBox(FNewGrb), "FM1_CALC_GRB");
  auto* cg = new QGridLayout(FCalcGrb);
  const char* radioNames[3] = {"FM1_CALC1_RDB", "FM1_CALC2_RDB", "FM1_CALC3_RDB"};
  // The three modes fill rows 0 to 2 and the result strip takes row 3 across both columns.
  for (int i = 0; i < 3; ++i) {
    FCalcRdb[static_cast<std::size_t>(i)] = Named(new QRadioButton(FCalcGrb), radioNames[i]);
    // The button stands beside the first mode only, so the longer captions keep the width.
    cg->addWidget(FCalcRdb[static_cast<std::size_t>(i)], i, 0, 1, i == 0 ? 1 : 2);
    // Only a user click changes the mode; UpdateControls uses setChecked, which emits no clicked
    // signal.
    connect(FCalcRdb[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { FCalcMode = i; });
  }
  FCalcBtn = Button(FCalcGrb, "FM1_CALC_BTN");
  cg->addWidget(FCalcBtn, 0, 1, Qt::AlignRight | Qt::AlignTop);
  // The first row is as tall as the button, which would reach into the second.
  cg->setRowMinimumHeight(0, BtnH);
  FResultPnl = new TDACGraphPanelSmall(FCalcGrb);
  cg->addWidget(FResultPnl, 3, 0, 1, 2);
  cg->setColumnStretch(0, 1);
  nv->addWidget(FCalcGrb);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(BtnGap);
  FEditBtn = Button(FNewGrb, "FM1_EDIT_BTN");
  FCopyCurBtn = Button(FNewGrb, "FM1_COPYCUR_BTN");
  FCopyAllBtn = Button(FNewGrb, "FM1_COPYALL_BTN");
  FTestBtn = Button(FNewGrb, "FM1_TEST_BTN");
  FWriteBtn = Button(FNewGrb, "FM1_WRITE_BTN");
  auto* resets = new QHBoxLayout;
  resets->setSpacing(BtnGap);
  resets->addWidget(FCopyCurBtn);
  resets->addWidget(FCopyAllBtn);
  buttons->addWidget(FEditBtn);
  buttons->addLayout(resets);
  buttons->addWidget(FTestBtn);
  buttons->addWidget(FWriteBtn);
  nv->addLayout(buttons);
  v->addWidget(FNewGrb);
  v->addStretch(1);
  FPages->addWidget(page);

  // These use clicked and not toggled, so the partner box that ShowAllClicked and ShowCurClicked
  // set in code does not call back here.
  connect(FPrevShowAllChb, &QCheckBox::clicked, this, [this] { ShowAllClicked(true); });
  connect(FPrevShowCurChb, &QCheckBox::clicked, this, [this] { ShowCurClicked(true); });
  connect(FNewShowAllChb, &QCheckBox::clicked, this, [this] { ShowAllClicked(false); });
  connect(FNewShowCurChb, &QCheckBox::clicked, this, [this] { ShowCurClicked(false); });
  connect(FCalcBtn, &QPushButton::clicked, this, [this] {
    // Every mode but 2 clears the strip's marks before the owner is asked to calculate.
    if (FCalcMode != 2)
      FResultPnl->SetLabelCount(FResultPnl->LabelCount());
    if (OnStartCalc)
      OnStartCalc(this, FCalcMode);
  });
  connect(FEditBtn, &QPushButton::clicked, this, [this] {
    // Editing on the display is a toggle in the overlay state, so OnChangeParam fires and not
    // OnChangeData.
    FParam.GrEditEn = !FParam.GrEditEn;
    UpdateControls();
    Fire(OnChangeParam);
  });
  connect(FCopyCurBtn, &QPushButton::clicked, this, [this] {
    // Only the current gain entry is reset, and only its mark is cleared.
    DACResetCurrent(FData, FParam.PowerIndCur);
    FResultPnl->SetResult(FParam.PowerIndCur, gs_None);
    UpdateTable();
    Fire(OnChangeData);
  });
  connect(FCopyAllBtn, &QPushButton::clicked, this, [this] {
    DACResetAll(FData);
    FResultPnl->SetLabelCount(FResultPnl->LabelCount());
    UpdateTable();
    Fire(OnChangeData);
  });
  connect(FTestBtn, &QPushButton::clicked, this, [this] {
    // A running test is stopped at once. Starting only asks the owner; FTestEn stays false until
    // the owner calls StartTestAfter.
    if (FTestEn) {
      Fire(OnStopTest);
      StopTest();
      return;
    }
    TDACTestData test;
    DACTestDataFor(PowerDAC(), test);
    if (OnStartTest)
      OnStartTest(this, test);
  });
  connect(FWriteBtn, &QPushButton::clicked, this, [this] {
    // The owner receives the check's verdict and decides whether to write or warn.
    if (OnWriteROM)
      OnWriteROM(this, DataCorrect());
  });
}

void TDACPanel::BuildPowerPage() {
  auto* page = Named(new QWidget(FPages), "FPowerPage");
  auto* g = new QGridLayout(page);
  g->setContentsMargins(5, 5, 5, 5);
  FM3CountLbl = Named(new QLabel(page), "FM3_COUNT_LBL");
  FM3CountEdit = Named(new TEditInt(page), "FM3_COUNT_EDIT");
  // The count ranges over 1 to PowerIndMax entries.
  FM3CountEdit->SetMinValue(1);
  FM3CountEdit->SetMaxValue(static_cast<int>(PowerIndMax));
  FM3CountLbl->setBuddy(FM3CountEdit);
  g->addWidget(FM3CountLbl, 0, 0);
  g->addWidget(FM3CountEdit, 0, 1);

  FM3Table = Named(new QTableWidget(page), "FM3_TABLE");
  FM3Table->setColumnCount(4);
  const int widths[4] = {25, 40, 40, 40};
  for (int c = 0; c < 4; ++c)
    FM3Table->setColumnWidth(c, widths[c]);
  FM3Table->verticalHeader()->hide();
  // Whole single rows are selected, so the current row alone picks the entry.
  FM3Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  FM3Table->setSelectionMode(QAbstractItemView::SingleSelection);
  FM3Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FM3Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  g->addWidget(FM3Table, 1, 0, 1, 2);

  FM3DACLbl = Named(new QLabel(page), "FM3_DAC_LBL");
  FM3DACCmb = Named(new QComboBox(page), "FM3_DAC_CMB");
  // The combo index is the channel number, so FillRowEditors and the save button can use it
  // directly.
  FM3DACCmb->addItems({QStringLiteral("0"), QStringLiteral("1")});
  FM3DACLbl->setBuddy(FM3DACCmb);
  FM3IndexLbl = Named(new QLabel(page), "FM3_INDEX_LBL");
  FM3IndexEdit = Named(new TEditInt(page), "FM3_INDEX_EDIT");
  // Index values stay below DACCharactMax.
  FM3IndexEdit->SetMaxValue(static_cast<int>(DACCharactMax) - 1);
  FM3IndexLbl->setBuddy(FM3IndexEdit);
  FM3PowerLbl = Named(new QLabel(page), "FM3_POWER_LBL");
  FM3PowerEdit = Named(new TEditInt(page), "FM3_POWER_EDIT");
  // Power values are limited to 4 to 30.
  FM3PowerEdit->SetMaxValue(30);
  FM3PowerEdit->SetMinValue(4);
  FM3PowerLbl->setBuddy(FM3PowerEdit);
  g->addWidget(FM3DACLbl, 2, 0);
  g->addWidget(FM3DACCmb, 2, 1);
  g->addWidget(FM3IndexLbl, 3, 0);
  g->addWidget(FM3IndexEdit, 3, 1);
  g->addWidget(FM3PowerLbl, 4, 0);
  g->addWidget(FM3PowerEdit, 4, 1);
  FM3SaveBtn = Button(page, "FM3_SAVE_BTN");
  g->addWidget(FM3SaveBtn, 5, 0, 1, 2);
  g->setRowStretch(1, 1);
  FPages->addWidget(page);

  FM3CountEdit->SetOnChangeValue([this] {
    // The guard skips value changes made while UpdateTable fills the page.
    if (FFilling)
      return;
    FData.PowerInd.Count = static_cast<std::uint8_t>(FM3CountEdit->Value());
    UpdateTable();
    Fire(OnChangeData);
  });
  connect(FM3Table, &QTableWidget::currentCellChanged, this, [this](int row) {
    // The first argument is the new current row. Row 0 is the hidden header row, so it never
    // becomes the current entry.
    if (FFilling || row < 1)
      return;
    FM3TableCurRow = row;
    FillRowEditors();
  });
  connect(FM3SaveBtn, &QPushButton::clicked, this, [this] {
    // If the logic rejects the row, nothing is redrawn and no event fires.
    if (!DACSaveTableRow(FData, FM3TableCurRow, FM3DACCmb->currentIndex(), FM3IndexEdit->Value(),
                         FM3PowerEdit->Value()))
      return;
    UpdateTable();
    Fire(OnChangeData);
  });
}

QString TDACPanel::T(const char* id) const {
  // Texts come from this panel's own language module.
  return LangQText(FLang, id);
}

// Handlers are optional; an unset handler is skipped.
void TDACPanel::Fire(const TDACNotifyEvent& event) {
  if (event)
    event(this);
}

void TDACPanel::Init() {
  // FData and FDebugEn are kept. setChecked here emits no clicked signal, so the show handlers do
  // not run.
  FParam = DACInitParam();
  FTestEn = false;
  FMode = DPM_DEFAULT;
  FCalcMode = 0;
  FWriteTr = false;
  FOscEn = false;
  for (QCheckBox* b : {FPrevShowAllChb, FPrevShowCurChb, FNewShowAllChb, FNewShowCurChb})
    b->setChecked(false);
  UpdateUI();
  Fire(OnChangeParam);
}

void TDACPanel::SetData(const TOscPowerDACData& Data) {
  FData = Data;
  UpdateTable();
  Fire(OnChangeData);
}

void TDACPanel::SetDataLock(const TOscPowerDACData& Data) {
  // A characteristic edited by hand on the display is no longer a failed calculation.
  const int entry = FParam.PowerIndCur;
  const int ch = DACEntryChannel(FData.PowerInd, entry);
  const int b = DACEntryIndex(FData.PowerInd, entry);
  if (ch >= 0 && b >= 0 && b < static_cast<int>(DACCharactMax) &&
      ch == DACEntryChannel(Data.PowerInd, entry) && b == DACEntryIndex(Data.PowerInd, entry) &&
      !(FData.OscDAC[ch].Cur == Data.OscDAC[ch].Cur) && FResultPnl->Result(entry) == gs_Error)
    FResultPnl->SetResult(entry, gs_None);
  // No event fires; the display made this change itself.
  FData = Data;
  UpdateTable();
}

void TDACPanel::SetParamLock(const TOscPowerDACParam& Param) {
  // If the current entry moved and a "Show current" box is ticked, the overlay is moved to the new
  // entry and reported. Otherwise the change stays silent.
  const bool moved = Param.PowerIndCur != FParam.PowerIndCur;
  FParam = Param;
  if (moved && (FPrevShowCurChb->isChecked() || FNewShowCurChb->isChecked())) {
    DACRetargetShowCurrent(FParam, FPrevShowCurChb->isChecked(), FNewShowCurChb->isChecked());
    Fire(OnChangeParam);
  }
  UpdateTable();
  UpdateControls();
}

void TDACPanel::SetParam(const TOscPowerDACParam& Param) {
  FParam = Param;
  UpdateTable();
  Fire(OnChangeParam);
}

void TDACPanel::LoadCalcLowLevel(int LowLevel) {
  DACLoadCalcLowLevel(FData, LowLevel);
  UpdateTable();
  Fire(OnChangeData);
}

void TDACPanel::LoadCalcCharact(int Index, bool CalcRes, const TDACPCharact& Charact,
                                int PointsCount) {
  // A failed calculation does not load the characteristic but still marks the entry red.
  const bool loaded = CalcRes && DACLoadCalcCharact(FData, Index, Charact, PointsCount);
  SetResult(Index, loaded);
  UpdateTable();
  Fire(OnChangeData);
}

void TDACPanel::SetMode(TDACPanelMode Mode) {
  FMode = Mode;
  UpdateControls();
}

int TDACPanel::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TDACPanel::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  // All texts are re-read, which also refreshes the table and the control states.
  UpdateUI();
}

void TDACPanel::SetDebugEnable(bool Value) {
  FDebugEn = Value;
  // Without debug the table page cannot be offered, so the panel falls back to the default page.
  if (!Value && FMode == DPM_POW)
    FMode = DPM_DEFAULT;
  UpdateControls();
}

void TDACPanel::SetOscEn(bool Value) {
  FOscEn = Value;
  UpdateControls();
}

void TDACPanel::SetWriteTr(bool Value) {
  FWriteTr = Value;
  UpdateControls();
}

void TDACPanel::StopTest() {
  FTestEn = false;
  UpdateControls();
}

void TDACPanel::StartTestAfter() {
  FTestEn = true;
  UpdateControls();
}

void TDACPanel::SetResult(int Index, bool Result) {
  FResultPnl->SetResult(Index, Result ? gs_Ok : gs_Error);
}

void TDACPanel::ClearResults() {
  FResultPnl->SetResults({});
}

void TDACPanel::OverwriteData() {
  // The check may change the copied results, so they are written back to the strip.
  TDACResults results = FResultPnl->Results();
  DACReplaceIncorrect(FData, results);
  FResultPnl->SetResults(results);
  UpdateTable();
  Fire(OnChangeData);
}

bool TDACPanel::DataCorrect() const {
  // The data are judged together with the strip's marks.
  return DACDataCheck(FData, FResultPnl->Results()).Ok();
}

void TDACPanel::ShowAllClicked(bool oldGroup) {
  QCheckBox* all = oldGroup ? FPrevShowAllChb : FNewShowAllChb;
  QCheckBox* cur = oldGroup ? FPrevShowCurChb : FNewShowCurChb;
  // The logic decides the "Show current" box from both boxes of the group and updates FParam.
  const TDACShowBoxes b =
      DACShowAllClicked(FParam, FData.PowerInd, oldGroup, {all->isChecked(), cur->isChecked()});
  cur->setChecked(b.Cur); // setChecked raises no click
  UpdateTable();
  Fire(OnChangeParam);
}

void TDACPanel::ShowCurClicked(bool oldGroup) {
  QCheckBox* all = oldGroup ? FPrevShowAllChb : FNewShowAllChb;
  QCheckBox* cur = oldGroup ? FPrevShowCurChb : FNewShowCurChb;
  // The logic decides the "Show all" box here, the mirror of ShowAllClicked.
  const TDACShowBoxes b = DACShowCurClicked(FParam, oldGroup, {all->isChecked(), cur->isChecked()});
  all->setChecked(b.All);
  UpdateTable();
  Fire(OnChangeParam);
}

void TDACPanel::UpdateUI() {
  FMenuItems[DPM_DEFAULT]->setText(T("STR_MENU1"));
  FMenuItems[DPM_EXT]->setText(T("STR_MENU2"));
  FMenuItems[DPM_POW]->setText(T("STR_MENU3"));
  FPrevGrb->setTitle(T("STR_FM1_PREV_GRB"));
  FNewGrb->setTitle(T("STR_FM1_NEW_GRB"));
  FCalcGrb->setTitle(T("STR_FM1_CALC_GRB"));
  // Both groups use the PREV text ids, so their boxes read alike.
  for (QCheckBox* b : {FPrevShowAllChb, FNewShowAllChb})
    b->setText(T("STR_FM1_PREV_SHOWALL_CHB"));
  for (QCheckBox* b : {FPrevShowCurChb, FNewShowCurChb})
    b->setText(T("STR_FM1_PREV_SHOWCUR_CHB"));
  // The same words in both groups: the group names them apart for a screen reader.
  FPrevShowAllChb->setAccessibleName(T("STR_FM1_PREV_SHOWALL_CHB") + QLatin1Char(',') +
                                     T("STR_FM1_PREV_GRB").trimmed());
  FPrevShowCurChb->setAccessibleName(T("STR_FM1_PREV_SHOWCUR_CHB") + QLatin1Char(',') +
                                     T("STR_FM1_PREV_GRB").trimmed());
  FNewShowAllChb->setAccessibleName(T("STR_FM1_PREV_SHOWALL_CHB") + QLatin1Char(',') +
                                    T("STR_FM1_NEW_GRB").trimmed());
  FNewShowCurChb->setAccessibleName(T("STR_FM1_PREV_SHOWCUR_CHB") + QLatin1Char(',') +
                                    T("STR_FM1_NEW_GRB").trimmed());
  const char* radioIds[3] = {"STR_FM1_CALC1_RDB", "STR_FM1_CALC2_RDB", "STR_FM1_CALC3_RDB"};
  // The edit and test button texts depend on state, so UpdateControls sets them.
  for (std::size_t i = 0; i < 3; ++i)
    FCalcRdb[i]->setText(T(radioIds[i]));
  FCalcBtn->setText(T("STR_FM1_CALC_BTN"));
  FCopyCurBtn->setText(T("STR_FM1_COPYCUR_BTN"));
  FCopyAllBtn->setText(T("STR_FM1_COPYALL_BTN"));
  FWriteBtn->setText(T("STR_FM1_WRITE_BTN"));
  FM3CountLbl->setText(T("STR_FM3_COUNT_LBL"));
  FM3DACLbl->setText(T("STR_FM3_DAC_LBL"));
  FM3IndexLbl->setText(T("STR_FM3_INDEX_LBL"));
  FM3PowerLbl->setText(T("STR_FM3_POWER_LBL"));
  FM3SaveBtn->setText(T("STR_FM3_SAVE_BTN"));
  // "N", the row number, reads the same in both languages.
  FM3Table->setHorizontalHeaderLabels(
      {QStringLiteral("N"), T("STR_FM3_COL_DAC"), T("STR_FM3_COL_IND"), T("STR_FM3_COL_POW")});
  UpdateTable();
  UpdateControls();
}

void TDACPanel::UpdateControls() {
  // The clamp keeps an out-of-range FCalcMode inside the three radio buttons.
  FCalcRdb[static_cast<std::size_t>(std::clamp(FCalcMode, 0, 2))]->setChecked(true);
  FEditBtn->setText(T(FParam.GrEditEn ? "STR_FM1_EDITOFF_BTN" : "STR_FM1_EDITON_BTN"));
  FTestBtn->setText(T(FTestEn ? "STR_FM1_TESTSTOP_BTN" : "STR_FM1_TESTSTART_BTN"));
  // Accessible names are copied after the texts change, so they follow the language and the toggle
  // captions.
  for (QPushButton* b : {FCalcBtn, FEditBtn, FCopyCurBtn, FCopyAllBtn, FTestBtn, FWriteBtn})
    b->setAccessibleName(b->text());
  // Which controls are enabled depends on the test, editing, stream and write flags, decided by
  // the logic.
  const TDACPanelEnable e = DACPanelEnable(FTestEn, FParam.GrEditEn, FOscEn, FWriteTr);
  for (QRadioButton* r : FCalcRdb)
    r->setEnabled(e.CalcModes);
  FEditBtn->setEnabled(e.Edit);
  FCopyCurBtn->setEnabled(e.Reset);
  FCopyAllBtn->setEnabled(e.Reset);
  FCalcBtn->setEnabled(e.Calc);
  FTestBtn->setEnabled(e.Test);
  FWriteBtn->setEnabled(e.Write);

  // The table page is offered only in debug mode.
  FMenuItems[DPM_POW]->setEnabled(FDebugEn);
  FMenuItems[static_cast<std::size_t>(FMode)]->setChecked(true);
  FPages->setCurrentIndex(static_cast<int>(FMode));
}

void TDACPanel::UpdateStripLabels() {
  // Example: a count of 30 with PowerIndMax of 20 shows 20 labels.
  const int count = std::min<int>(FData.PowerInd.Count, PowerIndMax);
  // SetLabelCount clears every mark, so it runs only when the count changes; otherwise each table
  // refresh would wipe the results.
  if (FResultPnl->LabelCount() != count)
    FResultPnl->SetLabelCount(count);
}

void TDACPanel::UpdateTable() {
  UpdateStripLabels();
  FFilling = true;
  const int count = std::min<int>(FData.PowerInd.Count, PowerIndMax);
  FM3CountEdit->SetLockValue(count);
  // Row 0 is a blank hidden row; row r shows entry r - 1. Example: count 3 gives rows 0 to 3.
  FM3Table->setRowCount(count + 1);
  for (int r = 1; r <= count; ++r) {
    const int entry = r - 1;
    const int values[4] = {r, DACEntryChannel(FData.PowerInd, entry),
                           DACEntryIndex(FData.PowerInd, entry), DACEntryPower(FData, entry)};
    for (int c = 0; c < 4; ++c)
      FM3Table->setItem(
          r, c, new QTableWidgetItem(values[c] < 0 ? QString() : QString::number(values[c])));
  }
  for (int c = 0; c < 4; ++c)
    FM3Table->setItem(0, c, new QTableWidgetItem());
  FM3Table->setRowHidden(0, true); // the grid's fixed row is the header
  FFilling = false;
  // Example: if the count drops from 5 to 2 while row 4 is current, row 2 becomes current; with a
  // count of 0 it becomes row 1.
  if (FM3TableCurRow > count)
    FM3TableCurRow = std::max(1, count);
  FillRowEditors();
}

void TDACPanel::SelectTableRow(int row) {
  // Row 0 is never selected; the guard keeps this programmatic move out of the table handler.
  FM3TableCurRow = std::max(1, row);
  FFilling = true;
  FM3Table->setCurrentCell(FM3TableCurRow, 0);
  FFilling = false;
  FillRowEditors();
}

void TDACPanel::FillRowEditors() {
  const int entry = FM3TableCurRow - 1;
  const int ch = DACEntryChannel(FData.PowerInd, entry);
  if (ch < 0)
    return; // a row beyond the entries shows no channel
  const QSignalBlocker block(FM3DACCmb);
  FM3DACCmb->setCurrentIndex(ch);
  FM3IndexEdit->SetLockValue(DACEntryIndex(FData.PowerInd, entry));
  const int power = DACEntryPower(FData, entry);
  // A negative power keeps the previous value in the editor.
  if (power >= 0)
    FM3PowerEdit->SetLockValue(power);
}

} // namespace qor
