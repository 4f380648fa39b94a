// qorctl's commands, run in-process with argument lists and string streams.
#include "qorctl.h"
#include "temp_dir.h"
#include "utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace qor::cli {
namespace {

namespace fs = std::filesystem;

// The exit code of one in-process run, with what it wrote to standard output and standard error.
struct TResult {
  int Code;
  std::string Out, Err;
};

// Each test works in its own temporary folder. FDir is declared after FTemp because it is
// initialised from it.
class QorCtl : public ::testing::Test {
protected:
  // A file's name in the test's folder as the command line gives it: UTF-8 text.
  std::string P(const std::string& name) const { return PathToUtf8(FDir / PathFromUtf8(name)); }

  // Runs qorctl with the default device environment and captures both streams.
  TResult Run(const std::vector<std::string>& args) const {
    std::ostringstream out, err;
    const int code = QorCtlRun(args, out, err);
    return {code, out.str(), err.str()};
  }

  // Reads the whole file as bytes. The name goes through the UTF-8 path conversion, so non-ASCII
  // names reach the same file.
  std::vector<std::uint8_t> Bytes(const std::string& name) const {
    std::ifstream in(FDir / PathFromUtf8(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test::TTempDir FTemp;
  fs::path FDir = FTemp.Path();
};

// Splits text at newlines. A final newline adds no empty line, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// FormatFloat uses the shortest text that reads back. 16777217 is not representable as a float and
// is stored as 16777216. Negative zero keeps its sign.
TEST(QorCtlFormat, FloatsPrintShortestAndReadBack) {
  struct TCase {
    float Value;
    const char* Text;
  };
  for (const TCase& c :
       {TCase{0.1f, "0.1"}, TCase{1000000.0f, "1e+06"}, TCase{500.0f, "500"},
        TCase{1234.5f, "1234.5"}, TCase{-0.0f, "-0"}, TCase{-100.0f, "-100"},
        TCase{16777217.0f, "16777216"}, TCase{std::numeric_limits<float>::infinity(), "inf"}})
    EXPECT_EQ(FormatFloat(c.Value), c.Text);
  EXPECT_EQ(FormatFloat(std::numeric_limits<float>::quiet_NaN()), "nan");
  // Every float of a sweep over the whole range reads back to its own bits.
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x00012345u) {
    const float f = std::bit_cast<float>(bits);
    EXPECT_EQ(std::strtof(FormatFloat(f).c_str(), nullptr), f) << bits;
  }
  // The two parts are read as the two bytes of the layout: "2.10" becomes 0x0210. A minor part of
  // one digit is refused.
  EXPECT_EQ(ParseLayoutName("02.04"), 0x0204);
  EXPECT_EQ(ParseLayoutName("2.10"), 0x0210);
  EXPECT_EQ(ParseLayoutName("2.1"), std::nullopt);
}

TEST_F(QorCtl, HelpListsEveryCommandOnOneLine) {
  const TResult r = Run({"--help"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, "");
  std::vector<std::string> commands;
  // Command lines start with "  qorctl ", which is 9 characters. The command is the word between
  // that prefix and the next space, and the list must keep this order.
  for (const std::string& l : Lines(r.Out))
    if (l.starts_with("  qorctl "))
      commands.push_back(l.substr(9, l.find(' ', 9) - 9));
  EXPECT_EQ(commands, (std::vector<std::string>{"info", "dump", "get", "set", "new", "convert",
                                                "diff", "ports", "status", "read", "write", "osc",
                                                "write-as", "scan", "site"}));
  // A command's help is its usage and what each of its options does.
  for (const auto& [command, option] : {std::pair{"diff", "--json"},
                                        {"set", "--clamp"},
                                        {"osc", "elapsed_ms"},
                                        {"write", "--password-file"},
                                        {"read", "--wait"},
                                        {"scan", "--addr"},
                                        {"site", "--only"}}) {
    // Each command's own -h must show its usage line and the option paired with it.
    const TResult one = Run({command, "-h"});
    EXPECT_EQ(one.Code, 0);
    EXPECT_NE(one.Out.find(std::string("qorctl ") + command + " "), std::string::npos);
    EXPECT_NE(one.Out.find(option), std::string::npos) << command;
  }
  const TResult version = Run({"--version"});
  EXPECT_EQ(version.Code, 0);
  EXPECT_TRUE(version.Out.starts_with("qorctl ")) << version.Out;
}

TEST_F(QorCtl, NewSetGetConvertDiffRoundTrip) {
  // The first file gets layout 2.04; without --layout, new writes 02.10, as the later info and
  // diff show.
  ASSERT_EQ(Run({"new", "--layout", "2.04", "-o", P("old.data")}).Code, 0);
  ASSERT_EQ(Run({"new", "-o", P("fresh.data")}).Code, 0);
  const std::vector<std::uint8_t> input = Bytes("old.data");

  // Options before the file names; with --clamp, values outside the limits are clamped
  // and reported.
  const TResult set = Run({"set", "-o", P("edited.data"), "--clamp", P("old.data"),
                           "Calc_Dist_Min=10", "TS_Const=0.1", "DAC2_Low_Level=0xFA0",
                           "Int_MB_Address=250", "Out_Data_Factor_001=-2.5e3"});
  EXPECT_EQ(set.Code, 0) << set.Err;
  EXPECT_EQ(set.Out, "");
  EXPECT_EQ(Lines(set.Err), (std::vector<std::string>{
                                "qorctl: Calc_Dist_Min: 10 clamped to 15 (limits 15 .. 5000)",
                                "qorctl: Int_MB_Address: 250 clamped to 246 (limits 1 .. 246)",
                            }));
  EXPECT_EQ(Bytes("old.data"), input); // with -o the input stays as it was
  const TResult get = Run({"get", P("edited.data"), "TS_Const", "Calc_Dist_Min", "DAC2_Low_Level",
                           "Int_MB_Address", "Out_Data_Factor_001", "TS_Type"});
  EXPECT_EQ(get.Code, 0);
  // Values print in the order asked, one per line. TS_Type keeps its default of 2.
  EXPECT_EQ(get.Out, "0.1\n15\n4000\n246\n-2500\n2\n");
  EXPECT_EQ(Run({"get", "--names", P("edited.data"), "TS_Const", "Int_MB_Address"}).Out,
            "TS_Const=0.1\nInt_MB_Address=246\n");
  EXPECT_EQ(Run({"get", P("edited.data"), "TS_Const", "Int_MB_Address", "--json"}).Out,
            "{\n  \"TS_Const\": 0.1,\n  \"Int_MB_Address\": 246\n}\n");

  // Set without -o edits the file itself.
  ASSERT_EQ(Run({"set", P("fresh.data"), "TS_Type=3"}).Code, 0);
  EXPECT_EQ(Run({"get", P("fresh.data"), "TS_Type"}).Out, "3\n");

  // Converting to the newest layout adds AS_FAngle_X0 with the value 0 and keeps the other values.
  ASSERT_EQ(Run({"convert", P("edited.data"), "-o", P("new.data")}).Code, 0);
  const TResult info = Run({"info", P("new.data")});
  EXPECT_EQ(info.Code, 0);
  EXPECT_NE(info.Out.find("Layout version: 02.10 (supported, newest)\n"), std::string::npos);
  EXPECT_NE(info.Out.find("Result: valid data file\n"), std::string::npos);
  EXPECT_EQ(Run({"get", P("new.data"), "AS_FAngle_X0", "TS_Const"}).Out, "0\n0.1\n");

  // A 2.04 file and a 2.10 file compare in the newest layout.
  const TResult diff = Run({"diff", P("edited.data"), P("fresh.data")});
  // diff exits 1 when the files differ and 0 when they match. Each differing parameter gets a
  // tab-separated line with both values.
  EXPECT_EQ(diff.Code, 1);
  EXPECT_EQ(diff.Out, "TS_Const\t0.1\t0\n"
                      "Calc_Dist_Min\t15\t30\n"
                      "Out_Data_Factor_001\t-2500\t1\n"
                      "DAC2_Low_Level\t4000\t2048\n"
                      "TS_Type\t2\t3\n"
                      "Int_MB_Address\t246\t1\n");
  const TResult same = Run({"diff", P("edited.data"), P("new.data")});
  EXPECT_EQ(same.Code, 0);
  EXPECT_EQ(same.Out, "");
  const TResult json = Run({"diff", "--json", P("edited.data"), P("fresh.data")});
  EXPECT_EQ(json.Code, 1);
  EXPECT_TRUE(json.Out.starts_with("[\n  {\"name\": \"TS_Const\", \"a\": 0.1, \"b\": 0},\n"))
      << json.Out;
  const TResult infoJson = Run({"info", "--json", P("new.data")});
  EXPECT_EQ(infoJson.Code, 0);
  EXPECT_NE(infoJson.Out.find("\"valid\": true,\n"), std::string::npos) << infoJson.Out;
  EXPECT_NE(infoJson.Out.find("\"layout\": \"02.10 (supported, newest)\""), std::string::npos);
}

TEST_F(QorCtl, DumpListsEveryParameterAsTextAndJson) {
  ASSERT_EQ(Run({"new", "-o", P("a.data"), "--layout=2.04"}).Code, 0);
  ASSERT_EQ(Run({"set", P("a.data"), "Calc_Dist_Max=1234.5"}).Code, 0);
  const std::vector<std::string> text = Lines(Run({"dump", P("a.data")}).Out);
  // The text form has one header line and one line per parameter (379 of them). JSON adds the
  // opening and closing brackets, giving 381 lines.
  ASSERT_EQ(text.size(), 380u);
  EXPECT_EQ(text[0], "name\ttype\toffset\tvalue\tmin\tmax\tdefault");
  EXPECT_EQ(text[1], "TS_Const\tFloat32\t0\t0\t-100\t100\t0");
  EXPECT_EQ(text[47], "Calc_Dist_Max\tFloat32\t184\t1234.5\t100\t5000\t500");
  EXPECT_EQ(text[379], "Int_OP_Addr_Ext_En\tUInt8\t864\t1\t0\t1\t1");

  const std::vector<std::string> json = Lines(Run({"dump", "--json", P("a.data")}).Out);
  ASSERT_EQ(json.size(), 381u);
  EXPECT_EQ(json.front(), "[");
  EXPECT_EQ(json[1], R"(  {"name": "TS_Const", "type": "Float32", "offset": 0, "value": 0, )"
                     R"("min": -100, "max": 100, "default": 0},)");
  EXPECT_EQ(json[379], R"(  {"name": "Int_OP_Addr_Ext_En", "type": "UInt8", "offset": 864, )"
                       R"("value": 1, "min": 0, "max": 1, "default": 1})");
  EXPECT_EQ(json.back(), "]");

  // A NaN that a device left in the image cannot be a JSON number.
  std::vector<std::uint8_t> img = Bytes("a.data");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Offset 180 holds Calc_Dist_Min, so this overwrites its four bytes with a NaN.
  std::memcpy(&img[180], &nan, 4);
  T_ROM_Module m;
  std::array<std::uint8_t, ROM_MEM_SIZE> page{};
  std::copy(img.begin(), img.end(), page.begin());
  // The file is saved through the ROM module, so it is written by the module itself rather than
  // copied byte for byte.
  m.RM_Load_To_ROMMem(page);
  m.RM_Save_ROM_To_File(P("nan.data"));
  const std::string j = Run({"dump", P("nan.data"), "--json"}).Out;
  EXPECT_NE(j.find(R"("name": "Calc_Dist_Min", "type": "Float32", "offset": 180, "value": "nan",)"),
            std::string::npos);
}

TEST_F(QorCtl, InfoReportsWhatIsWrongWithAFile) {
  ASSERT_EQ(Run({"new", "-o", P("a.data")}).Code, 0);
  std::vector<std::uint8_t> img = Bytes("a.data");
  // Flipping byte 1022 of the 1024-byte image makes the checksum invalid, and info exits 1.
  img[1022] ^= 0xFF;
  std::ofstream(P("bad.data"), std::ios::binary)
      .write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
  const TResult bad = Run({"info", P("bad.data")});
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Out.find("Checksum: invalid\n"), std::string::npos);
  EXPECT_NE(bad.Out.find("Result: not a valid data file (open file: data error)\n"),
            std::string::npos);
  std::ofstream(P("short.data"), std::ios::binary).write("abc", 3);
  // A 3-byte file gets exactly three lines: its name, its size and the result.
  const TResult shortFile = Run({"info", P("short.data")});
  EXPECT_EQ(shortFile.Code, 1);
  EXPECT_EQ(
      Lines(shortFile.Out),
      (std::vector<std::string>{"File: " + P("short.data"), "Size: 3 bytes (a data file has 1024)",
                                "Result: not a valid data file (open file: data error)"}));
}

// Names with letters outside ASCII, as a Russian user gives them: the file commands
// find, write and name the files under their own names (on Windows too, where a path
// made from a std::string would read the ANSI code page).
TEST_F(QorCtl, FilesInACyrillicFolderKeepTheirNames) {
  // Every name is UTF-8 text and is passed through PathFromUtf8 before it touches the file system.
  const std::string dir = P("Резервы Ω");
  ASSERT_TRUE(fs::create_directory(PathFromUtf8(dir)));
  const std::string a = dir + "/Датчик 1.data", b = dir + "/Датчик 2.data";
  ASSERT_EQ(Run({"new", "-o", a}).Code, 0);
  const TResult set = Run({"set", a, "TS_Type=3", "-o", b});
  ASSERT_EQ(set.Code, 0) << set.Err;
  // a is edited in place after b was written from it, so the two files differ in Calc_Dist_Max
  // (changed in a) and TS_Type (changed in b).
  ASSERT_EQ(Run({"set", a, "Calc_Dist_Max=1234.5"}).Code, 0); // in place
  EXPECT_EQ(Run({"get", b, "TS_Type"}).Out, "3\n");
  const TResult diff = Run({"diff", a, b});
  EXPECT_EQ(diff.Code, 1);
  EXPECT_EQ(diff.Out, "Calc_Dist_Max\t1234.5\t500\nTS_Type\t2\t3\n");
  EXPECT_EQ(Lines(Run({"info", b}).Out).front(), "File: " + b);
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(PathFromUtf8(dir)))
    names.push_back(PathToUtf8(e.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Датчик 1.data", "Датчик 2.data"}));
  // A file that is not there is named as it was given.
  const TResult missing = Run({"info", dir + "/Нет.data"});
  EXPECT_NE(missing.Code, 0);
  EXPECT_NE(missing.Err.find(dir + "/Нет.data: "), std::string::npos) << missing.Err;
}

// A JSON object names each key once: a name asked twice is one key; the text form
// keeps one line per name asked.
// JSON holds no text that is not JSON: a real it cannot hold is a string, and a NaN has
// no sign ("-nan" is only how some of its bits print).
TEST(QorCtlFormat, JsonNumbersAreJson) {
  // Finite texts pass through unchanged. Every NaN becomes the string "nan", and infinities become
  // strings that keep their sign.
  const std::pair<const char*, const char*> cases[] = {
      {"1.5", "1.5"},      {"-0", "-0"},       {"1e+06", "1e+06"},  {"nan", "\"nan\""},
      {"-nan", "\"nan\""}, {"inf", "\"inf\""}, {"-inf", "\"-inf\""}};
  for (const auto& [text, json] : cases)
    EXPECT_EQ(JsonNumber(text), json) << text;
}

TEST_F(QorCtl, GetJsonHasEachKeyOnce) {
  ASSERT_EQ(Run({"new", "-o", P("a.data")}).Code, 0);
  // TS_Type asked twice still gives one key in the JSON object, while the text form prints it once
  // per request.
  TResult r = Run({"get", P("a.data"), "TS_Type", "Calc_Dist_Max", "TS_Type", "--json"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(r.Out, "{\n  \"TS_Type\": 2,\n  \"Calc_Dist_Max\": 500\n}\n");
  r = Run({"get", P("a.data"), "TS_Type", "TS_Type"});
  EXPECT_EQ(r.Out, "2\n2\n");
}

TEST_F(QorCtl, ErrorsExplainThemselvesAndWriteNothing) {
  ASSERT_EQ(Run({"new", "--layout", "2.04", "-o", P("old.data")}).Code, 0);
  ASSERT_EQ(Run({"new", "-o", P("new.data")}).Code, 0);
  const std::string out = P("out.data");
  const std::vector<std::uint8_t> oldBytes = Bytes("old.data");
  struct TCase {
    std::vector<std::string> Args;
    std::string Err; // the first line of the error output
  };
  // Each case must exit with QORCTL_ERROR, print nothing on standard output, match the first line
  // of standard error exactly, and never create out.data. Hex is accepted for whole-number
  // parameters but refused for Float32. With --clamp, nan and inf are still refused.
  const std::vector<TCase> cases{
      {{}, "qorctl: no command given (qorctl --help lists them)"},
      {{"frob"}, "qorctl: unknown command: frob (qorctl --help lists the commands)"},
      {{"info"}, "qorctl: wrong arguments for info; usage:"},
      {{"info", P("none.data")}, "qorctl: " + P("none.data") + ": open file error: no such file"},
      {{"dump", P("old.data"), "-o", out}, "qorctl: option -o does not apply to dump"},
      {{"dump", "--xml", P("old.data")}, "qorctl: unknown option: --xml"},
      {{"get", P("old.data"), "AS_FAngle_X0"},
       "qorctl: layout 02.04 has no parameter AS_FAngle_X0"},
      {{"get", P("old.data"), "ts_type"},
       "qorctl: layout 02.04 has no parameter ts_type; did you mean TS_Type?"},
      {{"get", P("old.data"), "Calc_Dist_Mx"},
       "qorctl: layout 02.04 has no parameter Calc_Dist_Mx; did you mean Calc_Dist_Max?"},
      {{"set", P("old.data"), "Int_MB_Address=247", "-o", out},
       "qorctl: Int_MB_Address: 247 is outside the limits 1 .. 246; nothing written (--clamp "
       "stores the nearest limit)"},
      {{"set", P("old.data"), "Calc_Dist_Max=nan", "-o", out},
       "qorctl: Calc_Dist_Max: nan is not a finite number; nothing written"},
      {{"set", P("old.data"), "Calc_Dist_Max=-inf", "-o", out},
       "qorctl: Calc_Dist_Max: -inf is not a finite number; nothing written"},
      // No limit is the nearest to a value that is not a number.
      {{"set", P("old.data"), "Calc_Dist_Max=nan", "--clamp", "-o", out},
       "qorctl: Calc_Dist_Max: nan is not a finite number; nothing written"},
      {{"set", P("old.data"), "Calc_Dist_Max=inf", "--clamp", "-o", out},
       "qorctl: Calc_Dist_Max: inf is not a finite number; nothing written"},
      {{"set", P("old.data"), "TS_Type=0x", "-o", out}, "qorctl: TS_Type: 0x is not a number"},
      {{"set", P("old.data"), "TS_Period=0x10000", "-o", out},
       "qorctl: TS_Period: 0x10000 does not fit UInt16 (0 .. 65535)"},
      {{"set", P("old.data"), "TS_Type", "-o", out}, "qorctl: expected NAME=VALUE, got: TS_Type"},
      {{"set", P("old.data"), "TS_Type=1", "Nope=2", "-o", out},
       "qorctl: layout 02.04 has no parameter Nope"},
      {{"set", P("old.data"), "TS_Type=two", "-o", out}, "qorctl: TS_Type: two is not a number"},
      {{"set", P("old.data"), "TS_Type=", "-o", out}, "qorctl: TS_Type: no value given"},
      {{"set", P("old.data"), "TS_Type=1.5", "-o", out},
       "qorctl: TS_Type: 1.5 is not a whole number (TS_Type is UInt8)"},
      {{"set", P("old.data"), "TS_Period=70000", "-o", out},
       "qorctl: TS_Period: 70000 does not fit UInt16 (0 .. 65535)"},
      {{"set", P("old.data"), "TS_Period=-1", "-o", out},
       "qorctl: TS_Period: -1 does not fit UInt16 (0 .. 65535)"},
      {{"set", P("old.data"), "TS_Const=1e39", "-o", out},
       "qorctl: TS_Const: 1e39 does not fit Float32 (-3.4028235e+38 .. 3.4028235e+38)"},
      {{"set", P("old.data"), "TS_Const=0x10", "-o", out},
       "qorctl: TS_Const: 0x10 is not a number"},
      {{"set", P("none.data"), "TS_Type=1", "-o", out},
       "qorctl: " + P("none.data") + ": open file error: no such file"},
      {{"set", P("old.data"), "-o", out, "-o", out, "TS_Type=1"}, "qorctl: option -o given twice"},
      {{"new", "--layout", "2.05", "-o", out}, "qorctl: unknown layout 2.05 (use 2.04 or 2.10)"},
      {{"new", "--layout", "2.10"}, "qorctl: new needs an output file (-o FILE)"},
      {{"new", "-o"}, "qorctl: option -o needs a value"},
      {{"new", "-o", P("nofolder/x.data")},
       "qorctl: write file error: " + P("nofolder/x.data") + ": No such file or directory"},
      {{"convert", P("new.data"), "-o", out},
       "qorctl: " + P("new.data") +
           ": Convert error: the file already has the newest layout 02.10"},
      {{"convert", P("old.data")}, "qorctl: convert needs an output file (-o FILE)"},
      {{"diff", P("old.data")}, "qorctl: wrong arguments for diff; usage:"},
      {{"diff", P("old.data"), P("none.data")},
       "qorctl: " + P("none.data") + ": open file error: no such file"},
      {{"info", FDir.string()},
       "qorctl: read file error: " + FDir.string() + ": not a regular file"},
  };
  for (const TCase& c : cases) {
    std::string shown;
    for (const auto& a : c.Args)
      shown += a + " ";
    // Every failure inside the loop shows the run's arguments, joined by spaces.
    SCOPED_TRACE(shown);
    const TResult r = Run(c.Args);
    EXPECT_EQ(r.Code, QORCTL_ERROR);
    EXPECT_EQ(r.Out, "");
    ASSERT_FALSE(r.Err.empty());
    EXPECT_EQ(Lines(r.Err)[0], c.Err);
    EXPECT_FALSE(fs::exists(out));
  }
  // After all the failing runs, the input is byte for byte as it was, and the folder holds only
  // the two files made at the start.
  EXPECT_EQ(Bytes("old.data"), oldBytes);
  // Nothing was left behind either: no output, no temporary files.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FDir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"new.data", "old.data"}));
}

} // namespace
} // namespace qor::cli
