/*
 * Stores a layout's descriptors and gives typed access to an image through them. AddParameter
 * appends each descriptor and indexes it by name in FByName, and every typed access looks up a
 * descriptor by name and type before it touches an image. Values move between the 1024-byte image
 * and C++ types through ROMReadValue and ROMWriteValue. These assemble the bytes little-endian
 * into an unsigned integer of the same size and bit_cast it. The public Get and Set methods only
 * choose the descriptor class for two templates, so all of them share one lookup and one clamp.
 */
#include "ROM_Basic.h"

#include <bit>
#include <stdexcept>

namespace qor {

namespace {

// The unsigned integer with the bytes of T, for the little-endian assembly.
template <typename T> struct TBits;
// Only these four types have a mapping, so the read and write templates compile for no other T.
// int16_t goes through uint16_t so that the shifts work on unsigned bits.
template <> struct TBits<std::uint8_t> { using Type = std::uint8_t; };
template <> struct TBits<std::uint16_t> { using Type = std::uint16_t; };
template <> struct TBits<std::int16_t> { using Type = std::uint16_t; };
template <> struct TBits<float> { using Type = std::uint32_t; };

} // namespace

// Byte k is shifted left by 8*k: bytes 0x34, 0x12 at addr give 0x1234. The cast back to U is
// needed because a shifted value narrower than int is promoted to int.
template <typename T> T ROMReadValue(TROMMemView PMem, std::int32_t addr) {
  using U = typename TBits<T>::Type;
  U bits = 0;
  for (std::size_t k = 0; k < sizeof(U); ++k)
    bits = static_cast<U>(bits |
                          static_cast<U>(U{PMem[static_cast<std::size_t>(addr) + k]} << (8 * k)));
  return std::bit_cast<T>(bits);
}

// The inverse of the read: byte k gets bits >> 8*k, so 0x1234 is written as 0x34 at addr and 0x12
// at addr+1. Neither function checks addr; AddParameter bounds the descriptor offsets that the
// typed methods pass in.
template <typename T> void ROMWriteValue(TROMMemRef PMem, std::int32_t addr, T value) {
  using U = typename TBits<T>::Type;
  const U bits = std::bit_cast<U>(value);
  for (std::size_t k = 0; k < sizeof(U); ++k)
    PMem[static_cast<std::size_t>(addr) + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

// The templates are defined only in this file, so these explicit instantiations are the only ones
// other files can link against.
template std::uint8_t ROMReadValue<std::uint8_t>(TROMMemView, std::int32_t);
template std::uint16_t ROMReadValue<std::uint16_t>(TROMMemView, std::int32_t);
template std::int16_t ROMReadValue<std::int16_t>(TROMMemView, std::int32_t);
template float ROMReadValue<float>(TROMMemView, std::int32_t);
template void ROMWriteValue<std::uint8_t>(TROMMemRef, std::int32_t, std::uint8_t);
template void ROMWriteValue<std::uint16_t>(TROMMemRef, std::int32_t, std::uint16_t);
template void ROMWriteValue<std::int16_t>(TROMMemRef, std::int32_t, std::int16_t);
template void ROMWriteValue<float>(TROMMemRef, std::int32_t, float);

void TROMBasic::AddParameter(std::unique_ptr<TROMParam> param) {
  if (!param)
    throw std::invalid_argument("TROMBasic::AddParameter: no descriptor");
  // Size is 0 for NONE and UINT32, so those descriptors are refused. The bound keeps the last byte
  // below ROM_PARAM_AREA_END: a Float32 may start at 1013 at most and a UInt8 at 1016.
  const std::int32_t size = param->Size();
  if (size == 0 || param->Addr() < 0 || param->Addr() > ROM_PARAM_AREA_END - size)
    throw std::invalid_argument("TROMBasic::AddParameter: " + param->Name() +
                                " does not fit the parameter area");
  // The position recorded is the list size before the push, which is the index the descriptor
  // receives. A repeated name appends to its vector, so every vector is nonempty and in list
  // order.
  FByName[param->Name()].push_back(static_cast<std::int32_t>(FList.size()));
  FList.push_back(std::move(param));
}

const std::vector<std::int32_t>* TROMBasic::Positions(std::string_view paramName) const {
  // The transparent hash and std::equal_to<> let find take the string_view without building a
  // std::string.
  const auto it = FByName.find(paramName);
  return it == FByName.end() ? nullptr : &it->second;
}

const TROMParam& TROMBasic::GetParameter(std::int32_t index) const {
  if (index < 0 || index >= ParamCount())
    throw std::out_of_range("TROMBasic::GetParameter: index out of range");
  return *FList[static_cast<std::size_t>(index)];
}

std::int32_t TROMBasic::GetParameterIndex(std::string_view paramName) const {
  const auto* positions = Positions(paramName);
  // front() is valid because AddParameter never leaves an empty vector in the map.
  return positions ? positions->front() : -1;
}

std::int32_t TROMBasic::FindTypedParameter(TROMParamType paramType,
                                           std::string_view paramName) const {
  // Only the positions of this one name are walked. A name shared by descriptors of different
  // types resolves to the first one of the requested type.
  if (const auto* positions = Positions(paramName))
    for (const std::int32_t i : *positions)
      if (FList[static_cast<std::size_t>(i)]->Type() == paramType)
        return i;
  return -1;
}

template <typename P>
bool TROMBasic::GetTyped(TROMMemView PMem, std::string_view paramName,
                         TROMRec<typename P::ValueType>& Data) const {
  const std::int32_t index = FindTypedParameter(P::ParamType, paramName);
  if (index < 0)
    return false;
  // The type matched, and only the typed classes can carry a type: the cast is exact.
  const auto& param = static_cast<const P&>(*FList[static_cast<std::size_t>(index)]);
  // substr cuts a name longer than ROM_REC_NAME_MAX to 32 characters and leaves a shorter name
  // whole.
  Data.Name = param.Name().substr(0, ROM_REC_NAME_MAX);
  Data.Address = param.Addr();
  Data.Min = param.MinValue();
  Data.Max = param.MaxValue();
  Data.Default = param.DefValue();
  Data.Value = ROMReadValue<typename P::ValueType>(PMem, param.Addr());
  return true;
}

template <typename P>
bool TROMBasic::SetTyped(TROMMemRef PMem, std::string_view paramName,
                         typename P::ValueType Value) const {
  const std::int32_t index = FindTypedParameter(P::ParamType, paramName);
  if (index < 0)
    return false;
  const auto& param = static_cast<const P&>(*FList[static_cast<std::size_t>(index)]);
  // Example: TS_Type has limits 0..3 in 2.04, so SetUInt8Value with 7 writes 3 at offset 624.
  ROMWriteValue(PMem, param.Addr(), ROMClamp(Value, param.MinValue(), param.MaxValue()));
  return true;
}

bool TROMBasic::GetUInt8(TROMMemView PMem, std::string_view paramName, TROMRecUInt8& Data) const {
  // Each wrapper fixes the descriptor class, and with it the type tag searched for and the number
  // of bytes moved.
  return GetTyped<TROMParamUInt8>(PMem, paramName, Data);
}
bool TROMBasic::GetUInt16(TROMMemView PMem, std::string_view paramName, TROMRecUInt16& Data) const {
  return GetTyped<TROMParamUInt16>(PMem, paramName, Data);
}
bool TROMBasic::GetInt16(TROMMemView PMem, std::string_view paramName, TROMRecInt16& Data) const {
  return GetTyped<TROMParamInt16>(PMem, paramName, Data);
}
bool TROMBasic::GetFloat32(TROMMemView PMem, std::string_view paramName,
                           TROMRecFloat32& Data) const {
  return GetTyped<TROMParamFloat32>(PMem, paramName, Data);
}

bool TROMBasic::SetUInt8Value(TROMMemRef PMem, std::string_view paramName,
                              std::uint8_t Value) const {
  return SetTyped<TROMParamUInt8>(PMem, paramName, Value);
}
bool TROMBasic::SetUInt16Value(TROMMemRef PMem, std::string_view paramName,
                               std::uint16_t Value) const {
  return SetTyped<TROMParamUInt16>(PMem, paramName, Value);
}
bool TROMBasic::SetInt16Value(TROMMemRef PMem, std::string_view paramName,
                              std::int16_t Value) const {
  return SetTyped<TROMParamInt16>(PMem, paramName, Value);
}
bool TROMBasic::SetFloat32Value(TROMMemRef PMem, std::string_view paramName, float Value) const {
  return SetTyped<TROMParamFloat32>(PMem, paramName, Value);
}

void ROMFillDefaults(const TROMBasic& layout, TROMMemRef PMem) {
  // Walks the list in order, so where two descriptors share bytes, the later default wins.
  // Defaults are written as stored, without clamping, and only each parameter's own bytes change.
  for (std::int32_t i = 0; i < layout.ParamCount(); ++i) {
    const TROMParam& p = layout.GetParameter(i);
    switch (p.Type()) {
    case ROM_PARAM_TYPE_UINT8:
      ROMWriteValue(PMem, p.Addr(), static_cast<const TROMParamUInt8&>(p).DefValue());
      break;
    case ROM_PARAM_TYPE_UINT16:
      ROMWriteValue(PMem, p.Addr(), static_cast<const TROMParamUInt16&>(p).DefValue());
      break;
    case ROM_PARAM_TYPE_INT16:
      ROMWriteValue(PMem, p.Addr(), static_cast<const TROMParamInt16&>(p).DefValue());
      break;
    case ROM_PARAM_TYPE_FLOAT32:
      ROMWriteValue(PMem, p.Addr(), static_cast<const TROMParamFloat32&>(p).DefValue());
      break;
    // A type with no case here writes nothing.
    default:
      break;
    }
  }
}

std::string ROMIdx(int index) {
  // Starts as "000" and fills digits from the right while index stays positive: 7 gives "007" and
  // 29 gives "029". An index of 0 or below leaves "000", and above 999 only the last three digits
  // remain.
  std::string s(3, '0');
  for (int k = 2; k >= 0 && index > 0; --k, index /= 10)
    s[static_cast<std::size_t>(k)] = static_cast<char>('0' + index % 10);
  return s;
}

void AddFloat32(TROMBasic& layout, std::string_view name, std::int32_t addr, float minValue,
                float maxValue, float defValue) {
  // Each helper builds one descriptor and hands it to AddParameter, so a refused offset throws
  // std::invalid_argument out of the builder that called it.
  layout.AddParameter(std::make_unique<TROMParamFloat32>(name, addr, minValue, maxValue, defValue));
}
void AddUInt16(TROMBasic& layout, std::string_view name, std::int32_t addr, std::uint16_t minValue,
               std::uint16_t maxValue, std::uint16_t defValue) {
  layout.AddParameter(std::make_unique<TROMParamUInt16>(name, addr, minValue, maxValue, defValue));
}
void AddInt16(TROMBasic& layout, std::string_view name, std::int32_t addr, std::int16_t minValue,
              std::int16_t maxValue, std::int16_t defValue) {
  layout.AddParameter(std::make_unique<TROMParamInt16>(name, addr, minValue, maxValue, defValue));
}
void AddUInt8(TROMBasic& layout, std::string_view name, std::int32_t addr, std::uint8_t minValue,
              std::uint8_t maxValue, std::uint8_t defValue) {
  layout.AddParameter(std::make_unique<TROMParamUInt8>(name, addr, minValue, maxValue, defValue));
}

} // namespace qor
