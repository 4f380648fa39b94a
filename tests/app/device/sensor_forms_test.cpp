// The progress and password dialogs on the offscreen platform: layout, the painted
// status image and its loss on hide, button modes, the password key filter, and a
// whole read through the real progress dialog.
#include "fake_sensor.h"
#include "fake_sensor_dialogs.h"
#include "manual_runtime.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace qor;
using namespace std::chrono_literals;

namespace {

// The dialog's surface where the image goes, as a user would see it.
QImage ImageArea(QWidget& w) {
  // The form is rendered as a user would see it, and only the 32×32 square at TPcsForm::ImagePos()
  // is kept, so the checks judge painted pixels rather than the form's own record of its image.
  return w.grab().toImage().copy(QRect(TPcsForm::ImagePos(), QSize(32, 32)));
}

// True when every pixel equals the top-left one; an image with no rows or columns also counts as
// uniform, since the loops then never run.
bool Uniform(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != img.pixel(0, 0))
        return false;
  return true;
}

} // namespace

// Each slot builds its own forms and module, so no state carries from one test to the next.
class TSensorFormsTest : public QObject {
  Q_OBJECT

private slots:
  // The button rectangle follows from the 350×170 form: x = (350 − 100) / 2 = 125, and y = 170 −
  // 15 − 24 = 131, which leaves a 15 px margin under a 24 px button.
  void progressLayoutAndButtonModes() {
    TPcsForm f;
    f.show();
    QCOMPARE(f.size(), QSize(350, 170));
    QCOMPARE(f.Label(1)->pos(), QPoint(10, 10));
    QCOMPARE(f.Label(2)->pos(), QPoint(10, 40));
    QCOMPARE(f.Label(3)->pos(), QPoint(10, 70));
    QCOMPARE(f.Button()->geometry(), QRect(125, 170 - 15 - 24, 100, 24));
    QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));

    std::vector<TBtnMode> clicks;
    f.SetOnButtonClick([&](TBtnMode m) { clicks.push_back(m); });
    // A disabled button swallows the click, so only the two later clicks are recorded; their order
    // (Cancel, then OK) shows that SetBtnMode sets both the label and the mode handed to the
    // callback.
    f.SetBtnMode("Cancel", bm_Cancel, false);
    QTest::mouseClick(f.Button(), Qt::LeftButton);
    QVERIFY(clicks.empty()); // a disabled button raises nothing
    f.SetBtnMode("Cancel", bm_Cancel, true);
    QTest::mouseClick(f.Button(), Qt::LeftButton);
    f.SetBtnMode("OK", bm_OK, true);
    QCOMPARE(f.Button()->text(), QString("OK"));
    QTest::mouseClick(f.Button(), Qt::LeftButton);
    QCOMPARE(clicks, (std::vector<TBtnMode>{bm_Cancel, bm_OK}));

    // Escape and the window manager's close leave the dialog to the module.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    f.close();
    QVERIFY(f.isVisible());
    // The close handler is set only after close() has been tried, so the count of 1 comes from
    // CloseDialog alone.
    int closed = 0;
    f.SetOnClose([&] { ++closed; });
    f.CloseDialog();
    QVERIFY(!f.isVisible());
    QCOMPARE(closed, 1);
  }

  void imageIsPaintedWithTransparencyAndLostOnHide() {
    TPcsForm f;
    f.ShowCentered();
    // The blank area is the baseline: each image must change some pixel, yet keep the corner pixel
    // equal to the dialog's background.
    const QImage empty = ImageArea(f);
    QVERIFY(Uniform(empty));
    for (TPcsImg img : {im_Work, im_Ok, im_Error}) {
      f.DrawImage(img);
      const QImage drawn = ImageArea(f);
      QVERIFY(!Uniform(drawn));
      // The picture's background lets the dialog show through.
      QCOMPARE(drawn.pixel(0, 0), empty.pixel(0, 0));
    }
    // After hiding and showing again, the form still reports im_Error while the area is blank, so
    // the painting is lost on hide and only ReDrawImage brings it back; im_None clears it.
    f.HideDialog();
    f.ShowCentered();
    QCOMPARE(f.PcsImg(), im_Error);
    QVERIFY(Uniform(ImageArea(f)));
    f.ReDrawImage();
    QVERIFY(!Uniform(ImageArea(f)));
    f.DrawImage(im_None);
    QVERIFY(Uniform(ImageArea(f)));
  }

  void passwordAcceptsOnlyLatinLettersAndDigits() {
    TManualRuntime rt;
    test::TFakePcsView view;
    test::TFakePasswordPrompt prompt;
    TSensorModule sm(
        rt, view, prompt,
        std::make_unique<test::TFakeSerialPort>(std::make_shared<test::TFakeSerialState>()));
    // With the module set to language 1, the form shows the Russian texts checked below.
    sm.SetLang(1);
    TPasswordForm f;
    f.SensorModule = &sm;
    f.show();
    QCOMPARE(f.windowTitle(), QString("Доступ"));
    QCOMPARE(f.PromptLabel()->text(), QString("Введите пароль"));
    QCOMPARE(f.CancelButton()->text(), QString("Отмена"));
    QCOMPARE(f.PromptLabel()->pos(), QPoint(15, 15));
    QCOMPARE(f.Edit()->geometry(), QRect(10, 45, f.width() - 20, 24));
    // Both buttons are 100 px wide, sit 10 px either side of the centre line, and end 15 px above
    // the bottom edge.
    const int centre = f.width() / 2, top = f.height() - 15 - 24;
    QCOMPARE(f.OkButton()->geometry(), QRect(centre - 110, top, 100, 24));
    QCOMPARE(f.CancelButton()->geometry(), QRect(centre + 10, top, 100, 24));
    QCOMPARE(f.focusWidget(), f.Edit());

    // The last four characters are sent as text with Key_unknown, as keys without a key code; the
    // filter must drop all of them (a space, a hyphen, a non-Latin letter, an underscore).
    QTest::keyClicks(f.Edit(), "aZ9");
    for (QChar c : {QChar(' '), QChar('-'), QChar(0x0436), QChar('_')})
      QTest::sendKeyEvent(QTest::KeyAction::Click, f.Edit(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
    QCOMPARE(f.Edit()->text(), QString("aZ9"));
    QTest::keyClick(f.Edit(), Qt::Key_Backspace);
    QTest::keyClicks(f.Edit(), "x");
    QCOMPARE(f.Edit()->text(), QString("aZx"));
    QCOMPARE(f.Edit()->echoMode(), QLineEdit::Normal);
    f.OkButton()->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.Password(), QString("aZx"));

    // Shown again, the line starts empty.
    f.show();
    QCOMPARE(f.Edit()->text(), QString());
    f.CancelButton()->click();
    QCOMPARE(f.result(), int(QDialog::Rejected));
  }

  void readThroughTheRealDialogsWithAPassword() {
    TManualRuntime rt;
    auto port = std::make_shared<test::TFakeSerialState>();
    test::TFakeSensor dev(rt, port);
    dev.SetPassword("Key42");
    TPcsForm pcs;
    TPasswordPrompt prompt;
    TSensorModule sm(rt, pcs, prompt, std::make_unique<test::TFakeSerialPort>(port));
    int locks = 0, unlocks = 0, done = 0;
    sm.SetOn_SM_Lock_Control([&](TSensorModule&) { ++locks; });
    sm.SetOn_SM_Unlock_Control([&](TSensorModule&) { ++unlocks; });
    sm.SetOn_SM_Write_ROM([&](TSensorModule&) { ++done; });

    // The user types the password into the modal dialog when it comes up.
    bool asked = false;
    // The password prompt runs its own modal loop and does not return until answered, so the
    // answer comes from this timer, whose callback runs inside that loop.
    QTimer typist;
    typist.setInterval(10);
    QObject::connect(&typist, &QTimer::timeout, [&] {
      auto* form = dynamic_cast<TPasswordForm*>(QApplication::activeModalWidget());
      if (!form)
        return;
      asked = true;
      QVERIFY(!pcs.isVisible()); // the progress dialog stepped aside
      QTest::keyClicks(form->Edit(), "Key42");
      form->OkButton()->click();
    });
    typist.start();

    // Every byte is set to the same value; after the write, the fake device's memory must equal
    // this array.
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    img.fill(0x5A);
    sm.SM_Write_ROM(img);
    QVERIFY(pcs.isVisible());
    QCOMPARE(pcs.windowTitle(), QString("Write configuration"));
    // The manual runtime is stepped in 5 ms increments, for up to 60 s, until the module is idle
    // again.
    QVERIFY(rt.AdvanceUntil([&] { return sm.SM_Status() == st_SM_Idle; }, 60s, 5ms));
    QVERIFY(asked);
    QCOMPARE(done, 1);
    QVERIFY(dev.Memory == img);
    // On success the progress dialog stays up with an OK button; only clicking it hides the dialog
    // and unlocks the controls, once.
    QVERIFY(pcs.isVisible());
    QCOMPARE(pcs.Label(3)->text(), QString("Operation completed successfully"));
    QVERIFY(pcs.ImagePainted());
    QCOMPARE(pcs.PcsImg(), im_Ok);
    QCOMPARE(pcs.Button()->text(), QString("OK"));
    QTest::mouseClick(pcs.Button(), Qt::LeftButton);
    QVERIFY(!pcs.isVisible());
    QCOMPARE(unlocks, 1);
    QVERIFY(locks >= 1);
  }
};

QTEST_MAIN(TSensorFormsTest)
#include "sensor_forms_test.moc"
