// The configuration window's service functions: the compare list of two images with the
// page, caption and unit of each difference, the fields off their default, and the steps
// of a write with its options.
#include "conf_logic.h"
#include "conf_service.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using TImage = std::array<std::uint8_t, ROM_MEM_SIZE>;

// Builds a whole image of layout ver from nothing: the module only looks up the layout for
// ver.FullVer, and the defaults and the header go into the zeroed local array.
TImage DefaultImage(const TROMVer& ver) {
  T_ROM_Module m;
  TImage img{};
  ROMFillDefaults(*m.RM_Layout(ver.FullVer), img);
  // The version is written into the header as well as choosing the layout, so the image and its
  // header name the same layout.
  RM_Set_Header(img, ver);
  return img;
}

// An image of the newest layout with some parameters changed.
TImage Edited(std::initializer_list<std::pair<const char*, double>> values,
              const TROMVer& ver = ROM_VER_0210) {
  T_ROM_Module m;
  // Loads the newest factory image, so any parameter not listed keeps its default.
  m.RM_Load_To_ROMMem(DefaultImage(ver));
  // Writes run in list order, so a name given twice ends with its last value; the streamed name
  // shows which write failed.
  for (auto [name, v] : values)
    EXPECT_TRUE(ConfWriteParam(m, name, v)) << name;
  TImage img{};
  // The result is the image the module produces for the device, not its raw memory, so the
  // comparisons see what would be written.
  ConfImageForDevice(m, img);
  return img;
}

