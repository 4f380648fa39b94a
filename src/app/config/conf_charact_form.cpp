/*
 * Builds and runs a dialog that edits one characteristic, either as polynomial factors or as a
 * table of points, and draws the curve beside it. The dialog's event filter watches each number
 * edit: it records the text at focus-in and hands the edit to AcceptEdit on focus-out, Enter or
 * Escape. AcceptEdit parses the number, stores it in FData or in the graph range, and redraws;
 * grid cells take the same route through CellEdited. Each non-spontaneous show runs Refill, which
 * pushes FData into every widget and snapshots it in FAppliedData. Modified and ConfirmLeave
 * measure changes against that snapshot, Apply checks a table and raises OnUpdateData, and each
 * non-spontaneous hide ends in ResetBase.
 */
#include "conf_charact_form.h"

#include "ConfStringGridExt.h"
#include "Edit_Int.h"
#include "conf_charact_form_lang.h"
#include "conf_tank_form.h"
#include "plot_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qor {

// ---------------------------------------------------------------- dialog

TConfCharactForm::TConfCharactForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ConfCharactForm"));
  // T() looks up every text in FLang, so this table must be loaded before UpdateUI runs at the end
  // of the constructor.
  FillLangModule(FLang, ConfCharactFormLang());
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  setFixedSize(800, 500);

  // The number edits made here are watched by this dialog's eventFilter, which turns focus-out,
  // Enter and Escape into AcceptEdit calls. An edit built without installEventFilter would never
  // write its value back.
  auto numberEdit = [this](QWidget* owner, const char* name, int width) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(width);
    e->installEventFilter(this);
    return e;
  };

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 1);

  // The polynomial panel.
  FPolyPnl = new QWidget(this);
  FPolyPnl->setObjectName(QStringLiteral("FPolyPnl"));
  FPolyPnl->setFixedWidth(380);
  auto* poly = new QGridLayout(FPolyPnl);
  FPolyLbl = new QLabel(FPolyPnl);
  FPolyLbl->setObjectName(QStringLiteral("FPolyLbl"));
  FPolyLbl->setWordWrap(true);
  poly->addWidget(FPolyLbl, 0, 0, 1, 3);
  // One edit per factor, named FPolyK0Edit, FPolyK1Edit and so on. FPolyEdits keeps them in factor
  // order, and AcceptEdit and Refill rely on that order to map an edit to its index k.
  for (int k = 0; k < ConfPolyFactorCount; ++k) {
    const QByteArray name = "FPolyK" + QByteArray::number(k) + "Edit";
    QLineEdit* e = numberEdit(FPolyPnl, name.constData(), 150);
    auto* l = new QLabel(QStringLiteral("K%1").arg(k), FPolyPnl);
    l->setBuddy(e);
    poly->addWidget(l, k + 1, 0);
    poly->addWidget(e, k + 1, 1, Qt::AlignLeft);
    FPolyEdits[static_cast<std::size_t>(k)] = e;
  }
  FPolyExLbl = new QLabel(FPolyPnl);
  FPolyExLbl->setObjectName(QStringLiteral("FPolyExLbl"));
  poly->addWidget(FPolyExLbl, ConfPolyFactorCount + 1, 0, 1, 3);
  poly->setRowStretch(ConfPolyFactorCount + 2, 1);
  poly->setColumnStretch(2, 1);
  top->addWidget(FPolyPnl);

  // The table panel.
  FTablPnl = new QWidget(this);
  FTablPnl->setObjectName(QStringLiteral("FTablPnl"));
  FTablPnl->setFixedWidth(380);
  auto* tabl = new QGridLayout(FTablPnl);
  FTablPointEdit = new TEditInt(FTablPnl);
  FTablPointEdit->setObjectName(QStringLiteral("FTablPointEdit"));
  FTablPointEdit->setFixedWidth(80);
  // These limits hold only until the first Refill, which sets the maximum from the data's own
  // TablePointsMax.
  FTablPointEdit->SetMaxValue(30);
  FTablPointEdit->SetMinValue(2);
  // The grid's row count is read back from FData rather than taken from the edit, so grid and data
  // agree. RefreshGrid then fills the rows now shown.
  FTablPointEdit->SetOnChangeValue([this] {
    FData.SetTablePointsCount(FTablPointEdit->Value());
    FTablGrid->setRowCount(FData.TablePointsCount());
    RefreshGrid();
    Draw();
  });
  FTablPointLbl = new QLabel(FTablPnl);
  FTablPointLbl->setObjectName(QStringLiteral("FTablPointLbl"));
  FTablPointLbl->setBuddy(FTablPointEdit);
  tabl->addWidget(FTablPointLbl, 0, 0);
  tabl->addWidget(FTablPointEdit, 0, 1, Qt::AlignLeft);
  FTablGrid = new TConfStringGridExt(FTablPnl);
  FTablGrid->setObjectName(QStringLiteral("FTablGrid"));
  FTablGrid->setColumnCount(3);
  FTablGrid->setColumnWidth(0, 30);
  FTablGrid->setColumnWidth(1, 140);
  FTablGrid->setColumnWidth(2, 140);
  FTablGrid->verticalHeader()->hide();
  FTablGrid->verticalHeader()->setDefaultSectionSize(20);
  FTablGrid->horizontalHeader()->setHighlightSections(false);
  FTablGrid->setFrameShape(QFrame::NoFrame);
  // A finished cell edit goes to CellEdited, which parses it against FXField or FYField and
  // rewrites the whole grid from FData.
  FTablGrid->OnCellEdited = [this](int r, int c, const QString& t) { CellEdited(r, c, t); };
  connect(FTablGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    // The number column is not for editing: the selection moves on to X.
    if (column == 0 && row >= 0)
      FTablGrid->setCurrentCell(row, 1);
  });
  tabl->addWidget(FTablGrid, 1, 0, 1, 2);
  FTablExLbl = new QLabel(FTablPnl);
  FTablExLbl->setObjectName(QStringLiteral("FTablExLbl"));
  tabl->addWidget(FTablExLbl, 2, 0, 1, 2);
  FTablSortBtn = new QPushButton(FTablPnl);
  FTablSortBtn->setObjectName(QStringLiteral("FTablSortBtn"));
  connect(FTablSortBtn, &QPushButton::clicked, this, [this] {
    FData.SortTable();
    RefreshGrid();
    Draw();
  });
  tabl->addWidget(FTablSortBtn, 3, 0, Qt::AlignLeft);
  FTablTankBtn = new QPushButton(FTablPnl);
  FTablTankBtn->setObjectName(QStringLiteral("FTablTankBtn"));
  FTablTankBtn->setAutoDefault(false);
  connect(FTablTankBtn, &QPushButton::clicked, this, [this] { TankClick(); });
  tabl->addWidget(FTablTankBtn, 3, 1, Qt::AlignRight);
  // One calculator dialog lives with the editor and shares FLang. Its result arrives through the
  // accepted signal, because TankClick opens it without a loop of its own.
  FTankForm = new TConfTankForm(FLang, this);
  connect(FTankForm, &QDialog::accepted, this, [this] { FillTankTable(FTankForm->Result()); });
  top->addWidget(FTablPnl);

  // The graph panel.
  auto* graph = new QWidget(this);
  graph->setObjectName(QStringLiteral("FGraphPnl"));
  auto* g = new QGridLayout(graph);
  FChart = new TPlotWidget(graph);
  FChart->setObjectName(QStringLiteral("FChart"));
  FChart->setFixedSize(370, 300);
  FChart->SetAxisGrid(TPlotAxis::Left, true);
  FChart->SetAxisGrid(TPlotAxis::Bottom, true);
  // The axes read like the fields: at most 8 significant digits, the exponent beyond.
  FChart->SetLabelFormat([](double v) { return QString::fromStdString(FormatSignificant(v, 8)); });
  FGraph1 = FChart->AddSeries(TPlotSeriesKind::Line, 1001);
  FChart->SetSeriesColor(FGraph1, Qt::red);
  FChart->SetPointShape(FGraph1, TPlotPointShape::Diamond, 5);
  g->addWidget(FChart, 0, 0, 1, 2);
  FGraphMinEdit = numberEdit(graph, "FGraphMinEdit", 100);
  FGraphMinLbl = new QLabel(graph);
  FGraphMinLbl->setObjectName(QStringLiteral("FGraphMinLbl"));
  FGraphMinLbl->setBuddy(FGraphMinEdit);
  g->addWidget(FGraphMinLbl, 1, 0);
  g->addWidget(FGraphMinEdit, 1, 1, Qt::AlignLeft);
  FGraphMaxEdit = numberEdit(graph, "FGraphMaxEdit", 100);
  FGraphMaxLbl = new QLabel(graph);
  FGraphMaxLbl->setObjectName(QStringLiteral("FGraphMaxLbl"));
  FGraphMaxLbl->setBuddy(FGraphMaxEdit);
  g->addWidget(FGraphMaxLbl, 2, 0);
  g->addWidget(FGraphMaxEdit, 2, 1, Qt::AlignLeft);
  g->setRowStretch(3, 1);
  top->addWidget(graph, 1);

  // The buttons along the bottom.
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(40);
  auto* b = new QHBoxLayout(bottom);
  b->addStretch(1);
  FOkBtn = new QPushButton(bottom);
  FOkBtn->setObjectName(QStringLiteral("FOkBtn"));
  // Neither button is a default, so Enter pressed outside the filtered edits presses neither OK
  // nor Cancel.
  FOkBtn->setAutoDefault(false);
  FCancelBtn = new QPushButton(bottom);
  FCancelBtn->setObjectName(QStringLiteral("FCancelBtn"));
  FCancelBtn->setAutoDefault(false);
  b->addWidget(FOkBtn);
  b->addWidget(FCancelBtn);
  root->addWidget(bottom);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
  // Cancel only closes; hideEvent then resets the data, so unapplied changes are dropped without a
  // question from this button.
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { close(); });

  // The dialog starts in the base state: names X and Y, reset data and a graph range of 0 to 1000.
  ResetBase();
  UpdateUI();
}

