// The numeric fields as windows: real key events, focus in and out, Enter and Escape in
// a dialog, the balloon hint, the refusals and the error colour.
#include "Edit_Float.h"
#include "Edit_Int.h"
#include "balloon_hint.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace qor;

namespace {

// A dialog with an integer field, a float field, a default button and a plain line edit
// to move the focus to.
struct TForm {
  QString Log; // "C<text>" on change, "X<text>" on exit, with the field's text then
  QDialog Dlg;
  TBalloonHint* Hint = new TBalloonHint(&Dlg);
  TEditInt* Int = new TEditInt(&Dlg);
  TEditFloat* Float = new TEditFloat(&Dlg);
  QLineEdit* Other = new QLineEdit(&Dlg);
  QPushButton* Ok = new QPushButton("OK", &Dlg);

  TForm() {
    auto* layout = new QVBoxLayout(&Dlg);
    for (QWidget* w : std::initializer_list<QWidget*>{Int, Float, Other, Ok})
      layout->addWidget(w);
    Ok->setDefault(true);
    Hint->SetVisibleTime(0);
    for (TEditNumBase* f : std::initializer_list<TEditNumBase*>{Int, Float}) {
      f->SetBalloonHint(Hint);
      f->SetOnChangeValue([this, f] { Log += "C" + f->text() + " "; });
      f->SetOnExitEdit(
          [this, f] { Log += "X" + f->text() + (Hint->Showing() ? "+hint" : "") + " "; });
    }
    Dlg.resize(300, 200);
    Other->setFocus(); // so that showing focuses no field
    Dlg.show();
    Dlg.activateWindow();
  }
};

// '[' focus in, ']' focus out, '<' caret left; '\r' Enter, '\x1b' Escape, '\b'
// backspace; anything else one key with that character.
void Play(TForm& form, QWidget* field, const QString& script) {
  for (const QChar ch : script) {
    switch (ch.unicode()) {
    case '[':
      field->setFocus(Qt::TabFocusReason);
      QVERIFY(field->hasFocus());
      static_cast<QLineEdit*>(field)->end(false); // tab focus selects everything
      break;
    case ']':
      form.Other->setFocus(Qt::TabFocusReason);
      QVERIFY(!field->hasFocus());
      break;
    case '<':
      QTest::keyClick(field, Qt::Key_Left);
      break;
    case '\r':
      QTest::keyClick(field, Qt::Key_Return);
      break;
    case '\x1b':
      QTest::keyClick(field, Qt::Key_Escape);
      break;
    case '\b':
      QTest::keyClick(field, Qt::Key_Backspace);
      break;
    default:
      QTest::keyClick(field, static_cast<char>(ch.unicode()));
      break;
    }
  }
}

} // namespace

class TEditWidgetsTest : public QObject {
  Q_OBJECT
private slots:
  void typing_data();
  void typing();
  void enterAndEscapeStayInTheField();
  void hintShowsOneAtATimeUnderTheField();
  void errorColourPaintsTheBackground();
  void rangeAndProgramTextKeepTextAndValueTogether();
  void closingTheWindowRaisesNothing();
  void pastedTextIsReadLikeTyping();
};

