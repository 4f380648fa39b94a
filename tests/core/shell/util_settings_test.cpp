// The settings store over the settings file: first start, round trip, the edge cases
// of the stored values, and what becomes of a file that is wrong, damaged or cannot
// be written.
#include "config_dir.h"
#include "temp_dir.h"
#include "util_settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// Splits text at LF into lines without their line ends. "a\nb\n" gives {"a","b"}, an empty text
// gives no lines, and a last line without an LF is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find('\n', pos);
    // When no LF is left, end is npos and end - pos is huge, so substr takes the rest of the text.
    lines.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos)
      break;
    pos = end + 1;
  }
  return lines;
}

// Returns the names of the value lines in file order. A line counts only if it starts with a
// quote, so key headers and @ lines are left out, and each name runs up to the next quote.
std::vector<std::string> ValueNames(const std::string& text) {
  std::vector<std::string> names;
  for (const auto& l : Lines(text))
    if (l.starts_with('"'))
      names.push_back(l.substr(1, l.find('"', 1) - 1));
  return names;
}

// File order is kept, so comparing two results checks order as well as content.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : Lines(text))
    if (l.starts_with(prefix))
      out.push_back(l);
  return out;
}

// The file with the line of one value replaced by `"name"=data`, or removed when data
// is empty.
std::string SetValueLine(const std::string& text, const std::string& name,
                         const std::string& data) {
  std::string out;
  bool found = false;
  for (const auto& l : Lines(text)) {
    // The exact quoted name must be followed by =, so GenCOMRS485 does not match the
    // GenCOMRS485DelayBefore line.
    if (l.starts_with("\"" + name + "\"=")) {
      found = true;
      if (!data.empty())
        out += "\"" + name + "\"=" + data + "\n";
      continue;
    }
    out += l + "\n";
  }
  // A name missing from the text fails the test instead of going unnoticed.
  EXPECT_TRUE(found) << name;
  return out;
}

// The stat result is not checked; if stat fails, st stays zeroed and 0 is returned. An unchanged
// inode shows that the file was not replaced by another file.
ino_t Inode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

// Returns the files in dir whose names contain tag anywhere. The tests use it to find copies named
// with a suffix after Utility.reg.
std::vector<fs::path> FilesTagged(const fs::path& dir, const std::string& tag) {
  std::vector<fs::path> out;
  for (const auto& p : test::FilesIn(dir))
    if (p.filename().string().find(tag) != std::string::npos)
      out.push_back(p);
  return out;
}

// The profile value suffixes in the order of the registry layout.
const std::vector<std::string> ProfSuffixes = {
    "Name",
    "GType",
    "LineColor",
    "Line2Color",
    "BackColor",
    "AxesColor",
    "GridColor",
    "PointerColor",
    "MarkerColor",
    "LineAverPoints",
    "LineWidth",
    "Line2Width",
    "Line2En",
    "PointerEn",
    "PointerWidth",
    "MarkerEn",
    "MarkerWidth",
    "IndFontSize",
    "YMin",
    "YMax",
    "AxisXDistEn",
    "AxisXDistOffset",
    "MeasIndTime",
    "MeasIndTemperature",
    "MeasIndDistance10s",
    "MeasIndDistance60s",
    "MeasIndQuality",
    "MeasIndFluctuation",
    "CtrOffset",
    "CtrPeriod",
    "CtrPower",
};

// Each test runs in its own temporary folder. Members are built in declaration order: Dir exists
// before Env points QOR_CONFIG_DIR at it, and File is taken from SettingsFilePath only after that.
class SettingsStore : public ::testing::Test {
protected:
  test::TTempDir Dir;
  test::TScopedEnv Env{"QOR_CONFIG_DIR", Dir.Path().c_str()};
  fs::path File = SettingsFilePath();

