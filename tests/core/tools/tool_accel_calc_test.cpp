// The accelerometer tool's calculations: angles, markers, calibrations and the
// direction handle.
#include "tool_accel_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>

namespace qor {
namespace {

constexpr double Eps = 1e-3; // the angles are checked to three decimals
constexpr double Rad = std::numbers::pi / 180.0;

TEST(AccelCalc, AnglesFromReadingsWithoutCalibration) {
  struct Row {
    std::int32_t x, y, z;
    double rawX, rawY, rawZ, calcX, calcY, calcZ, d;
    std::int32_t markerX, markerY;
    TVectXY cursor;
  };
  const Row rows[] = {
      // Upright (dZ > 0): the corrected X angle is mirrored.
      {72, 0, -4096, 1.007, 0, 88.993, -1.007, 0, 1.007, 180, -1, 0, {-5.595, 0}},
      {0, -72, -4096, 0, -1.007, 88.993, 0, -1.007, 1.007, 270, 0, -1, {0, -5.595}},
      {3000, 0, -2800, 46.975, 0, 43.025, -46.975, 0, 46.975, 180, -52, 0, {-100, 0}},
      {0, 72, -4096, 0, 1.007, 88.993, 0, 1.007, 1.007, 90, 0, 1, {0, 5.595}},
      // Upside down: no mirror, the tilt points the other way and Z turns negative.
      {72, 0, 4096, 1.007, 0, -88.993, -1.007, 0, -1.007, 0, -1, 0, {-5.595, 0}},
      // Two zero readings: the third angle is its limit, 90, so a level sensor reads
      // level (the direction of no tilt at all is arbitrary).
      {0, 0, -4096, 0, 0, 90, 0, 0, 0, 45, 0, 0, {0, 0}},
      {0, 0, 4096, 0, 0, -90, 0, 0, 0, 45, 0, 0, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y << "," << r.z);
    TAccelCalc a;
    a.SetData(r.x, r.y, r.z);
    a.Calculate();
    EXPECT_NEAR(a.AngleX(), r.rawX, Eps);
    EXPECT_NEAR(a.AngleY(), r.rawY, Eps);
    EXPECT_NEAR(a.AngleZ(), r.rawZ, Eps);
    EXPECT_NEAR(a.CalcAngleX(), r.calcX, Eps);
    EXPECT_NEAR(a.CalcAngleY(), r.calcY, Eps);
    EXPECT_NEAR(a.CalcAngleZ(), r.calcZ, Eps);
    EXPECT_NEAR(std::fmod(a.AngleD() + 1.0, 360.0) - 1.0, r.d, 1e-9);
    EXPECT_EQ(a.CursorX(), r.markerX);
    EXPECT_EQ(a.CursorY(), r.markerY);
    EXPECT_NEAR(a.CursorXY().X, r.cursor.X, Eps);
    EXPECT_NEAR(a.CursorXY().Y, r.cursor.Y, Eps);
  }
}

// One count away from a pole the angles are what they are at the pole: no jump that
// sensor noise could make the display flicker over, or a calibration catch.
TEST(AccelCalc, AnglesAreContinuousAroundThePoles) {
  struct Pole {
    std::int32_t x, y, z;
    bool corrected; // lying on its side the corrected angles divide by cz = 0
  };
  const Pole poles[] = {{0, 0, -4096, true},  {0, 0, 4096, true},  {4096, 0, 0, false},
                        {-4096, 0, 0, false}, {0, 4096, 0, false}, {0, -4096, 0, false}};
  for (const Pole& p : poles) {
    TAccelCalc at;
    at.SetData(p.x, p.y, p.z);
    at.Calculate();
    for (const auto& [dx, dy, dz] :
         {std::tuple{1, 0, 0}, std::tuple{-1, 0, 0}, std::tuple{0, 1, 0}, std::tuple{0, -1, 0},
          std::tuple{0, 0, 1}, std::tuple{1, -1, 1}}) {
      SCOPED_TRACE(testing::Message()
                   << p.x << "," << p.y << "," << p.z << " + " << dx << "," << dy << "," << dz);
      TAccelCalc near;
      near.SetData(p.x + dx, p.y + dy, p.z + dz);
      near.Calculate();
      constexpr double Tol = 0.05; // one count of 4096 is 0.014 degrees
      EXPECT_NEAR(near.AngleX(), at.AngleX(), Tol);
      EXPECT_NEAR(near.AngleY(), at.AngleY(), Tol);
      EXPECT_NEAR(near.AngleZ(), at.AngleZ(), Tol);
      if (!p.corrected)
        continue;
      EXPECT_NEAR(near.CalcAngleX(), at.CalcAngleX(), Tol);
      EXPECT_NEAR(near.CalcAngleY(), at.CalcAngleY(), Tol);
      EXPECT_NEAR(near.CalcAngleZ(), at.CalcAngleZ(), Tol);
      EXPECT_EQ(near.CursorX(), at.CursorX());
      EXPECT_EQ(near.CursorY(), at.CursorY());
      EXPECT_NEAR(near.CursorXY().X, at.CursorXY().X, 1.0);
      EXPECT_NEAR(near.CursorXY().Y, at.CursorXY().Y, 1.0);
    }
  }
  // A factory calibration taken on a level sensor stores a zero of 0 degrees, not 90.
  TAccelCalc cal;
  cal.SetData(0, 0, -4096);
  cal.Calculate();
  cal.CalStart(cm_Factory);
  cal.CalNext();
  EXPECT_NEAR(cal.CalNData().Angle_Zero_Z, 0.0, Eps);
}

TEST(AccelCalc, CreatedWithMarkersAtTheirEndsAndTheCursorCentred) {
  TAccelCalc a;
  EXPECT_EQ(a.CursorX(), -100);
  EXPECT_EQ(a.CursorY(), 100);
  EXPECT_EQ(a.CursorXY(), (TVectXY{0, 0}));
  // Evaluated before any reading (the tool shown before the first frame), with a
  // calibration or without: still no angle and the cursor centred.
  for (const TCalibData& f : {TCalibData{}, TCalibData{8 * Rad, 12 * Rad, 14 * Rad, 30 * Rad}}) {
    a.SetCalibData(f, {});
    a.Calculate();
    EXPECT_FALSE(a.HasData());
    EXPECT_EQ(a.CalcAngleX(), 0.0);
    EXPECT_EQ(a.CalcAngleY(), 0.0);
    EXPECT_EQ(a.CalcAngleZ(), 0.0);
    EXPECT_EQ(a.CursorX(), -100);
    EXPECT_EQ(a.CursorY(), 100);
    EXPECT_EQ(a.CursorXY(), (TVectXY{0, 0}));
  }
  a.SetData(0, 0, -4096);
  EXPECT_TRUE(a.HasData());
}

// Lying on its side the Z reading wanders around 0, exactly 0 in many frames: exactly
// at the horizon the angles are those one count towards upright, and the shown X keeps
// its sign on both sides of it (upside down it is not mirrored, and its divisor turns
// negative: the two cancel). Y and Z turn over with the sensor, as they do anywhere.
TEST(AccelCalc, TheHorizonKeepsTheSignOfTheShownX) {
  struct Side {
    std::int32_t x, y;
    double shownX, shownY; // upright side, one count away
  };
  const Side sides[] = {{4096, 0, -90, 0}, {-4096, 0, 90, 0}, {0, 4096, 0, 90}, {0, -4096, 0, -90}};
  for (const Side& side : sides) {
    for (const std::int32_t z : {-3, -1, 0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << side.x << "," << side.y << "," << z);
      TAccelCalc a;
      a.SetData(side.x, side.y, z);
      a.Calculate();
      EXPECT_NEAR(a.CalcAngleX(), side.shownX, 0.1);
      if (z <= 0) {
        EXPECT_NEAR(a.CalcAngleY(), side.shownY, 0.1);
        EXPECT_NEAR(a.CalcAngleZ(), 90, 0.1);
      }
    }
  }
}

// Near the horizon the Z reading and the small axis wander by a few counts from frame to
// frame: each angle stays put (no jump between -90 and 90, also of the whole tilt Z, no
// 45 or 63.4 out of 0 / 0),
// an angle about a vertical axis is undefined, and a sensor tilted a little less keeps
// its angles defined and exact.
TEST(AccelCalc, AnglesNearTheHorizonAreStable) {
  struct Row {
    std::int32_t x, y; // the side it lies on
    bool xDefined;     // X has an angle
    double shownX;     //   and this one
    bool yDefined;
    double shownY;
  };
  const Row rows[] = {
      {0, 4096, false, 0, true, 90},     // on its side, Y up (--tilt 0,90)
      {0, -4096, false, 0, true, -90},   // Y down (0,-90)
      {-4096, 0, true, 90, false, 0},    // X down (-90,0), shown mirrored
      {4096, 0, true, -90, false, 0},    // X up
      {2896, 2896, true, -90, true, 90}, // halfway between: both defined
      {0, 4081, true, 0, true, 85},      // 5 degrees short of the horizon (z -357 below)
  };
  for (const Row& r : rows) {
    for (const std::int32_t z : {-40, -7, -1, 0, 1, 7, 40}) {
      for (const std::int32_t jitter : {-2, 0, 2}) {
        const std::int32_t zz = r.y == 4081 ? z - 357 : z;
        const std::int32_t x = r.x == 0 ? jitter : r.x;
        const std::int32_t y = r.y == 0 ? jitter : r.y;
        SCOPED_TRACE(testing::Message() << x << "," << y << "," << zz);
        TAccelCalc a;
        a.SetData(x, y, zz);
        a.Calculate();
        EXPECT_EQ(a.AngleXDefined(), r.xDefined);
        EXPECT_EQ(a.AngleYDefined(), r.yDefined);
        if (r.xDefined)
          EXPECT_NEAR(a.CalcAngleX(), r.shownX, 1.0);
        else
          EXPECT_EQ(a.CalcAngleX(), 0.0);
        if (r.yDefined)
          EXPECT_NEAR(a.CalcAngleY(), r.shownY, 1.0);
        else
          EXPECT_EQ(a.CalcAngleY(), 0.0);
        EXPECT_NEAR(a.CalcAngleZ(), r.y == 4081 ? 85 : 90, 1.0);
      }
    }
  }
}

// Readings of a sensor tilted by (tx, ty) degrees as the simulator gives them: the sines
// of the tilt on X and Y, the rest of 1 g on Z, upright.
std::tuple<std::int32_t, std::int32_t, std::int32_t> Tilted(double tx, double ty) {
  const double gx = std::sin(tx * Rad), gy = std::sin(ty * Rad);
  const double gz = std::sqrt(1 - gx * gx - gy * gy);
  return {static_cast<std::int32_t>(std::lround(4096 * gx)),
          static_cast<std::int32_t>(std::lround(4096 * gy)),
          static_cast<std::int32_t>(-std::lround(4096 * gz))};
}

// A calibration taken away from level: at the calibration position every corrected
// angle is 0, and a further tilt shows as itself (X mirrored, upright), for zero
// positions up to 30 degrees from level, by the factory calibration alone and with a
// user calibration on top of it.
TEST(AccelCalc, CalibrationAwayFromLevelShowsTheFurtherTilt) {
  const std::pair<double, double> zeros[] = {{0, 0},  {8, 12},  {-12, 8},  {20, -15},
                                             {30, 0}, {0, -30}, {-21, -21}};
  const double steps[] = {-10, -5, -1, 1, 5, 10};
  for (const auto& [zx, zy] : zeros) {
    for (const bool user : {false, true}) {
      SCOPED_TRACE(testing::Message() << "zero " << zx << "," << zy << (user ? " user" : ""));
      TAccelCalc a;
      std::optional<TCalibData> factory, userCal;
      a.OnCalibFactoryWriteEvent = [&](const TCalibData& d) { factory = d; };
      a.OnCalibUserWriteEvent = [&](const TCalibData& d) { userCal = d; };
      const auto calibrate = [&](TCalMode mode, double tx, double ty) {
        const auto [x, y, z] = Tilted(tx, ty);
        a.SetData(x, y, z);
        a.Calculate();
        a.CalStart(mode);
        for (int i = 0; i < 3; ++i)
          a.CalNext();
      };
      // The user calibration: the factory one taken 6 degrees away from it.
      calibrate(cm_Factory, user ? zx - 6 : zx, user ? zy + 4 : zy);
      ASSERT_TRUE(factory);
      // The cable direction (step 2) turns the shown axes; taken at the zero position
      // it is arbitrary, so it is set straight here.
      factory->Angle_Direction = 0;
      a.SetCalibData(*factory, {});
      if (user) {
        calibrate(cm_User, zx, zy);
        ASSERT_TRUE(userCal);
        a.SetCalibData(*factory, *userCal);
      }
      const auto shown = [&](double tx, double ty) {
        const auto [x, y, z] = Tilted(tx, ty);
        a.SetData(x, y, z);
        a.Calculate();
      };
      shown(zx, zy);
      constexpr double CountTol = 0.05; // a count of 4096 is up to 0.02 degrees
      constexpr double Tol = 0.2;
      EXPECT_NEAR(a.CalcAngleX(), 0, CountTol);
      EXPECT_NEAR(a.CalcAngleY(), 0, CountTol);
      EXPECT_NEAR(a.CalcAngleZ(), 0, CountTol);
      for (const double d : steps) {
        SCOPED_TRACE(d);
        shown(zx + d, zy);
        EXPECT_NEAR(a.CalcAngleX(), -d, Tol);
        EXPECT_NEAR(a.CalcAngleY(), 0, Tol);
        EXPECT_NEAR(a.CalcAngleZ(), std::abs(d), Tol);
        shown(zx, zy + d);
        EXPECT_NEAR(a.CalcAngleX(), 0, Tol);
        EXPECT_NEAR(a.CalcAngleY(), d, Tol);
        EXPECT_NEAR(a.CalcAngleZ(), std::abs(d), Tol);
      }
    }
  }
}

TEST(AccelCalc, MarkersTiltCursorAndDirectionArithmetic) {
  struct MarkerRow {
    double angle;
    std::int32_t marker;
  };
  const MarkerRow markers[] = {{95, 100},   {-100, -100}, {89.99, 100},     {2.25, 2},
                               {-2.25, -2}, {11.25, 12},  {std::nan(""), 0}};
  for (const MarkerRow& r : markers) {
    SCOPED_TRACE(r.angle);
    EXPECT_EQ(AccelMarker(r.angle), r.marker);
  }
  EXPECT_NEAR(AccelTiltCursor(9, 90).Y, 50, 1e-9);
  EXPECT_NEAR(AccelTiltCursor(-9, 0).X, -50, 1e-9);
  EXPECT_NEAR(AccelTiltCursor(80, 0).X, 100, 1e-9); // 5 x 88.9 is held at 100
  EXPECT_EQ(AccelTiltCursor(std::nan(""), 0), (TVectXY{0, 0}));

  struct PolarRow {
    double x, y, angle;
  };
  const PolarRow polar[] = {{1, 1, 45},   {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315},
                            {0, -2, 270}, {0, 2, 90},   {0, 0, 90}};
  for (const PolarRow& r : polar)
    EXPECT_NEAR(AccelPolarAngle(r.x, r.y), r.angle, 1e-9);
  const TVectXY turned = AccelRotate({1, 0}, 90);
  EXPECT_NEAR(turned.X, 0, 1e-12);
  EXPECT_NEAR(turned.Y, 1, 1e-12);

  struct DirRow {
    double d, stored;
  };
  const DirRow dirs[] = {{90, 180}, {10, 100}, {270, 0}, {359, 89}, {0, 90}, {700, 70}};
  for (const DirRow& r : dirs)
    EXPECT_DOUBLE_EQ(AccelFactoryDirection(r.d), r.stored);
}

TEST(AccelCalc, CorrectionInTheThreeCalibrationStates) {
  TAccelCalc a;
  // Factory: X zero 0.5 degrees, direction 90; user: X zero 0.2 degrees.
  a.SetCalibData({0.5 * Rad, 0, 0, 90 * Rad}, {0.2 * Rad, 0, 0, 30 * Rad});
  EXPECT_NEAR(a.CalFData().Angle_Zero_X, 0.5, 1e-12);
  EXPECT_NEAR(a.AngleGr(), 30, 1e-12);
  a.SetData(72, 0, -4096); // raw X 1.007

  a.Calculate(); // F + U, turned by the factory direction
  EXPECT_NEAR(a.CalcAngleY(), -(1.007 - 0.7), Eps);
  EXPECT_NEAR(a.CalcAngleX(), 0, Eps);
  EXPECT_NEAR(a.AngleD(), 270, 1e-9);

  a.CalStart(cm_Factory); // only the calibration being built, nothing yet
  a.Calculate();
  EXPECT_NEAR(a.CalcAngleX(), -1.007, Eps);
  EXPECT_NEAR(a.AngleD(), 180, 1e-9);

  a.CalStart(cm_User); // F + the new user values, turned by the factory direction
  a.Calculate();
  EXPECT_NEAR(a.CalcAngleY(), -(1.007 - 0.5), Eps);
  EXPECT_NEAR(a.AngleD(), 270, 1e-9);
}

TEST(AccelCalc, FactoryCalibrationSteps) {
  TAccelCalc a;
  std::optional<TCalibData> written;
  a.OnCalibFactoryWriteEvent = [&](const TCalibData& d) { written = d; };
  a.OnCalibUserWriteEvent = [&](const TCalibData&) { FAIL(); };
  a.SetData(72, 0, -4096);
  a.Calculate();
  a.CalStart(cm_Factory);
  EXPECT_TRUE(a.CalEn());
  EXPECT_EQ(a.CalStep(), 1);
  EXPECT_FALSE(a.CalNext());
  EXPECT_NEAR(a.CalNData().Angle_Zero_X, 1.007, Eps);
  EXPECT_NEAR(a.CalNData().Angle_Zero_Y, 0, Eps);
  EXPECT_NEAR(a.CalNData().Angle_Zero_Z, 90 - 88.993, Eps);
  EXPECT_EQ(a.CalStep(), 2);

  // Tilted towards +Y, corrected by the new X zero: the tilt points at 45 degrees.
  a.SetData(0, 72, -4096);
  a.Calculate();
  EXPECT_NEAR(a.AngleD(), 45, 1e-6);
  EXPECT_FALSE(a.CalNext());
  EXPECT_NEAR(a.CalNData().Angle_Direction, 135, 1e-6);
  EXPECT_EQ(a.CalStep(), 3);
  EXPECT_FALSE(written);

  EXPECT_TRUE(a.CalNext());
  EXPECT_FALSE(a.CalEn());
  ASSERT_TRUE(written);
  EXPECT_NEAR(written->Angle_Zero_X, 1.007 * Rad, Eps * Rad);
  EXPECT_NEAR(written->Angle_Direction, 0.75 * std::numbers::pi, 1e-6);
}

TEST(AccelCalc, UserCalibrationStepsAndExit) {
  TAccelCalc a;
  std::optional<TCalibData> written;
  a.OnCalibUserWriteEvent = [&](const TCalibData& d) { written = d; };
  a.SetCalibData({0.5 * Rad, -0.25 * Rad, 1.0 * Rad, 0}, {0, 0, 0, 45 * Rad});
  a.SetData(72, 0, -4096);
  a.Calculate();

  a.CalStart(cm_User);
  a.CalExit(); // leaves without a write
  EXPECT_FALSE(a.CalEn());
  EXPECT_FALSE(a.CalNext());
  EXPECT_FALSE(written);

  a.CalStart(cm_User);
  a.CalNext();
  EXPECT_NEAR(a.CalNData().Angle_Zero_X, 1.007 - 0.5, Eps);
  EXPECT_NEAR(a.CalNData().Angle_Zero_Y, 0.25, Eps);
  EXPECT_NEAR(a.CalNData().Angle_Zero_Z, 90 - (88.993 - 1.0), Eps);
  a.CalNext(); // the direction set with the handle
  EXPECT_NEAR(a.CalNData().Angle_Direction, 45, 1e-12);
  EXPECT_TRUE(a.CalNext());
  ASSERT_TRUE(written);
  EXPECT_NEAR(written->Angle_Direction, 45 * Rad, 1e-12);
  EXPECT_NEAR(written->Angle_Zero_Y, 0.25 * Rad, Eps * Rad);
}

// A point at polar angle deg (y up) and distance r from the centre, in client pixels.
std::pair<double, double> At(const TAccelGeometry& g, double deg, double r) {
  return {g.CX + r * std::cos(deg * Rad), g.CY - r * std::sin(deg * Rad)};
}

TEST(AccelCalc, DirectionHandleHitTest) {
  const TAccelGeometry g{300, 150, 150}; // handle: side 30, 111 from the centre
  TAccelCalc a;
  struct Row {
    double x, y;
    bool hit;
  };
  // Direction 0: the handle stands straight below the centre.
  const Row below[] = {{150, 261, true},  {164, 261, true},  {150, 247, true}, {136, 275, true},
                       {166, 261, false}, {150, 245, false}, {150, 39, false}};
  for (const Row& r : below) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    EXPECT_EQ(a.HandleHit(r.x, r.y, g), r.hit);
  }
  const TUprRec u = a.UprRec(300);
  EXPECT_NEAR(u.CX, 0, 1e-9);
  EXPECT_NEAR(u.CY, -111, 1e-9);
  EXPECT_EQ(u.DX, 30);

