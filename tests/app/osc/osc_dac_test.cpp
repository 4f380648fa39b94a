// The DAC tab offscreen: the DAC panel's boxes, buttons, pages and gain-entry table, and
// the oscilloscope window's DAC work against the scripted sensor on the manual clock:
// the characteristics read on connection, the write refused while streaming, the
// warning and its two buttons, the test that gives the control values back however it
// ends, and the image that reaches the sensor with a valid checksum.
#include "Edit_Int.h"
#include "dac_panel.h"
#include "dac_write_msg_form.h"
#include "device_regs.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_dac_rom.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_window_bench.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qor;
using namespace std::chrono_literals;

namespace {

template <typename W = QPushButton> W* Child(const QObject& o, const char* name) {
  W* w = o.findChild<W*>(QString::fromLatin1(name));
  if (!w)
    qFatal("no control %s", name);
  return w;
}

// The window on the manual clock, wired to the scripted sensor with a real image.
struct TBench : test::TOscWindowBench {
  TBench() : TOscWindowBench(760) {
    dev.Memory = test::OscSensorImage();
    w.CtrPanel().TabModeBtn()->click();
  }
  TDACPanel& Panel() { return w.CtrPanel().DACPanel(); }
  QPushButton* Btn(const char* name) { return Child(Panel(), name); }
  bool Stream() {
    const int before = w.FramesShown();
    QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
    return rt.AdvanceUntil([&] { return w.FramesShown() >= before + 2; }, 30s, 5ms);
  }
  void Stop() { QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton); }
  // Control values the engineer chose on the display.
  TOscControlData Chosen() {
    TOscControlData c = w.OscPanel().GetOscCtrlParam();
    c.Period = 6;
    c.Offset = 120;
    c.Power = 0;
    w.OscPanel().SetOscCtrlParam(c);
    return w.OscPanel().GetOscCtrlParam();
  }
};

const QString StartOsc = QStringLiteral("Oscilloscope not started (click button \"Start\")");
const QString StopOsc = QStringLiteral("Oscilloscope is working (click button \"Stop\")");
const QString Busy =
    QStringLiteral("The sensor is busy with another operation. Repeat when it has finished.");

} // namespace

class TOscDACTest : public QObject {
  Q_OBJECT

private slots:
  void showBoxesFlagTheirGroup() {
    TDACPanel p;
    p.Init();
    TOscPowerDACData d = DACDefaultData();
    d.PowerInd.Count = 3;
    p.SetData(d);
    int params = 0;
    p.OnChangeParam = [&](QObject*) { ++params; };
    auto* all = Child<QCheckBox>(p, "FM1_PREV_SHOWALL_CHB");
    auto* cur = Child<QCheckBox>(p, "FM1_PREV_SHOWCUR_CHB");
    all->click();
    QVERIFY(p.Param().OldGrEn[0] && p.Param().OldGrEn[2] && p.Param().OldHorGrEn);
    cur->click();
    QVERIFY(cur->isChecked() && !all->isChecked());
    QVERIFY(p.Param().OldGrEn[0] && !p.Param().OldGrEn[1] && p.Param().OldHorGrEn);
    QVERIFY(!p.Param().CurGrEn[0]); // the other group is untouched
    QCOMPARE(params, 2);
    // The display moves the current entry: "Show current" follows and says so.
    TOscPowerDACParam moved = p.Param();
    moved.PowerIndCur = 2;
    p.SetParamLock(moved);
    QVERIFY(!p.Param().OldGrEn[0] && p.Param().OldGrEn[2]);
    QCOMPARE(params, 3);
    cur->click();
    QVERIFY(!p.Param().OldGrEn[2] && !p.Param().OldHorGrEn);
  }

