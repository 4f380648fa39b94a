// The accelerometer tool window: the tilt it shows for the simulator's readings, the
// calibrations' write events, the handle and the window's size.
#include "qor_application.h"
#include "sim_osc_frame.h"
#include "tool_accel_form.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <numbers>

using namespace qor;

namespace {

constexpr double Rad = std::numbers::pi / 180.0;

// Readings without noise for a tilt, as the simulator makes them.
sim::TSimAccel Readings(double tiltX, double tiltY) {
  const double gx = std::sin(tiltX * Rad), gy = std::sin(tiltY * Rad);
  const double gz = std::sqrt(1 - gx * gx - gy * gy);
  const auto count = [](double g) {
    return static_cast<std::int16_t>(std::lround(sim::SimAccelPerG * g));
  };
  return {count(gx), count(gy), count(-gz)};
}

void Feed(TAccelForm& f, const sim::TSimAccel& a) {
  f.SetData(a.X, a.Y, a.Z);
}

// A mouse event with the left button held, as a drag delivers it.
void SendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A point at polar angle deg (y up) and distance r from the drawing's centre.
QPointF At(const TAccelGeometry& g, double deg, double r) {
  return {g.CX + r * std::cos(deg * Rad), g.CY - r * std::sin(deg * Rad)};
}

struct TEventLog {
  int Count = 0;
  QObject* Sender = nullptr;
  TCalibData Data;
};

} // namespace

class TAccelFormTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    FForm = std::make_unique<TAccelForm>();
    FForm->SetMinSize(200);
    FForm->SetSize(300);
    FForm->OnCalibFactoryWriteEvent = [this](QObject* sender, const TCalibData& d) {
      FFactory = {FFactory.Count + 1, sender, d};
    };
    FForm->OnCalibUserWriteEvent = [this](QObject* sender, const TCalibData& d) {
      FUser = {FUser.Count + 1, sender, d};
    };
    FFactory = FUser = {};
  }

  // The simulator's readings (with its noise) for a tilt show that tilt within a tenth
  // of a degree. The drawing shows the angles of the tilt's projections on the X-Z and
  // Y-Z planes (X mirrored on an upright sensor) and Z the whole tilt; for a tilt about
  // one axis the projection is the tilt itself.
  void showsTheSimulatorsTilt() {
    struct Row {
      double x, y;
    };
    const Row rows[] = {{0, 0}, {1, 0},       {0, -1},   {-7.5, 0}, {0, 12.5},
                        {5, 3}, {-12.5, 7.5}, {30, -20}, {0.3, 0.2}};
    sim::TSimOscGen gen(7);
    FForm->show();
    for (const Row& r : rows) {
      const QByteArray what = QByteArray::number(r.x) + "," + QByteArray::number(r.y);
      Feed(*FForm, gen.Accel(sim::TSimScene{.TiltX = r.x, .TiltY = r.y}));
      const double gx = std::sin(r.x * Rad), gy = std::sin(r.y * Rad);
      const double gz = std::sqrt(1 - gx * gx - gy * gy);
      const TAccelCalc& c = FForm->Calc();
      if (r.x == 0 || r.y == 0) {
        QVERIFY2(std::abs(c.CalcAngleX() + r.x) <= 0.1, what);
        QVERIFY2(std::abs(c.CalcAngleY() - r.y) <= 0.1, what);
      }
      QVERIFY2(std::abs(c.CalcAngleX() + std::atan(gx / gz) / Rad) <= 0.1, what);
      QVERIFY2(std::abs(c.CalcAngleY() - std::atan(gy / gz) / Rad) <= 0.1, what);
      QVERIFY2(std::abs(c.CalcAngleZ() - std::atan(std::hypot(gx, gy) / gz) / Rad) <= 0.1, what);
    }
    // What a screen reader is told is what the drawing shows.
    Feed(*FForm, Readings(5, 3));
    QCOMPARE(FForm->accessibleDescription(), QString("X -5,0; Y 3,0; Z 5,8"));
    // Level: no "-0,0"; lying on its side with Y up: no X angle (its axis is vertical).
    Feed(*FForm, {1, 0, -4096});
    QCOMPARE(FForm->accessibleDescription(), QString("X 0,0; Y 0,0; Z 0,0"));
    Feed(*FForm, {0, 4096, -2});
    QCOMPARE(FForm->accessibleDescription(), QString("X n/d; Y 90,0; Z 90,0"));
    // Two counts past the horizon (noise) read as on its side; five degrees past it, the
    // sensor is upside down and its whole tilt negative.
    Feed(*FForm, {0, 4096, 2});
    QCOMPARE(FForm->accessibleDescription(), QString("X n/d; Y 90,0; Z 90,0"));
    Feed(*FForm, {0, 4081, 357});
    QCOMPARE(FForm->accessibleDescription(), QString("X 0,0; Y 85,0; Z -85,0"));
  }

  // Hidden, the readings are kept but not evaluated; showing evaluates them.
  void hiddenReadingsWaitForShowing() {
    Feed(*FForm, Readings(10, 0));
    QCOMPARE(FForm->Calc().CursorX(), -100); // as created
    FForm->show();
    QVERIFY(std::abs(FForm->Calc().CalcAngleX() + 10) < 0.05);
  }

  // Factory: step 1 takes the zero, step 2 the cable direction (tilt direction - 270),
  // Write hands them over in radians and closes the window.
  void factoryCalibrationWritesItsData() {
    FForm->SetAdminEnable(true);
    FForm->show();
    QVERIFY(FForm->FactoryButton()->isVisible());
    QCOMPARE(FForm->UserButton()->pos(), QPoint(5, 5));
    QTest::mouseClick(FForm->FactoryButton(), Qt::LeftButton);
    QVERIFY(!FForm->FactoryButton()->isVisible() && !FForm->UserButton()->isVisible());
    QCOMPARE(FForm->height(), 300 + 100);
    QCOMPARE(FForm->NextButton()->text(), QString("Save"));
    QVERIFY(FForm->StepLabel()->text().startsWith("Step 1: Set the sensor"));

    Feed(*FForm, Readings(2, -1)); // zero position: raw X 2, Y -1
    const double rawZ = FForm->Calc().AngleZ();
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);
    QVERIFY(FForm->StepLabel()->text().startsWith("Step 2: "));
    Feed(*FForm, Readings(2, 19)); // tilted by 20 degrees towards +Y: direction 90
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);
    QCOMPARE(FForm->NextButton()->text(), QString("Write"));
    QCOMPARE(FFactory.Count, 0); // nothing is written before the last step
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);

    QCOMPARE(FFactory.Count, 1);
    QCOMPARE(FUser.Count, 0);
    QCOMPARE(FFactory.Sender, FForm.get());
    const TCalibData& d = FFactory.Data;
    QVERIFY(std::abs(d.Angle_Zero_X / Rad - 2) < 0.02);
    QVERIFY(std::abs(d.Angle_Zero_Y / Rad + 1) < 0.02);
    QVERIFY(std::abs(d.Angle_Zero_Z / Rad - (90 - rawZ)) < 1e-9);
    QVERIFY(std::abs(d.Angle_Direction / Rad - 180) < 0.1);
    QVERIFY(!FForm->isVisible());
  }

  // User: the zero relative to the factory's, the direction set with the handle.
  void userCalibrationWritesItsData() {
    const TCalibData factory{0.5 * Rad, 0, 0, 90 * Rad};
    FForm->SetCalibData(factory, TCalibData{0, 0, 0, 10 * Rad});
    FForm->show();
    QVERIFY(!FForm->FactoryButton()->isVisible()); // administrators only
    QCOMPARE(FForm->UserButton()->pos(), QPoint(5, 5));
    QTest::mouseClick(FForm->UserButton(), Qt::LeftButton);
    Feed(*FForm, Readings(3, -2));
    const double rawZ = FForm->Calc().AngleZ();
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);
    QVERIFY(FForm->StepLabel()->text().startsWith("Step 2: Set the position the cable"));
    // Turn the handle from 10 to 40 degrees: drag it 30 degrees counter-clockwise.
    const TAccelGeometry g = FForm->Geometry();
    const double r = 0.37 * g.Size;
    SendMouse(FForm.get(), QEvent::MouseButtonPress, At(g, 280, r), Qt::LeftButton);
    SendMouse(FForm.get(), QEvent::MouseMove, At(g, 310, r), Qt::LeftButton);
    SendMouse(FForm.get(), QEvent::MouseButtonRelease, At(g, 310, r), Qt::NoButton);
    QCOMPARE(FForm->Calc().AngleGr(), 40.0);
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);
    QCOMPARE(FUser.Count, 0);
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);

    QCOMPARE(FUser.Count, 1);
    QCOMPARE(FFactory.Count, 0);
    QCOMPARE(FUser.Sender, FForm.get());
    const TCalibData& d = FUser.Data;
    QVERIFY(std::abs(d.Angle_Zero_X / Rad - 2.5) < 0.02);
    QVERIFY(std::abs(d.Angle_Zero_Y / Rad + 2) < 0.02);
    QVERIFY(std::abs(d.Angle_Zero_Z / Rad - (90 - rawZ)) < 1e-9);
    QVERIFY(std::abs(d.Angle_Direction / Rad - 40) < 1e-9);
    QVERIFY(!FForm->isVisible());
  }

  // Exit, or showing the window again, ends a calibration without an event.
  void exitAndShowingEndTheCalibration() {
    FForm->SetAdminEnable(true);
    FForm->show();
    QTest::mouseClick(FForm->FactoryButton(), Qt::LeftButton);
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);
    QTest::mouseClick(FForm->ExitButton(), Qt::LeftButton);
    QVERIFY(!FForm->Calc().CalEn());
    QCOMPARE(FForm->size(), QSize(300, 300));
    QVERIFY(FForm->FactoryButton()->isVisible());
    QTest::mouseClick(FForm->UserButton(), Qt::LeftButton);
    FForm->hide();
    FForm->show();
    QVERIFY(!FForm->Calc().CalEn());
    QCOMPARE(FForm->size(), QSize(300, 300));
    QCOMPARE(FFactory.Count + FUser.Count, 0);
  }

  // The handle redraws only for a turn of more than a degree until the button is let
  // go; a double click sets it straight; the arrow keys turn it too.
  void handleDragRedrawsOnlyForADegree() {
    FForm->show();
    const TAccelGeometry g = FForm->Geometry();
    const double r = 0.37 * g.Size;
    SendMouse(FForm.get(), QEvent::MouseButtonPress, At(g, 270, r), Qt::LeftButton);
    const int before = FForm->Redraws();
    SendMouse(FForm.get(), QEvent::MouseMove, At(g, 270.6, r), Qt::LeftButton);
    QCOMPARE(FForm->Redraws(), before);
    QCOMPARE(FForm->Calc().AngleGr(), 0.0);
    SendMouse(FForm.get(), QEvent::MouseButtonRelease, At(g, 270.6, r), Qt::NoButton);
    QCOMPARE(FForm->Redraws(), before + 1);
    QVERIFY(std::abs(FForm->Calc().AngleGr() - 0.6) < 1e-6);

    const TAccelGeometry g2 = FForm->Geometry();
    SendMouse(FForm.get(), QEvent::MouseButtonPress, At(g2, 270.6, r), Qt::LeftButton);
    SendMouse(FForm.get(), QEvent::MouseMove, At(g2, 275.6, r), Qt::LeftButton);
    QCOMPARE(FForm->Redraws(), before + 2);
    QVERIFY(std::abs(FForm->Calc().AngleGr() - 5.6) < 1e-6);
    SendMouse(FForm.get(), QEvent::MouseButtonRelease, At(g2, 275.6, r), Qt::NoButton);

    // A double click as the mouse delivers it: press, release, double click, release.
    const QPointF on = At(g2, 275.6, r);
    SendMouse(FForm.get(), QEvent::MouseButtonPress, on, Qt::LeftButton);
    SendMouse(FForm.get(), QEvent::MouseButtonRelease, on, Qt::NoButton);
    SendMouse(FForm.get(), QEvent::MouseButtonDblClick, on, Qt::LeftButton);
    SendMouse(FForm.get(), QEvent::MouseButtonRelease, on, Qt::NoButton);
    QCOMPARE(FForm->Calc().AngleGr(), 0.0);
    FForm->setFocus();
    QTest::keyClick(FForm.get(), Qt::Key_Left);
    QTest::keyClick(FForm.get(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(FForm->Calc().AngleGr(), 11.0);
    QTest::keyClick(FForm.get(), Qt::Key_Home);
    QCOMPARE(FForm->Calc().AngleGr(), 0.0);
  }

  // The requested side is at least the minimum; the window is square, taller by the
  // panel while calibrating; a frame drag that makes it too small is widened back.
  void sizeKeepsItsMinimumAndSquare() {
    FForm->SetSize(150);
    QCOMPARE(FForm->Size(), 200);
    FForm->show();
    QCOMPARE(FForm->size(), QSize(200, 200));
    FForm->SetSize(260);
    QCOMPARE(FForm->size(), QSize(260, 260));
    QTest::mouseClick(FForm->UserButton(), Qt::LeftButton);
    QCOMPARE(FForm->size(), QSize(260, 360));
    QTest::mouseClick(FForm->ExitButton(), Qt::LeftButton);
    // A drag of the bottom-right corner follows the height.
    const QPoint topLeft = FForm->geometry().topLeft();
    FForm->resize(330, 280);
    QCOMPARE(FForm->size(), QSize(280, 280));
    QCOMPARE(FForm->Size(), 280);
    QCOMPARE(FForm->geometry().topLeft(), topLeft);
    FForm->resize(50, 60);
    QCOMPARE(FForm->size(), QSize(200, 200));
    QCOMPARE(FForm->geometry().topLeft(), topLeft);
  }

  // The buttons leave the markers free at their end positions, the angles and the bars,
  // at the smallest side and at the usual one.
  void buttonsCoverNoMarker() {
    FForm->SetAdminEnable(true);
    for (const int side : {200, 300, 450}) {
      FForm->SetSize(side);
      FForm->show();
      const double S = side, c = std::round(S / 2), r = 0.05 * S;
      const auto disc = [&](double x, double y) { return QRectF(x - r, y - r, 2 * r, 2 * r); };
      const QRectF drawn[] = {disc(c - 0.25 * S, 0.13 * S),
                              disc(c + 0.25 * S, 0.13 * S), // X marker's ends
                              disc(0.13 * S, c - 0.25 * S),
                              disc(0.13 * S, c + 0.25 * S),                       // Y marker's ends
                              QRectF(c - 0.3 * S, 0.08 * S, 0.6 * S, 0.1 * S),    // X bar
                              QRectF(0.08 * S, c - 0.3 * S, 0.1 * S, 0.6 * S),    // Y bar
                              QRectF(c - 0.3 * S, c - 0.3 * S, 0.6 * S, 0.6 * S), // circles
                              QRectF(0.8 * S - 2, 2, 0.2 * S, 0.08 * S)};         // X angle
      for (QPushButton* b : {FForm->FactoryButton(), FForm->UserButton()}) {
        QVERIFY(b->isVisible());
        QVERIFY(FForm->rect().contains(b->geometry()));
        for (const QRectF& d : drawn)
          QVERIFY2(!QRectF(b->geometry()).intersects(d),
                   qPrintable(QString("%1 at side %2").arg(b->text()).arg(side)));
      }
      QVERIFY(!FForm->FactoryButton()->geometry().intersects(FForm->UserButton()->geometry()));
      FForm->hide();
    }
  }

  // Every button is named; Russian texts fit the panel at the smallest side.
  void buttonsNamedAndTextsTranslated() {
    FForm->SetAdminEnable(true);
    FForm->SetLang(1);
    FForm->SetSize(200);
    FForm->show();
    for (QPushButton* b : FForm->findChildren<QPushButton*>()) {
      QVERIFY(!b->objectName().isEmpty());
      QVERIFY(!b->text().isEmpty());
    }
    QCOMPARE(FForm->FactoryButton()->accessibleName(), QString("Заводская калибровка"));
    QTest::mouseClick(FForm->FactoryButton(), Qt::LeftButton);
    QTest::mouseClick(FForm->NextButton(), Qt::LeftButton);
    QLabel* step = FForm->StepLabel();
    QCOMPARE(step->text(), QString("Шаг 2: Установить датчик в положение для калибровки "
                                   "положения кабеля"));
    const QRect need =
        step->fontMetrics().boundingRect(step->contentsRect(), Qt::TextWordWrap, step->text());
    QVERIFY(need.height() <= step->height());
    QCOMPARE(FForm->NextButton()->text(), QString("Сохранить"));
  }

private:
  std::unique_ptr<TAccelForm> FForm;
  TEventLog FFactory, FUser;
};

int main(int argc, char** argv) {
  TQorApplication app(argc, argv);
  TAccelFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "accel_form_test.moc"
