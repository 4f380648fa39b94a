/*
 * Stores the characteristic editor's six polynomial factors and a fixed array of 200 table points.
 * The first TablePointsCount points are in use, and only indices below TablePointsMax can be read
 * or written. Setters clamp counts and ignore out-of-range indices rather than throw. SortTable
 * and CheckTable act only on the points in use. Number text and parsing follow the shared
 * numeric-field rules.
 */
#include "conf_charact_data.h"

#include "edit_num_logic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor {

void TConfCharactData::Reset() {
  FPolyData.fill(0);
  FTablData.fill({});
  FTablPointsMax = 30;
  FTablPointsCount = 2;
}

float TConfCharactData::PolyData(std::int32_t index) const {
  return index >= 0 && index < ConfPolyFactorCount ? FPolyData[static_cast<std::size_t>(index)]
                                                   : 0.0f;
}

void TConfCharactData::SetPolyData(std::int32_t index, float value) {
  if (index >= 0 && index < ConfPolyFactorCount)
    FPolyData[static_cast<std::size_t>(index)] = value;
}

void TConfCharactData::SetTablePointsMax(std::int32_t value) {
  FTablPointsMax = std::clamp(value, 0, ConfTablePointsLimit);
}

void TConfCharactData::SetTablePointsCount(std::int32_t value) {
  // Example: 1 gives 2, and 50 with a maximum of 30 gives 30.
  FTablPointsCount = value < 2 ? 2 : std::min(value, FTablPointsMax);
}

TTablePoint TConfCharactData::TableData(std::int32_t index) const {
  return index >= 0 && index < FTablPointsMax ? FTablData[static_cast<std::size_t>(index)]
                                              : TTablePoint{};
}

void TConfCharactData::SetTableData(std::int32_t index, TTablePoint value) {
  if (index >= 0 && index < FTablPointsMax)
    FTablData[static_cast<std::size_t>(index)] = value;
}

void TConfCharactData::SortTable() {
  const auto n = static_cast<std::size_t>(FTablPointsCount);
  // A bubble sort that swaps only a strictly greater X: equal X keep their order.
  for (std::size_t pass = 0; pass + 1 < n; ++pass)
    for (std::size_t j = 0; j + 1 < n - pass; ++j)
      if (FTablData[j].X > FTablData[j + 1].X)
        std::swap(FTablData[j], FTablData[j + 1]);
}

TConfTableCheck TConfCharactData::CheckTable() const {
  const auto n = static_cast<std::size_t>(FTablPointsCount);
  // Equal X is searched for first over every pair, so a table that has equal X and is also
  // unsorted reports EqualX.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (FTablData[i].X == FTablData[j].X)
        return TConfTableCheck::EqualX;
  for (std::size_t j = 0; j + 1 < n; ++j)
    if (FTablData[j].X > FTablData[j + 1].X)
      return TConfTableCheck::NotSorted;
  return TConfTableCheck::Ok;
}

double TConfCharactData::PolyValue(double x) const {
  double y = 0;
  // Horner's scheme from K5 down: with K0 = 1, K1 = 2 and the rest 0, x = 3 gives 2·3 + 1 = 7.
  for (std::int32_t k = ConfPolyFactorCount - 1; k >= 0; --k)
    y = y * x + static_cast<double>(FPolyData[static_cast<std::size_t>(k)]);
  return y;
}

std::string ConfCharactNumberText(float value) {
  return FormatShortestFloat(value);
}

TNumField ConfCharactField(double min, double max) {
  // What rounds to the largest float is still one; from halfway to the next power of
  // two on it rounds to infinity.
  const double limit = std::nextafter(std::ldexp(1.0, 128) - std::ldexp(1.0, 103), 0.0);
  return {TNumKind::Real, std::max(min, -limit), std::min(max, limit), true};
}

bool ConfCharactParseNumber(std::string_view text, float& value) {
  const TNumParsed r = ParseNumberField(text, ConfCharactField());
  if (r.Refusal != TNumRefusal::None)
    return false;
  value = static_cast<float>(r.Value);
  return true;
}

} // namespace qor
