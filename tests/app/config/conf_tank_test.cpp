// The tank calculator in the characteristic editor, offscreen: a lying cylinder's table
// filled from three dimensions into the editor's grid and graph and written by the
// editor's OK; refused input, Cancel and the editor's Cancel change nothing.
#include "ConfStringGridExt.h"
#include "Edit_Int.h"
#include "conf_charact_form.h"
#include "conf_main.h"
#include "conf_tank_form.h"
#include "rom_defaults.h"
#include "test_config_dir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qor;

namespace {

float FloatParam(const T_ROM_Module& rom, const std::string& name) {
  const auto r = ConfReadParam(rom, name);
  return r ? static_cast<float>(r->Value) : -1.0f;
}

// Full and half volume of a cylinder 2000 mm across and 5000 mm long between two
// ellipsoidal heads 500 mm deep: pi R^2 L + 4/3 pi d R^2, in litres.
constexpr double DishedFull = 17802.3583703422;

} // namespace

class TConfTankTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TTestConfigDir> FConfig;
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TConfMainForm> W;
  QStringList FErrors;

  // A file whose volume characteristic is a table of 3 points (0, 0), (100, 50),
  // (200, 100) and whose sound speed is a table too.
  void OpenTables() {
    T_ROM_Module m;
    test::LoadDefaults0210(m);
    m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 2);
    m.RM_Set_UInt8_Value("Calc_Vol_Mode", 2);
    m.RM_Set_UInt8_Value("Calc_Vol_Table_Count", 3);
    for (int i = 0; i < 3; ++i) {
      const std::string p = "Calc_Vol_Table_00" + std::to_string(i);
      m.RM_Set_Float_Value(p + "_X", static_cast<float>(i * 100));
      m.RM_Set_Float_Value(p + "_Y", static_cast<float>(i * 50));
    }
    const QString path = FDir->filePath(QStringLiteral("tables.data"));
    m.RM_Save_ROM_To_File(path.toStdString());
    W->AskOpenFileName = [path] { return path; };
    W->OpenClick();
  }
  TConfCharactForm& Editor() { return W->CharactForm(); }
  TConfTankForm& OpenTank() {
    Editor().TankButton()->click();
    TConfTankForm& t = *Editor().TankForm();
    if (!t.isVisible())
      qFatal("the tank calculator did not open");
    return t;
  }
  static void Enter(TConfTankForm& t, TTankShape shape,
                    std::initializer_list<std::pair<TTankDim, QString>> dims, int points) {
    t.ShapeBox()->setCurrentIndex(static_cast<int>(shape));
    for (const auto& [d, text] : dims)
      t.DimEdit(d)->setText(text);
    t.PointsEdit()->SetValue(points);
  }
  // The editor's table as it stands, against the image's.
  void ExpectImageTableOf3() {
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_Count"), 3.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_002_Y"), 100.0f);
  }

