// The accelerometer tool of the oscilloscope window against the real qor-sensor-sim
// with a tilt: the tool shows the simulator's tilt, a factory calibration reaches the
// simulator's accelerometer data (read back on the next connection), and a user
// calibration lands in its configuration memory with a valid checksum.
#include "ROM.h"
#include "dac_panel.h"
#include "dac_write_msg_form.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "sim_process.h"
#include "test_config_dir.h"
#include "tool_accel_form.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

using namespace qor;

namespace {

constexpr double TiltX = 5, TiltY = 3; // degrees
constexpr double Rad = std::numbers::pi / 180.0;

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The four values of a calibration in an image, by parameter name.
TCalibData ImageCalib(const std::vector<std::uint8_t>& bytes, const char* prefix) {
  T_ROM_Module rom;
  rom.RM_Load_To_ROMMem(TROMMemView(bytes.data(), ROM_MEM_SIZE));
  float v[4] = {};
  const char* axes[4] = {"X0", "Y0", "Z0", "D0"};
  for (int i = 0; i < 4; ++i)
    rom.RM_Get_Float_Value(std::string(prefix) + axes[i], v[i]);
  return {v[0], v[1], v[2], v[3]};
}

bool SameAsFloats(const TCalibData& a, const TCalibData& b) {
  const auto f = [](double v) { return static_cast<float>(v); };
  return f(a.Angle_Zero_X) == f(b.Angle_Zero_X) && f(a.Angle_Zero_Y) == f(b.Angle_Zero_Y) &&
         f(a.Angle_Zero_Z) == f(b.Angle_Zero_Z) && f(a.Angle_Direction) == f(b.Angle_Direction);
}

// Within the tolerance; the angles are shown with one decimal, so 3.1 for a true 3.0
// (read 3.05 with the simulator's noise) is a tenth away, not a hair more.
bool Near(double a, double b, double tolerance) {
  return std::abs(a - b) <= tolerance + 1e-9;
}

} // namespace

class TOscMainAccelE2ETest : public QObject {
  Q_OBJECT

private slots:
  void tiltAndCalibrationsWithTheSimulator() {
    TTestConfigDir config;
    const std::filesystem::path dir = config.Path().toStdString();
    const std::filesystem::path memory = dir / "sensor.data";
    sim::TSim sim({"--com", "99", "--memory", memory.string(), "--tilt", "5,3"}, dir);
    QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());

    TOscMainForm w;
    QStringList messages;
    w.ShowMessage = [&](const QString& m) { messages << m; };
    w.SetAdminEnable(true);
    TUtilGenSettings gen = w.UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    w.SetUtilGenSettings(gen);
    w.show();
    TAccelForm& tool = w.AccelForm();
    const auto stream = [&] {
      const int before = w.FramesShown();
      QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(w.FramesShown() >= before + 5, 60000);
    };
    // Waits for the write to end and closes its progress dialog.
    const auto written = [&] {
      QTRY_VERIFY_WITH_TIMEOUT(w.Sensor().SM_Status() == st_SM_Idle, 60000);
      QTRY_VERIFY_WITH_TIMEOUT(w.PcsForm().Button()->isEnabled(), 5000);
      w.PcsForm().Button()->click();
      QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    };

    // The tilt as the tool shows it: upright, X mirrored; Z is the whole tilt.
    stream();
    w.OscPanel().findChild<QToolButton*>("FAccelBtn")->click();
    QVERIFY(tool.isVisible());
    const int shownFrom = w.FramesShown();
    QTRY_VERIFY_WITH_TIMEOUT(w.FramesShown() >= shownFrom + 3, 30000);
    const double gx = std::sin(TiltX * Rad), gy = std::sin(TiltY * Rad);
    const double wholeTilt = std::acos(std::sqrt(1 - gx * gx - gy * gy)) / Rad;
    double x = 0, y = 0, z = 0;
    // Written with the window's decimal comma.
    QCOMPARE(std::sscanf(tool.accessibleDescription().replace(',', '.').toLatin1().constData(),
                         "X %lf; Y %lf; Z %lf", &x, &y, &z),
             3);
    QVERIFY2(Near(x, -TiltX, 0.1) && Near(y, TiltY, 0.1) && Near(z, wholeTilt, 0.1),
             qPrintable(tool.accessibleDescription()));