// The point-count edits in this dialog and in the tank calculator take the same language code, and
// then both forms set their texts again.
void TConfCharactForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  FTablPointEdit->SetLang(static_cast<std::uint32_t>(code));
  FTankForm->PointsEdit()->SetLang(static_cast<std::uint32_t>(code));
  UpdateUI();
  FTankForm->UpdateUI();
}

// Every number shown goes through this one formatter. AcceptEdit compares a text with
// FEditLastText, so both sides must come from the same formatting.
QString TConfCharactForm::Num(float v) {
  return QString::fromStdString(ConfCharactNumberText(v));
}

void TConfCharactForm::SetValueLimits(TNumField poly, TNumField x, TNumField y) {
  FPolyField = poly;
  FXField = x;
  FYField = y;
}

// Neither FType nor FCharactCode is reset here, and no widget is touched: the new state shows only
// after UpdateUI or Refill.
void TConfCharactForm::ResetBase() {
  FPolyField = FXField = FYField = ConfCharactField();
  FDataXStr = QStringLiteral("X");
  FDataYStr = QStringLiteral("Y");
  FData.Reset();
  FGraphXMin = 0;
  FGraphXMax = 1000;
}

// Sets texts and panel visibility only, with no values, so it can run on a language change without
// losing typed data.
void TConfCharactForm::UpdateUI() {
  FOkBtn->setText(T("STR_OK_BTN"));
  FCancelBtn->setText(T("STR_CANCEL_BTN"));
  FGraphMinLbl->setText(T("STR_GRAPH_MIN_LBL") + QStringLiteral(" ") + FDataXStr);
  FGraphMaxLbl->setText(T("STR_GRAPH_MAX_LBL") + QStringLiteral(" ") + FDataXStr);
  FChart->SetAxisTitle(TPlotAxis::Bottom, FDataXStr);
  FChart->SetAxisTitle(TPlotAxis::Left, FDataYStr);
  const QString example = T("STR_EXAMPLE_LBL") + QStringLiteral(": 123,456 / 1,23456e+2");
  FPolyPnl->setVisible(FType == cft_Poly);
  FTablPnl->setVisible(FType == cft_Table);
  FPolyLbl->setText(T("STR_POLY_LBL") +
                    QStringLiteral(": y(x) = K0 + K1*x + K2*x^2 + ... + K5*x^5"));
  FPolyExLbl->setText(example);
  FTablPointLbl->setText(T("STR_TABL_POINTS_LBL"));
  FTablExLbl->setText(example);
  FTablSortBtn->setText(T("STR_TABL_SORT_BTN"));
  FTablTankBtn->setText(T("STR_TABL_TANK_BTN"));
  // Only the volume characteristic is a tank's table.
  FTablTankBtn->setVisible(FCharactCode == 2);
  // The headers are set on each call because the X and Y names change with each characteristic.
  FTablGrid->setHorizontalHeaderLabels({QStringLiteral("№"), FDataXStr, FDataYStr});
}

