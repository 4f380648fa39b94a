// The oscilloscope's debug window and the DAC calibration calculation inside the
// oscilloscope window, offscreen against the scripted sensor on the manual clock: the
// log, the envelope file and its failures, the debug buttons, the calculation's start
// and stop with the engineer's control values given back, frames reaching it, its
// results handed to the window, and Stop while the connection is being made.
#include "ExtStringGrid.h"
#include "dac_calc_module.h"
#include "dac_calc_pcs_form.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_debug_form.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_window_bench.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "temp_dir.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qor;
using namespace std::chrono_literals;

namespace {

// The window on the manual clock, wired to the scripted sensor on COM99.
struct TBench : test::TOscWindowBench {
  TBench() {
    w.DACCalcPcsForm().Message = [this](const QString& m) { messages << m; };
  }
};

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes the test's temporary folder the current one for a while.
struct TCurrentDir {
  QString Old = QDir::currentPath();
  explicit TCurrentDir(const std::filesystem::path& p) {
    QDir::setCurrent(QString::fromStdString(p.string()));
  }
  ~TCurrentDir() { QDir::setCurrent(Old); }
};

TOscControlData Ctrl(std::int32_t power, std::int32_t period, std::int32_t offset) {
  TOscControlData c;
  c.Power = power;
  c.Period = period;
  c.Offset = offset;
  return c;
}

} // namespace

