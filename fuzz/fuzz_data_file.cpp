// Any bytes as the contents of a data file: the loader must either refuse them with a
// code or accept an image that is sound in every respect, and never crash.
#include "ROM.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

// Every parameter of the active layout reads, and writing back what was read keeps
// the image valid (a write may clamp, but never reaches outside its own bytes).
void ReadAndRewriteAll(qor::T_ROM_Module& m) {
  const qor::TROMBasic* l = m.RM_Active_Layout();
  Check(l != nullptr);
  for (std::int32_t i = 0; i < l->ParamCount(); ++i) {
    const qor::TROMParam& p = l->GetParameter(i);
    switch (p.Type()) {
    case qor::ROM_PARAM_TYPE_UINT8: {
      std::uint8_t v = 0;
      Check(m.RM_Get_UInt8_Value(p.Name(), v) && m.RM_Set_UInt8_Value(p.Name(), v));
      break;
    }
    case qor::ROM_PARAM_TYPE_UINT16: {
      std::uint16_t v = 0;
      Check(m.RM_Get_UInt16_Value(p.Name(), v) && m.RM_Set_UInt16_Value(p.Name(), v));
      break;
    }
    case qor::ROM_PARAM_TYPE_INT16: {
      std::int16_t v = 0;
      Check(m.RM_Get_Int16_Value(p.Name(), v) && m.RM_Set_Int16_Value(p.Name(), v));
      break;
    }
    case qor::ROM_PARAM_TYPE_FLOAT32: {
      float v = 0;
      Check(m.RM_Get_Float_Value(p.Name(), v) && m.RM_Set_Float_Value(p.Name(), v));
      break;
    }
    default:
      Check(false);
    }
  }
  const qor::TROMMemView img = m.RM_ROMMem();
  Check(std::equal(qor::ROM_ID_BYTES.begin(), qor::ROM_ID_BYTES.end(),
                   img.begin() + qor::ROM_ID_ADDR));
}

void Exercise(const std::uint8_t* data, std::size_t size) {
  qor::T_ROM_Module m;
  std::int32_t code = -1;
  m.SetOn_RM_Error([&](qor::T_ROM_Module&, std::int32_t c, const std::string&) { code = c; });
  const bool accepted = m.RM_Load_ROM_From_Bytes({data, size}, "fuzz.data");
  if (!accepted) {
    Check(code == qor::RM_ERR_FILE_DATA || code == qor::RM_ERR_FILE_VERSION);
    Check(!m.DataFlag() && !m.RM_File_Opened() && m.RM_Active_Layout() == nullptr);
    return;
  }
  // Accepted: exactly the first 1024 bytes, with a matching checksum, the
  // identification and a supported version.
  Check(code == -1 && size >= qor::ROM_MEM_SIZE && m.DataFlag());
  const qor::TROMMemView img = m.RM_ROMMem();
  Check(std::equal(img.begin(), img.end(), data));
  Check(qor::RM_Image_CRC(img) == qor::RM_Stored_CRC(img));
  Check(m.RM_Check_Ver(m.CurVer().FullVer) != 0);
  Check(m.RM_Get_FileVersion_Str().size() == 5 && m.RM_Get_FileCRC_Str().size() == 6);
  ReadAndRewriteAll(m);

  const bool older = m.RM_Check_Ver(m.CurVer().FullVer) == 1;
  Check(m.RM_Convert() == older);
  Check(m.CurVer() == m.ActVer());
  if (older) {
    Check(qor::RM_Image_CRC(m.RM_ROMMem()) == qor::RM_Stored_CRC(m.RM_ROMMem()));
    Check(m.RM_Get_FileCRC_Str() == "0xFFFF" && m.RM_File_Name() == "-");
    ReadAndRewriteAll(m);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise(data, size);
  // Random bytes almost never carry a matching checksum; the same bytes sealed with
  // one reach the identification and version checks and, past them, every value.
  if (size >= qor::ROM_MEM_SIZE) {
    std::array<std::uint8_t, qor::ROM_MEM_SIZE> sealed{};
    std::copy_n(data, sealed.size(), sealed.begin());
    const std::uint16_t crc = qor::RM_Image_CRC(sealed);
    sealed[qor::ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
    sealed[qor::ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
    Exercise(sealed.data(), sealed.size());
  }
  return 0;
}