// A spontaneous show, such as the system restoring the window, does not refill, so the user's
// unapplied edits survive it.
void TConfCharactForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous())
    Refill();
}

// Only codes 1 and 2 set a fixed graph range (0 to 100 and 0 to 1000). Any other code keeps the
// range already held, which is 0 to 1000 after ResetBase.
void TConfCharactForm::Refill() {
  if (FCharactCode == 1) {
    FGraphXMin = 0;
    FGraphXMax = 100;
  } else if (FCharactCode == 2) {
    FGraphXMin = 0;
    FGraphXMax = 1000;
  }
  UpdateUI();
  for (int k = 0; k < ConfPolyFactorCount; ++k) {
    FPolyEdits[static_cast<std::size_t>(k)]->setText(Num(FData.PolyData(k)));
    // Long numbers show from their start, sign included.
    FPolyEdits[static_cast<std::size_t>(k)]->setCursorPosition(0);
  }
  FTablPointEdit->SetMaxValue(FData.TablePointsMax());
  FTablPointEdit->SetMinValue(2);
  FTablPointEdit->SetValue(FData.TablePointsCount());
  FGraphMinEdit->setText(Num(static_cast<float>(FGraphXMin)));
  FGraphMaxEdit->setText(Num(static_cast<float>(FGraphXMax)));
  // The edit with the focus takes its new text as the one to go back to.
  if (auto* e = qobject_cast<QLineEdit*>(focusWidget()))
    FEditLastText = e->text();
  RefreshGrid();
  Draw();
  // The snapshot is taken last, so anything the widget updates above write back into FData belongs
  // to the baseline and does not count as a change.
  FAppliedData = FData;
}

