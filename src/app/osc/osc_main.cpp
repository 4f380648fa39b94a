#include "osc_main.h"
#include "lang_qt.h"

#include "com_names.h"
#include "conf_logic.h"
#include "dac_calc_module.h"
#include "dac_calc_pcs_form.h"
#include "dac_panel_logic.h"
#include "dac_write_msg_form.h"
#include "device_regs.h"
#include "main_start_form_lang.h"
#include "osc_control_panel.h"
#include "osc_dac_rom.h"
#include "osc_debug_form.h"
#include "osc_main_lang.h"
#include "osc_panel.h"
#include "osc_playback.h"
#include "osc_recording.h"
#include "osc_settings_form.h"
#include "qeRS232.h"
#include "qt_runtime.h"
#include "sensor_identity.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "serial_port.h"
#include "tool_accel_form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace qor {

namespace {

constexpr int DebugLinesKept = 500;

// The accelerometer's calibrations in the configuration: zero angles X, Y, Z and the
// direction, in radians.
constexpr const char* AccelFactoryNames[4] = {"AS_FAngle_X0", "AS_FAngle_Y0", "AS_FAngle_Z0",
                                              "AS_FAngle_D0"};
constexpr const char* AccelUserNames[4] = {"AS_UAngle_X0", "AS_UAngle_Y0", "AS_UAngle_Z0",
                                           "AS_UAngle_D0"};

std::array<double, 4> CalibValues(const TCalibData& c) {
  return {c.Angle_Zero_X, c.Angle_Zero_Y, c.Angle_Zero_Z, c.Angle_Direction};
}

// The window's sensor module runs on this runtime: the program's, except that a port
// failure thrown out of a step of a running stream is handed to the window (which tells
// the user once, when the module reports the broken stream a step later) rather than to
// the general error report.
class TStreamRuntime final : public IRuntime {
public:
  TStreamRuntime(IRuntime& base, std::function<bool()> takePortError)
      : FBase(base), FTake(std::move(takePortError)) {}
  void Post(std::function<void()> task) override { FBase.Post(std::move(task)); }
  bool InvokeSync(std::function<void()> task) override { return FBase.InvokeSync(std::move(task)); }
  bool InWindowThread() const override { return FBase.InWindowThread(); }
  TSteadyTime Now() const override { return FBase.Now(); }
  std::unique_ptr<IThreadHandle> StartThread(std::string name, TMillis period,
                                             std::function<bool()> step) override {
    return FBase.StartThread(std::move(name), period, std::move(step));
  }
  std::unique_ptr<ITimer> CreateTimer() override {
    return std::make_unique<TTimer>(FBase.CreateTimer(), FTake);
  }

private:
  class TTimer final : public ITimer {
  public:
    TTimer(std::unique_ptr<ITimer> base, std::function<bool()> take)
        : FTimer(std::move(base)), FTake(std::move(take)) {}
    void SetInterval(TMillis interval) override { FTimer->SetInterval(interval); }
    TMillis Interval() const override { return FTimer->Interval(); }
    void SetOnTimer(std::function<void()> handler) override {
      FTimer->SetOnTimer([handler = std::move(handler), take = FTake] {
        try {
          handler();
        } catch (const EqeRS232_Error&) {
          if (!take())
            throw;
        }
      });
    }
    void Start() override { FTimer->Start(); }
    void Stop() override { FTimer->Stop(); }
    bool Active() const override { return FTimer->Active(); }

  private:
    std::unique_ptr<ITimer> FTimer;
    std::function<bool()> FTake;
  };

