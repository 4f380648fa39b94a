// The oscilloscope window's settings dialog and accelerometer tool, offscreen: the
// dialog's copy taken back only by OK and kept over a restart of the utility, the tool
// shown and fed by the window, and calibration writes refused with nothing written.
#include "dac_panel.h"
#include "fake_serial_port.h"
#include "main_start_form.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_settings_form.h"
#include "osc_window_bench.h"
#include "sensor_sim.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "test_config_dir.h"
#include "tool_accel_form.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace qor;
using namespace std::chrono_literals;

namespace {

// The window on the manual clock, wired to the scripted sensor on COM99, whose
// configuration memory is a fresh image of the current layout.
struct TBench : test::TOscWindowBench {
  int changes = 0;

  explicit TBench(const TOscSettings& stn = DefaultOscSettings()) : TOscWindowBench(700, false) {
    sim::TSimMemory memory;
    memory.Fresh(ROM_VER_0210);
    std::copy(memory.Stored().begin(), memory.Stored().end(), dev.Memory.begin());
    w.OnChangeOscSettings = [this] { ++changes; };
    w.SetAdminEnable(true);
    // Stored, then applied with the general settings, as the launcher does.
    w.SetOscSettings(stn);
    w.SetUtilGenSettings(w.UtilGenSettings());
    w.show();
  }
  QToolButton* AccelBtn() { return w.OscPanel().findChild<QToolButton*>("FAccelBtn"); }
  // The tool's three steps of a calibration, the last one asking for the write.
  void Calibrate(TCalMode mode) {
    TAccelForm& tool = w.AccelForm();
    if (!tool.isVisible())
      AccelBtn()->click();
    (mode == cm_Factory ? tool.FactoryButton() : tool.UserButton())->click();
    for (int step = 0; step < 3; ++step)
      tool.NextButton()->click();
  }
};

TOscMeasData IncFrame(std::int16_t x, std::int16_t y, std::int16_t z, std::int32_t step = 1) {
  TOscMeasData m;
  m.Conv.ADCStep = step;
  m.Conv.IncX = x;
  m.Conv.IncY = y;
  m.Conv.IncZ = z;
  return m;
}

void Choose(QWidget& form, const char* name, int index) {
  auto* list = form.findChild<QComboBox*>(QString::fromLatin1(name));
  QVERIFY2(list, name);
  list->setCurrentIndex(index);
  emit list->activated(index);
}

void Click(QWidget& form, const char* name) {
  auto* w = form.findChild<QWidget*>(QString::fromLatin1(name));
  QVERIFY2(w, name);
  if (auto* box = qobject_cast<QCheckBox*>(w))
    box->click();
  else
    QTest::mouseClick(w, Qt::LeftButton);
}

// A profile 0 with a font size the list does not offer, the pointer off, markers on.
TOscSettings Stored() {
  TOscSettings s = DefaultOscSettings();
  s.Osc.Prof[0].IndFontSize = 18;
  s.Osc.Prof[0].PointerEn = false;
  s.Osc.Prof[0].MarkerEn = true;
  s.Inc.Size = 260;
  return s;
}

} // namespace