// Only a focused factor edit or graph-range edit is taken over; a grid cell still being edited is
// not. The graph range lies outside FData, so changing it alone never makes this true.
bool TConfCharactForm::Modified() {
  // A number typed but not yet taken over counts as what the user sees.
  if (auto* e = qobject_cast<QLineEdit*>(focusWidget());
      e && e->text() != FEditLastText &&
      (e == FGraphMinEdit || e == FGraphMaxEdit ||
       std::find(FPolyEdits.begin(), FPolyEdits.end(), e) != FPolyEdits.end()))
    AcceptEdit(e);
  return !(FData == FAppliedData);
}

// A polynomial always passes. On a refusal the snapshot stays as it was, so Modified still reports
// the changes and the caller can stay.
bool TConfCharactForm::Apply() {
  if (FType == cft_Table) {
    switch (FData.CheckTable()) {
    case TConfTableCheck::EqualX:
      Error(T("STR_ER_TABLEQUAL") + QStringLiteral(" ") + FDataXStr);
      return false;
    case TConfTableCheck::NotSorted:
      Error(T("STR_ER_TABLSORT") + QStringLiteral(" ") + FDataXStr);
      return false;
    case TConfTableCheck::Ok:
      break;
    }
  }
  if (OnUpdateData)
    OnUpdateData();
  FAppliedData = FData;
  return true;
}

