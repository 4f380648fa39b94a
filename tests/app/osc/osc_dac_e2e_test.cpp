// The DAC tab against the real qor-sensor-sim: the curves read on connection, edited,
// written (the simulator refuses an image whose checksum does not match it), and read
// back equal on the next connection.
#include "dac_panel.h"
#include "osc_control_panel.h"
#include "osc_dac_rom.h"
#include "osc_main.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "sim_process.h"
#include "test_config_dir.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <iterator>
#include <memory>

using namespace qor;

class TOscDACE2ETest : public QObject {
  Q_OBJECT

private slots:
  void curvesWrittenReadBackEqual() {
    TTestConfigDir config;
    const std::filesystem::path dir = config.Path().toStdString();
    const std::filesystem::path memory = dir / "sensor.data";
    sim::TSim sim({"--com", "99", "--memory", memory.string(), "--serial", "QOR-E2E-0008"}, dir);
    QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());

    TOscMainForm w;
    QStringList messages;
    w.ShowMessage = [&](const QString& m) { messages << m; };
    TUtilGenSettings gen = w.UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    w.SetUtilGenSettings(gen);
    w.show();
    w.CtrPanel().TabModeBtn()->click();
    TDACPanel& panel = w.CtrPanel().DACPanel();
    auto* write = panel.findChild<QPushButton*>("FM1_WRITE_BTN");
    auto connect = [&] {
      const int before = w.FramesShown();
      QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(w.FramesShown() >= before + 3, 60000);
      QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton);
      QVERIFY(!w.Streaming());
    };

    connect();
    QVERIFY(write->isEnabled());
    // New curves: a low level and two gain entries, one per channel.
    TOscPowerDACData d = panel.Data();
    d.PowerInd.Count = 2;
    d.PowerInd.Value[0] = 0x00;
    d.PowerInd.Value[1] = 0x23;
    panel.SetData(d);
    panel.LoadCalcLowLevel(640);
    panel.LoadCalcCharact(0, true, TDACPCharact{{5, 12, 30, 70, 120, 0, 0}, 4}, 5);
    panel.LoadCalcCharact(1, true, TDACPCharact{{2, 4, 8, 16, 32, 64, 0}, 10}, 6);
    const TOscPowerDACData written = panel.Data();
    QVERIFY(panel.DataCorrect());

    QTest::mouseClick(write, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.Sensor().SM_Status() != st_SM_Idle, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(w.Sensor().SM_Status() == st_SM_Idle, 60000);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QTRY_VERIFY(w.PcsForm().Button()->isEnabled());
    w.PcsForm().Button()->click();

    // The simulator's memory holds the curves under a checksum that matches them.
    std::ifstream file(memory, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    QCOMPARE(bytes.size(), ROM_MEM_SIZE);
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    std::copy(bytes.begin(), bytes.end(), img.begin());
    QCOMPARE(RM_Stored_CRC(img), RM_Image_CRC(img));

    // The next connection reads back what was written.
    connect();
    const TOscPowerDACData& back = panel.Data();
    QCOMPARE(back.PowerInd, written.PowerInd);
    for (int ch = 0; ch < 2; ++ch) {
      QCOMPARE(back.OscDAC[ch].Old, written.OscDAC[ch].Cur);
      QCOMPARE(back.OscDAC[ch].Cur, written.OscDAC[ch].Cur);
      QCOMPARE(back.OscDAC[ch].PowerList, written.OscDAC[ch].PowerList);
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    sim.Stop();
  }
};

QTEST_MAIN(TOscDACE2ETest)
#include "osc_dac_e2e_test.moc"
