// The oscilloscope stream against the scripted sensor on the manual clock, on what it
// draws and how it ends: every frame is drawn at the values of the request it answers,
// Start shows what it asks with, every stop leaves the sensor in its normal state, no
// message holds the stream up, the export takes one frame whole, and a DAC test or a
// calculation changes no stored profile.
#include "ExtStringGrid.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_window_bench.h"
#include "plot_widget.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>

using namespace qor;
using namespace std::chrono_literals;

namespace {

// The window with a sensor whose image has two gain entries (amplifications Auto, 1, 2).
struct TBench : test::TOscWindowBench {
  TBench() : TOscWindowBench(760) { dev.Memory = test::OscSensorImage(); }
  QToolButton* Btn(const char* name) { return w.OscPanel().findChild<QToolButton*>(name); }
  QPushButton* DACBtn(const char* name) {
    return w.CtrPanel().DACPanel().findChild<QPushButton*>(name);
  }
  bool Frames(int more) {
    const int until = w.FramesShown() + more;
    return rt.AdvanceUntil([&] { return w.FramesShown() >= until; }, 30s, 5ms);
  }
  bool Start() {
    QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
    return Frames(2);
  }
  void Stop() { QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton); }
  // Every frame drawn is checked against the request the sensor answered it for.
  void CheckEachFrame() {
    w.OnFrameShown = [this](const TOscMeasData& m) {
      ++Checked;
      const std::size_t k = dev.OscAnswered.size();
      if (k == 0 || !(m.Request == dev.OscAnswered[k - 1]))
        ++Wrong;
      const TOscPanel& p = w.OscPanel();
      if (!(p.FrameCtr() == m.Request.Ctr) || !(p.EnvelopeCtr() == m.Request.Ctr))
        ++Wrong;
      // The envelope's first sample lies at the record's start.
      const int env = p.EnvelopeSeries();
      if (p.Chart()->Count(env) == 0 || p.Chart()->X(env, 0) != m.Request.Ctr.Offset * 0.5 ||
          p.Chart()->X(env, 1) - p.Chart()->X(env, 0) != m.Request.Ctr.Period)
        ++Wrong;
    };
  }
  int Checked = 0;
  int Wrong = 0;
};

} // namespace