  // Direction 90: the handle turns to the right of the centre.
  a.SetCalibData({}, {0, 0, 0, 90 * Rad});
  EXPECT_TRUE(a.HandleHit(261, 150, g));
  EXPECT_TRUE(a.HandleHit(275, 164, g));
  EXPECT_FALSE(a.HandleHit(150, 261, g));
}

TEST(AccelCalc, DirectionHandleDrag) {
  const TAccelGeometry g{300, 150, 150};
  TAccelCalc a;
  EXPECT_FALSE(a.MouseDown(150, 100, g)); // not on the handle
  EXPECT_FALSE(a.Dragging());

  auto [x0, y0] = At(g, 270, 111);
  a.MouseDown(x0, y0, g);
  ASSERT_TRUE(a.Dragging());
  auto [x1, y1] = At(g, 270.5, 111);
  EXPECT_FALSE(a.MouseMove(x1, y1, true, g)); // less than a degree: no redraw
  EXPECT_EQ(a.AngleGr(), 0);
  EXPECT_TRUE(a.MouseUp()); // ... until released
  EXPECT_NEAR(a.AngleGr(), 0.5, 1e-9);
  EXPECT_FALSE(a.Dragging());

  std::tie(x0, y0) = At(g, 270.5, 100);
  a.MouseDown(x0, y0, g);
  std::tie(x1, y1) = At(g, 300, 60); // the distance does not matter
  EXPECT_TRUE(a.MouseMove(x1, y1, true, g));
  EXPECT_NEAR(a.AngleGr(), 30, 1e-9);
  std::tie(x1, y1) = At(g, 330, 60);
  EXPECT_FALSE(a.MouseMove(x1, y1, false, g)); // the button was let go elsewhere
  EXPECT_FALSE(a.Dragging());
  EXPECT_FALSE(a.MouseUp());
  EXPECT_NEAR(a.AngleGr(), 30, 1e-9);

  std::tie(x0, y0) = At(g, 300, 111);
  EXPECT_FALSE(a.DoubleClick(150, 150, g));
  EXPECT_TRUE(a.DoubleClick(x0, y0, g));
  EXPECT_EQ(a.AngleGr(), 0);

  // The keyboard's way: set directly, but never under a running drag or to a value
  // that is not a number; the handle's hit test follows.
  a.SetAngleGr(90);
  EXPECT_EQ(a.AngleGr(), 90);
  std::tie(x0, y0) = At(g, 0, 111);
  EXPECT_TRUE(a.HandleHit(x0, y0, g));
  a.SetAngleGr(std::nan(""));
  EXPECT_EQ(a.AngleGr(), 90);
  a.MouseDown(x0, y0, g);
  a.SetAngleGr(10);
  EXPECT_EQ(a.AngleGr(), 90);
  EXPECT_TRUE(a.MouseUp());
  EXPECT_EQ(a.AngleGr(), 90);
}

} // namespace
} // namespace qor