  // Loads into the empty folder so that the default file gets written, then returns that file's
  // text. The module itself is discarded.
  std::string FirstStart() {
    TUtilitySettingsModule m;
    m.LoadReg();
    return ReadText(File);
  }
};

TEST_F(SettingsStore, FirstStartWritesEveryDefaultInTableOrder) {
  TUtilitySettingsModule m;
  EXPECT_EQ(m.FUtilStn, TUtilSettings{}); // empty until loaded
  EXPECT_EQ(m.FOscStn, TOscSettings{});
  m.LoadReg();
  // A first start is not treated as a problem, so no warning is set.
  EXPECT_TRUE(m.LoadWarning().Empty());
  const std::string text = ReadText(File);
  ASSERT_TRUE(text.starts_with("REGEDIT4\n"));

  const auto names = ValueNames(text);
  // The count is 17 general values, OscProfCount and OscProfIndex, 31 values for each of the 5
  // profiles, and 13 at the end: 187 in all.
  ASSERT_EQ(names.size(), 17u + 2u + 5u * 31u + 13u);
  const std::vector<std::string> gen = {"GenLang",
                                        "GenLeft",
                                        "GenTop",
                                        "GenCOMPort",
                                        "GenCOMBaudrate",
                                        "GenMBAddress",
                                        "OscFormWidth",
                                        "OscFormHeight",
                                        "GenCOMEcho",
                                        "GenCOMRS485",
                                        "GenCOMRS485DelayBefore",
                                        "GenCOMRS485DelayAfter",
                                        "GenCOMPace",
                                        "ConfBackupEn",
                                        "ConfVerifyEn",
                                        "ConfBackupDir",
                                        "GenNetPort"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 17), gen);
  EXPECT_EQ(names[17], "OscProfCount");
  EXPECT_EQ(names[18], "OscProfIndex");
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < ProfSuffixes.size(); ++j)
      EXPECT_EQ(names[19 + i * 31 + j], "OscProf" + std::to_string(i) + ProfSuffixes[j]);
  const std::vector<std::string> tail = {
      "IncSize",        "IncBackColor",          "IncAxesColor",
      "IncCursorColor", "IncReverseCursorColor", "IncDirectionColor",
      "NoisePrevColor", "NoiseNewColor",         "NoiseHorWidth",
      "NoisePrevWidth", "NoiseNewWidth",         "NoiseEditPSize",
      "OscRefColor"};
  EXPECT_EQ(std::vector<std::string>(names.end() - 13, names.end()), tail);

  // Defaults of the registry layout, in the file's own spelling.
  const char* expected[] = {
      "[HKEY_CURRENT_USER\\Software\\QOR\\Utility]",
      "[HKEY_CURRENT_USER\\Software\\QOR\\Utility\\Osc]",
      "\"GenLang\"=dword:00000000",
      "\"GenCOMPort\"=\"COM1\"",
      "\"GenCOMBaudrate\"=dword:00004b00",
      "\"GenMBAddress\"=dword:00000001",
      "\"OscFormWidth\"=dword:00000320",
      "\"OscFormHeight\"=dword:00000258",
      "\"OscProfCount\"=dword:00000005",
      "\"OscProf0Name\"=\"1\"",
      "\"OscProf4Name\"=\"5\"",
      "\"OscProf1GType\"=dword:00000001",
      "\"OscProf2LineColor\"=dword:0000ff80",
      "\"OscProf4BackColor\"=dword:00d9d5ca",
      "\"OscProf0GridColor\"=dword:00c9c0be",
      "\"OscProf4GridColor\"=dword:0080ffff",
      "\"OscProf3PointerColor\"=dword:00ff0080",
      "\"OscProf4LineWidth\"=dword:00000001",
      "\"OscProf0MarkerEn\"=dword:00000001",
      "\"OscProf1MarkerEn\"=dword:00000000",
      "\"OscProf3IndFontSize\"=dword:00000040",
      "\"OscProf0YMin\"=hex:00,00,00,00,00,00,00,00",
      "\"OscProf2YMax\"=hex:00,00,00,00,00,40,7f,40",
      "\"OscProf3MeasIndDistance10s\"=dword:00000001",
      "\"OscProf4MeasIndFluctuation\"=dword:00000001",
      "\"OscProf0CtrPeriod\"=dword:00000002",
      "\"IncSize\"=dword:00000064",
      "\"IncDirectionColor\"=dword:00222222",
      "\"NoisePrevColor\"=dword:000000aa",
      "\"NoiseNewColor\"=dword:00cc0000",
      "\"NoiseEditPSize\"=dword:00000006",
      "\"OscRefColor\"=dword:00808080",
  };
  // These are spot checks of the defaults: 0x4b00 = 19200, 0x320 = 800, 0x258 = 600, 0x40 = 64,
  // 0x64 = 100, plus the hex bytes of the double 500.0.
  const auto lines = Lines(text);
  for (const char* e : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e;

  // The records hold what the file holds.
  EXPECT_EQ(m.FUtilStn, DefaultUtilSettings());
  EXPECT_EQ(m.FOscStn, DefaultOscSettings());
  EXPECT_EQ(m.FUtilStn.Gen.COMPort, "COM1");
  EXPECT_EQ(m.FUtilStn.Gen.COMBaudrate, 19200);
  EXPECT_EQ(m.FUtilStn.OscForm.Height, 600);
  EXPECT_EQ(m.FOscStn.Osc.Prof[4].GridColor, 0x80FFFF);
  EXPECT_EQ(m.FOscStn.Osc.Prof[3].IndFontSize, 64);
  EXPECT_EQ(m.FOscStn.Osc.Prof[1].YMax, 500.0);
  EXPECT_TRUE(m.FOscStn.Osc.Prof[4].MeasInd.Fluctuation);
  EXPECT_EQ(m.FOscStn.Inc.ReverseCursorColor, 0x00FFFF);

  // The next start reads the same and, with nothing missing, leaves the file alone.
  const ino_t inode = Inode(File);
  TUtilitySettingsModule again;
  again.LoadReg();
  EXPECT_EQ(again.FUtilStn, m.FUtilStn);
  EXPECT_EQ(again.FOscStn, m.FOscStn);
  // The second load found nothing missing and did not write a new file.
  EXPECT_EQ(Inode(File), inode);
  // A folder that does not exist yet is created with the file.
  const fs::path nested = Dir.Path() / "a" / "b" / "Utility.reg";
  // The path is passed in instead of coming from the folder setting. The text still equals the
  // first file, so the path does not appear in the file.
  TUtilitySettingsModule elsewhere(nested);
  elsewhere.LoadReg();
  EXPECT_EQ(ReadText(nested), text);
}

