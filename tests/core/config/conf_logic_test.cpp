// The configuration window's rules without the window: modes per flow, the version
// rule, the limit pairs, the derived addresses, the output example, the Information
// texts and the image that goes to the device.
#include "conf_logic.h"
#include "conf_opt_type.h"
#include "sensor_identity.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using TImage = std::array<std::uint8_t, ROM_MEM_SIZE>;

// Builds a full image for one layout version from that layout's defaults, then writes the header
// that marks the version.
TImage DefaultImage(const TROMVer& ver) {
  T_ROM_Module m;
  TImage img{};
  ROMFillDefaults(*m.RM_Layout(ver.FullVer), img);
  RM_Set_Header(img, ver);
  return img;
}

// Short names for the three UI modes keep the case table readable; each TConfUIModes holds three
// such modes.
constexpr auto R = CONF_UIMODE_RESET;
constexpr auto U = CONF_UIMODE_UPDATE;
constexpr auto I = CONF_UIMODE_IDLE;

TEST(ConfModes, FlowsSetTheModesThatDecideButtonsAndPages) {
  struct TCase {
    const char* Name;
    TConfUIModes Before;
    std::function<std::int32_t(TConfUIModes&)> Flow; // returns the device status or -1
    TConfUIModes After;
    std::int32_t Status;
    bool Buttons, Pages;
  };
  // image(check) feeds ConfModesForImageVersion a version check result (2 newest, 1 older, 0
  // unsupported, as the case names show) and returns -1 because no device is involved.
  auto image = [](std::int32_t check) {
    return [check](TConfUIModes& m) {
      ConfModesForImageVersion(m, check);
      return -1;
    };
  };
  // device() wraps ConfModesForDevice, whose return value is the device's configuration status.
  auto device = [](std::uint8_t dpv, std::uint8_t ver, std::uint8_t sub) {
    return [=](TConfUIModes& m) { return ConfModesForDevice(m, dpv, ver, sub); };
  };
  const std::vector<TCase> cases{
      {"show", {}, [](TConfUIModes&) { return -1; }, {R, R, R}, -1, false, false},
      // Opening keeps the device half as it was (a blank left from show, or idle).
      {"open newest", {R, R, R}, image(2), {U, R, U}, -1, true, true},
      {"open older", {I, I, I}, image(1), {U, I, R}, -1, true, false},
      {"open unsupported", {R, R, R}, image(0), {R, R, R}, -1, false, false},
      {"convert to newest", {I, R, R}, image(2), {U, R, U}, -1, true, true},
      {"read newest", {I, I, I}, device(0, 2, 0x10), {R, U, U}, CONFIG_VER_CURRENT, true, true},
      {"read older", {U, I, U}, device(0, 2, 0x04), {R, U, R}, CONFIG_VER_READ_ONLY, true, false},
      {"read unknown", {U, U, U}, device(0, 3, 0), {R, R, R}, CONFIG_VER_REFUSED, false, false},
      {"protocol 4 whatever the layout",
       {},
       device(4, 9, 9),
       {R, U, U},
       CONFIG_VER_CURRENT,
       true,
       true},
  };
  // Opening an image keeps the second mode and sets the other two, while reading a device resets
  // the first. In these cases buttons are enabled exactly when some mode is not reset, and pages
  // exactly when the third mode is update.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConfUIModes m = c.Before;
    EXPECT_EQ(c.Flow(m), c.Status);
    EXPECT_EQ(m, c.After);
    EXPECT_EQ(ConfFileButtonsEnabled(m), c.Buttons);
    EXPECT_EQ(ConfPagesEnabled(m), c.Pages);
  }
}

// Reading a device must report the same status as ConfigVerStatus for every protocol and version
// pair tried.
TEST(ConfModes, DeviceRuleIsTheSharedOne) {
  for (std::uint8_t dpv : {0, 3, 4})
    for (auto [ver, sub] : {std::pair<std::uint8_t, std::uint8_t>{2, 0x10}, {2, 4}, {1, 0}}) {
      TConfUIModes m;
      EXPECT_EQ(ConfModesForDevice(m, dpv, ver, sub), ConfigVerStatus(dpv, ver, sub));
    }
}

// The fixture holds one ROM module; Load replaces its memory with a fresh default image, so each
// case starts from the defaults.
class ConfImage : public ::testing::Test {
protected:
  void Load(const TROMVer& ver) { Rom.RM_Load_To_ROMMem(DefaultImage(ver)); }
  T_ROM_Module Rom;
};

