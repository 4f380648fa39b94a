// The settings file's text form and the registry kinds over it.
#include "reg_file.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor {
namespace {

// Parses text that must be sound and returns the document. The streamed message is built only when
// the expectation fails, that is when error holds a value, so error-> is never reached on success.
TRegDocument ParseOk(std::string_view text) {
  std::optional<TRegParseError> error;
  TRegDocument doc = TRegDocument::Parse(text, error);
  EXPECT_FALSE(error) << "line " << error->Line << ": " << error->Reason;
  return doc;
}

TEST(RegFile, ReadsWhatRegeditAndHandsWrite) {
  // BOM, CRLF, comments, blank lines, a default value, a wrapped binary, a foreign kind,
  // upper-case "DWORD", a key named twice in another letter case.
  const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                           "\r\n"
                           "; written by hand\r\n"
                           "[HKEY_CURRENT_USER\\Software\\QOR\\Utility]\r\n"
                           "@=\"default\"\r\n"
                           "\"GenLang\"=DWORD:1\r\n"
                           "  \"Blob\" = hex:01,02,\\\r\n"
                           "    03 , ff\r\n"
                           "\"Multi\"=hex(7):41,00,00,00\r\n"
                           "[hkey_current_user\\software\\qor\\utility]\r\n"
                           "\"genlang\"=dword:0000012c\r\n"
                           "\"Path\"=\"C:\\temp\\\\x\"\r\n";
  // The leading BOM and the CRLF endings are accepted, and blank lines and ';' lines are skipped.
  const TRegDocument doc = ParseOk(text);
  // The second header differs from the first only in letter case, so it opens the same key again
  // rather than making a second key.
  ASSERT_EQ(doc.Keys().size(), 1u);
  const TRegKey* key = doc.FindKey("HKEY_CURRENT_USER\\SOFTWARE\\QOR\\Utility");
  ASSERT_NE(key, nullptr);
  // The five names are the default value, GenLang (given twice), Blob, Multi and Path.
  ASSERT_EQ(key->Values().size(), 5u);

  EXPECT_EQ(key->Find("")->Text, "default");
  const TRegValue* lang = key->Find("GENLANG");
  EXPECT_EQ(lang->Name, "GenLang"); // the first spelling stays
  // dword:0000012c is 0x12c = 300.
  EXPECT_EQ(lang->Dword, 300u);     // the later line wins
  // The trailing backslash joins the next line, and spaces around the commas are ignored, which
  // gives four bytes.
  EXPECT_EQ(key->Find("Blob")->Bytes, (std::vector<std::uint8_t>{1, 2, 3, 0xff}));
  // A kind other than string, dword and plain hex is kept as Other, with its kind number beside
  // it, so it can be written back as it was.
  EXPECT_EQ(key->Find("Multi")->Type, TRegType::Other);
  EXPECT_EQ(key->Find("Multi")->OtherType, 7u);
  // An unknown escape keeps its backslash, so a hand-typed path survives.
  EXPECT_EQ(key->Find("Path")->Text, "C:\\temp\\x");
}

TEST(RegFile, FormatAndParseAreInverse) {
  TRegDocument doc;
  TRegKey& k = doc.AddKey("HKEY_CURRENT_USER\\Software\\QOR\\Utility\\Osc");
  // This text holds a double quote, backslashes, a literal backslash-n, a real newline, a CR, a
  // tab and a trailing backslash, and the text form must carry each of them.
  const std::string tricky = "Профиль «Эхо» \"A\" C:\\dir\\ \\n\nline2\r\tend\\";
  // The fields go in this order: Name, Type, Dword, Text, Bytes, OtherType.
  k.Set({"OscProf0Name", TRegType::String, 0, tricky, {}, 0});
  k.Set({"Name \"quoted\" \\ Имя", TRegType::String, 0, "", {}, 0});
  // The empty name is the default value, written as @. 0xffffffff is the top of the dword range.
  k.Set({"", TRegType::Dword, 0xffffffffu, "", {}, 0});
  // An empty binary must come back as an empty list.
  k.Set({"Empty", TRegType::Binary, 0, "", {}, 0});
  k.Set({"Foreign", TRegType::Other, 0, "", {0x41, 0, 0x42}, 0x2}); // REG_EXPAND_SZ
  // A key with no values is still written and parsed back.
  doc.AddKey("HKEY_LOCAL_MACHINE\\Other");

  const std::string text = doc.Format();
  // Parsing the formatted text gives an equal document, and formatting that document again gives
  // the same text.
  EXPECT_EQ(ParseOk(text), doc);
  EXPECT_EQ(ParseOk(text).Format(), text);
  // Cyrillic stays readable UTF-8; quote and backslash are escaped the REGEDIT4 way.
  EXPECT_NE(text.find("\"OscProf0Name\"=\"Профиль «Эхо» \\\"A\\\" C:\\\\dir\\\\ \\\\n\\nline2"),
            std::string::npos)
      << text;
  // A dword is written as eight lower-case hex digits, and each line ends with LF alone.
  EXPECT_NE(text.find("@=dword:ffffffff\n"), std::string::npos);
  EXPECT_NE(text.find("\"Foreign\"=hex(2):41,00,42\n"), std::string::npos);
  EXPECT_NE(text.find("\n[HKEY_LOCAL_MACHINE\\Other]\n"), std::string::npos);
}

TEST(RegFile, DamagedTextNamesItsLine) {
  struct TCase {
    const char* Text;
    std::size_t Line;
  };
  const TCase cases[] = {
      {"", 1},
      {"\n\n", 1},
      {"Windows Registry Editor Version 5.00\n", 1},
      {"REGEDIT4\n\"A\"=dword:1\n", 2},
      {"REGEDIT4\n[K]\n\"A\"=\"open\n", 3},
      {"REGEDIT4\n[K]\n\"A=dword:1\n", 3},
      {"REGEDIT4\n[K]\n\"A\"dword:1\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=dword:123456789\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=dword:\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=dword:12g\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=hex:1,2,zz\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=hex:100\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=hex(:00\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=hex:00,\\\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=\"x\" trailing\n", 3},
      {"REGEDIT4\n[K]\n\"A\"=-\n", 3},
      {"REGEDIT4\n[K\n", 2},
      {"REGEDIT4\n[]\n", 2},
      {"REGEDIT4\n[-K]\n", 2},
      {"REGEDIT4\n[K]\nGenLang=1\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    std::optional<TRegParseError> error;
    // The returned document is discarded, and only the error is checked.
    TRegDocument::Parse(c.Text, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Line, c.Line) << error->Reason;
  }
}

// What the store writes for each kind, read back the way the Windows registry does.
TEST(RegMemoryRegistry, KindsAreKeptAndCheckedOnRead) {
  // The name given here is quoted in error texts, as the cases for the second store below show
  // with other.reg.
  TRegMemoryRegistry reg("test.reg");
  // With create set to false, a missing key is not made and the call reports false.
  ASSERT_FALSE(reg.OpenKey("Software\\QOR\\Missing", false));
  ASSERT_TRUE(reg.OpenKey("Software\\QOR\\Utility", true));
  reg.WriteInteger("Int", 300);
  reg.WriteInteger("Neg", -120);
  reg.WriteBool("Bool", true);
  reg.WriteFloat("Real", 500.0);
  reg.WriteFloat("Nan", std::numeric_limits<double>::quiet_NaN());
  reg.WriteString("Text", "COM1");

  const std::string text = reg.Document().Format();
  // Key paths given to OpenKey are placed under HKEY_CURRENT_USER.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\QOR\\Utility]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Int\"=dword:0000012c\n"), std::string::npos);
  // -120 is stored as its 32-bit two's complement: 0x100000000 - 120 = 0xffffff88.
  EXPECT_NE(text.find("\"Neg\"=dword:ffffff88\n"), std::string::npos);
  EXPECT_NE(text.find("\"Bool\"=dword:00000001\n"), std::string::npos);
  // A real is stored as the eight bytes of the double, low byte first. 500.0 is
  // 0x407F400000000000.
  EXPECT_NE(text.find("\"Real\"=hex:00,00,00,00,00,40,7f,40\n"), std::string::npos);
  EXPECT_NE(text.find("\"Text\"=\"COM1\"\n"), std::string::npos);

  // Value names are found regardless of letter case.
  EXPECT_EQ(reg.ReadInteger("int"), 300);
  EXPECT_EQ(reg.ReadInteger("Neg"), -120);
  EXPECT_TRUE(reg.ReadBool("Bool"));
  EXPECT_TRUE(reg.ReadBool("Int")); // any non-zero integer is true, as on Windows
  EXPECT_EQ(reg.ReadFloat("Real"), 500.0);
  EXPECT_TRUE(std::isnan(reg.ReadFloat("Nan")));
  EXPECT_EQ(reg.ReadString("Text"), "COM1");

  // A 4-byte binary is no real; a dword is no text; a text is no number.
  TRegValue short4{"Short", TRegType::Binary, 0, "", {0, 0, 0x80, 0x3f}, 0};
  TRegDocument doc;
  doc.AddKey("HKEY_CURRENT_USER\\K").Set(short4);
  // A second store is built over a prepared document, so a value of the wrong kind can be placed
  // in it directly.
  TRegMemoryRegistry other("other.reg", doc);
  // K is taken under HKEY_CURRENT_USER, as the message check below confirms.
  ASSERT_TRUE(other.OpenKey("K", false));
  struct TCase {
    const char* Name;
    // Lambdas without captures convert to this plain function pointer.
    void (*Read)(IRegistry&, const char*);
    const char* Id;
  };
  const TCase cases[] = {
      {"Short", [](IRegistry& r, const char* n) { r.ReadFloat(n); }, "REG_ERR_WRONG_KIND_REAL"},
      {"Short", [](IRegistry& r, const char* n) { r.ReadInteger(n); },
       "REG_ERR_WRONG_KIND_INTEGER"},
      {"Short", [](IRegistry& r, const char* n) { r.ReadBool(n); }, "REG_ERR_WRONG_KIND_BOOLEAN"},
      {"Short", [](IRegistry& r, const char* n) { r.ReadString(n); }, "REG_ERR_WRONG_KIND_TEXT"},
      {"Nothing", [](IRegistry& r, const char* n) { r.ReadString(n); }, "REG_ERR_NO_VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    try {
      c.Read(other, c.Name);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryError& e) {
      // Each read must throw. The first part of the message carries the ID, and what() names the
      // value in quotes, the full key path and the file.
      EXPECT_EQ(e.Message().Parts.at(0).Id, c.Id);
      const std::string what = e.what();
      EXPECT_NE(what.find(std::string("\"") + c.Name + "\""), std::string::npos) << what;
      EXPECT_NE(what.find("HKEY_CURRENT_USER\\K"), std::string::npos) << what;
      EXPECT_NE(what.find("other.reg"), std::string::npos) << what;
    }
  }
  other.CloseKey();
  // After CloseKey no key is open, so even a value that exists cannot be read.
  EXPECT_THROW(other.ReadInteger("Short"), ERegistryError); // no key open
}

TEST(SettingsMessage, FormatsInEitherLanguageWithValuesInserted) {
  TSettingsMessage m;
  // Add returns the message, so parts can be chained. Each list fills the placeholders of its text
  // in order.
  m.Add("REG_ERR_WRITE", {"/x/Utility.reg", "No space left on device"})
      .Add("REG_MORE_WRONG_KIND", {"3"});
  EXPECT_EQ(m.Text(0), "The settings file \"/x/Utility.reg\" cannot be written: No space left "
                       "on device. The file is left as it was. Further values of the wrong "
                       "kind, each replaced by its default: 3.");
  EXPECT_EQ(m.Text(1).find("Не удаётся записать файл настроек \"/x/Utility.reg\""), 0u);
  EXPECT_EQ(m.Text(7), m.Text(0)); // an unknown language code falls back to English
  // An ID with no text is shown as the ID itself.
  EXPECT_EQ(FormatSettingsText({"NO_SUCH_ID", {}}, 0), "NO_SUCH_ID");
}

} // namespace
} // namespace qor