TEST_F(SettingsStore, RoundTripKeepsEveryField) {
  TUtilitySettingsModule m;
  m.LoadReg();
  m.FUtilStn.Gen = {1, -120, 3000, "COM12", 115200, 247};
  m.FUtilStn.OscForm = {1024, 768};
  m.FOscStn.Osc.ProfIndex = 4;
  for (std::size_t i = 0; i < 5; ++i) {
    TOscProfile& p = m.FOscStn.Osc.Prof[i];
    // Each name carries Cyrillic letters, quotes and a backslash, and differs per slot, so values
    // swapped between slots would show.
    p.Name = "Профиль \"" + std::to_string(i) + "\" C:\\dir";
    // Flips a stored 0 to 1 and a stored 1 to 0.
    p.GType = static_cast<std::uint8_t>(1 - p.GType);
    p.LineColor = 0x123456 + static_cast<int>(i);
    p.GridColor = 0x00FFFFFF;
    // 255 is the top of a byte field, the largest width that survives unchanged.
    p.LineWidth = 255;
    p.Line2En = !p.Line2En;
    p.MarkerEn = !p.MarkerEn;
    p.YMin = -12.5;
    // 1e300 comes back exact because a real is stored as the eight bytes of the double.
    p.YMax = 1e300;
    p.AxisXDistOffset = 50;
    p.MeasInd = {true, false, true, false, true, false};
    p.Ctr = {-3, 7, 1000};
  }
  m.FOscStn.Inc = {250, 1, 2, 3, 4, 5};
  m.FOscStn.Noise = {0x0000AB, 0xCD0000, 9, 8, 7, 12};
  m.SaveReg();

  TUtilitySettingsModule back;
  back.LoadReg();
  // A fresh module reads the saved file, so equality proves that every field was both written and
  // read back.
  EXPECT_EQ(back.FUtilStn, m.FUtilStn);
  EXPECT_EQ(back.FOscStn, m.FOscStn);
}

