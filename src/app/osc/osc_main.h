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
#include "device_regs.h"
#include "lang_module.h"
#include "osc_calc_module.h"
#include "osc_control_panel.h"
#include "osc_data.h"
#include "osc_reference.h"
#include "osc_types.h"
#include "runtime.h"
#include "tool_accel_calc.h"
#include "util_settings.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QEventLoop;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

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
class TOscPlayer;
class TOscRecFileWriter;
class TSensorModule;
struct TOscMeasData;

// The sides of an exported picture, in pixels.
inline constexpr int OscExportSizeMin = 16;
inline constexpr int OscExportSizeMax = 8000;
// How long the program's end waits for the restart of a sensor that a stop found in its
// configuration state (the restart's reply time-out and its step, with room).
inline constexpr std::chrono::milliseconds OscStopWaitLimit{4000};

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

  // The files the window asks for: a recording to write or play, a reference to save
  // or load, a picture or a table to export.
  enum class TFileKind : std::uint8_t { Recording, Reference, Png, Csv };
  // How the window asks for a file name (empty: cancelled); file dialogs unless replaced.
  std::function<QString(TFileKind)> AskSaveFileName;
  std::function<QString(TFileKind)> AskOpenFileName;
  // How the window asks for the size of an exported picture (none: cancelled); a small
  // dialog unless replaced.
  std::function<std::optional<QSize>(QSize current)> AskExportSize;

  // ---- Record and play ----
  // Starts writing the running stream into a recording at `path` (the stream must have
  // connected); false with a message when it cannot. The file takes its name when the
  // recording stops: Record again, Stop, a broken stream or the window's close.
  bool StartRecord(const QString& path);
  // Ends the recording, keeping every frame that arrived; false with a message when the
  // file could not be written (no file is left then).
  bool StopRecord();
  bool Recording() const { return FRecorder != nullptr; }
  int RecordedFrames() const;
  // Opens a recording and plays it into the display and the values table as if live;
  // refused while the stream runs. A recording damaged after its header plays the
  // frames before the damage (the message says where it lies).
  bool Play(const QString& path);
  // Ends the playback; the display gets back the control values it had before.
  void StopPlay();
  bool Playing() const { return FPlayer != nullptr; }
  void SetPlayPaused(bool paused);
  void PlayStep();
  // Index into OscPlaySpeeds.
  void SetPlaySpeed(int index);
  TOscPlayer* Player() const { return FPlayer.get(); }

  // ---- Reference echo ----
  // The display's envelope with its period, offset and amplification as the reference;
  // false with a message before the first frame.
  bool KeepReference();
  void ClearReference();
  bool SaveReference(const QString& path);
  bool LoadReference(const QString& path);
  const TOscReference& Reference() const;

  // ---- Export ----
  // The chart as a picture: as shown (an empty size) or drawn at the given size.
  QImage ChartImage(QSize size = {});
  // The chart as PNG, as shown (an empty size) or drawn at the given size.
  bool ExportPng(const QString& path, QSize size = {});
  // The latest frame and its values as CSV, in the columns of qorctl osc --csv.
  bool ExportCsv(const QString& path);

  // ---- Stream ----
  void StartStream();
  void StopStream();
  // Ends the stream and, when its stop restarts a sensor left in its configuration state,
  // runs the window's events until the restart has been answered or `limit` has passed:
  // the program's end (and the window's destruction) must not close the line before.
  // False when the limit passed first.
  bool FinishStop(std::chrono::milliseconds limit);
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
  QToolButton* RecordBtn() const { return FRecordBtn; }
  QToolButton* PlayBtn() const { return FPlayBtn; }
  QToolButton* PauseBtn() const { return FPauseBtn; }
  QToolButton* StepBtn() const { return FStepBtn; }
  QComboBox* SpeedCmb() const { return FSpeedCmb; }
  QToolButton* RefBtn() const { return FRefBtn; }
  QToolButton* ExportBtn() const { return FExportBtn; }
  QLabel* ServiceLabel() const { return FServiceLbl; }
  TPcsForm& PcsForm() { return *FPcsForm; }
  const TOscCalcModule& CalcModule() const { return FOscCalcModule; }
  // The latest debug lines (the newest last; a bounded number is kept).
  const QStringList& DebugLines() const { return FDebugLines; }
  int FramesShown() const { return FFramesShown; }
  // The latest ordinary frame drawn (with the request it answers, TOscMeasData::Request)
  // and its number and time as Export writes them; false before the first.
  bool HaveFrame() const { return FHaveFrame; }
  const TOscMeasData& LastFrame() const { return *FLastFrame; }
  std::int64_t LastFrameNo() const { return FLastFrameNo; }
  std::int64_t LastFrameMs() const { return FLastFrameMs; }
  // The DAC data and overlay state last reported by the DAC tab.
  const TOscPowerDAC& OscPowerDAC() const { return FOscPowerDAC; }
  // The display's control values saved when a DAC test or a calculation started.
  const TOscControlData& OscPanelCtrlDataBuf() const { return FOscPanelCtrlDataBuf; }
  TDACWriteMsgForm& DACMsgForm() { return *FDACMsgForm; }
  const T_ROM_Module& ROM() const { return FROM; }
  // Whether the image is unknown since a store whose answer was lost.
  bool ROMUnknown() const { return FROMUnknown; }
  // Told of every frame the sensor module hands over, once the window has shown it (the
  // benchmark counts with it).
  std::function<void(const TOscMeasData&)> OnFrameShown;

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Build(std::unique_ptr<ISerialPort> device);
  // The strip above the display: record, play, reference, export.
  void BuildServiceBar();
  void UpdateServiceBar();
  void PlaceServiceLabel();
  void RecordClick();
  void PlayClick();
  void RecordFrame(const TOscMeasData& M);
  void PlayedFrame(const TOscMeasData& M, std::uint64_t stampUs);
  void PlayEnded();
  void KeepPlayProfile();
  QString FileError(const QString& path, const QString& reason) const;
  // A name that is no file (a device such as /dev/null, a pipe, a socket): true with
  // a message. The window's files are read back later; such a target never is.
  bool NotAFile(const QString& path);
  QString AskSave(TFileKind kind);
  QString AskOpen(TFileKind kind);
  void ApplyGenSettings();
  void OscConnected();
  void DebugLine(const QString& line);
  void Message(const QString& text);
  // The progress dialog shows an operation's result: messages wait until it goes.
  bool ResultShown() const;
  void PostMessages();
  void ShowMessages();
  // Whether the sensor module holds the window: its progress dialog is up (a stream
  // connecting, an operation or its result), or an operation other than a running
  // stream is on the line.
  bool ModuleHolds() const;
  void LockControls();
  QString T(const char* id) const;
  void BuildDebugForm();
  void DebugEnvelope();
  void BuildDACCalc();
  void DACCalcStopped();

  // The settings dialog and the accelerometer tool: made and wired here.
  void BuildAccelTool();
  void ApplyIncSettings();
  // After the settings dialog during a playback: the display keeps drawing at the
  // recording's values (`shown`), the dialog's are the profiles' own.
  void KeepPlayControl(const TOscControlData& shown);
  // While a failed write is handled: whether its store went out and was not refused, so
  // that the sensor may hold what was sent.
  bool StoreMayHaveHappened() const;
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
  // Who holds the controls (LockControls): the sensor module (its progress dialog, see
  // ModuleHolds), a DAC calculation, the settings dialog while it is open.
  bool FModuleHold = false;
  bool FDACLocked = false;
  bool FDialogLocked = false;
  QEventLoop* FStopLoop = nullptr; // FinishStop's, ended by the restart's end
  // Messages not shown yet (see Message), and whether their showing is posted.
  QStringList FMessages;
  bool FMessagesPosted = false;
  bool FInModuleEvent = false; // the window works inside a sensor module event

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
  // A store whose answer was lost: the sensor may hold what was sent or what it held,
  // so the image is not known until the stream connects again and reads it; no DAC or
  // calibration write is sent from it until then.
  bool FROMUnknown = false;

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

  // The service strip.
  QWidget* FServiceBar = nullptr;
  QToolButton* FRecordBtn = nullptr;
  QToolButton* FPlayBtn = nullptr;
  QToolButton* FPauseBtn = nullptr;
  QToolButton* FStepBtn = nullptr;
  QLabel* FSpeedLbl = nullptr;
  QComboBox* FSpeedCmb = nullptr;
  QToolButton* FRefBtn = nullptr;
  QToolButton* FExportBtn = nullptr;
  QLabel* FServiceLbl = nullptr;
  QHBoxLayout* FServiceRow = nullptr;  // the buttons, and the label when it fits
  QHBoxLayout* FServiceLine = nullptr; // the label's own line below them
  QMenu* FRefMenu = nullptr;
  QMenu* FExportMenu = nullptr;
  std::array<QAction*, 4> FRefActs{};    // keep, clear, save, load
  std::array<QAction*, 3> FExportActs{}; // PNG, PNG at a size, CSV
  QString FLastDir;
  // The recording last ended, for the strip's label (worded anew in each language).
  struct TRecSaved {
    std::uint32_t Frames = 0;
    QString Name;
  };
  std::optional<TRecSaved> FRecSaved;
  // Record: the file being written and when its stream began.
  std::unique_ptr<TOscRecFileWriter> FRecorder;
  QString FRecordPath;
  // The request the recording's header holds: its frames are taken at these values.
  std::array<std::uint8_t, OSC_REQUEST_SIZE> FRecordRequest{};
  TSteadyTime FRecordStart{};
  // Play: the player and the display's control values from before.
  std::unique_ptr<TOscPlayer> FPlayer;
  QString FPlayPath;
  // The profiles' own control values, each kept when the playback first put the
  // recording's in its place (the profile in use, and any chosen during the playback).
  std::array<std::optional<TOscControlData>, OscProfSlots> FPlayProfCtr{};
  TOscInfData FPlayInfBuf{};
  // The latest ordinary frame shown and when (ms since its stream or recording began).
  std::unique_ptr<TOscMeasData> FLastFrame = std::make_unique<TOscMeasData>();
  bool FHaveFrame = false;
  std::int64_t FLastFrameMs = 0;
  std::int64_t FLastFrameNo = 0;
  std::int64_t FPlayStampMs = 0;  // the stamp of the frame being played
  std::int64_t FPlayFrameNo = 0;  // and its number
  std::int64_t FStreamFrames = 0; // frames of the stream since it connected
  TSteadyTime FStreamStart{};

  // Debug window (`DebugForm`).
  TOscDebugForm* FDebugForm = nullptr;
  std::unique_ptr<TOscToolDebugData> FDebugData = std::make_unique<TOscToolDebugData>();

  // DAC calibration calculation.
  TDACCalcPcsForm* FDACCalcPcsForm = nullptr;
  std::unique_ptr<TDACCalcModule> FDACModule;
  TDACCalcMarks FDACCalcMarks{};
};

} // namespace qor