class TOscDebugDACTest : public QObject {
  Q_OBJECT

private slots:
  void debugFormLogAndButtons() {
    TOscDebugForm f;
    f.Now = [] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); };
    f.show();
    QCOMPARE(f.windowTitle(), QString("Debug"));
    QCOMPARE(f.FileEdit()->maxLength(), 10);
    QCOMPARE(f.findChild<QLabel*>("FADCFileSaveLbl")->buddy(), f.FileEdit());
    for (const char* name :
         {"FMemo", "FBPanel", "FTestBtn1", "FTestBtn2", "FADCFileSaveEdit", "FADCFileSaveBtn"})
      QVERIFY2(f.findChild<QWidget*>(name), name);

    f.AddLine("SM started");
    f.AddLine("812");
    QCOMPARE(f.Memo()->toPlainText(), QString("09.03.2026 14:05:07 > SM started\n"
                                              "09.03.2026 14:05:07 > 812"));
    // "Clear" without a handler changes nothing; with one it reports code 0, "Test 2" 1.
    QTest::mouseClick(f.ClearBtn(), Qt::LeftButton);
    QVERIFY(!f.Memo()->toPlainText().isEmpty());
    std::vector<int> codes;
    f.OnDebugEvent = [&](QObject*, int code) { codes.push_back(code); };
    QTest::mouseClick(f.ClearBtn(), Qt::LeftButton);
    QTest::mouseClick(f.Test2Btn(), Qt::LeftButton);
    QCOMPARE(codes, (std::vector<int>{0, 1}));

    // The right-hand group follows the strip's right edge.
    f.resize(600, 400);
    QApplication::processEvents();
    QCOMPARE(f.SaveBtn()->geometry().right() + 1, 600 - 10);
    QCOMPARE(f.FileEdit()->x(), f.SaveBtn()->x());
  }

  // A stream writes a line per frame for hours: the log keeps the newest lines only,
  // hidden or shown, and a cleared log fills up again.
  void debugFormLogKeepsTheNewestLines() {
    TOscDebugForm f;
    f.Now = [] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); };
    const int kept = TOscDebugForm::LogLinesKept;
    for (bool shown : {false, true}) {
      f.setVisible(shown);
      f.Clear();
      for (int i = 0; i < kept + 25; ++i)
        f.AddLine(QString::number(i));
      QCOMPARE(f.Memo()->blockCount(), kept);
      const QStringList lines = f.Memo()->toPlainText().split('\n');
      QCOMPARE(lines.size(), kept);
      QCOMPARE(lines.front(), QString("09.03.2026 14:05:07 > 25"));
      QCOMPARE(lines.back(), QString("09.03.2026 14:05:07 > %1").arg(kept + 24));
    }
  }

  void debugFormSavesTheEnvelope() {
    test::TTempDir dir;
    TCurrentDir cd(dir.Path());
    TOscDebugForm f;
    QStringList errors;
    f.ShowError = [&](const QString& e) { errors << e; };
    auto d = std::make_unique<TOscToolDebugData>();
    d->Period = 10;
    d->Power = 3;
    d->ADC.Size = 8;
    for (int i = 0; i < 8; ++i)
      d->ADC.Data[i] = 100 * i;
    d->ADC.Data[7] = -5;
    f.UpdateADCData(*d);
    f.FileEdit()->setText("noise");
    QTest::mouseClick(f.SaveBtn(), Qt::LeftButton);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    const std::string text = ReadFile(dir.Path() / "noise_per_10_pow_3.txt");
    QCOMPARE(text.substr(0, 32), std::string("    0        0\r\n    1      100\r\n"));
    QCOMPARE(text.substr(7 * 16), std::string("    7       -5\r\n"));

    // An existing file is replaced whole.
    d->ADC.Size = 1;
    f.UpdateADCData(*d);
    QVERIFY(f.SaveADCToFile());
    QCOMPARE(ReadFile(dir.Path() / "noise_per_10_pow_3.txt"), std::string("    0        0\r\n"));
  }

  // A name that cannot be written: a clear error naming the file, the old content and
  // the folder as they were, no temporary file left behind.
  void debugFormSaveFailureLeavesNothing() {
    test::TTempDir dir;
    TCurrentDir cd(dir.Path());
    std::filesystem::create_directory(dir.Path() / "busy_per_0_pow_0.txt");
    TOscDebugForm f;
    QStringList errors;
    f.ShowError = [&](const QString& e) { errors << e; };
    auto d = std::make_unique<TOscToolDebugData>();
    d->ADC.Size = 1000;
    f.UpdateADCData(*d);
    const std::vector<std::string> before = Listing(dir.Path());
    for (const char* base : {"nodir/a", "busy"}) {
      errors.clear();
      f.FileEdit()->setText(base);
      QVERIFY(!f.SaveADCToFile());
      QCOMPARE(errors.size(), 1);
      QVERIFY2(
          errors[0].startsWith(QString("Cannot write the file \"%1_per_0_pow_0.txt\": ").arg(base)),
          qPrintable(errors[0]));
      QCOMPARE(Listing(dir.Path()), before);
    }
    QVERIFY(std::filesystem::is_directory(dir.Path() / "busy_per_0_pow_0.txt"));
  }

  void windowFeedsTheDebugWindow() {
    TBench b;
    b.w.SetDebugEnable(true);
    QToolButton* debugBtn = b.w.CtrPanel().findChild<QToolButton*>("FDebugBtn");
    QTest::mouseClick(debugBtn, Qt::LeftButton);
    QVERIFY(b.w.DebugForm().isVisible());
    // A service tool: English whatever the window's language.
    b.w.SetLang(1);
    QCOMPARE(b.w.DebugForm().ClearBtn()->text(), QString("Clear"));
    QCOMPARE(b.w.DebugForm().SaveBtn()->text(), QString("Save ADC to file"));
    QVERIFY(b.StreamFrames(6));
    const QString log = b.w.DebugForm().Memo()->toPlainText();
    for (const char* line : {"> SM started", "> SM osc started"})
      QVERIFY2(log.contains(line), line);
    // The envelope with the stream's period and amplification.
    const TOscToolDebugData& d = b.w.DebugForm().ADCData();
    QCOMPARE(d.ADC.Size, 200);
    QCOMPARE(d.ADC.Data[5], b.w.CalcModule().CalcData().ADCAverMax.DataAver[5]);
    QCOMPARE(static_cast<std::int32_t>(d.Period), b.w.Sensor().SM_Osc_Control_Data().Period);
    QCOMPARE(static_cast<std::int32_t>(d.Power), b.w.Sensor().SM_Osc_Control_Data().Power);

    // "Clear" empties the log through the window.
    QTest::mouseClick(b.w.DebugForm().ClearBtn(), Qt::LeftButton);
    QVERIFY(b.w.DebugForm().Memo()->toPlainText().isEmpty());

    // "Test 2" starts the stream again with the display's values; the control panel
    // keeps its mode.
    QTest::mouseClick(b.w.CtrPanel().StopBtn(), Qt::LeftButton);
    TOscControlData ctr = b.w.OscPanel().GetOscCtrlParam();
    ctr.Period = 7;
    b.w.OscPanel().SetOscCtrlParam(ctr);
    const int shown = b.w.FramesShown();
    QTest::mouseClick(b.w.DebugForm().Test2Btn(), Qt::LeftButton);
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.FramesShown() > shown; }, 30s, 5ms));
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), ctr);
    QCOMPARE(b.w.CtrPanel().Mode(), cpm_Normal);
    b.w.StopStream();
  }

  // Stop is usable while the sensor module connects and gives the connection up.
  void stopCancelsAConnection() {
    TBench b;
    b.dev.Silent = true; // the sensor does not answer: the module keeps trying
    QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
    b.rt.Advance(500ms);
    QVERIFY(b.w.PcsForm().isVisible());
    QVERIFY(!b.w.OscPanel().isEnabled());
    QVERIFY(!b.w.CtrPanel().StartBtn()->isEnabled());
    QVERIFY(b.w.CtrPanel().StopBtn()->isEnabled());
    QVERIFY(b.w.CtrPanel().StopBtn()->isVisibleTo(&b.w));
    QTest::mouseClick(b.w.CtrPanel().StopBtn(), Qt::LeftButton);
    QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
    QVERIFY(!b.w.PcsForm().isVisible());
    QVERIFY(!b.port->Open);
    QVERIFY(b.w.OscPanel().isEnabled());
    QVERIFY(b.w.CtrPanel().StartBtn()->isEnabled());
    QVERIFY(!b.w.CtrPanel().StopBtn()->isEnabled());
    b.rt.Advance(3s);
    QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));
  }

  // The values column's header and the parameter names are whole in both languages,
  // wide or collapsed, and the columns stay within the table.
  void valuesHeaderFitsInBothLanguages() {
    for (int lang : {0, 1})
      for (bool narrow : {false, true}) {
        TOscControlPanel p;
        p.resize(320, 600);
        p.Init();
        p.SetLang(lang);
        p.show();
        if (narrow)
          QTest::mouseClick(p.HideBtn(), Qt::LeftButton);
        TExtStringGrid* t = p.Table();
        const int col = narrow ? 0 : 1;
        const QString header = t->Cell(col, 0);
        QCOMPARE(header, QString(lang == 0 ? "Value" : "Значен."));
        QVERIFY2(t->fontMetrics().horizontalAdvance(header) + 6 <= t->columnWidth(col),
                 qPrintable(header));
        // The parameter names are whole too.
        for (int r = 1; !narrow && r < 7; ++r)
          QVERIFY2(t->fontMetrics().horizontalAdvance(t->Cell(0, r)) + 6 <= t->columnWidth(0),
                   qPrintable(t->Cell(0, r)));
        int total = 0;
        for (int c = 0; c < t->columnCount(); ++c)
          total += t->columnWidth(c);
        QVERIFY2(total <= t->viewport()->width(), qPrintable(QString::number(total)));
      }
  }

  void calculationNeedsTheStream() {
    TBench b;
    b.w.StartDACCalc(0);
    QCOMPARE(b.messages, QStringList{"Oscilloscope not started (click button \"Start\")"});
    QVERIFY(!b.w.DACCalcWorking());
    QVERIFY(!b.w.DACCalcPcsForm().isVisible());

    // Nor while the stream is still connecting.
    b.dev.Silent = true;
    QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
    b.rt.Advance(500ms);
    b.messages.clear();
    b.w.StartDACCalc(1);
    QCOMPARE(b.messages, QStringList{"Oscilloscope not started (click button \"Start\")"});
    QVERIFY(!b.w.DACCalcWorking());
    b.w.StopStream();
  }

  // Started on a running stream: the engineer's values are kept, the calculation takes
  // the stream over with its own, frames reach it; whichever way it ends, the sensor
  // module and the display have the engineer's values again and the controls are free.
  void calculationGivesTheControlValuesBack() {
    for (int way = 0; way < 4; ++way) {
      TBench b;
      const TOscControlData mine = Ctrl(1, 6, 120);
      b.w.OscPanel().SetOscCtrlParam(mine);
      QVERIFY(b.StreamFrames(2));
      b.w.StartDACCalc(0);
      QVERIFY(b.w.DACCalcWorking());
      QCOMPARE(b.w.OscPanelCtrlDataBuf(), mine);
      QVERIFY(b.w.DACCalcPcsForm().isVisible());
      QCOMPARE(b.w.DACCalcPcsForm().Label1()->text(), QString("Mode: full"));
      QVERIFY(!b.w.OscPanel().isEnabled());
      QVERIFY(!b.w.CtrPanel().isEnabled());

      // The zero-offset stage's values reach the sensor module and the display.
      QVERIFY(b.rt.AdvanceUntil(
          [&] { return b.w.Sensor().SM_Osc_Control_Data() == Ctrl(1, 2, 4000); }, 2s, 5ms));
      QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), Ctrl(1, 2, 4000));
      QCOMPARE(b.w.DACCalcPcsForm().Label2()->text(), QString("Stage: zero offset"));
      // After the settling wait the frames accumulate in the calculation.
      QVERIFY(b.rt.AdvanceUntil([&] { return b.w.DACModule().ADCAverMax().Size > 0; }, 5s, 5ms));

      switch (way) {
      case 0: // Cancel in the progress window
        QTest::mouseClick(b.w.DACCalcPcsForm().ExitBtn(), Qt::LeftButton);
        break;
      case 1: // the stream stops under it
        b.w.StopStream();
        break;
      case 2: // the frames stop coming: the watchdog
        b.dev.Silent = true;
        QVERIFY(b.rt.AdvanceUntil([&] { return !b.w.DACCalcWorking(); }, 10s, 5ms));
        QVERIFY(b.messages.contains("Timeout"));
        break;
      case 3: // the progress window closed by the window system
        b.w.DACCalcPcsForm().close();
        break;
      }
      QVERIFY(!b.w.DACCalcWorking());
      QVERIFY(!b.w.DACCalcPcsForm().isVisible());
      QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), mine);
      QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), mine);
      QCOMPARE(b.w.Sensor().SM_Osc_Control_Data_DAC_Mode(), 0);
      QVERIFY(b.w.CtrPanel().isEnabled());
      if (way == 0 || way == 3) {
        QVERIFY(b.w.OscPanel().isEnabled());
        QVERIFY(b.w.Streaming());
      }
      b.w.StopStream();
      b.rt.AdvanceUntil([&] { return b.w.Sensor().SM_Status() == st_SM_Idle; }, 30s);
      b.w.PcsForm().hide();
    }
  }

  // A whole calculation for the current gain over the scripted sensor: its rising
  // record never falls through the low level, so the level is reported failed after
  // every sample period, and the calculation ends by itself.
  void calculationRunsToItsEnd() {
    TBench b;
    // With automatic amplification there is no current gain: refused with a message.
    b.w.OscPanel().SetOscCtrlParam(Ctrl(0, 5, 0));
    QVERIFY(b.StreamFrames(2));
    b.messages.clear(); // the scripted sensor's image is no configuration
    b.w.StartDACCalc(2);
    QVERIFY(!b.w.DACCalcWorking());
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(b.messages[0].contains("\"Auto\""));
    b.messages.clear();
    const TOscControlData mine = Ctrl(1, 5, 0);
    b.w.OscPanel().SetOscCtrlParam(mine);
    b.w.Sensor().SetSM_Osc_Control_Data(mine);
    b.w.StartDACCalc(2);
    QCOMPARE(b.w.DACCalcPcsForm().Label1()->text(), QString("Mode: for current gain"));
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.Sensor().SM_Osc_Control_Data() == Ctrl(1, 2, 0); },
                              2s, 5ms));
    QVERIFY(b.rt.AdvanceUntil([&] { return !b.w.DACCalcWorking(); }, 120s, 10ms));
    QCOMPARE(b.w.DACModule().SamplePeriod(), 20);
    QCOMPARE(b.w.DACCalcMarks()[0], cm_Failed);
    QCOMPARE(b.w.DACCalcMarks()[1], cm_None);
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), mine);
    QVERIFY(b.w.Streaming());
    QVERIFY(!b.messages.contains("Timeout"));
    b.w.StopStream();
  }

  // Results go through the DAC tab into its new data, the window's DAC data and the
  // display.
  void resultsGoToTheWindowsDACData() {
    TBench b;
    TOscPowerDAC dac;
    dac.Data.PowerInd.Count = 2;
    dac.Data.PowerInd.Value[0] = 0x00;
    dac.Data.PowerInd.Value[1] = 0x21; // channel 2, characteristic 1
    dac.Data.OscDAC[0].Cur.CharactCount = 1;
    dac.Data.OscDAC[0].Cur.PointsCount = 4;
    dac.Data.OscDAC[1].Cur.CharactCount = 2;
    dac.Data.OscDAC[1].Cur.PointsCount = 4;
    b.w.CtrPanel().DACPanel().SetData(dac.Data);

    b.w.OnDACCalcLowLevel(380);
    QCOMPARE(b.w.OscPowerDAC().Data.OscDAC[0].Cur.LowLevel, 380);
    QCOMPARE(b.w.OscPowerDAC().Data.OscDAC[1].Cur.LowLevel, 380);
    const TDACPCharact points{{10, 20, 30, 40}, 5};
    b.w.OnDACCalcResult(1, true, points);
    QCOMPARE(b.w.OscPowerDAC().Data.OscDAC[1].Cur.Data_X[1], points);
    QCOMPARE(b.w.OscPowerDAC().Data.OscDAC[1].Old, dac.Data.OscDAC[1].Old);
    QCOMPARE(b.w.DACCalcMarks()[1], cm_Ok);
    // The display overlays what the window holds.
    QCOMPARE(b.w.OscPanel().OscDACData().Data, b.w.OscPowerDAC().Data);

    // A failed level is marked and changes no characteristic.
    b.w.OnDACCalcResult(0, false, TDACPCharact{});
    QCOMPARE(b.w.DACCalcMarks()[0], cm_Failed);
    QCOMPARE(b.w.OscPowerDAC().Data.OscDAC[0].Cur.Data_X[0], dac.Data.OscDAC[0].Cur.Data_X[0]);
  }
};

QTEST_MAIN(TOscDebugDACTest)
#include "osc_debug_dac_test.moc"
