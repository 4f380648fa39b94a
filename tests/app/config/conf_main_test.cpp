// The configuration window offscreen: navigation and enabling through the flows, what a
// page edit writes into the image, the plausibility check before Save and Write, the
// values the pages show for edge cases, the characteristic editor and the two dialogs.
#include "ConfStringGridExt.h"
#include "Edit_Float.h"
#include "Edit_Int.h"
#include "balloon_hint.h"
#include "conf_charact_form.h"
#include "conf_compare_form.h"
#include "conf_convert_form.h"
#include "conf_int_op.h"
#include "conf_main.h"
#include "conf_main_lang.h"
#include "plot_widget.h"
#include "qor_application.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "test_config_dir.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <clocale>
#include <cstring>
#include <functional>

using namespace qor;

namespace {

using TEdit = std::function<void(T_ROM_Module&)>;

float FloatParam(const T_ROM_Module& rom, const char* name) {
  const auto r = ConfReadParam(rom, name);
  return r ? static_cast<float>(r->Value) : -1.0f;
}

// Counts the message boxes as they open and closes each at once.
class TBoxCounter : public QObject {
public:
  int Count = 0;
  QStringList Texts;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        ++Count;
        Texts << box->text();
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
      }
    return false;
  }
};

} // namespace

class TConfMainTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TTestConfigDir> FConfig;
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TConfMainForm> W;
  QStringList FMessages;
  QString FOpenName, FSaveName;
  int FSaveAsked = 0;

  // A data file of the version with every parameter at its default, then edited.
  QString MakeFile(const QString& name, const TROMVer& ver, const TEdit& edit = {}) {
    T_ROM_Module m;
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    ROMFillDefaults(*m.RM_Layout(ver.FullVer), img);
    RM_Set_Header(img, ver);
    m.RM_Load_To_ROMMem(img);
    if (edit)
      edit(m);
    const QString path = FDir->filePath(name);
    m.RM_Save_ROM_To_File(path.toStdString());
    return path;
  }
  void Open(const QString& path) {
    FOpenName = path;
    W->OpenClick();
  }
  template <typename T> T* Find(const char* name) const {
    T* w = W->findChild<T*>(QString::fromLatin1(name));
    if (!w)
      qFatal("no control %s", name);
    return w;
  }
  QToolButton* Btn(const char* name) const { return Find<QToolButton>(name); }
  QTreeWidgetItem* Node(const QString& text) const {
    const auto items = W->TreeView()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
  }
  QString CurrentPage() const { return W->PageControl()->currentWidget()->objectName(); }
  void SelectNode(const QString& text) { W->TreeView()->setCurrentItem(Node(text)); }