  IRuntime& FBase;
  std::function<bool()> FTake;
};

// Marks the window's work inside one of the sensor module's events, that is inside a
// step of the module: a message asked for there waits until the step is over.
class TModuleEventScope {
public:
  explicit TModuleEventScope(bool& flag) : FFlag(flag), FOld(std::exchange(flag, true)) {}
  ~TModuleEventScope() { FFlag = FOld; }
  TModuleEventScope(const TModuleEventScope&) = delete;
  TModuleEventScope& operator=(const TModuleEventScope&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

} // namespace

TOscMainForm::TOscMainForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  FOwnRuntime = std::make_unique<TQtRuntime>();
  FRuntime = FOwnRuntime.get();
  Build(MakePosixSerialPort());
}

TOscMainForm::TOscMainForm(IRuntime& runtime, std::unique_ptr<ISerialPort> device, QWidget* parent)
    : QWidget(parent, Qt::Window), FRuntime(&runtime) {
  Build(std::move(device));
}

TOscMainForm::~TOscMainForm() {
  // A calculation gives the control values back while the panels still exist; the
  // module goes before its progress window.
  StopDACCalc();
  FDACModule.reset();
  StopPlay();
  // The program's end never leaves the sensor streaming (a recording keeps what came),
  // nor in its configuration state: a stop's restart is waited for (on the program's
  // clock; a caller's runtime is the caller's to advance).
  if (FOwnRuntime)
    FinishStop(OscStopWaitLimit);
  else
    StopStream();
  // The module goes before the dialogs it holds.
  FSensor.reset();
}

// Every object of the window is made here, in this order: the debug window, texts, the
// sensor module with its events, the image, the control panel, the display panel, the
// DAC calibration calculation.
void TOscMainForm::Build(std::unique_ptr<ISerialPort> device) {
  setObjectName(QStringLiteral("OscMainForm"));
  // The size at which every control of both panels has its room, in either language.
  setMinimumSize(800, 600);
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  if (const QScreen* screen = QGuiApplication::primaryScreen();
      screen && !screen->availableGeometry().contains(frameGeometry()))
    move(0, 0);
  BuildDebugForm();

  FillLangModule(FLang, OscMainLang());

  FPcsForm = new TPcsForm(this);
  FPasswordPrompt = std::make_unique<TPasswordPrompt>(this);
  FStreamRuntime = std::make_unique<TStreamRuntime>(*FRuntime, [this] { return FOscConnected; });
  FSensor = std::make_unique<TSensorModule>(*FStreamRuntime, *FPcsForm, *FPasswordPrompt,
                                            std::move(device));
  // A stream that breaks off, and a stop whose restart fails, end in one message of the
  // window's own (below).
  FPcsForm->OnErrorMessage = [this](const std::string&) {
    return FOscConnected || FSensor->SM_Stopping();
  };
  // Messages that waited for the progress dialog's result to go.
  connect(FPcsForm, &QDialog::finished, this, [this] {
    if (FMessages.isEmpty())
      return;
    // Closed by the user after the operation: at once; by the module in a step: after it.
    if (FInModuleEvent || FSensor->SM_Status() != st_SM_Idle)
      PostMessages();
    else
      ShowMessages();
  });
  SetQorSensorIdentity(*FSensor);
  FSensor->SetOn_SM_Error([this](TSensorModule& sm, std::int32_t code) {
    const TModuleEventScope scope(FInModuleEvent);
    const bool broken = FOscConnected;
    if (sm.SM_Config_Left())
      Message(T("STR_MSG_CONFIG_LEFT"));
    DACEndTest();
    // No frames follow: a running calculation ends now rather than on its watchdog.
    StopDACCalc();
    DebugLine(QStringLiteral("SM Error %1").arg(code));
    FCtrPanel->SetMode(cpm_Normal);
    FOscConnected = false;
    // A recording keeps every frame that arrived before the line broke off.
    StopRecord();
    ROMWriteEnded(false);
    FCtrPanel->DACSetOscEn(false);
    if (broken)
      Message(T("STR_MSG_STREAM_BROKEN"));
  });
  // The module's hold: from its progress dialog's showing until the dialog has gone and
  // the operation has ended (a stream's once it has connected).
  FSensor->SetOn_SM_Lock_Control([this](TSensorModule&) {
    DebugLine(QStringLiteral("SM started"));
    FModuleHold = true;
    LockControls();
  });
  FSensor->SetOn_SM_Unlock_Control([this](TSensorModule&) {
    FModuleHold = false;
    LockControls();
  });
  FSensor->SetOn_SM_Osc_Connected([this](TSensorModule&) {
    const TModuleEventScope scope(FInModuleEvent);
    OscConnected();
  });
  FSensor->SetOn_SM_Osc_Read([this](TSensorModule& sm) {
    const TModuleEventScope scope(FInModuleEvent);
    ProcessFrame(sm.SM_Osc_Meas_Data());
  });
  // An operation has ended (a stop that waited for the sensor's restart too).
  FSensor->SetOn_SM_Idle([this](TSensorModule&) {
    if (FStopLoop)
      FStopLoop->quit();
    LockControls();
  });
  FSensor->SetOn_SM_Check_Ver([](TSensorModule& sm, std::uint8_t dpv, std::uint8_t, std::uint8_t) {
    sm.SM_Set_Config_Ver_Status(OscVerStatus(dpv));
  });
  FSensor->SetOn_SM_Debug(
      [this](TSensorModule&, const std::string& msg) { DebugLine(QString::fromStdString(msg)); });

  FROM.SetOn_RM_Error([this](T_ROM_Module&, std::int32_t, const std::string& msg) {
    Message(T("STR_ERROR") + QStringLiteral(": ") + QString::fromStdString(msg));
  });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FCtrPanel = new TOscControlPanel(this);
  FCtrPanel->OnStart = [this](QObject*) { StartStream(); };
  FCtrPanel->OnStop = [this](QObject*) { StopStream(); };
  FCtrPanel->OnIndication = [this](QObject*, const TConvDataEn& en) { FOscPanel->UpdateIndic(en); };
  FCtrPanel->OnDebug = [this](QObject*) { ShowDebugForm(); };
  layout->addWidget(FCtrPanel);

  FOscPanel = new TOscPanel(this);
  FOscPanel->SetMinimum(-500);
  FOscPanel->SetMaximum(500);
  FOscPanel->OnChangeControlData = [this](QObject*) {
    FSensor->SetSM_Osc_Control_Data(FOscPanel->GetOscCtrlParam());
  };
  FOscPanel->OnOscProfChange = [this](QObject*, int) {
    FCtrPanel->SetIndic(FOscPanel->OscProf().MeasInd);
  };
  FOscPanel->OnOscProfSaveEvent = [this](QObject*) {
    FOscStn.Osc = FOscPanel->OscSettings();
    if (OnChangeOscSettings)
      OnChangeOscSettings();
  };
  // The service strip above the display.
  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("FRightPnl"));
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  BuildServiceBar();
  column->addWidget(FServiceBar);
  column->addWidget(FOscPanel, 1);
  layout->addWidget(right, 1);
  BuildDAC();

  BuildAccelTool();

  BuildDACCalc();

  SetLang(0);
  FCtrPanel->Init();
  FDACSensorData = FCtrPanel->DACPanel().Data();
  UpdateUI();
}

QString TOscMainForm::T(const char* id) const {
  return LangQText(FLang, id);
}

void TOscMainForm::Message(const QString& text) {
  // No message holds the sensor module up: one asked for inside a step of the module (a
  // frame, an error, the connection) is shown after that step, and one that comes while
  // the progress dialog shows an operation's result waits until the dialog has gone.
  // The box itself is not modal, so nothing waits for its OK.
  FMessages.append(text);
  if (FInModuleEvent || ResultShown())
    PostMessages();
  else
    ShowMessages();
}

bool TOscMainForm::ResultShown() const {
  return FPcsForm->isVisible() && FSensor->SM_Status() == st_SM_Idle;
}

