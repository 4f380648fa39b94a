// The oscilloscope window. It owns its sensor module and configuration image, the frame
// calculations, the display panel and the control panel, and wires them: Start and Stop
// become the sensor module's oscilloscope operations, every frame goes through the
// calculations to the panels, and the sensor's information is read when the stream
// connects. The window never leaves the sensor streaming: closing it, a stream error and
// its destruction stop the stream through the sensor module (which restores the baud
// rate).
#pragma once

#include "ROM.h"
#include "dac_calc_result.h"
#include "lang_module.h"
#include "osc_calc_module.h"
#include "osc_types.h"
#include "util_settings.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace qor {

class IRuntime;
class ISerialPort;
class TDACCalcModule;
class TDACCalcPcsForm;
class TOscDebugForm;
class TOscControlPanel;
class TOscPanel;
class TPasswordPrompt;
class TPcsForm;
class TSensorModule;
struct TOscMeasData;

class TOscMainForm final : public QWidget {
public:
  // The window on the program's runtime and the real serial port.
  explicit TOscMainForm(QWidget* parent = nullptr);
  // The window on the caller's runtime and port (the program's tests).
  TOscMainForm(IRuntime& runtime, std::unique_ptr<ISerialPort> device, QWidget* parent = nullptr);
  ~TOscMainForm() override;

  bool DebugEnable() const { return FDebugEn; }
  void SetDebugEnable(bool value);
  bool AdminEnable() const { return FAdminEn; }
  void SetAdminEnable(bool value);

  const TOscSettings& OscSettings() const { return FOscStn; }
  void SetOscSettings(const TOscSettings& value) { FOscStn = value; }
  const TUtilGenSettings& UtilGenSettings() const { return FUtilGenStn; }
  // Stores the record, takes its language and applies it (port, address, display).
  void SetUtilGenSettings(const TUtilGenSettings& value);

  int Lang() const;
  void SetLang(int code);

  // Raised when the window's oscilloscope settings change.
  std::function<void()> OnChangeOscSettings;
  // How the window tells the user something; a message box unless replaced.
  std::function<void(const QString&)> ShowMessage;

  void UpdateUI();

  // ---- Stream ----
  void StartStream();
  void StopStream();
  // Whether the sensor module is running the oscilloscope stream.
  bool Streaming() const;
  // The work on one frame of the stream (the sensor module's latest frame when it
  // reports one).
  void ProcessFrame(const TOscMeasData& M);

  // ---- Debug window ----
  // The control panel's "Debug": shows the debug window.
  void ShowDebugForm();
  // The debug window's buttons: 0 clears its log, 1 starts the stream again with the
  // display's control values (the control panel keeps its mode).
  void DebugEvent(int DebugEventCode);

  // ---- DAC calibration calculation ----
  // A calculation request (mode 0 full, 1 without zero offset, 2 for the current gain):
  // refused with a message unless the stream runs; otherwise the display's control
  // values are kept, the calculation's parameters follow the DAC data and it starts.
  void StartDACCalc(int CalcMode);
  // Cancels a running calculation; its stop gives the control values back.
  void StopDACCalc();
  bool DACCalcWorking() const;
  // A gain level's result: a valid one goes into the window's DAC data (the edited
  // side of the level's channel) and to the display; its mark is kept either way.
  void OnDACCalcResult(int PowerInd, bool CalcRes, const TDACPCharact& Data);
  // The zero-offset stage's low level: the new low level of both channels.
  void OnDACCalcLowLevel(int LowLevel);
  const TOscPowerDAC& OscPowerDAC() const { return FOscPowerDAC; }
  void SetOscPowerDAC(const TOscPowerDAC& value) { FOscPowerDAC = value; }
  // The result of each gain level of the latest calculation.
  const TDACCalcMarks& DACCalcMarks() const { return FDACCalcMarks; }
  // The control values saved when a calculation started.
  const TOscControlData& OscPanelCtrlDataBuf() const { return FOscPanelCtrlDataBuf; }

  // ---- For the program's tests and renders ----
  TSensorModule& Sensor() { return *FSensor; }
  TOscDebugForm& DebugForm() { return *FDebugForm; }
  TDACCalcModule& DACModule() { return *FDACModule; }
  TDACCalcPcsForm& DACCalcPcsForm() { return *FDACCalcPcsForm; }
  TOscControlPanel& CtrPanel() { return *FCtrPanel; }
  TOscPanel& OscPanel() { return *FOscPanel; }
  TPcsForm& PcsForm() { return *FPcsForm; }
  const TOscCalcModule& CalcModule() const { return FOscCalcModule; }
  // The latest debug lines (the newest last; a bounded number is kept).
  const QStringList& DebugLines() const { return FDebugLines; }
  int FramesShown() const { return FFramesShown; }
  // Told of every frame the sensor module hands over, once the window has shown it (the
  // benchmark counts with it).
  std::function<void(const TOscMeasData&)> OnFrameShown;

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Build(std::unique_ptr<ISerialPort> device);
  void ApplyGenSettings();
  void OscConnected();
  void DebugLine(const QString& line);
  void Message(const QString& text);
  void LockControls();
  QString T(const char* id) const;
  void BuildDebugForm();
  void DebugEnvelope();
  void BuildDACCalc();
  void DACCalcStopped();

  std::unique_ptr<IRuntime> FOwnRuntime;
  IRuntime* FRuntime = nullptr;
  TLangModule FLang;
  bool FDebugEn = false;
  bool FAdminEn = false;
  TOscSettings FOscStn{};
  TUtilGenSettings FUtilGenStn{};
  TPcsForm* FPcsForm = nullptr;
  std::unique_ptr<TPasswordPrompt> FPasswordPrompt;
  std::unique_ptr<TSensorModule> FSensor;
  T_ROM_Module FROM;
  TOscCalcModule FOscCalcModule;
  TOscControlPanel* FCtrPanel = nullptr;
  TOscPanel* FOscPanel = nullptr;
  QStringList FDebugLines;
  int FFramesShown = 0;
  // Who holds the controls: the sensor module while it connects, a DAC calculation.
  bool FSMLocked = false;
  bool FDACLocked = false;

  // Debug window (`DebugForm`).
  TOscDebugForm* FDebugForm = nullptr;
  std::unique_ptr<TOscToolDebugData> FDebugData = std::make_unique<TOscToolDebugData>();

  // DAC calibration calculation.
  TOscControlData FOscPanelCtrlDataBuf{};
  TDACCalcPcsForm* FDACCalcPcsForm = nullptr;
  std::unique_ptr<TDACCalcModule> FDACModule;
  TOscPowerDAC FOscPowerDAC{};
  TDACCalcMarks FDACCalcMarks{};
};

} // namespace qor
