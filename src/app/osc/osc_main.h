// The oscilloscope window. It owns its sensor module and configuration image, the frame
// calculations, the display panel and the control panel, and wires them: Start and Stop
// become the sensor module's oscilloscope operations, every frame goes through the
// calculations to the panels, and the sensor's information is read when the stream
// connects, with the DAC characteristics that the DAC tab shows, edits, tests and writes
// back. The window never leaves the sensor streaming or testing: closing it, a stream
// error and its destruction end a DAC test (the control values go back to what they
// were) and stop the stream through the sensor module (which restores the baud rate).
#pragma once

#include "ROM.h"
#include "dac_calc_result.h"
#include "lang_module.h"
#include "osc_calc_module.h"
#include "osc_types.h"
#include "tool_accel_calc.h"
#include "util_settings.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace qor {

class IRuntime;
class ISerialPort;
class TAccelForm;
class TDACCalcModule;
class TDACCalcPcsForm;
class TDACWriteMsgForm;
class TOscDebugForm;
class TOscControlPanel;
class TOscPanel;
class TPasswordPrompt;
class TPcsForm;
class TOscSettingsForm;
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
  // How the window asks, on connection, whether new DAC data that the sensor has not got
  // stay (true) or give way to the sensor's (false); a question box unless replaced.
  std::function<bool(const QString&)> AskKeepNewData;

  void UpdateUI();

  // ---- Stream ----
  void StartStream();
  void StopStream();
  // Whether the sensor module is running the oscilloscope stream.
  bool Streaming() const;
  // The work on one frame of the stream (the sensor module's latest frame when it
  // reports one).
  void ProcessFrame(const TOscMeasData& M);

  // ---- Settings dialog and accelerometer tool ----
  // The control panel's Settings button: the dialog on a copy of the settings; OK
  // applies the copy to the panels and reports it (OnChangeOscSettings), Cancel
  // changes nothing.
  void ShowOscSettings();
  // The display panel's accelerometer button: closes the tool when it is shown, else
  // shows it with the inclinometer settings.
  void AccelBtnClick();
  TOscSettingsForm& OscSettingsForm() { return *FOscSettingsForm; }
  TAccelForm& AccelForm() { return *FAccelForm; }
  // The calibrations last read from the sensor or written to it (radians).
  const TCalibData& AccelFactoryCalib() const { return FAccelCalF; }
  const TCalibData& AccelUserCalib() const { return FAccelCalU; }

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
  // A gain level's result: the DAC tab takes a valid one into its new data (the edited
  // side of the level's channel), whence it reaches the window's DAC data and the
  // display; its mark is kept either way.
  void OnDACCalcResult(int PowerInd, bool CalcRes, const TDACPCharact& Data);
  // The zero-offset stage's low level: the DAC tab's new low level of both channels.
  void OnDACCalcLowLevel(int LowLevel);
  // The result of each gain level of the latest calculation.
  const TDACCalcMarks& DACCalcMarks() const { return FDACCalcMarks; }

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
  // The DAC data and overlay state last reported by the DAC tab.
  const TOscPowerDAC& OscPowerDAC() const { return FOscPowerDAC; }
  // The display's control values saved when a DAC test or a calculation started.
  const TOscControlData& OscPanelCtrlDataBuf() const { return FOscPanelCtrlDataBuf; }
  TDACWriteMsgForm& DACMsgForm() { return *FDACMsgForm; }
  const T_ROM_Module& ROM() const { return FROM; }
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

  // The settings dialog and the accelerometer tool: made and wired here.
  void BuildAccelTool();
  void ApplyIncSettings();
  void AccelToolClosed();
  // The calibrations of the configuration read when the stream connected.
  void ReadAccelCalib();
  enum class TAccelWrite : std::uint8_t { None, Factory, User };
  // A calibration finished in the tool: checked, then written, or refused with a
  // message and nothing written.
  void AccelCalibWrite(TAccelWrite kind, const TCalibData& calib);
  bool AccelWriteUser(const TCalibData& calib);
  // The end of a calibration write: the sensor module's completion or its error.
  void AccelWriteEnded(bool ok);

  // ---- The DAC tab ----
  void BuildDAC();
  // The characteristics and the calibration from the image read on connection.
  void DACReadFromSensor();
  // The new data become the sensor's, without the calculation's marks.
  void DACTakeSensorData();
  void DACAskKeepNewData();
  void DACUpdate(const TOscPowerDAC& Data);
  void DACStartTest(const TOscPowerDAC& Data);
  // The test ends: DAC mode 0, the control values from before the test back on the
  // sensor module and the display, the test indicator off.
  void DACStopTest();
  // Ends a running test together with the DAC panel's test state (stream stop, error).
  void DACEndTest();
  void DACWriteROM(bool DataCorrect);
  // The end of a configuration write (the DAC curves or the user calibration): the
  // sensor module's completion or its error.
  void ROMWriteEnded(bool ok);

  std::unique_ptr<IRuntime> FOwnRuntime;
  IRuntime* FRuntime = nullptr;
  // The sensor module's runtime (see TStreamRuntime); it outlives the module.
  std::unique_ptr<IRuntime> FStreamRuntime;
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
  bool FDialogLocked = false; // the settings dialog is open

  TOscControlData FOscPanelCtrlDataBuf{};
  TOscPowerDAC FOscPowerDAC{};
  TDACWriteMsgForm* FDACMsgForm = nullptr;
  bool FDACTestRun = false; // a test started here and not yet ended
  // A DAC write that runs and the image it sends.
  bool FDACWrite = false;
  std::array<std::uint8_t, ROM_MEM_SIZE> FDACWriteImage{};
  TOscPowerDACData FDACWriteData{};
  // What the sensor holds as far as the window knows (the data read at the last
  // connection or stored since; before any, the panel's defaults): new data that differ
  // from it are unsent.
  TOscPowerDACData FDACSensorData{};
  bool FDACAskPending = false;

  // Settings dialog and accelerometer tool.
  TOscSettingsForm* FOscSettingsForm = nullptr;
  TAccelForm* FAccelForm = nullptr;
  // The stream has connected and reads the sensor: the tool's readings are current
  // and the configuration image holds the sensor's configuration.
  bool FOscConnected = false;
  TCalibData FAccelCalF{}, FAccelCalU{}; // radians
  // The write that runs, what it writes, and the image the user calibration sends.
  TAccelWrite FAccelWrite = TAccelWrite::None;
  TCalibData FAccelWriteData{};
  std::array<std::uint8_t, ROM_MEM_SIZE> FAccelWriteImage{};

  // Debug window (`DebugForm`).
  TOscDebugForm* FDebugForm = nullptr;
  std::unique_ptr<TOscToolDebugData> FDebugData = std::make_unique<TOscToolDebugData>();

  // DAC calibration calculation.
  TDACCalcPcsForm* FDACCalcPcsForm = nullptr;
  std::unique_ptr<TDACCalcModule> FDACModule;
  TDACCalcMarks FDACCalcMarks{};
};

} // namespace qor
