// Layout 2.10: layout 2.04 with the accelerometer angles and the five extra
// interface-output addresses. The newest layout; images are converted to it.
#pragma once

#include "ROM_Basic.h"

namespace qor {

inline constexpr TROMVer ROM_VER_0210 = MakeROMVer(0x02, 0x10);

// Sets the version of an empty layout and adds its 392 parameters in list order.
void ROM_0210_Fill(TROMBasic& rom);

} // namespace qor
