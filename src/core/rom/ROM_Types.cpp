/*
 * Text forms of parameter types and layout versions.
 */
#include "ROM_Types.h"

#include "number_text.h"

namespace qor {

// UInt32 has a name here though it has no size; any unlisted value gives "None".
std::string_view ROMParamTypeName(TROMParamType type) {
  switch (type) {
  case ROM_PARAM_TYPE_UINT8:
    return "UInt8";
  case ROM_PARAM_TYPE_UINT16:
    return "UInt16";
  case ROM_PARAM_TYPE_INT16:
    return "Int16";
  case ROM_PARAM_TYPE_UINT32:
    return "UInt32";
  case ROM_PARAM_TYPE_FLOAT32:
    return "Float32";
  default:
    return "None";
  }
}

std::string ROMVerToStr(std::uint8_t ver, std::uint8_t subVer) {
  return HexByte(ver) + "." + HexByte(subVer);
}

} // namespace qor