    // Factory calibration in this position: written to the accelerometer data, which
    // the simulator keeps in its configuration and reports on the next connection.
    tool.FactoryButton()->click();
    for (int step = 0; step < 3; ++step)
      tool.NextButton()->click();
    QVERIFY(!tool.isVisible());
    QVERIFY(!w.Streaming());
    written();
    const TCalibData factory = w.AccelFactoryCalib();
    QVERIFY(Near(factory.Angle_Zero_X, TiltX * Rad, 0.1 * Rad));
    QVERIFY(Near(factory.Angle_Zero_Y, TiltY * Rad, 0.1 * Rad));
    QVERIFY(Near(factory.Angle_Zero_Z, wholeTilt * Rad, 0.1 * Rad));
    const std::vector<std::uint8_t> afterFactory = FileBytes(memory);
    QCOMPARE(afterFactory.size(), ROM_MEM_SIZE);
    QVERIFY(SameAsFloats(ImageCalib(afterFactory, "AS_FAngle_"), factory));

    // The sensor's own curves (its factory low level 2048 among them) written back in the
    // same connection: no warning, and the image sent carries the new factory
    // calibration, so the sensor's memory is what it was, byte for byte.
    w.CtrPanel().TabModeBtn()->click();
    auto* writeCurves = w.CtrPanel().DACPanel().findChild<QPushButton*>("FM1_WRITE_BTN");
    QVERIFY(writeCurves->isEnabled());
    QCOMPARE(w.CtrPanel().DACPanel().Data().OscDAC[0].Old.LowLevel, 2048);
    QTest::mouseClick(writeCurves, Qt::LeftButton);
    QVERIFY(!w.DACMsgForm().isVisible());
    written();
    const std::vector<std::uint8_t> afterCurves = FileBytes(memory);
    QVERIFY(SameAsFloats(ImageCalib(afterCurves, "AS_FAngle_"), factory));
    QVERIFY(afterCurves == afterFactory);
    w.CtrPanel().TabModeBtn()->click();

    stream();
    QVERIFY(SameAsFloats(w.AccelFactoryCalib(), factory)); // read back from the sensor
    w.OscPanel().findChild<QToolButton*>("FAccelBtn")->click();
    const int calibratedFrom = w.FramesShown();
    QTRY_VERIFY_WITH_TIMEOUT(w.FramesShown() >= calibratedFrom + 3, 30000);
    QVERIFY2(Near(tool.Calc().CalcAngleX(), 0, 0.1) && Near(tool.Calc().CalcAngleY(), 0, 0.1) &&
                 Near(tool.Calc().CalcAngleZ(), 0, 0.1),
             qPrintable(tool.accessibleDescription()));

    // User calibration with the cable turned by 30 degrees: into the configuration
    // memory, nothing else changed, the checksum that of the new image.
    tool.UserButton()->click();
    tool.NextButton()->click();
    for (int i = 0; i < 3; ++i)
      QTest::keyClick(&tool, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(tool.Calc().AngleGr(), 30.0);
    tool.NextButton()->click();
    tool.NextButton()->click();
    written();
    const TCalibData user = w.AccelUserCalib();
    QVERIFY(Near(user.Angle_Direction, 30 * Rad, 1e-9));
    QVERIFY(Near(user.Angle_Zero_X, 0, 0.1 * Rad));
    const std::vector<std::uint8_t> afterUser = FileBytes(memory);
    QCOMPARE(afterUser.size(), ROM_MEM_SIZE);
    QVERIFY(SameAsFloats(ImageCalib(afterUser, "AS_UAngle_"), user));
    QVERIFY(SameAsFloats(ImageCalib(afterUser, "AS_FAngle_"), factory));
    const std::uint16_t crc = RM_Image_CRC(TROMMemView(afterUser.data(), ROM_MEM_SIZE));
    QCOMPARE(afterUser[ROM_CRC_ADDR] | afterUser[ROM_CRC_ADDR + 1] << 8, int{crc});
    // Only the user calibration and the checksum differ from the image before.
    T_ROM_Module expected;
    expected.RM_Load_To_ROMMem(TROMMemView(afterFactory.data(), ROM_MEM_SIZE));
    const char* axes[4] = {"X0", "Y0", "Z0", "D0"};
    const double values[4] = {user.Angle_Zero_X, user.Angle_Zero_Y, user.Angle_Zero_Z,
                              user.Angle_Direction};
    for (int i = 0; i < 4; ++i)
      QVERIFY(expected.RM_Set_Float_Value(std::string("AS_UAngle_") + axes[i],
                                          static_cast<float>(values[i])));
    for (std::size_t i = 0; i < ROM_CRC_ADDR; ++i)
      QVERIFY2(expected.RM_ROMMem()[i] == afterUser[i], qPrintable(QString::number(i)));
    sim.Stop();
  }