// An injected AskUnapplied replaces the box entirely. Any answer other than Apply or Discard,
// Escape included, ends as Cancel.
TConfCharactForm::TUnappliedAnswer TConfCharactForm::Ask() {
  if (AskUnapplied)
    return AskUnapplied();
  QMessageBox box(QMessageBox::Question, windowTitle(), T("STR_ASK_UNAPPLIED"),
                  QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("ConfCharactAskBox"));
  box.button(QMessageBox::Apply)->setText(T("STR_APPLY_BTN"));
  box.button(QMessageBox::Discard)->setText(T("STR_DISCARD_BTN"));
  box.button(QMessageBox::Cancel)->setText(T("STR_CANCEL_BTN"));
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == box.button(QMessageBox::Apply))
    return TUnappliedAnswer::Apply;
  if (box.clickedButton() == box.button(QMessageBox::Discard))
    return TUnappliedAnswer::Discard;
  return TUnappliedAnswer::Cancel;
}

// A hidden editor has already been reset by hideEvent, so it has nothing to lose and may always go
// on.
bool TConfCharactForm::ConfirmLeave() {
  if (!isVisible() || !Modified())
    return true;
  switch (Ask()) {
  case TUnappliedAnswer::Apply:
    return Apply();
  case TUnappliedAnswer::Discard:
    return true;
  case TUnappliedAnswer::Cancel:
    break;
  }
  return false;
}

// Spontaneous hides such as minimizing keep the data. The calculator is rejected first, so its
// accepted signal cannot refill a closed editor. OnCloseForm runs before ResetBase, so it still
// sees the data and names.
void TConfCharactForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous())
    return;
  if (FTankForm->isVisible())
    FTankForm->reject();
  if (OnCloseForm)
    OnCloseForm();
  // Every close discards the data: the window fills it anew before each show.
  ResetBase();
}

// Existing items are reused and missing ones created. setRowCount drops the rows beyond n. The
// number cell is marked enabled only, so it cannot be edited or selected.
void TConfCharactForm::RefreshGrid() {
  const int n = FData.TablePointsCount();
  FTablGrid->setRowCount(n);
  for (int r = 0; r < n; ++r) {
    const TTablePoint p = FData.TableData(r);
    const QString texts[3] = {QString::number(r + 1), Num(p.X), Num(p.Y)};
    for (int c = 0; c < 3; ++c) {
      QTableWidgetItem* item = FTablGrid->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        FTablGrid->setItem(r, c, item);
      }
      item->setText(texts[c]);
      if (c == 0)
        item->setFlags(Qt::ItemIsEnabled);
    }
  }
}

// A polynomial is sampled at 1001 evenly spaced X values, k from 0 to 1000. For example, 0 to 100
// gives a step of 0.1. Because X is summed step by step, the last X can differ from the maximum by
// rounding. A table is plotted in its stored order.
void TConfCharactForm::Draw() {
  FChart->SetXRange(FGraphXMin, FGraphXMax);
  FGraphXs.clear();
  FGraphYs.clear();
  if (FType == cft_Poly) {
    const double step = (FGraphXMax - FGraphXMin) / 1000;
    double x = FGraphXMin;
    for (int k = 0; k <= 1000; ++k, x += step) {
      FGraphXs.push_back(x);
      FGraphYs.push_back(FData.PolyValue(x));
    }
  } else {
    for (int i = 0; i < FData.TablePointsCount(); ++i) {
      FGraphXs.push_back(FData.TableData(i).X);
      FGraphYs.push_back(FData.TableData(i).Y);
    }
  }
  // The left axis spans the curve, with a little room above and below.
  double lo = 0, hi = 0;
  bool any = false;
  for (double y : FGraphYs)
    if (std::isfinite(y)) {
      lo = any ? std::min(lo, y) : y;
      hi = any ? std::max(hi, y) : y;
      any = true;
    }
  // For example, finite Y values from 10 to 30 give a margin of 1 and a range of 9 to 31. If all Y
  // values are 5, the margin is 1 and the range is 4 to 6. With no finite Y the range is -1 to 1.
  const double margin = hi > lo ? (hi - lo) * 0.05 : 1;
  FChart->SetYRange(lo - margin, hi + margin);
  FChart->Replace(FGraph1, FGraphXs, FGraphYs);
  const bool marks = FType == cft_Table;
  FChart->SetLineMarks(FGraph1, marks);
  // An empty color list is passed for a polynomial, so only a table's points get the yellow marks.
  const std::vector<QRgb> yellow(marks ? FGraphXs.size() : 0, qRgb(255, 255, 0));
  FChart->SetPointColors(FGraph1, yellow);
  FChart->update();
}

