// Renders every window and dialog of the utility to PNG, in English and Russian, so
// that anyone can look at what users see without a display:
//   qor-render-windows OUTPUT_FOLDER
// The resizable windows are rendered at their default size and at their minimum size
// as well ("-min" in the file name).
// The settings come from a fresh temporary folder, never from the user's own. The
// configuration window shows what it reads from the simulated sensor, started here as
// COM99 in that folder.
#include "ConfStringGridExt.h"
#include "Edit_Int.h"
#include "conf_charact_form.h"
#include "conf_compare_form.h"
#include "conf_convert_form.h"
#include "conf_int_op.h"
#include "conf_main.h"
#include "conf_tank_form.h"
#include "dac_calc_module.h"
#include "dac_calc_pcs_form.h"
#include "dac_panel.h"
#include "dac_write_msg_form.h"
#include "main_start_form.h"
#include "manual_runtime.h"
#include "osc_calc_module.h"
#include "osc_control_panel.h"
#include "osc_debug_form.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_playback.h"
#include "osc_settings_form.h"
#include "qor_application.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "sim_osc_frame.h"
#include "tool_accel_form.h"
#include "util_settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>

namespace {

int Save(QWidget& w, const QDir& out, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QString path = out.filePath(name + QStringLiteral(".png"));
  if (!w.grab().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%s\n", qPrintable(path));
  return 0;
}

// The display panel with frames of the simulated sensor pushed in as the oscilloscope
// window would: four phases for the envelope, the latest as raw line and indicators.
void FeedSimFrames(qor::TOscPanel& panel, int frames) {
  qor::sim::TSimOscGen gen(7);
  qor::TOscCalcModule calc;
  const qor::sim::TSimScene scene{.LevelMm = 300, .TemperatureC = 21.5};
  for (int i = 0; i < frames; ++i) {
    const qor::TOscControlData ctr = panel.GetOscCtrlParam();
    const auto frame = std::make_unique<qor::TOscMeasData>(
        gen.Next(ctr.Period, ctr.Offset, qor::sim::SimAutoGain + 1, 0, scene));
    if (frame->Conv.ADCStep >= qor::OscOffsetFrameStep) {
      calc.CalculateOscOffsetData(*frame);
      panel.SetOscADCOffset(calc.OscADCOffset());
      panel.UpdateOscOffsetData(*frame);
    } else {
      calc.CalculateOscData(*frame);
      panel.UpdateOscData(*frame);
      panel.UpdateCalcData(calc.CalcData());
    }
  }
}

// Threshold curves of both channels: three gain entries, the current one on channel 1.
qor::TOscPowerDAC SampleDAC(bool edit) {
  qor::TOscPowerDAC d;
  d.Data.PowerInd.Count = 3;
  d.Data.PowerInd.Value[0] = 0x00;
  d.Data.PowerInd.Value[1] = 0x20;
  d.Data.PowerInd.Value[2] = 0x01;
  for (int c = 0; c < 2; ++c) {
    qor::TDACPData& old = d.Data.OscDAC[c].Old;
    old.CharactCount = 2;
    old.PointsCount = 4;
    old.Data_X[0] = {{3, 10, 20, 40}, 5};
    old.Data_X[1] = {{5, 14, 26, 60}, 5};
    old.LowLevel = static_cast<std::uint16_t>(c == 0 ? 700 : 900);
    qor::DACApplyLevelRule(old);
    d.Data.OscDAC[c].Cur = old;
  }
  qor::TDACPData& cur = d.Data.OscDAC[0].Cur;
  cur.Data_X[0] = {{4, 12, 24, 46}, 5};
  cur.LowLevel = 560;
  qor::DACApplyLevelRule(cur);
  for (int i = 0; i < 3; ++i)
    d.Param.OldGrEn[i] = d.Param.CurGrEn[i] = true;
  d.Param.OldHorGrEn = true;
  d.Param.CurHorGrEn = true;
  d.Param.GrEditEn = edit;
  return d;
}

int RenderOscPanel(const QDir& out, int lang, const QString& suffix) {
  int failures = 0;
  qor::TOscSettings stn = qor::DefaultOscSettings();
  for (qor::TOscProfile& p : stn.Osc.Prof) {
    p.YMax = 180;
    p.Ctr.Period = 5;
    p.Line2En = true;
    p.Line2Width = 1;
    p.Line2Color = 0x808080;
  }
  qor::TOscPanel panel;
  panel.resize(1200, 800);
  panel.SetMinimum(-50);
  panel.SetMaximum(1000);
  panel.SetNoiseSettings(stn.Noise);
  panel.UpdatePowerList(qor::sim::SimGainLevels);
  panel.SetOscSettings(stn.Osc);
  panel.SetLang(lang);
  panel.show();
  panel.grab();

  // Line profile: distance axis, markers, crosshair, every indicator, test indicator.
  qor::TOscProfile prof = panel.OscProf();
  prof.AxisXDistEn = true;
  prof.MarkerEn = true;
  stn.Osc.Prof[0] = prof;
  panel.SetOscSettings(stn.Osc);
  panel.SetDebugEnable(true);
  FeedSimFrames(panel, 8);
  panel.UpdateIndic({true, true, true, true, true, true});
  panel.TestIndOn(10);
  qor::TPlotWidget* chart = panel.Chart();
  const qor::TPlotMapping& m = chart->Mapping();
  for (const auto& [x, y] : {std::pair{150.0, 60.0}, std::pair{420.0, 100.0}}) {
    const QPointF at(m.XToPixel(x), m.YToPixel(y));
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &press);
  }
  panel.SetCursorPixel(QPointF(m.XToPixel(700), m.YToPixel(30)), true);
  failures += Save(panel, out, QStringLiteral("osc-panel-line") + suffix);

  // Area profile with both DAC channels, channel 1 being edited, zoom x2.
  stn.Osc.ProfIndex = 1;
  stn.Osc.Prof[1].AxisXDistEn = true;
  stn.Osc.Prof[1].AxisXDistOffset = 0;
  panel.SetOscSettings(stn.Osc);
  panel.UpdateUI();
  panel.TestIndOff();
  panel.SetOscDACData(SampleDAC(true));
  FeedSimFrames(panel, 8);
  panel.SetCursorPixel(QPointF(m.XToPixel(300), m.YToPixel(120)), true);
  failures += Save(panel, out, QStringLiteral("osc-panel-dac") + suffix);
  return failures;
}

// General settings that reach the simulated sensor on COM99 at its normal line.
qor::TUtilGenSettings SimLink(qor::TUtilGenSettings gen, int lang) {
  gen.COMPort = "COM99";
  gen.COMBaudrate = 19200;
  gen.MBAddress = 1;
  gen.Lang = lang;
  return gen;
}

// Runs the event loop until `done` holds or the time is up. The loop sleeps between
// events; the condition is looked at when an event has been handled and every 10 ms.
void RunUntil(const std::function<bool()>& done, int ms) {
  if (done())
    return;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  check.start(10);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The window at its minimum size (what its layout allows), then back at the size it had.
int SaveAtMinimum(QWidget& w, const QDir& out, const QString& name) {
  const QSize size = w.size();
  w.show();
  w.resize(1, 1);
  QApplication::processEvents();
  const QSize min = w.size().expandedTo(w.minimumSize()).expandedTo(w.minimumSizeHint());
  if (min.width() < 2 || min.height() < 2) {
    std::fprintf(stderr, "%s: no minimum size\n", qPrintable(name));
    w.resize(size);
    return 1;
  }
  w.resize(min);
  const int failures = Save(w, out, name);
  w.resize(size);
  return failures;
}

void Usage(std::FILE* to) {
  std::fprintf(to, "usage: qor-render-windows OUTPUT_FOLDER\n"
                   "Renders every window and dialog of the utility as PNG files, in English\n"
                   "and Russian, at the default size and the resizable ones also at their\n"
                   "minimum size, into OUTPUT_FOLDER (created when missing).\n");
}

// The configuration window with the simulated sensor's configuration read into it,
// every page, the Interface page in its three modes, the characteristic editor with a
// polynomial and with a table, its tank calculator (also refusing a dish too deep),
// and the two dialogs.
int RenderConfiguration(int lang, const QString& suffix, const QDir& out, const QString& dir) {
  int failures = 0;
  QProcess sim;
  sim.setProgram(QStringLiteral(QOR_SENSOR_SIM));
  sim.setArguments({QStringLiteral("--com"), QStringLiteral("99"), QStringLiteral("--memory"),
                    dir + QStringLiteral("/sensor.data"), QStringLiteral("--serial"),
                    QStringLiteral("QOR-0001234")});
  sim.start();
  if (!sim.waitForReadyRead(10000) || !sim.readLine().startsWith("ready")) {
    std::fprintf(stderr, "the simulated sensor did not start\n");
    return 1;
  }
  qor::TConfMainForm conf;
  conf.SetUtilGenSettings(SimLink(conf.UtilGenSettings(), lang));
  conf.show();
  conf.ReadClick();
  RunUntil([&] { return conf.Sensor().SM_Status() != qor::st_SM_Idle; }, 2000);
  RunUntil([&] { return conf.Sensor().SM_Status() == qor::st_SM_Idle; }, 30000);
  RunUntil([&] { return conf.PcsForm().Button()->isEnabled(); }, 2000);
  conf.PcsForm().Button()->click();
  sim.terminate();
  sim.waitForFinished(5000);

  const char* pages[] = {"information", "measurement", "output", "interface"};
  for (int i = 0; i < 4; ++i) {
    conf.PageControl()->setCurrentIndex(i);
    failures += Save(conf, out, QStringLiteral("configuration-%1").arg(pages[i]) + suffix);
  }
  auto* mode = conf.findChild<QComboBox*>(QStringLiteral("PG_Int_ComboBox1"));
  for (int m : {1, 2}) {
    mode->setCurrentIndex(m);
    emit mode->activated(m);
    failures +=
        Save(conf, out, QStringLiteral("configuration-interface-mode%1").arg(m + 1) + suffix);
  }

  // The editor: the sound speed as a polynomial, the volume as a table of points.
  qor::T_ROM_Module& rom = conf.ROM();
  qor::ConfWriteParam(rom, "Calc_US_Speed_Mode", 1);
  const float speed[] = {1450, 4.2f, -0.05f, 0.0002f, 0, 0};
  for (int k = 0; k < 6; ++k)
    qor::ConfWriteParam(rom, "Calc_US_Speed_Factors_00" + std::to_string(k), speed[k]);
  conf.SpeedCharactClick();
  failures += Save(conf.CharactForm(), out, QStringLiteral("characteristic-poly") + suffix);
  conf.CharactForm().close();
  qor::ConfWriteParam(rom, "Calc_Vol_Mode", 2);
  qor::ConfWriteParam(rom, "Calc_Vol_Table_Count", 6);
  const float level[] = {0, 150, 300, 500, 700, 900}, volume[] = {0, 40, 120, 250, 380, 450};
  for (int i = 0; i < 6; ++i) {
    qor::ConfWriteParam(rom, "Calc_Vol_Table_00" + std::to_string(i) + "_X", level[i]);
    qor::ConfWriteParam(rom, "Calc_Vol_Table_00" + std::to_string(i) + "_Y", volume[i]);
  }
  conf.VolumeCharactClick();
  failures += Save(conf.CharactForm(), out, QStringLiteral("characteristic-table") + suffix);
  // The tank calculator over it, for a lying cylinder with dished ends, and the table
  // it fills.
  conf.CharactForm().TankButton()->click();
  qor::TConfTankForm& tank = *conf.CharactForm().TankForm();
  tank.ShapeBox()->setCurrentIndex(static_cast<int>(qor::TTankShape::HorizontalCylinderDished));
  tank.DimEdit(qor::TTankDim::Diameter)->setText(QStringLiteral("2000"));
  tank.DimEdit(qor::TTankDim::Length)->setText(QStringLiteral("5000"));
  tank.DimEdit(qor::TTankDim::DishDepth)->setText(QStringLiteral("500"));
  tank.PointsEdit()->SetValue(11);
  failures += Save(tank, out, QStringLiteral("tank-calculator") + suffix);
  tank.DimEdit(qor::TTankDim::DishDepth)->setText(QStringLiteral("1500"));
  tank.OkButton()->click();
  failures += Save(tank, out, QStringLiteral("tank-calculator-error") + suffix);
  tank.DimEdit(qor::TTankDim::DishDepth)->setText(QStringLiteral("500"));
  tank.OkButton()->click();
  failures += Save(conf.CharactForm(), out, QStringLiteral("characteristic-tank") + suffix);
  conf.CharactForm().close();

  // The compare list: the edits above against the sensor's memory as it was read.
  conf.AskCompareFileName = [&] { return dir + QStringLiteral("/sensor.data"); };
  conf.CompareWithFileClick();
  failures += Save(conf.CompareForm(), out, QStringLiteral("compare") + suffix);
  conf.CompareForm().hide();

  qor::TConfConvertForm& convert = conf.ConvertForm();
  convert.SetLang(lang);
  convert.SetCurrentVersion(qor::ROM_VER_0204);
  convert.SetActualVersion(qor::ROM_VER_0210);
  failures += Save(convert, out, QStringLiteral("conversion") + suffix);
  convert.hide();
  qor::TConfIntOPForm& op = conf.IntOPForm();
  op.SetLang(lang);
  failures += Save(op, out, QStringLiteral("interface-output") + suffix);
  op.hide();
  conf.hide();
  return failures;
}

// The oscilloscope window streaming from the simulated sensor (level 300 mm) in the
// line and the area profile, and with the control panel collapsed; the progress window
// of the noise calculation and the debug window.
int RenderOscilloscope(int lang, const QString& suffix, const QDir& out, const QString& dir) {
  QProcess sim;
  sim.setProgram(QStringLiteral(QOR_SENSOR_SIM));
  sim.setArguments({QStringLiteral("--com"), QStringLiteral("99"), QStringLiteral("--memory"),
                    dir + QStringLiteral("/osc-sensor.data"), QStringLiteral("--serial"),
                    QStringLiteral("QOR-0001234"), QStringLiteral("--level"),
                    QStringLiteral("300")});
  sim.start();
  if (!sim.waitForReadyRead(10000) || !sim.readLine().startsWith("ready")) {
    std::fprintf(stderr, "the simulated sensor did not start\n");
    return 1;
  }
  int failures = 0;
  qor::TOscMainForm osc;
  osc.ShowMessage = [&](const QString& m) {
    std::fprintf(stderr, "%s\n", qPrintable(m));
    ++failures;
  };
  // The calculated curves below stay over the next start (a modal question would wait
  // for a click forever).
  osc.AskKeepNewData = [](const QString&) { return true; };
  qor::TOscSettings stn = qor::DefaultOscSettings();
  for (qor::TOscProfile& p : stn.Osc.Prof) {
    p.YMax = 1000;
    p.Ctr.Period = 5;
    p.MeasInd = {true, true, true, true, true, true};
  }
  stn.Osc.Prof[1].GType = 1;
  osc.SetOscSettings(stn);
  osc.SetUtilGenSettings(SimLink(osc.UtilGenSettings(), lang));
  osc.resize(1200, 800);
  osc.show();
  const char* names[] = {"oscilloscope-line", "oscilloscope-area", "oscilloscope-collapsed"};
  for (int view = 0; view < 3; ++view) {
    if (view == 1) {
      stn.Osc.ProfIndex = 1;
      osc.OscPanel().SetOscSettings(stn.Osc);
    }
    if (view == 2)
      osc.CtrPanel().HideBtn()->click();
    const int before = osc.FramesShown();
    osc.CtrPanel().StartBtn()->click();
    RunUntil([&] { return osc.FramesShown() >= before + 12; }, 30000);
    if (osc.FramesShown() < before + 12) {
      std::fprintf(stderr, "the oscilloscope showed %d frames\n", osc.FramesShown() - before);
      ++failures;
    }
    failures += Save(osc, out, QString::fromLatin1(names[view]) + suffix);
    if (view == 0) {
      // The smallest the window allows, which is also its default size.
      failures += SaveAtMinimum(osc, out, QStringLiteral("oscilloscope-min") + suffix);
      // A reference and a short recording of this stream for the playback below.
      if (!osc.KeepReference() || !osc.SaveReference(dir + QStringLiteral("/osc.qref")) ||
          !osc.StartRecord(dir + QStringLiteral("/osc.qrec")))
        ++failures;
      const int recorded = osc.FramesShown();
      RunUntil([&] { return osc.FramesShown() >= recorded + 12; }, 30000);
      osc.ClearReference();
    }
    osc.CtrPanel().StopBtn()->click();
  }
  // The DAC tab with the sensor's curves, saved and new, over the signal: streaming,
  // then stopped with a calculation's results (one level failed) and the write warning.
  osc.CtrPanel().HideBtn()->click();
  // The recording played back with the reference under it, paused: the strip with the
  // play controls.
  if (osc.LoadReference(dir + QStringLiteral("/osc.qref")) &&
      osc.Play(dir + QStringLiteral("/osc.qrec"))) {
    RunUntil([&] { return osc.Player()->Clock().Next() >= 8; }, 30000);
    osc.SetPlayPaused(true);
    failures += Save(osc, out, QStringLiteral("oscilloscope-playback") + suffix);
    osc.resize(800, 600);
    failures += Save(osc, out, QStringLiteral("oscilloscope-playback-800x600") + suffix);
    osc.resize(1200, 800);
    osc.StopPlay();
    osc.ClearReference();
  } else {
    ++failures;
  }
  osc.CtrPanel().TabModeBtn()->click();
  qor::TDACPanel& dac = osc.CtrPanel().DACPanel();
  const int before = osc.FramesShown();
  osc.CtrPanel().StartBtn()->click();
  RunUntil([&] { return osc.FramesShown() >= before + 12; }, 30000);
  for (const char* box : {"FM1_PREV_SHOWALL_CHB", "FM1_NEW_SHOWCUR_CHB"})
    dac.findChild<QCheckBox*>(QString::fromLatin1(box))->click();
  failures += Save(osc, out, QStringLiteral("oscilloscope-dac") + suffix);
  osc.CtrPanel().StopBtn()->click();
  qor::TOscPowerDACData d = dac.Data();
  d.PowerInd.Count = 3;
  d.PowerInd.Value[1] = 0x21;
  d.PowerInd.Value[2] = 0x02;
  dac.SetData(d);
  dac.LoadCalcLowLevel(260);
  dac.LoadCalcCharact(0, true, qor::TDACPCharact{{4, 9, 16, 30, 0, 0, 0}, 5}, 4);
  dac.LoadCalcCharact(1, false, {}, 4);
  dac.LoadCalcCharact(2, true, qor::TDACPCharact{{3, 7, 12, 25, 0, 0, 0}, 6}, 4);
  dac.findChild<QPushButton*>(QStringLiteral("FM1_WRITE_BTN"))->click();
  RunUntil([&] { return osc.DACMsgForm().isVisible(); }, 2000);
  failures += Save(osc, out, QStringLiteral("oscilloscope-dac-calculated") + suffix);
  failures += Save(osc.DACMsgForm(), out, QStringLiteral("dac-write-warning") + suffix);
  osc.DACMsgForm().CancelBtn()->click();
  // The gain-entry page of the debug functions.
  osc.SetDebugEnable(true);
  dac.ModeMenu()->actions().at(qor::DPM_POW)->trigger();
  failures += Save(dac, out, QStringLiteral("dac-panel-power") + suffix);

  // The noise calculation in its gain stage, with its progress window over the window.
  // Messages go to the error output: a modal box would wait for a click forever.
  osc.DACCalcPcsForm().Message = [&](const QString& m) {
    std::fprintf(stderr, "%s\n", qPrintable(m));
    ++failures;
  };
  const int shown = osc.FramesShown();
  osc.CtrPanel().StartBtn()->click();
  RunUntil([&] { return osc.FramesShown() > shown + 2; }, 30000);
  osc.StartDACCalc(0);
  RunUntil([&] { return osc.DACModule().OpType() == qor::os_Calc_Per; }, 15000);
  RunUntil([&] { return osc.DACModule().OpStep() == qor::ot_Calc; }, 5000);
  if (osc.DACModule().OpType() != qor::os_Calc_Per) {
    std::fprintf(stderr, "the noise calculation did not reach its gain stage\n");
    ++failures;
  }
  failures += Save(osc.DACCalcPcsForm(), out, QStringLiteral("dac-calc-progress") + suffix);
  osc.StopDACCalc();

  // The debug window with the lines of the streams above and a file name typed in.
  osc.SetDebugEnable(true);
  RunUntil([&] { return osc.DebugForm().ADCData().ADC.Size > 0; }, 5000);
  osc.CtrPanel().StopBtn()->click();
  osc.DebugForm().FileEdit()->setText(QStringLiteral("noise"));
  osc.ShowDebugForm();
  failures += Save(osc.DebugForm(), out, QStringLiteral("osc-debug") + suffix);
  failures += SaveAtMinimum(osc.DebugForm(), out, QStringLiteral("osc-debug-min") + suffix);
  osc.DebugForm().hide();
  osc.SetDebugEnable(false);
  sim.terminate();
  sim.waitForFinished(5000);
  osc.hide();
  return failures;
}

// The accelerometer tool as the oscilloscope window opens it with its "A" button, fed
// by the simulated sensor's frames standing level and tilted by 12 degrees about X and 5
// about Y, and the settings dialog as the window's Settings button opens it.
int RenderOscTools(int lang, const QString& suffix, const QDir& out, const QString& dir) {
  int failures = 0;
  qor::TOscMainForm osc;
  osc.SetAdminEnable(true);
  qor::TOscSettings stn = qor::DefaultOscSettings();
  stn.Inc.Size = 300;
  osc.SetOscSettings(stn);
  osc.SetUtilGenSettings(SimLink(osc.UtilGenSettings(), lang));
  osc.resize(1200, 800);
  osc.show();
  const struct {
    const char* Tilt;
    const char* Name;
  } views[] = {{"0,0", "osc-accel-level"}, {"12,5", "osc-accel-tilted"}};
  for (const auto& v : views) {
    QProcess sim;
    sim.setProgram(QStringLiteral(QOR_SENSOR_SIM));
    sim.setArguments({QStringLiteral("--com"), QStringLiteral("99"), QStringLiteral("--memory"),
                      dir + QStringLiteral("/accel-sensor.data"), QStringLiteral("--tilt"),
                      QString::fromLatin1(v.Tilt)});
    sim.start();
    if (!sim.waitForReadyRead(10000) || !sim.readLine().startsWith("ready")) {
      std::fprintf(stderr, "the simulated sensor did not start\n");
      return failures + 1;
    }
    const int before = osc.FramesShown();
    osc.CtrPanel().StartBtn()->click();
    RunUntil([&] { return osc.FramesShown() >= before + 4; }, 30000);
    if (!osc.AccelForm().isVisible())
      osc.OscPanel().findChild<QToolButton*>(QStringLiteral("FAccelBtn"))->click();
    RunUntil([&] { return osc.FramesShown() >= before + 8; }, 30000);
    if (osc.FramesShown() < before + 8) {
      std::fprintf(stderr, "the oscilloscope showed %d frames\n", osc.FramesShown() - before);
      ++failures;
    }
    failures += Save(osc.AccelForm(), out, QString::fromLatin1(v.Name) + suffix);
    osc.CtrPanel().StopBtn()->click();
    sim.terminate();
    sim.waitForFinished(5000);
  }
  osc.AccelForm().close();

  QTimer::singleShot(0, &osc, [&] {
    failures += Save(osc.OscSettingsForm(), out, QStringLiteral("osc-settings-window") + suffix);
    osc.OscSettingsForm().CancelButton()->click();
  });
  osc.CtrPanel().OptionsBtn()->click();
  osc.hide();
  return failures;
}

} // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("QOR_CONFIG_DIR", config.path().toLocal8Bit());
  qor::TQorApplication app(argc, argv);
  const QString arg = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
    Usage(stdout);
    return 0;
  }
  // One folder, never an option: "-x" is not a folder to render into.
  if (argc != 2 || arg.isEmpty() || arg.startsWith(QLatin1Char('-'))) {
    Usage(stderr);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  qor::TQorApplication::SetErrorReporter(
      [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });

  int failures = 0;
  for (int lang : {0, 1}) {
    const QString suffix = lang == 0 ? QStringLiteral("-en") : QStringLiteral("-ru");
    qor::TStartForm launcher(qor::TStartMode{});
    launcher.SetLang(lang);
    failures += Save(launcher, out, QStringLiteral("launcher") + suffix);

    qor::TUtilSettingsForm& settings = *launcher.SettingsForm();
    settings.FStn = launcher.SettingsStore().FUtilStn;
    settings.FStn.Gen.Lang = lang;
    settings.SetLang(lang);
    failures += Save(settings, out, QStringLiteral("settings") + suffix);
    settings.hide();

    qor::TOscMainForm& osc = *launcher.OscForm();
    // The language reaches the window's panels through the settings, as in the program.
    qor::TUtilGenSettings gen = osc.UtilGenSettings();
    gen.Lang = lang;
    osc.SetUtilGenSettings(gen);
    failures += Save(osc, out, QStringLiteral("oscilloscope") + suffix);
    osc.hide();

    failures += RenderOscPanel(out, lang, suffix);

    // The oscilloscope settings dialog with the settings of a first start, each page.
    qor::TOscSettingsForm oscSettings(&osc);
    oscSettings.SetLang(lang);
    oscSettings.SetOscSettings(launcher.SettingsStore().FOscStn);
    const char* const oscPages[] = {"osc-settings", "osc-settings-inc", "osc-settings-noise"};
    for (int page = 0; page < 3; ++page) {
      oscSettings.show();
      oscSettings.Pages()->setCurrentIndex(page);
      failures += Save(oscSettings, out, QString::fromLatin1(oscPages[page]) + suffix);
    }
    oscSettings.hide();

    // The accelerometer tool as the oscilloscope window shows it: level, then tilted by
    // 12 degrees about X and 5 about Y with the cable turned by 30 degrees, then in the
    // second step of a factory calibration.
    qor::TAccelForm accel(&osc);
    accel.SetLang(lang);
    accel.SetAdminEnable(true);
    accel.SetMinSize(200);
    const qor::TOscIncSettings& inc = launcher.SettingsStore().FOscStn.Inc;
    accel.SetSize(inc.Size);
    accel.SetIncBackColor(inc.BackColor);
    accel.SetIncAxesColor(inc.AxesColor);
    accel.SetIncCursorColor(inc.CursorColor);
    accel.SetIncReverseCursorColor(inc.ReverseCursorColor);
    accel.SetIncDirectionColor(inc.DirectionColor);
    const auto reading = [](double deg) {
      return static_cast<std::int32_t>(std::lround(4096 * std::sin(deg * std::numbers::pi / 180)));
    };
    accel.show();
    accel.SetData(0, 0, -4096);
    failures += Save(accel, out, QStringLiteral("accel-level") + suffix);
    accel.SetCalibData({}, {0, 0, 0, 30 * std::numbers::pi / 180});
    const std::int32_t gx = reading(12), gy = reading(5);
    const auto gz =
        static_cast<std::int32_t>(std::lround(std::sqrt(4096.0 * 4096 - gx * gx - gy * gy)));
    accel.SetData(gx, gy, -gz);
    failures += Save(accel, out, QStringLiteral("accel-tilted") + suffix);
    failures += SaveAtMinimum(accel, out, QStringLiteral("accel-tilted-min") + suffix);
    accel.FactoryButton()->click();
    accel.NextButton()->click();
    failures += Save(accel, out, QStringLiteral("accel-calibration") + suffix);
    accel.hide();

    failures += RenderConfiguration(lang, suffix, out, config.path());
    failures += RenderOscilloscope(lang, suffix, out, config.path());
    failures += RenderOscTools(lang, suffix, out, config.path());

    // The sensor module's dialogs as a read shows them halfway through, with the
    // module's own texts; no operation runs, so no port is opened.
    qor::TManualRuntime rt;
    qor::TPcsForm pcs(&launcher);
    qor::TPasswordPrompt prompt(&launcher);
    qor::TSensorModule sm(rt, pcs, prompt);
    sm.SetLang(static_cast<std::uint32_t>(lang));
    pcs.SetCaption(sm.GetStr("STR_PCSF_CONF_READ_NAME"));
    pcs.SetLine(1, sm.GetStr("STR_PCSF_CONNECT") + sm.GetStr("STR_PCSF_RESULT_OK"));
    pcs.SetLine(2, sm.GetStr("STR_PCSF_TRANSMISION"));
    pcs.SetLine(3, "");
    pcs.SetBtnMode(sm.GetStr("STR_PCSF_BTN_CANCEL"), qor::bm_Cancel, false);
    pcs.show();
    pcs.DrawImage(qor::im_Work);
    failures += Save(pcs, out, QStringLiteral("progress") + suffix);
    pcs.SetLine(1, sm.GetStr("STR_PCSF_CONNECT") + sm.GetStr("STR_PCSF_RESULT_ERROR"));
    pcs.SetLine(2, sm.GetStr("STR_PRC_AUTH_ERROR"));
    pcs.SetLine(3, sm.GetStr("STR_PCSF_FAILED"));
    pcs.SetBtnMode(sm.GetStr("STR_PCSF_BTN_OK"), qor::bm_OK, true);
    pcs.DrawImage(qor::im_Error);
    failures += Save(pcs, out, QStringLiteral("progress-error") + suffix);
    pcs.hide();

    qor::TPasswordForm password(&launcher);
    password.SensorModule = &sm;
    failures += Save(password, out, QStringLiteral("password") + suffix);
    password.hide();
    launcher.hide();
  }
  return failures == 0 ? 0 : 1;
}