// Each pair errs alone when its first value reaches the second, whatever its type.
TEST_F(ConfImage, EachLimitPairIsCheckedOnItsOwn) {
  Load(ROM_VER_0210);
  ASSERT_TRUE(ConfPairsInOrder(ConfCheckPairs(Rom)));
  // For each pair, a fresh image gets its first value set equal to the second, and only that
  // pair's flag may turn false.
  for (std::size_t i = 0; i < ConfLimitPairs.size(); ++i) {
    const TConfLimitPair& p = ConfLimitPairs[i];
    SCOPED_TRACE(p.First);
    Load(ROM_VER_0210);
    // Equal is already an error.
    std::uint16_t u = 0;
    // When the second value cannot be read as UInt16, the pair is handled as floats instead.
    if (Rom.RM_Get_UInt16_Value(p.Second, u)) {
      ASSERT_TRUE(Rom.RM_Set_UInt16_Value(p.First, u));
    } else {
      float f = 0;
      ASSERT_TRUE(Rom.RM_Get_Float_Value(p.Second, f));
      ASSERT_TRUE(Rom.RM_Set_Float_Value(p.First, f));
    }
    const auto pairs = ConfCheckPairs(Rom);
    // pairs[j] is true while pair j is in order, so only index i may be false.
    for (std::size_t j = 0; j < pairs.size(); ++j)
      EXPECT_EQ(pairs[j], j != i) << j;
    EXPECT_FALSE(ConfPairsInOrder(pairs));
  }
}

TEST_F(ConfImage, DistanceMinAboveMaxErrs) {
  Load(ROM_VER_0210);
  // Calc_Dist_Min and Calc_Dist_Max form pair 0; moving the minimum to 499.5, just below the
  // maximum of 500, clears the error.
  ASSERT_TRUE(Rom.RM_Set_Float_Value("Calc_Dist_Max", 500));
  ASSERT_TRUE(Rom.RM_Set_Float_Value("Calc_Dist_Min", 600));
  EXPECT_FALSE(ConfCheckPairs(Rom)[0]);
  ASSERT_TRUE(Rom.RM_Set_Float_Value("Calc_Dist_Min", 499.5f));
  EXPECT_TRUE(ConfCheckPairs(Rom)[0]);
}

TEST_F(ConfImage, ExtendedAddressesFollowTheInterfaceAddress) {
  struct TCase {
    std::uint8_t A;
    std::array<std::uint8_t, 5> Ext; // unchanged from the preset 7s when off
    std::uint8_t En;
  };
  // Here the five addresses start at 251 - 5*A, so A = 10 gives 201 to 205. At A = 42 the feature
  // is switched off instead, and the preset 7s stay.
  const std::vector<TCase> cases{
      {1, {246, 247, 248, 249, 250}, 1},
      {10, {201, 202, 203, 204, 205}, 1},
      {41, {46, 47, 48, 49, 50}, 1},
      {42, {7, 7, 7, 7, 7}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.A));
    Load(ROM_VER_0210);
    ASSERT_TRUE(Rom.RM_Set_UInt8_Value("Int_OP_Address", c.A));
    ASSERT_TRUE(Rom.RM_Set_UInt8_Value("Int_OP_Addr_Ext_En", 1));
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(Rom.RM_Set_UInt8_Value("Int_OP_Addr_Ext_00" + std::to_string(i), 7));
    ConfUpdateExtAddresses(Rom);
    for (int i = 0; i < 5; ++i) {
      std::uint8_t v = 0;
      ASSERT_TRUE(Rom.RM_Get_UInt8_Value("Int_OP_Addr_Ext_00" + std::to_string(i), v));
      EXPECT_EQ(v, c.Ext[static_cast<std::size_t>(i)]) << i;
    }
    std::uint8_t en = 9;
    ASSERT_TRUE(Rom.RM_Get_UInt8_Value("Int_OP_Addr_Ext_En", en));
    EXPECT_EQ(en, c.En);
  }
}

TEST_F(ConfImage, ExtendedAddressesLeaveAnOlderImageAlone) {
  // ROM_VER_0204 is an older layout, and the update must leave every byte of it unchanged.
  Load(ROM_VER_0204);
  TImage before{};
  Rom.RM_Load_From_ROMMem(before);
  ConfUpdateExtAddresses(Rom);
  TImage after{};
  Rom.RM_Load_From_ROMMem(after);
  EXPECT_EQ(before, after);
}

// What goes to the device carries the checksum of what it holds, not of the last load.
TEST_F(ConfImage, ImageForDeviceCarriesTheChecksumOfItsContent) {
  Load(ROM_VER_0210);
  ASSERT_TRUE(Rom.RM_Set_Float_Value("Calc_Dist_Min", 123));
  TImage raw{};
  Rom.RM_Load_From_ROMMem(raw);
  // After the edit the stored CRC is stale, which is the starting point this test needs.
  ASSERT_NE(RM_Stored_CRC(raw), RM_Image_CRC(raw));
  TImage page{};
  ConfImageForDevice(Rom, page);
  EXPECT_EQ(RM_Stored_CRC(page), RM_Image_CRC(page));
  // Only the checksum may differ: every byte before ROM_CRC_ADDR must match the memory as it was.
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + ROM_CRC_ADDR, page.begin()));
  T_ROM_Module check;
  // A fresh module must accept the page as a loadable image.
  EXPECT_TRUE(check.RM_Load_ROM_From_Bytes(page, "page.data"));
}

