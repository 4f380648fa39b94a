/*
 * Drives the launcher through Qt Test: argument handling and captions, the stored position,
 * language and form sizes, saving on close, the settings dialog's buttons, the configuration
 * button, the question about unapplied edits on close, and glyph coverage of all language tables.
 * init gives each test a fresh TTestConfigDir and collects everything sent to the application's
 * error reporter. cleanup fails the test while anything is left, so a test that expects an error
 * must clear FErrors itself. Dialog actions are queued with QTimer::singleShot before the click
 * that opens the dialog, and the test checks their effects once the click returns.
 */
#include "all_lang_tables.h"
#include "conf_charact_form.h"
#include "conf_main.h"
#include "main_start_form.h"
#include "osc_main.h"
#include "qor_application.h"
#include "rom_defaults.h"
#include "start_utility.h"
#include "test_config_dir.h"
#include "util_settings_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qor;

namespace {

const TCalendarDate Day{2026, 12, 12}; // administrator number 72660

// Reads the settings file anew, so a test sees what was written rather than the launcher's
// in-memory store.
TUtilitySettingsModule StoredSettings() {
  TUtilitySettingsModule store;
  store.LoadReg();
  return store;
}

} // namespace

class TLauncherTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    FConfig = std::make_unique<TTestConfigDir>();
    FErrors.clear();
    TQorApplication::SetErrorReporter([this](const QString& t) { FErrors << t; });
  }
  void cleanup() { QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n'))); }

  void captionByMode_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("admin");
    QTest::newRow("normal") << QStringList{} << "QOR Utility 03.05" << false << false;
    QTest::newRow("debug") << QStringList{"-debug"} << "QOR Utility 03.05 - DEBUG MODE" << true
                           << false;
    QTest::newRow("admin") << QStringList{"-admin72660"} << "QOR Utility 03.05 - ADMIN MODE" << true
                           << true;
    // With both arguments, debug mode wins and admin mode is off.
    QTest::newRow("debug wins") << QStringList{"-admin72660", "-debug"}
                                << "QOR Utility 03.05 - DEBUG MODE" << true << false;
  }
  void captionByMode() {
    QFETCH(QStringList, args);
    QFETCH(QString, caption);
    QFETCH(bool, debug);
    QFETCH(bool, admin);
    TStartHooks hooks;
    // Today is pinned to Day so the result does not depend on the clock.
    hooks.Today = [] { return Day; };
    hooks.ShowParameterError = [](const QString&) { QFAIL("no parameter error expected"); };
    bool ran = false;
    hooks.Run = [&](TStartForm& launcher) {
      ran = true;
      EXPECT_VISIBLE(launcher);
      // QCOMPARE leaves its function with a bare return, which the int-returning Run hook cannot
      // hold. The inner void lambda takes it, so a failed check still reaches launcher.close().
      [&] {
        QCOMPARE(launcher.windowTitle(), caption);
        // The window system appends a display name to every caption: none is set, so
        // the captions stay exactly the windows' own; message boxes carry the title.
        QVERIFY(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
        QCOMPARE(TQorApplication::ProgramTitle(), QString("QOR Utility"));
        QCOMPARE(launcher.OscForm()->DebugEnable(), debug);
        QCOMPARE(launcher.OscForm()->AdminEnable(), admin);
        QCOMPARE(launcher.OscButton()->text(), QString("Oscilloscope"));
        QCOMPARE(launcher.ConfButton()->pos(), QPoint(10, 140));
        QCOMPARE(launcher.SettingsButton()->pos(), QPoint(10, 270));
      }();
      launcher.close();
      return 0;
    };
    QCOMPARE(StartUtility(args, hooks), 0);
    QVERIFY(ran);
    // Written once, on close.
    QVERIFY(QFile::exists(FConfig->SettingsFile()));
  }

  void parameterErrorEndsBeforeAnyWindowOrSettings() {
    // An unknown option, a missing dash, a wrong admin number and an admin option without a number
    // must each end with exit code 1 and exactly one "Parameter error".
    for (const QString& arg : QStringList{"-qwe", "debug", "-admin72661", "-admin"}) {
      QStringList shown;
      TStartHooks hooks;
      hooks.Today = [] { return Day; };
      hooks.ShowParameterError = [&](const QString& text) {
        shown << text;
        // Checked while the message is shown: no top-level window may exist yet.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
      };
      // qFatal ends the whole test run, so reaching the launcher is never just recorded as a
      // failed check.
      hooks.Run = [](TStartForm&) -> int {
        qFatal("the launcher must not run");
        return 0;
      };
      QCOMPARE(StartUtility({arg}, hooks), 1);
      QCOMPARE(shown, QStringList{"Parameter error"});
      QVERIFY(!QFile::exists(FConfig->SettingsFile()));
    }
  }

  void storedPositionMustLieOnTheDesktop_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QPoint>("expected");
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    QTest::newRow("inside") << desk.left() + 20 << desk.top() + 30
                            << QPoint(desk.left() + 20, desk.top() + 30);
    // A window that would reach past the desktop's right edge, lie far outside it or start left of
    // it is placed at (0, 0).
    QTest::newRow("right edge over") << desk.right() - 100 << desk.top() << QPoint(0, 0);
    QTest::newRow("far away") << 50000 << 50000 << QPoint(0, 0);
    QTest::newRow("negative") << -5 << 10 << QPoint(0, 0);
  }
  void storedPositionMustLieOnTheDesktop() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QPoint, expected);
    {
      TUtilitySettingsModule store = StoredSettings();
      store.FUtilStn.Gen.Left = left;
      store.FUtilStn.Gen.Top = top;
      store.SaveReg();
    }
    TStartForm launcher{TStartMode{}};
    QCOMPARE(launcher.pos(), expected);
  }

  void languageAndSettingsComeFromTheStore() {
    {
      TUtilitySettingsModule store = StoredSettings();
      store.FUtilStn.Gen.Lang = 1;
      store.FUtilStn.OscForm.Width = 1024;
      store.FUtilStn.OscForm.Height = 700;
      store.SaveReg();
    }
    TStartForm launcher{TStartMode{}};
    QCOMPARE(launcher.Lang(), 1);
    QCOMPARE(launcher.OscButton()->text(), QString("Осциллограф"));
    QCOMPARE(launcher.OscForm()->Lang(), 1);
    QCOMPARE(launcher.OscForm()->size(), QSize(1024, 700));
  }

  void unknownStoredLanguageIsReportedAndTheProgramGoesOn() {
    {
      TUtilitySettingsModule store = StoredSettings();
      store.FUtilStn.Gen.Lang = 7;
      store.SaveReg();
    }
    TStartForm launcher{TStartMode{}};
    QVERIFY(FErrors.contains("Language Module Error"));
    FErrors.clear();
    QCOMPARE(launcher.Lang(), 0);
    // The unknown language 7 is reported once, the launcher falls back to language 0, and the
    // stored value stays 7.
    QCOMPARE(launcher.SettingsStore().FUtilStn.Gen.Lang, 7); // not judged, not changed

    // The settings dialog still opens, in English, and repairs the choice.
    auto* dlg = launcher.SettingsForm();
    bool shown = false;
    QTimer::singleShot(0, dlg, [dlg, &shown] {
      shown = dlg->isVisible();
      QCOMPARE(dlg->windowTitle(), QString("Settings"));
      dlg->LangCombo()->setCurrentIndex(1);
      emit dlg->LangCombo()->activated(1);
      dlg->OkButton()->click();
    });
    launcher.SettingsButton()->click();
    QVERIFY(shown);
    QVERIFY(FErrors.isEmpty());
    QCOMPARE(launcher.SettingsStore().FUtilStn.Gen.Lang, 1);
    QCOMPARE(launcher.Lang(), 1);
  }

  void closeStoresPositionAndOscSizeOnce() {
    TStartForm launcher{TStartMode{}};
    launcher.show();
    launcher.move(33, 44);
    launcher.OscForm()->resize(900, 650);
    launcher.SettingsStore().FUtilStn.Gen.COMBaudrate = 57600; // changed in memory only
    // Before the close, either no file exists yet or it still holds 19200, so the later 57600 can
    // only have been written by the close.
    QVERIFY(!QFile::exists(FConfig->SettingsFile()) ||
            StoredSettings().FUtilStn.Gen.COMBaudrate == 19200);
    launcher.close();
    const TUtilitySettingsModule stored = StoredSettings();
    QCOMPARE(stored.FUtilStn.Gen.Left, launcher.x());
    QCOMPARE(stored.FUtilStn.Gen.Top, launcher.y());
    QCOMPARE(stored.FUtilStn.OscForm.Width, 900);
    QCOMPARE(stored.FUtilStn.OscForm.Height, 650);
    QCOMPARE(stored.FUtilStn.Gen.COMBaudrate, 57600);
  }

  void oscilloscopeSettingsEventUpdatesTheStore() {
    TStartForm launcher{TStartMode{}};
    TOscSettings changed = launcher.OscForm()->OscSettings();
    changed.Inc.Size = 321;
    launcher.OscForm()->SetOscSettings(changed);
    // Called directly in place of the oscilloscope's own change event.
    launcher.OscForm()->OnChangeOscSettings();
    QCOMPARE(launcher.SettingsStore().FOscStn.Inc.Size, 321);
  }

  void configurationButtonHandsSettingsOnlyWhenNotShowing() {
    TStartForm launcher{TStartMode{}};
    TConfMainForm conf;
    launcher.SetConfMainForm(&conf);
    launcher.SettingsStore().FUtilStn.Gen.MBAddress = 17;
    launcher.ConfButton()->click();
    QVERIFY(conf.isVisible());
    QCOMPARE(int(conf.UtilGenSettings().MBAddress), 17);
    launcher.SettingsStore().FUtilStn.Gen.MBAddress = 18;
    launcher.ConfButton()->click();
    // The second click comes while the form is showing, so the address changed to 18 in between is
    // not handed over.
    QCOMPARE(int(conf.UtilGenSettings().MBAddress), 17);
    launcher.close();
    QVERIFY(!conf.isVisible());
  }

  // Closing the program with the characteristic editor holding unapplied changes asks
  // once; a cancel keeps the program and its windows open.
  void closeAsksAboutTheOpenEditorOnce() {
    TStartForm launcher{TStartMode{}};
    TConfMainForm conf;
    launcher.SetConfMainForm(&conf);
    launcher.show();
    launcher.ConfButton()->click();
    QTemporaryDir dir;
    const QString file = dir.filePath("poly.data");
    {
      // Writes a 2.10 default memory with Calc_US_Speed_Mode set to 1. AskOpenFileName returns its
      // path, so opening it needs no file dialog.
      T_ROM_Module m;
      test::LoadDefaults0210(m);
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
      QVERIFY(m.RM_Save_ROM_To_File(file.toStdString()));
    }
    conf.AskOpenFileName = [&] { return file; };
    conf.OpenClick();
    conf.SpeedCharactClick();
    TConfCharactForm& f = conf.CharactForm();
    QVERIFY(f.isVisible());
    // Changing one polynomial value leaves the editor with an unapplied change.
    f.Data().SetPolyData(0, 1500);
    QList<TConfCharactForm::TUnappliedAnswer> answers = {
        TConfCharactForm::TUnappliedAnswer::Cancel, TConfCharactForm::TUnappliedAnswer::Discard};
    int asked = 0;
    f.AskUnapplied = [&] {
      ++asked;
      return answers.takeFirst();
    };
    // The first question is answered Cancel, the second Discard; answers.takeFirst() gives them in
    // that order.
    launcher.close();
    QCOMPARE(asked, 1);
    QVERIFY(launcher.isVisible());
    QVERIFY(conf.isVisible());
    QVERIFY(f.isVisible());
    launcher.close();
    QCOMPARE(asked, 2);
    QVERIFY(!launcher.isVisible());
    QVERIFY(!conf.isVisible());
    QVERIFY(!f.isVisible());
  }

  void settingsDialogOkCancelAndClose() {
    TStartForm launcher{TStartMode{}};
    auto* dlg = launcher.SettingsForm();
    int closeOk = 0, closes = 0;
    // The original handlers are kept and called from the counting wrappers, so the launcher still
    // reacts to the dialog.
    const auto okHandler = dlg->FCloseOkFormEvent;
    const auto closeHandler = dlg->FCloseFormEvent;
    dlg->FCloseOkFormEvent = [&] {
      ++closeOk;
      okHandler();
    };
    dlg->FCloseFormEvent = [&] {
      ++closes;
      closeHandler();
    };

    // Cancel: the store keeps its values; the close event comes twice.
    QTimer::singleShot(0, dlg, [dlg] {
      dlg->LangCombo()->setCurrentIndex(1);
      emit dlg->LangCombo()->activated(1);
      dlg->CancelButton()->click();
    });
    launcher.SettingsButton()->click();
    QCOMPARE(closeOk, 0);
    QCOMPARE(closes, 2);
    QCOMPARE(launcher.SettingsStore().FUtilStn.Gen.Lang, 0);
    QCOMPARE(launcher.OscButton()->text(), QString("Oscilloscope"));

    // OK: the launcher and its windows switch to Russian.
    closes = 0;
    QTimer::singleShot(0, dlg, [dlg] {
      QCOMPARE(dlg->windowTitle(), QString("Settings"));
      dlg->LangCombo()->setCurrentIndex(1);
      emit dlg->LangCombo()->activated(1);
      QCOMPARE(dlg->windowTitle(), QString("Settings")); // until shown again
      dlg->OkButton()->click();
    });
    launcher.SettingsButton()->click();
    QCOMPARE(closeOk, 1);
    QCOMPARE(closes, 1);
    QCOMPARE(launcher.SettingsStore().FUtilStn.Gen.Lang, 1);
    QCOMPARE(launcher.OscButton()->text(), QString("Осциллограф"));
    QCOMPARE(launcher.OscForm()->Lang(), 1);

    // The close box: one close event, and the dialog now speaks Russian.
    closes = 0;
    QTimer::singleShot(0, dlg, [dlg] {
      QCOMPARE(dlg->windowTitle(), QString("Настройки"));
      // Closing through the window, without a button, must give one close event and no OK event.
      dlg->close();
    });
    launcher.SettingsButton()->click();
    QCOMPARE(closeOk, 1);
    QCOMPARE(closes, 1);
  }

  // Every text of every table can be drawn with the program's font.
  void everyTextHasGlyphs() {
    // Measures against the application's font, the one every window draws with.
    const QFontMetrics fm(QApplication::font());
    for (const TLangTable* table : test::AllLangTables())
      for (const auto& row : table->Rows)
        for (const char* text : row.Text) {
          const QString s = QString::fromUtf8(text);
          for (const uint ch : s.toUcs4())
            if (ch >= 0x20) // line breaks are layout, not glyphs
              QVERIFY2(fm.inFontUcs4(ch), qPrintable(QString("%1: %2").arg(row.Id, s)));
        }
  }

private:
  // QVERIFY leaves only this function on failure, so the Run hook that calls it goes on and still
  // closes the launcher.
  static void EXPECT_VISIBLE(QWidget& w) { QVERIFY(w.isVisible()); }

  std::unique_ptr<TTestConfigDir> FConfig;
  QStringList FErrors;
};

int main(int argc, char** argv) {
  // The application object must exist before the test object and before any widget is built.
  TQorApplication app(argc, argv);
  TLauncherTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "launcher_test.moc"
