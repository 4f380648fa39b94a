/*
 * Builds the 2.04 parameter table into a TROMBasic through three row adders, which make one
 * AddFloat32, AddUInt16 or AddUInt8 call per parameter. Every call ends in
 * TROMBasic::AddParameter, so a row whose offset reaches past the parameter area throws
 * std::invalid_argument out of the fill. The rows of each kind sit back to back: 124 Float32 rows
 * take bytes 0..495, 14 UInt16 rows take 560..587 and 241 UInt8 rows take 624..864. That leaves
 * 496..559 and 588..623 without a 2.04 parameter. The 2.10 builder also calls the kind adders, so
 * changing their order or count moves later list positions in both layouts.
 */
#include "ROM_0204.h"

namespace qor {

// One call per row of the layout table, in list (and so offset) order. Float32 values
// fill the image from offset 0, UInt16 values from 560, UInt8 values from 624. The
// index of a family member is its loop counter written with three digits.
void ROM_0204_Fill(TROMBasic& rom) {
  rom.SetVer(ROM_VER_0204);
  // Float32 first, then UInt16, then UInt8. List positions follow this call order, so the Float32
  // rows hold positions 0..123, the UInt16 rows 124..137 and the UInt8 rows 138..378.
  ROM_0204_AddFloat32Rows(rom);
  ROM_0204_AddUInt16Rows(rom);
  ROM_0204_AddUInt8Rows(rom);
}

// Float32, offsets 0 .. 495
void ROM_0204_AddFloat32Rows(TROMBasic& rom) {
  AddFloat32(rom, "TS_Const", 0, -100, 100, 0);
  // Six factors four bytes apart, at 4, 8, .. 24; the next family starts at 28.
  for (int i = 0; i < 6; ++i)
    AddFloat32(rom, "TS_Corr_Factors_" + ROMIdx(i), 4 + 4 * i, -1000000, 1000000, 0);
  for (int i = 0; i < 6; ++i)
    AddFloat32(rom, "Calc_US_Speed_Factors_" + ROMIdx(i), 28 + 4 * i, -1000000, 1000000, 0);
  // Sixteen X/Y pairs of eight bytes each, X before Y. Pair 15 has X at 172 and Y at 176, so the
  // table ends at 179, just before Calc_Dist_Min at 180.
  for (int i = 0; i < 16; ++i) {
    AddFloat32(rom, "Calc_US_Speed_Table_" + ROMIdx(i) + "_X", 52 + 8 * i, 0, 1000000, 0);
    AddFloat32(rom, "Calc_US_Speed_Table_" + ROMIdx(i) + "_Y", 56 + 8 * i, 0, 1000000, 0);
  }
  AddFloat32(rom, "Calc_Dist_Min", 180, 15, 5000, 30);
  AddFloat32(rom, "Calc_Dist_Max", 184, 100, 5000, 500);
  for (int i = 0; i < 6; ++i)
    AddFloat32(rom, "Calc_Vol_Factors_" + ROMIdx(i), 188 + 4 * i, -1000000, 1000000, 0);
  // Thirty X/Y pairs from 212. Pair 29 has X at 444 and Y at 448, so the table ends at 451 and the
  // output factors start at 452.
  for (int i = 0; i < 30; ++i) {
    AddFloat32(rom, "Calc_Vol_Table_" + ROMIdx(i) + "_X", 212 + 8 * i, 0, 1000000, 0);
    AddFloat32(rom, "Calc_Vol_Table_" + ROMIdx(i) + "_Y", 216 + 8 * i, 0, 1000000, 0);
  }
  AddFloat32(rom, "Out_Data_Factor_000", 452, -1000000, 1000000, 0);
  AddFloat32(rom, "Out_Data_Factor_001", 456, -1000000, 1000000, 1);
  AddFloat32(rom, "Out_Data_Min", 460, 0, 1000000, 0);
  AddFloat32(rom, "Out_Data_Max", 464, 0, 1000000, 500);
  AddFloat32(rom, "Int_OP_Temp_Error_Offset", 468, -100, 100, 0);
  AddFloat32(rom, "Int_IO_Value_Min", 472, 0, 1000000, 0);
  AddFloat32(rom, "Int_IO_Value_Max", 476, 0, 1000000, 1000);
  AddFloat32(rom, "Int_AO_Value_Min", 480, 0, 1000000, 0);
  AddFloat32(rom, "Int_AO_Value_Max", 484, 0, 1000000, 500);
  AddFloat32(rom, "Int_AO_Volt_Min", 488, 0, 5, 0);
  AddFloat32(rom, "Int_AO_Volt_Max", 492, 0, 5, 5);
}

// UInt16, offsets 560 .. 587
void ROM_0204_AddUInt16Rows(TROMBasic& rom) {
  // Fourteen two-byte rows, each offset two past the one before.
  AddUInt16(rom, "TS_Period", 560, 1, 3600, 1);
  AddUInt16(rom, "Int_UART_Baudrate", 562, 1, 1152, 192);
  AddUInt16(rom, "Int_UART_Baudrate_Ext", 564, 1, 1152, 576);
  AddUInt16(rom, "Int_OP_Delay", 566, 0, 10000, 0);
  AddUInt16(rom, "Int_IO_FM_Min", 568, 1, 10000, 500);
  AddUInt16(rom, "Int_IO_FM_Max", 570, 1, 10000, 1500);
  AddUInt16(rom, "Int_IO_FM_Error", 572, 1, 10000, 100);
  AddUInt16(rom, "Int_IO_PWM_Freq", 574, 1, 10000, 1000);
  AddUInt16(rom, "Int_IO_PWM_Min", 576, 0, 100, 0);
  AddUInt16(rom, "Int_IO_PWM_Max", 578, 0, 100, 100);
  AddUInt16(rom, "Int_IO_PWM_Error", 580, 0, 100, 0);
  AddUInt16(rom, "Int_Error_Delay", 582, 1, 1000, 1);
  AddUInt16(rom, "DAC1_Low_Level", 584, 0, 4095, 2048);
  AddUInt16(rom, "DAC2_Low_Level", 586, 0, 4095, 2048);
}

// UInt8, offsets 624 .. 864
void ROM_0204_AddUInt8Rows(TROMBasic& rom) {
  AddUInt8(rom, "TS_Type", 624, 0, 3, 2);
  AddUInt8(rom, "TS_Average", 625, 1, 50, 10);
  AddUInt8(rom, "TS_Corr_En", 626, 0, 1, 0);
  AddUInt8(rom, "Calc_US_Speed_Mode", 627, 0, 2, 0);
  AddUInt8(rom, "Calc_US_Speed_Number", 628, 0, 255, 1);
  // The maximum of 16 equals the number of Calc_US_Speed_Table pairs added above.
  AddUInt8(rom, "Calc_US_Speed_Table_Count", 629, 2, 16, 2);
  AddUInt8(rom, "Calc_Dist_Mode", 630, 0, 1, 0);
  AddUInt8(rom, "Calc_Dist_Tank_Type", 631, 0, 1, 0);
  AddUInt8(rom, "Calc_Dist_Units", 632, 0, 255, 0);
  AddUInt8(rom, "Calc_Dist_Error_Mode", 633, 0, 255, 0);
  AddUInt8(rom, "Calc_Vol_Mode", 634, 0, 2, 0);
  // The maximum of 30 equals the number of Calc_Vol_Table pairs.
  AddUInt8(rom, "Calc_Vol_Table_Count", 635, 2, 30, 2);
  AddUInt8(rom, "Calc_Vol_Units", 636, 0, 255, 0);
  AddUInt8(rom, "Out_Data_Data_Type", 637, 0, 3, 2);
  AddUInt8(rom, "Out_Data_Conv_Type", 638, 0, 3, 0);
  AddUInt8(rom, "Out_Data_Units", 639, 0, 255, 0);
  AddUInt8(rom, "Int_Mode", 640, 0, 3, 1);
  AddUInt8(rom, "Int_UART_Databits", 641, 7, 8, 8);
  AddUInt8(rom, "Int_UART_Parity", 642, 0, 2, 0);
  AddUInt8(rom, "Int_UART_Stopbits", 643, 0, 2, 0);
  AddUInt8(rom, "Int_RS485_Term", 644, 0, 1, 0);
  AddUInt8(rom, "Int_MB_Address", 645, 1, 246, 1);
  AddUInt8(rom, "Int_OP_Address", 646, 0, 255, 1);
  AddUInt8(rom, "Int_OP_Addr_Any_En", 647, 0, 1, 0);
  AddUInt8(rom, "Int_OP_Data_Type", 648, 0, 4, 2);
  AddUInt8(rom, "Int_OP_Out_Auto_En", 649, 0, 1, 0);
  AddUInt8(rom, "Int_OP_Out_Period", 650, 1, 255, 1);
  AddUInt8(rom, "Int_IO_Mode", 651, 0, 2, 1);
  AddUInt8(rom, "Int_IO_Data_Type", 652, 0, 4, 2);
  AddUInt8(rom, "Int_IO_Out_Type", 653, 0, 255, 0);
  AddUInt8(rom, "Int_AO_Data_Type", 654, 0, 4, 2);
  AddUInt8(rom, "Int_Error_En", 655, 0, 1, 0);
  AddUInt8(rom, "Init_Mode", 656, 0, 2, 0);
  AddUInt8(rom, "Int_MB_Data_Type", 657, 0, 5, 0);
  AddUInt8(rom, "DAC_Mode", 658, 0, 255, 0);
  // The maximum of 10 equals the number of Power1_Value rows that follow at 660..669.
  AddUInt8(rom, "Power1_Count", 659, 1, 10, 9);
  for (int i = 0; i < 10; ++i)
    AddUInt8(rom, "Power1_Value_" + ROMIdx(i), 660 + i, 1, 30, 4);
  // The maximum of 7 equals the number of Value bytes in each DAC1 channel.
  AddUInt8(rom, "DAC1_Points_Count", 670, 1, 7, 4);
  // Ten channels of eight bytes from 671, each a Step byte followed by seven Value bytes. Channel
  // 1 has Step at 679 and values at 680..686, and channel 9 ends at 750, just before Power2_Count.
  for (int c = 0; c < 10; ++c) {
    AddUInt8(rom, "DAC1_Ch_" + ROMIdx(c) + "_Step", 671 + 8 * c, 2, 20, 20);
    for (int v = 0; v < 7; ++v)
      AddUInt8(rom, "DAC1_Ch_" + ROMIdx(c) + "_Value_" + ROMIdx(v), 672 + 8 * c + v, 0, 250, 0);
  }
  // The Power2/DAC2 block repeats the Power1/DAC1 block with the same limits, 92 bytes higher (659
  // becomes 751).
  AddUInt8(rom, "Power2_Count", 751, 1, 10, 9);
  for (int i = 0; i < 10; ++i)
    AddUInt8(rom, "Power2_Value_" + ROMIdx(i), 752 + i, 1, 30, 4);
  AddUInt8(rom, "DAC2_Points_Count", 762, 1, 7, 4);
  for (int c = 0; c < 10; ++c) {
    AddUInt8(rom, "DAC2_Ch_" + ROMIdx(c) + "_Step", 763 + 8 * c, 2, 20, 20);
    for (int v = 0; v < 7; ++v)
      AddUInt8(rom, "DAC2_Ch_" + ROMIdx(c) + "_Value_" + ROMIdx(v), 764 + 8 * c + v, 0, 250, 0);
  }
  // The maximum of 20 equals the number of Power_Ind_Value bytes at 844..863.
  AddUInt8(rom, "Power_Ind_Count", 843, 1, 20, 1);
  for (int i = 0; i < 20; ++i)
    AddUInt8(rom, "Power_Ind_Value_" + ROMIdx(i), 844 + i, 0, 255, 0);
  // The last 2.04 row; the 2.10 builder adds its extra addresses from 865, right after it.
  AddUInt8(rom, "Int_OP_Addr_Ext_En", 864, 0, 1, 1);
}

} // namespace qor
