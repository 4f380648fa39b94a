// The oscilloscope window against the real qor-sensor-sim on its pseudo-terminal:
// Start, frames displayed, the simulator's level in the values table, Stop with the
// line back at its normal baud rate, and a second start on the same window; every stop
// and the program's end during the connection leave the simulator in its normal state.
#include "ExtStringGrid.h"
#include "fake_sensor_dialogs.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "qt_runtime.h"
#include "sensor_unit.h"
#include "sim_process.h"
#include "test_config_dir.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace qor;

namespace {

// The window on the simulator's COM99, its messages collected instead of shown.
void OnTheSimulator(TOscMainForm& w, QStringList& messages) {
  w.ShowMessage = [&messages](const QString& m) { messages << m; };
  TUtilGenSettings gen = w.UtilGenSettings();
  gen.COMPort = "COM99";
  gen.COMBaudrate = 19200;
  gen.MBAddress = 1;
  w.SetUtilGenSettings(gen);
  w.show();
}

// The simulator's Status as a fresh status read on COM99 finds it (1 normal, 3 the
// configuration state); -1 when the read fails.
int SimulatorStatus() {
  TQtRuntime rt;
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  TSensorModule probe(rt, view, prompt);
  probe.MB.ComPort().Properties().SetPortNum(99);
  probe.SM_Read_Status();
  if (!QTest::qWaitFor([&] { return probe.SM_Status() == st_SM_Idle; }, 20000) ||
      probe.SM_Error() != 0)
    return -1;
  return int(probe.RAM.Control.Status);
}

} // namespace

class TOscMainE2ETest : public QObject {
  Q_OBJECT

private slots:
  void streamFromTheSimulator() {
    TTestConfigDir config;
    const std::filesystem::path dir = config.Path().toStdString();
    sim::TSim sim({"--com", "99", "--memory", (dir / "sensor.data").string(), "--serial",
                   "QOR-E2E-0007", "--level", "420"},
                  dir);
    QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());

    TOscMainForm w;
    QStringList messages;
    OnTheSimulator(w, messages);

    for (int round = 0; round < 2; ++round) {
      const int before = w.FramesShown();
      QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(w.FramesShown() >= before + 20, 60000);
      QVERIFY(w.Streaming());
      QCOMPARE(w.CtrPanel().InfLabel(0)->text(), QString("Ser. number: QOR-E2E-0007"));
      bool ok = false;
      const double distance = w.CtrPanel().Table()->Cell(1, 3).replace(',', '.').toDouble(&ok);
      QVERIFY(ok);
      QVERIFY2(std::abs(distance - 420.0) < 1.0, qPrintable(w.CtrPanel().Table()->Cell(1, 3)));

      QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton);
      QVERIFY(!w.Streaming());
      QCOMPARE(w.Sensor().SM_Status(), st_SM_Idle);
      QCOMPARE(w.Sensor().MB.ComPort().Properties().BaudRate(), 19200u);
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    sim.Stop();
  }

  // Quick Start/Stop cycles and a stop on its own, each while the window connects: the
  // simulator works normally afterwards (never left in its configuration state).
  void quickStopsLeaveTheSimulatorNormal() {
    TTestConfigDir config;
    const std::filesystem::path dir = config.Path().toStdString();
    sim::TSim sim({"--com", "99", "--memory", (dir / "sensor.data").string()}, dir);
    QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());
    TOscMainForm w;
    QStringList messages;
    OnTheSimulator(w, messages);
    for (const int ms : {150, 350, 550, 750, 950, 1150, 600, 400, 800, 700}) {
      QTRY_VERIFY_WITH_TIMEOUT(w.CtrPanel().StartBtn()->isEnabled(), 10000);
      QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
      QTest::qWait(ms);
      QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.Sensor().SM_Status() == st_SM_Idle, 10000);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    // The oscilloscope mode ends 3 s after the last request; the configuration state
    // would not end at all.
    QTest::qWait(3500);
    QCOMPARE(SimulatorStatus(), 1);
    sim.Stop();
  }

  // The program's end (the window destroyed) at requests of the connection after the
  // configuration command: the sensor is restarted before the line closes, so it is in
  // its normal state at once (it would stay in its configuration state for good).
  void programEndAfterTheConfigurationCommand() {
    for (const int after : {0, 2, 6}) {
      TTestConfigDir config;
      const std::filesystem::path dir = config.Path().toStdString();
      sim::TSim sim({"--com", "99", "--memory", (dir / "sensor.data").string(), "--verbose"}, dir);
      QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());
      {
        TOscMainForm w;
        QStringList messages;
        OnTheSimulator(w, messages);
        QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
        int seen = -1; // requests since the configuration command
        QVERIFY(QTest::qWaitFor(
            [&] {
              while (const auto line = sim.ReadLineNow())
                if (line->find("<- 01 06 00 07 03 00") != std::string::npos)
                  seen = 0;
                else if (seen >= 0 && line->find(" <- ") != std::string::npos)
                  ++seen;
              return seen >= after;
            },
            30000));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
      }
      QCOMPARE(SimulatorStatus(), 1);
      sim.Stop();
    }
  }
};

QTEST_MAIN(TOscMainE2ETest)
#include "osc_main_e2e_test.moc"