void TOscMainForm::PostMessages() {
  if (std::exchange(FMessagesPosted, true))
    return;
  QPointer<TOscMainForm> self(this);
  FRuntime->Post([self] {
    if (!self)
      return;
    self->FMessagesPosted = false;
    if (!self->ResultShown())
      self->ShowMessages();
  });
}

void TOscMainForm::ShowMessages() {
  const QStringList texts = std::exchange(FMessages, {});
  for (const QString& text : texts) {
    if (ShowMessage) {
      ShowMessage(text);
      continue;
    }
    auto* box =
        new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("FMessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
  }
}

void TOscMainForm::DebugLine(const QString& line) {
  FDebugLines.append(line);
  if (FDebugLines.size() > DebugLinesKept)
    FDebugLines.removeFirst();
  if (FDebugForm)
    FDebugForm->AddLine(line);
}

bool TOscMainForm::ModuleHolds() const {
  // Whatever the window's own flags say: an operation other than a running stream (a
  // write, a calibration, a stop waiting for the sensor's restart) holds it while it is
  // on the line, shown or not.
  return FModuleHold || (FSensor && FSensor->SM_Status() != st_SM_Idle &&
                         (FSensor->SM_Trans_Mode() != md_TrOsc || FSensor->SM_Stopping()));
}

void TOscMainForm::LockControls() {
  // The one rule for what is usable, from the window's state; every change of it (an
  // operation's start and end, a stop, a calculation, the settings dialog, a language
  // change, the window shown) comes here. While the sensor module connects or works
  // only Stop stays usable, so that the engineer can give up a connection; a
  // calculation holds everything (its progress window cancels), and so does the
  // settings dialog while it is open.
  if (!FCtrPanel || !FOscPanel)
    return;
  const bool module = ModuleHolds();
  FOscPanel->setEnabled(!module && !FDACLocked && !FDialogLocked);
  FCtrPanel->setEnabled(!FDACLocked && !FDialogLocked);
  FCtrPanel->SetLocked(module);
  if (FServiceBar)
    FServiceBar->setEnabled(!module && !FDACLocked && !FDialogLocked);
  UpdateServiceBar();
}

void TOscMainForm::SetDebugEnable(bool value) {
  FDebugEn = value;
  FCtrPanel->SetDebugEnable(value);
  FOscPanel->SetDebugEnable(value);
  UpdateUI();
}

void TOscMainForm::SetAdminEnable(bool value) {
  FAdminEn = value;
  FAccelForm->SetAdminEnable(value);
  UpdateUI();
}

void TOscMainForm::SetUtilGenSettings(const TUtilGenSettings& value) {
  // A language or port change leaves a running stream or a playback at its period,
  // offset and amplification: the sensor (or the recording) goes on with them, and the
  // display must draw its frames at their times.
  const bool shown = Streaming() || Playing();
  const TOscControlData ctr = FOscPanel->GetOscCtrlParam();
  FUtilGenStn = value;
  SetLang(value.Lang);
  ApplyGenSettings();
  if (shown && FOscPanel->GetOscCtrlParam() != ctr)
    FOscPanel->SetOscCtrlParam(ctr);
}

void TOscMainForm::ApplyGenSettings() {
  FSensor->SetLang(static_cast<std::uint32_t>(FUtilGenStn.Lang));
  // The port is set only while it is closed; a running stream keeps its line.
  if (FSensor->SM_Status() == st_SM_Idle) {
    SetSensorPort(*FSensor, FUtilGenStn);
    SetSensorLine(*FSensor, FUtilGenStn);
    FSensor->SetSM_Dev_Addr(FUtilGenStn.MBAddress);
  }
  FCtrPanel->SetLang(FUtilGenStn.Lang);
  FOscPanel->SetLang(FUtilGenStn.Lang);
  FOscPanel->SetOscSettings(FOscStn.Osc);
  FOscPanel->SetNoiseSettings(FOscStn.Noise);
  FOscPanel->SetReferenceColor(FOscStn.RefColor);
  FCtrPanel->SetIndic(FOscPanel->OscProf().MeasInd);
  FAccelForm->SetLang(FUtilGenStn.Lang);
  UpdateUI();
}

int TOscMainForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TOscMainForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TOscMainForm::UpdateUI() {
  QString caption = T("STR_MAIN_FORM_NAME");
  // The mode suffixes read as the launcher's.
  TLangModule start;
  FillLangModule(start, MainStartFormLang());
  start.SetLangByCode(FLang.GetLangCodeCur());
  if (FAdminEn)
    caption += QString::fromStdString(start.GetStr("START_ADMIN_MODE"));
  else if (FDebugEn)
    caption += QString::fromStdString(start.GetStr("START_DEBUG_MODE"));
  setWindowTitle(caption);
  if (!FCtrPanel)
    return;
  FCtrPanel->UpdateUI();
  // The values of the ordinary frame shown (the module's latest may be a zero-line one).
  if (FHaveFrame)
    FCtrPanel->UpdateOscData(*FLastFrame);
  else if (!Playing())
    FCtrPanel->UpdateOscData(FSensor->SM_Osc_Meas_Data());
  FOscPanel->UpdateUI();
  LockControls();
}

bool TOscMainForm::Streaming() const {
  return FSensor && FSensor->SM_Status() != st_SM_Idle && FSensor->SM_Trans_Mode() == md_TrOsc &&
         !FSensor->SM_Stopping();
}

void TOscMainForm::StartStream() {
  if (FSensor->SM_Status() != st_SM_Idle) {
    // Another operation holds the line (Start is locked then; this is the last guard):
    // the panel stays as it was, not in a stream that never started.
    FCtrPanel->SetMode(Streaming() ? cpm_Osc : cpm_Normal);
    Message(T("STR_MSG_SENSOR_BUSY"));
    return;
  }
  // The display shows one stream at a time: Start ends a playback first.
  StopPlay();
  // Start asks with the values the display shows (the working profile's, saved or not),
  // and the display keeps showing them; each frame is drawn at the values of its own
  // request.
  FSensor->SetSM_Osc_Control_Data(FOscPanel->GetOscCtrlParam());
  FSensor->SetSM_Osc_Control_Data_DAC_Mode(0);
  FSensor->SM_Osc_Start();
  FCtrPanel->DACSetOscEn(true);
}

void TOscMainForm::StopStream() {
  FOscConnected = false;
  // The recording takes its name with every frame that came.
  StopRecord();
  DACEndTest();
  // Without frames a calculation could only time out.
  StopDACCalc();
  if (Streaming()) {
    FSensor->SM_Osc_Stop();
    // Stopped while connecting: the module's progress dialog goes too, and with it
    // the module's hold on the controls.
    FPcsForm->CloseDialog();
  }
  // A sensor in its configuration state is restarted before the line closes: until
  // then Start waits (On_SM_Idle). Another operation (a write) goes on and keeps its
  // hold.
  if (FCtrPanel) {
    FCtrPanel->SetMode(cpm_Normal);
    FCtrPanel->DACSetOscEn(false);
  }
  LockControls();
}

bool TOscMainForm::FinishStop(std::chrono::milliseconds limit) {
  StopStream();
  if (!FSensor->SM_Stopping() || FStopLoop)
    return !FSensor->SM_Stopping();
  QEventLoop loop;
  FStopLoop = &loop;
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  FStopLoop = nullptr;
  return !FSensor->SM_Stopping();
}

void TOscMainForm::OscConnected() {
  DebugLine(QStringLiteral("SM osc started"));
  FROM.RM_Load_To_ROMMem(FSensor->ROM);

  TOscInfData inf = FCtrPanel->InfData();
  const T_RAM_Control& c = FSensor->RAM.Control;
  if (c.Main_ID[2] != 0)
    inf.Ver = FirmwareText(c).substr(0, 16);
  if (FROM.DataFlag()) {
    FROM.RM_Get_UInt8_Value("Calc_US_Speed_Mode", inf.FuelMode);
    FROM.RM_Get_UInt8_Value("Calc_US_Speed_Number", inf.FuelType);
    FROM.RM_Get_Float_Value("Calc_Dist_Max", inf.DistMax);
  }
  inf.SN = SerialNumberText(FSensor->RAM_Ext);
  FCtrPanel->SetInfData(inf);

  // The image holds what the sensor holds again.
  FROMUnknown = false;
  DACReadFromSensor();
  ReadAccelCalib();
  FOscConnected = true;
  FStreamStart = FRuntime->Now();
  FStreamFrames = 0;
  // The envelope is this stream's: no phase of a playback or a stream before stays in it.
  FOscCalcModule.ClearEnvelope();
}

void TOscMainForm::ProcessFrame(const TOscMeasData& M) {
  DebugLine(QString::number(M.Table.UInt16_ADC[2]));
  const bool live = !Playing();
  std::int64_t frameNo = FPlayFrameNo;
  std::int64_t frameMs = FPlayStampMs;
  if (live) {
    frameNo = FStreamFrames++;
    frameMs = std::chrono::duration_cast<std::chrono::milliseconds>(FRuntime->Now() - FStreamStart)
                  .count();
    if (FRecorder)
      RecordFrame(M);
  }
  if (M.Conv.ADCStep >= 200) {
    // An ADC-offset frame carries the zero line only.
    FOscCalcModule.CalculateOscOffsetData(M);
    FOscPanel->SetOscADCOffset(FOscCalcModule.OscADCOffset());
    FOscPanel->UpdateOscOffsetData(M);
    DebugEnvelope();
    if (OnFrameShown)
      OnFrameShown(M);
    return;
  }
  FCtrPanel->UpdateOscData(M);
  FOscCalcModule.CalculateOscData(M);
  // What Export takes: this frame (it carries the values it was asked with) with its
  // number and time, all three together; Keep as reference takes the envelope with the
  // values of its frames.
  *FLastFrame = M;
  FLastFrameNo = frameNo;
  FLastFrameMs = frameMs;
  FHaveFrame = true;
  FOscPanel->UpdateCalcData(FOscCalcModule.CalcData());
  FOscPanel->UpdateOscData(M);
  FAccelForm->SetData(M.Conv.IncX, M.Conv.IncY, M.Conv.IncZ);
  ++FFramesShown;
  if (DACCalcWorking())
    FDACModule->AddInData(M);
  DebugEnvelope();
  if (OnFrameShown)
    OnFrameShown(M);
}

// ---- Debug window ----

void TOscMainForm::BuildDebugForm() {
  FDebugForm = new TOscDebugForm(this);
  FDebugForm->OnDebugEvent = [this](QObject*, int code) { DebugEvent(code); };
}

void TOscMainForm::ShowDebugForm() {
  FDebugForm->ShowCentered();
}

void TOscMainForm::DebugEvent(int DebugEventCode) {
  if (DebugEventCode == 0) {
    FDebugForm->Clear();
  } else if (DebugEventCode == 1) {
    // Only from the window the engineer sees: a closed one starts nothing.
    if (!isVisible())
      return;
    StopPlay();
    FSensor->SetSM_Osc_Control_Data(FOscPanel->GetOscCtrlParam());
    FSensor->SetSM_Osc_Control_Data_DAC_Mode(0);
    FSensor->SM_Osc_Start();
  }
}

void TOscMainForm::DebugEnvelope() {
  if (!FDebugEn)
    return;
  // The record is large; one copy lives with the window.
  TOscToolDebugData& d = *FDebugData;
  const TADCAverMax& env = FOscCalcModule.CalcData().ADCAverMax;
  d.ADC.Size = std::clamp<std::int32_t>(env.Size, 0, static_cast<std::int32_t>(OscADCMax));
  std::copy(env.DataAver, env.DataAver + d.ADC.Size, d.ADC.Data);
  // The envelope's own values: those of the frames it holds.
  const TOscControlData ctr = FOscCalcModule.CalcData().Ctr;
  d.Period = static_cast<std::uint16_t>(ctr.Period);
  d.Power = static_cast<std::uint16_t>(ctr.Power);
  FDebugForm->UpdateADCData(d);
}

// ---- DAC calibration calculation ----

void TOscMainForm::BuildDACCalc() {
  FDACCalcPcsForm = new TDACCalcPcsForm(this);
  // Its "Timeout" is one of the window's messages: it holds nothing up either.
  FDACCalcPcsForm->Message = [this](const QString& text) { Message(text); };
  FDACModule = std::make_unique<TDACCalcModule>(*FRuntime, FDACCalcPcsForm);
  TDACCalcModule& m = *FDACModule;
  m.OnError = [this](const std::string& msg) {
    // The DAC panel's test state would stop here; the calculation itself goes on.
    DebugLine(QString::fromStdString(msg));
  };
  m.OnStart = [this] {
    FDACLocked = true;
    LockControls();
  };
  m.OnStop = [this] { DACCalcStopped(); };
  m.OnUpdateOutData = [this](std::int32_t index) {
    auto slot = std::make_unique<TGraphOsc>();
    if (FDACModule->GetOutData(index, *slot))
      FOscPanel->UpdateExtData(index, *slot);
  };
  m.OnUpdateCtrlData = [this](const TOscControlData& ctr) {
    FSensor->SetSM_Osc_Control_Data(ctr);
    FOscPanel->SetOscCtrlParam(ctr);
  };
  m.OnCalculatedLowLevel = [this](std::int32_t lowLevel) { OnDACCalcLowLevel(lowLevel); };
  m.OnCalculatedPointsEvent = [this](std::int32_t level, bool res, const TDACPCharact& points) {
    OnDACCalcResult(level, res, points);
  };
}

bool TOscMainForm::DACCalcWorking() const {
  return FDACModule && FDACModule->WorkFlag();
}

void TOscMainForm::StartDACCalc(int CalcMode) {
  // A stream still connecting delivers no frames yet: the calculation would only time
  // out, so it counts as not started.
  if (FSensor->SM_Trans_Mode() != md_TrOsc || ModuleHolds()) {
    Message(T("STR_MSG_START_OSC"));
    return;
  }
  if (DACCalcWorking())
    return;
  if (CalcMode == 2 && FOscPanel->GetOscCtrlParam().Power <= 0) {
    // "For current gain" needs a gain: with automatic amplification there is none.
    Message(T("STR_MSG_CALC_AUTO"));
    return;
  }
  // What the stop gives back: the values the engineer had before the calculation
  // took the stream over.
  FOscPanelCtrlDataBuf = FOscPanel->GetOscCtrlParam();
  FDACModule->SetCalcParam(
      DACCalcParamFor(FOscPowerDAC.Data, FOscPanelCtrlDataBuf.Power, FDACModule->GetCalcParam()));
  FDACModule->SetPowerList(DACCalcPowerList(FOscPowerDAC.Data));
  if (CalcMode != 2)
    FDACCalcMarks.fill(cm_None);
  FDACModule->SetLang(static_cast<std::uint32_t>(Lang()));
  FDACModule->Start(CalcMode);
}

void TOscMainForm::StopDACCalc() {
  if (DACCalcWorking())
    FDACModule->Stop();
}

void TOscMainForm::DACCalcStopped() {
  // The stream goes on with the engineer's values, in normal (not test) mode.
  FSensor->SetSM_Osc_Control_Data(FOscPanelCtrlDataBuf);
  FSensor->SetSM_Osc_Control_Data_DAC_Mode(0);
  FOscPanel->SetOscCtrlParam(FOscPanelCtrlDataBuf);
  FDACLocked = false;
  LockControls();
}

void TOscMainForm::OnDACCalcResult(int PowerInd, bool CalcRes, const TDACPCharact& Data) {
  if (PowerInd >= 0 && PowerInd < static_cast<int>(FDACCalcMarks.size()))
    FDACCalcMarks[static_cast<std::size_t>(PowerInd)] = CalcRes ? cm_Ok : cm_Failed;
  // The DAC tab takes the result into its new data and marks the level; its change
  // reaches the window's DAC data and the display (DACUpdate).
  FCtrPanel->DACLoadCalcCharact(PowerInd, CalcRes, Data,
                                FDACModule->GetCalcParam().ApproximPointsNumber);
}

void TOscMainForm::OnDACCalcLowLevel(int LowLevel) {
  FCtrPanel->DACLoadCalcLowLevel(LowLevel);
}

// ---- The DAC tab ----------------------------------------------------------------------

void TOscMainForm::BuildDAC() {
  FCtrPanel->OnDACUpdate = [this](QObject*, const TOscPowerDAC& d) { DACUpdate(d); };
  FCtrPanel->OnDACStartTest = [this](QObject*, const TOscPowerDAC& d, const TDACTestData&) {
    DACStartTest(d);
  };
  FCtrPanel->OnDACStopTest = [this](QObject*) { DACStopTest(); };
  FCtrPanel->OnDACStartCalc = [this](QObject*, const TOscPowerDAC&, int mode) {
    StartDACCalc(mode);
  };
  FCtrPanel->OnDACWriteROM = [this](QObject*, bool correct) { DACWriteROM(correct); };
  // Curves edited on the display: the DAC tab gets them, and so does what a write
  // sends (a write right after a drag carries the drag).
  FOscPanel->OnChangeOscDACData = [this](QObject*) {
    FOscPowerDAC = FOscPanel->OscDACData();
    FCtrPanel->SetOscDACDataLock(FOscPowerDAC);
  };
  FDACMsgForm = new TDACWriteMsgForm(this);
  FDACMsgForm->OnOverwriteEvent = [this] { FCtrPanel->DACOverwriteData(); };
}

void TOscMainForm::DACReadFromSensor() {
  TOscPowerDACData d;
  if (!DACReadFromROM(FROM, d)) {
    // Without the sensor's image there is nothing to write the curves into.
    FCtrPanel->DACSetWriteTr(false);
    return;
  }
  const TOscPowerDACData sensor = DACFromSensor(d);
  const TOscPowerDACData mine = FCtrPanel->DACPanel().Data();
  // New data that the sensor has not got (edited, calculated) are not replaced unseen:
  // they stay beside the sensor's saved data until the engineer has chosen.
  // (New data the sensor holds already, stored by a write whose answer was lost, are
  // not unsent.)
  const bool unsent = DACNewDataDiffer(mine, FDACSensorData) && DACNewDataDiffer(mine, sensor);
  FDACSensorData = sensor;
  if (unsent) {
    FCtrPanel->DACPanel().SetData(DACKeepNewData(sensor, mine));
    if (!std::exchange(FDACAskPending, true)) {
      // Asked after the sensor module's step, which a modal question must not hold.
      QPointer<TOscMainForm> self(this);
      FRuntime->Post([self] {
        if (self)
          self->DACAskKeepNewData();
      });
    }
  } else {
    DACTakeSensorData();
  }
  FOscPanel->UpdatePowerList(FCtrPanel->DACPanel().Data().PowerInd.Count);
  FCtrPanel->DACSetWriteTr(true);
}

void TOscMainForm::DACTakeSensorData() {
  FCtrPanel->DACPanel().SetData(FDACSensorData);
  // The marks described the data just replaced.
  FCtrPanel->DACClearResults();
  FDACCalcMarks.fill(cm_None);
}

void TOscMainForm::DACAskKeepNewData() {
  FDACAskPending = false;
  const QString text = T("STR_DACKEEP_TEXT");
  bool keep = true;
  if (AskKeepNewData) {
    keep = AskKeepNewData(text);
  } else {
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("FDACKeepMsg"));
    QPushButton* keepBtn = box.addButton(T("STR_DACKEEP_KEEP_BTN"), QMessageBox::AcceptRole);
    keepBtn->setObjectName(QStringLiteral("FDACKeepBtn"));
    QPushButton* takeBtn = box.addButton(T("STR_DACKEEP_TAKE_BTN"), QMessageBox::RejectRole);
    takeBtn->setObjectName(QStringLiteral("FDACTakeBtn"));
    box.setDefaultButton(keepBtn);
    box.setEscapeButton(keepBtn);
    box.exec();
    keep = box.clickedButton() != takeBtn;
  }
  if (!keep)
    DACTakeSensorData();
}