class TOscMainAccelTest : public QObject {
  Q_OBJECT

private slots:
  // What the Settings button's dialog leaves in the window: OK takes the copy (and the
  // panels show it), Cancel and the close button take nothing; a value the lists do not
  // offer stays; a check box stores its ticked state.
  void settingsDialogWorksOnACopy() {
    using TEdit = std::function<void(TOscSettingsForm&)>;
    using TExpect = std::function<void(TOscSettings&)>;
    const TEdit edits = [](TOscSettingsForm& f) {
      Choose(f, "OscProf", 1);
      Choose(f, "OscLineWidth", 4);
      Choose(f, "OscProf", 0);
      Choose(f, "OscGType", 1);
      Click(f, "IncBackColor");
    };
    const TExpect edited = [](TOscSettings& s) {
      s.Osc.Prof[1].LineWidth = 5;
      s.Osc.Prof[0].GType = 1;
      s.Inc.BackColor = 0x123456;
    };
    const TEdit ok = [](TOscSettingsForm& f) { f.OkButton()->click(); };
    const struct {
      const char* Name;
      TEdit Edit;
      TEdit End;
      TExpect Expect; // none: the settings stay as they were
    } cases[] = {
        {"OK takes edits of two profiles, the unlisted size kept", edits, ok, edited},
        {"Cancel takes nothing", edits, [](TOscSettingsForm& f) { f.CancelButton()->click(); }, {}},
        {"the close button takes nothing", edits, [](TOscSettingsForm& f) { f.close(); }, {}},
        {"ticking stores 1", [](TOscSettingsForm& f) { Click(f, "OscPointerEn"); }, ok,
         [](TOscSettings& s) { s.Osc.Prof[0].PointerEn = true; }},
        {"unticking stores 0", [](TOscSettingsForm& f) { Click(f, "OscMarkerEn"); }, ok,
         [](TOscSettings& s) { s.Osc.Prof[0].MarkerEn = false; }},
    };
    for (const auto& c : cases) {
      TBench b(Stored());
      test::RunSettingsDialog(b.w, c.Edit, c.End);
      TOscSettings expected = Stored();
      if (c.Expect)
        c.Expect(expected);
      QVERIFY2(b.w.OscSettings() == expected, c.Name);
      QCOMPARE(b.w.OscSettings().Osc.Prof[0].IndFontSize, std::uint8_t{18});
      QVERIFY2(b.w.OscPanel().OscSettings() == expected.Osc, c.Name);
      QVERIFY2(b.changes == (c.Expect ? 1 : 0), c.Name);
    }
  }

  // OK in the dialog and the tool's side reach the settings file when the utility
  // closes, and the next start reads them back whole; flags are stored as 1 and 0.
  void settingsSurviveARestart() {
    TTestConfigDir config;
    TOscSettings expected;
    {
      TStartForm launcher{TStartMode{}};
      TOscMainForm& w = *launcher.OscForm();
      w.show();
      test::RunSettingsDialog(
          w,
          [](TOscSettingsForm& f) {
            Click(f, "OscPointerEn"); // profile 0: on by default
            Choose(f, "OscProf", 1);
            Click(f, "OscMarkerEn"); // profile 1: off by default
            Choose(f, "OscIndFontSize", 3);
            Click(f, "IncCursorColor");
          },
          [](TOscSettingsForm& f) { f.OkButton()->click(); });
      w.OscPanel().findChild<QToolButton*>("FAccelBtn")->click();
      w.AccelForm().SetSize(345);
      w.AccelForm().close();
      expected = w.OscSettings();
      QCOMPARE(expected.Inc.Size, 345);
      QCOMPARE(expected.Inc.CursorColor, TColor{0x123456});
      QVERIFY(!expected.Osc.Prof[0].PointerEn);
      QVERIFY(expected.Osc.Prof[1].MarkerEn);
      QCOMPARE(expected.Osc.Prof[1].IndFontSize, std::uint8_t{24});
      QVERIFY(launcher.SettingsStore().FOscStn == expected);
      launcher.close();
    }
    QFile file(config.SettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\"OscProf0PointerEn\"=dword:00000000"));
    QVERIFY(text.contains("\"OscProf1MarkerEn\"=dword:00000001"));

