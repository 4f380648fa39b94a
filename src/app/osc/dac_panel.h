// `TDACPanel`: the DAC tab of the oscilloscope control panel. It chooses which threshold
// curves the display overlays (saved and new, all or the current gain entry), switches
// the display's point editing, resets the new curves to the saved ones, and asks its
// owner to calculate, test or write them; in debug mode a second page edits the
// gain-entry table. It holds a copy of the DAC data and the overlay state, reports every
// change through events and never talks to the device. The rules live in
// dac_panel_logic.h.
#pragma once

#include "dac_panel_logic.h"
#include "lang_module.h"
#include "osc_types.h"

#include <QFrame>

#include <array>
#include <functional>

class QActionGroup;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace qor {

class TEditInt;

enum TDACPanelMode { DPM_DEFAULT, DPM_EXT, DPM_POW };

using TDACNotifyEvent = std::function<void(QObject* Sender)>;
using TDACStartTestEvent = std::function<void(QObject* Sender, const TDACTestData& Data)>;
using TDACStartCalcEvent = std::function<void(QObject* Sender, int CalcMode)>;
using TDACWriteROMEvent = std::function<void(QObject* Sender, bool DataCorrect)>;

// The result strip: one numbered box per gain entry, white before a calculation, lime
// when the entry's calculation succeeded and red when it failed.
class TDACGraphPanelSmall final : public QWidget {
public:
  explicit TDACGraphPanelSmall(QWidget* parent = nullptr);
  int LabelCount() const { return FLabelCount; }
  // Labels 1..count; clears all results.
  void SetLabelCount(int count);
  TDACGraphStatus Result(int i) const;
  // A result beyond the label count only repaints.
  void SetResult(int i, TDACGraphStatus status);
  TDACResults Results() const { return FResults; }
  void SetResults(const TDACResults& results);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  static constexpr int LabelsMax = 21;
  int FLabelCount = 0;
  TDACResults FResults{};
};

class TDACPanel final : public QFrame {
public:
  explicit TDACPanel(QWidget* parent = nullptr);
  ~TDACPanel() override;

  // Overlay state reset, the default page, calculation mode 0, no stream, no writing;
  // fires OnChangeParam.
  void Init();

  const TOscPowerDACData& Data() const { return FData; }
  const TOscPowerDACParam& Param() const { return FParam; }
  TOscPowerDAC PowerDAC() const { return {FData, FParam}; }
  // The characteristics read from the sensor; fires OnChangeData.
  void SetData(const TOscPowerDACData& Data);
  // Data and state changed on the display: no events, except that a ticked "Show
  // current" follows a new current entry (then OnChangeParam fires).
  void SetDataLock(const TOscPowerDACData& Data);
  void SetParamLock(const TOscPowerDACParam& Param);
  void SetParam(const TOscPowerDACParam& Param);

  // Calculated characteristics (the DAC calculation's results): the low level of both
  // channels, then per gain entry its characteristic with the number of points; a
  // failed entry keeps its new data and is marked red, and a write then asks first.
  // Each fires OnChangeData.
  void LoadCalcLowLevel(int LowLevel);
  void LoadCalcCharact(int Index, bool CalcRes, const TDACPCharact& Charact, int PointsCount);

  TDACPanelMode Mode() const { return FMode; }
  void SetMode(TDACPanelMode Mode);
  int Lang() const;
  void SetLang(int code);
  bool DebugEnable() const { return FDebugEn; }
  void SetDebugEnable(bool Value);
  bool OscEn() const { return FOscEn; }
  void SetOscEn(bool Value);
  bool WriteTr() const { return FWriteTr; }
  void SetWriteTr(bool Value);
  int CalcMode() const { return FCalcMode; }
  bool TestEn() const { return FTestEn; }
  void StopTest();
  void StartTestAfter();
  // Marks the result of gain entry Index.
  void SetResult(int Index, bool Result);
  // Clears every calculation mark.
  void ClearResults();
  // "Replace" of the write warning: the data the check rejects take the saved ones.
  void OverwriteData();
  // Whether the new data can be written as they are (see DACDataCheck).
  bool DataCorrect() const;

  void UpdateUI();

  TDACNotifyEvent OnChangeData;
  TDACNotifyEvent OnChangeParam;
  TDACStartTestEvent OnStartTest;
  TDACNotifyEvent OnStopTest;
  TDACStartCalcEvent OnStartCalc;
  TDACWriteROMEvent OnWriteROM;

  // ---- For the program's tests and renders ----
  QMenu* ModeMenu() const { return FMenu; }
  TDACGraphPanelSmall* ResultStrip() const { return FResultPnl; }
  QTableWidget* PowerTable() const { return FM3Table; }
  int TableCurRow() const { return FM3TableCurRow; }
  void SelectTableRow(int row);

private:
  void BuildDefaultPage();
  void BuildPowerPage();
  void ShowAllClicked(bool oldGroup);
  void ShowCurClicked(bool oldGroup);
  void UpdateControls();
  void UpdateTable();
  void UpdateStripLabels();
  void FillRowEditors();
  void Fire(const TDACNotifyEvent& event);
  QString T(const char* id) const;

  TLangModule FLang;
  TOscPowerDACData FData{};
  TOscPowerDACParam FParam{};
  TDACPanelMode FMode = DPM_DEFAULT;
  int FCalcMode = 0;
  bool FTestEn = false;
  bool FOscEn = false;
  bool FWriteTr = false;
  bool FDebugEn = false;
  int FM3TableCurRow = 1;
  bool FFilling = false;

  QMenu* FMenu = nullptr;
  QActionGroup* FMenuGroup = nullptr;
  std::array<QAction*, 3> FMenuItems{};
  QStackedWidget* FPages = nullptr;

  // Default page.
  QGroupBox* FPrevGrb = nullptr;
  QCheckBox* FPrevShowAllChb = nullptr;
  QCheckBox* FPrevShowCurChb = nullptr;
  QGroupBox* FNewGrb = nullptr;
  QCheckBox* FNewShowAllChb = nullptr;
  QCheckBox* FNewShowCurChb = nullptr;
  QGroupBox* FCalcGrb = nullptr;
  std::array<QRadioButton*, 3> FCalcRdb{};
  QPushButton* FCalcBtn = nullptr;
  TDACGraphPanelSmall* FResultPnl = nullptr;
  QPushButton* FEditBtn = nullptr;
  QPushButton* FCopyCurBtn = nullptr;
  QPushButton* FCopyAllBtn = nullptr;
  QPushButton* FTestBtn = nullptr;
  QPushButton* FWriteBtn = nullptr;

  // Gain-entry page.
  QLabel* FM3CountLbl = nullptr;
  TEditInt* FM3CountEdit = nullptr;
  QTableWidget* FM3Table = nullptr;
  QLabel* FM3DACLbl = nullptr;
  QComboBox* FM3DACCmb = nullptr;
  QLabel* FM3IndexLbl = nullptr;
  TEditInt* FM3IndexEdit = nullptr;
  QLabel* FM3PowerLbl = nullptr;
  TEditInt* FM3PowerEdit = nullptr;
  QPushButton* FM3SaveBtn = nullptr;
};

} // namespace qor
