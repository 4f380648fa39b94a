// The calculations of the accelerometer tool, apart from its drawing: inclination
// angles from the raw readings, the markers and the tilt cursor, the factory and user
// calibrations, and the direction handle's hit test and drag. Angles are degrees
// inside; calibrations cross the interface in radians.
#pragma once

#include "accel_calib.h"

#include <cstdint>
#include <functional>

namespace qor {

enum TCalMode : std::uint8_t { cm_Factory, cm_User };

struct TVectXY {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TVectXY&, const TVectXY&) = default;
};

// The direction handle: its size and its centre relative to the drawing centre.
struct TUprRec {
  double DX = 0, DY = 0, CX = 0, CY = 0;
};

// Where the drawing stands in the window: its side S and its centre in client pixels.
struct TAccelGeometry {
  double Size = 0;
  double CX = 0;
  double CY = 0;
};

TCalibData CalibToDegrees(const TCalibData& radians);
TCalibData CalibToRadians(const TCalibData& degrees);
// Polar angle of (x, y) in degrees, 0 to 360 (90 for the zero vector).
double AccelPolarAngle(double x, double y);
// (x, y) turned by deg degrees, counter-clockwise with y up.
TVectXY AccelRotate(TVectXY v, double deg);
// An axis within this much (the sine of 1 degree) of the vertical leaves no angle about
// it: the corrected angle of the other axis is undefined there.
inline constexpr double AccelDefinedMin = 0.017452406437283512;
// Marker position -100..100 for a corrected angle (beyond +-90 degrees: the ends).
std::int32_t AccelMarker(double angle);
// The tilt cursor for the corrected Z angle and the direction of the tilt.
TVectXY AccelTiltCursor(double angleZ, double angleD);
// The raw Z angle at a position whose raw X and Y angles are given, upright (Z above
// 0) or not.
double AccelZeroZ(double zeroX, double zeroY, bool upright);
// The direction a factory calibration stores for the tilt direction angleD.
double AccelFactoryDirection(double angleD);

class TAccelCalc {
public:
  using TCalibEvent = std::function<void(const TCalibData& Data)>; // radians

  // Zero readings and calibrations, the angles computed once, then the markers at
  // their ends (X -100, Y 100) and the tilt cursor at the centre.
  TAccelCalc();

  // Stores the readings; Calculate evaluates them (the window does so while shown).
  // Before the first readings there is no angle: all 0, the markers at their ends and
  // the tilt cursor centred.
  void SetData(std::int32_t X, std::int32_t Y, std::int32_t Z);
  void Calculate();
  bool HasData() const { return FHasData; }
  // Factory and user calibration in radians; the shown cable direction becomes the
  // user calibration's.
  void SetCalibData(const TCalibData& FactoryData, const TCalibData& UserData);

  // ---- Calibration ----
  void CalStart(TCalMode mode);
  // Ends a calibration without writing anything.
  void CalExit();
  // One press of the next button. Returns true when this press finished the
  // calibration (its write event has fired and the window closes).
  bool CalNext();
  bool CalEn() const { return FCalEn; }
  TCalMode CalMode() const { return FCalMode; }
  std::int32_t CalStep() const { return FCalStep; }
  const TCalibData& CalNData() const { return FCalNData; } // degrees

  // ---- Direction handle (client pixels; each returns whether to redraw) ----
  TUprRec UprRec(double size) const;
  bool HandleHit(double x, double y, const TAccelGeometry& g) const;
  bool MouseDown(double x, double y, const TAccelGeometry& g);
  bool MouseMove(double x, double y, bool leftHeld, const TAccelGeometry& g);
  bool MouseUp();
  bool DoubleClick(double x, double y, const TAccelGeometry& g);
  bool Dragging() const { return FUprRecMCapture; }
  // Sets the cable direction without the mouse (the keyboard's way to turn the handle);
  // ignored during a drag and for a value that is not a finite number.
  void SetAngleGr(double value);

  // ---- Results ----
  double AngleX() const { return FAngleX_Gr; } // raw
  double AngleY() const { return FAngleY_Gr; }
  double AngleZ() const { return FAngleZ_Gr; }
  double AngleD() const { return FAngleD_Gr; } // direction of the corrected tilt
  double CalcAngleX() const { return FCalcAngleX_Gr; }
  double CalcAngleY() const { return FCalcAngleY_Gr; }
  double CalcAngleZ() const { return FCalcAngleZ_Gr; }
  // Whether the corrected X and Y angles are defined (not with the other horizontal
  // axis standing vertical); an undefined one reads 0 and is shown as undefined.
  bool AngleXDefined() const { return FAngleXDefined; }
  bool AngleYDefined() const { return FAngleYDefined; }
  std::int32_t CursorX() const { return FCursorX; }
  std::int32_t CursorY() const { return FCursorY; }
  TVectXY CursorXY() const { return FCursorXY; }
  double AngleGr() const { return FAngleGr; }              // cable direction shown
  const TCalibData& CalFData() const { return FCalFData; } // degrees
  const TCalibData& CalUData() const { return FCalUData; }

  TCalibEvent OnCalibFactoryWriteEvent;
  TCalibEvent OnCalibUserWriteEvent;

private:
  TVectXY Vect(double x, double y, const TAccelGeometry& g) const;

  std::int32_t FDataX = 0, FDataY = 0, FDataZ = 0;
  bool FHasData = false;
  double FAngleX_Gr = 0, FAngleY_Gr = 0, FAngleZ_Gr = 0, FAngleD_Gr = 0;
  double FCalcAngleX_Gr = 0, FCalcAngleY_Gr = 0, FCalcAngleZ_Gr = 0;
  bool FAngleXDefined = true, FAngleYDefined = true;
  std::int32_t FCursorX = 0, FCursorY = 0;
  TVectXY FCursorXY;
  TCalibData FCalFData, FCalUData, FCalNData;
  bool FCalEn = false;
  TCalMode FCalMode = cm_Factory;
  std::int32_t FCalStep = 0;
  double FAngleGr = 0;
  bool FUprRecMCapture = false;
  TVectXY FUprRecBVect;
  double FUprRecBAngle = 0;
  double FUprRecAngle = 0;
};

} // namespace qor
