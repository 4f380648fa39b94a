/*
 * A modal tank calculator. The constructor builds the shape list, one edit per dimension, the
 * point count and the error line, then UpdateUI sets every text and calls ShowShape. ShowShape
 * keeps visible only the dimensions the chosen shape uses. Check parses those visible dimensions
 * and passes them, with the point count and its limit, to TankTable, turning any refusal into a
 * reason and a field. OkClick runs Check again: on success it stores the table in FResult and
 * accepts; otherwise it shows the reason, focuses the field and stays open.
 */
#include "conf_tank_form.h"

#include "Edit_Int.h"
#include "lang_qt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace qor {

namespace {

// Entry k belongs to the edit FDimEdits[k], and DimEdit indexes by TTankDim, so this order must
// follow the order of TTankDim.
struct TDimName {
  const char* Object; // object name stem
  const char* Text;   // text ID
};
constexpr std::array<TDimName, TankDimCount> DimNames{{
    {"FTankDiameter", "STR_TANK_DIAMETER"},
    {"FTankLength", "STR_TANK_LENGTH"},
    {"FTankWidth", "STR_TANK_WIDTH"},
    {"FTankHeight", "STR_TANK_HEIGHT"},
    {"FTankDishDepth", "STR_TANK_DISH_DEPTH"},
}};

// Formats a value in the characteristic editor's number style, narrowed to float.
QString Number(double v) {
  return QString::fromStdString(ConfCharactNumberText(static_cast<float>(v)));
}

} // namespace

TConfTankForm::TConfTankForm(const TLangModule& lang, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FLang(lang) {
  setObjectName(QStringLiteral("ConfTankForm"));
  setWindowModality(Qt::WindowModal);
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  root->addLayout(form);

  FShapeBox = new QComboBox(this);
  FShapeBox->setObjectName(QStringLiteral("FTankShapeBox"));
  // The items are added empty; UpdateUI fills them from the keys STR_TANK_SHAPE_0 up to
  // TankShapeCount-1.
  for (int i = 0; i < TankShapeCount; ++i)
    FShapeBox->addItem(QString());
  FShapeLbl = new QLabel(this);
  FShapeLbl->setObjectName(QStringLiteral("FTankShapeLbl"));
  FShapeLbl->setBuddy(FShapeBox);
  form->addRow(FShapeLbl, FShapeBox);
  // Connected only after the items exist, so filling the list does not call ShowShape while the
  // dimension edits are still null.
  connect(FShapeBox, &QComboBox::currentIndexChanged, this, [this] { ShowShape(); });

  // Every dimension gets its edit and label, named from the stem plus "Edit" or "Lbl"; ShowShape
  // later hides the ones the shape does not use.
  for (std::size_t k = 0; k < DimNames.size(); ++k) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(DimNames[k].Object) + QStringLiteral("Edit"));
    e->setFixedWidth(120);
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(DimNames[k].Object) + QStringLiteral("Lbl"));
    l->setBuddy(e);
    form->addRow(l, e);
    FDimEdits[k] = e;
    FDimLbls[k] = l;
  }

  FPointsEdit = new TEditInt(this);
  FPointsEdit->setObjectName(QStringLiteral("FTankPointsEdit"));
  FPointsEdit->setFixedWidth(80);
  // The point count starts at 2..30 with 30 set; SetPointsMax replaces the upper limit with the
  // editor's table size.
  FPointsEdit->SetMaxValue(30);
  FPointsEdit->SetMinValue(2);
  FPointsEdit->SetValue(30);
  FPointsLbl = new QLabel(this);
  FPointsLbl->setObjectName(QStringLiteral("FTankPointsLbl"));
  FPointsLbl->setBuddy(FPointsEdit);
  form->addRow(FPointsLbl, FPointsEdit);

  FNoteLbl = new QLabel(this);
  FNoteLbl->setObjectName(QStringLiteral("FTankNoteLbl"));
  FNoteLbl->setWordWrap(true);
  FNoteLbl->setFixedWidth(420);
  root->addWidget(FNoteLbl);
  FErrorLbl = new QLabel(this);
  FErrorLbl->setObjectName(QStringLiteral("FTankErrorLbl"));
  FErrorLbl->setWordWrap(true);
  FErrorLbl->setFixedWidth(420);
  QPalette red = FErrorLbl->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  FErrorLbl->setPalette(red);
  FErrorLbl->hide();
  root->addWidget(FErrorLbl);
  root->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOkBtn = new QPushButton(this);
  FOkBtn->setObjectName(QStringLiteral("FTankOkBtn"));
  // Neither button becomes the default, so Enter in a field presses neither of them.
  FOkBtn->setAutoDefault(false);
  FCancelBtn = new QPushButton(this);
  FCancelBtn->setObjectName(QStringLiteral("FTankCancelBtn"));
  FCancelBtn->setAutoDefault(false);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  root->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { reject(); });

  // Sets all texts and, through ShowShape, which dimensions are visible for the first shape.
  UpdateUI();
}

QString TConfTankForm::T(const char* id) const {
  return LangQText(FLang, id);
}

