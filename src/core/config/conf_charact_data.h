// The data of the characteristic editor without its window: a polynomial of the fifth
// degree (six factors) or a table of points, with the limits on the number of points,
// the sort and the check that the window runs before it accepts a table.
#pragma once

#include "edit_num_logic.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace qor {

enum TConfCharactFormType : std::uint8_t { cft_Poly = 0, cft_Table = 1 };

struct TTablePoint {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TTablePoint&, const TTablePoint&) = default;
};

inline constexpr std::int32_t ConfPolyFactorCount = 6;
inline constexpr std::int32_t ConfTablePointsLimit = 200;

// What the OK button finds wrong with a table.
enum class TConfTableCheck : std::uint8_t { Ok, EqualX, NotSorted };

class TConfCharactData {
public:
  TConfCharactData() { Reset(); }
  friend bool operator==(const TConfCharactData&, const TConfCharactData&) = default;

  // Back to the base state: six zero factors, 200 points (0, 0), 2 of at most 30 in use.
  void Reset();

  // Another index reads 0 and ignores a write.
  float PolyData(std::int32_t index) const;
  void SetPolyData(std::int32_t index, float value);

  std::int32_t TablePointsMax() const { return FTablPointsMax; }
  // At most 200.
  void SetTablePointsMax(std::int32_t value);
  std::int32_t TablePointsCount() const { return FTablPointsCount; }
  // At least 2, at most TablePointsMax.
  void SetTablePointsCount(std::int32_t value);
  // Valid for 0 <= index < TablePointsMax: outside, (0, 0) is read and a write ignored.
  TTablePoint TableData(std::int32_t index) const;
  void SetTableData(std::int32_t index, TTablePoint value);

  // Sorts the points in use by X, keeping points of equal X in their order.
  void SortTable();
  // The first finding: two equal X anywhere, else a point whose X exceeds the next one's.
  TConfTableCheck CheckTable() const;

  // y = K0 + K1 x + ... + K5 x^5.
  double PolyValue(double x) const;

private:
  std::array<float, ConfPolyFactorCount> FPolyData{};
  std::int32_t FTablPointsCount = 2;
  std::int32_t FTablPointsMax = 30;
  std::array<TTablePoint, ConfTablePointsLimit> FTablData{};
};

// A number as the editor shows it, on its axes, in its edits and in its grid alike:
// the shortest text that reads back as the same single-precision value, with the
// decimal comma, whatever the locale (0.1f shows as "0,1").
std::string ConfCharactNumberText(float value);
// The rule of the editor's numbers (ParseNumberField): a real stored in single
// precision, within the limits and what single precision holds.
TNumField ConfCharactField(double min = -std::numeric_limits<double>::max(),
                           double max = std::numeric_limits<double>::max());
// A number as the editor reads it, whatever the locale: the comma or the point as the
// decimal separator, an optional exponent ("1,23456e+2"), blanks around ignored, never a
// thousands separator ("123,456" and "123.456" both read 123.456). False for anything
// else and for a value beyond single precision.
bool ConfCharactParseNumber(std::string_view text, float& value);

} // namespace qor
