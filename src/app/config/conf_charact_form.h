// The characteristic editor: one characteristic of the sensor, either a polynomial of
// the fifth degree (K0 .. K5) or a table of points (X, Y), with a graph of the curve
// beside the data. The configuration window fills it before showing it and writes the
// data back when the user accepts; the dialog knows no parameter names. Every close
// returns it to its base state.
#pragma once

#include "conf_charact_data.h"
#include "lang_module.h"
#include "lang_qt.h"
#include "tank_calc.h"

#include <QDialog>
#include <vector>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qor {

class TConfStringGridExt;
class TConfTankForm;
class TEditInt;
class TPlotWidget;

class TConfCharactForm final : public QDialog {
  Q_OBJECT
public:
  explicit TConfCharactForm(QWidget* parent = nullptr);

  TConfCharactFormType FormType() const { return FType; }
  void SetFormType(TConfCharactFormType type) { FType = type; }
  std::int32_t CharactCode() const { return FCharactCode; }
  void SetCharactCode(std::int32_t code) { FCharactCode = code; }
  // The factors and points, with their limits.
  TConfCharactData& Data() { return FData; }
  const TConfCharactData& Data() const { return FData; }
  const QString& DataXName() const { return FDataXStr; }
  void SetDataXName(const QString& name) { FDataXStr = name; }
  const QString& DataYName() const { return FDataYStr; }
  void SetDataYName(const QString& name) { FDataYStr = name; }
  int Lang() const { return static_cast<int>(FLang.GetLangCodeCur()); }
  void SetLang(int code);
  double GraphXMin() const { return FGraphXMin; }
  // The limits of the factors and of the points' X and Y (those of their parameters):
  // a typed number outside them is refused with a message naming them, never clamped
  // later. Every close takes them back to what single precision holds.
  void SetValueLimits(TNumField poly, TNumField x, TNumField y);
  double GraphXMax() const { return FGraphXMax; }

  std::function<void()> OnUpdateData;
  std::function<void()> OnCloseForm;
  // The error box; tests replace it.
  std::function<void(const QString&)> ShowError;

  // Back to the base state (names "X" and "Y", the data of TConfCharactData::Reset),
  // as every close does; the window calls it before it fills the editor anew.
  void ResetBase();
  // Shows what the editor holds now: the graph range of the characteristic, the texts,
  // the edits, the grid and the graph. Showing the editor does it; the window calls it
  // when it fills an editor that is already open. What it shows is what OK applies.
  void Refill();
  // Whether the user changed the data since it was filled or last applied; a number
  // being typed is taken over first.
  bool Modified();
  // What OK does without closing: checks a table and raises OnUpdateData; false (with
  // the error shown) when the table is refused.
  bool Apply();
  // Asked before the editor is refilled with another characteristic or closed with its
  // window: true when the editor may go on (nothing unapplied, applied, or discarded),
  // false when the user cancels or the table is refused.
  bool ConfirmLeave();
  enum class TUnappliedAnswer { Apply, Discard, Cancel };
  // The question about unapplied changes; tests replace it.
  std::function<TUnappliedAnswer()> AskUnapplied;

  // For the program's tests and renders.
  QLineEdit* PolyEdit(int k) const { return FPolyEdits[static_cast<std::size_t>(k)]; }
  TEditInt* PointEdit() const { return FTablPointEdit; }
  TConfStringGridExt* Grid() const { return FTablGrid; }
  QPushButton* OkButton() const { return FOkBtn; }
  QPushButton* CancelButton() const { return FCancelBtn; }
  QPushButton* SortButton() const { return FTablSortBtn; }
  // The tank calculator, for the volume characteristic's table: its button opens it.
  QPushButton* TankButton() const { return FTablTankBtn; }
  TConfTankForm* TankForm() const { return FTankForm; }
  QLineEdit* GraphMinEdit() const { return FGraphMinEdit; }
  QLineEdit* GraphMaxEdit() const { return FGraphMaxEdit; }
  TPlotWidget* Graph() const { return FChart; }
  // The curve as drawn: its points.
  std::size_t GraphCount() const;
  double GraphY(std::size_t index) const;
  QWidget* PolyPanel() const { return FPolyPnl; }
  QWidget* TablePanel() const { return FTablPnl; }

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void UpdateUI();
  void Draw();
  void RefreshGrid();
  void AcceptEdit(QLineEdit* edit);
  // Reads a typed number by the field's rule; on a refusal the error box says why.
  bool ReadNumber(const QString& text, const TNumField& field, float& value);
  void CellEdited(int row, int column, const QString& text);
  void OkClick();
  void TankClick();
  // Replaces the table with the calculator's, unapplied until OK.
  void FillTankTable(const TTankTable& table);
  void Error(const QString& text);
  TUnappliedAnswer Ask();
  static QString Num(float v);
  QString T(const char* id) const { return LangQText(FLang, id); }

  TLangModule FLang;
  TConfCharactFormType FType = cft_Poly;
  std::int32_t FCharactCode = 0;
  TConfCharactData FData;
  // The data as filled or last applied: what "unapplied changes" are measured against.
  TConfCharactData FAppliedData;
  // An edit is being taken over: the error box it may show takes the focus, and that
  // focus change must not take the same text over a second time.
  bool FAccepting = false;
  QString FDataXStr, FDataYStr;
  double FGraphXMin = 0, FGraphXMax = 1000;
  QString FEditLastText;
  TNumField FPolyField = ConfCharactField();
  TNumField FXField = ConfCharactField();
  TNumField FYField = ConfCharactField();

  QWidget* FPolyPnl = nullptr;
  QLabel* FPolyLbl = nullptr;
  std::array<QLineEdit*, ConfPolyFactorCount> FPolyEdits{};
  QLabel* FPolyExLbl = nullptr;
  QWidget* FTablPnl = nullptr;
  QLabel* FTablPointLbl = nullptr;
  TEditInt* FTablPointEdit = nullptr;
  TConfStringGridExt* FTablGrid = nullptr;
  QLabel* FTablExLbl = nullptr;
  QPushButton* FTablSortBtn = nullptr;
  QPushButton* FTablTankBtn = nullptr;
  TConfTankForm* FTankForm = nullptr;
  TPlotWidget* FChart = nullptr;
  int FGraph1 = 0;
  std::vector<double> FGraphXs, FGraphYs;
  QLabel* FGraphMinLbl = nullptr;
  QLineEdit* FGraphMinEdit = nullptr;
  QLabel* FGraphMaxLbl = nullptr;
  QLineEdit* FGraphMaxEdit = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

} // namespace qor