class TOscStreamTest : public QObject {
  Q_OBJECT

private slots:
  // Start, amplification 2 and period 10, Stop, Start: the display shows what the
  // requests carry, and each frame is drawn at the values of its own request, also
  // while a change is on its way.
  void eachFrameIsDrawnAtItsRequest() {
    TBench b;
    b.CheckEachFrame();
    QVERIFY(b.Start());
    b.Btn("FPowerPlusBtn")->click();
    b.Btn("FPowerPlusBtn")->click();
    for (int i = 0; i < 8; ++i)
      b.Btn("FPeriodPlusBtn")->click();
    QVERIFY(b.Frames(4));
    const TOscControlData chosen = b.w.OscPanel().GetOscCtrlParam();
    QCOMPARE(chosen.Power, 2);
    QCOMPARE(chosen.Period, 10);
    b.Stop();
    QVERIFY(b.Start());
    QVERIFY(b.Frames(4));
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), chosen);
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), chosen);
    QCOMPARE(b.w.LastFrame().Request.Ctr, chosen);
    QCOMPARE(b.dev.OscAnswered.back().Ctr, chosen);
    // A change while a request is on the line: that frame is drawn at the values it was
    // asked with, the next ones at the new.
    const std::size_t asked = b.dev.OscAnswered.size();
    QVERIFY(b.rt.AdvanceUntil([&] { return b.dev.OscAnswered.size() > asked; }, 1s, 1ms));
    QCOMPARE(b.dev.OscAnswered.size(), static_cast<std::size_t>(b.Checked) + 1);
    b.Btn("FOffsetPlusBtn")->click();
    QVERIFY(b.Frames(3));
    QVERIFY(b.Checked > 10);
    QCOMPARE(b.Wrong, 0);
    b.Stop();
  }

  // Stop (or close) at every request of the connection, and quick Start/Stop cycles: the
  // sensor is back in its normal state each time (restarted when it was put into its
  // configuration state, else by the end of its oscilloscope mode), and Start is free
  // once the stop is done.
  void everyStopLeavesTheSensorNormal() {
    for (std::size_t stopAt = 1; stopAt <= 24; ++stopAt) {
      TBench b;
      QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
      QVERIFY(b.rt.AdvanceUntil([&] { return b.dev.Log.size() >= stopAt; }, 30s));
      const bool configEntered = !b.dev.Commands.empty();
      // Stop, or the window closed at that moment.
      if (stopAt % 2 == 0) {
        b.Stop();
      } else {
        b.w.close();
        QVERIFY(b.Idle());
        b.w.show();
      }
      QVERIFY(b.Idle());
      QVERIFY(b.w.CtrPanel().StartBtn()->isEnabled());
      QVERIFY(!b.w.Streaming());
      b.rt.Advance(4s);
      QVERIFY2(b.dev.Normal(), qPrintable(QString("stopped at request %1").arg(stopAt)));
      QVERIFY(!b.port->Open);
      QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));
      if (configEntered && b.dev.Commands.back() != 0x0400)
        QCOMPARE(b.dev.Commands.back(), std::uint16_t(0x0200)); // the restart came last
    }
    TBench b;
    for (int cycle = 0; cycle < 9; ++cycle) {
      QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
      b.rt.Advance(std::chrono::milliseconds(150 + 170 * cycle));
      b.Stop();
      QVERIFY(b.Idle());
    }
    b.rt.Advance(4s);
    QVERIFY(b.dev.Normal());
    QVERIFY(b.Start()); // and the next Start streams
    b.Stop();
  }

  // The line dies while the sensor is in its configuration state and the engineer
  // stops: the restart cannot reach it, and the message says what that means.
  void aStopWithoutLineSaysTheSensorMayBeLeftConfiguring() {
    TBench b;
    QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
    QVERIFY(b.rt.AdvanceUntil([&] { return !b.dev.Commands.empty(); }, 30s));
    b.dev.Silent = true;
    b.Stop();
    QVERIFY(!b.w.CtrPanel().StartBtn()->isEnabled()); // the restart is being tried
    QVERIFY(b.Idle());
    QVERIFY(b.w.CtrPanel().StartBtn()->isEnabled());
    QCOMPARE(b.messages.size(), 1);
    QVERIFY2(b.messages[0].contains("may be left in its configuration state"),
             qPrintable(b.messages[0]));
    QVERIFY(!b.w.PcsForm().isVisible());
  }

  // Every message that can come while the stream runs is held open for 10 seconds: the
  // requests go on under it and the stream is still there afterwards.
  void noMessageHoldsTheStream() {
    QTemporaryDir dir;
    const struct {
      const char* Name;
      std::function<void(TBench&)> Cause;
    } cases[] = {
        {"recording ended by a change",
         [&](TBench& b) {
           QVERIFY(b.w.StartRecord(dir.filePath("a.qrec")));
           QVERIFY(b.Frames(2));
           b.Btn("FPeriodPlusBtn")->click();
         }},
        {"recording's folder gone",
         [&](TBench& b) {
           QVERIFY(QDir(dir.path()).mkpath("sub"));
           QVERIFY(b.w.StartRecord(dir.filePath("sub/b.qrec")));
           QVERIFY(QDir(dir.filePath("sub")).removeRecursively());
         }},
        {"play while streaming", [&](TBench& b) { b.w.Play(dir.filePath("none.qrec")); }},
        {"calculation for the current gain at Auto", [](TBench& b) { b.w.StartDACCalc(2); }},
    };
    for (const auto& c : cases) {
      TBench b;
      int heldFrames = -1;
      bool streamingAfter = false;
      b.w.ShowMessage = [&](const QString& m) {
        b.messages << m;
        if (heldFrames >= 0)
          return;
        const int before = b.w.FramesShown();
        b.rt.Advance(10s); // the box stays open this long
        heldFrames = b.w.FramesShown() - before;
        streamingAfter = b.w.Streaming();
      };
      QVERIFY(b.Start());
      c.Cause(b);
      QVERIFY2(b.rt.AdvanceUntil([&] { return heldFrames >= 0; }, 5s), c.Name);
      QVERIFY2(heldFrames > 50, qPrintable(QString("%1: %2 frames").arg(c.Name).arg(heldFrames)));
      QVERIFY2(streamingAfter, c.Name);
      QVERIFY2(b.Frames(5), c.Name);
      QVERIFY2(b.w.Streaming(), c.Name);
      b.Stop();
    }
  }

  // The question about new data not written, asked when the stream connects, held open
  // for 10 seconds: the stream connects under it and runs on.
  void theQuestionAtConnectionHoldsNothing() {
    TBench b;
    QVERIFY(b.Start());
    b.Stop();
    QVERIFY(b.Idle());
    b.w.CtrPanel().DACPanel().LoadCalcLowLevel(700); // new data the sensor has not got
    int heldFrames = -1;
    b.w.AskKeepNewData = [&](const QString&) {
      const int before = b.w.FramesShown();
      b.rt.Advance(10s);
      heldFrames = b.w.FramesShown() - before;
      return true;
    };
    QVERIFY(b.Start());
    QVERIFY(b.rt.AdvanceUntil([&] { return heldFrames >= 0; }, 5s));
    QVERIFY2(heldFrames > 50, qPrintable(QString::number(heldFrames)));
    QVERIFY(b.Frames(5));
    b.Stop();
  }

  // Without a replacement the message is a box of its own that is not modal: the stream
  // goes on while it is open.
  void theMessageBoxIsNotModal() {
    TBench b;
    b.w.ShowMessage = nullptr;
    QVERIFY(b.Start());
    b.w.Play(QStringLiteral("/nonexistent/none.qrec"));
    b.rt.RunPending();
    auto* box = b.w.findChild<QMessageBox*>("FMessageBox");
    QVERIFY(box && box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(b.Frames(50));
    QVERIFY(b.w.Streaming());
    box->button(QMessageBox::Ok)->click();
    b.Stop();
  }

  // The CSV export after an ADC zero-line frame holds the ordinary frame shown before
  // it: its number, time, phase, values and samples together.
  void exportAfterAZeroLineFrameTakesOneFrame() {
    TBench b;
    TOscMeasData m;
    m.Conv.ADCStep = 2;
    m.Table.UInt16_ADC[2] = 2;
    m.Conv.Time = 123.4f;
    m.ADC.Size = 200;
    for (int i = 0; i < 200; ++i)
      m.ADC.Data[i] = 700 + i;
    b.w.ProcessFrame(m);
    const std::string shown = "0," + std::to_string(b.w.LastFrameMs()) + ",2,";
    b.rt.Advance(100ms);
    TOscMeasData zero = m;
    zero.Conv.ADCStep = 200;
    zero.Table.UInt16_ADC[2] = 200;
    zero.Conv.Time = 999.0f;
    for (int i = 0; i < 200; ++i)
      zero.ADC.Data[i] = 5;
    b.w.ProcessFrame(zero);
    // The values table, refreshed in another language and back, shows the frame too.
    b.w.SetLang(1);
    b.w.SetLang(0);
    QCOMPARE(b.w.CtrPanel().Table()->Cell(1, 1), QString("123,4"));
    QTemporaryDir dir;
    const QString path = dir.filePath("f.csv");
    QVERIFY(b.w.ExportCsv(path));
    std::ifstream in(path.toStdString());
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    QVERIFY2(row.rfind(shown, 0) == 0, row.c_str());
    QVERIFY2(row.find(",899") != std::string::npos, row.c_str());
    QCOMPARE(b.w.LastFrameNo(), std::int64_t(0));
  }

  // A DAC test and a calculation take the stream over for a while: the profiles stay as
  // they were saved, the display gets the engineer's values back, nothing is reported
  // as changed settings.
  void aTestOrACalculationSavesNoProfile() {
    TBench b;
    int reported = 0;
    b.w.OnChangeOscSettings = [&] { ++reported; };
    QVERIFY(b.Start());
    for (int i = 0; i < 3; ++i)
      b.Btn("FPeriodPlusBtn")->click();
    const TOscControlData working = b.w.OscPanel().GetOscCtrlParam();
    const TOscGenSettings stored = b.w.OscPanel().OscSettings();
    b.w.CtrPanel().TabModeBtn()->click();
    b.DACBtn("FM1_TEST_BTN")->click();
    QVERIFY(b.Frames(3));
    QVERIFY(b.w.OscPanel().GetOscCtrlParam() != working);
    b.DACBtn("FM1_TEST_BTN")->click();
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), working);
    QCOMPARE(b.w.OscPanel().OscSettings(), stored);
    b.w.StartDACCalc(2 - 1);
    QVERIFY(b.Frames(20));
    b.w.StopDACCalc();
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), working);
    QCOMPARE(b.w.OscPanel().OscSettings(), stored);
    QCOMPARE(reported, 0);
    b.Stop();
  }
};

QTEST_MAIN(TOscStreamTest)
#include "osc_stream_test.moc"
