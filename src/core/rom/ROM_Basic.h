// A configuration layout: every parameter of one layout version by name, with its
// type, offset, limits and default. A layout holds no image; each typed access gets
// the image it works on, so one layout serves the live image and scratch images alike.
#pragma once

#include "ROM_Types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor {

using TROMMemView = std::span<const std::uint8_t, ROM_MEM_SIZE>;
using TROMMemRef = std::span<std::uint8_t, ROM_MEM_SIZE>;

class TROMBasic {
public:
  TROMBasic() = default;
  // A layout filled by its builder (ROM_0204_Fill, ROM_0210_Fill).
  explicit TROMBasic(void (*fill)(TROMBasic&)) { fill(*this); }
  TROMBasic(const TROMBasic&) = delete;
  TROMBasic& operator=(const TROMBasic&) = delete;

  TROMVer GetVer() const { return FVer; }
  void SetVer(const TROMVer& ver) { FVer = ver; }

  // Takes ownership. Names and overlaps are not checked (the builders are the only
  // writers), but a descriptor that would reach past the parameter area is refused
  // with std::invalid_argument, so no typed access can ever leave the image.
  void AddParameter(std::unique_ptr<TROMParam> param);
  // The descriptor at a 0-based position; std::out_of_range outside the list.
  const TROMParam& GetParameter(std::int32_t index) const;
  std::int32_t ParamCount() const { return static_cast<std::int32_t>(FList.size()); }
  // Position of the first descriptor of any type with exactly this name, or -1.
  std::int32_t GetParameterIndex(std::string_view paramName) const;

  // Typed reads: false (and Data untouched) unless a descriptor of this type has
  // exactly this name. The value is not compared with the limits.
  bool GetUInt8(TROMMemView PMem, std::string_view paramName, TROMRecUInt8& Data) const;
  bool GetUInt16(TROMMemView PMem, std::string_view paramName, TROMRecUInt16& Data) const;
  bool GetInt16(TROMMemView PMem, std::string_view paramName, TROMRecInt16& Data) const;
  bool GetFloat32(TROMMemView PMem, std::string_view paramName, TROMRecFloat32& Data) const;

  // Typed writes, clamped to the descriptor's limits (a NaN becomes the maximum):
  // false (and the image untouched) unless a descriptor of this type has this name.
  bool SetUInt8Value(TROMMemRef PMem, std::string_view paramName, std::uint8_t Value) const;
  bool SetUInt16Value(TROMMemRef PMem, std::string_view paramName, std::uint16_t Value) const;
  bool SetInt16Value(TROMMemRef PMem, std::string_view paramName, std::int16_t Value) const;
  bool SetFloat32Value(TROMMemRef PMem, std::string_view paramName, float Value) const;

private:
  std::int32_t FindTypedParameter(TROMParamType paramType, std::string_view paramName) const;
  template <typename P>
  bool GetTyped(TROMMemView PMem, std::string_view paramName,
                TROMRec<typename P::ValueType>& Data) const;
  template <typename P>
  bool SetTyped(TROMMemRef PMem, std::string_view paramName, typename P::ValueType Value) const;

  // Positions of the descriptors by name, in list order: every access by name is one
  // hash lookup instead of a walk over some seven hundred names.
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  const std::vector<std::int32_t>* Positions(std::string_view paramName) const;

  TROMVer FVer{};
  std::vector<std::unique_ptr<TROMParam>> FList;
  std::unordered_map<std::string, std::vector<std::int32_t>, TNameHash, std::equal_to<>> FByName;
};

// Little-endian access to one value of the image (a float as its IEEE 754 bits).
template <typename T> T ROMReadValue(TROMMemView PMem, std::int32_t addr);
template <typename T> void ROMWriteValue(TROMMemRef PMem, std::int32_t addr, T value);

// The clamping of every typed write: below the minimum gives the minimum, then above
// the maximum (or unordered, as a NaN is) gives the maximum.
template <typename T> constexpr T ROMClamp(T value, T minValue, T maxValue) {
  if (value < minValue)
    value = minValue;
  if (!(value <= maxValue))
    value = maxValue;
  return value;
}

// Every parameter of the layout at its default, in a zeroed image (nothing else set).
void ROMFillDefaults(const TROMBasic& layout, TROMMemRef PMem);

// For the layout builders: the three-digit index of a family member ("000" .. "029"),
// and one line per parameter in the order of the layout's table.
std::string ROMIdx(int index);
void AddFloat32(TROMBasic& layout, std::string_view name, std::int32_t addr, float minValue,
                float maxValue, float defValue);
void AddUInt16(TROMBasic& layout, std::string_view name, std::int32_t addr, std::uint16_t minValue,
               std::uint16_t maxValue, std::uint16_t defValue);
void AddInt16(TROMBasic& layout, std::string_view name, std::int32_t addr, std::int16_t minValue,
              std::int16_t maxValue, std::int16_t defValue);
void AddUInt8(TROMBasic& layout, std::string_view name, std::int32_t addr, std::uint8_t minValue,
              std::uint8_t maxValue, std::uint8_t defValue);

} // namespace qor