// Any parameter reads as a number; a write takes the low bits of an integer and the
// layout clamps what is out of range.
TEST_F(ConfImage, ParametersReadAndWriteAsNumbers) {
  Load(ROM_VER_0210);
  struct TCase {
    const char* Name;
    double Write;
    double Read;
  };
  const std::vector<TCase> cases{
      {"Calc_Dist_Min", 30.4, 30.4f},   // Float32 as single precision
      {"Int_OP_Address", 256 + 10, 10}, // UInt8: low byte
      {"Int_IO_FM_Min", 65536 + 700, 700},
      {"Int_MB_Address", 250, 246}, // clamped by the layout
  };
  // 266 written to a UInt8 keeps the low byte 10, and 250 written to Int_MB_Address reads back as
  // 246, the layout's upper limit.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(ConfWriteParam(Rom, c.Name, c.Write));
    const auto r = ConfReadParam(Rom, c.Name);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Value, c.Read);
  }
  EXPECT_FALSE(ConfReadParam(Rom, "No_Such_Param"));
  EXPECT_FALSE(ConfWriteParam(Rom, "No_Such_Param", 1));
  const auto rec = ConfReadParam(Rom, "Calc_Dist_Min");
  // The record also carries the type and range; Calc_Dist_Min ranges from 15 to 5000.
  EXPECT_EQ(rec->Type, ROM_PARAM_TYPE_FLOAT32);
  EXPECT_EQ(rec->Min, 15);
  EXPECT_EQ(rec->Max, 5000);
}

TEST(ConfExample, OutputByConversionType) {
  struct TCase {
    std::int32_t C;
    float Min, Max;
    std::optional<double> Out;
  };
  // x = 100, K0 = 10, K1 = 2.
  const std::vector<TCase> cases{
      {0, 0, 500, 100}, {1, 0, 500, 210}, {2, 0, 500, 20}, {3, 0, 500, 42},
      {2, 50, 50, 0},   {3, 50, 50, 0},   {3, 60, 50, 0},  {4, 0, 500, std::nullopt},
  };
  // With x = 100, K0 = 10 and K1 = 2, type 0 gives x, type 1 gives K0 + K1*x = 210, and types 2
  // and 3 give 20 and 42. Equal or reversed limits give 0, and type 4 has no output.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.C);
    const auto out = ConfExampleOutput(c.C, 100, 10, 2, c.Min, c.Max);
    ASSERT_EQ(out.has_value(), c.Out.has_value());
    if (out) {
      EXPECT_DOUBLE_EQ(*out, *c.Out);
    }
  }
}

