#include "Edit_Int.h"
#include "qor_application.h"
#include "test_config_dir.h"
#include "util_settings_form.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using namespace qor;

class TSettingsFormTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    FConfig = std::make_unique<TTestConfigDir>();
    // One port registered in the ports folder, as the simulator or the user does.
    QDir(FConfig->Path()).mkpath(QStringLiteral("ports"));
    FDevice = FConfig->Path() + QStringLiteral("/fake-tty");
    QFile dev(FDevice);
    QVERIFY(dev.open(QIODevice::WriteOnly));
    QVERIFY(::symlink(qPrintable(FDevice), qPrintable(FConfig->Path() + "/ports/COM7")) == 0);
    FForm = std::make_unique<TUtilSettingsForm>();
    FForm->FStn.Gen.Lang = 0;
    FForm->FStn.Gen.COMPort = "COM7";
    FForm->FStn.Gen.COMBaudrate = 19200;
    FForm->FStn.Gen.MBAddress = 1;
  }

  void controlsShowTheWorkingCopy() {
    FForm->show();
    QCOMPARE(FForm->LangCombo()->count(), 2);
    QCOMPARE(FForm->LangCombo()->itemText(1), QString("Русский"));
    QCOMPARE(FForm->LangCombo()->currentIndex(), 0);
    const int com7 = FForm->PortCombo()->findText("COM7");
    QVERIFY(com7 >= 0);
    QCOMPARE(FForm->PortCombo()->currentIndex(), com7);
    QCOMPARE(QFileInfo(FForm->PortCombo()->itemData(com7).toString()).canonicalFilePath(),
             QFileInfo(FDevice).canonicalFilePath());
    QCOMPARE(FForm->BaudrateCombo()->currentText(), QString("19200"));
    QCOMPARE(FForm->BaudrateCombo()->count(), 9);
    QCOMPARE(FForm->AddressEdit()->text(), QString("1"));
  }

  void valuesNotOfferedShowNothingAndStayStored() {
    FForm->FStn.Gen.COMPort = "COM42";
    FForm->FStn.Gen.COMBaudrate = 600;
    FForm->show();
    QCOMPARE(FForm->PortCombo()->currentIndex(), -1);
    QCOMPARE(FForm->BaudrateCombo()->currentIndex(), -1);
    FForm->OkButton()->click();
    QCOMPARE(FForm->FStn.Gen.COMPort, std::string("COM42"));
    QCOMPARE(FForm->FStn.Gen.COMBaudrate, 600);
  }

  void choicesWriteOnlyTheirOwnField() {
    FForm->show();
    const auto before = FForm->FStn;
    FForm->BaudrateCombo()->setCurrentIndex(FForm->BaudrateCombo()->findText("115200"));
    emit FForm->BaudrateCombo()->activated(FForm->BaudrateCombo()->currentIndex());
    QCOMPARE(FForm->FStn.Gen.COMBaudrate, 115200);
    QCOMPARE(FForm->FStn.Gen.COMPort, before.Gen.COMPort);
    QCOMPARE(FForm->FStn.Gen.Lang, before.Gen.Lang);
    emit FForm->LangCombo()->activated(1);
    QCOMPARE(FForm->FStn.Gen.Lang, 1);
    QCOMPARE(FForm->windowTitle(), QString("Settings")); // the dialog keeps its language
  }

  // The line's echo and the pace of the operations: the first item by default, each
  // choice stored as its code, a stored value the dialog does not know shown as the
  // first item; the label names the list.
  void lineChoicesAreStoredAsTheirCodes() {
    const struct {
      const char* Name;
      QComboBox* Combo;
      std::int32_t TUtilGenSettings::*Field;
      int Count;
      std::int32_t Stored;
      QString StoredText;
    } lists[] = {
        {"FGenPortEcho", FForm->EchoCombo(), &TUtilGenSettings::COMEcho, 3, 2, "Detect"},
        {"FGenPortPace", FForm->PaceCombo(), &TUtilGenSettings::COMPace, 2, 1, "100 ms steps"},
    };
    for (const auto& l : lists) {
      FForm->hide();
      FForm->FStn.Gen.*l.Field = 7;
      FForm->show();
      QCOMPARE(l.Combo->currentIndex(), 0);
      QCOMPARE(l.Combo->count(), l.Count);
      QCOMPARE(l.Combo->objectName(), QString(l.Name) + "Cmb");
      auto* label = FForm->findChild<QLabel*>(QString(l.Name) + "Lbl");
      QVERIFY(label);
      QCOMPARE(label->buddy(), static_cast<QWidget*>(l.Combo));
      QCOMPARE(l.Combo->accessibleName(), label->text());
      const auto before = FForm->FStn;
      for (int code = l.Count - 1; code >= 0; --code) {
        l.Combo->setCurrentIndex(code);
        emit l.Combo->activated(code);
        QCOMPARE(FForm->FStn.Gen.*l.Field, code);
      }
      QCOMPARE(FForm->FStn.Gen.COMBaudrate, before.Gen.COMBaudrate);
      FForm->hide();
      FForm->FStn.Gen.*l.Field = l.Stored;
      FForm->show();
      QCOMPARE(l.Combo->currentText(), l.StoredText);
    }
    // The pace's one-line explanation stands in the dialog and goes with the list.
    auto* hint = FForm->findChild<QLabel*>("FGenPortPaceHint");
    QVERIFY(hint && hint->isVisible() && !hint->text().isEmpty());
    QCOMPARE(FForm->PaceCombo()->accessibleDescription(), hint->text());
    for (int lang : {1, 0}) { // whole in either language
      FForm->SetLang(lang);
      QVERIFY(hint->geometry().right() < hint->parentWidget()->width());
      QVERIFY(FForm->rect().contains(hint->mapTo(FForm.get(), hint->rect().bottomRight())));
    }
  }

  // The port list's last entry is the network gateway: its kind, host and port fields are
  // usable only while it is chosen, and compose the stored name; a stored gateway comes
  // back into them, and choosing a COM port again leaves the gateway stored.
  void networkGatewayIsTheLastPortAndItsFieldsComposeItsName() {
    FForm->FStn.Gen.COMPort = "COM1";
    FForm->FStn.Gen.NetPort.clear();
    FForm->show();
    QComboBox* ports = FForm->PortCombo();
    const int net = ports->count() - 1;
    QCOMPARE(ports->itemText(net), QString("Network"));
    QVERIFY(!FForm->NetHostEdit()->isEnabled());
    ports->setCurrentIndex(net);
    emit ports->activated(net);
    QCOMPARE(FForm->FStn.Gen.COMPort, std::string(UtilNetPortChoice));
    QVERIFY(FForm->NetHostEdit()->isEnabled() && FForm->NetKindCombo()->isEnabled());
    QCOMPARE(FForm->NetPortEdit()->Value(), 502); // Modbus TCP's own port until told
    FForm->NetKindCombo()->setCurrentIndex(1);
    emit FForm->NetKindCombo()->activated(1);
    FForm->NetHostEdit()->setText("gw-tank3");
    emit FForm->NetHostEdit()->textEdited("gw-tank3");
    FForm->NetPortEdit()->SetValue(4001);
    QCOMPARE(FForm->FStn.Gen.NetPort, std::string("rtu+tcp://gw-tank3:4001"));
    QCOMPARE(UtilLinePortName(FForm->FStn.Gen), std::string("rtu+tcp://gw-tank3:4001"));

    FForm->hide();
    FForm->show();
    QCOMPARE(ports->currentIndex(), ports->count() - 1);
    QCOMPARE(FForm->NetKindCombo()->currentIndex(), 1);
    QCOMPARE(FForm->NetHostEdit()->text(), QString("gw-tank3"));
    QCOMPARE(FForm->NetPortEdit()->Value(), 4001);
    ports->setCurrentIndex(0);
    emit ports->activated(0);
    QVERIFY(FForm->FStn.Gen.COMPort != UtilNetPortChoice);
    QVERIFY(!FForm->NetHostEdit()->isEnabled());
    QCOMPARE(FForm->FStn.Gen.NetPort, std::string("rtu+tcp://gw-tank3:4001"));
    // Whole above the buttons, in either language, the label clear of the kind's list.
    for (int lang : {1, 0}) {
      FForm->SetLang(lang);
      for (QWidget* w : std::initializer_list<QWidget*>{FForm->NetPortEdit(), FForm->AddressEdit()})
        QVERIFY(w->mapTo(FForm.get(), w->rect().bottomRight()).y() < FForm->height() - 40);
      auto* label = FForm->findChild<QLabel*>("FGenNetLbl");
      QVERIFY(label && label->geometry().right() < FForm->NetKindCombo()->x());
    }
  }

  // An address outside 1 to 246 is refused, not clamped: the field shows the address
  // again, a balloon says why, and OK keeps the dialog open.
  void addressOutsideItsLimitsIsRefused() {
    FForm->show();
    QApplication::setActiveWindow(FForm.get());
    TEditInt* edit = FForm->AddressEdit();
    QSignalSpy refusals(edit, &TEditNumBase::Refused);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_0);
    FForm->OkButton()->setFocus(); // leaving the field
    QCOMPARE(edit->text(), QString("1"));
    QCOMPARE(int(FForm->FStn.Gen.MBAddress), 1);
    QCOMPARE(refusals.count(), 1);

    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, "300");
    FForm->OkButton()->click();
    QCOMPARE(refusals.count(), 2);
    QCOMPARE(refusals.last().first().toString(), QString("\"300\" is outside the limits 1 to 246"));
    QCOMPARE(int(FForm->FStn.Gen.MBAddress), 1);
    QVERIFY(FForm->isVisible());

    // Clicked with the mouse: the press takes the focus and refuses the text before
    // the click; the dialog stays open all the same, and a second OK takes the address
    // it shows.
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, "0");
    QTest::mouseClick(FForm->OkButton(), Qt::LeftButton);
    QCOMPARE(refusals.count(), 3);
    QVERIFY(FForm->isVisible());
    QTest::mouseClick(FForm->OkButton(), Qt::LeftButton);
    QVERIFY(!FForm->isVisible());
    QCOMPARE(int(FForm->FStn.Gen.MBAddress), 1);

    FForm->show();
    QApplication::setActiveWindow(FForm.get());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, "17");
    FForm->OkButton()->click();
    QCOMPARE(int(FForm->FStn.Gen.MBAddress), 17);
    QVERIFY(!FForm->isVisible());
  }

  void russianTexts() {
    FForm->FStn.Gen.Lang = 1;
    FForm->SetLang(1);
    FForm->show();
    QCOMPARE(FForm->windowTitle(), QString("Настройки"));
    QCOMPARE(FForm->CancelButton()->text(), QString("Отмена"));
    QCOMPARE(FForm->LangCombo()->currentIndex(), 1);
  }

private:
  std::unique_ptr<TTestConfigDir> FConfig;
  std::unique_ptr<TUtilSettingsForm> FForm;
  QString FDevice;
};

int main(int argc, char** argv) {
  TQorApplication app(argc, argv);
  TSettingsFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_form_test.moc"