  // A factory calibration taken away from level, then the sensor tilted further (the
  // simulator started again on the same memory with the new tilt): the tool shows the
  // further tilt itself, within 0.2 degrees, at two zero positions.
  void furtherTiltAfterACalibrationAwayFromLevel() {
    struct TCase {
      double ZeroX, ZeroY, TiltX, TiltY; // degrees; the tilt relative to the zero
    } cases[] = {{8, 12, 10, 0}, {-20, 15, 0, -10}};
    for (const TCase& c : cases) {
      TTestConfigDir config;
      const std::filesystem::path dir = config.Path().toStdString();
      const std::string memory = (dir / "sensor.data").string();
      const auto tilt = [](double x, double y) {
        return QString("%1,%2").arg(x).arg(y).toStdString();
      };
      TOscMainForm w;
      QStringList messages;
      w.ShowMessage = [&](const QString& m) { messages << m; };
      w.SetAdminEnable(true);
      TUtilGenSettings gen = w.UtilGenSettings();
      gen.COMPort = "COM99";
      gen.COMBaudrate = 19200;
      gen.MBAddress = 1;
      w.SetUtilGenSettings(gen);
      w.show();
      TAccelForm& tool = w.AccelForm();
      auto* accelBtn = w.OscPanel().findChild<QToolButton*>("FAccelBtn");
      const auto frames = [&](int n) {
        const int before = w.FramesShown();
        QTRY_VERIFY_WITH_TIMEOUT(w.FramesShown() >= before + n, 60000);
      };
      {
        sim::TSim sim({"--com", "99", "--memory", memory, "--tilt", tilt(c.ZeroX, c.ZeroY)}, dir);
        QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());
        QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
        frames(5);
        accelBtn->click();
        frames(3);
        tool.FactoryButton()->click();
        for (int step = 0; step < 3; ++step)
          tool.NextButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.Sensor().SM_Status() == st_SM_Idle, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(w.PcsForm().Button()->isEnabled(), 5000);
        w.PcsForm().Button()->click();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        sim.Stop();
      }
      sim::TSim sim(
          {"--com", "99", "--memory", memory, "--tilt", tilt(c.ZeroX + c.TiltX, c.ZeroY + c.TiltY)},
          dir);
      QVERIFY2(sim.Ready(), sim.ReadyLine().c_str());
      QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
      frames(5);
      accelBtn->click();
      QVERIFY(tool.isVisible());
      frames(3);
      // The factory direction turns the shown axes by the direction taken at the zero
      // (arbitrary there); the whole further tilt is what Z shows.
      const double whole = std::hypot(c.TiltX, c.TiltY);
      QVERIFY2(Near(tool.Calc().CalcAngleZ(), whole, 0.2),
               qPrintable(tool.accessibleDescription()));
      QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton);
      QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
      sim.Stop();
    }
  }
};

QTEST_MAIN(TOscMainAccelE2ETest)
#include "osc_main_accel_e2e_test.moc"