TEST(ConfValues, RoundingAndBaudRates) {
  // Halfway values round to even, so 2.5 gives 2 and 3.5 gives 4; values beyond int32 saturate at
  // its maximum.
  EXPECT_EQ(ConfRoundToInt(30.4f), 30);
  EXPECT_EQ(ConfRoundToInt(2.5f), 2);
  EXPECT_EQ(ConfRoundToInt(3.5f), 4);
  EXPECT_EQ(ConfRoundToInt(-3.6f), -4);
  EXPECT_EQ(ConfRoundToInt(1e12f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ConfBaudRateIndex(100), 0u);
  EXPECT_EQ(ConfBaudRateIndex(192), 4u);
  EXPECT_EQ(ConfBaudRateIndex(1152), 7u);
  EXPECT_STREQ(ConfBaudRates[ConfBaudRateIndex(100)].Shown, "1200");
  EXPECT_EQ(ConfBaudRates[0].Stored, 12);
}

TEST(ConfInfo, DeviceLines) {
  T_RAM_Control control;
  control.Main_ID = {1, 1, 0x4D, 0x02, 0x1A};
  control.Config_ID = {1, 1, 0, 2, 0x10};
  T_RAM_Ext ext;
  const std::string sn = "QOR-000123";
  std::copy(sn.begin(), sn.end(), ext.Dev_SN.begin());
  ext.Dev_SN[12] = 'X'; // after the zero that ends the number
  ext.FW_Cnt = 5;
  ext.FW_Time = 1767225600 + 3600 + 2 * 60 + 3; // 01.01.2026 01:02:03 UTC
  const TConfDeviceInfo en = ConfDeviceInfoText(control, ext, 0);
  EXPECT_EQ(en.SerialNumber, "Serial number: QOR-000123");
  EXPECT_EQ(en.Firmware, "Firmware: version 02.1A, counter 5, time 01.01.2026 01:02:03");
  EXPECT_EQ(en.Config, "Configuration: -");
  // The version digits are the last two ID bytes in hex, so Config_ID {..., 2, 0x10} shows 02.10,
  // just as Main_ID ends 0x02, 0x1A and shows 02.1A.
  control.Config_ID[2] = 0x43;
  EXPECT_EQ(ConfDeviceInfoText(control, ext, 1).Config,
            "Конфигурация: версия 02.10, счетчик 0, время -");
  ext.Dev_SN[0] = 0;
  // A serial number that starts with a zero byte gives no serial line at all, whereas the blank
  // text shows a dash.
  EXPECT_FALSE(ConfDeviceInfoText(control, ext, 0).SerialNumber);
  const TConfDeviceInfo blank = ConfDeviceInfoBlank(0);
  EXPECT_EQ(blank.SerialNumber, "Serial number: -");
  EXPECT_EQ(blank.Firmware, "Firmware: -");
}

TEST(ConfInfo, FileLines) {
  T_ROM_Module rom;
  // A module with nothing loaded has no file lines.
  EXPECT_FALSE(ConfFileInfoText(rom, 0));
  const TImage img = DefaultImage(ROM_VER_0210);
  ASSERT_TRUE(rom.RM_Load_ROM_From_Bytes(img, "/some/folder/tank.data"));
  const auto lines = ConfFileInfoText(rom, 0);
  ASSERT_TRUE(lines);
  // Only the file name is shown, without the folder from the load path.
  EXPECT_EQ((*lines)[0], "File name: tank.data");
  EXPECT_EQ((*lines)[1], "Configuration version: 02.10");
  EXPECT_EQ((*lines)[2], "CRC: " + RM_CRC_Str(img[ROM_CRC_ADDR], img[ROM_CRC_ADDR + 1]));
  EXPECT_EQ(ConfFileInfoBlank(1)[0], "Имя файла: -");
}

// Which groups and rows the pages show for each mode; an unknown value changes nothing.
TEST(ConfLogic, PageVisibilityByMode) {
  // Unknown mode values give nullopt rather than a default, so the caller can leave the page as it
  // is.
  EXPECT_EQ(ConfSpeedLiquidListShown(0), true);
  EXPECT_EQ(ConfSpeedLiquidListShown(1), false);
  EXPECT_EQ(ConfSpeedLiquidListShown(2), false);
  EXPECT_EQ(ConfSpeedLiquidListShown(3), std::nullopt);
  EXPECT_EQ(ConfSpeedLiquidListShown(-1), std::nullopt);
  EXPECT_STREQ(ConfDistMaxLabelId(0), "STR_PCG_PG_MEAS_DISTMAX_LB");
  EXPECT_STREQ(ConfDistMaxLabelId(1), "STR_PCG_PG_MEAS_TANKTYPE_DISTMAX_LB");
  EXPECT_EQ(ConfDistMaxLabelId(2), nullptr);
  for (int m : {-1, 0, 1, 2, 3})
    EXPECT_EQ(ConfVolDataEnabled(m), m == 1 || m == 2) << m;

  // ConfDataFields(n) reads n as two flags, bit 0 for the first field and bit 1 for the second, so
  // 3 shows both.
  EXPECT_EQ(ConfDataFields(0), (TConfDataFields{false, false}));
  EXPECT_EQ(ConfDataFields(1), (TConfDataFields{true, false}));
  EXPECT_EQ(ConfDataFields(2), (TConfDataFields{false, true}));
  EXPECT_EQ(ConfDataFields(3), (TConfDataFields{true, true}));
  EXPECT_EQ(ConfDataFields(4), std::nullopt);

  // none marks a row whose visibility the mode leaves unchanged; an unknown Io value such as 7
  // leaves the last four groups alone.
  const std::optional<bool> none;
  const struct {
    int Mode, Io;
    std::optional<TConfIntGroups> Groups;
  } cases[] = {
      {0, 1, TConfIntGroups{}},
      {1, 2, TConfIntGroups{true, false, true, false, none, false, none, false}},
      {2, 1, TConfIntGroups{false, true, true, false, true, true, false, false}},
      {2, 2, TConfIntGroups{false, true, true, false, false, false, true, true}},
      {2, 0, TConfIntGroups{false, true, true, false, false, false, false, false}},
      {2, 7, TConfIntGroups{false, true, true, false, none, none, none, none}},
      {3, 2, TConfIntGroups{false, false, false, true, none, none, none, none}},
      {4, 1, std::nullopt},
      {-1, 1, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConfIntGroups(c.Mode, c.Io), c.Groups) << c.Mode << " " << c.Io;
}

} // namespace
} // namespace qor
