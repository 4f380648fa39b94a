// The tank calculator: its volumes against closed forms and against a numeric
// integration of each shape's cross-section, its tables, and the input it refuses.
#include "conf_logic.h"
#include "sensor_identity.h"
#include "tank_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RelTol = 1e-4; // 0.01 %

TTankDims Dims(std::initializer_list<std::pair<TTankDim, double>> values) {
  TTankDims d;
  for (const auto& [dim, v] : values)
    d[dim] = v;
  return d;
}

using enum TTankDim;
using enum TTankShape;

const TTankDims VCyl = Dims({{Diameter, 1000}, {Height, 2000}});
const TTankDims Rect = Dims({{Length, 2000}, {Width, 1500}, {Height, 1000}});
const TTankDims HCyl = Dims({{Diameter, 2000}, {Length, 5000}});
const TTankDims HDished = Dims({{Diameter, 2000}, {Length, 5000}, {DishDepth, 500}});
const TTankDims HHemi = Dims({{Diameter, 2000}, {Length, 5000}, {DishDepth, 1000}});
const TTankDims Ball = Dims({{Diameter, 1000}});

// Values worked out by hand from the closed forms: a circular segment's area at
// h = R/2 is R^2 (pi/3 - sqrt(3)/4), a sphere's cap pi h^2 (3R - h) / 3, two
// half-ellipsoidal heads (d/R) times the cap.
TEST(TankCalc, VolumesMatchClosedForms) {
  struct TCase {
    const char* Name;
    TTankShape Shape;
    TTankDims Dims;
    double Level;
    double Litres;
  };
  const TCase cases[] = {
      {"vertical cylinder", VerticalCylinder, VCyl, 1200, 942.4777960769},
      {"vertical cylinder empty", VerticalCylinder, VCyl, 0, 0},
      {"rectangular", Rectangular, Rect, 400, 1200},
      {"horizontal, R/2", HorizontalCylinder, HCyl, 500, 3070.9242465219},
      {"horizontal, half", HorizontalCylinder, HCyl, 1000, Pi * 1e6 * 5000 / 2 / 1e6},
      {"horizontal, 3R/2", HorizontalCylinder, HCyl, 1500, 12637.0390214271},
      {"horizontal, full", HorizontalCylinder, HCyl, 2000, 15707.9632679490},
      {"horizontal, empty", HorizontalCylinder, HCyl, 0, 0},
      {"sphere cap R/2", Sphere, Ball, 250, 81.8123086872},
      {"sphere half", Sphere, Ball, 500, 261.7993877991},
      {"sphere full", Sphere, Ball, 1000, 523.5987755983},
      {"dished, R/2", HorizontalCylinderDished, HDished, 500, 3398.1734812708},
      {"dished, half", HorizontalCylinderDished, HDished, 1000, 17802.3583703422 / 2},
      {"dished, full", HorizontalCylinderDished, HDished, 2000, 17802.3583703422},
      {"hemispherical heads, full", HorizontalCylinderDished, HHemi, 2000, 19896.7534727354},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double v = TankVolume(c.Shape, c.Dims, c.Level);
    EXPECT_NEAR(v, c.Litres, c.Litres == 0 ? 1e-9 : c.Litres * RelTol);
  }
}