void TOscMainForm::DACUpdate(const TOscPowerDAC& Data) {
  FOscPowerDAC = Data;
  FOscPanel->SetOscDACData(Data);
}

void TOscMainForm::DACStartTest(const TOscPowerDAC& Data) {
  // A stream still connecting (or waiting for the sensor) takes no test: the module
  // drops a test block set before the stream is up, so the display would show a test
  // that the sensor never received.
  if (FSensor->SM_Trans_Mode() != md_TrOsc || ModuleHolds() || !FOscConnected) {
    FCtrPanel->DACStopTest();
    Message(T("STR_MSG_START_OSC"));
    return;
  }
  TDACTestData test;
  if (!DACTestDataFor(Data, test)) {
    FCtrPanel->DACStopTest(); // the current gain entry has no curve to test
    return;
  }
  // The test runs at the gain of the current entry; what the engineer had set comes
  // back when it ends.
  FOscPanelCtrlDataBuf = FOscPanel->GetOscCtrlParam();
  TOscControlData ctr = FOscPanelCtrlDataBuf;
  ctr.Power = Data.Param.PowerIndCur + 1;
  FDACTestRun = true;
  FOscPanel->SetOscCtrlParam(ctr);
  FSensor->SetSM_Osc_Control_Data(ctr);
  FSensor->SetSM_Osc_Control_Data_DAC_Mode(DACTestMode);
  FSensor->SetSM_DAC_Test_Data(test);
  FOscPanel->TestIndOn(DACEntryPower(Data.Data, Data.Param.PowerIndCur));
  FCtrPanel->DACStartTestAfter();
}

