// The oscilloscope window offscreen against the scripted sensor on the manual clock:
// start and stop, frames reaching the values table and the display, the ADC-offset
// frames, the stream never left running, the caption, and the control panel's table.
#include "ExtStringGrid.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_debug_form.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_window_bench.h"
#include "qor_application.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qor;
using namespace std::chrono_literals;

namespace {

// The window on the manual clock, wired to the scripted sensor on COM99.
struct TBench : test::TOscWindowBench {
  QString Value(int row) { return w.CtrPanel().Table()->Cell(1, row); }
};

TOscMeasData Frame(std::int32_t step, float time) {
  TOscMeasData m;
  m.Conv.ADCStep = step;
  m.Conv.Time = time;
  m.Conv.Distance10s = 812.26f;
  m.ADC.Size = 100;
  for (int i = 0; i < 100; ++i)
    m.ADC.Data[i] = 700 + i;
  return m;
}

} // namespace

class TOscMainTest : public QObject {
  Q_OBJECT

private slots:
  void startStreamsAndStopRestoresTheLine() {
    TBench b;
    TOscControlData ctr = b.w.OscPanel().GetOscCtrlParam();
    ctr.Period = 3;
    ctr.Offset = 40;
    b.w.OscPanel().SetOscCtrlParam(ctr);
    QVERIFY(b.w.CtrPanel().StartBtn()->isEnabled());
    QVERIFY(!b.w.CtrPanel().StopBtn()->isEnabled());

    QVERIFY(b.StreamFrames(3));
    QVERIFY(b.w.Streaming());
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), ctr);
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data_DAC_Mode(), 0);
    QCOMPARE(b.port->Line.BaudRate, 57600u);
    QVERIFY(!b.w.CtrPanel().StartBtn()->isEnabled());
    QVERIFY(b.w.CtrPanel().StopBtn()->isEnabled());
    QVERIFY(b.w.CtrPanel().isEnabled());
    // Values of the latest frame, and the sensor's information read on connection.
    QCOMPARE(b.Value(1),
             QString::number(static_cast<double>(b.w.Sensor().SM_Osc_Meas_Data().Conv.Time), 'f', 1)
                 .replace('.', ','));
    QCOMPARE(b.w.CtrPanel().InfLabel(0)->text(), QString("Ser. number: QOR-000042"));
    QCOMPARE(b.w.CtrPanel().InfLabel(1)->text(), QString("SW version: 02.0A [B-00.00]"));
    QVERIFY(b.w.DebugLines().contains("SM osc started"));

    // A period changed on the display while streaming reaches the sensor module at once.
    b.w.OscPanel().findChild<QToolButton*>("FPeriodPlusBtn")->click();
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data().Period, 4);

    QTest::mouseClick(b.w.CtrPanel().StopBtn(), Qt::LeftButton);
    QVERIFY(!b.w.Streaming());
    QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
    QCOMPARE(b.w.Sensor().MB.ComPort().Properties().BaudRate(), 19200u);
    QVERIFY(!b.port->Open);
    QVERIFY(b.w.CtrPanel().StartBtn()->isEnabled());
    const int shown = b.w.FramesShown();
    b.rt.Advance(2s);
    QCOMPARE(b.w.FramesShown(), shown);

    // Start again works after a stop.
    QVERIFY(b.StreamFrames(shown + 2));
    QTest::mouseClick(b.w.CtrPanel().StopBtn(), Qt::LeftButton);
    QVERIFY(!b.w.Streaming());
  }

  // Closing the window, a stream that breaks off and the window's end all leave the
  // sensor module idle with the normal baud rate.
  void theStreamIsNeverLeftRunning() {
    const QString broken =
        "The oscilloscope has stopped: the connection to the sensor was lost. Check the line "
        "and click \"Start\" again.";
    for (int way = 0; way < 4; ++way) {
      auto b = std::make_unique<TBench>();
      QVERIFY(b->StreamFrames(2));
      switch (way) {
      case 0:
        b->w.close();
        QVERIFY(!b->w.Streaming());
        break;
      case 1:
      case 3: {
        // The sensor falls silent, or the port itself fails (writes refused): the
        // window tells it once, in its own words, and no other box comes up.
        int modals = 0;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&modals] {
          if (QWidget* modal = QApplication::activeModalWidget()) {
            ++modals;
            modal->close();
          }
        });
        closer.start();
        std::vector<std::string> reported;
        TQorApplication::SetErrorReporter(
            [&reported](const QString& m) { reported.push_back(m.toStdString()); });
        b->messages.clear(); // the scripted sensor's memory is no configuration image
        if (way == 1)
          b->dev.Silent = true;
        else
          b->port->WriteLimit = 0;
        QVERIFY(b->Idle());
        TQorApplication::SetErrorReporter({});
        QVERIFY(!b->w.Streaming());
        QVERIFY(b->w.CtrPanel().StartBtn()->isEnabled());
        QVERIFY(b->w.DebugLines().filter("SM Error").size() == 1);
        QCOMPARE(b->messages, QStringList{broken});
        QCOMPARE(modals, 0);
        QVERIFY(reported.empty());
        b->w.PcsForm().hide();
        break;
      }
      case 2: {
        auto port = b->port;
        b.reset();
        QVERIFY(!port->Open);
        continue;
      }
      }
      QCOMPARE(b->w.Sensor().MB.ComPort().Properties().BaudRate(), 19200u);
      QVERIFY(!b->port->Open);
    }
  }

  // Closed before the stream has connected (the sensor answers late or not at all):
  // the connection ends with the window, its progress dialog goes, nothing comes back
  // later, and the next Start connects as usual.
  void closingWhileConnectingEndsTheConnection() {
    const struct {
      const char* Name;
      std::chrono::milliseconds CloseAfter;
      bool Silent;
    } cases[] = {
        {"connecting", 700ms, false},
        {"waiting to reconnect", 700ms, true},
        {"late in the reconnect wait", 5s, true},
    };
    for (const auto& c : cases) {
      TBench b;
      b.dev.Silent = c.Silent;
      if (!c.Silent)
        b.dev.AnswerFrom = b.rt.Now() + 3s; // still connecting when the window closes
      QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
      b.rt.Advance(c.CloseAfter);
      QVERIFY2(b.w.PcsForm().isVisible(), c.Name);
      QVERIFY2(b.w.Sensor().SM_Status() != st_SM_Idle, c.Name);
      b.w.close();
      QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
      QVERIFY2(!b.w.PcsForm().isVisible(), c.Name);
      b.dev.Silent = false;
      const std::size_t requests = b.dev.Log.size();
      b.rt.Advance(40s);
      QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
      QVERIFY2(!b.w.PcsForm().isVisible(), c.Name);
      QCOMPARE(b.dev.Log.size(), requests);
      QVERIFY2(!b.port->Open, c.Name);
      QCOMPARE(b.w.Sensor().MB.ComPort().Properties().BaudRate(), 19200u);
      QVERIFY2(b.messages.isEmpty(), qPrintable(b.messages.join('\n')));

      b.w.show();
      QVERIFY2(b.w.CtrPanel().StartBtn()->isEnabled(), c.Name);
      QVERIFY2(b.StreamFrames(2), c.Name);
      QTest::mouseClick(b.w.CtrPanel().StopBtn(), Qt::LeftButton);
      QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
    }
  }

  // The window's own windows go with it: the debug window's "Test 2" cannot start a
  // connection behind a closed window, and a failed connection's result does not stay.
  void closingTakesTheToolWindowsAlong() {
    TBench b;
    b.w.SetDebugEnable(true);
    QTest::mouseClick(b.w.CtrPanel().findChild<QToolButton*>("FDebugBtn"), Qt::LeftButton);
    QVERIFY(b.w.DebugForm().isVisible());
    b.w.close();
    QVERIFY(!b.w.DebugForm().isVisible());
    b.w.DebugForm().Test2Btn()->click(); // what a debug window left open would do
    b.rt.Advance(5s);
    QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
    QVERIFY(!b.w.PcsForm().isVisible());
    QVERIFY(b.dev.Log.empty());

    // A connection that failed shows its result until the window closes.
    b.w.show();
    b.dev.Silent = true;
    QTest::mouseClick(b.w.CtrPanel().StartBtn(), Qt::LeftButton);
    QVERIFY(b.Idle());
    b.messages.clear();
    QVERIFY(b.w.PcsForm().isVisible());
    b.w.close();
    QVERIFY(!b.w.PcsForm().isVisible());
    QVERIFY(b.w.CtrPanel().isEnabled());
  }

  void adcOffsetFramesTouchOnlyTheOffset() {
    TBench b;
    b.w.ProcessFrame(Frame(1, 123.46f));
    QCOMPARE(b.Value(1), QString("123,5"));
    QCOMPARE(b.Value(3), QString("812,3"));
    QCOMPARE(b.w.FramesShown(), 1);
    const std::int32_t before = b.w.CalcModule().OscADCOffset();

    b.w.ProcessFrame(Frame(200, 999.0f));
    QCOMPARE(b.Value(1), QString("123,5")); // the table keeps the ordinary frame
    QCOMPARE(b.w.FramesShown(), 1);
    QVERIFY(b.w.CalcModule().OscADCOffset() != before);
    QCOMPARE(b.w.OscPanel().OscADCOffset(), b.w.CalcModule().OscADCOffset());
  }

  void captionCarriesOneModeSuffix() {
    TBench b;
    QCOMPARE(b.w.windowTitle(), QString("QOR Oscilloscope"));
    b.w.SetDebugEnable(true);
    QCOMPARE(b.w.windowTitle(), QString("QOR Oscilloscope - DEBUG MODE"));
    b.w.SetAdminEnable(true);
    QCOMPARE(b.w.windowTitle(), QString("QOR Oscilloscope - ADMIN MODE"));
  }

  void controlPanelTable() {
    TOscControlPanel p;
    p.resize(320, 600);
    p.Init();
    p.show();
    TExtStringGrid* t = p.Table();
    QCOMPARE(t->rowCount(), 7);
    p.SetDebugEnable(true);
    p.UpdateUI();
    QCOMPARE(t->rowCount(), 21);
    QCOMPARE(t->Cell(0, 20), QString("ADC Step"));
    p.SetDebugEnable(false);
    p.UpdateUI();
    QCOMPARE(t->rowCount(), 7);

    // Indicator check boxes: a click reports all six; disabled, a click changes nothing.
    std::vector<TConvDataEn> reported;
    p.OnIndication = [&](QObject*, const TConvDataEn& en) { reported.push_back(en); };
    auto click = [&](int col, int row) {
      const QRect r = t->visualRect(t->model()->index(row, col));
      QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    };
    click(2, 3);
    QCOMPARE(reported.size(), std::size_t(1));
    QVERIFY(reported[0].Distance10s && !reported[0].Time);
    QVERIFY(t->CheckBox(2, 3)->Checked);
    t->setEnabled(false);
    click(2, 3);
    QVERIFY(t->CheckBox(2, 3)->Checked);
    t->setEnabled(true);
    p.SetIndic({.Time = true});
    QCOMPARE(reported.size(), std::size_t(1));
    QVERIFY(t->CheckBox(2, 1)->Checked && !t->CheckBox(2, 3)->Checked);

    // The space key flips a box; on a value cell it is left to the grid.
    t->setCurrentCell(2, 2);
    QTest::keyClick(t, Qt::Key_Space);
    QVERIFY(t->CheckBox(2, 2)->Checked);
    QCOMPARE(reported.size(), std::size_t(2));
    t->setCurrentCell(2, 1);
    QTest::keyClick(t, Qt::Key_Space);
    QCOMPARE(reported.size(), std::size_t(2));

    // Collapsing moves the values to column 0 and back.
    TOscMeasData m;
    m.Conv.Temperature = 21.5f;
    p.UpdateOscData(m);
    QCOMPARE(t->Cell(1, 2), QString("21,5"));
    QTest::mouseClick(p.HideBtn(), Qt::LeftButton);
    QVERIFY(p.HideMode());
    QCOMPARE(t->columnCount(), 1);
    QCOMPARE(t->Cell(0, 2), QString("21,5"));
    QCOMPARE(p.width(), 100);
    QTest::mouseClick(p.HideBtn(), Qt::LeftButton);
    QCOMPARE(t->Cell(1, 2), QString("21,5"));
    QCOMPARE(t->Cell(0, 2), QString("Temperature, deg"));
    QCOMPARE(p.width(), 320);
  }

  // Every button of the window is named for a screen reader, in both languages, the
  // collapse button by what it does.
  void everyButtonHasAnAccessibleName() {
    TBench b;
    for (const int lang : {0, 1}) {
      b.w.SetLang(lang);
      b.w.CtrPanel().SetLang(lang);
      for (QAbstractButton* button : b.w.findChildren<QAbstractButton*>()) {
        if (button->window() != &b.w || qobject_cast<QAbstractItemView*>(button->parentWidget()))
          continue; // the dialogs and the tool window are tested with them; a grid's
                    // corner is no button of ours
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        QVERIFY(a);
        QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(button->objectName()));
      }
    }
    b.w.CtrPanel().SetLang(0);
    QToolButton* hide = b.w.CtrPanel().HideBtn();
    QCOMPARE(hide->accessibleName(), QString("Collapse the panel"));
    hide->click();
    QCOMPARE(hide->accessibleName(), QString("Expand the panel"));
    hide->click();
  }

  // At the default size and at the smallest the window allows, in both languages,
  // collapsed or not and on either tab, every visible control lies inside the window and
  // none overlaps another.
  void controlsFitTheWindowWithoutOverlap() {
    TBench b;
    b.w.SetDebugEnable(false);
    const auto controls = [&] {
      QList<QWidget*> out;
      for (QWidget* c : b.w.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&b.w) || c->window() != &b.w)
          continue;
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
                             qobject_cast<QComboBox*>(c) || qobject_cast<QLineEdit*>(c) ||
                             qobject_cast<QAbstractScrollArea*>(c) ||
                             qobject_cast<QScrollBar*>(c) || c->inherits("qor::TPlotWidget") ||
                             c->objectName() == "FChart";
        if (!control)
          continue;
        // Parts of a control (a grid's scroll bars, a field's editor) are the control's.
        bool part = false;
        for (QWidget* p = c->parentWidget(); p && p != &b.w; p = p->parentWidget())
          if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) ||
              qobject_cast<QAbstractSpinBox*>(p) || p->objectName() == "FChart" ||
              p->inherits("qor::TEditNumBase"))
            part = true;
        if (!part && !(qobject_cast<QLabel*>(c) && qobject_cast<QLabel*>(c)->text().isEmpty()))
          out << c;
      }
      return out;
    };
    const auto check = [&](const QString& view) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const QList<QWidget*> list = controls();
      QStringList faults;
      const QRect inside = b.w.rect();
      QList<QRect> rects;
      for (QWidget* c : list) {
        const QRect r(c->mapTo(&b.w, QPoint(0, 0)), c->size());
        rects << r;
        if (!inside.contains(r))
          faults << QString("%1 outside").arg(c->objectName());
        else if (!c->parentWidget()->rect().contains(c->geometry()))
          faults << QString("%1 cut").arg(c->objectName());
      }
      for (int i = 0; i < list.size(); ++i)
        for (int j = i + 1; j < list.size(); ++j)
          if (rects[i].intersects(rects[j]) && !list[i]->isAncestorOf(list[j]) &&
              !list[j]->isAncestorOf(list[i]))
            faults << QString("%1 over %2").arg(list[i]->objectName(), list[j]->objectName());
      // A control squeezed below what its text needs is cut as well.
      for (QWidget* c : list)
        if (c->width() < c->minimumSizeHint().width() &&
            (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c) ||
             qobject_cast<QPushButton*>(c)))
          faults << QString("%1 narrowed").arg(c->objectName());
      for (QWidget* page : b.w.findChildren<QWidget*>())
        if (page->isVisibleTo(&b.w) && page->layout() &&
            (page->width() < page->layout()->minimumSize().width() ||
             page->height() < page->layout()->minimumSize().height()))
          faults << QString("%1 squeezed").arg(page->objectName());
      QVERIFY2(faults.isEmpty(), qPrintable(view + ": " + faults.join(", ")));
    };
    QVERIFY(b.w.minimumWidth() > 0 && b.w.minimumHeight() > 0);
    for (const QSize size : {QSize(800, 600), b.w.minimumSize()}) {
      b.w.resize(size);
      QCOMPARE(b.w.size(), size.expandedTo(b.w.minimumSize()));
      for (const int lang : {0, 1}) {
        TUtilGenSettings g = b.w.UtilGenSettings();
        g.Lang = lang;
        b.w.SetUtilGenSettings(g);
        const QString at = QString("%1x%2 lang %3").arg(size.width()).arg(size.height()).arg(lang);
        check(at);
        b.w.CtrPanel().HideBtn()->click();
        check(at + " collapsed");
        b.w.CtrPanel().HideBtn()->click();
        b.w.CtrPanel().TabModeBtn()->click();
        check(at + " DAC tab");
        b.w.CtrPanel().TabModeBtn()->click();
      }
    }
    // Nothing smaller.
    b.w.resize(300, 200);
    QCOMPARE(b.w.size(), b.w.minimumSize());
  }

  void informationLines() {
    TOscControlPanel p;
    p.Init();
    TOscInfData inf;
    inf.FuelType = 6;
    inf.DistMax = 2500.4f;
    p.SetInfData(inf);
    QCOMPARE(p.InfLabel(2)->text(), QString("Type of liquid: LPG_B50_P50"));
    QCOMPARE(p.InfLabel(3)->text(), QString("Max. distance, mm: 2500"));
    inf.FuelType = 9; // unknown: the line keeps its text
    p.SetInfData(inf);
    QCOMPARE(p.InfLabel(2)->text(), QString("Type of liquid: LPG_B50_P50"));
    inf.FuelType = 6;
    p.SetInfData(inf);
    QTest::mouseClick(p.HideBtn(), Qt::LeftButton);
    QCOMPARE(p.InfLabel(2)->text(), QString("B50P50"));
    p.SetLang(1);
    QCOMPARE(p.InfLabel(2)->text(), QString("Б50П50"));
  }
};

QTEST_MAIN(TOscMainTest)
#include "osc_main_test.moc"
