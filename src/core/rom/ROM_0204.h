// Layout 2.04: the oldest layout the program still reads (and converts to 2.10).
#pragma once

#include "ROM_Basic.h"

namespace qor {

inline constexpr TROMVer ROM_VER_0204 = MakeROMVer(0x02, 0x04);

// Sets the version of an empty layout and adds its 379 parameters in list order.
void ROM_0204_Fill(TROMBasic& rom);

// The rows of one kind, in list order: layout 2.10 adds its own after the 2.04 rows of
// their kind.
void ROM_0204_AddFloat32Rows(TROMBasic& rom);
void ROM_0204_AddUInt16Rows(TROMBasic& rom);
void ROM_0204_AddUInt8Rows(TROMBasic& rom);

} // namespace qor
