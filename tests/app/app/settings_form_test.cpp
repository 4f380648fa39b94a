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

  // The line's echo: none by default, each choice stored as its code, a stored value the
  // dialog does not know shown as none; the label names the list.
  void echoChoiceIsStoredAsItsCode() {
    FForm->FStn.Gen.COMEcho = 7;
    FForm->show();
    QCOMPARE(FForm->EchoCombo()->currentIndex(), 0);
    QCOMPARE(FForm->EchoCombo()->count(), 3);
    QCOMPARE(FForm->EchoCombo()->objectName(), QString("FGenPortEchoCmb"));
    auto* label = FForm->findChild<QLabel*>("FGenPortEchoLbl");
    QVERIFY(label);
    QCOMPARE(label->buddy(), static_cast<QWidget*>(FForm->EchoCombo()));
    QCOMPARE(FForm->EchoCombo()->accessibleName(), label->text());
    const auto before = FForm->FStn;
    for (int code : {2, 1, 0}) {
      FForm->EchoCombo()->setCurrentIndex(code);
      emit FForm->EchoCombo()->activated(code);
      QCOMPARE(FForm->FStn.Gen.COMEcho, code);
    }
    QCOMPARE(FForm->FStn.Gen.COMBaudrate, before.Gen.COMBaudrate);
    FForm->hide();
    FForm->FStn.Gen.COMEcho = 2;
    FForm->show();
    QCOMPARE(FForm->EchoCombo()->currentText(), QString("Detect"));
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
