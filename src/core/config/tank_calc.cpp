/*
 * Computes tank volumes from level and dimensions and builds the level-to-volume table. TankTable
 * checks its input in a fixed order: point count, each used dimension, dish depth, full level,
 * then full volume. It stops at the first problem, then samples TankVolume at evenly spaced
 * levels. Both geometric helpers clamp the level, so rounding cannot take them outside their
 * shape.
 */
#include "tank_calc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor {

namespace {

constexpr double Pi = std::numbers::pi;
// mm^3 in a litre.
constexpr double Mm3PerLitre = 1e6;

// The part of a circle of radius r below the level h (0 <= h <= 2r).
double SegmentArea(double r, double h) {
  h = std::clamp(h, 0.0, 2 * r);
  const double c = r - h;
  // c is the signed distance from the centre to the surface, and the acos argument is clamped
  // against rounding. At h = r, c = 0 and the result is pi r^2 / 2, half the circle.
  return r * r * std::acos(std::clamp(c / r, -1.0, 1.0)) - c * std::sqrt(h * (2 * r - h));
}

// The part of a sphere of radius r below the level h (0 <= h <= 2r).
double SphereCap(double r, double h) {
  h = std::clamp(h, 0.0, 2 * r);
  // At h = 2r this gives 4/3 pi r^3, the whole sphere.
  return Pi * h * h * (3 * r - h) / 3;
}

} // namespace

std::vector<TTankDim> TankShapeDims(TTankShape shape) {
  using enum TTankDim;
  switch (shape) {
  case TTankShape::VerticalCylinder:
    return {Diameter, Height};
  case TTankShape::HorizontalCylinder:
    return {Diameter, Length};
  case TTankShape::HorizontalCylinderDished:
    return {Diameter, Length, DishDepth};
  case TTankShape::Sphere:
    return {Diameter};
  case TTankShape::Rectangular:
    return {Length, Width, Height};
  }
  return {};
}

double TankFullLevel(TTankShape shape, const TTankDims& dims) {
  switch (shape) {
  case TTankShape::VerticalCylinder:
  case TTankShape::Rectangular:
    return dims[TTankDim::Height];
  case TTankShape::HorizontalCylinder:
  case TTankShape::HorizontalCylinderDished:
  case TTankShape::Sphere:
    return dims[TTankDim::Diameter];
  }
  return 0;
}

double TankVolume(TTankShape shape, const TTankDims& dims, double h) {
  // The radius is derived for every shape but used only by the round ones.
  const double r = dims[TTankDim::Diameter] / 2;
  double v = 0;
  switch (shape) {
  case TTankShape::VerticalCylinder:
    v = Pi * r * r * h;
    break;
  case TTankShape::Rectangular:
    v = dims[TTankDim::Length] * dims[TTankDim::Width] * h;
    break;
  case TTankShape::HorizontalCylinder:
    v = SegmentArea(r, h) * dims[TTankDim::Length];
    break;
  case TTankShape::HorizontalCylinderDished:
    v = SegmentArea(r, h) * dims[TTankDim::Length] +
        dims[TTankDim::DishDepth] / r * SphereCap(r, h);
    break;
  case TTankShape::Sphere:
    v = SphereCap(r, h);
    break;
  }
  // Example: a vertical cylinder with diameter 1000 at h 1000 holds pi * 500^2 * 1000, about
  // 785398163 mm^3, which is 785.4 l.
  return v / Mm3PerLitre;
}

TTankTable TankTable(TTankShape shape, const TTankDims& dims, std::int32_t pointCount,
                     std::int32_t pointsMax) {
  TTankTable t;
  if (pointCount < 2 || pointCount > pointsMax) {
    t.Error = TTankError::BadPointCount;
    return t;
  }
  for (TTankDim d : TankShapeDims(shape))
    if (!std::isfinite(dims[d]) || !(dims[d] > 0)) {
      t.Error = TTankError::BadDimension;
      t.BadDim = d;
      return t;
    }
  if (shape == TTankShape::HorizontalCylinderDished &&
      dims[TTankDim::DishDepth] > dims[TTankDim::Diameter] / 2) {
    t.Error = TTankError::DishTooDeep;
    return t;
  }
  t.FullLevel = TankFullLevel(shape, dims);
  if (t.FullLevel > TankTableValueMax) {
    t.Error = TTankError::LevelTooLarge;
    return t;
  }
  t.FullVolume = TankVolume(shape, dims, t.FullLevel);
  // The negated comparison rejects a NaN volume too.
  if (!(t.FullVolume <= TankTableValueMax)) {
    t.Error = TTankError::VolumeTooLarge;
    return t;
  }
  std::vector<TTablePoint> points;
  for (std::int32_t i = 0; i < pointCount; ++i) {
    // Each level from its index, so that the last one is the full height exactly.
    const double h = i + 1 == pointCount ? t.FullLevel : t.FullLevel * i / (pointCount - 1);
    const TTablePoint p{static_cast<float>(h), static_cast<float>(TankVolume(shape, dims, h))};
    // After rounding to float, two neighbouring levels may become equal. The table needs strictly
    // rising levels, so this is an error.
    if (!points.empty() && !(p.X > points.back().X)) {
      t.Error = TTankError::LevelsTooClose;
      return t;
    }
    points.push_back(p);
  }
  t.Points = std::move(points);
  return t;
}

} // namespace qor