void TOscMainForm::DACStopTest() {
  FSensor->SetSM_Osc_Control_Data_DAC_Mode(0);
  if (FDACTestRun) {
    FSensor->SetSM_Osc_Control_Data(FOscPanelCtrlDataBuf);
    FOscPanel->SetOscCtrlParam(FOscPanelCtrlDataBuf);
  }
  FDACTestRun = false;
  FOscPanel->TestIndOff();
}

void TOscMainForm::DACEndTest() {
  if (!FCtrPanel)
    return;
  if (FDACTestRun)
    DACStopTest();
  FCtrPanel->DACStopTest();
}

void TOscMainForm::DACWriteROM(bool DataCorrect) {
  if (!DataCorrect) {
    FDACMsgForm->SetTexts(T("STR_DACWRN_NAME"), T("STR_DACWRN_TEXT"), T("STR_DACWRN_CANCEL_BTN"),
                          T("STR_DACWRN_OVERWRITE_BTN"));
    FDACMsgForm->move(frameGeometry().center() - FDACMsgForm->rect().center());
    FDACMsgForm->show();
    return;
  }
  if (Streaming()) {
    Message(T("STR_MSG_STOP_OSC"));
    return;
  }
  if (FSensor->SM_Status() != st_SM_Idle || ModuleHolds()) {
    // Another operation (a write, a calibration) holds the line.
    Message(T("STR_MSG_SENSOR_BUSY"));
    return;
  }
  if (FROMUnknown) {
    Message(T("STR_MSG_IMAGE_UNKNOWN"));
    return;
  }
  // The curves go into a copy of the sensor's configuration: the window's image takes
  // them only when the sensor has stored them, so that a failed write leaves nothing
  // behind that a later write would carry along unseen.
  T_ROM_Module image;
  if (FROM.DataFlag())
    image.RM_Load_To_ROMMem(FROM.RM_ROMMem());
  if (!DACWriteToROM(image, FOscPowerDAC.Data))
    return; // nothing read from the sensor yet: no image to write into
  // The device stores what it is sent, checksum included.
  ConfImageForDevice(image, FDACWriteImage);
  FDACWriteData = FOscPowerDAC.Data;
  FDACWrite = true;
  FSensor->SM_Write_ROM(FDACWriteImage);
  LockControls();
}