void TEditWidgetsTest::typing_data() {
  QTest::addColumn<bool>("isInt");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("log");
  QTest::addColumn<int>("caret");    // -1: not checked
  QTest::addColumn<QString>("hint"); // the hint showing at the end, empty for none

  // The integer field: range 1 to 246, hint "Min = 1; Max = 246", starting at 10.
  // The float field: range -100 to 100, 2 decimals, no hint format, starting at 1,5.
  // The text is free while typing; a confirmed text the field refuses is told in the
  // balloon (which stays up when the field is left) and the field shows its value again.
  const QString range = "Min = 1; Max = 246";
  QTest::newRow("int over the maximum kept while typing") << true << "[\b\b300"
                                                          << "300" << 10.0 << "" << -1 << range;
  QTest::newRow("int leaving over the maximum is refused, said, then change and exit")
      << true << "[\b\b300]"
      << "10" << 10.0 << "C10 X10+hint " << -1 << "\"300\" is outside the limits 1 to 246";
  QTest::newRow("int letter refused, not dropped")
      << true << "[1a\r"
      << "10" << 10.0 << "" << -1 << "\"101a\" is not a number";
  QTest::newRow("int decimal comma refused, not dropped")
      << true << "[,5\r"
      << "10" << 10.0 << "" << -1
      << "\"10,5\" is not a whole number: no decimal separator or exponent here";
  QTest::newRow("int Enter below the minimum refused")
      << true << "[\b\b0\r"
      << "10" << 10.0 << "" << -1 << "\"0\" is outside the limits 1 to 246";
  QTest::newRow("int Enter in range confirms") << true << "[\b\b42\r"
                                               << "42" << 42.0 << "C42 " << -1 << range;
  QTest::newRow("int Escape returns to the value the program gave")
      << true << "[5\x1b"
      << "10" << 10.0 << "" << -1 << range;
  QTest::newRow("float third decimal held and shown")
      << false << "[5]"
      << "1,505" << 1.505 << "C1,505 X1,505 " << -1 << "";
  QTest::newRow("float comma and leave") << false << "[\b\b\b\b2,5]"
                                         << "2,50" << 2.5 << "C2,50 X2,50 " << -1 << "";
  QTest::newRow("float point and exponent are a number")
      << false << "[\b\b\b\b2.5e1]"
      << "25,00" << 25.0 << "C25,00 X25,00 " << -1 << "";
  QTest::newRow("float letter refused, not dropped")
      << false << "[\b\b\b\b2,5x]"
      << "1,50" << 1.5 << "C1,50 X1,50+hint " << -1 << "\"2,5x\" is not a number";
  QTest::newRow("float Escape returns to the focus-in value") << false << "[\b\b\b\b7\x1b"
                                                              << "1,50" << 1.5 << "" << -1 << "";
}

void TEditWidgetsTest::typing() {
  QFETCH(bool, isInt);
  QFETCH(QString, script);
  QFETCH(QString, text);
  QFETCH(double, value);
  QFETCH(QString, log);
  QFETCH(int, caret);
  QFETCH(QString, hint);

  TForm form;
  QVERIFY(QTest::qWaitForWindowActive(&form.Dlg));
  form.Int->SetMinValue(1);
  form.Int->SetMaxValue(246);
  form.Int->SetBalloonHintFormat(hfIntMinMax);
  form.Int->SetLockValue(10);
  form.Float->SetPrecision(2);
  form.Float->SetMinValue(-100);
  form.Float->SetMaxValue(100);
  form.Float->SetLockValue(1.5);

  TEditNumBase* field = isInt ? static_cast<TEditNumBase*>(form.Int) : form.Float;
  QSignalSpy refusals(field, &TEditNumBase::Refused);
  Play(form, field, script);
  // Each refusal is told once.
  QCOMPARE(refusals.count(), hint.startsWith('"') ? 1 : 0);
  QCOMPARE(field->text(), text);
  QCOMPARE(isInt ? form.Int->Value() : form.Float->Value(), value);
  QCOMPARE(form.Log, log);
  if (caret >= 0)
    QCOMPARE(field->cursorPosition(), caret);
  QCOMPARE(form.Hint->Showing() ? form.Hint->Text() : QString(), hint);
}

void TEditWidgetsTest::enterAndEscapeStayInTheField() {
  TForm form;
  QVERIFY(QTest::qWaitForWindowActive(&form.Dlg));
  QSignalSpy okClicks(form.Ok, &QPushButton::clicked);
  form.Int->SetMaxValue(99);
  Play(form, form.Int, "[\b5\r");
  QCOMPARE(form.Log, QString("C5 "));
  Play(form, form.Int, "7\x1b");
  QCOMPARE(form.Int->text(), QString("5"));
  QCOMPARE(okClicks.count(), 0);
  QVERIFY(form.Dlg.isVisible());
  QCOMPARE(form.Dlg.result(), 0);
  // A plain edit lets them through: the dialog itself does answer both keys.
  Play(form, form.Other, "\r");
  QCOMPARE(okClicks.count(), 1);
}