    TUtilitySettingsModule store(config.SettingsFile().toStdString());
    store.LoadReg();
    QVERIFY(store.FOscStn == expected);
    TStartForm again{TStartMode{}};
    QVERIFY(again.OscForm()->OscSettings() == expected);
  }

  // The "A" button shows the tool beside the window's corner with the inclinometer
  // settings and closes it again, keeping its side; while shown, every ordinary frame
  // moves it, an ADC-offset frame does not, and a hidden tool evaluates nothing.
  void accelButtonShowsTheToolFedByFrames() {
    TOscSettings stn = DefaultOscSettings();
    stn.Inc = {260, 0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F};
    TBench b(stn);
    TAccelForm& tool = b.w.AccelForm();
    QVERIFY(!tool.isVisible());
    b.AccelBtn()->click();
    QVERIFY(tool.isVisible());
    // Beside the control panel, clear of Start, Stop and Settings.
    QCOMPARE(tool.pos(), b.w.geometry().topLeft() + QPoint(b.w.CtrPanel().width() + 20, 20));
    for (QWidget* btn : std::initializer_list<QWidget*>{
             b.w.CtrPanel().StartBtn(), b.w.CtrPanel().StopBtn(), b.w.CtrPanel().OptionsBtn()}) {
      const QRect on(btn->mapToGlobal(QPoint(0, 0)), btn->size());
      QVERIFY(!tool.frameGeometry().intersects(on));
    }
    QCOMPARE(tool.Size(), 260);
    QCOMPARE(tool.IncBackColor(), TColor{0x010203});
    QCOMPARE(tool.IncAxesColor(), TColor{0x040506});
    QCOMPARE(tool.IncCursorColor(), TColor{0x070809});
    QCOMPARE(tool.IncReverseCursorColor(), TColor{0x0A0B0C});
    QCOMPARE(tool.IncDirectionColor(), TColor{0x0D0E0F});
    QVERIFY(tool.FactoryButton()->isVisibleTo(&tool)); // administrator mode

    b.w.ProcessFrame(IncFrame(72, 0, -4096));
    QCOMPARE(tool.accessibleDescription(), QString("X -1,0; Y 0,0; Z 1,0"));
    QVERIFY(std::abs(tool.Calc().CalcAngleX() + 1.007) < 0.001);
    b.w.ProcessFrame(IncFrame(0, -72, -4096, 200));
    QCOMPARE(tool.accessibleDescription(), QString("X -1,0; Y 0,0; Z 1,0"));

    tool.SetSize(310);
    b.AccelBtn()->click();
    QVERIFY(!tool.isVisible());
    QCOMPARE(b.w.OscSettings().Inc.Size, 310);
    QCOMPARE(b.changes, 1);
    b.w.ProcessFrame(IncFrame(0, -72, -4096));
    QVERIFY(std::abs(tool.Calc().CalcAngleY()) < 1e-9);
    b.AccelBtn()->click();
    QCOMPARE(tool.Size(), 310);
    QVERIFY(std::abs(tool.Calc().CalcAngleY() + 1.007) < 0.001);
    QCOMPARE(b.changes, 1); // the side did not change

    // Closing the window takes the tool with it.
    b.w.close();
    QVERIFY(!tool.isVisible());
  }

  // The tool is reached through the accessibility tree from the application, as a
  // window of its own with its name, and every button it shows is there by its name:
  // FC and UC, then Exit and Save in a calibration, and Write at its last step.
  void toolReachedThroughTheAccessibilityTree() {
    TBench b;
    TAccelForm& tool = b.w.AccelForm();
    b.AccelBtn()->click();
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(app);
    QAccessibleInterface* window = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
      if (QAccessibleInterface* c = app->child(i); c && c->object() == &tool)
        window = c;
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QString("Accelerometer"));
    // The names of the buttons shown, found from the window down.
    const auto shownButtons = [&] {
      QStringList names;
      std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        for (int i = 0; i < a->childCount(); ++i) {
          QAccessibleInterface* c = a->child(i);
          if (!c || c->state().invisible)
            continue;
          if (c->role() == QAccessible::Button)
            names << c->text(QAccessible::Name);
          walk(c);
        }
      };
      walk(window);
      names.sort();
      return names;
    };
    QCOMPARE(shownButtons(), (QStringList{"Factory calibration", "User calibration"}));
    tool.UserButton()->click();
    QCOMPARE(shownButtons(), (QStringList{"Exit", "Save"}));
    tool.NextButton()->click();
    tool.NextButton()->click();
    QCOMPARE(shownButtons(), (QStringList{"Exit", "Write"}));
    tool.ExitButton()->click();
  }

  // A calibration is written only from a running stream, never over another
  // operation (the window's lock holds the tool's buttons then), and a write the sensor refuses
  // leaves the calibration and the configuration as they were; each time the user is told that
  // nothing was written.
  void calibrationWritesRefused() {
    const struct {
      const char* Name;
      TCalMode Mode;
      bool Stream;
      std::uint8_t FailCommand; // the sensor refuses this command
      bool Busy;                // another operation runs when the write is asked for
      const char* Message;      // none: nothing can be begun
    } cases[] = {
        {"factory, not started", cm_Factory, false, 0, false,
         "Calibration data not written: the oscilloscope is not started."},
        {"user, not started", cm_User, false, 0, false,
         "Calibration data not written: the oscilloscope is not started."},
        {"user, another operation", cm_User, false, 0, true, nullptr},
        {"factory, refused by the sensor", cm_Factory, true, 9, false,
         "Calibration data not written to the sensor."},
        {"user, refused by the sensor", cm_User, true, 1, false,
         "Calibration data not written to the sensor."},
    };
    for (const auto& c : cases) {
      TBench b;
      const auto memory = b.dev.Memory;
      if (c.Stream)
        QVERIFY2(b.StreamFrames(2), c.Name);
      b.dev.FailCommand = c.FailCommand;
      b.dev.FailError = 2;
      if (c.Busy)
        b.w.Sensor().SM_Write_AS_Data({});
      const std::size_t before = b.dev.Log.size();
      b.Calibrate(c.Mode);
      if (!c.Busy) {
        QVERIFY2(b.Idle(), c.Name);
        if (b.w.PcsForm().isVisible())
          b.w.PcsForm().Button()->click(); // the user reads the error and closes it
      }
      if (!c.Stream && !c.Busy)
        QVERIFY2(b.dev.Log.size() == before, c.Name); // nothing went to the line
      if (c.Message)
        QVERIFY2(!b.messages.isEmpty() && b.messages.last().startsWith(c.Message),
                 qPrintable(QString::fromLatin1(c.Name) + ": " + b.messages.join('\n')));
      else
        QVERIFY2(!b.w.AccelForm().UserButton()->isEnabled() && b.messages.isEmpty(),
                 qPrintable(QString::fromLatin1(c.Name) + ": " + b.messages.join('\n')));
      QVERIFY2(b.w.AccelFactoryCalib() == TCalibData{}, c.Name);
      QVERIFY2(b.w.AccelUserCalib() == TCalibData{}, c.Name);
      QVERIFY2(b.dev.Memory == memory, c.Name);
      QVERIFY2(b.dev.ASData == decltype(b.dev.ASData){}, c.Name);
      QVERIFY2(!b.w.Streaming(), c.Name);
      QVERIFY2(b.w.CtrPanel().StartBtn()->isEnabled() || c.Busy, c.Name);
      if (c.Busy)
        QVERIFY2(b.w.Sensor().SM_Status() != st_SM_Idle, c.Name); // left to finish
    }
  }

  // A calibration write whose line dies once the sensor has stored it: the window does
  // not say the sensor keeps its former calibration, but that it may hold the new one.
  void aCalibrationWriteLostAfterItsStoreSaysItMayBeStored() {
    for (const TCalMode mode : {cm_Factory, cm_User}) {
      TBench b;
      const auto memory = b.dev.Memory;
      QVERIFY(b.StreamFrames(2));
      b.dev.DropNext = [&] {
        return b.dev.Memory != memory || b.dev.ASData != decltype(b.dev.ASData){};
      };
      b.Calibrate(mode);
      QVERIFY(b.Idle());
      if (b.w.PcsForm().isVisible())
        b.w.PcsForm().Button()->click();
      QVERIFY(b.dev.Memory != memory || b.dev.ASData != decltype(b.dev.ASData){});
      QVERIFY2(!b.messages.isEmpty() &&
                   b.messages.last().startsWith("The line failed after the sensor was told to "
                                                "store the calibration: it may hold the new"),
               qPrintable(b.messages.join('\n')));
      // Until the sensor has been read again no write goes out: the curves' write would
      // send the image from before the store, and with it the former calibration.
      QVERIFY(b.w.ROMUnknown());
      b.dev.DropNext = nullptr;
      const std::size_t requests = b.dev.Log.size();
      b.w.CtrPanel().TabModeBtn()->click();
      auto* write = b.w.CtrPanel().DACPanel().findChild<QPushButton*>("FM1_WRITE_BTN");
      QVERIFY(write && write->isEnabled());
      write->click();
      b.rt.Advance(2s);
      QCOMPARE(b.dev.Log.size(), requests);
      QVERIFY2(b.messages.last().startsWith("Nothing written: after the failed store"),
               qPrintable(b.messages.join('\n')));
    }
  }
};

QTEST_MAIN(TOscMainAccelTest)
#include "osc_main_accel_test.moc"
