// Parameter types, versions, descriptors and the records a typed read fills. A
// descriptor only says where a value lives in the 1024-byte configuration image and
// what range it may take; the image itself is held elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// Size of the sensor's configuration page and so of every image and data file.
inline constexpr std::size_t ROM_MEM_SIZE = 1024;
// Parameters live below this offset; the seven bytes from it on hold the image's
// identification, layout version and checksum.
inline constexpr std::int32_t ROM_PARAM_AREA_END = 1017;

enum TROMParamType : std::uint8_t {
  ROM_PARAM_TYPE_NONE = 0,
  ROM_PARAM_TYPE_UINT8 = 1,
  ROM_PARAM_TYPE_UINT16 = 2,
  ROM_PARAM_TYPE_INT16 = 3,
  ROM_PARAM_TYPE_UINT32 = 4, // reserved by the device; no layout uses it
  ROM_PARAM_TYPE_FLOAT32 = 5,
};

// Bytes a value of the type takes in the image; 0 for the types without a descriptor.
constexpr std::int32_t ROMParamSize(TROMParamType type) {
  switch (type) {
  case ROM_PARAM_TYPE_UINT8:
    return 1;
  case ROM_PARAM_TYPE_UINT16:
  case ROM_PARAM_TYPE_INT16:
    return 2;
  case ROM_PARAM_TYPE_FLOAT32:
    return 4;
  default:
    return 0;
  }
}

// The type's name as data files, dumps and scripts write it ("UInt8", "Float32", ...).
std::string_view ROMParamTypeName(TROMParamType type);

struct TROMVer {
  std::uint8_t Ver = 0;
  std::uint8_t SubVer = 0;
  std::int32_t FullVer = 0; // Ver * 256 + SubVer: the key versions are compared by

  friend bool operator==(const TROMVer&, const TROMVer&) = default;
};

constexpr TROMVer MakeROMVer(std::uint8_t ver, std::uint8_t subVer) {
  return TROMVer{ver, subVer, ver * 256 + subVer};
}

// "02.10": both bytes as two uppercase hexadecimal digits.
std::string ROMVerToStr(std::uint8_t ver, std::uint8_t subVer);

class TROMParam {
public:
  // Layouts own their descriptors through this base.
  virtual ~TROMParam() = default;
  TROMParam(const TROMParam&) = delete;
  TROMParam& operator=(const TROMParam&) = delete;

  TROMParamType Type() const { return FType; }
  const std::string& Name() const { return FName; }
  std::int32_t Addr() const { return FAddr; }
  std::int32_t Size() const { return ROMParamSize(FType); }

protected:
  // Only the typed descriptors construct the base, so that a descriptor's type always
  // matches its class and a typed access can rely on it.
  TROMParam(TROMParamType paramType, std::string_view paramName, std::int32_t paramAddr)
      : FType(paramType), FName(paramName), FAddr(paramAddr) {}

  TROMParamType FType;
  std::string FName; // compared exactly, letter case included
  std::int32_t FAddr;
};

template <typename T, TROMParamType TypeTag> class TROMParamValue : public TROMParam {
public:
  using ValueType = T;
  static constexpr TROMParamType ParamType = TypeTag;

  TROMParamValue(std::string_view paramName, std::int32_t paramAddr, T minValue, T maxValue,
                 T defValue)
      : TROMParam(TypeTag, paramName, paramAddr), FMinValue(minValue), FMaxValue(maxValue),
        FDefValue(defValue) {}

  T MinValue() const { return FMinValue; }
  void SetMinValue(T v) { FMinValue = v; }
  T MaxValue() const { return FMaxValue; }
  void SetMaxValue(T v) { FMaxValue = v; }
  T DefValue() const { return FDefValue; }
  void SetDefValue(T v) { FDefValue = v; }

private:
  T FMinValue;
  T FMaxValue;
  T FDefValue;
};

using TROMParamUInt8 = TROMParamValue<std::uint8_t, ROM_PARAM_TYPE_UINT8>;
using TROMParamUInt16 = TROMParamValue<std::uint16_t, ROM_PARAM_TYPE_UINT16>;
using TROMParamInt16 = TROMParamValue<std::int16_t, ROM_PARAM_TYPE_INT16>;
using TROMParamFloat32 = TROMParamValue<float, ROM_PARAM_TYPE_FLOAT32>;

// What a typed read hands back: the descriptor's name (at most 32 characters), its
// offset, the value found in the image, and the descriptor's limits and default.
inline constexpr std::size_t ROM_REC_NAME_MAX = 32;

template <typename T> struct TROMRec {
  std::string Name;
  std::int32_t Address = 0;
  T Value{};
  T Min{};
  T Max{};
  T Default{};
};

using TROMRecUInt8 = TROMRec<std::uint8_t>;
using TROMRecUInt16 = TROMRec<std::uint16_t>;
using TROMRecInt16 = TROMRec<std::int16_t>;
using TROMRecFloat32 = TROMRec<float>;

} // namespace qor