// Each case gives the two images and the exact rows expected, in order, with values as text.
TEST(ConfCompare, ListsEachDifferenceWithItsPageCaptionUnitAndBothValues) {
  struct TCase {
    const char* Name;
    TImage Mine, Other;
    std::vector<TConfDiffRow> Rows;
  };
  const TImage def = DefaultImage(ROM_VER_0210);
  // Rows follow the layout's order, not the order of the edits: Out_Data_Max (0.1 against 500)
  // comes before Int_MB_Address (7 against 1) although it was set second. Values print without
  // padding ("40", "30.5"), and a characteristic point gets page None with an empty caption and
  // unit.
  const std::vector<TCase> cases{
      {"same", def, def, {}},
      {"a distance on the measurement page",
       Edited({{"Calc_Dist_Min", 40}}),
       Edited({{"Calc_Dist_Min", 30.5}}),
       {{"Calc_Dist_Min", TConfPage::Meas, "STR_PCG_PG_MEAS_DISTMIN_LB",
         "STR_PCG_UNITS_DISTANCE_MM", "40", "30.5"}}},
      {"two pages, in the layout's order; a value without unit",
       Edited({{"Int_MB_Address", 7}, {"Out_Data_Max", 0.1}}),
       def,
       {{"Out_Data_Max", TConfPage::Data, "STR_PCG_PG_DATA_MAX_LB", "", "0.1", "500"},
        {"Int_MB_Address", TConfPage::Int, "STR_PCG_PG_INT_MB_ADR_LB", "", "7", "1"}}},
      {"a characteristic point: no page field",
       Edited({{"Calc_Vol_Table_003_Y", 12}}),
       def,
       {{"Calc_Vol_Table_003_Y", TConfPage::None, "", "", "12", "0"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TConfCompareResult r = ConfCompareImages(c.Mine, c.Other);
    EXPECT_EQ(r.Error, "");
    // ASSERT rather than EXPECT, so a shorter expected list is never indexed past its end.
    ASSERT_EQ(r.Rows.size(), c.Rows.size());
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
      const TConfDiffRow &got = r.Rows[i], &want = c.Rows[i];
      EXPECT_EQ(got.Name, want.Name);
      EXPECT_EQ(got.Page, want.Page);
      EXPECT_EQ(got.CaptionId, want.CaptionId);
      EXPECT_EQ(got.UnitId, want.UnitId);
      EXPECT_EQ(got.Mine, want.Mine);
      EXPECT_EQ(got.Other, want.Other);
    }
  }
}

TEST(ConfCompare, AnOlderLayoutIsConvertedAndAnUnsupportedImageIsAnError) {
  // A default image of the older layout converts to the newest one's values: only
  // what the conversion cannot know differs, never the layout itself.
  const TConfCompareResult older =
      ConfCompareImages(DefaultImage(ROM_VER_0210), DefaultImage(ROM_VER_0204));
  EXPECT_EQ(older.Error, "");
  // Rows may remain, but each must be a name with no page view, so no field shown on a page
  // changes in the conversion.
  for (const TConfDiffRow& r : older.Rows)
    EXPECT_EQ(ConfFindParamView(r.Name), nullptr) << r.Name;

  TImage junk{};
  // An image of 0xFF bytes has no supported layout.
  junk.fill(0xFF);
  const TConfCompareResult bad = ConfCompareImages(DefaultImage(ROM_VER_0210), junk);
  EXPECT_NE(bad.Error, "");
  EXPECT_TRUE(bad.Rows.empty());
  // Either side being unsupported is an error, and an error comes with no rows.
  EXPECT_NE(ConfCompareImages(junk, DefaultImage(ROM_VER_0210)).Error, "");
}

// Only parameters with a page view are marked, each with its default as text: Calc_Dist_Max at
// 4000 is marked "500", Int_AO_Volt_Max at 4.5 is marked "5", and the table point is not marked. A
// combo is compared by its index (Int_Mode 3 against "1").
TEST(ConfDefaults, MarksThePageFieldsOffTheirDefaultWithTheDefault) {
  struct TCase {
    const char* Name;
    TImage Image;
    std::vector<std::pair<std::string, std::string>> Marks;
  };
  const std::vector<TCase> cases{
      {"factory image", DefaultImage(ROM_VER_0210), {}},
      {"changed fields; a characteristic point is no field",
       Edited({{"Calc_Dist_Max", 4000}, {"Int_AO_Volt_Max", 4.5}, {"Calc_Vol_Table_000_X", 3}}),
       {{"Calc_Dist_Max", "500"}, {"Int_AO_Volt_Max", "5"}}},
      {"a value set back to its default is no longer marked",
       Edited({{"Int_IO_FM_Min", 600}, {"Int_IO_FM_Min", 500}}),
       {}},
      {"a combo's index", Edited({{"Int_Mode", 3}}), {{"Int_Mode", "1"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh module for each case, so no image carries over between cases.
    T_ROM_Module m;
    m.RM_Load_To_ROMMem(c.Image);
    std::vector<std::pair<std::string, std::string>> got;
    for (const TConfNonDefault& d : ConfNonDefaultParams(m))
      got.emplace_back(d.Name, d.Default);
    // The vectors are compared whole, so the order of the marks is part of what is expected.
    EXPECT_EQ(got, c.Marks);
  }
  // A module with no image loaded gives an empty list, not a failure.
  EXPECT_TRUE(ConfNonDefaultParams(T_ROM_Module{}).empty()); // no image: nothing marked
}

TEST(ConfParamViews, EveryViewIsAParameterOfTheNewestLayoutWithACaption) {
  T_ROM_Module m;
  m.RM_Load_To_ROMMem(DefaultImage(ROM_VER_0210));
  for (const TConfParamView& v : ConfParamViews()) {
    SCOPED_TRACE(v.Name);
    // Each view's name must be readable in a default image of layout 0210.
    EXPECT_TRUE(ConfReadParam(m, v.Name));
    EXPECT_NE(std::string(v.CaptionId), "");
    EXPECT_NE(v.Page, TConfPage::None);
    // The lookup must return the address of this very entry, so names are unique among the views.
    EXPECT_EQ(ConfFindParamView(v.Name), &v);
  }
  EXPECT_EQ(ConfFindParamView("Calc_Vol_Table_000_X"), nullptr);
}

// The steps are walked from ConfWriteFirstStep through ConfWriteNextStep until Done: Backup adds
// Backup and SaveBackup before Write, and Verify adds Verify after it.
TEST(ConfWriteSteps, TheOptionsAddTheirStepsAroundTheWrite) {
  using S = TConfWriteStep;
  struct TCase {
    TConfWriteOptions Options;
    std::vector<S> Steps;
  };
  const TCase cases[] = {
      {{false, false}, {S::Write}},
      {{true, false}, {S::Backup, S::SaveBackup, S::Write}},
      {{false, true}, {S::Write, S::Verify}},
      {{true, true}, {S::Backup, S::SaveBackup, S::Write, S::Verify}},
  };
  for (const TCase& c : cases) {
    // Prints the two options as digits, so "10" is backup without verify.
    SCOPED_TRACE(testing::Message() << c.Options.Backup << c.Options.Verify);
    std::vector<S> steps;
    for (S s = ConfWriteFirstStep(c.Options); s != S::Done; s = ConfWriteNextStep(s, c.Options))
      steps.push_back(s);
    EXPECT_EQ(steps, c.Steps);
  }
  // What a failure says: the write alone keeps the module's own report.
  EXPECT_STREQ(ConfWriteFailureTextId(S::Write, false), "");
  // Once a backup was taken, a failed write has its own text instead of the module's report.
  EXPECT_STREQ(ConfWriteFailureTextId(S::Write, true), "STR_SAFE_WRITE_FAILED_BACKUP_MS");
  EXPECT_STREQ(ConfWriteFailureTextId(S::Backup, false), "STR_SAFE_BACKUP_READ_FAILED_MS");
  EXPECT_STREQ(ConfWriteFailureTextId(S::SaveBackup, false), "STR_SAFE_BACKUP_SAVE_FAILED_MS");
  EXPECT_STREQ(ConfWriteFailureTextId(S::Verify, true), "STR_SAFE_VERIFY_READ_FAILED_MS");
  // A write that failed after its store went out never says "not stored".
  for (const bool backup : {false, true}) {
    // The third argument overrides the backup flag: Maybe and Acknowledged give the same texts
    // whether or not a backup was taken.
    EXPECT_STREQ(ConfWriteFailureTextId(S::Write, backup, TConfStored::Maybe),
                 "STR_SAFE_STORE_UNCONFIRMED_MS");
    EXPECT_STREQ(ConfWriteFailureTextId(S::Write, backup, TConfStored::Acknowledged),
                 "STR_SAFE_STORE_ACKNOWLEDGED_MS");
  }
}

} // namespace
} // namespace qor
