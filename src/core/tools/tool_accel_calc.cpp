#include "tool_accel_calc.h"

#include "osc_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor {

namespace {
constexpr double DegPerRad = 180.0 / std::numbers::pi;

double SinD(double a) {
  return std::sin(a / DegPerRad);
}
double CosD(double a) {
  return std::cos(a / DegPerRad);
}
double AtanD(double v) {
  return std::atan(v) * DegPerRad;
}
// atan(y / x) for x >= 0, continued to x = 0 (+-90, or 0 for y = 0).
double Atan2D(double y, double x) {
  return std::atan2(y, x) * DegPerRad;
}
// Limited to -100..100; a value that is not a number (a calibration that is not a
// number, read from a damaged configuration) counts as the centre.
double Limit100(double v) {
  return std::isnan(v) ? 0.0 : std::clamp(v, -100.0, 100.0);
}
// Full-scale of the readings: 32768 counts are 8 g.
constexpr double GPerCount = 8.0 / 32768.0;
// The direction handle: side and distance from the centre, in drawn sides.
constexpr double HandleSide = 0.1;
constexpr double HandleDistance = 0.37;
} // namespace

TCalibData CalibToDegrees(const TCalibData& r) {
  return {r.Angle_Zero_X * DegPerRad, r.Angle_Zero_Y * DegPerRad, r.Angle_Zero_Z * DegPerRad,
          r.Angle_Direction * DegPerRad};
}

TCalibData CalibToRadians(const TCalibData& d) {
  return {d.Angle_Zero_X / DegPerRad, d.Angle_Zero_Y / DegPerRad, d.Angle_Zero_Z / DegPerRad,
          d.Angle_Direction / DegPerRad};
}

double AccelPolarAngle(double x, double y) {
  double a;
  if (x != 0.0) {
    a = AtanD(y / x);
    if (x < 0)
      a += 180.0;
  } else {
    a = y < 0 ? 270.0 : 90.0;
  }
  if (a < 0)
    a += 360.0;
  return a;
}