// Reads the plot, not FGraphXs, so a caller sees what was actually handed to the chart.
std::size_t TConfCharactForm::GraphCount() const {
  return FChart->Count(FGraph1);
}

double TConfCharactForm::GraphY(std::size_t index) const {
  return FChart->Y(FGraph1, index);
}

void TConfCharactForm::Error(const QString& text) {
  if (ShowError)
    ShowError(text);
  else
    QMessageBox::critical(this, T("STR_ERROR"), text, QMessageBox::Ok);
}

// Only the line edits made by numberEdit have this filter. Enter and Escape are consumed, so
// QDialog never sees them; otherwise Escape would close the dialog. Escape puts back the text held
// at focus-in, and AcceptEdit then takes that text as unchanged.
bool TConfCharactForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit)
    return QDialog::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::FocusIn:
    FEditLastText = edit->text();
    break;
  case QEvent::FocusOut:
    AcceptEdit(edit);
    break;
  case QEvent::KeyPress: {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      AcceptEdit(edit);
      return true;
    }
    if (key == Qt::Key_Escape) {
      edit->setText(FEditLastText);
      AcceptEdit(edit);
      return true;
    }
    break;
  }
  default:
    break;
  }
  return QDialog::eventFilter(watched, event);
}

// Format and NotWhole share one generic message. A range refusal gets a text built from the
// field's limits in the current language. On any refusal, value is left untouched.
bool TConfCharactForm::ReadNumber(const QString& text, const TNumField& field, float& value) {
  const std::string typed = text.toStdString();
  const TNumParsed r = ParseNumberField(typed, field);
  switch (r.Refusal) {
  case TNumRefusal::None:
    value = static_cast<float>(r.Value);
    return true;
  case TNumRefusal::Format:
  case TNumRefusal::NotWhole:
    Error(T("STR_ER_NUMFORMAT"));
    return false;
  case TNumRefusal::Range:
    Error(QString::fromStdString(
        NumberRefusalText(r.Refusal, typed, field, static_cast<std::uint32_t>(Lang()))));
    return false;
  }
  return false;
}