bool TOscMainForm::StoreMayHaveHappened() const {
  // Asked while the failure is handled: a refusal stored nothing.
  return !FSensor->SM_Refused() && FSensor->SM_Store_Stage() != TSensorModule::sst_Not_Sent;
}

void TOscMainForm::ROMWriteEnded(bool ok) {
  if (std::exchange(FDACWrite, false)) {
    if (ok) {
      FROM.RM_Load_To_ROMMem(FDACWriteImage);
      // The sensor holds these new data now: nothing of them is unsent.
      FDACSensorData = FDACWriteData;
    } else if (StoreMayHaveHappened()) {
      FROMUnknown = true;
      Message(T("STR_MSG_DAC_WRITE_UNCERTAIN"));
    }
    return;
  }
  AccelWriteEnded(ok);
}

void TOscMainForm::closeEvent(QCloseEvent* event) {
  // A hidden window must not leave the sensor streaming or connecting, nor its tool
  // windows behind (the accelerometer tool closed, so that its side is kept): the
  // debug window's "Test 2" would start a connection that nobody sees. A playback ends
  // with the window; a recording keeps what came.
  StopPlay();
  StopStream();
  // An operation that has ended may still show its result in the progress dialog.
  if (FSensor->SM_Status() == st_SM_Idle)
    FPcsForm->CloseDialog();
  FDebugForm->hide();
  FDACMsgForm->hide();
  if (FAccelForm->isVisible())
    FAccelForm->close();
  QWidget::closeEvent(event);
}

void TOscMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again while a write it started goes on: held as before the close.
  LockControls();
}

void TOscMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FOscPanel->UpdateUISize();
  FCtrPanel->UpdateUISize();
}

// ---- Settings dialog and accelerometer tool ----

void TOscMainForm::BuildAccelTool() {
  FOscSettingsForm = new TOscSettingsForm(this);
  FCtrPanel->OnOptionsShow = [this](QObject*) { ShowOscSettings(); };

  FAccelForm = new TAccelForm(this);
  FAccelForm->SetMinSize(200);
  FAccelForm->SetSize(300);
  FAccelForm->OnClose = [this] { AccelToolClosed(); };
  FAccelForm->OnCalibFactoryWriteEvent = [this](QObject*, const TCalibData& calib) {
    AccelCalibWrite(TAccelWrite::Factory, calib);
  };
  FAccelForm->OnCalibUserWriteEvent = [this](QObject*, const TCalibData& calib) {
    AccelCalibWrite(TAccelWrite::User, calib);
  };
  FOscPanel->OnAccelBtnEvent = [this](QObject*) { AccelBtnClick(); };

  FSensor->SetOn_SM_Write_AS_Data([this](TSensorModule&) {
    const TModuleEventScope scope(FInModuleEvent);
    AccelWriteEnded(true);
  });
  FSensor->SetOn_SM_Write_ROM([this](TSensorModule&) {
    const TModuleEventScope scope(FInModuleEvent);
    ROMWriteEnded(true);
  });
}

void TOscMainForm::ShowOscSettings() {
  FDialogLocked = true;
  LockControls();
  FOscSettingsForm->SetLang(Lang());
  FOscSettingsForm->adjustSize();
  FOscSettingsForm->move(geometry().center() - FOscSettingsForm->rect().center());
  const std::optional<TOscSettings> result = FOscSettingsForm->Execute(FOscStn);
  if (result) {
    // The dialog does not edit the tool's side: the window's own stays.
    const std::int32_t side = FOscStn.Inc.Size;
    const TOscControlData shown = FOscPanel->GetOscCtrlParam();
    FOscStn = *result;
    FOscStn.Inc.Size = side;
    ApplyGenSettings();
    ApplyIncSettings();
    KeepPlayControl(shown);
    if (OnChangeOscSettings)
      OnChangeOscSettings();
  }
  FDialogLocked = false;
  LockControls();
  UpdateUI();
}

void TOscMainForm::KeepPlayControl(const TOscControlData& shown) {
  // (A stream and a DAC test hold the dialog's button; a playback does not.)
  if (!Playing())
    return;
  // The recording's frames keep their values on the display; what the dialog set is
  // each profile's own from now on, and comes back when the playback ends.
  FPlayProfCtr.fill(std::nullopt);
  KeepPlayProfile();
  if (FOscPanel->GetOscCtrlParam() != shown)
    FOscPanel->SetOscCtrlParam(shown);
}