TEST_F(SettingsStore, StoredValuesAreCutToWhatTheRecordsHold) {
  std::string text = FirstStart();
  const std::string cyr40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i)
      s += "Ж";
    return s;
  }();
  text = SetValueLine(text, "GenCOMPort", "\"COM123456\"");
  text = SetValueLine(text, "GenMBAddress", "dword:0000012c"); // 300
  text = SetValueLine(text, "OscProf0Name", "\"" + cyr40 + "\"");
  text = SetValueLine(text, "OscProf0LineWidth", "dword:00000101"); // 257, a byte field
  WriteText(File, text);

  TUtilitySettingsModule m;
  m.LoadReg();
  // The stored COMPort is kept to its first six characters.
  EXPECT_EQ(m.FUtilStn.Gen.COMPort, "COM123");
  // 300 kept to a byte is 300 - 256 = 44.
  EXPECT_EQ(m.FUtilStn.Gen.MBAddress, 44);
  // Characters, not bytes: 32 whole Cyrillic letters.
  EXPECT_EQ(m.FOscStn.Osc.Prof[0].Name, cyr40.substr(0, 32 * 2));
  // 257 kept to a byte is 257 - 256 = 1.
  EXPECT_EQ(m.FOscStn.Osc.Prof[0].LineWidth, 1);

  // A longer text put into the record is cut the same way when written.
  m.FUtilStn.Gen.COMPort = "COM1234567";
  m.SaveReg();
  const auto lines = Lines(ReadText(File));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\"GenCOMPort\"=\"COM123\""), lines.end());
}

TEST_F(SettingsStore, ProfilesBeyondTheCountStayUntouchedInTheFile) {
  std::string text = FirstStart();
  // With the count at 3, only profiles 0 to 2 are read and written.
  text = SetValueLine(text, "OscProfCount", "dword:00000003");
  text = SetValueLine(text, "OscProf3LineColor", "dword:00111111");
  text = SetValueLine(text, "OscProf4Name", "\"Mine\"");
  WriteText(File, text);
  const auto before3 = LinesStartingWith(text, "\"OscProf3");
  const auto before4 = LinesStartingWith(text, "\"OscProf4");

  TUtilitySettingsModule m;
  m.LoadReg();
  EXPECT_EQ(m.FOscStn.Osc.ProfCount, 3);
  // Not read: the slot holds its default, never zeros.
  EXPECT_EQ(m.FOscStn.Osc.Prof[3], DefaultOscSettings().Osc.Prof[3]);
  m.FOscStn.Osc.Prof[3].LineColor = 0x222222; // not written while the count is 3
  m.FOscStn.Osc.Prof[4].Name = "Other";
  m.FOscStn.Osc.Prof[0].Name = "First";
  m.SaveReg();

  const std::string after = ReadText(File);
  // The lines of slots 3 and 4 stay as they were, hand-made changes included, while slot 0 takes
  // its new name.
  EXPECT_EQ(LinesStartingWith(after, "\"OscProf3"), before3);
  EXPECT_EQ(LinesStartingWith(after, "\"OscProf4"), before4);
  EXPECT_EQ(LinesStartingWith(after, "\"OscProf0Name\""),
            std::vector<std::string>{"\"OscProf0Name\"=\"First\""});
}

