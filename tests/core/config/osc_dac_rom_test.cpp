// The oscilloscope window's parameters in the image: DAC characteristics read and
// written by name, counts that would run past the records, and the accelerometer
// calibration.
#include "dac_panel_logic.h"
#include "osc_dac_rom.h"

#include <gtest/gtest.h>

#include <array>

namespace qor {
namespace {

// The fixture holds one module that has no image until Load is called.
class OscDACROM : public ::testing::Test {
protected:
  void Load(const TROMVer& ver) {
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    ROMFillDefaults(*Rom.RM_Layout(ver.FullVer), img);
    RM_Set_Header(img, ver);
    Rom.RM_Load_To_ROMMem(img);
    // A failed ASSERT here only returns from Load; the test body still runs afterward.
    ASSERT_TRUE(Rom.DataFlag());
  }
  T_ROM_Module Rom;
};

TEST_F(OscDACROM, NamesCarryThreeDigits) {
  // The index is padded to three digits, and the optional third argument is appended after it.
  EXPECT_EQ(DACParamName("Power1_Value_", 7), "Power1_Value_007");
  EXPECT_EQ(DACParamName("DAC1_Ch_", 3, "_Step"), "DAC1_Ch_003_Step");
}

TEST_F(OscDACROM, WrittenCharacteristicsReadBack) {
  Load(ROM_VER_0210);
  TOscPowerDACData d = DACDefaultData();
  d.OscDAC[0].Cur.LowLevel = 700;
  d.OscDAC[0].Cur.Data_X[4].Points_X[2] = 123;
  d.OscDAC[1].Cur.PointsCount = 6;
  d.OscDAC[1].Cur.Data_X[8].Points_X[5] = 250;
  d.OscDAC[1].PowerList.Items[2] = 30;
  d.PowerInd.Count = 3;
  d.PowerInd.Value[2] = 0x24;
  // Set only to show that the mode does not come back.
  d.DAC_Mode = 9;
  ASSERT_TRUE(DACWriteToROM(Rom, d));

  TOscPowerDACData back;
  ASSERT_TRUE(DACReadFromROM(Rom, back));
  for (int ch = 0; ch < 2; ++ch) {
    // The written Cur values are checked against the read Old values; read-back fills Old and Cur
    // alike.
    TDACPData want = d.OscDAC[ch].Cur;
    EXPECT_EQ(back.OscDAC[ch].Old.LowLevel, want.LowLevel);
    EXPECT_EQ(back.OscDAC[ch].Old.PointsCount, want.PointsCount);
    EXPECT_EQ(back.OscDAC[ch].Old.CharactCount, want.CharactCount);
    // Only the counted characteristics and points are compared; entries beyond the counts are not
    // checked.
    for (int c = 0; c < want.CharactCount; ++c)
      for (int m = 0; m < want.PointsCount; ++m)
        EXPECT_EQ(back.OscDAC[ch].Old.Data_X[c].Points_X[m], want.Data_X[c].Points_X[m]);
    EXPECT_EQ(back.OscDAC[ch].Old, back.OscDAC[ch].Cur);
    EXPECT_EQ(back.OscDAC[ch].PowerList, d.OscDAC[ch].PowerList);
  }
  EXPECT_EQ(back.PowerInd, d.PowerInd);
  EXPECT_EQ(back.DAC_Mode, 0); // the mode is not written
  std::uint8_t v = 0;
  // Characteristic 4, point 2 of the first channel is stored under DAC1_Ch_004_Value_002, so the
  // indexes map straight into the names.
  ASSERT_TRUE(Rom.RM_Get_UInt8_Value("DAC1_Ch_004_Value_002", v));
  EXPECT_EQ(v, 123);
}

// An image whose counts exceed the records (damaged, or written by other means) is read
// within the records.
TEST_F(OscDACROM, CountsBeyondTheRecordsAreCut) {
  Load(ROM_VER_0210);
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  // Copies the loaded image out so that single bytes can be changed.
  Rom.RM_Load_From_ROMMem(img);
  // Power1_Count, DAC2_Points_Count and Power_Ind_Count at their offsets.
  for (const std::int32_t addr : {659, 762, 843})
    img[static_cast<std::size_t>(addr)] = 0xFF;
  // The header is written again after the bytes have been changed.
  RM_Set_Header(img, ROM_VER_0210);
  Rom.RM_Load_To_ROMMem(img);
  TOscPowerDACData d;
  ASSERT_TRUE(DACReadFromROM(Rom, d));
  // Each count of 0xFF must come back cut to its maximum.
  EXPECT_EQ(d.OscDAC[0].PowerList.Count, DACCharactMax);
  EXPECT_EQ(d.OscDAC[0].Old.CharactCount, DACCharactMax);
  EXPECT_EQ(d.OscDAC[1].Old.PointsCount, DACPointsMax);
  EXPECT_EQ(d.PowerInd.Count, PowerIndMax);
}

TEST_F(OscDACROM, NothingWithoutAnImage) {
  TOscPowerDACData d = DACDefaultData();
  const TOscPowerDACData before = d;
  EXPECT_FALSE(DACReadFromROM(Rom, d));
  // A failed read must leave the caller's data as it was.
  EXPECT_EQ(d, before);
  EXPECT_FALSE(DACWriteToROM(Rom, d));
  TCalibData f, u;
  EXPECT_FALSE(CalibReadFromROM(Rom, f, u));
}

TEST_F(OscDACROM, CalibrationOfLayout210Only) {
  Load(ROM_VER_0210);
  ASSERT_TRUE(Rom.RM_Set_Float_Value("AS_FAngle_Y0", 0.25f));
  ASSERT_TRUE(Rom.RM_Set_Float_Value("AS_UAngle_D0", -0.5f));
  TCalibData f, u;
  ASSERT_TRUE(CalibReadFromROM(Rom, f, u));
  // 0.25 and -0.5 are exact in single precision, so the float-to-double read can be compared with
  // EXPECT_EQ.
  EXPECT_EQ(f.Angle_Zero_Y, 0.25);
  EXPECT_EQ(u.Angle_Direction, -0.5);
  T_ROM_Module old;
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  ROMFillDefaults(*old.RM_Layout(ROM_VER_0204.FullVer), img);
  RM_Set_Header(img, ROM_VER_0204);
  old.RM_Load_To_ROMMem(img);
  // The same read on a layout 0204 image fails.
  EXPECT_FALSE(CalibReadFromROM(old, f, u));
}

} // namespace
} // namespace qor