  // While editing, calculation, test and write are off; a running test leaves only
  // the test button; streaming disables the write even after a read.
  void buttonsFollowTheState() {
    TDACPanel p;
    p.Init();
    p.SetWriteTr(true);
    auto enabled = [&](std::initializer_list<const char*> names) {
      QStringList on;
      for (const char* n : {"FM1_CALC_BTN", "FM1_EDIT_BTN", "FM1_COPYCUR_BTN", "FM1_COPYALL_BTN",
                            "FM1_TEST_BTN", "FM1_WRITE_BTN"})
        if (Child(p, n)->isEnabled())
          on << n;
      QStringList want;
      for (const char* n : names)
        want << n;
      return on == want;
    };
    QVERIFY(enabled({"FM1_EDIT_BTN", "FM1_COPYCUR_BTN", "FM1_COPYALL_BTN", "FM1_WRITE_BTN"}));
    p.SetOscEn(true);
    QVERIFY(enabled(
        {"FM1_CALC_BTN", "FM1_EDIT_BTN", "FM1_COPYCUR_BTN", "FM1_COPYALL_BTN", "FM1_TEST_BTN"}));
    Child(p, "FM1_EDIT_BTN")->click();
    QVERIFY(p.Param().GrEditEn);
    QCOMPARE(Child(p, "FM1_EDIT_BTN")->text(), QString("Disable editing"));
    QVERIFY(enabled({"FM1_EDIT_BTN", "FM1_COPYCUR_BTN", "FM1_COPYALL_BTN"}));
    Child(p, "FM1_EDIT_BTN")->click();
    p.StartTestAfter();
    QVERIFY(enabled({"FM1_TEST_BTN"}));
    QCOMPARE(Child(p, "FM1_TEST_BTN")->text(), QString("Stop test"));
    p.SetLang(1);
    QCOMPARE(Child(p, "FM1_TEST_BTN")->text(), QString("Стоп теста"));
  }

  void pagesAndGainEntryTable() {
    TDACPanel p;
    p.Init();
    p.show();
    QMenu* menu = p.ModeMenu();
    const auto items = menu->actions();
    QVERIFY(!items[1]->isEnabled()); // the extended page is never offered
    QVERIFY(!items[2]->isEnabled()); // the gain page only with debug functions
    p.SetDebugEnable(true);
    QVERIFY(items[2]->isEnabled());

    TOscPowerDACData d = DACDefaultData();
    d.PowerInd.Count = 3;
    d.PowerInd.Value[2] = 0x25;
    p.SetData(d);
    items[2]->trigger();
    QCOMPARE(p.Mode(), DPM_POW);
    QVERIFY(items[2]->isChecked());
    QCOMPARE(p.TableCurRow(), 1);
    QTableWidget* t = p.PowerTable();
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(t->item(3, 1)->text(), QString("1"));
    QCOMPARE(t->item(3, 2)->text(), QString("5"));
    d.PowerInd.Value[2] = 0x45;
    p.SetData(d);
    QCOMPARE(t->item(3, 1)->text(), QString("0"));
    QCOMPARE(t->item(3, 2)->text(), QString("5"));

    // Row 1 saved as channel 1, index 3, amplification 12.
    int changes = 0;
    p.OnChangeData = [&](QObject*) { ++changes; };
    Child<QComboBox>(p, "FM3_DAC_CMB")->setCurrentIndex(1);
    Child<TEditInt>(p, "FM3_INDEX_EDIT")->SetValue(3);
    Child<TEditInt>(p, "FM3_POWER_EDIT")->SetValue(12);
    Child(p, "FM3_SAVE_BTN")->click();
    QCOMPARE(p.Data().PowerInd.Value[0], 0x23);
    QCOMPARE(p.Data().OscDAC[1].PowerList.Items[3], 12);
    QCOMPARE(changes, 1);
    // The count field grows the table; a row beyond the entries is not saved.
    Child<TEditInt>(p, "FM3_COUNT_EDIT")->SetValue(5);
    QCOMPARE(p.Data().PowerInd.Count, 5);
    QCOMPARE(t->rowCount(), 6);
    QCOMPARE(changes, 2);
    QCOMPARE(Child<QLabel>(p, "FM3_COUNT_LBL")->buddy(), Child<TEditInt>(p, "FM3_COUNT_EDIT"));

    // Debug functions off: back on the default page.
    p.SetDebugEnable(false);
    QCOMPARE(p.Mode(), DPM_DEFAULT);
  }