void TEditWidgetsTest::hintShowsOneAtATimeUnderTheField() {
  TForm form;
  QVERIFY(QTest::qWaitForWindowActive(&form.Dlg));
  form.Int->SetMinValue(1);
  form.Int->SetMaxValue(246);
  form.Int->SetBalloonHintFormat(hfIntMinMax);
  form.Float->SetPrecision(1);
  form.Float->SetMinValue(-0.5);
  form.Float->SetMaxValue(2.675);
  form.Float->SetBalloonHintFormat(hfFloatMax);
  form.Float->SetBalloonHintPrecision(2);

  Play(form, form.Int, "[");
  QVERIFY(form.Hint->Showing());
  QVERIFY(form.Int->hasFocus()); // the popup never takes the focus
  QCOMPARE(form.Hint->Control(), form.Int);
  QCOMPARE(form.Hint->Text(), QString("Min = 1; Max = 246"));
  // The stem points up at the field's lower edge, in its right part.
  const QPoint tip = form.Hint->TipPos();
  const QRect field(form.Int->mapToGlobal(QPoint(0, 0)), form.Int->size());
  QCOMPARE(tip.y(), field.bottom() + 1);
  QVERIFY(tip.x() > field.center().x() && tip.x() <= field.right());
  QVERIFY(form.Hint->geometry().top() >= field.bottom());
  QVERIFY(!form.Hint->ActivateHint(form.Float, "second")); // one at a time
  QCOMPARE(form.Hint->Text(), QString("Min = 1; Max = 246"));

  // Moving to the other field hides the first hint before the second shows.
  Play(form, form.Float, "[");
  QCOMPARE(form.Hint->Control(), form.Float);
  QCOMPARE(form.Hint->Text(), QString("Max = 2,68"));
  Play(form, form.Float, "]");
  QVERIFY(!form.Hint->Showing());

  form.Int->SetLang(1);
  Play(form, form.Int, "[");
  QCOMPARE(form.Hint->Text(), QString("Мин = 1; Макс = 246"));
  // A field that goes away takes its hint with it.
  delete form.Int;
  QVERIFY(!form.Hint->Showing());

  // A hint left alone hides by itself.
  form.Hint->SetVisibleTime(30);
  Play(form, form.Float, "[");
  QVERIFY(form.Hint->Showing());
  QTRY_VERIFY_WITH_TIMEOUT(!form.Hint->Showing(), 2000);
}

void TEditWidgetsTest::errorColourPaintsTheBackground() {
  TForm form;
  QVERIFY(QTest::qWaitForWindowActive(&form.Dlg));
  form.Int->SetMaxValue(99);
  form.Int->SetLockValue(42);
  const QColor red(0xFF, 0x55, 0x55);
  // A pixel of the field's background, away from frame and text.
  const auto background = [&] {
    const QImage img = form.Int->grab().toImage();
    return img.pixelColor(img.width() - 6, img.height() / 2);
  };
  const QStringList styles = QStyleFactory::keys();
  QVERIFY(!styles.isEmpty());
  for (const QString& name : styles) {
    const std::unique_ptr<QStyle> style(QStyleFactory::create(name));
    form.Int->setStyle(style.get());
    const auto restore = qScopeGuard([&] { form.Int->setStyle(nullptr); });
    const QColor normal = form.Int->palette().color(QPalette::Base);
    QVERIFY2(normal != red, qPrintable(name));
    QCOMPARE(background(), normal);

    form.Int->SetErrorStatus(1);
    QCOMPARE(form.Int->palette().color(QPalette::Base), red);
    QCOMPARE(background(), red);
    QCOMPARE(form.Int->text(), QString("42"));
    QCOMPARE(form.Int->Value(), 42);

    form.Int->SetErrorStatus(2);
    QCOMPARE(form.Int->palette().color(QPalette::Base), normal);
    QCOMPARE(background(), normal);
    QCOMPARE(form.Int->ErrorStatus(), 2);
  }
  QCOMPARE(form.Log, QString());

  // Switched off, a field marked wrong stays readable: dark text on a paler red, never
  // the greyed text on the full red; its label greys with it.
  auto* label = new QLabel(QStringLiteral("Value"), &form.Dlg);
  label->setBuddy(form.Int);
  form.Int->SetErrorStatus(1);
  form.Int->setEnabled(false);
  QVERIFY(!label->isEnabled());
  const QPalette p = form.Int->palette();
  const QColor base = p.color(QPalette::Disabled, QPalette::Base);
  const QColor text = p.color(QPalette::Disabled, QPalette::Text);
  QVERIFY(base != red);
  QVERIFY(base.red() > base.green()); // still reddish
  QVERIFY2(base.lightness() - text.lightness() > 100, qPrintable(base.name() + " " + text.name()));
  form.Int->setEnabled(true);
  QVERIFY(label->isEnabled());
  QCOMPARE(form.Int->palette().color(QPalette::Active, QPalette::Base), red);
}

