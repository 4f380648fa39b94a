// The column on the left of the oscilloscope window: Start, Stop and Settings, the
// sensor's information, and the values of the latest frame with one indicator check
// box per value; on its second tab the DAC panel. It can collapse to a narrow column
// showing only the values. The panel talks to its owner only: it fires events and
// offers setters.
#pragma once

#include "ExtStringGrid.h"
#include "dac_panel.h"
#include "lang_module.h"
#include "osc_data.h"
#include "osc_types.h"

#include <QFrame>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace qor {

enum TOscControlPanelMode { cpm_Normal, cpm_Osc };
enum TOscCtrlTabMode { tm_Default, tm_Noise };

// What the information block shows.
struct TOscInfData {
  std::string SN = "-";  // at most 20 characters
  std::string Ver = "-"; // at most 16 characters
  std::uint8_t FuelMode = 0;
  std::uint8_t FuelType = 0;
  float DistMax = 0;
};

using TCtrlNotifyEvent = std::function<void(QObject* Sender)>;
using TIndicationEvent = std::function<void(QObject* Sender, const TConvDataEn& IndicEn)>;
using TDACDataEvent = std::function<void(QObject* Sender, const TOscPowerDAC& Data)>;
using TDACTestEvent =
    std::function<void(QObject* Sender, const TOscPowerDAC& Data, const TDACTestData& TestData)>;
using TDACCalcEvent = std::function<void(QObject* Sender, const TOscPowerDAC& Data, int CalcMode)>;

class TOscControlPanel final : public QFrame {
public:
  explicit TOscControlPanel(QWidget* parent = nullptr);
  ~TOscControlPanel() override;

  void Init();
  void SetMode(TOscControlPanelMode Mode);
  TOscControlPanelMode Mode() const { return FMode; }
  // While locked (the sensor module runs an operation) only Stop and Debug stay usable,
  // so that a connection can be given up; the DAC tab is locked with the rest.
  void SetLocked(bool locked);
  bool Locked() const { return FLocked; }
  void UpdateUI();
  void UpdateUISize();
  void UpdateOscData(const TOscMeasData& Data);
  void SetIndic(const TConvDataEn& IndicEn);

  // ---- The DAC tab ----
  // The characteristics read from the sensor: levels derived, the new data = the saved.
  void SetOscDACFromSensor(const TOscPowerDACData& Data);
  // Data and state changed on the display, without the DAC panel's change events.
  void SetOscDACDataLock(const TOscPowerDAC& Data);
  void DACStopTest();
  void DACStartTestAfter();
  void DACOverwriteData();
  // The calculation's marks go (the data they described were replaced).
  void DACClearResults();
  void DACSetOscEn(bool Status);
  void DACSetWriteTr(bool Status);
  // Results of a DAC calculation into the new data (see TDACPanel).
  void DACLoadCalcLowLevel(int LowLevel);
  void DACLoadCalcCharact(int Index, bool CalcRes, const TDACPCharact& Charact, int PointsCount);
  TOscCtrlTabMode TabMode() const { return FTabMode; }
  void SetTabMode(TOscCtrlTabMode Mode);

  int Lang() const;
  void SetLang(int code);
  bool DebugEnable() const { return FDebugEn; }
  void SetDebugEnable(bool value);
  const TOscInfData& InfData() const { return FInfData; }
  void SetInfData(const TOscInfData& value);
  bool HideMode() const { return FHideMode; }

  TCtrlNotifyEvent OnStart;
  TCtrlNotifyEvent OnStop;
  TCtrlNotifyEvent OnOptionsShow;
  TCtrlNotifyEvent OnDebug;
  TIndicationEvent OnIndication;
  TDACDataEvent OnDACUpdate;
  TDACTestEvent OnDACStartTest;
  TCtrlNotifyEvent OnDACStopTest;
  TDACCalcEvent OnDACStartCalc;
  TDACWriteROMEvent OnDACWriteROM;

  // ---- For the program's tests and renders ----
  TExtStringGrid* Table() const { return FTable; }
  QToolButton* StartBtn() const { return FStartBtn; }
  QToolButton* StopBtn() const { return FStopBtn; }
  QToolButton* OptionsBtn() const { return FOptionsBtn; }
  QToolButton* HideBtn() const { return FHideBtn; }
  QToolButton* TabModeBtn() const { return FTabModeBtn; }
  TDACPanel& DACPanel() const { return *FDACPnl; }
  QLabel* InfLabel(int line) const;

private:
  void HideClick();
  int PanelWidth() const;
  void Checked();
  int ValueCol() const { return FHideMode ? 0 : 1; }
  QString T(const char* id) const;

  TLangModule FLang;
  TOscControlPanelMode FMode = cpm_Normal;
  bool FLocked = false;
  bool FHideMode = false;
  bool FDebugEn = false;
  QWidget* FBtnPnl = nullptr;
  QToolButton* FHideBtn = nullptr;
  QToolButton* FTabModeBtn = nullptr;
  TOscCtrlTabMode FTabMode = tm_Default;
  TDACPanel* FDACPnl = nullptr;
  QToolButton* FOptionsBtn = nullptr;
  QToolButton* FStartBtn = nullptr;
  QToolButton* FStopBtn = nullptr;
  QToolButton* FDebugBtn = nullptr;
  QWidget* FTabPanel = nullptr;
  QFrame* FInfPnl = nullptr;
  QLabel* FSNLbl = nullptr;
  QLabel* FVerLbl = nullptr;
  QLabel* FFuelLbl = nullptr;
  QLabel* FMaxLbl = nullptr;
  TExtStringGrid* FTable = nullptr;
  TOscInfData FInfData{};
  std::array<TStrGridCheckBox*, 6> FBoxes{};
};

} // namespace qor