  // The tab button swaps the values for the DAC panel, which opens on its default page;
  // the collapse button is away meanwhile.
  void tabButtonShowsTheDACPanel() {
    TOscControlPanel p;
    p.resize(320, 760);
    p.Init();
    p.show();
    p.SetDebugEnable(true);
    p.DACPanel().ModeMenu()->actions().at(DPM_POW)->trigger();
    QVERIFY(!p.DACPanel().isVisible());
    QCOMPARE(p.TabModeBtn()->accessibleName(), QString("Calculation"));
    p.TabModeBtn()->click();
    QCOMPARE(p.TabMode(), tm_Noise);
    QVERIFY(p.DACPanel().isVisible());
    QCOMPARE(p.DACPanel().Mode(), DPM_DEFAULT);
    QVERIFY(!p.HideBtn()->isVisible());
    QVERIFY(!p.Table()->isVisible());
    p.TabModeBtn()->click();
    QVERIFY(!p.DACPanel().isVisible());
    QVERIFY(p.HideBtn()->isVisible() && p.Table()->isVisible());
  }

  // A failed calculation's mark goes when the curve is edited by hand on the display.
  void handEditClearsAFailedMark() {
    TDACPanel p;
    p.Init();
    p.LoadCalcCharact(0, false, {}, 4);
    QCOMPARE(p.ResultStrip()->Result(0), gs_Error);
    QVERIFY(!p.DataCorrect());
    TOscPowerDACData d = p.Data();
    p.SetDataLock(d); // nothing changed: the mark stays
    QCOMPARE(p.ResultStrip()->Result(0), gs_Error);
    d.OscDAC[0].Cur.Data_X[0].Points_X[1] += 3;
    p.SetDataLock(d);
    QCOMPARE(p.ResultStrip()->Result(0), gs_None);
    QVERIFY(p.DataCorrect());
  }

  // The characteristics, the sensor information and the calibration come with the
  // connection; writing is permitted afterwards, but not while streaming.
  void connectionReadsTheCharacteristics() {
    TBench b;
    QVERIFY(!b.Btn("FM1_WRITE_BTN")->isEnabled());
    QVERIFY(b.Stream());
    const TOscPowerDACData& d = b.Panel().Data();
    QCOMPARE(d.PowerInd.Count, 2);
    QCOMPARE(d.OscDAC[0].Old.LowLevel, 300);
    QCOMPARE(d.OscDAC[0].Old.Data_X[0].Points_X[1], 40);
    QCOMPARE(d.OscDAC[0].Old.Points_Y[0], 2047); // levels derived
    QCOMPARE(d.OscDAC[0].Cur, d.OscDAC[0].Old);
    QCOMPARE(b.w.OscPowerDAC().Data, d);
    QCOMPARE(b.w.OscPanel().OscDACData().Data, d);
    QVERIFY(b.Panel().WriteTr());
    QVERIFY(!b.Btn("FM1_WRITE_BTN")->isEnabled());
    QVERIFY(b.Btn("FM1_TEST_BTN")->isEnabled());
    b.Stop();
    QVERIFY(b.Btn("FM1_WRITE_BTN")->isEnabled());
    QVERIFY(b.messages.isEmpty());
  }

  // A write asked for while streaming writes nothing and says why.
  void writeWhileStreamingIsRefused() {
    TBench b;
    QVERIFY(b.Stream());
    const auto before = b.dev.Memory;
    b.w.CtrPanel().OnDACWriteROM(nullptr, true);
    QCOMPARE(b.messages, QStringList{StopOsc});
    b.rt.Advance(2s);
    QVERIFY(b.dev.Memory == before);
    QVERIFY(b.dev.Commands.end() == std::find(b.dev.Commands.begin(), b.dev.Commands.end(), 256));
    b.Stop();
  }