// Nothing is ever deleted: keys, values and kinds this system does not know are
// written back as they were.
TEST_F(SettingsStore, ForeignKeysAndValuesSurviveASave) {
  std::string text = FirstStart();
  // Replaces the GenLang line with three lines: GenLang set to 1, an unknown string value and a
  // default value.
  text = SetValueLine(text, "GenLang", "dword:00000001\n\"Custom\"=\"Свой\"\n@=dword:00000007");
  // These lines are appended to the end of the file, so Multi falls into the file's last key,
  // followed by a key under another root.
  text += "\"Multi\"=hex(7):41,00,00,00\n"
          "\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=hex:01,02\n";
  WriteText(File, text);

  TUtilitySettingsModule m;
  m.LoadReg();
  EXPECT_EQ(m.FUtilStn.Gen.Lang, 1);
  m.FUtilStn.Gen.Lang = 0;
  m.SaveReg();
  const std::string after = ReadText(File);
  for (const char* kept :
       {"\"Custom\"=\"Свой\"\n", "@=dword:00000007\n", "\"Multi\"=hex(7):41,00,00,00\n",
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=hex:01,02\n"})
    EXPECT_NE(after.find(kept), std::string::npos) << kept;
  EXPECT_NE(after.find("\"GenLang\"=dword:00000000\n"), std::string::npos);
}

TEST_F(SettingsStore, ADeletedValueComesBackAsItsDefaultAlone) {
  // The first start writes the defaults. The block then saves values that differ from them, so a
  // restored default can be told apart from what was kept.
  FirstStart();
  {
    TUtilitySettingsModule m;
    m.LoadReg();
    m.FOscStn.Osc.Prof[1].YMax = 123.0;
    m.FOscStn.Osc.Prof[1].YMin = 7.0;
    m.FOscStn.Osc.Prof[0].YMax = 42.0;
    m.FUtilStn.Gen.COMPort = "COM7";
    m.SaveReg();
  }
  // Removes only the OscProf1YMax line.
  const std::string text = SetValueLine(ReadText(File), "OscProf1YMax", "");
  WriteText(File, text);

  TUtilitySettingsModule m;
  m.LoadReg();
  // Only the removed value takes its default, 500. Its neighbour in the same profile, the same
  // value in another profile and a value in another key keep what was saved.
  EXPECT_EQ(m.FOscStn.Osc.Prof[1].YMax, 500.0);
  EXPECT_EQ(m.FOscStn.Osc.Prof[1].YMin, 7.0);
  EXPECT_EQ(m.FOscStn.Osc.Prof[0].YMax, 42.0);
  EXPECT_EQ(m.FUtilStn.Gen.COMPort, "COM7");

  // The file is the old one plus the restored value.
  auto after = Lines(ReadText(File));
  const std::string restored = "\"OscProf1YMax\"=hex:00,00,00,00,00,40,7f,40";
  const auto it = std::find(after.begin(), after.end(), restored);
  ASSERT_NE(it, after.end());
  after.erase(it);
  auto old = Lines(text);
  // Sorting makes the comparison ignore where the restored line went. It checks only that nothing
  // else was added, lost or changed.
  std::sort(old.begin(), old.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, old);
}

// "Prof" has five slots whatever the stored count and index say: only the profiles
// that exist are read and written, and both numbers are kept as stored.
TEST_F(SettingsStore, ProfileCountAndIndexOutsideTheSlotsAreSafe) {
  struct TCase {
    std::int32_t Count, Index, InUse, Current;
  };
  // Each case gives the stored count and index, then the profiles in use and the current profile.
  // In use is the count kept within 0..5. Current is the index when it is at least 0 and below the
  // in-use count, otherwise 0. So {3,3} gives current 0 because 3 is not below 3, and {9,7} gives
  // 5 in use and current 0.
  const TCase cases[] = {
      {5, 4, 5, 4},  {3, 3, 3, 0}, {3, -1, 3, 0},         {0, 0, 0, 0},
      {-2, 1, 0, 0}, {9, 7, 5, 0}, {2147483647, 6, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.Count << " index " << c.Index);
    char buf[200];
    // Negative numbers pass through unsigned, so %08x writes their 32-bit form, with -1 as
    // ffffffff.
    std::snprintf(buf, sizeof buf,
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QOR\\Utility\\Osc]\n"
                  "\"OscProfCount\"=dword:%08x\n\"OscProfIndex\"=dword:%08x\n",
                  static_cast<unsigned>(c.Count), static_cast<unsigned>(c.Index));
    WriteText(File, buf);

    TUtilitySettingsModule m;
    ASSERT_NO_THROW(m.LoadReg());
    EXPECT_EQ(m.FOscStn.Osc.ProfCount, c.Count);
    EXPECT_EQ(m.FOscStn.Osc.ProfIndex, c.Index);
    EXPECT_EQ(OscProfilesInUse(m.FOscStn.Osc), c.InUse);
    EXPECT_EQ(OscCurrentProfile(m.FOscStn.Osc), c.Current);
    // The file holds no profile values, so every slot keeps its default.
    EXPECT_EQ(m.FOscStn.Osc.Prof, DefaultOscSettings().Osc.Prof);
    m.SaveReg();

    const std::string text = ReadText(File);
    // Slot 5 does not exist and must never appear, while each slot below the in-use count must
    // have a name line after the save.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(text.find("\"OscProf" + std::to_string(i) + "Name\"") != std::string::npos,
                i < c.InUse)
          << i;
    TUtilitySettingsModule back;
    back.LoadReg();
    // Count and index are written back as stored, not as kept within the slots.
    EXPECT_EQ(back.FOscStn.Osc.ProfCount, c.Count);
    EXPECT_EQ(back.FOscStn.Osc.ProfIndex, c.Index);
  }
}