TVectXY AccelRotate(TVectXY v, double deg) {
  const double c = CosD(deg), s = SinD(deg);
  return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

std::int32_t AccelMarker(double angle) {
  const double v = angle * 100.0 / 90.0;
  if (v > 100.0)
    return 100;
  if (v < -100.0)
    return -100;
  return RoundHalfEven(v); // NaN gives 0
}

TVectXY AccelTiltCursor(double angleZ, double angleD) {
  const double t = Limit100(angleZ * 100.0 / 90.0);
  const double m = Limit100(5.0 * t);
  return {Limit100(m * CosD(angleD)), Limit100(m * SinD(angleD))};
}

double AccelFactoryDirection(double angleD) {
  double d = angleD - 270.0;
  if (d >= 360.0)
    d -= 360.0;
  if (d < 0)
    d += 360.0;
  return d;
}

TAccelCalc::TAccelCalc() {
  Calculate();
}

void TAccelCalc::SetData(std::int32_t X, std::int32_t Y, std::int32_t Z) {
  FDataX = X;
  FDataY = Y;
  FDataZ = Z;
  FHasData = true;
}

double AccelZeroZ(double zeroX, double zeroY, bool upright) {
  // The raw angles are those of the gravity vector against the axes' planes: the sines
  // of X and Y are its first two components, the third is what remains of its length.
  const double sx = SinD(zeroX), sy = SinD(zeroY);
  const double z = std::asin(std::sqrt(std::max(0.0, 1.0 - sx * sx - sy * sy))) * DegPerRad;
  return upright ? z : -z;
}

void TAccelCalc::Calculate() {
  if (!FHasData) {
    // Nothing read yet: no angle, the markers at their ends and the cursor centred.
    FAngleX_Gr = FAngleY_Gr = FAngleZ_Gr = FAngleD_Gr = 0.0;
    FCalcAngleX_Gr = FCalcAngleY_Gr = FCalcAngleZ_Gr = 0.0;
    FCursorX = -100;
    FCursorY = 100;
    FCursorXY = {0, 0};
    return;
  }
  const double gx = FDataX * GPerCount;
  const double gy = FDataY * GPerCount;
  const double gz = -FDataZ * GPerCount; // the Z axis points the other way
  // Against two zero readings an axis takes the limit of its angle, +-90 degrees, as
  // one count away: a level sensor (0, 0, -4096) reads level like (1, 0, -4096), and
  // noise around the pole cannot make the display, or a calibration taken there, jump.
  FAngleX_Gr = Atan2D(gx, std::sqrt(gy * gy + gz * gz));
  FAngleY_Gr = Atan2D(gy, std::sqrt(gx * gx + gz * gz));
  FAngleZ_Gr = Atan2D(gz, std::sqrt(gx * gx + gy * gy));

  // The zero position in raw angles. X and Y are stored as they were read there (the
  // user calibration's relative to the factory one); the stored Z is 90 minus the Z
  // read, a tilt rather than an angle, and it does not add up across the two
  // calibrations, so the zero's Z follows from its X and Y, on the side of the factory
  // zero. Subtracting the zero's own Z and adding 90 makes the zero position read as
  // level: every corrected angle 0 there, and a further tilt shows as itself.
  const TCalibData& F = FCalFData;
  const TCalibData& U = FCalUData;
  const TCalibData& N = FCalNData;
  double zeroX, zeroY, r;
  bool upright = F.Angle_Zero_Z <= 90.0 || std::isnan(F.Angle_Zero_Z);
  if (!FCalEn) {
    zeroX = F.Angle_Zero_X + U.Angle_Zero_X;
    zeroY = F.Angle_Zero_Y + U.Angle_Zero_Y;
    r = F.Angle_Direction;
  } else if (FCalMode == cm_Factory) {
    zeroX = N.Angle_Zero_X;
    zeroY = N.Angle_Zero_Y;
    upright = N.Angle_Zero_Z <= 90.0 || std::isnan(N.Angle_Zero_Z);
    r = N.Angle_Direction;
  } else {
    zeroX = F.Angle_Zero_X + N.Angle_Zero_X;
    zeroY = F.Angle_Zero_Y + N.Angle_Zero_Y;
    r = F.Angle_Direction;
  }
  double dX = FAngleX_Gr - zeroX;
  const double dY = FAngleY_Gr - zeroY;
  const double dZ = FAngleZ_Gr - AccelZeroZ(zeroX, zeroY, upright) + 90.0;
  // The shown X tilt is mirrored against the drawing's X axis.
  const TVectXY shown = AccelRotate({CosD(90.0 + dX), CosD(90.0 - dY)}, r);
  // The direction and the whole tilt turn over with the sensor: upright X is mirrored,
  // upside down not. Within a degree of the horizon, which the noise crosses from frame
  // to frame, it counts as upright: lying on its side the sensor shows a whole tilt of
  // 90, not 90 and -90 in turn, and the cursor keeps its colour and side.
  const double cz = CosD(90.0 - dZ);
  const bool upFacing = dZ >= 0 || std::abs(cz) < AccelDefinedMin;
  if (upFacing)
    dX = -dX;
  const TVectXY c = AccelRotate({CosD(90.0 - dX), CosD(90.0 - dY)}, r);
  FAngleD_Gr = AccelPolarAngle(c.X, c.Y);
  // The components are cosines of 90 - d, which leave 6e-17 for d = 0: below 1e-12
  // they count as 0 (no tilt on that axis).
  constexpr double Zero = 1e-12;
  const auto zero = [](double v) { return std::abs(v) < Zero ? 0.0 : v; };
  // An axis's angle is its component against the vertical one's size: it passes the
  // horizon (cz 0, which noise crosses from frame to frame) without a jump or a change
  // of sign, and keeps its sign upside down. Where both are next to nothing the other
  // axis stands vertical and there is no angle about it: undefined, not whatever the
  // noise makes of 0 / 0.
  const double az = std::abs(cz);
  FAngleXDefined = std::hypot(shown.X, az) >= AccelDefinedMin;
  FAngleYDefined = std::hypot(shown.Y, az) >= AccelDefinedMin;
  FCalcAngleX_Gr = FAngleXDefined ? Atan2D(zero(shown.X), zero(az)) : 0.0;
  FCalcAngleY_Gr = FAngleYDefined ? Atan2D(zero(shown.Y), zero(az)) : 0.0;
  // The whole tilt is negative upside down (cz below 0); at the horizon it is 90.
  const double tilt = std::sqrt(c.X * c.X + c.Y * c.Y);
  const double up = upFacing ? az : cz;
  FCalcAngleZ_Gr = std::abs(up) > Zero ? AtanD(tilt / up) : (tilt > Zero ? 90.0 : 0.0);
  FCursorX = AccelMarker(FCalcAngleX_Gr);
  FCursorY = AccelMarker(FCalcAngleY_Gr);
  FCursorXY = AccelTiltCursor(FCalcAngleZ_Gr, FAngleD_Gr);
}

void TAccelCalc::SetCalibData(const TCalibData& FactoryData, const TCalibData& UserData) {
  FCalFData = CalibToDegrees(FactoryData);
  FCalUData = CalibToDegrees(UserData);
  FAngleGr = FCalUData.Angle_Direction;
}

void TAccelCalc::CalStart(TCalMode mode) {
  FCalMode = mode;
  FCalNData = {};
  FCalStep = 1;
  FCalEn = true;
}

void TAccelCalc::CalExit() {
  FCalEn = false;
}

bool TAccelCalc::CalNext() {
  if (!FCalEn)
    return false;
  TCalibData& N = FCalNData;
  const TCalibData& F = FCalFData;
  const bool factory = FCalMode == cm_Factory;
  switch (FCalStep) {
  case 1:
    if (factory) {
      N.Angle_Zero_X = FAngleX_Gr;
      N.Angle_Zero_Y = FAngleY_Gr;
      N.Angle_Zero_Z = 90.0 - FAngleZ_Gr;
    } else {
      N.Angle_Zero_X = FAngleX_Gr - F.Angle_Zero_X;
      N.Angle_Zero_Y = FAngleY_Gr - F.Angle_Zero_Y;
      N.Angle_Zero_Z = 90.0 - (FAngleZ_Gr - F.Angle_Zero_Z);
    }
    FCalStep = 2;
    return false;
  case 2:
    N.Angle_Direction = factory ? AccelFactoryDirection(FAngleD_Gr) : FAngleGr;
    FCalStep = 3;
    return false;
  default: {
    FCalEn = false;
    const TCalibData out = CalibToRadians(N);
    const TCalibEvent& event = factory ? OnCalibFactoryWriteEvent : OnCalibUserWriteEvent;
    if (event)
      event(out);
    return true;
  }
  }
}

TUprRec TAccelCalc::UprRec(double size) const {
  const double a = FAngleGr + 270.0;
  return {HandleSide * size, HandleSide * size, HandleDistance * size * CosD(a),
          HandleDistance * size * SinD(a)};
}

TVectXY TAccelCalc::Vect(double x, double y, const TAccelGeometry& g) const {
  return {x - g.CX, g.CY - y};
}

bool TAccelCalc::HandleHit(double x, double y, const TAccelGeometry& g) const {
  // Turned back by the handle's polar angle, the handle stands on the X axis.
  const TVectXY p = AccelRotate(Vect(x, y, g), -(FAngleGr + 270.0));
  const double half = HandleSide * g.Size / 2.0;
  return std::abs(p.X - HandleDistance * g.Size) <= half && std::abs(p.Y) <= half;
}

bool TAccelCalc::MouseDown(double x, double y, const TAccelGeometry& g) {
  if (!HandleHit(x, y, g))
    return false;
  FUprRecMCapture = true;
  FUprRecBVect = Vect(x, y, g);
  FUprRecBAngle = FAngleGr;
  FUprRecAngle = FAngleGr;
  return false;
}

bool TAccelCalc::MouseMove(double x, double y, bool leftHeld, const TAccelGeometry& g) {
  if (!FUprRecMCapture)
    return false;
  if (!leftHeld) {
    FUprRecMCapture = false;
    return false;
  }
  const TVectXY v = Vect(x, y, g);
  FUprRecAngle =
      FUprRecBAngle + (AccelPolarAngle(v.X, v.Y) - AccelPolarAngle(FUprRecBVect.X, FUprRecBVect.Y));
  // Small turns wait for the release, so the drawing does not flicker.
  if (std::abs(FUprRecAngle - FAngleGr) > 1.0) {
    FAngleGr = FUprRecAngle;
    return true;
  }
  return false;
}

bool TAccelCalc::MouseUp() {
  if (!FUprRecMCapture)
    return false;
  FUprRecMCapture = false;
  FAngleGr = FUprRecAngle;
  return true;
}

void TAccelCalc::SetAngleGr(double value) {
  if (FUprRecMCapture || !std::isfinite(value))
    return;
  FAngleGr = value;
  FUprRecAngle = value;
}

bool TAccelCalc::DoubleClick(double x, double y, const TAccelGeometry& g) {
  if (!HandleHit(x, y, g))
    return false;
  FAngleGr = 0.0;
  FUprRecAngle = 0.0;
  return true;
}

} // namespace qor