private slots:
  void init() {
    FConfig = std::make_unique<TTestConfigDir>();
    FDir = std::make_unique<QTemporaryDir>();
    W = std::make_unique<TConfMainForm>();
    FErrors.clear();
    W->ShowMessage = [this](TConfMainForm::TMsgKind, const QString& t) { FErrors << t; };
    W->show();
    OpenTables();
    Editor().ShowError = [this](const QString& t) { FErrors << t; };
  }
  void cleanup() { W.reset(); }

  void lyingCylinderFillsTheTableAndOkWritesIt() {
    W->VolumeCharactClick();
    QVERIFY(Editor().TankButton()->isVisible());
    TConfTankForm& t = OpenTank();
    // The comma and the point alike.
    Enter(t, TTankShape::HorizontalCylinderDished,
          {{TTankDim::Diameter, "2000"},
           {TTankDim::Length, "5000.0"},
           {TTankDim::DishDepth, "500,0"}},
          11);
    QVERIFY(t.DimEdit(TTankDim::DishDepth)->isVisible());
    QVERIFY(!t.DimEdit(TTankDim::Height)->isVisible());
    t.OkButton()->click();
    QVERIFY(FErrors.isEmpty());
    QVERIFY(!t.isVisible());

    TConfCharactForm& f = Editor();
    QCOMPARE(f.Data().TablePointsCount(), 11);
    QCOMPARE(f.PointEdit()->Value(), 11);
    QCOMPARE(f.Grid()->rowCount(), 11);
    QCOMPARE(f.Grid()->item(10, 1)->text(), QStringLiteral("2000"));
    QCOMPARE(f.Grid()->item(5, 1)->text(), QStringLiteral("1000"));
    QCOMPARE(f.GraphCount(), std::size_t{11});
    QVERIFY(std::abs(f.GraphY(10) - DishedFull) < DishedFull * 1e-4);
    QVERIFY(std::abs(f.GraphY(5) - DishedFull / 2) < DishedFull * 1e-4);
    QCOMPARE(f.GraphXMax(), 2000.0);
    // Shown, not applied: the image still has the old table.
    QVERIFY(f.Modified());
    ExpectImageTableOf3();

    // Again with fewer points: the table is replaced as a whole.
    Enter(OpenTank(), TTankShape::HorizontalCylinderDished, {}, 5);
    Editor().TankForm()->OkButton()->click();
    QCOMPARE(f.Data().TablePointsCount(), 5);
    QCOMPARE(f.Data().TableData(4).X, 2000.0f);
    QCOMPARE(f.Data().TableData(5), TTablePoint{});

    f.OkButton()->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_Count"), 5.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_004_X"), 2000.0f);
    QCOMPARE(FloatParam(W->ROM(), "Calc_Vol_Table_002_X"), 1000.0f);
    QVERIFY(std::abs(FloatParam(W->ROM(), "Calc_Vol_Table_002_Y") - DishedFull / 2) <
            DishedFull * 1e-4);
    QVERIFY(std::abs(FloatParam(W->ROM(), "Calc_Vol_Table_004_Y") - DishedFull) <
            DishedFull * 1e-4);
  }

  void refusedInputAndCancelChangeNothing() {
    W->VolumeCharactClick();
    TConfCharactForm& f = Editor();
    const TConfCharactData before = f.Data();
    TConfTankForm& t = OpenTank();
    struct TCase {
      const char* Name;
      TTankShape Shape;
      std::initializer_list<std::pair<TTankDim, QString>> Dims;
      QString Error;
    };
    const TCase cases[] = {
        {"letter",
         TTankShape::HorizontalCylinder,
         {{TTankDim::Diameter, "2000"}, {TTankDim::Length, "5o00"}},
         "Invalid number format: Length, mm"},
        {"empty",
         TTankShape::Sphere,
         {{TTankDim::Diameter, ""}},
         "Invalid number format: Diameter, mm"},
        {"zero",
         TTankShape::Rectangular,
         {{TTankDim::Length, "1000"}, {TTankDim::Width, "0"}, {TTankDim::Height, "1000"}},
         "The dimension must be a number greater than zero: Width, mm"},
        {"dish too deep",
         TTankShape::HorizontalCylinderDished,
         {{TTankDim::Diameter, "2000"},
          {TTankDim::Length, "5000"},
          {TTankDim::DishDepth, "1000,5"}},
         "The dish depth must not exceed half the diameter"},
        {"too much volume",
         TTankShape::VerticalCylinder,
         {{TTankDim::Diameter, "12000"}, {TTankDim::Height, "9000"}},
         "The tank's volume, 1017876 l, exceeds the table's largest volume, 1000000 l"},
    };
    for (const TCase& c : cases) {
      Enter(t, c.Shape, c.Dims, 30);
      t.OkButton()->click();
      QCOMPARE(t.ErrorLabel()->text(), "Error: " + c.Error);
      QVERIFY(t.ErrorLabel()->isVisible());
      QVERIFY2(t.isVisible(), c.Name);
      QVERIFY2(f.Data() == before, c.Name);
    }
    // The point count stays within what the table holds.
    t.PointsEdit()->SetValue(31);
    QCOMPARE(t.PointsEdit()->Value(), 30);

    // Cancel in the calculator changes nothing, even with valid input.
    Enter(t, TTankShape::Sphere, {{TTankDim::Diameter, "1000"}}, 4);
    t.CancelButton()->click();
    QVERIFY(!t.isVisible());
    QVERIFY(f.Data() == before);
    QVERIFY(!f.Modified());

    // A filled table is dropped with the editor's Cancel: the image keeps the old one,
    // and the editor opens with it again.
    TConfTankForm& again = OpenTank();
    QVERIFY(!again.ErrorLabel()->isVisible());
    again.OkButton()->click();
    QCOMPARE(f.Data().TablePointsCount(), 4);
    f.CancelButton()->click();
    ExpectImageTableOf3();
    W->VolumeCharactClick();
    QCOMPARE(f.Data().TablePointsCount(), 3);
    QCOMPARE(f.Grid()->item(2, 2)->text(), QStringLiteral("100"));
  }

  void onlyForTheVolumeAndNamedInBothLanguages() {
    W->SpeedCharactClick();
    QVERIFY(Editor().TablePanel()->isVisible());
    QVERIFY(!Editor().TankButton()->isVisible());
    Editor().close();
    W->VolumeCharactClick();
    TConfTankForm& t = OpenTank();
    // Every control: an object name and a label naming it.
    for (QWidget* w : t.findChildren<QWidget*>()) {
      if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w))
        continue;
      if (qobject_cast<QComboBox*>(w->parentWidget()))
        continue;
      QVERIFY2(!w->objectName().isEmpty(), qPrintable(w->metaObject()->className()));
      bool named = false;
      for (QLabel* l : t.findChildren<QLabel*>())
        named = named || l->buddy() == w;
      QVERIFY2(named, qPrintable(w->objectName()));
    }
    QCOMPARE(t.windowTitle(), QStringLiteral("Tank calculator"));
    // The language changed in the settings while the calculator is open: the editor and
    // the calculator speak it at once, the reason on show too, the input stays.
    Enter(t, TTankShape::VerticalCylinder,
          {{TTankDim::Diameter, "1234"}, {TTankDim::Height, "12o"}}, 5);
    t.OkButton()->click();
    QCOMPARE(t.ErrorLabel()->text(), QStringLiteral("Error: Invalid number format: Height, mm"));
    W->SetLang(1);
    QCOMPARE(t.ErrorLabel()->text(), QStringLiteral("Ошибка: Неверный формат числа: Высота, мм"));
    QCOMPARE(t.windowTitle(), QStringLiteral("Расчет емкости"));
    QCOMPARE(Editor().windowTitle(), QStringLiteral("Характеристика объема (л/мм)"));
    QCOMPARE(Editor().Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("L, мм"));
    QCOMPARE(t.DimEdit(TTankDim::Diameter)->text(), QStringLiteral("1234"));
    QCOMPARE(t.DimLabel(TTankDim::DishDepth)->text(), QStringLiteral("Глубина днища, мм"));
    QCOMPARE(Editor().TankButton()->text(), QStringLiteral("Расчет емкости..."));
    // Closing the editor closes the calculator too.
    Editor().close();
    QVERIFY(!t.isVisible());
  }
};

QTEST_MAIN(TConfTankTest)
#include "conf_tank_test.moc"