void TOscMainForm::ApplyIncSettings() {
  const TOscIncSettings& inc = FOscStn.Inc;
  FAccelForm->SetIncBackColor(inc.BackColor);
  FAccelForm->SetIncAxesColor(inc.AxesColor);
  FAccelForm->SetIncCursorColor(inc.CursorColor);
  FAccelForm->SetIncReverseCursorColor(inc.ReverseCursorColor);
  FAccelForm->SetIncDirectionColor(inc.DirectionColor);
}

void TOscMainForm::AccelBtnClick() {
  if (FAccelForm->isVisible()) {
    FAccelForm->close();
    return;
  }
  // Beside the control panel: at the window's corner it would cover Start, Stop and
  // Settings.
  FAccelForm->move(geometry().topLeft() + QPoint(FCtrPanel->width() + 20, 20));
  FAccelForm->SetLang(Lang());
  FAccelForm->SetSize(FOscStn.Inc.Size);
  ApplyIncSettings();
  FAccelForm->show();
}

void TOscMainForm::AccelToolClosed() {
  const std::int32_t side = FAccelForm->Size();
  if (side == FOscStn.Inc.Size)
    return;
  // Reported at once: a side kept only in the window would be lost with the next
  // start unless some other setting happened to change before the utility closes.
  FOscStn.Inc.Size = side;
  if (OnChangeOscSettings)
    OnChangeOscSettings();
}

void TOscMainForm::ReadAccelCalib() {
  // A layout without the calibrations (or an image not understood) leaves them zero.
  FAccelCalF = {};
  FAccelCalU = {};
  if (!CalibReadFromROM(FROM, FAccelCalF, FAccelCalU))
    FAccelCalF = FAccelCalU = {};
  FAccelForm->SetCalibData(FAccelCalF, FAccelCalU);
}

void TOscMainForm::AccelCalibWrite(TAccelWrite kind, const TCalibData& calib) {
  // The tool took its steps from the stream's readings: without a stream that has
  // connected they came from no sensor. Another operation on the line is never cut
  // short for a calibration.
  if (FSensor->SM_Status() != st_SM_Idle && FSensor->SM_Trans_Mode() == md_TrOther) {
    Message(T("STR_MSG_CALIB_BUSY"));
    return;
  }
  const bool connected = FOscConnected && Streaming();
  StopStream();
  if (!connected) {
    Message(T("STR_MSG_CALIB_NOT_STARTED"));
    return;
  }
  if (FROMUnknown) {
    // (A stream that connected since has read the sensor again.)
    Message(T("STR_MSG_IMAGE_UNKNOWN"));
    return;
  }
  if (FSensor->SM_Status() != st_SM_Idle) {
    Message(T("STR_MSG_CALIB_BUSY"));
    return;
  }
  FAccelWriteData = calib;
  if (kind == TAccelWrite::Factory) {
    FAccelWrite = kind;
    FSensor->SM_Write_AS_Data(AS_Data_Block(calib));
  } else if (AccelWriteUser(calib)) {
    FAccelWrite = kind;
    FSensor->SM_Write_ROM(FAccelWriteImage);
  }
  FCtrPanel->SetMode(cpm_Normal);
  LockControls();
}

bool TOscMainForm::AccelWriteUser(const TCalibData& calib) {
  // The calibration goes into a copy of the sensor's configuration: the window's image
  // takes it only when the sensor has stored it.
  T_ROM_Module image;
  std::string error;
  image.SetOn_RM_Error(
      [&error](T_ROM_Module&, std::int32_t, const std::string& msg) { error = msg; });
  if (FROM.DataFlag())
    image.RM_Load_To_ROMMem(FROM.RM_ROMMem());
  const std::array<double, 4> values = CalibValues(calib);
  bool ok = image.DataFlag();
  for (std::size_t i = 0; ok && i < 4; ++i)
    ok = image.RM_Set_Float_Value(AccelUserNames[i], static_cast<float>(values[i]));
  if (!ok) {
    Message(QString::fromStdString(
        FormatLangText(T("STR_MSG_CALIB_NO_PARAM").toStdString(),
                       {error.empty() ? std::string(AccelUserNames[0]) : error})));
    return false;
  }
  // Sent with the checksum of what it holds now: the sensor stores the image as sent.
  ConfImageForDevice(image, FAccelWriteImage);
  return true;
}

void TOscMainForm::AccelWriteEnded(bool ok) {
  const TAccelWrite kind = std::exchange(FAccelWrite, TAccelWrite::None);
  if (kind == TAccelWrite::None)
    return;
  if (!ok) {
    const bool uncertain = StoreMayHaveHappened();
    // The sensor may hold the new calibration or the old one: until it has been read
    // again, no write may send the window's image, which holds one of them.
    if (uncertain)
      FROMUnknown = true;
    Message(T(uncertain ? "STR_MSG_CALIB_WRITE_UNCERTAIN" : "STR_MSG_CALIB_WRITE_ERROR"));
    return;
  }
  if (kind == TAccelWrite::Factory) {
    FAccelCalF = FAccelWriteData;
    // The sensor keeps the factory calibration in its configuration as well: the
    // window's image takes it, or the next write sent from the image (the curves, a
    // user calibration) would bring the former values back.
    const std::array<double, 4> values = CalibValues(FAccelWriteData);
    for (std::size_t i = 0; FROM.DataFlag() && i < 4; ++i)
      FROM.RM_Set_Float_Value(AccelFactoryNames[i], static_cast<float>(values[i]));
  } else {
    FAccelCalU = FAccelWriteData;
    FROM.RM_Load_To_ROMMem(FAccelWriteImage);
  }
  FAccelForm->SetCalibData(FAccelCalF, FAccelCalU);
}

} // namespace qor
