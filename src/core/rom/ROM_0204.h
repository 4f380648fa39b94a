// Layout 2.04: the oldest layout the program still reads (and converts to 2.10).
#pragma once

#include "ROM_Basic.h"

namespace qor {

inline constexpr TROMVer ROM_VER_0204 = MakeROMVer(0x02, 0x04);

// Sets the version of an empty layout and adds its 379 parameters in list order.
void ROM_0204_Fill(TROMBasic& rom);

} // namespace qor
