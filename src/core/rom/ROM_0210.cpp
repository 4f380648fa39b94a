#include "ROM_0210.h"

#include "ROM_0204.h"

namespace qor {

// The rows of 2.04, each kind followed by what 2.10 adds to it, in list (and so
// offset) order: the accelerometer angles after the Float32 rows, the five extra
// interface-output addresses after the UInt8 rows.
void ROM_0210_Fill(TROMBasic& rom) {
  rom.SetVer(ROM_VER_0210);

  // Float32, offsets 0 .. 527
  ROM_0204_AddFloat32Rows(rom);
  AddFloat32(rom, "AS_FAngle_X0", 496, -10, 10, 0);
  AddFloat32(rom, "AS_FAngle_Y0", 500, -10, 10, 0);
  AddFloat32(rom, "AS_FAngle_Z0", 504, -10, 10, 0);
  AddFloat32(rom, "AS_FAngle_D0", 508, -10, 10, 0);
  AddFloat32(rom, "AS_UAngle_X0", 512, -10, 10, 0);
  AddFloat32(rom, "AS_UAngle_Y0", 516, -10, 10, 0);
  AddFloat32(rom, "AS_UAngle_Z0", 520, -10, 10, 0);
  AddFloat32(rom, "AS_UAngle_D0", 524, -10, 10, 0);

  // UInt16, offsets 560 .. 587
  ROM_0204_AddUInt16Rows(rom);

  // UInt8, offsets 624 .. 869
  ROM_0204_AddUInt8Rows(rom);
  for (int i = 0; i < 5; ++i)
    AddUInt8(rom, "Int_OP_Addr_Ext_" + ROMIdx(i), 865 + i, 0, 255, 0);
}

} // namespace qor