void TEditWidgetsTest::rangeAndProgramTextKeepTextAndValueTogether() {
  TForm form;
  QVERIFY(QTest::qWaitForWindowActive(&form.Dlg));
  QCOMPARE(form.Int->text(), QString("0"));
  QCOMPARE(form.Float->text(), QString());
  form.Int->SetMaxValue(300);
  form.Int->SetLockValue(20);
  form.Int->SetMinValue(50);
  QCOMPARE(form.Int->text(), QString("50"));
  QCOMPARE(form.Int->Value(), 50);
  form.Int->setText("abc"); // set from outside while nobody edits
  QCOMPARE(form.Int->text(), QString("50"));
  form.Int->SetValue(400);
  QCOMPARE(form.Int->text(), QString("300"));
  QCOMPARE(form.Log, QString("C300 "));
}

void TEditWidgetsTest::closingTheWindowRaisesNothing() {
  // The owner's handlers must not run while the owner closes or is destroyed.
  QString log;
  auto dlg = std::make_unique<QDialog>();
  auto* other = new QLineEdit(dlg.get());
  auto* field = new TEditInt(dlg.get());
  auto* layout = new QVBoxLayout(dlg.get());
  layout->addWidget(other);
  layout->addWidget(field);
  auto* hint = new TBalloonHint(dlg.get());
  field->SetBalloonHint(hint);
  field->SetBalloonHintFormat(hfIntMax);
  field->SetMaxValue(50);
  field->SetOnChangeValue([&log] { log += "C"; });
  field->SetOnExitEdit([&log] { log += "X"; });
  dlg->show();
  dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  field->setFocus();
  QVERIFY(field->hasFocus());
  QVERIFY(hint->Showing());
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, "77");
  dlg->close();
  // Editing ended all the same, without taking what was typed.
  QCOMPARE(field->text(), QString("0"));
  QVERIFY(!hint->Showing());
  QCOMPARE(log, QString());

  dlg->show();
  dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  field->setFocus();
  QVERIFY(field->hasFocus());
  dlg.reset();
  QCOMPARE(log, QString());
}

void TEditWidgetsTest::pastedTextIsReadLikeTyping() {
  TForm form;
  QVERIFY(QTest::qWaitForWindowActive(&form.Dlg));
  QClipboard* clipboard = QGuiApplication::clipboard();
  form.Float->SetPrecision(2);
  form.Float->SetMaxValue(100);
  form.Float->SetLockValue(12);
  QSignalSpy refusals(form.Float, &TEditNumBase::Refused);
  Play(form, form.Float, "[\b\b");
  QCOMPARE(form.Float->text(), QString("12,"));
  clipboard->setText("5x");
  QTest::keyClick(form.Float, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(form.Float->text(), QString("12,5x"));
  Play(form, form.Float, "\r");
  QCOMPARE(form.Float->text(), QString("12,00"));
  QCOMPARE(refusals.count(), 1);
  Play(form, form.Float, "\b\b");
  clipboard->setText("75");
  QTest::keyClick(form.Float, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(form.Float->text(), QString("12,75"));
  Play(form, form.Float, "\r");
  QCOMPARE(form.Float->Value(), 12.75);
  QCOMPARE(refusals.count(), 1);
}

QTEST_MAIN(TEditWidgetsTest)
#include "edit_widgets_test.moc"
