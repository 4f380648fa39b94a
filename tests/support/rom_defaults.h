// A configuration module holding a layout 2.10 image at its defaults, with its header:
// where tests that set a few values of a sensor's memory start from.
#pragma once

#include "ROM.h"

#include <array>
#include <cstdint>

namespace qor::test {

inline void LoadDefaults0210(T_ROM_Module& m) {
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  ROMFillDefaults(*m.RM_Layout(ROM_VER_0210.FullVer), img);
  RM_Set_Header(img, ROM_VER_0210);
  m.RM_Load_To_ROMMem(img);
}

} // namespace qor::test