// Showing the error box moves the focus, which sends a FocusOut and would call this again.
// FAccepting drops that nested call, and the scope guard clears it on every return.
void TConfCharactForm::AcceptEdit(QLineEdit* edit) {
  if (FAccepting)
    return;
  FAccepting = true;
  const auto done = qScopeGuard([this] { FAccepting = false; });
  // Factor edits are checked against FPolyField; the graph-range edits use the general
  // single-precision field.
  const bool poly = std::find(FPolyEdits.begin(), FPolyEdits.end(), edit) != FPolyEdits.end();
  const TNumField field = poly ? FPolyField : ConfCharactField();
  float f = 0;
  const QString text = edit->text();
  bool ok = false;
  // An unchanged text is read without limits, so a value filled from outside its limits is not
  // refused just because the user passed through the edit.
  if (text == FEditLastText) {
    // The text as shown is the value held: taken as it is, whatever the limits.
    ok = ConfCharactParseNumber(text.toStdString(), f);
  } else {
    // The previous text goes back before the box opens: the box takes the focus, and
    // whatever ends the edit, the refused text is reported once.
    edit->setText(FEditLastText);
    ok = ReadNumber(text, field, f);
  }
  // On a refusal the value falls back to the last text. For example, with "10" held and "abc"
  // typed, the box shows, the edit returns to "10", and f becomes 10. Only when even the last text
  // does not parse does the method stop.
  if (!ok && !ConfCharactParseNumber(FEditLastText.toStdString(), f))
    return;
  edit->setText(Num(f));
  edit->setCursorPosition(0);
  // The stored text is the formatted one, so leaving the edit again without typing counts as no
  // change.
  FEditLastText = edit->text();
  if (edit == FGraphMinEdit) {
    FGraphXMin = f;
  } else if (edit == FGraphMaxEdit) {
    FGraphXMax = f;
  } else {
    for (int k = 0; k < ConfPolyFactorCount; ++k)
      if (edit == FPolyEdits[static_cast<std::size_t>(k)])
        FData.SetPolyData(k, f);
  }
  Draw();
}

// Column 0 and blank text change nothing; the final refresh just puts the stored texts back. The
// first refresh, before the possible error box, shows the stored value while the box is open, as
// AcceptEdit does for edits.
void TConfCharactForm::CellEdited(int row, int column, const QString& text) {
  if (column >= 1 && !text.trimmed().isEmpty()) {
    RefreshGrid();
    float v = 0;
    if (ReadNumber(text, column == 1 ? FXField : FYField, v)) {
      TTablePoint p = FData.TableData(row);
      (column == 1 ? p.X : p.Y) = v;
      FData.SetTableData(row, p);
    }
  }
  RefreshGrid();
  Draw();
}

// The point maximum is passed on each open because it comes from the data of the characteristic
// now filled. The calculator is centered over this dialog.
void TConfCharactForm::TankClick() {
  FTankForm->SetPointsMax(FData.TablePointsMax());
  FTankForm->adjustSize();
  FTankForm->move(geometry().center() - FTankForm->rect().center());
  // Window-modal: the editor and the configuration window wait for it without a loop
  // of its own; it reports refused input in itself, so no second modal box opens.
  FTankForm->Open();
}

// The calculator's OK can arrive after the editor was refilled with another characteristic or
// closed, so its table is dropped unless this is still a visible volume table.
void TConfCharactForm::FillTankTable(const TTankTable& table) {
  // The editor may have been refilled meanwhile: only a volume table takes it.
  if (FType != cft_Table || FCharactCode != 2 || !isVisible() || table.Points.empty())
    return;
  // The whole table is replaced, the points beyond the new count cleared; the image
  // keeps the old one until OK, and Cancel brings it back.
  const auto n = static_cast<std::int32_t>(table.Points.size());
  // All TablePointsMax slots are written, and those at n or beyond get a default point, so no old
  // points remain behind the new count.
  for (std::int32_t i = 0; i < FData.TablePointsMax(); ++i)
    FData.SetTableData(i, i < n ? table.Points[static_cast<std::size_t>(i)] : TTablePoint{});
  FData.SetTablePointsCount(n);
  // The graph shows the tank from empty to full.
  FGraphXMin = 0;
  // The range runs from 0 to the largest level. For example, levels 0 to 2000 in 11 points show
  // the graph from 0 to 2000.
  FGraphXMax = table.Points.back().X;
  FGraphMinEdit->setText(Num(static_cast<float>(FGraphXMin)));
  FGraphMaxEdit->setText(Num(static_cast<float>(FGraphXMax)));
  FTablPointEdit->SetLockValue(FData.TablePointsCount());
  RefreshGrid();
  Draw();
}

// Modified is called only for its side effect of taking over a number still being typed; its
// result is not needed. If Apply refuses, the dialog stays open.
void TConfCharactForm::OkClick() {
  // Only what the editor shows is applied: a number being typed is taken over first.
  Modified();
  if (Apply())
    close();
}

} // namespace qor
