// The oscilloscope window's lock offscreen, against the scripted sensor on the manual
// clock: while a write (the DAC tab's curves, a calibration from the accelerometer tool)
// is on the line, nothing that starts another operation is usable (Start, Settings, the
// DAC tab's Write, Test and Calculate), whatever happens meanwhile (a language change,
// the window closed and shown again, a second write, Start, the line dying); once the write has
// ended and its result (or error) is read, the window is free again.
#include "dac_panel.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_window_bench.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "tool_accel_form.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qor;
using namespace std::chrono_literals;

namespace {

enum class TOp : std::uint8_t { DACWrite, FactoryCalib, UserCalib };
enum class TMeanwhile : std::uint8_t {
  Nothing,
  Language,
  Reopen,
  ReopenAndLanguage,
  Twice,
  StartAsked,
  LineDies
};

struct TBench : test::TOscWindowBench {
  TBench() : TOscWindowBench(760) {
    dev.Memory = test::OscSensorImage();
    w.CtrPanel().TabModeBtn()->click();
  }
  TDACPanel& Panel() { return w.CtrPanel().DACPanel(); }
  QPushButton* Btn(const char* name) {
    return Panel().findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // What would start another operation, by name, where it is usable.
  QStringList Usable() {
    QStringList v;
    const std::pair<const char*, QAbstractButton*> buttons[] = {
        {"Start", w.CtrPanel().StartBtn()}, {"Settings", w.CtrPanel().OptionsBtn()},
        {"Write", Btn("FM1_WRITE_BTN")},    {"Test", Btn("FM1_TEST_BTN")},
        {"Calculate", Btn("FM1_CALC_BTN")},
    };
    for (const auto& [name, b] : buttons)
      if (b->isEnabled())
        v << QString::fromLatin1(name);
    return v;
  }
  void Language() {
    TUtilGenSettings g = w.UtilGenSettings();
    g.Lang = g.Lang == 0 ? 1 : 0;
    w.SetUtilGenSettings(g);
  }
  // The write is sent from what a stream has read of the sensor.
  void Begin(TOp op) {
    QVERIFY(StreamFrames(2));
    if (op == TOp::DACWrite) {
      QTest::mouseClick(w.CtrPanel().StopBtn(), Qt::LeftButton);
      Panel().LoadCalcLowLevel(700);
      Btn("FM1_WRITE_BTN")->click();
      return;
    }
    TAccelForm& tool = w.AccelForm();
    tool.show();
    (op == TOp::FactoryCalib ? tool.FactoryButton() : tool.UserButton())->click();
    for (int step = 0; step < 3; ++step)
      tool.NextButton()->click();
  }
};

} // namespace

Q_DECLARE_METATYPE(TOp)
Q_DECLARE_METATYPE(TMeanwhile)

class TOscLockTest : public QObject {
  Q_OBJECT

private slots:
  void writeLocksTheWindowUntilItEnds_data() {
    QTest::addColumn<TOp>("op");
    QTest::addColumn<TMeanwhile>("meanwhile");
    const struct {
      const char* Name;
      TOp Op;
      TMeanwhile Meanwhile;
    } cases[] = {
        {"DAC write", TOp::DACWrite, TMeanwhile::Nothing},
        {"DAC write, language", TOp::DACWrite, TMeanwhile::Language},
        {"DAC write, reopened", TOp::DACWrite, TMeanwhile::Reopen},
        {"DAC write, reopened, language", TOp::DACWrite, TMeanwhile::ReopenAndLanguage},
        {"DAC write, twice", TOp::DACWrite, TMeanwhile::Twice},
        {"DAC write, the line dies", TOp::DACWrite, TMeanwhile::LineDies},
        {"DAC write, Start asked all the same", TOp::DACWrite, TMeanwhile::StartAsked},
        {"factory calibration", TOp::FactoryCalib, TMeanwhile::Nothing},
        {"factory calibration, language", TOp::FactoryCalib, TMeanwhile::Language},
        {"factory calibration, reopened", TOp::FactoryCalib, TMeanwhile::Reopen},
        {"user calibration", TOp::UserCalib, TMeanwhile::Nothing},
        {"user calibration, the line dies", TOp::UserCalib, TMeanwhile::LineDies},
        {"user calibration, reopened, language", TOp::UserCalib, TMeanwhile::ReopenAndLanguage},
    };
    for (const auto& c : cases)
      QTest::newRow(c.Name) << c.Op << c.Meanwhile;
  }

  void writeLocksTheWindowUntilItEnds() {
    QFETCH(TOp, op);
    QFETCH(TMeanwhile, meanwhile);
    TBench b;
    b.Begin(op);
    b.rt.Advance(300ms);
    QVERIFY(b.w.Sensor().SM_Status() != st_SM_Idle);
    QVERIFY(b.w.Sensor().SM_Trans_Mode() == md_TrOther);
    switch (meanwhile) {
    case TMeanwhile::Nothing:
      break;
    case TMeanwhile::Language:
      b.Language();
      break;
    case TMeanwhile::Reopen:
    case TMeanwhile::ReopenAndLanguage:
      b.w.close();
      b.rt.Advance(100ms);
      if (meanwhile == TMeanwhile::ReopenAndLanguage)
        b.Language();
      b.w.show();
      break;
    case TMeanwhile::Twice:
      b.w.CtrPanel().OnDACWriteROM(nullptr, true);
      break;
    case TMeanwhile::LineDies:
      b.dev.Silent = true;
      break;
    case TMeanwhile::StartAsked:
      // Refused as busy: the panel does not go into a stream that never started.
      emit b.w.CtrPanel().StartBtn()->clicked();
      QVERIFY2(b.messages.contains(QStringLiteral("The sensor is busy with another operation. "
                                                  "Repeat when it has finished.")),
               qPrintable(b.messages.join('\n')));
      break;
    }
    b.rt.Advance(100ms);
    QVERIFY(b.w.Sensor().SM_Status() != st_SM_Idle);
    QVERIFY2(b.Usable().isEmpty(), qPrintable(b.Usable().join(QStringLiteral(", "))));
    QVERIFY(b.Idle());
    // The result in the progress dialog holds the window until it is read.
    if (b.w.PcsForm().isVisible()) {
      QVERIFY(!b.w.CtrPanel().StartBtn()->isEnabled());
      b.w.PcsForm().Button()->click();
    }
    QVERIFY(b.w.CtrPanel().StartBtn()->isEnabled());
    QVERIFY(b.w.CtrPanel().OptionsBtn()->isEnabled());
    QVERIFY(b.Btn("FM1_WRITE_BTN")->isEnabled());
  }
};

QTEST_MAIN(TOscLockTest)
#include "osc_lock_test.moc"