// A value of the wrong kind fails the load with a message naming it, the key and the
// file; it takes its default, the values after it are still loaded, and the file as
// the user had it is kept before anything is written over it.
TEST_F(SettingsStore, WrongKindIsReportedAndLosesNothing) {
  {
    TUtilitySettingsModule m;
    m.LoadReg();
    // Values that differ from the defaults are saved first, so keeping them through the failed
    // load can be seen.
    m.FUtilStn.Gen.MBAddress = 17;
    m.FUtilStn.OscForm.Width = 1024;
    m.FOscStn.Osc.Prof[2].YMin = 3.0;
    m.FOscStn.Noise.EditPSize = 9;
    m.SaveReg();
  }
  std::string text = ReadText(File);
  // A string where an integer is expected, then a dword where a real is expected.
  text = SetValueLine(text, "GenCOMBaudrate", "\"fast\"");
  text = SetValueLine(text, "OscProf2YMax", "dword:00000001");
  text = SetValueLine(text, "IncSize", ""); // missing: the load writes the file
  WriteText(File, text);

  TUtilitySettingsModule m;
  try {
    m.LoadReg();
    FAIL() << "no error";
  } catch (const ERegistryError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("\"GenCOMBaudrate\""), std::string::npos) << what;
    EXPECT_NE(what.find("Software\\QOR\\Utility"), std::string::npos) << what;
    EXPECT_NE(what.find(File.string()), std::string::npos) << what;
    EXPECT_NE(what.find("is not an integer"), std::string::npos) << what;
    // Only the first wrong value is described in full; the count of further ones is 1, for
    // OscProf2YMax.
    EXPECT_NE(what.find("Further values of the wrong kind, each replaced by its default: 1."),
              std::string::npos)
        << what;
    const std::string ru = e.Message().Text(1);
    EXPECT_NE(ru.find("\"GenCOMBaudrate\""), std::string::npos) << ru;
    EXPECT_NE(ru.find("не является целым числом"), std::string::npos) << ru;
  }
  // The wrong values fall back to their defaults, while the values read after them keep what was
  // saved.
  EXPECT_EQ(m.FUtilStn.Gen.COMBaudrate, 19200);
  EXPECT_EQ(m.FOscStn.Osc.Prof[2].YMax, 500.0);
  EXPECT_EQ(m.FUtilStn.Gen.MBAddress, 17);
  EXPECT_EQ(m.FUtilStn.OscForm.Width, 1024);
  EXPECT_EQ(m.FOscStn.Osc.Prof[2].YMin, 3.0);
  EXPECT_EQ(m.FOscStn.Noise.EditPSize, 9);
  // IncSize was missing and takes its default, 100.
  EXPECT_EQ(m.FOscStn.Inc.Size, 100);

  const auto copies = FilesTagged(Dir.Path(), "Utility.reg.backup-");
  ASSERT_EQ(copies.size(), 1u);
  // The copy holds the text the user had, taken before the load added the missing value.
  EXPECT_EQ(ReadText(copies[0]), text);
  // The load itself only added the missing value.
  EXPECT_NE(ReadText(File).find("\"GenCOMBaudrate\"=\"fast\"\n"), std::string::npos);

  m.SaveReg();
  const std::string saved = ReadText(File);
  EXPECT_NE(saved.find("\"GenCOMBaudrate\"=dword:00004b00\n"), std::string::npos);
  EXPECT_NE(saved.find("\"OscFormWidth\"=dword:00000400\n"), std::string::npos);
  // Saving writes defaults over the wrong values and leaves the copy untouched.
  EXPECT_EQ(ReadText(copies[0]), text);
  TUtilitySettingsModule back;
  // After the save every value has its proper kind, so a load no longer throws.
  EXPECT_NO_THROW(back.LoadReg());
}

