// The tank calculator of the characteristic editor: the volume table (level in mm
// against volume in litres) of a tank of simple shape, from its dimensions in mm.
//
// Models, with R the radius, h the level above the lowest point of the tank:
// - vertical cylinder (diameter, height): V = pi R^2 h;
// - rectangular tank (length, width, height): V = length * width * h;
// - horizontal cylinder with flat ends (diameter, length): the circular segment's area
//   times the length, A(h) = R^2 acos((R - h) / R) - (R - h) sqrt(h (2R - h));
// - horizontal cylinder with dished ends (diameter, length of the cylindrical shell
//   between the seams, dish depth d, 0 < d <= R): the shell as above plus two
//   half-ellipsoidal heads of depth d; together the heads are an ellipsoid with
//   semi-axes d, R, R, which is a sphere of radius R stretched by d / R along the axis,
//   so they hold (d / R) pi h^2 (3R - h) / 3 (d = R: hemispherical heads);
// - sphere (diameter): the cap, V = pi h^2 (3R - h) / 3.
// The levels go in equal steps from 0 to the full height (the diameter for a lying
// cylinder and a sphere), both ends included.
#pragma once

#include "conf_charact_data.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qor {

enum class TTankShape : std::uint8_t {
  VerticalCylinder,
  HorizontalCylinder,
  HorizontalCylinderDished,
  Sphere,
  Rectangular,
};
inline constexpr std::int32_t TankShapeCount = 5;

// The dimensions a shape may use, all in mm.
enum class TTankDim : std::uint8_t { Diameter, Length, Width, Height, DishDepth };
inline constexpr std::int32_t TankDimCount = 5;

struct TTankDims {
  std::array<double, TankDimCount> Value{};
  double& operator[](TTankDim d) { return Value[static_cast<std::size_t>(d)]; }
  double operator[](TTankDim d) const { return Value[static_cast<std::size_t>(d)]; }
};

// The dimensions a shape uses, in the order the calculator asks for them.
std::vector<TTankDim> TankShapeDims(TTankShape shape);

// The largest level (mm) and volume (l) the volume table holds: the upper limit of its
// points in the configuration layouts.
inline constexpr double TankTableValueMax = 1000000;

enum class TTankError : std::uint8_t {
  None,
  BadPointCount,  // fewer than 2 or more than the table holds
  BadDimension,   // a dimension the shape uses is zero, negative or no finite number
  DishTooDeep,    // the dish depth exceeds the radius
  LevelTooLarge,  // the full height exceeds what the table holds
  VolumeTooLarge, // the full volume exceeds what the table holds
  LevelsTooClose, // the levels are too close to tell apart in single precision
};

struct TTankTable {
  TTankError Error = TTankError::None;
  TTankDim BadDim = TTankDim::Diameter; // with BadDimension: the first one found
  double FullLevel = 0;                 // mm
  double FullVolume = 0;                // l
  std::vector<TTablePoint> Points;      // empty unless Error is None
};

// The full height in mm (the dimensions unchecked).
double TankFullLevel(TTankShape shape, const TTankDims& dims);
// The volume in litres at level h mm, 0 <= h <= the full height (the dimensions unchecked).
double TankVolume(TTankShape shape, const TTankDims& dims, double h);
// The table of pointCount points, 2 <= pointCount <= pointsMax, or what is wrong with
// the input; nothing is filled on an error.
TTankTable TankTable(TTankShape shape, const TTankDims& dims, std::int32_t pointCount,
                     std::int32_t pointsMax);

} // namespace qor
