// The oscilloscope settings dialog: display profiles, the inclinometer's colours and
// the noise-level overlay's colours and widths. It edits a working copy that the
// oscilloscope window puts in before showing it and takes back after OK.
#pragma once

#include "lang_module.h"
#include "util_settings.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qor {

class TBalloonHint;
class TEditFloat;
class TEditInt;

// A colour field: a swatch filled with the colour. A left click, Space or Enter asks
// the owner for a new colour.
class TColorSwatch final : public QFrame {
public:
  explicit TColorSwatch(QWidget* parent);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  std::function<void()> OnPick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TColor FColor = 0;
};

class TOscSettingsForm final : public QDialog {
public:
  explicit TOscSettingsForm(QWidget* parent = nullptr);

  // The working copy.
  const TOscSettings& OscSettings() const { return FOscStn; }
  void SetOscSettings(const TOscSettings& value) { FOscStn = value; }

  int Lang() const;
  void SetLang(int code);
  void UpdateUI();

  // Shows the dialog modally on a copy of current: the edited copy after OK, nothing
  // after Cancel or closing.
  std::optional<TOscSettings> Execute(const TOscSettings& current);

  // OK pressed, before the dialog closes.
  std::function<void()> OnCloseOk;
  // Every closing (OK, Cancel, the window's close button).
  std::function<void()> OnCloseForm;
  // Asks for a colour, preset with the current one; nothing when the user cancels.
  // The colour-choice dialog by default; tests put in their own.
  std::function<std::optional<TColor>(TColor current)> ChooseColor;

  // For the program's tests and renders.
  int OscProfIndex() const { return FOscProfIndex; }
  QTabWidget* Pages() const { return FPageControl; }
  QPushButton* OkButton() const { return FOkBtn; }
  QPushButton* CancelButton() const { return FCancelBtn; }

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  struct TRow {
    QLabel* Label; // none for a check box, which carries its own text
    QWidget* Control;
    const char* TextId;
  };
  TOscProfile* Profile();
  void LoadControls();
  TColorSwatch* AddSwatch(QWidget* page, std::vector<TRow>& rows, const char* textId,
                          const char* name, std::function<TColor&()> field);
  QComboBox* AddList(QWidget* page, std::vector<TRow>& rows, const char* textId, const char* name,
                     int width);
  void LayoutColumn(std::vector<TRow>& rows, int top, int labelLeft, int controlRight);

  TLangModule FLang;
  TOscSettings FOscStn{};
  std::int32_t FOscProfIndex = 0;
  bool FOk = false;
  TColor FNoProfileColor = 0; // what a profile swatch edits while no profile is in use

  QWidget* FBtnPanel = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  TBalloonHint* FBHint = nullptr;
  QTabWidget* FPageControl = nullptr;
  QWidget* FOscSheet = nullptr;
  QWidget* FIncSheet = nullptr;
  QWidget* FCalcSheet = nullptr;
  QFrame* FOscHRule = nullptr;
  QFrame* FOscVRule = nullptr;

  QLabel* FOscProfLbl = nullptr;
  QComboBox* FOscProfCmb = nullptr;
  TEditFloat* FOscMaxEdit = nullptr;
  TEditFloat* FOscMinEdit = nullptr;
  TEditInt* FOscOffsetEdit = nullptr;
  TEditInt* FOscPeriodEdit = nullptr;
  TEditInt* FOscPowerEdit = nullptr;
  QCheckBox* FOscXAxisChb = nullptr;
  TEditInt* FOscXAxisOffsetEdit = nullptr;
  QCheckBox* FOscPointerEnChb = nullptr;
  QCheckBox* FOscMarkerEnChb = nullptr;
  QComboBox* FOscTypeCmb = nullptr;
  std::vector<TColorSwatch*> FOscSwatches; // profile colours, in row order
  QComboBox* FOscLWidthCmb = nullptr;
  QComboBox* FOscL2WidthCmb = nullptr;
  QComboBox* FOscPointerWidthCmb = nullptr;
  QComboBox* FOscMarkerWidthCmb = nullptr;
  QComboBox* FOscIndFontSizeCmb = nullptr;
  QCheckBox* FOscL2EnChb = nullptr;
  std::vector<TColorSwatch*> FIncSwatches;
  std::vector<TColorSwatch*> FCalcSwatches;
  QComboBox* FCalcHWidthCmb = nullptr;
  QComboBox* FCalcPWidthCmb = nullptr;
  QComboBox* FCalcNWidthCmb = nullptr;
  QComboBox* FCalcEditPSizeCmb = nullptr;

  std::vector<TRow> FOscLeftRows, FOscRightRows, FIncRows, FCalcRows;
  // What each swatch edits, in the order of the swatch lists.
  std::vector<std::pair<TColorSwatch*, std::function<TColor&()>>> FSwatchFields;
};

} // namespace qor