  // Written characteristics reach the sensor in an image whose checksum matches it.
  void writeSendsTheImageWithItsChecksum() {
    TBench b;
    QVERIFY(b.Stream());
    b.Stop();
    b.Panel().LoadCalcLowLevel(700);
    b.Panel().LoadCalcCharact(1, true, TDACPCharact{{3, 8, 20, 50, 90, 0, 0}, 6}, 5);
    QCOMPARE(b.w.OscPowerDAC().Data.OscDAC[1].Cur.PointsCount, 5);
    b.Btn("FM1_WRITE_BTN")->click();
    QVERIFY(b.Idle());
    QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));
    QCOMPARE(RM_Stored_CRC(b.dev.Memory), RM_Image_CRC(b.dev.Memory));
    T_ROM_Module stored;
    stored.RM_Load_To_ROMMem(b.dev.Memory);
    TOscPowerDACData back;
    QVERIFY(DACReadFromROM(stored, back));
    QCOMPARE(back.OscDAC[0].Old.LowLevel, 700);
    QCOMPARE(back.OscDAC[1].Old.PointsCount, 5);
    QCOMPARE(back.OscDAC[1].Old.Data_X[1].Points_X[4], 90);
    QCOMPARE(back.OscDAC[1].Old.Data_X[1].Step, 6);
    // Everything else of the image stays as the sensor had it.
    std::uint8_t mode = 0;
    QVERIFY(stored.RM_Get_UInt8_Value("Int_MB_Address", mode));
    QCOMPARE(mode, 1);
    // The window's image is now what the sensor holds.
    QVERIFY(std::equal(b.dev.Memory.begin(), b.dev.Memory.end(), b.w.ROM().RM_ROMMem().begin()));
    b.w.PcsForm().hide();
  }

  // A write the sensor refuses changes neither the sensor nor the window's image, so a
  // later write (a user calibration) carries no curves the sensor never took.
  void refusedWriteLeavesTheImage() {
    TBench b;
    QVERIFY(b.Stream());
    b.Stop();
    const auto before = b.dev.Memory;
    const auto windowImage = b.w.ROM().RM_ROMMem();
    b.dev.FailCommand = 1; // the store
    b.dev.FailError = 2;
    b.Panel().LoadCalcLowLevel(700);
    b.Btn("FM1_WRITE_BTN")->click();
    QVERIFY(b.Idle());
    QVERIFY(b.dev.Memory == before);
    QVERIFY(std::equal(windowImage.begin(), windowImage.end(), b.w.ROM().RM_ROMMem().begin()));
    QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));
    QTRY_VERIFY(b.w.PcsForm().Button()->isEnabled());
    b.w.PcsForm().Button()->click(); // the user reads the error and closes it

    // The line lost once the sensor has stored: the window says it may hold the curves,
    // once the progress dialog with the error has gone (never both open together).
    b.dev.FailCommand = 0;
    b.dev.DropNext = [&] { return b.dev.Memory != before; };
    b.Btn("FM1_WRITE_BTN")->click();
    QVERIFY(b.Idle());
    QVERIFY2(b.dev.Memory != before, qPrintable(b.messages.join('\n')));
    QVERIFY(b.w.PcsForm().isVisible());
    QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));
    b.w.PcsForm().Button()->click();
    b.rt.RunPending();
    // (The restart that ends the write got no answer either: the sensor may also be
    // left in its configuration state, and the window says that first.)
    QVERIFY2(b.messages.size() == 2, qPrintable(b.messages.join('\n')));
    QVERIFY2(b.messages[0].contains("may be left in its configuration state"),
             qPrintable(b.messages[0]));
    QVERIFY2(b.messages[1].contains("may hold the new curves"), qPrintable(b.messages[1]));
    QVERIFY(b.w.ROMUnknown());

    // Until the sensor has been read again no write goes out: it would send the image
    // from before the store.
    b.dev.DropNext = nullptr;
    const auto stored = b.dev.Memory;
    const std::size_t requests = b.dev.Log.size();
    b.Panel().LoadCalcLowLevel(650);
    b.Btn("FM1_WRITE_BTN")->click();
    b.rt.Advance(2s);
    QCOMPARE(b.dev.Log.size(), requests);
    QCOMPARE(b.messages.size(), 3);
    QVERIFY2(b.messages[2].startsWith("Nothing written: after the failed store"),
             qPrintable(b.messages[2]));
    QVERIFY(b.dev.Memory == stored);

    // Start reads it: the curves it holds are the ones sent at 700 (no question about
    // unwritten changes for them), and writing is possible again.
    b.Panel().LoadCalcLowLevel(700);
    QStringList asked;
    b.w.AskKeepNewData = [&](const QString& q) {
      asked << q;
      return true;
    };
    QVERIFY(b.Stream());
    b.Stop();
    QVERIFY(asked.isEmpty());
    QVERIFY(!b.w.ROMUnknown());
    b.Panel().LoadCalcLowLevel(650);
    b.Btn("FM1_WRITE_BTN")->click();
    QVERIFY(b.Idle());
    QVERIFY(b.dev.Memory != stored);
    b.w.PcsForm().hide();
  }

  // Data the check rejects bring the warning; Cancel leaves everything, Replace takes
  // the saved characteristics for the rejected ones, after which the write goes on.
  void warningDialogPaths() {
    TBench b;
    QVERIFY(b.Stream());
    b.Stop();
    b.Panel().LoadCalcCharact(0, true, TDACPCharact{{1, 2, 3, 4, 0, 0, 0}, 4}, 4);
    b.Panel().LoadCalcCharact(1, false, TDACPCharact{}, 4); // a failed calculation
    QCOMPARE(b.Panel().ResultStrip()->Result(0), gs_Ok);
    QCOMPARE(b.Panel().ResultStrip()->Result(1), gs_Error);
    const TOscPowerDACData edited = b.Panel().Data();
    const auto before = b.dev.Memory;

    for (const bool replace : {false, true}) {
      b.Btn("FM1_WRITE_BTN")->click();
      TDACWriteMsgForm& f = b.w.DACMsgForm();
      QVERIFY(f.isVisible());
      QCOMPARE(f.windowTitle(), QString("Warning"));
      QVERIFY(f.TextLbl()->text().startsWith("Writing is not possible. Incorrect data."));
      // A screen reader hears what the warning says, not only "Warning".
      QCOMPARE(f.accessibleName(), QString("Warning"));
      QCOMPARE(f.accessibleDescription(), f.TextLbl()->text());
      QCOMPARE(f.TextLbl()->accessibleName(), f.TextLbl()->text());
      QCOMPARE(f.CancelBtn()->text(), QString("Cancel"));
      QCOMPARE(f.OverwriteBtn()->text(), QString("Replace"));
      QVERIFY(f.OverwriteBtn()->x() < f.CancelBtn()->x());
      (replace ? f.OverwriteBtn() : f.CancelBtn())->click();
      QVERIFY(!f.isVisible());
      b.rt.Advance(1s);
      QVERIFY(b.dev.Memory == before);
      if (!replace)
        QCOMPARE(b.Panel().Data(), edited);
    }
    // Replaced: the failed entry has its saved curve, the good one keeps the new.
    const TOscPowerDACData& d = b.Panel().Data();
    QCOMPARE(d.OscDAC[1].Cur.Data_X[1], d.OscDAC[1].Old.Data_X[1]);
    QCOMPARE(d.OscDAC[0].Cur.Data_X[0].Points_X[0], 1);
    QCOMPARE(b.Panel().ResultStrip()->Result(1), gs_None);
    QVERIFY(b.Panel().DataCorrect());
    QCOMPARE(b.w.OscPowerDAC().Data, d);
    b.Btn("FM1_WRITE_BTN")->click();
    QVERIFY(!b.w.DACMsgForm().isVisible());
    QVERIFY(b.Idle());
    QVERIFY(b.dev.Memory != before);
    b.w.PcsForm().hide();
  }

  // New data the sensor has not got are not replaced unseen at the next start: the
  // engineer keeps them (with their marks) or takes the sensor's (without the marks,
  // which then no longer refuse the write). Data written are no longer unsent.
  void unsentNewDataAtStart() {
    TBench b;
    QStringList asked;
    bool keep = true;
    b.w.AskKeepNewData = [&](const QString& q) {
      asked << q;
      return keep;
    };
    QVERIFY(b.Stream()); // the first connection replaces only the defaults
    QVERIFY(asked.isEmpty());
    b.Stop();
    const TOscPowerDACData sensor = b.Panel().Data();
    b.Panel().LoadCalcCharact(0, true, TDACPCharact{{1, 2, 3, 4, 0, 0, 0}, 4}, 4);
    b.Panel().LoadCalcCharact(1, false, TDACPCharact{}, 4);
    const TOscPowerDACData mine = b.Panel().Data();
    QVERIFY(!b.Panel().DataCorrect());

    for (const bool keeping : {true, false}) {
      keep = keeping;
      asked.clear();
      QVERIFY(b.Stream());
      b.rt.Advance(200ms);
      QCOMPARE(asked.size(), 1);
      QVERIFY(asked[0].startsWith("The new data hold changes"));
      const TOscPowerDACData& d = b.Panel().Data();
      QCOMPARE(d.OscDAC[0].Old, sensor.OscDAC[0].Old);
      if (keeping) {
        QCOMPARE(d, mine);
        QCOMPARE(b.Panel().ResultStrip()->Result(0), gs_Ok);
        QCOMPARE(b.Panel().ResultStrip()->Result(1), gs_Error);
      } else {
        QCOMPARE(d, sensor);
        QCOMPARE(b.Panel().ResultStrip()->Result(0), gs_None);
        QCOMPARE(b.Panel().ResultStrip()->Result(1), gs_None);
        QVERIFY(b.Panel().DataCorrect());
      }
      QCOMPARE(b.w.OscPowerDAC().Data, d);
      QCOMPARE(b.w.OscPanel().OscDACData().Data, d);
      b.Stop();
    }

    // Written new data count as the sensor's: the next start asks nothing.
    b.Panel().LoadCalcLowLevel(700);
    b.Btn("FM1_WRITE_BTN")->click();
    QVERIFY(b.Idle());
    b.w.PcsForm().Button()->click();
    asked.clear();
    QVERIFY(b.Stream());
    b.rt.Advance(200ms);
    QVERIFY(asked.isEmpty());
    QCOMPARE(b.Panel().Data().OscDAC[0].Old.LowLevel, 700);
    QCOMPARE(b.Panel().Data().OscDAC[0].Cur.LowLevel, 700);
    b.Stop();
    QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));
  }

  // While the stream waits for a sensor that starts late, the DAC tab is locked and a
  // test asked for all the same is refused: the display never shows a test whose block
  // the sensor did not receive, and the stream comes up in normal mode.
  void testDuringALateStartIsRefused() {
    TBench b;
    b.dev.AnswerFrom = b.rt.Now() + 4s;
    QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
    b.rt.Advance(1500ms);
    QCOMPARE(b.w.FramesShown(), 0);
    QVERIFY(b.w.CtrPanel().DACPanel().isEnabled() == false);
    QVERIFY(!b.Btn("FM1_TEST_BTN")->isEnabled());
    QVERIFY(!b.Btn("FM1_WRITE_BTN")->isEnabled());
    QVERIFY(!b.Btn("FM1_CALC_BTN")->isEnabled());
    b.w.CtrPanel().OnDACStartTest(nullptr, b.Panel().PowerDAC(), {});
    QCOMPARE(b.messages, QStringList{StartOsc});
    QVERIFY(!b.Panel().TestEn());
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data_DAC_Mode(), 0);
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.FramesShown() >= 3; }, 30s, 5ms));
    QVERIFY(b.Panel().isEnabled());
    QCOMPARE(b.dev.DACWrites, 0);
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data_DAC_Mode(), 0);
    // Once streaming the test is taken and its block reaches the sensor.
    b.Btn("FM1_TEST_BTN")->click();
    QVERIFY(b.Panel().TestEn());
    QVERIFY(b.rt.AdvanceUntil([&] { return b.dev.DACWrites > 0; }, 5s));
    b.Stop();
  }

  // A second write asked for while the first is still on the line is refused as what it
  // is (the sensor busy, not a stream), and only one image reaches the sensor.
  void secondWriteDuringAWriteIsRefused() {
    TBench b;
    QVERIFY(b.Stream());
    b.Stop();
    b.Panel().LoadCalcLowLevel(700);
    b.Btn("FM1_WRITE_BTN")->click();
    b.rt.Advance(300ms);
    QVERIFY(b.w.Sensor().SM_Status() != st_SM_Idle);
    QVERIFY(!b.Panel().isEnabled());
    QVERIFY(!b.w.CtrPanel().StartBtn()->isEnabled());
    b.w.CtrPanel().OnDACWriteROM(nullptr, true);
    QCOMPARE(b.messages, QStringList{Busy});
    QVERIFY(b.Idle());
    const auto stores = std::count(b.dev.Commands.begin(), b.dev.Commands.end(),
                                   RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Write_ROM));
    QCOMPARE(stores, 1);
    QVERIFY(!b.Panel().isEnabled()); // until the progress dialog is closed
    b.w.PcsForm().Button()->click();
    QVERIFY(b.Panel().isEnabled());
  }

  // The test is refused without a stream; with one it runs at the current entry's gain
  // with the test characteristic, and its end gives back what the engineer had, however
  // it ends.
  void testGivesTheControlValuesBack() {
    for (int way = 0; way < 4; ++way) {
      TBench b;
      b.Panel().SetOscEn(true); // the button as a stream would leave it
      b.Btn("FM1_TEST_BTN")->click();
      QCOMPARE(b.messages, QStringList{StartOsc});
      QVERIFY(!b.Panel().TestEn());
      b.messages.clear();

      const TOscControlData chosen = b.Chosen();
      QVERIFY(b.Stream());
      TOscPowerDACParam p = b.Panel().Param();
      p.PowerIndCur = 1;
      p.PowerCurSyncEn = false;
      b.Panel().SetParam(p);
      b.Btn("FM1_TEST_BTN")->click();
      QVERIFY(b.Panel().TestEn());
      QCOMPARE(b.w.OscPanelCtrlDataBuf(), chosen);
      QCOMPARE(b.w.Sensor().SM_Osc_Control_Data_DAC_Mode(), DACTestMode);
      QCOMPARE(b.w.Sensor().SM_Osc_Control_Data().Power, 2);
      QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Power, 2);
      const int writes = b.dev.DACWrites;
      QVERIFY(b.rt.AdvanceUntil([&] { return b.dev.DACWrites > writes; }, 5s));
      const TDACTestData sent =
          DAC_Test_Decode(std::span<const std::uint8_t, DAC_TEST_SIZE>(b.dev.DACTest));
      QCOMPARE(sent.Step, b.Panel().Data().OscDAC[1].Cur.Data_X[1].Step);
      QCOMPARE(sent.LowLevel, b.Panel().Data().OscDAC[1].Cur.LowLevel);

      switch (way) {
      case 0:
        b.Btn("FM1_TEST_BTN")->click();
        QVERIFY(b.w.Streaming());
        break;
      case 1:
        b.Stop();
        break;
      case 2:
        b.w.close();
        break;
      case 3: {
        b.dev.Silent = true; // the line breaks off
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [] {
          if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        });
        closer.start();
        QVERIFY(b.Idle());
        b.w.PcsForm().hide();
        break;
      }
      }
      QVERIFY(!b.Panel().TestEn());
      QCOMPARE(b.w.Sensor().SM_Osc_Control_Data_DAC_Mode(), 0);
      QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), chosen);
      QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), chosen);
      if (way == 0)
        b.Stop();
      QVERIFY(!b.w.Streaming());
    }
  }
};

QTEST_MAIN(TOscDACTest)
#include "osc_dac_test.moc"