TEST_F(SettingsStore, DamagedFileIsKeptAsideReportedAndDefaultsUsed) {
  // The cases are an empty file, bytes that are not text, a value before any key, and a string
  // left open.
  const std::string damaged[] = {
      "",
      "garbage\x01\xff",
      "REGEDIT4\n\"GenLang\"=dword:1\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\QOR\\Utility]\n\"GenCOMPort\"=\"COM3\n",
  };
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes);
    WriteText(File, bytes);
    TUtilitySettingsModule m;
    // A damaged file is no error for the caller; it is reported through LoadWarning instead.
    ASSERT_NO_THROW(m.LoadReg());
    EXPECT_EQ(m.FUtilStn, DefaultUtilSettings());
    EXPECT_EQ(m.FOscStn, DefaultOscSettings());
    const std::string warning = m.LoadWarning().Text(0);
    EXPECT_NE(warning.find("\"" + File.string() + "\" is damaged"), std::string::npos) << warning;
    EXPECT_NE(warning.find("Utility.reg.damaged-"), std::string::npos) << warning;
    EXPECT_NE(m.LoadWarning().Text(1).find("повреждён"), std::string::npos);
    // A sound file with the defaults has taken its place.
    TUtilitySettingsModule back;
    EXPECT_NO_THROW(back.LoadReg());
    // The load that found the damage wrote a sound default file, and that file loads without a
    // warning.
    EXPECT_TRUE(back.LoadWarning().Empty());
  }
  // Every damaged file is kept, none overwritten, even within one second.
  const auto copies = FilesTagged(Dir.Path(), "Utility.reg.damaged-");
  // There is one copy per damaged file, so copies made within the same second still get different
  // names.
  ASSERT_EQ(copies.size(), std::size(damaged));
  std::vector<std::string> kept, want(std::begin(damaged), std::end(damaged));
  for (const auto& c : copies)
    kept.push_back(ReadText(c));
  // The lists are compared after sorting, so the names of the copies need not follow the order in
  // which they were made.
  std::sort(kept.begin(), kept.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kept, want);
}