// Each shape's volume is the integral of its horizontal cross-section over the level,
// worked out here from the shape's geometry alone (Simpson's rule).
TEST(TankCalc, VolumesMatchIntegratedCrossSections) {
  struct TCase {
    const char* Name;
    TTankShape Shape;
    TTankDims Dims;
    std::function<double(double z)> Section; // mm^2 at height z
  };
  const auto chord = [](double r, double z) {
    return 2 * std::sqrt(std::max(0.0, z * (2 * r - z)));
  };
  const TCase cases[] = {
      {"vertical cylinder", VerticalCylinder, VCyl, [](double) { return Pi * 500 * 500; }},
      {"rectangular", Rectangular, Rect, [](double) { return 2000.0 * 1500; }},
      {"horizontal", HorizontalCylinder, HCyl, [&](double z) { return 5000 * chord(1000, z); }},
      // The heads' slice at height z: an ellipse with semi-axes d/R and 1 times half the chord.
      {"dished", HorizontalCylinderDished, HDished,
       [&](double z) {
         const double c = chord(1000, z) / 2;
         return 5000 * 2 * c + Pi * (500.0 / 1000 * c) * c;
       }},
      {"sphere", Sphere, Ball,
       [&](double z) {
         const double c = chord(500, z) / 2;
         return Pi * c * c;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double full = TankFullLevel(c.Shape, c.Dims);
    for (double frac : {0.1, 0.37, 0.5, 0.81, 1.0}) {
      const double h = full * frac;
      const int n = 20000;
      const double step = h / n;
      double sum = c.Section(0) + c.Section(h);
      for (int i = 1; i < n; ++i)
        sum += (i % 2 ? 4 : 2) * c.Section(i * step);
      const double litres = sum * step / 3 / 1e6;
      EXPECT_NEAR(TankVolume(c.Shape, c.Dims, h), litres, litres * RelTol) << "level " << h;
    }
  }
}

TEST(TankCalc, TableHasEqualLevelStepsFromEmptyToFull) {
  const TTankTable t = TankTable(HorizontalCylinderDished, HDished, 11, 30);
  ASSERT_EQ(t.Error, TTankError::None);
  ASSERT_EQ(t.Points.size(), 11u);
  EXPECT_EQ(t.FullLevel, 2000);
  EXPECT_NEAR(t.FullVolume, 17802.3583703422, 17802.36 * RelTol);
  for (std::size_t i = 0; i < t.Points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(t.Points[i].X, 200.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(t.Points[i].Y,
                    static_cast<float>(TankVolume(HorizontalCylinderDished, HDished, 200.0 * i)));
    if (i > 0) {
      EXPECT_GT(t.Points[i].Y, t.Points[i - 1].Y);
    }
  }
  EXPECT_EQ(t.Points.front().Y, 0.0f);
  EXPECT_EQ(t.Points.back().X, 2000.0f);
  // The largest table, and the smallest.
  EXPECT_EQ(TankTable(Sphere, Ball, 30, 30).Points.size(), 30u);
  const TTankTable two = TankTable(Rectangular, Rect, 2, 30);
  ASSERT_EQ(two.Points.size(), 2u);
  EXPECT_EQ(two.Points[1], (TTablePoint{1000, 3000}));
}

TEST(TankCalc, BadInputIsRefusedAndFillsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* Name;
    TTankShape Shape;
    TTankDims Dims;
    std::int32_t Count, Max;
    TTankError Error;
    TTankDim BadDim = Diameter;
  };
  const TCase cases[] = {
      {"one point", Sphere, Ball, 1, 30, TTankError::BadPointCount},
      {"more points than the table holds", Sphere, Ball, 31, 30, TTankError::BadPointCount},
      {"more than a smaller table holds", Sphere, Ball, 17, 16, TTankError::BadPointCount},
      {"zero diameter", Sphere, Dims({{Diameter, 0}}), 10, 30, TTankError::BadDimension, Diameter},
      {"negative length", HorizontalCylinder, Dims({{Diameter, 1000}, {Length, -1}}), 10, 30,
       TTankError::BadDimension, Length},
      {"NaN width", Rectangular, Dims({{Length, 1}, {Width, nan}, {Height, 1}}), 10, 30,
       TTankError::BadDimension, Width},
      {"infinite height", VerticalCylinder, Dims({{Diameter, 1}, {Height, inf}}), 10, 30,
       TTankError::BadDimension, Height},
      {"no dish depth", HorizontalCylinderDished, HCyl, 10, 30, TTankError::BadDimension,
       DishDepth},
      {"dish deeper than the radius", HorizontalCylinderDished,
       Dims({{Diameter, 2000}, {Length, 5000}, {DishDepth, 1000.5}}), 10, 30,
       TTankError::DishTooDeep},
      {"taller than the table holds", VerticalCylinder, Dims({{Diameter, 10}, {Height, 1000001}}),
       10, 30, TTankError::LevelTooLarge},
      // 12 m across and 9 m high: about 1018 m^3, beyond 1000000 l.
      {"more volume than the table holds", VerticalCylinder,
       Dims({{Diameter, 12000}, {Height, 9000}}), 10, 30, TTankError::VolumeTooLarge},
      {"levels not apart in single precision", Sphere, Dims({{Diameter, 1e-44}}), 30, 30,
       TTankError::LevelsTooClose},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTankTable t = TankTable(c.Shape, c.Dims, c.Count, c.Max);
    EXPECT_EQ(t.Error, c.Error);
    EXPECT_TRUE(t.Points.empty());
    if (c.Error == TTankError::BadDimension) {
      EXPECT_EQ(t.BadDim, c.BadDim);
    }
  }
  // A dimension the shape does not use is not looked at; a dish as deep as the radius
  // is a hemisphere.
  EXPECT_EQ(TankTable(Sphere, Dims({{Diameter, 1000}, {Length, nan}}), 5, 30).Error,
            TTankError::None);
  EXPECT_EQ(TankTable(HorizontalCylinderDished, HHemi, 5, 30).Error, TTankError::None);
}

// The limit the calculator checks is the one the image's volume table has.
TEST(TankCalc, ValueLimitIsTheVolumeTablesLimit) {
  for (const TROMVer& ver : {ROM_VER_0204, ROM_VER_0210}) {
    T_ROM_Module rom;
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    ROMFillDefaults(*rom.RM_Layout(ver.FullVer), img);
    RM_Set_Header(img, ver);
    rom.RM_Load_To_ROMMem(img);
    for (const char* name : {"Calc_Vol_Table_000_X", "Calc_Vol_Table_029_Y"}) {
      SCOPED_TRACE(name);
      const auto r = ConfReadParam(rom, name);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->Max, TankTableValueMax);
      EXPECT_EQ(r->Min, 0);
    }
  }
}

} // namespace
} // namespace qor