private slots:
  void init() {
    FConfig = std::make_unique<TTestConfigDir>();
    FDir = std::make_unique<QTemporaryDir>();
    W = std::make_unique<TConfMainForm>();
    FMessages.clear();
    FSaveAsked = 0;
    W->ShowMessage = [this](TConfMainForm::TMsgKind, const QString& t) { FMessages << t; };
    W->AskOpenFileName = [this] { return FOpenName; };
    W->AskSaveFileName = [this] {
      ++FSaveAsked;
      return FSaveName;
    };
    W->show();
  }
  void cleanup() { W.reset(); }

  void navigationAndEnablingFollowTheFlows() {
    // Right after show: nothing to save, write or convert; the parameter pages closed.
    for (const char* b : {"TLB_Btn_Save", "TLB_Btn_Write", "TLB_Btn_Convert"})
      QVERIFY(!Btn(b)->isEnabled());
    QVERIFY(Btn("TLB_Btn_Open")->isEnabled());
    SelectNode("Measurement");
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Inf"));

    // An older file: buttons on, pages still closed until converted.
    Open(MakeFile("old.data", ROM_VER_0204));
    QVERIFY(Btn("TLB_Btn_Convert")->isEnabled());
    QVERIFY(Btn("TLB_Btn_Save")->isEnabled());
    SelectNode("Interface");
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Inf"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label2")->text(), QStringLiteral("Configuration version: 02.04"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label4")->text(), QStringLiteral("Firmware: -"));

    // Convert through the dialog: pages open and show the converted values.
    QTimer::singleShot(0, this, [this] {
      QCOMPARE(W->ConvertForm().MessageLabel()->text(),
               QStringLiteral("Conversion from ver. 02.04 to ver. 02.10"));
      QVERIFY(W->ConvertForm().ConvertButton()->isVisible());
      W->ConvertForm().ConvertButton()->click();
    });
    W->ConvertClick();
    QCOMPARE(W->ROM().CurVer(), ROM_VER_0210);
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("File name: -"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label2")->text(), QStringLiteral("Configuration version: 02.10"));
    SelectNode("Output data");
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Data"));
    // A group node changes nothing; the page control selects its node.
    SelectNode("Configuration");
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Data"));
    W->PageControl()->setCurrentIndex(3);
    QCOMPARE(W->TreeView()->currentItem()->text(0), QStringLiteral("Interface"));

    // Showing again closes everything.
    W->hide();
    W->show();
    QVERIFY(!Btn("TLB_Btn_Save")->isEnabled());
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Inf"));
  }

  void conversionDialogMessages() {
    TConfConvertForm& c = W->ConvertForm();
    struct TCase {
      TROMVer Cur, Act;
      QString Text, Button;
      bool Convert;
    };
    const TCase cases[] = {
        {{}, ROM_VER_0210, "Error", "Cancel", false},
        {ROM_VER_0210, ROM_VER_0210, "Conversion not required (ver. 02.10)", "OK", false},
        {ROM_VER_0204, ROM_VER_0210, "Conversion from ver. 02.04 to ver. 02.10", "Cancel", true},
    };
    c.show();
    for (const TCase& k : cases) {
      c.SetCurrentVersion(k.Cur);
      c.SetActualVersion(k.Act);
      QCOMPARE(c.MessageLabel()->text(), k.Text);
      QCOMPARE(c.CloseButton()->text(), k.Button);
      QCOMPARE(c.ConvertButton()->isVisible(), k.Convert);
    }
    c.SetLang(1);
    QCOMPARE(c.MessageLabel()->text(), QStringLiteral("Конвертация от вер. 02.04 к вер. 02.10"));
    c.hide();

    // Cancel leaves the image as it was.
    Open(MakeFile("old.data", ROM_VER_0204));
    QTimer::singleShot(0, this, [this] { W->ConvertForm().CloseButton()->click(); });
    W->ConvertClick();
    QCOMPARE(W->ROM().CurVer(), ROM_VER_0204);
    QVERIFY(!Find<QWidget>("PG_Meas")->isEnabled());
  }

  void pageEditsReachTheImage() {
    Open(MakeFile("new.data", ROM_VER_0210));
    SelectNode("Measurement");
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    TEditInt* min = Find<TEditInt>("PG_Meas_EditInt1");
    min->setFocus();
    min->selectAll();
    QTest::keyClicks(min, "123");
    QTest::keyClick(min, Qt::Key_Return);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Dist_Min"), 123.0f);

    // A list chosen from the keyboard.
    QComboBox* tank = Find<QComboBox>("PG_Meas_ComboBox3");
    tank->setFocus();
    QTest::keyClick(tank, Qt::Key_Down);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Dist_Tank_Type"), 1.0f);
    QCOMPARE(Find<QLabel>("PG_Meas_Label4")->text(), QStringLiteral("Inner diameter, mm"));

    // Radio buttons write the conversion type; the example follows.
    SelectNode("Output data");
    Find<QRadioButton>("PG_Data_RadioButton2")->click();
    Find<QRadioButton>("PG_Data_RadioButton4")->click();
    QCOMPARE(FloatParam(W->ROM(), "Out_Data_Conv_Type"), 3.0f);
    QVERIFY(Find<TEditFloat>("PG_Data_EditFloat1")->isEnabled());
    QVERIFY(Find<TEditFloat>("PG_Data_EditFloat3")->isEnabled());

    // Unchecking the error indication greys its edits and writes 0.
    SelectNode("Interface");
    QCheckBox* err = Find<QCheckBox>("PG_Int_CheckBox4");
    if (!err->isChecked())
      err->click();
    err->click();
    QCOMPARE(FloatParam(W->ROM(), "Int_Error_En"), 0.0f);
    for (const char* e : {"PG_Int_EditInt13", "PG_Int_EditInt8", "PG_Int_EditInt12"})
      QVERIFY(!Find<TEditInt>(e)->isEnabled());

    // The interface address derives the extended addresses.
    TEditInt* op = Find<TEditInt>("PG_Int_EditInt2");
    op->SetValue(10);
    QCOMPARE(FloatParam(W->ROM(), "Int_OP_Addr_Ext_000"), 201.0f);
    QCOMPARE(FloatParam(W->ROM(), "Int_OP_Addr_Ext_004"), 205.0f);
  }

  // Escape in an integer field goes back to the value the field last confirmed or was
  // loaded with, never to one the image does not hold: right after a load, after a
  // second load, and after the field was left with a typed value.
  void escapeShowsWhatTheImageHolds() {
    auto file = [this](const QString& name, double addr) {
      return MakeFile(name, ROM_VER_0210,
                      [addr](T_ROM_Module& m) { ConfWriteParam(m, "Int_OP_Address", addr); });
    };
    SelectNode("Interface");
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    TEditInt* op = Find<TEditInt>("PG_Int_EditInt2");
    auto typeAndEscape = [&](const char* text) {
      op->setFocus();
      op->selectAll();
      QTest::keyClicks(op, text);
      QTest::keyClick(op, Qt::Key_Escape);
    };
    auto shownIsStored = [&](int expected) {
      QCOMPARE(op->Value(), expected);
      QCOMPARE(op->text(), QString::number(expected));
      QCOMPARE(FloatParam(W->ROM(), "Int_OP_Address"), static_cast<float>(expected));
    };
    Open(file("seven.data", 7));
    typeAndEscape("99999999999");
    shownIsStored(7);
    Open(file("twelve.data", 12));
    typeAndEscape("3");
    shownIsStored(12);
    // Leaving the field stores what it shows; Escape later comes back to that.
    op->setFocus();
    op->selectAll();
    QTest::keyClicks(op, "20");
    Find<TEditInt>("PG_Int_EditInt1")->setFocus();
    shownIsStored(20);
    typeAndEscape("5");
    shownIsStored(20);
  }

  // Closed and shown again while a write runs, the window keeps its image: the pages,
  // the image and what the write stores stay the same, whenever and however often.
  void showDuringAnOperationKeepsTheImage() {
    Open(MakeFile("seven.data", ROM_VER_0210,
                  [](T_ROM_Module& m) { ConfWriteParam(m, "Int_OP_Address", 7); }));
    W->Sensor().MB.ComPort().SetPortResolver([this](std::int32_t) {
      return std::filesystem::path(FDir->filePath("no-port").toStdString());
    });
    QStringList boxes;
    W->PcsForm().OnErrorMessage = [&boxes](const std::string& t) {
      boxes << QString::fromStdString(t);
      return true;
    };
    W->WriteClick();
    QVERIFY(W->Sensor().SM_Status() != st_SM_Idle);
    for (int i = 0; i < 2; ++i) {
      W->close();
      W->show();
    }
    QCOMPARE(FloatParam(W->ROM(), "Int_OP_Address"), 7.0f);
    QCOMPARE(Find<TEditInt>("PG_Int_EditInt2")->Value(), 7);
    QTRY_COMPARE(W->Sensor().SM_Status(), st_SM_Idle);
    QCOMPARE(FloatParam(W->ROM(), "Int_OP_Address"), 7.0f);
    QCOMPARE(Find<TEditInt>("PG_Int_EditInt2")->Value(), 7);
  }

  void pagesShowEdgeValues() {
    Open(MakeFile("edge.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_Float_Value("Calc_Dist_Min", 30.4f);
      m.RM_Set_UInt8_Value("Calc_US_Speed_Number", 7);
      m.RM_Set_UInt16_Value("Int_UART_Baudrate", 100);
      m.RM_Set_UInt8_Value("Int_Mode", 2);
      m.RM_Set_UInt8_Value("Int_IO_Mode", 2);
      m.RM_Set_UInt8_Value("Out_Data_Conv_Type", 3);
      m.RM_Set_Float_Value("Out_Data_Factor_000", 10);
      m.RM_Set_Float_Value("Out_Data_Factor_001", 2);
      m.RM_Set_Float_Value("Out_Data_Min", 0);
      m.RM_Set_Float_Value("Out_Data_Max", 500);
    }));
    // Shown as held: the whole-number field shows the fraction the image holds.
    QCOMPARE(Find<TEditInt>("PG_Meas_EditInt1")->text(), QStringLiteral("30,4"));
    QCOMPARE(FloatParam(W->ROM(), "Calc_Dist_Min"), 30.4f);
    QCOMPARE(Find<QComboBox>("PG_Meas_ComboBox2")->currentText(), QStringLiteral("Water"));
    QComboBox* baud = Find<QComboBox>("PG_Int_ComboBox2");
    QCOMPARE(baud->currentText(), QStringLiteral("1200"));
    emit baud->activated(0);
    QCOMPARE(FloatParam(W->ROM(), "Int_UART_Baudrate"), 12.0f);
    // Impulse out in PWM: the PWM rows and the PWM error row, no FM rows.
    SelectNode("Interface");
    QVERIFY(Find<QWidget>("PG_Int_GroupBox4")->isVisible());
    QVERIFY(!Find<QWidget>("PG_Int_GroupBox1")->isVisible());
    for (const char* e : {"PG_Int_EditInt9", "PG_Int_EditInt10", "PG_Int_EditInt11",
                          "PG_Int_EditInt12", "PG_Int_Label17"})
      QVERIFY2(Find<QWidget>(e)->isVisible(), e);
    for (const char* e :
         {"PG_Int_EditInt6", "PG_Int_EditInt7", "PG_Int_EditInt8", "PG_Int_Label13"})
      QVERIFY2(!Find<QWidget>(e)->isVisible(), e);
    QCOMPARE(Find<TEditFloat>("PG_Data_EditFloat6")->Value(), 42.0);
    QVERIFY(Find<QRadioButton>("PG_Data_RadioButton2")->isChecked());
    QVERIFY(Find<QRadioButton>("PG_Data_RadioButton4")->isChecked());

    // Speed number 0: no liquid selected.
    Open(MakeFile("zero.data", ROM_VER_0210,
                  [](T_ROM_Module& m) { m.RM_Set_UInt8_Value("Calc_US_Speed_Number", 0); }));
    QCOMPARE(Find<QComboBox>("PG_Meas_ComboBox2")->currentIndex(), -1);
  }

  // A value typed but not confirmed is what the field shows: the tool bar's Save (its
  // button and Ctrl+S leave the focus in the field) saves it, not the value before.
  void saveTakesTheValueStillBeingTyped() {
    Open(MakeFile("new.data", ROM_VER_0210));
    SelectNode("Measurement");
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    TEditInt* min = Find<TEditInt>("PG_Meas_EditInt1");
    min->setFocus();
    QVERIFY(min->hasFocus());
    min->selectAll();
    QTest::keyClicks(min, "123");
    FSaveName = FDir->filePath("typed.data");
    W->SaveClick();
    QCOMPARE(min->text(), QStringLiteral("123"));
    T_ROM_Module saved;
    QVERIFY(saved.RM_Load_ROM_From_File(FSaveName.toStdString()));
    QCOMPARE(FloatParam(saved, "Calc_Dist_Min"), 123.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Dist_Min"), 123.0f);

    // A text the field refuses stops Save (and Write) with its one message: nothing
    // goes out with a value other than the one typed.
    QSignalSpy refusals(min, &TEditNumBase::Refused);
    min->setFocus();
    QVERIFY(min->hasFocus());
    min->selectAll();
    QTest::keyClicks(min, "45,6");
    const int asked = FSaveAsked;
    W->SaveClick();
    QCOMPARE(FSaveAsked, asked);
    QCOMPARE(refusals.count(), 1);
    QCOMPARE(min->text(), QStringLiteral("123"));
    min->setFocus();
    min->selectAll();
    QTest::keyClicks(min, "1 234");
    W->WriteClick();
    QCOMPARE(refusals.count(), 2);
    QCOMPARE(W->Sensor().SM_Status(), st_SM_Idle);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Dist_Min"), 123.0f);
  }

  void saveAndWriteRefuseABrokenPair() {
    const TEdit broken = [](T_ROM_Module& m) {
      m.RM_Set_Float_Value("Calc_Dist_Max", 500);
      m.RM_Set_Float_Value("Calc_Dist_Min", 600);
    };
    Open(MakeFile("broken.data", ROM_VER_0210, broken));
    QCOMPARE(Find<TEditInt>("PG_Meas_EditInt1")->ErrorStatus(), std::uint8_t{1});
    QCOMPARE(Find<TEditInt>("PG_Meas_EditInt2")->ErrorStatus(), std::uint8_t{1});
    FSaveName = FDir->filePath("out.data");
    W->SaveClick();
    W->WriteClick();
    QCOMPARE(FMessages, (QStringList{"Data error", "Data error"}));
    QCOMPARE(FSaveAsked, 0);
    QCOMPARE(W->Sensor().SM_Status(), st_SM_Idle);
    QVERIFY(!QFile::exists(FSaveName));

    // Put right on the page, it saves.
    Find<TEditInt>("PG_Meas_EditInt1")->SetValue(100);
    QCOMPARE(Find<TEditInt>("PG_Meas_EditInt1")->ErrorStatus(), std::uint8_t{0});
    W->SaveClick();
    QCOMPARE(FMessages.last(), QStringLiteral("Data saved successfully"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("File name: out.data"));
    T_ROM_Module saved;
    QVERIFY(saved.RM_Load_ROM_From_File(FSaveName.toStdString()));
    QCOMPARE(FloatParam(saved, "Calc_Dist_Min"), 100.0f);

    // The same pair in an older image is saved unchecked.
    FMessages.clear();
    Open(MakeFile("old-broken.data", ROM_VER_0204, broken));
    FSaveName = FDir->filePath("old-out.data");
    W->SaveClick();
    QCOMPARE(FMessages, QStringList{"Data saved successfully"});
  }

  void damagedFileIsReportedAndChangesNothing() {
    Open(MakeFile("good.data", ROM_VER_0210));
    QFile bad(FDir->filePath("bad.data"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(1024, '\x11'));
    bad.close();
    Open(bad.fileName());
    QCOMPARE(FMessages, QStringList{"Error: open file: data error"});
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("File name: good.data"));
    QVERIFY(Find<QWidget>("PG_Meas")->isEnabled());
  }

  void characteristicEditorLimitsAcceptAndCancel() {
    Open(MakeFile("table.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 2);
      m.RM_Set_UInt8_Value("Calc_Vol_Mode", 2);
      m.RM_Set_UInt8_Value("Calc_Vol_Table_Count", 3);
      for (int i = 0; i < 3; ++i) {
        const std::string p = "Calc_Vol_Table_00" + std::to_string(i);
        m.RM_Set_Float_Value(p + "_X", static_cast<float>(i * 100));
        m.RM_Set_Float_Value(p + "_Y", static_cast<float>(i * 50));
      }
    }));
    TConfCharactForm& f = W->CharactForm();
    QStringList errors;
    f.ShowError = [&](const QString& t) { errors << t; };

    W->SpeedCharactClick();
    QVERIFY(f.isVisible());
    QCOMPARE(f.Data().TablePointsMax(), 16);
    QCOMPARE(f.GraphXMax(), 100.0);
    f.PointEdit()->SetValue(40);
    QCOMPARE(f.Data().TablePointsCount(), 16);
    QCOMPARE(f.Grid()->rowCount(), 16);
    f.CancelButton()->click();
    QVERIFY(!f.isVisible());

    W->VolumeCharactClick();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(f.Data().TablePointsMax(), 30);
    QCOMPARE(f.GraphXMax(), 1000.0);
    QCOMPARE(f.Data().TablePointsCount(), 3);
    QCOMPARE(f.Grid()->item(2, 1)->text(), QStringLiteral("200"));
    QCOMPARE(f.GraphCount(), std::size_t{3});
    f.PointEdit()->SetValue(40);
    QCOMPARE(f.Data().TablePointsCount(), 30);
    f.PointEdit()->SetValue(4);
    // A cell edited through the grid's own editor; X 50 is out of order.
    f.Grid()->setCurrentCell(3, 1);
    f.Grid()->editItem(f.Grid()->item(3, 1));
    QVERIFY(f.Grid()->SpecEditor());
    f.Grid()->SpecEditor()->setText(QStringLiteral("50"));
    QTest::keyClick(f.Grid()->SpecEditor(), Qt::Key_Return);
    // The grid commits an edit ended by Enter from the event loop.
    QTRY_COMPARE(f.Data().TableData(3).X, 50.0f);
    f.OkButton()->click();
    QCOMPARE(errors, QStringList{"Values not sorted by axis L, mm"});
    QVERIFY(f.isVisible());
    f.SortButton()->click();
    f.OkButton()->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_Count"), 4.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_001_X"), 50.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_003_X"), 200.0f);
    // Closed: back to the base state.
    QCOMPARE(f.DataXName(), QStringLiteral("X"));
    QCOMPARE(f.Data().TablePointsCount(), 2);
  }

  void characteristicEditorPolynomial() {
    Open(MakeFile("poly.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
      m.RM_Set_Float_Value("Calc_US_Speed_Factors_000", 1500);
      m.RM_Set_Float_Value("Calc_US_Speed_Factors_001", -2);
    }));
    TConfCharactForm& f = W->CharactForm();
    QStringList errors;
    f.ShowError = [&](const QString& t) { errors << t; };
    W->SpeedCharactClick();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.PolyPanel()->isVisible());
    QVERIFY(!f.TablePanel()->isVisible());
    QCOMPARE(f.GraphCount(), std::size_t{1001});
    QCOMPARE(f.GraphY(1000), 1500.0 - 2 * 100);
    QLineEdit* k2 = f.PolyEdit(2);
    k2->setFocus();
    k2->setText(QStringLiteral("x"));
    QTest::keyClick(k2, Qt::Key_Return);
    QCOMPARE(errors, QStringList{"Invalid number format"});
    QCOMPARE(k2->text(), QStringLiteral("0"));
    k2->setText(QStringLiteral("0.1"));
    QTest::keyClick(k2, Qt::Key_Return);
    QCOMPARE(k2->text(), QStringLiteral("0,1"));
    // Cancel writes nothing.
    f.CancelButton()->click();
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_002"), 0.0f);
    W->SpeedCharactClick();
    f.PolyEdit(2)->setText(QStringLiteral("0.5"));
    QTest::keyClick(f.PolyEdit(2), Qt::Key_Return);
    f.OkButton()->click();
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_002"), 0.5f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_000"), 1500.0f);
  }

  // Speed of sound as a polynomial (K0 1400), volume as a sorted table of 3 points.
  QString BothCharacteristics() {
    return MakeFile("both.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
      m.RM_Set_Float_Value("Calc_US_Speed_Factors_000", 1400);
      m.RM_Set_UInt8_Value("Calc_Vol_Mode", 2);
      m.RM_Set_UInt8_Value("Calc_Vol_Table_Count", 3);
      for (int i = 0; i < 3; ++i) {
        const std::string p = "Calc_Vol_Table_00" + std::to_string(i);
        m.RM_Set_Float_Value(p + "_X", static_cast<float>(i * 100));
        m.RM_Set_Float_Value(p + "_Y", static_cast<float>(i * 50));
      }
    });
  }
  static void TypeNumber(QLineEdit* e, const QString& text) {
    e->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e->window()));
    e->setFocus();
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
  }
  void EditCell(TConfCharactForm& f, int row, int column, const QString& text) {
    f.Grid()->setCurrentCell(row, column);
    f.Grid()->editItem(f.Grid()->item(row, column));
    QVERIFY(f.Grid()->SpecEditor());
    f.Grid()->SpecEditor()->setText(text);
    QTest::keyClick(f.Grid()->SpecEditor(), Qt::Key_Return);
  }

  // The editor always shows the characteristic it applies: opening the other one while
  // it is open refills it, asking first about unapplied changes, in either order.
  void characteristicEditorSwitches() {
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    QStringList errors;
    f.ShowError = [&](const QString& t) { errors << t; };
    QList<TConfCharactForm::TUnappliedAnswer> answers;
    int asked = 0;
    f.AskUnapplied = [&] {
      ++asked;
      return answers.takeFirst();
    };
    auto showsSpeed = [&] {
      QVERIFY(f.PolyPanel()->isVisibleTo(&f));
      QVERIFY(!f.TablePanel()->isVisibleTo(&f));
      QCOMPARE(f.CharactCode(), 1);
      QVERIFY(f.windowTitle().startsWith("Characteristic of liquid"));
    };
    auto showsVolume = [&] {
      QVERIFY(f.TablePanel()->isVisibleTo(&f));
      QVERIFY(!f.PolyPanel()->isVisibleTo(&f));
      QCOMPARE(f.CharactCode(), 2);
      QVERIFY(f.windowTitle().startsWith("Characteristic of volume"));
      QCOMPARE(f.Grid()->rowCount(), 3);
      QCOMPARE(f.DataXName(), QStringLiteral("L, mm"));
    };

    // Speed first: K0 1400 -> 1500, then the volume table. Cancel keeps all as it is.
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(0), "1500");
    answers = {TConfCharactForm::TUnappliedAnswer::Cancel};
    W->VolumeCharactClick();
    QCOMPARE(asked, 1);
    showsSpeed();
    QCOMPARE(f.PolyEdit(0)->text(), QStringLiteral("1500"));
    // Discard: the volume table shows; OK applies it and nothing of the polynomial.
    answers = {TConfCharactForm::TUnappliedAnswer::Discard};
    W->VolumeCharactClick();
    QCOMPARE(asked, 2);
    showsVolume();
    QCOMPARE(f.Grid()->item(2, 1)->text(), QStringLiteral("200"));
    f.OkButton()->click();
    QVERIFY(errors.isEmpty());
    QVERIFY(!f.isVisible());
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_000"), 1400.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_002_X"), 200.0f);

    // Volume first: a cell changed, then the speed polynomial with Apply.
    W->VolumeCharactClick();
    EditCell(f, 2, 1, QStringLiteral("250"));
    QTRY_COMPARE(f.Data().TableData(2).X, 250.0f);
    answers = {TConfCharactForm::TUnappliedAnswer::Apply};
    W->SpeedCharactClick();
    QCOMPARE(asked, 3);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_002_X"), 250.0f);
    showsSpeed();
    QCOMPARE(f.PolyEdit(0)->text(), QStringLiteral("1400"));
    // Unchanged, it switches back without a question; OK applies the shown polynomial.
    W->VolumeCharactClick();
    QCOMPARE(asked, 3);
    showsVolume();
    QCOMPARE(f.Grid()->item(2, 1)->text(), QStringLiteral("250"));
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(1), "-2,5");
    f.OkButton()->click();
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_001"), -2.5f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_002_X"), 250.0f);

    // A refused table on Apply keeps the editor where it is, with the reason shown.
    W->VolumeCharactClick();
    EditCell(f, 1, 1, QStringLiteral("0"));
    QTRY_COMPARE(f.Data().TableData(1).X, 0.0f);
    answers = {TConfCharactForm::TUnappliedAnswer::Apply};
    W->SpeedCharactClick();
    QCOMPARE(errors, QStringList{"Values should not be equal by axis L, mm"});
    showsVolume();
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_001_X"), 100.0f);
    // The same characteristic again only brings the editor forward.
    W->VolumeCharactClick();
    QCOMPARE(asked, 4);
    QCOMPARE(f.Data().TableData(1).X, 0.0f);
    QVERIFY(answers.isEmpty());
  }

  // Save and Open settle the open editor's unapplied changes first: the file holds what
  // the editor shows, and a new image refills the editor.
  void flowsSettleTheEditorFirst() {
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    QList<TConfCharactForm::TUnappliedAnswer> answers;
    f.AskUnapplied = [&] { return answers.takeFirst(); };
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(0), "1500");
    FSaveName = FDir->filePath("out.data");
    answers = {TConfCharactForm::TUnappliedAnswer::Cancel};
    W->SaveClick();
    QCOMPARE(FSaveAsked, 0);
    answers = {TConfCharactForm::TUnappliedAnswer::Discard};
    W->SaveClick();
    QCOMPARE(FSaveAsked, 1);
    QCOMPARE(f.PolyEdit(0)->text(), QStringLiteral("1400"));
    T_ROM_Module saved;
    QVERIFY(saved.RM_Load_ROM_From_File(FSaveName.toStdString()));
    QCOMPARE(FloatParam(saved, "Calc_US_Speed_Factors_000"), 1400.0f);

    TypeNumber(f.PolyEdit(0), "1600");
    answers = {TConfCharactForm::TUnappliedAnswer::Apply};
    W->SaveClick();
    QVERIFY(saved.RM_Load_ROM_From_File(FSaveName.toStdString()));
    QCOMPARE(FloatParam(saved, "Calc_US_Speed_Factors_000"), 1600.0f);

    // Another file: the open editor shows its polynomial.
    Open(MakeFile("other.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
      m.RM_Set_Float_Value("Calc_US_Speed_Factors_000", 1234.5f);
    }));
    QVERIFY(f.isVisible());
    QCOMPARE(f.PolyEdit(0)->text(), QStringLiteral("1234,5"));
    // A file without a speed characteristic closes it.
    Open(MakeFile("none.data", ROM_VER_0210,
                  [](T_ROM_Module& m) { m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 0); }));
    QVERIFY(!f.isVisible());
    QVERIFY(answers.isEmpty());
  }

  // Closing the window takes the editor with it, asking about unapplied changes.
  void closingTheWindowClosesTheEditor() {
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    QList<TConfCharactForm::TUnappliedAnswer> answers;
    f.AskUnapplied = [&] { return answers.takeFirst(); };
    W->SpeedCharactClick();
    W->close();
    QVERIFY(!f.isVisible());
    QVERIFY(!W->isVisible());

    W->show();
    Open(BothCharacteristics());
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(0), "1500");
    answers = {TConfCharactForm::TUnappliedAnswer::Cancel};
    W->close();
    QVERIFY(W->isVisible());
    QVERIFY(f.isVisible());
    answers = {TConfCharactForm::TUnappliedAnswer::Apply};
    W->close();
    QVERIFY(!W->isVisible());
    QVERIFY(!f.isVisible());
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_000"), 1500.0f);
    QVERIFY(answers.isEmpty());
  }

  // The editor refuses what the image would clamp, naming the parameters' limits: a
  // factor beyond ±1000000, a volume below 0 or above 1000000; nothing changes.
  void characteristicEditorRefusesValuesBeyondTheLimits() {
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    QStringList errors;
    f.ShowError = [&](const QString& t) { errors << t; };
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(3), "3.4028235e38");
    TypeNumber(f.PolyEdit(4), "-2500000");
    QCOMPARE(errors, (QStringList{"\"3.4028235e38\" is outside the limits -1000000 to 1000000",
                                  "\"-2500000\" is outside the limits -1000000 to 1000000"}));
    QCOMPARE(f.PolyEdit(3)->text(), QStringLiteral("0"));
    f.OkButton()->click();
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_003"), 0.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_004"), 0.0f);
    errors.clear();
    W->VolumeCharactClick();
    EditCell(f, 1, 2, QStringLiteral("-5"));
    EditCell(f, 2, 2, QStringLiteral("2e6"));
    QTRY_COMPARE(errors.size(), 2);
    QVERIFY2(errors[0].endsWith(QStringLiteral("outside the limits 0 to 1000000")),
             qPrintable(errors[0]));
    QCOMPARE(f.Data().TableData(1).Y, 50.0f);
    QCOMPARE(f.Data().TableData(2).Y, 100.0f);
    // The number of points is a whole number: "2,5" and "1e1" are refused, not read as
    // 25 and 11.
    TEditInt* points = f.PointEdit();
    QSignalSpy refusals(points, &TEditNumBase::Refused);
    for (const char* text : {"2,5", "1e1"}) {
      f.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&f));
      points->setFocus();
      points->selectAll();
      QTest::keyClicks(points, QString::fromLatin1(text));
      QTest::keyClick(points, Qt::Key_Return);
    }
    QCOMPARE(refusals.count(), 2);
    QCOMPARE(f.Data().TablePointsCount(), 3);
    QCOMPARE(points->text(), QStringLiteral("3"));
  }

  // The editor's axes read like its fields whatever the range: at most 8 significant
  // digits, the exponent beyond; the graph's range field shows the same text.
  void characteristicAxesStayReadable() {
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(5), "1e6");
    TypeNumber(f.GraphMaxEdit(), "1e9");
    QCOMPARE(f.GraphMaxEdit()->text(), QStringLiteral("1e+09"));
    for (TPlotAxis axis : {TPlotAxis::Bottom, TPlotAxis::Left}) {
      const QStringList labels = f.Graph()->AxisLabels(axis);
      QVERIFY(labels.size() >= 2);
      for (const QString& l : labels) {
        QVERIFY2(l.size() <= 14, qPrintable(l));
        QVERIFY2(ParseNumberField(l.toStdString(), {}).Refusal == TNumRefusal::None, qPrintable(l));
      }
      QVERIFY2(labels.last().contains(QStringLiteral("e+")), qPrintable(labels.join(' ')));
    }
  }

  // Each refused number brings one error box, whatever ended its edit: the real boxes
  // are counted as they open and closed at once.
  void oneMessagePerRefusedInput() {
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    TBoxCounter boxes;
    qApp->installEventFilter(&boxes);
    W->SpeedCharactClick();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QLineEdit* k2 = f.PolyEdit(2);
    k2->setFocus();
    k2->setText(QStringLiteral("1,2,3"));
    QTest::keyClick(k2, Qt::Key_Return);
    QCOMPARE(boxes.Count, 1);
    QCOMPARE(k2->text(), QStringLiteral("0"));
    // Ended by the focus going to another field.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    k2->setFocus();
    k2->setText(QStringLiteral("x"));
    f.PolyEdit(3)->setFocus();
    QCOMPARE(boxes.Count, 2);
    QCOMPARE(k2->text(), QStringLiteral("0"));
    // A table cell.
    W->VolumeCharactClick();
    f.activateWindow();
    EditCell(f, 1, 2, QStringLiteral("1.2.3"));
    QTRY_COMPARE(boxes.Count, 3);
    QCOMPARE(f.Data().TableData(1).Y, 50.0f);
    qApp->removeEventFilter(&boxes);
    QCOMPARE(boxes.Texts, QStringList(3, QStringLiteral("Invalid number format")));
  }

  // One number rule whatever the system's locale: the comma or the point as decimal
  // separator, an exponent, never a thousands separator; shown with the comma.
  void numberTextsInEveryLocale_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: refused
    const std::pair<const char*, const char*> cases[] = {{"123,456", "123,456"},
                                                         {"123.456", "123,456"},
                                                         {"1,23456e+2", "123,456"},
                                                         {"1.5E-1", "0,15"},
                                                         {"-0,1", "-0,1"},
                                                         {"1e3", "1000"},
                                                         {"1,234,567", ""},
                                                         {"1.234,5", ""},
                                                         {"1 234", ""},
                                                         {"12a", ""},
                                                         {"1e39", ""}};
    for (const char* locale : {"C", "en_US.UTF-8", "ru_RU.UTF-8"})
      for (auto [text, shown] : cases)
        QTest::addRow("%s %s", locale, text)
            << QByteArray(locale) << QString::fromUtf8(text) << QString::fromUtf8(shown);
  }
  void numberTextsInEveryLocale() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, locale.constData()))
      QSKIP("locale not installed");
    QLocale::setDefault(QLocale(QString::fromLatin1(locale).section('.', 0, 0)));
    const auto restore = qScopeGuard([&] {
      std::setlocale(LC_ALL, before.c_str());
      QLocale::setDefault(QLocale::c());
    });
    Open(BothCharacteristics());
    TConfCharactForm& f = W->CharactForm();
    QStringList errors;
    f.ShowError = [&](const QString& t) { errors << t; };
    W->SpeedCharactClick();
    TypeNumber(f.PolyEdit(1), text);
    TypeNumber(f.GraphMaxEdit(), text);
    if (shown.isEmpty()) {
      QCOMPARE(errors.size(), 2);
      QCOMPARE(f.PolyEdit(1)->text(), QStringLiteral("0"));
      QCOMPARE(f.GraphMaxEdit()->text(), QStringLiteral("100"));
      return;
    }
    QVERIFY(errors.isEmpty());
    QCOMPARE(f.PolyEdit(1)->text(), shown);
    QCOMPARE(f.GraphMaxEdit()->text(), shown);
    float expected = 0;
    QVERIFY(ConfCharactParseNumber(shown.toStdString(), expected));
    QCOMPARE(f.Data().PolyData(1), expected);
    f.OkButton()->click();
    QCOMPARE(FloatParam(W->ROM(), "Calc_US_Speed_Factors_001"), expected);
  }

  // Shown = held: an opened file saved without edits gives back its bytes, whatever it
  // holds (fractions in whole-number fields, more digits than a field's decimals, values
  // in hidden groups, a box value the box cannot show, extended addresses that do not
  // follow from the address), also after every field was entered and left as it shows.
  // One edit changes that parameter only.
  void saveWithoutEditsGivesTheSameBytes() {
    const QString path = MakeFile("odd.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Int_Mode", 3); // analog out: the other groups are hidden
      m.RM_Set_Float_Value("Int_AO_Value_Max", 4.25f);
      m.RM_Set_Float_Value("Int_AO_Value_Min", 0.04f);
      m.RM_Set_Float_Value("Int_IO_Value_Max", 12.5f);
      m.RM_Set_Float_Value("Int_AO_Volt_Min", 0.04f);
      m.RM_Set_Float_Value("Out_Data_Factor_000", 0.1234567f);
      m.RM_Set_Float_Value("Out_Data_Min", 1e-7f);
      m.RM_Set_Float_Value("Calc_Dist_Min", 30.4f);
      m.RM_Set_UInt8_Value("Int_OP_Address", 10);
      m.RM_Set_UInt8_Value("Int_OP_Addr_Ext_000", 7);
    });
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    in.close();
    Open(path);
    QCOMPARE(Find<TEditInt>("PG_Int_EditInt15")->text(), QStringLiteral("4,25"));
    QCOMPARE(Find<TEditInt>("PG_Int_EditInt14")->text(), QStringLiteral("0,04"));
    QCOMPARE(Find<TEditFloat>("PG_Int_EditFloat1")->text(), QStringLiteral("0,04"));
    QCOMPARE(Find<TEditFloat>("PG_Data_EditFloat1")->text(), QStringLiteral("0,1234567"));
    QCOMPARE(Find<TEditFloat>("PG_Data_EditFloat3")->text(), QStringLiteral("1e-07"));
    auto saved = [this](const char* name) {
      FSaveName = FDir->filePath(QString::fromLatin1(name));
      W->SaveClick();
      QFile out(FSaveName);
      return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    };
    QCOMPARE(saved("same.data"), original);
    QCOMPARE(W->FieldMismatches(), std::vector<std::string>{});
    QCOMPARE(W->FieldParam(Find<TEditInt>("PG_Int_EditInt15")), std::string("Int_AO_Value_Max"));

    // Every field entered and left, and Enter pressed, as it shows: still the same bytes.
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    for (const char* page : {"Measurement", "Output data", "Interface"}) {
      SelectNode(QString::fromLatin1(page));
      for (TEditNumBase* e : W->PageControl()->currentWidget()->findChildren<TEditNumBase*>()) {
        if (!e->isVisible() || !e->isEnabled() || e->isReadOnly())
          continue;
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Return);
        e->clearFocus();
      }
    }
    QCOMPARE(saved("visited.data"), original);

    // One value typed: the file differs in it alone.
    TEditFloat* voltMax = Find<TEditFloat>("PG_Int_EditFloat2");
    SelectNode("Interface");
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    voltMax->setFocus();
    QVERIFY(voltMax->hasFocus());
    voltMax->selectAll();
    QTest::keyClicks(voltMax, "4.5");
    QTest::keyClick(voltMax, Qt::Key_Return);
    QCOMPARE(voltMax->text(), QStringLiteral("4,5"));
    const QByteArray edited = saved("edited.data");
    std::array<std::uint8_t, ROM_MEM_SIZE> a{}, b{};
    QCOMPARE(edited.size(), static_cast<qsizetype>(a.size()));
    std::memcpy(a.data(), original.constData(), a.size());
    std::memcpy(b.data(), edited.constData(), b.size());
    const TConfCompareResult diff = ConfCompareImages(a, b);
    QCOMPARE(diff.Rows.size(), std::size_t{1});
    QCOMPARE(diff.Rows[0].Name, std::string("Int_AO_Volt_Max"));
    QCOMPARE(FloatParam(W->ROM(), "Int_AO_Volt_Max"), 4.5f);
    QCOMPARE(W->FieldMismatches(), std::vector<std::string>{});
    // The check sees a field that shows another value than the image holds.
    Find<TEditInt>("PG_Int_EditInt15")->SetHeldValue(4);
    QCOMPARE(W->FieldMismatches(),
             std::vector<std::string>{"Int_AO_Value_Max: image 4,25, field 4 shown as \"4\""});
  }

  // Every page field reads what is typed by the one number rule, in any locale: the
  // comma or the point, an exponent; a whole-number field refuses a fraction or an
  // exponent, every field a thousands separator or a value outside its limits, each
  // with one message, and the field then shows what the image still holds.
  void pageFieldsReadTypedNumbersByOneRule_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<double>("stored");
    const struct {
      const char* Field;
      const char* Text;
      const char* Shown;
      double Stored;
    } cases[] = {
        {"PG_Data_EditFloat1", "123.456", "123,45600", static_cast<double>(123.456f)},
        {"PG_Data_EditFloat1", "123,456", "123,45600", static_cast<double>(123.456f)},
        {"PG_Data_EditFloat1", "1,5e+2", "150,00000", 150},
        {"PG_Data_EditFloat1", "1e-7", "1e-07", static_cast<double>(1e-7f)},
        {"PG_Data_EditFloat1", "1,234,5", "", 0},
        {"PG_Data_EditFloat1", "3.4028235e38", "", 0},
        {"PG_Meas_EditInt1", "123", "123", 123},
        {"PG_Meas_EditInt1", "123.4", "", 0},
        {"PG_Meas_EditInt1", "45,6", "", 0},
        {"PG_Meas_EditInt1", "1e1", "", 0},
        {"PG_Meas_EditInt1", "1 234", "", 0},
        {"PG_Int_EditInt1", "300", "", 0},
        {"PG_Int_EditInt1", "12a", "", 0},
    };
    for (const char* locale : {"C", "en_US.UTF-8", "ru_RU.UTF-8"})
      for (const auto& c : cases)
        QTest::addRow("%s %s %s", locale, c.Field, c.Text)
            << QByteArray(locale) << QString::fromLatin1(c.Field) << QString::fromUtf8(c.Text)
            << QString::fromUtf8(c.Shown) << c.Stored;
  }
  void pageFieldsReadTypedNumbersByOneRule() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, locale.constData()))
      QSKIP("locale not installed");
    QLocale::setDefault(QLocale(QString::fromLatin1(locale).section('.', 0, 0)));
    const auto restore = qScopeGuard([&] {
      std::setlocale(LC_ALL, before.c_str());
      QLocale::setDefault(QLocale::c());
    });
    // The factor fields are in use with the polynomial output.
    Open(MakeFile("typed.data", ROM_VER_0210,
                  [](T_ROM_Module& m) { m.RM_Set_UInt8_Value("Out_Data_Conv_Type", 1); }));
    const char* param = field == "PG_Data_EditFloat1" ? "Out_Data_Factor_000"
                        : field == "PG_Meas_EditInt1" ? "Calc_Dist_Min"
                                                      : "Int_MB_Address";
    const float held = FloatParam(W->ROM(), param);
    auto* e = Find<TEditNumBase>(field.toLatin1().constData());
    const QString heldText = e->text();
    SelectNode(field.startsWith("PG_Data")   ? "Output data"
               : field.startsWith("PG_Meas") ? "Measurement"
                                             : "Interface");
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    QSignalSpy refusals(e, &TEditNumBase::Refused);
    e->setFocus();
    QVERIFY(e->hasFocus());
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    if (shown.isEmpty()) {
      QCOMPARE(refusals.count(), 1);
      QCOMPARE(e->text(), heldText);
      QCOMPARE(FloatParam(W->ROM(), param), held);
      return;
    }
    QCOMPARE(refusals.count(), 0);
    QCOMPARE(e->text(), shown);
    QCOMPARE(FloatParam(W->ROM(), param), static_cast<float>(stored));
  }

  // The tool bar's keys, sent to the window as a user presses them, in both languages
  // and after a change of language: each reaches its flow (a file to open is asked for,
  // Save and Write refuse the broken pair, Convert shows its dialog, Read starts).
  void shortcutsWorkWithRealKeys() {
    Open(MakeFile("keys.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_Float_Value("Calc_Dist_Max", 500);
      m.RM_Set_Float_Value("Calc_Dist_Min", 600);
    }));
    W->Sensor().MB.ComPort().SetPortResolver([this](std::int32_t) {
      return std::filesystem::path(FDir->filePath("no-port").toStdString());
    });
    QStringList boxes;
    W->PcsForm().OnErrorMessage = [&boxes](const std::string& t) {
      boxes << QString::fromStdString(t);
      return true;
    };
    int opens = 0, converts = 0;
    W->AskOpenFileName = [&] {
      ++opens;
      return QString();
    };
    for (int lang : {0, 1, 0}) {
      W->SetLang(lang);
      QCOMPARE(Btn("TLB_Btn_Open")->toolTip(),
               lang == 1 ? QStringLiteral("Открыть (Ctrl+O)") : QStringLiteral("Open (Ctrl+O)"));
      // A key goes to the active window, as a user's does.
      auto key = [&](Qt::Key k) {
        W->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == W.get(); }));
        QTest::keyClick(W.get(), k, Qt::ControlModifier);
      };
      const int n = opens;
      key(Qt::Key_O);
      QCOMPARE(opens, n + 1);
      FMessages.clear();
      key(Qt::Key_S);
      key(Qt::Key_W);
      QCOMPARE(FMessages, QStringList(2, lang == 1 ? QStringLiteral("Ошибка данных")
                                                   : QStringLiteral("Data error")));
      QTimer::singleShot(0, this, [&] {
        converts += W->ConvertForm().isVisible() ? 1 : 0;
        W->ConvertForm().reject();
      });
      key(Qt::Key_K);
      QCOMPARE(converts, n + 1);
      key(Qt::Key_R);
      QTRY_VERIFY(W->PcsForm().isVisible());
      QVERIFY(W->Sensor().SM_Status() != st_SM_Idle);
      W->PcsForm().Button()->click();
      QTRY_COMPARE(W->Sensor().SM_Status(), st_SM_Idle);
      // The progress dialog, ended, is closed as a user closes it.
      if (W->PcsForm().isVisible())
        W->PcsForm().Button()->click();
      QTRY_VERIFY(!W->PcsForm().isVisible());
    }
    QCOMPARE(FSaveAsked, 0);
  }

  // Shown again, the window shows the empty image on every page: the Information page
  // names no file and no sensor of before.
  void reshownWindowShowsNothingOfBefore() {
    Open(MakeFile("shown.data", ROM_VER_0210));
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("File name: shown.data"));
    W->close();
    W->show();
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("File name: -"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label3")->text(), QStringLiteral("CRC: -"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label6")->text(), QStringLiteral("Serial number: -"));
    QVERIFY(!Find<QWidget>("PG_Meas")->isEnabled());
  }

  // The general error report's box shows a serial port failure in words, without the
  // port's internal tag, and a request that could not go out (during a read as well) as
  // what the line did, not "cannot write data".
  void generalErrorReportShowsNoInternalTag() {
    TBoxCounter boxes;
    qApp->installEventFilter(&boxes);
    TQorApplication::ReportError(QStringLiteral("-qeRS232- Cannot write data"));
    TQorApplication::ReportError(QStringLiteral("-qeRS232- Port not open"));
    qApp->removeEventFilter(&boxes);
    QCOMPARE(boxes.Texts,
             (QStringList{QStringLiteral("The request could not be sent through the serial "
                                         "port: the adapter may have been unplugged."),
                          QStringLiteral("Port not open")}));
  }

  void interfaceOutputDialog() {
    Open(MakeFile("op.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Int_OP_Addr_Any_En", 1);
      m.RM_Set_UInt8_Value("Int_OP_Out_Auto_En", 1);
      m.RM_Set_Float_Value("Int_OP_Temp_Error_Offset", -3.6f);
      ConfUpdateExtAddresses(m);
    }));
    TConfIntOPForm& d = W->IntOPForm();
    QTimer::singleShot(0, this, [&] {
      // Closed whatever a check finds, so that a failure never leaves the dialog waiting.
      const auto close = qScopeGuard([&] { d.reject(); });
      QVERIFY(!d.findChild<QCheckBox*>("Int_OP_CheckBox2")->isEnabled());
      QCOMPARE(d.findChild<QLabel*>("Int_OP_Label4")->text(),
               QStringLiteral("(246, 247, 248, 249, 250)"));
      // Shown as held, not rounded to the whole-number field.
      QCOMPARE(d.findChild<TEditInt*>("Int_OP_EditInt2")->text(), QStringLiteral("-3,6"));
      auto* periodic = d.findChild<QCheckBox*>("Int_OP_CheckBox1");
      QVERIFY(periodic->isChecked());
      periodic->click();
      QVERIFY(!d.findChild<TEditInt*>("Int_OP_EditInt3")->isEnabled());
      d.findChild<QPushButton*>("Int_OP_Button1")->click();
    });
    W->IntOPClick();
    QCOMPARE(FloatParam(W->ROM(), "Int_OP_Temp_Error_Offset"), -3.6f);
    QCOMPARE(FloatParam(W->ROM(), "Int_OP_Out_Auto_En"), 0.0f);
  }

  void languageSwitchKeepsTheSelectedNode() {
    Open(MakeFile("new.data", ROM_VER_0210));
    SelectNode("Output data");
    W->SetLang(1);
    QCOMPARE(W->TreeView()->currentItem()->text(0), QStringLiteral("Выходные данные"));
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Data"));
    QCOMPARE(Btn("TLB_Btn_Read")->text(), QStringLiteral("Прочитать"));
    W->SetLang(0);
    QCOMPARE(W->TreeView()->currentItem()->text(0), QStringLiteral("Output data"));
  }

  // A language change reaches every text of the open window, the Information page's
  // lines included, and Qt's own buttons follow when its translations are installed.
  void languageSwitchReachesTheInformationPage() {
    Open(MakeFile("new.data", ROM_VER_0210));
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("File name: new.data"));
    W->SetLang(1);
    QCOMPARE(Find<QLabel>("PG_Inf_Label1")->text(), QStringLiteral("Имя файла: new.data"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label2")->text(), QStringLiteral("Версия конфигурации: 02.10"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label6")->text(), QStringLiteral("Серийный номер: -"));
    QCOMPARE(Find<QLabel>("PG_Inf_Label4")->text(), QStringLiteral("Микропрограмма: -"));
    W->SetLang(0);
    QCOMPARE(Find<QLabel>("PG_Inf_Label4")->text(), QStringLiteral("Firmware: -"));

    const auto english = qScopeGuard([] { TQorApplication::SetQtLanguage(0); });
    if (!TQorApplication::SetQtLanguage(1))
      QSKIP("Qt's Russian translations are not installed");
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    QVERIFY(TQorApplication::SetQtLanguage(0));
    QMessageBox again;
    again.setStandardButtons(QMessageBox::Cancel);
    QCOMPARE(again.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
  }

  // Compare with a data file: every difference with its caption, both values and unit,
  // the image untouched; a double-click shows the field; a damaged file is an error.
  void compareWithAFileListsTheDifferencesAndGoesToTheField() {
    Open(MakeFile("mine.data", ROM_VER_0210, [](T_ROM_Module& m) {
      ConfWriteParam(m, "Calc_Dist_Max", 4000);
      ConfWriteParam(m, "Int_MB_Address", 9);
      ConfUpdateExtAddresses(m);
    }));
    const auto before = W->ROM().RM_ROMMem();
    const std::vector<std::uint8_t> image(before.begin(), before.end());
    const QString other = MakeFile("other.data", ROM_VER_0210, [](T_ROM_Module& m) {
      ConfWriteParam(m, "Calc_Dist_Max", 4500);
      ConfWriteParam(m, "Out_Data_Max", 0.5);
      // As the window derives them from the interface address on every refresh.
      ConfUpdateExtAddresses(m);
    });
    W->AskCompareFileName = [&] { return other; };
    W->CompareWithFileClick();
    TConfCompareForm& f = W->CompareForm();
    QVERIFY(f.isVisible());
    QCOMPARE(f.windowTitle(), QStringLiteral("Compare with the file other.data"));
    QTreeWidget* list = f.List();
    QCOMPARE(list->topLevelItemCount(), 3);
    auto row = [&](int i) {
      QStringList t;
      for (int c = 0; c < 5; ++c)
        t << list->topLevelItem(i)->text(c);
      return t;
    };
    QCOMPARE(row(0), (QStringList{"Calc_Dist_Max", "Maximum, mm", "4000", "4500", "mm"}));
    QCOMPARE(row(1), (QStringList{"Out_Data_Max", "Maximum value (100%)", "500", "0,5", ""}));
    QCOMPARE(row(2), (QStringList{"Int_MB_Address", "Address", "9", "1", ""}));
    QCOMPARE(f.ListLabel()->buddy(), list);
    const auto after = W->ROM().RM_ROMMem();
    QVERIFY(std::equal(after.begin(), after.end(), image.begin()));

    // Double-click: the window shows the field's page with the field focused.
    W->activateWindow();
    emit list->itemDoubleClicked(list->topLevelItem(2), 0);
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Int"));
    QTRY_COMPARE(QApplication::focusWidget(), Find<QWidget>("PG_Int_EditInt1"));

    // Twice, from the file itself: no differences.
    W->AskCompareFileName = [&] { return FDir->filePath("mine.data"); };
    W->CompareWithFileClick();
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(f.ListLabel()->text(), QStringLiteral("No differences: every parameter is the same."));

    const QString bad = FDir->filePath("bad.data");
    {
      QFile file(bad);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(100, 'x'));
    }
    W->AskCompareFileName = [&] { return bad; };
    W->CompareWithFileClick();
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].startsWith("Cannot compare: "), qPrintable(FMessages[0]));
    // Russian texts, for a new list and for the list already open, which keeps its rows
    // and the line in hand.
    W->SetLang(1);
    W->AskCompareFileName = [&] { return other; };
    W->CompareWithFileClick();
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("Файл"));
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("мм"));
    const QString russianTitle = f.windowTitle();
    list->setCurrentItem(list->topLevelItem(1));
    W->SetLang(0);
    QCOMPARE(f.windowTitle(), QStringLiteral("Compare with the file other.data"));
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("File"));
    QCOMPARE(row(0), (QStringList{"Calc_Dist_Max", "Maximum, mm", "4000", "4500", "mm"}));
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    W->SetLang(1);
    QCOMPARE(f.windowTitle(), russianTitle);
    QCOMPARE(list->topLevelItemCount(), 3);
  }

  // Every parameter the compare list and the marks know has its caption and unit in the
  // window's texts and a field on its page.
  // Every line of the compare list leads somewhere: a field of a group the mode hides
  // is shown with a word why, a characteristic's factor opens the editor at it, a value
  // no field shows is told; list values read as the list shows them, the label counts
  // in the right plural; unapplied editor changes are asked about first.
  void compareLinesLeadSomewhere() {
    const QString mine = MakeFile("mine.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Int_Mode", 3); // analog out: the impulse group hidden
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
    });
    const QString other = MakeFile("other.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Int_Mode", 2);
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
      m.RM_Set_Float_Value("Calc_US_Speed_Factors_003", 0.5f);
      m.RM_Set_UInt16_Value("Int_IO_FM_Max", 777);
    });
    Open(mine);
    W->AskCompareFileName = [&] { return other; };
    W->CompareWithFileClick();
    TConfCompareForm& c = W->CompareForm();
    QTreeWidget* list = c.List();
    auto line = [&](const char* param) -> QTreeWidgetItem* {
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QLatin1String(param))
          return list->topLevelItem(i);
      return nullptr;
    };
    QTreeWidgetItem* mode = line("Int_Mode");
    QVERIFY(mode);
    QCOMPARE(mode->text(2), QStringLiteral("Analog out"));
    QCOMPARE(mode->text(3), QStringLiteral("Impulse out"));
    QCOMPARE(c.ListLabel()->text(),
             QStringLiteral("3 parameters differ (double-click a line to go to its field):"));

    // A field of the hidden impulse group.
    W->activateWindow();
    emit list->itemDoubleClicked(line("Int_IO_FM_Max"), 0);
    QCOMPARE(CurrentPage(), QStringLiteral("PG_Int"));
    QVERIFY(Find<QWidget>("PG_Int_EditInt7")->isVisible());
    QVERIFY(Find<QWidget>("PG_Int_Label12")->isVisible());
    auto* hint = W->findChild<TBalloonHint*>();
    QVERIFY(hint && hint->Showing());
    QCOMPARE(hint->Text(), QStringLiteral("Shown for the comparison: the present interface mode "
                                          "does not use this field."));
    // A factor of the speed polynomial: the editor at K3.
    emit list->itemDoubleClicked(line("Calc_US_Speed_Factors_003"), 0);
    TConfCharactForm& f = W->CharactForm();
    QVERIFY(f.isVisible());
    QTRY_COMPARE(f.focusWidget(), static_cast<QWidget*>(f.PolyEdit(3)));

    // Unapplied changes in the editor are asked about before a new compare.
    int asked = 0;
    f.AskUnapplied = [&] {
      ++asked;
      return TConfCharactForm::TUnappliedAnswer::Cancel;
    };
    TypeNumber(f.PolyEdit(3), "0,25");
    W->CompareWithFileClick();
    QCOMPARE(asked, 1);

    // One line, in both languages; a value no field shows is told.
    f.AskUnapplied = [] { return TConfCharactForm::TUnappliedAnswer::Discard; };
    const QString one = MakeFile("one.data", ROM_VER_0210, [](T_ROM_Module& m) {
      m.RM_Set_UInt8_Value("Int_Mode", 3);
      m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 1);
      m.RM_Set_UInt16_Value("DAC1_Low_Level", 1234);
    });
    W->AskCompareFileName = [&] { return one; };
    W->CompareWithFileClick();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(c.ListLabel()->text(),
             QStringLiteral("1 parameter differs (double-click a line to go to its field):"));
    W->SetLang(1);
    QVERIFY(c.ListLabel()->text().startsWith(QStringLiteral("Различается 1 параметр ")));
    W->SetLang(0);
    FMessages.clear();
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].contains(list->topLevelItem(0)->text(0)), qPrintable(FMessages[0]));
  }

  void everyParamViewHasItsTextsAndField() {
    Open(MakeFile("all.data", ROM_VER_0210));
    for (const TConfParamView& v : ConfParamViews()) {
      QVERIFY2(FindLangRow(ConfMainLang(), v.CaptionId), v.CaptionId);
      QVERIFY2(!*v.UnitId || FindLangRow(ConfMainLang(), v.UnitId), v.UnitId);
      W->CompareForm().OnGoToField(v.Name);
      const char* page = v.Page == TConfPage::Meas   ? "PG_Meas"
                         : v.Page == TConfPage::Data ? "PG_Data"
                                                     : "PG_Int";
      QVERIFY2(CurrentPage() == QLatin1String(page), v.Name);
    }
  }

  // A field off its default has a bold label and the default in its tooltip; set back,
  // the mark goes.
  void nonDefaultValuesAreMarked() {
    Open(MakeFile("marks.data", ROM_VER_0210, [](T_ROM_Module& m) {
      ConfWriteParam(m, "Calc_Dist_Max", 4000);
      ConfWriteParam(m, "Int_Mode", 2);
      ConfWriteParam(m, "Out_Data_Conv_Type", 3);
    }));
    auto* label = Find<QLabel>("PG_Meas_Label4");
    auto* edit = Find<TEditInt>("PG_Meas_EditInt2");
    QVERIFY(label->font().bold());
    QCOMPARE(edit->toolTip(), QStringLiteral("Factory setting: 500"));
    QVERIFY(!Find<QLabel>("PG_Meas_Label3")->font().bold());
    QCOMPARE(Find<QWidget>("PG_Meas_EditInt1")->toolTip(), QString());
    // A list's default is its entry.
    QCOMPARE(Find<QComboBox>("PG_Int_ComboBox1")->toolTip(),
             QStringLiteral("Factory setting: RS-485"));
    // Never the error colour: the plausibility check owns that.
    QCOMPARE(edit->ErrorStatus(), 0);
    // The option groups: the chosen buttons carry the mark, the default names both.
    QVERIFY(Find<QRadioButton>("PG_Data_RadioButton2")->font().bold());
    QVERIFY(Find<QRadioButton>("PG_Data_RadioButton4")->font().bold());
    QVERIFY(!Find<QRadioButton>("PG_Data_RadioButton1")->font().bold());
    QCOMPARE(Find<QRadioButton>("PG_Data_RadioButton4")->toolTip(),
             QStringLiteral("Factory setting: Ratio 1:1; Physical"));
    // A language change names the factory setting in the new language, lists included.
    W->SetLang(1);
    QCOMPARE(edit->toolTip(), QStringLiteral("Заводское значение: 500"));
    QCOMPARE(Find<QRadioButton>("PG_Data_RadioButton4")->toolTip(),
             "Заводское значение: " + Find<QRadioButton>("PG_Data_RadioButton1")->text() + "; " +
                 Find<QRadioButton>("PG_Data_RadioButton3")->text());
    QVERIFY(label->font().bold());
    W->SetLang(0);
    QCOMPARE(Find<QRadioButton>("PG_Data_RadioButton4")->toolTip(),
             QStringLiteral("Factory setting: Ratio 1:1; Physical"));
    edit->SetValue(500);
    QVERIFY(!label->font().bold());
    QCOMPARE(edit->toolTip(), QString());
    edit->SetValue(600);
    QVERIFY(label->font().bold());
  }

  // The write's options: off by default; the backup asks for its folder (a cancel
  // leaves it off); each change goes to the owner for the settings file.
  void writeOptionsAskTheFolderAndReachTheOwner() {
    auto* backup = Find<QCheckBox>("TLB_Chb_Backup");
    auto* verify = Find<QCheckBox>("TLB_Chb_Verify");
    QVERIFY(!backup->isChecked() && !verify->isChecked());
    QCOMPARE(backup->text(), QStringLiteral("Back up before writing"));
    std::vector<TUtilGenSettings> told;
    W->OnWriteOptionsChanged = [&](const TUtilGenSettings& g) { told.push_back(g); };
    QString folder;
    W->AskBackupFolder = [&] { return folder; };
    backup->click();
    QVERIFY(!backup->isChecked());
    QVERIFY(!W->UtilGenSettings().ConfBackupEn);
    folder = FDir->path();
    backup->click();
    QVERIFY(backup->isChecked());
    verify->click();
    QCOMPARE(told.size(), 3u);
    QVERIFY(told.back().ConfBackupEn && told.back().ConfVerifyEn);
    QCOMPARE(QString::fromStdString(told.back().ConfBackupDir), FDir->path());
    QCOMPARE(backup->toolTip(), "Backups go to: " + FDir->path());
    // The settings given to the window set the boxes.
    TUtilGenSettings gen = W->UtilGenSettings();
    gen.ConfBackupEn = false;
    gen.ConfVerifyEn = false;
    W->SetUtilGenSettings(gen);
    QVERIFY(!backup->isChecked() && !verify->isChecked());

    // Settings that ask for a backup but lost its folder: Write asks for the folder
    // first; a cancel writes nothing and switches the backup off, a folder backs up.
    gen.ConfBackupEn = true;
    gen.ConfBackupDir.clear();
    W->SetUtilGenSettings(gen);
    QVERIFY(backup->isChecked());
    Open(MakeFile("plain.data", ROM_VER_0210));
    W->Sensor().MB.ComPort().SetPortResolver([this](std::int32_t) {
      return std::filesystem::path(FDir->filePath("no-port").toStdString());
    });
    W->PcsForm().OnErrorMessage = [](const std::string&) { return true; };
    int asked = 0;
    folder.clear();
    W->AskBackupFolder = [&] {
      ++asked;
      return folder;
    };
    W->WriteClick();
    QCOMPARE(asked, 1);
    QCOMPARE(W->Sensor().SM_Status(), st_SM_Idle);
    QVERIFY(!W->DeviceJobActive());
    QVERIFY(!backup->isChecked());
    gen.ConfBackupEn = true;
    W->SetUtilGenSettings(gen);
    folder = FDir->path();
    W->WriteClick();
    QCOMPARE(asked, 2);
    QVERIFY(W->DeviceJobActive());
    QCOMPARE(QString::fromStdString(W->UtilGenSettings().ConfBackupDir), FDir->path());
    QTRY_VERIFY(!W->DeviceJobActive());
  }

  // Each label names its control: the accessible name is the text beside it.
  void labelsAreBuddies() {
    for (QLabel* l : W->findChildren<QLabel*>()) {
      if (!l->objectName().startsWith("PG_") || l->objectName().startsWith("PG_Inf"))
        continue;
      QVERIFY2(l->buddy(), qPrintable(l->objectName()));
    }
    QWidget* e = Find<QWidget>("PG_Meas_EditInt1");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Minimum, mm"));
  }
};

QTEST_MAIN(TConfMainTest)
#include "conf_main_test.moc"
