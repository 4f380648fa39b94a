// The tank calculator of the characteristic editor: the user chooses the tank's shape,
// gives its dimensions in mm and the number of points, and OK computes the volume table
// (level in mm against volume in litres). The dialog only computes; the editor takes the
// table over into its grid and graph. A refused input leaves the dialog open with the
// reason shown in it, and computes nothing.
#pragma once

#include "lang_module.h"
#include "tank_calc.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor {

class TEditInt;

class TConfTankForm final : public QDialog {
  Q_OBJECT
public:
  // Texts come from the characteristic editor's language module.
  TConfTankForm(const TLangModule& lang, QWidget* parent = nullptr);

  // The texts again, after the editor's language changed.
  void UpdateUI();
  // The largest number of points the editor's table holds (the point count's limit).
  void SetPointsMax(std::int32_t value);
  // The table of the last accepted computation.
  const TTankTable& Result() const { return FResult; }

  // What is wrong with the input: shown in the dialog itself, not in a box over it.
  QLabel* ErrorLabel() const { return FErrorLbl; }
  // Shows the dialog window-modal, its last input kept and no error shown.
  void Open();

  QComboBox* ShapeBox() const { return FShapeBox; }
  QLineEdit* DimEdit(TTankDim dim) const { return FDimEdits[static_cast<std::size_t>(dim)]; }
  QLabel* DimLabel(TTankDim dim) const { return FDimLbls[static_cast<std::size_t>(dim)]; }
  TEditInt* PointsEdit() const { return FPointsEdit; }
  QPushButton* OkButton() const { return FOkBtn; }
  QPushButton* CancelButton() const { return FCancelBtn; }

private:
  TTankShape Shape() const;
  void ShowShape();
  void OkClick();
  // The input as it stands: the table, or what is wrong and the field to correct.
  struct TChecked {
    TTankTable Table;
    QString Error;
    QLineEdit* Field = nullptr;
  };
  TChecked Check() const;
  void Error(const QString& text);
  QString T(const char* id) const;

  const TLangModule& FLang;
  TTankTable FResult;
  QLabel* FShapeLbl = nullptr;
  QComboBox* FShapeBox = nullptr;
  std::array<QLabel*, TankDimCount> FDimLbls{};
  std::array<QLineEdit*, TankDimCount> FDimEdits{};
  QLabel* FNoteLbl = nullptr;
  QLabel* FErrorLbl = nullptr;
  QLabel* FPointsLbl = nullptr;
  TEditInt* FPointsEdit = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

} // namespace qor