void TConfTankForm::UpdateUI() {
  setWindowTitle(T("STR_TANK_CAPTION"));
  FShapeLbl->setText(T("STR_TANK_SHAPE_LBL"));
  for (int i = 0; i < TankShapeCount; ++i)
    FShapeBox->setItemText(i, T(("STR_TANK_SHAPE_" + std::to_string(i)).c_str()));
  const QString mm = T("STR_TANK_MM");
  for (std::size_t k = 0; k < DimNames.size(); ++k)
    FDimLbls[k]->setText(T(DimNames[k].Text) + QStringLiteral(", ") + mm);
  FPointsLbl->setText(T("STR_TABL_POINTS_LBL"));
  FOkBtn->setText(T("STR_OK_BTN"));
  FCancelBtn->setText(T("STR_CANCEL_BTN"));
  ShowShape();
  // A reason on show is told again in the new language, for the input as it stands.
  if (!FErrorLbl->isHidden()) {
    const TChecked c = Check();
    if (c.Error.isEmpty())
      FErrorLbl->hide();
    else
      Error(c.Error);
  }
}

void TConfTankForm::SetPointsMax(std::int32_t value) {
  FPointsEdit->SetMaxValue(value);
}

TTankShape TConfTankForm::Shape() const {
  // With no selection the index is -1, which this clamps to the first shape.
  return static_cast<TTankShape>(std::clamp(FShapeBox->currentIndex(), 0, TankShapeCount - 1));
}

void TConfTankForm::ShowShape() {
  const std::vector<TTankDim> used = TankShapeDims(Shape());
  for (std::size_t k = 0; k < FDimEdits.size(); ++k) {
    const bool on = std::find(used.begin(), used.end(), static_cast<TTankDim>(k)) != used.end();
    FDimEdits[k]->setVisible(on);
    FDimLbls[k]->setVisible(on);
  }
  // Each shape has its own note; the note about levels is appended to all of them.
  FNoteLbl->setText(T(("STR_TANK_NOTE_" + std::to_string(static_cast<int>(Shape()))).c_str()) +
                    QStringLiteral(" ") + T("STR_TANK_NOTE_LEVELS"));
  // The note's lines differ by shape: the dialog takes the height it needs.
  if (layout())
    adjustSize();
}

void TConfTankForm::Open() {
  // Only the earlier error is cleared; the shape, dimensions and point count keep their last
  // values.
  FErrorLbl->clear();
  FErrorLbl->hide();
  adjustSize();
  open();
}

void TConfTankForm::Error(const QString& text) {
  FErrorLbl->setText(T("STR_ERROR") + QStringLiteral(": ") + text);
  FErrorLbl->show();
  adjustSize();
}

// Stops at the first visible dimension that does not parse and returns no table; dimensions the
// shape does not use are never read.
TConfTankForm::TChecked TConfTankForm::Check() const {
  TChecked c;
  const TTankShape shape = Shape();
  TTankDims dims;
  for (TTankDim d : TankShapeDims(shape)) {
    QLineEdit* e = DimEdit(d);
    float v = 0;
    if (!ConfCharactParseNumber(e->text().toStdString(), v)) {
      c.Error = T("STR_ER_NUMFORMAT") + QStringLiteral(": ") + DimLabel(d)->text();
      c.Field = e;
      return c;
    }
    dims[d] = v;
  }
  // TankTable checks the point count against the current upper limit of the edit, not against a
  // fixed value.
  c.Table = TankTable(shape, dims, FPointsEdit->Value(), FPointsEdit->MaxValue());
  const TTankTable& t = c.Table;
  switch (t.Error) {
  case TTankError::None:
    break;
  case TTankError::BadPointCount:
    // The reason quotes the largest allowed number of points.
    c.Error = T("STR_TANK_ER_POINTS").arg(FPointsEdit->MaxValue());
    break;
  case TTankError::BadDimension:
    c.Error = T("STR_TANK_ER_DIM") + QStringLiteral(": ") + DimLabel(t.BadDim)->text();
    c.Field = DimEdit(t.BadDim);
    break;
  case TTankError::DishTooDeep:
    c.Error = T("STR_TANK_ER_DISH");
    c.Field = DimEdit(TTankDim::DishDepth);
    break;
  case TTankError::LevelTooLarge:
    // Quotes the computed full level and the largest allowed table value, which has no decimals.
    c.Error =
        T("STR_TANK_ER_LEVEL").arg(Number(t.FullLevel), QString::number(TankTableValueMax, 'f', 0));
    break;
  case TTankError::VolumeTooLarge:
    c.Error = T("STR_TANK_ER_VOLUME")
                  .arg(Number(t.FullVolume), QString::number(TankTableValueMax, 'f', 0));
    break;
  case TTankError::LevelsTooClose:
    c.Error = T("STR_TANK_ER_SMALL");
    break;
  }
  return c;
}

void TConfTankForm::OkClick() {
  // The input is checked afresh at OK, so a change made after an earlier error is still covered.
  TChecked c = Check();
  if (!c.Error.isEmpty()) {
    Error(c.Error);
    if (c.Field)
      c.Field->setFocus();
    return;
  }
  // FResult changes only here, so after Cancel or a refusal Result still holds the last accepted
  // table.
  FResult = std::move(c.Table);
  FErrorLbl->clear();
  FErrorLbl->hide();
  accept();
}

} // namespace qor