// A write that fails leaves the old file byte for byte, no temporary file behind, and
// the error reaches the caller; a later save still works.
TEST_F(SettingsStore, FailedWriteLeavesTheOldFile) {
  struct TWay {
    const char* Name;
    bool (*Break)(const fs::path& dir); // false: cannot break this way here
    void (*Mend)(const fs::path& dir);
  };
  const TWay ways[] = {
      {"file size limit (also for root)",
       [](const fs::path&) {
         // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
         // process.
         std::signal(SIGXFSZ, SIG_IGN);
         // The soft limit is 100 bytes, far below the size of the default file. The hard limit
         // stays unlimited so that Mend can raise the soft limit again.
         rlimit small{100, RLIM_INFINITY};
         return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
       },
       [](const fs::path&) {
         rlimit any{RLIM_INFINITY, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &any);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
      {"read-only folder",
       [](const fs::path& dir) {
         // Without write permission on the folder, no new file can be made in it.
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         return ::access(dir.c_str(), W_OK) != 0; // root writes anyway
       },
       [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); }},
  };
  const std::string original = FirstStart();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    TUtilitySettingsModule m;
    m.LoadReg();
    m.FUtilStn.Gen.Lang = 1;
    const bool broken = way.Break(Dir.Path());
    if (broken) {
      try {
        m.SaveReg();
        ADD_FAILURE() << "no error";
      } catch (const ERegistryError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be written"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(File.string()), std::string::npos) << e.what();
      }
    }
    // The change is undone before the checks, so the reads and the later save can work.
    way.Mend(Dir.Path());
    if (!broken)
      continue;
    EXPECT_EQ(ReadText(File), original);
    // Only the settings file is left in the folder; no temporary file remains.
    EXPECT_EQ(test::FilesIn(Dir.Path()), std::vector<fs::path>{File});
    m.SaveReg();
    TUtilitySettingsModule back;
    back.LoadReg();
    // The later save succeeds and carries the change made before the failed write.
    EXPECT_EQ(back.FUtilStn.Gen.Lang, 1);
    // Restores the first-start file, so the next way starts from the same original.
    WriteText(File, original);
  }
}

TEST_F(SettingsStore, UnreadableFileIsNeitherLoadedNorOverwritten) {
  fs::create_directory(File); // something that is not a file at the settings path
  WriteText(File / "inside", "x");
  TUtilitySettingsModule m;
  try {
    m.LoadReg();
    FAIL() << "no error";
  } catch (const ERegistryError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("\"" + File.string() + "\" cannot be read"), std::string::npos) << what;
    EXPECT_NE(what.find("start from their defaults"), std::string::npos) << what;
  }
  EXPECT_EQ(m.FUtilStn, DefaultUtilSettings());
  EXPECT_EQ(m.FOscStn, DefaultOscSettings());
  // Saving also refuses, so the folder and what is inside it stay as they were.
  EXPECT_THROW(m.SaveReg(), ERegistryError);
  EXPECT_TRUE(fs::is_directory(File));
  EXPECT_EQ(ReadText(File / "inside"), "x");
}

// The limit counts UTF-8 characters, not bytes.
TEST(SettingsText, CutToCharsNeverSplitsACharacter) {
  EXPECT_EQ(CutToChars("COM123456", 6), "COM123");
  EXPECT_EQ(CutToChars("COM1", 6), "COM1");
  EXPECT_EQ(CutToChars("ЖЖЖЖ", 3), "ЖЖЖ");
  // € takes three bytes yet counts as one character.
  EXPECT_EQ(CutToChars("a€b", 2), "a€");
  EXPECT_EQ(CutToChars("", 6), "");
  EXPECT_EQ(CutToChars("\x80\x80x", 1), "\x80\x80"); // stray continuation bytes stay whole
}

} // namespace
} // namespace qor
