// The reference echo's file: what is saved loads back the same, and a damaged, cut or
// foreign file is refused with the line where it goes wrong, in both languages, leaving
// the reference that was loaded before.
#include "osc_reference_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace qor {
namespace {

TOscReference Sample() {
  TOscReference ref;
  ref.Envelope = {512, -3, 498};
  ref.Ctr = {.Power = 3, .Period = 10, .Offset = 400};
  return ref;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(OscReferenceFile, SavesAndLoadsTheSame) {
  test::TTempDir dir;
  const auto path = dir.Path() / "tank7.qref";
  ASSERT_TRUE(SaveOscReference(path, Sample()).Ok());
  TOscReference back;
  ASSERT_TRUE(LoadOscReference(path, back).Ok());
  EXPECT_EQ(back, Sample());
  EXPECT_TRUE(OscReferenceText(Sample()).starts_with("QOR echo reference 1\nperiod_us 10\n"));
  // Nothing to save, and a folder that does not exist: refused, no file left behind.
  EXPECT_EQ(SaveOscReference(dir.Path() / "empty.qref", {}).Fault, orff_Empty);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "empty.qref"));
  const TOscRefError e = SaveOscReference(dir.Path() / "missing" / "a.qref", Sample());
  EXPECT_EQ(e.Fault, orff_Write);
  EXPECT_FALSE(OscRefErrorText(e, 0).empty());
}

TEST(OscReferenceFile, RefusesDamageNamingTheLine) {
  const std::string good = OscReferenceText(Sample());
  // Lines: 1 signature, 2-5 fields, 6-8 samples, 9 checksum.
  struct TCase {
    const char* Name;
    std::string Text;
    TOscRefFault Fault;
    std::uint32_t Line;
    const char* English;
  } cases[] = {
      {"empty", "", orff_NotRef, 1, "not a QOR echo reference: no signature on line 1"},
      {"other file", "[Settings]\n", orff_NotRef, 1, nullptr},
      {"version", Replace(good, "reference 1", "reference 2"), orff_Version, 1,
       "reference format version 2 (line 1); this program reads version 1"},
      {"field", Replace(good, "samples 3", "sample 3"), orff_Field, 5,
       "damaged at line 5: \"samples\" expected"},
      {"value", Replace(good, "period_us 10", "period_us 1O"), orff_Value, 2,
       "damaged at line 2: the value of \"period_us\" is no number or out of range"},
      {"range", Replace(good, "period_us 10", "period_us 0"), orff_Value, 2, nullptr},
      {"too many samples", Replace(good, "samples 3", "samples 1001"), orff_Value, 5, nullptr},
      {"sample", Replace(good, "\n-3\n", "\n-x\n"), orff_Value, 7, nullptr},
      {"cut", good.substr(0, good.find("498")), orff_Short, 7,
       "truncated: the file ends at line 7 after 2 of 3 samples"},
      {"changed sample", Replace(good, "498", "499"), orff_Crc, 9,
       "damaged at line 9: the checksum is missing or does not match"},
      {"no checksum", good.substr(0, good.find("crc16")), orff_Crc, 9, nullptr},
      {"trailing", good + "512\n", orff_Trailing, 10, nullptr},
      {"cut in the fields", good.substr(0, good.find("amplification")), orff_Field, 4, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOscReference ref = Sample();
    ref.Envelope.push_back(7); // what was loaded before stays
    const TOscReference before = ref;
    const TOscRefError e = ParseOscReference(c.Text, ref);
    EXPECT_EQ(e.Fault, c.Fault);
    EXPECT_EQ(e.Line, c.Line);
    EXPECT_EQ(ref, before);
    if (c.English) {
      EXPECT_EQ(OscRefErrorText(e, 0), c.English);
    }
    EXPECT_NE(OscRefErrorText(e, 1), OscRefErrorText(e, 0));
  }
  // A file that is not there, and one far too large to be a reference.
  test::TTempDir dir;
  TOscReference ref;
  EXPECT_EQ(LoadOscReference(dir.Path() / "none.qref", ref).Fault, orff_Open);
  {
    std::ofstream big(dir.Path() / "big.qref", std::ios::binary);
    big << std::string(100000, 'x');
  }
  EXPECT_EQ(LoadOscReference(dir.Path() / "big.qref", ref).Fault, orff_NotRef);
}

} // namespace
} // namespace qor
