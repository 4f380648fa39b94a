#include "osc_main.h"
#include "lang_qt.h"

#include "com_names.h"
#include "conf_logic.h"
#include "dac_panel_logic.h"
#include "dac_write_msg_form.h"
#include "main_start_form_lang.h"
#include "osc_control_panel.h"
#include "osc_dac_rom.h"
#include "osc_main_lang.h"
#include "osc_panel.h"
#include "qt_runtime.h"
#include "sensor_identity.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "serial_port.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cstdio>

namespace qor {

namespace {

constexpr int DebugLinesKept = 500;

QString Hex2(std::uint8_t v) {
  return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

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
  // The program's end never leaves the sensor streaming.
  StopStream();
  // The module goes before the dialogs it holds.
  FSensor.reset();
}

// Every object of the window is made here, in this order: texts, the sensor module
// with its events, the image, the control panel, the display panel.
void TOscMainForm::Build(std::unique_ptr<ISerialPort> device) {
  setObjectName(QStringLiteral("OscMainForm"));
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  if (const QScreen* screen = QGuiApplication::primaryScreen();
      screen && !screen->availableGeometry().contains(frameGeometry()))
    move(0, 0);

  FillLangModule(FLang, OscMainLang());

  FPcsForm = new TPcsForm(this);
  FPasswordPrompt = std::make_unique<TPasswordPrompt>(this);
  FSensor =
      std::make_unique<TSensorModule>(*FRuntime, *FPcsForm, *FPasswordPrompt, std::move(device));
  SetQorSensorIdentity(*FSensor);
  FSensor->SetOn_SM_Error([this](TSensorModule&, std::int32_t code) {
    DACEndTest();
    DebugLine(QStringLiteral("SM Error %1").arg(code));
    FCtrPanel->SetMode(cpm_Normal);
    FCtrPanel->DACSetOscEn(false);
  });
  FSensor->SetOn_SM_Lock_Control([this](TSensorModule&) {
    DebugLine(QStringLiteral("SM started"));
    LockControls(true);
  });
  FSensor->SetOn_SM_Unlock_Control([this](TSensorModule&) { LockControls(false); });
  FSensor->SetOn_SM_Osc_Connected([this](TSensorModule&) { OscConnected(); });
  FSensor->SetOn_SM_Osc_Read([this](TSensorModule& sm) { ProcessFrame(sm.SM_Osc_Meas_Data()); });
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
  layout->addWidget(FOscPanel, 1);
  BuildDAC();

  SetLang(0);
  FCtrPanel->Init();
  UpdateUI();
}

QString TOscMainForm::T(const char* id) const {
  return LangQText(FLang, id);
}

void TOscMainForm::Message(const QString& text) {
  if (ShowMessage)
    ShowMessage(text);
  else
    QMessageBox::information(this, windowTitle(), text);
}

void TOscMainForm::DebugLine(const QString& line) {
  FDebugLines.append(line);
  if (FDebugLines.size() > DebugLinesKept)
    FDebugLines.removeFirst();
}

void TOscMainForm::LockControls(bool lock) {
  FOscPanel->setEnabled(!lock);
  FCtrPanel->setEnabled(!lock);
}

void TOscMainForm::SetDebugEnable(bool value) {
  FDebugEn = value;
  FCtrPanel->SetDebugEnable(value);
  FOscPanel->SetDebugEnable(value);
  UpdateUI();
}

void TOscMainForm::SetAdminEnable(bool value) {
  FAdminEn = value;
  UpdateUI();
}

void TOscMainForm::SetUtilGenSettings(const TUtilGenSettings& value) {
  FUtilGenStn = value;
  SetLang(value.Lang);
  ApplyGenSettings();
}

void TOscMainForm::ApplyGenSettings() {
  FSensor->SetLang(static_cast<std::uint32_t>(FUtilGenStn.Lang));
  // The port is set only while it is closed; a running stream keeps its line.
  if (FSensor->SM_Status() == st_SM_Idle) {
    auto& port = FSensor->MB.ComPort().Properties();
    port.SetPortNum(static_cast<std::uint16_t>(ComPortNumber(FUtilGenStn.COMPort)));
    port.SetBaudRate(static_cast<std::uint32_t>(FUtilGenStn.COMBaudrate));
    FSensor->SetSM_Dev_Addr(FUtilGenStn.MBAddress);
  }
  FCtrPanel->SetLang(FUtilGenStn.Lang);
  FOscPanel->SetLang(FUtilGenStn.Lang);
  FOscPanel->SetOscSettings(FOscStn.Osc);
  FOscPanel->SetNoiseSettings(FOscStn.Noise);
  FCtrPanel->SetIndic(FOscPanel->OscProf().MeasInd);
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
  FCtrPanel->UpdateOscData(FSensor->SM_Osc_Meas_Data());
  FOscPanel->UpdateUI();
}

bool TOscMainForm::Streaming() const {
  return FSensor && FSensor->SM_Status() != st_SM_Idle && FSensor->SM_Trans_Mode() == md_TrOsc;
}

void TOscMainForm::StartStream() {
  FSensor->SetSM_Osc_Control_Data(FOscPanel->GetOscCtrlParam());
  FSensor->SetSM_Osc_Control_Data_DAC_Mode(0);
  FSensor->SM_Osc_Start();
  FCtrPanel->DACSetOscEn(true);
}

void TOscMainForm::StopStream() {
  DACEndTest();
  if (Streaming())
    FSensor->SM_Osc_Stop();
  if (FCtrPanel) {
    FCtrPanel->SetMode(cpm_Normal);
    FCtrPanel->DACSetOscEn(false);
  }
  if (FOscPanel)
    LockControls(false);
}

void TOscMainForm::OscConnected() {
  DebugLine(QStringLiteral("SM osc started"));
  FROM.RM_Load_To_ROMMem(FSensor->ROM);

  TOscInfData inf = FCtrPanel->InfData();
  const T_RAM_Control& c = FSensor->RAM.Control;
  if (c.Main_ID[2] != 0) {
    const QString ver = Hex2(c.Main_ID[3]) + QLatin1Char('.') + Hex2(c.Main_ID[4]) +
                        QStringLiteral(" [B-") + Hex2(c.Board_Ver) + QLatin1Char('.') +
                        Hex2(c.Board_Mod) + QLatin1Char(']');
    inf.Ver = ver.left(16).toStdString();
  }
  if (FROM.DataFlag()) {
    FROM.RM_Get_UInt8_Value("Calc_US_Speed_Mode", inf.FuelMode);
    FROM.RM_Get_UInt8_Value("Calc_US_Speed_Number", inf.FuelType);
    FROM.RM_Get_Float_Value("Calc_Dist_Max", inf.DistMax);
  }
  const auto& sn = FSensor->RAM_Ext.Dev_SN;
  inf.SN.assign(sn.begin(), std::find(sn.begin(), sn.end(), '\0'));
  FCtrPanel->SetInfData(inf);
  DACReadFromSensor();
}

void TOscMainForm::ProcessFrame(const TOscMeasData& M) {
  DebugLine(QString::number(M.Table.UInt16_ADC[2]));
  if (M.Conv.ADCStep >= 200) {
    // An ADC-offset frame carries the zero line only.
    FOscCalcModule.CalculateOscOffsetData(M);
    FOscPanel->SetOscADCOffset(FOscCalcModule.OscADCOffset());
    FOscPanel->UpdateOscOffsetData(M);
    return;
  }
  FCtrPanel->UpdateOscData(M);
  FOscCalcModule.CalculateOscData(M);
  FOscPanel->UpdateCalcData(FOscCalcModule.CalcData());
  FOscPanel->UpdateOscData(M);
  ++FFramesShown;
}

// ---- The DAC tab ----------------------------------------------------------------------

void TOscMainForm::BuildDAC() {
  FCtrPanel->OnDACUpdate = [this](QObject*, const TOscPowerDAC& d) { DACUpdate(d); };
  FCtrPanel->OnDACStartTest = [this](QObject*, const TOscPowerDAC& d, const TDACTestData&) {
    DACStartTest(d);
  };
  FCtrPanel->OnDACStopTest = [this](QObject*) { DACStopTest(); };
  FCtrPanel->OnDACStartCalc = [this](QObject*, const TOscPowerDAC&, int mode) {
    DACStartCalc(mode);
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
  if (DACReadFromROM(FROM, d)) {
    FCtrPanel->SetOscDACFromSensor(d);
    FOscPanel->UpdatePowerList(d.PowerInd.Count);
    FCtrPanel->DACSetWriteTr(true);
  } else {
    // Without the sensor's image there is nothing to write the curves into.
    FCtrPanel->DACSetWriteTr(false);
  }
  CalibReadFromROM(FROM, FCalibFactory, FCalibUser);
}

void TOscMainForm::DACUpdate(const TOscPowerDAC& Data) {
  FOscPowerDAC = Data;
  FOscPanel->SetOscDACData(Data);
}

void TOscMainForm::DACStartTest(const TOscPowerDAC& Data) {
  if (FSensor->SM_Trans_Mode() != md_TrOsc) {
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

void TOscMainForm::DACStartCalc(int) {
  if (FSensor->SM_Trans_Mode() != md_TrOsc)
    Message(T("STR_MSG_START_OSC"));
}

void TOscMainForm::DACWriteROM(bool DataCorrect) {
  if (!DataCorrect) {
    FDACMsgForm->SetTexts(T("STR_DACWRN_NAME"), T("STR_DACWRN_TEXT"), T("STR_DACWRN_CANCEL_BTN"),
                          T("STR_DACWRN_OVERWRITE_BTN"));
    FDACMsgForm->move(frameGeometry().center() - FDACMsgForm->rect().center());
    FDACMsgForm->show();
    return;
  }
  if (FSensor->SM_Trans_Mode() != md_TrNo) {
    Message(T("STR_MSG_STOP_OSC"));
    return;
  }
  if (!DACWriteToROM(FROM, FOscPowerDAC.Data))
    return; // nothing read from the sensor yet: no image to write into
  // The device stores what it is sent, checksum included.
  ConfImageForDevice(FROM, FSensor->ROM);
  FSensor->SM_Write_ROM(FSensor->ROM);
}

void TOscMainForm::closeEvent(QCloseEvent* event) {
  // A hidden window must not leave the sensor streaming.
  StopStream();
  QWidget::closeEvent(event);
}

void TOscMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FOscPanel->UpdateUISize();
  FCtrPanel->UpdateUISize();
}

} // namespace qor
