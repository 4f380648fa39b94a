#include "utf8_path.h"

#include "atomic_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

namespace fs = std::filesystem;

// The names the file system shows in a folder, as UTF-8 text.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    names.push_back(PathToUtf8(e.path().filename()));
  return names;
}

TEST(Utf8Path, NamesWithAnyLettersRoundTrip) {
  struct TCase {
    std::string Text;
    std::wstring Wide; // what Windows must see
  };
  const TCase cases[] = {
      {"plain.data", L"plain.data"},
      {"Резерв.data", L"Резерв.data"},
      {"Папка/журнал.txt", L"Папка/журнал.txt"},
      {"Ölmessung Straße €.csv", L"Ölmessung Straße €.csv"},
      {"測定 😀.data", L"測定 😀.data"}, // a character outside the BMP: a surrogate pair
  };
  for (const TCase& c : cases) {
    const fs::path p = PathFromUtf8(c.Text);
    EXPECT_EQ(PathToUtf8(p), c.Text);
#ifdef _WIN32
    EXPECT_EQ(p.native(), c.Wide) << c.Text;
#else
    EXPECT_EQ(p.native(), c.Text);
#endif
  }
  EXPECT_EQ(PathToUtf8(PathFromUtf8("Папка/журнал.txt").filename()), "журнал.txt");
  EXPECT_EQ(PathToUtf8(PathFromUtf8("Папка/журнал.txt").parent_path()), "Папка");
#ifndef _WIN32
  // Linux takes a name's bytes as they are, UTF-8 or not.
  const std::string latin1 = "M\xfc"
                             "ller.data";
  EXPECT_EQ(PathFromUtf8(latin1).native(), latin1);
  EXPECT_EQ(PathToUtf8(PathFromUtf8(latin1)), latin1);
#endif
}

TEST(Utf8Path, AFileInACyrillicFolderIsWrittenFoundAndReadUnderItsName) {
  test::TTempDir temp;
  const fs::path dir = temp.Path() / PathFromUtf8("Папка Ω");
  ASSERT_TRUE(fs::create_directory(dir));
  const fs::path file = dir / PathFromUtf8("Резерв 測定.data");
  const std::string bytes("bytes\r\n\0\xff", 9);
  ASSERT_FALSE(WriteFileAtomic(file, bytes));
  EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"Папка Ω"});
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"Резерв 測定.data"});
  // The whole path as text and back, as a program hands it on, names the same file.
  const std::string text = PathToUtf8(file);
  EXPECT_EQ(PathFromUtf8(text), file);
  EXPECT_EQ(test::ReadText(PathFromUtf8(text)), bytes);
  // Text put together from the folder's text and a name, with a "/" between.
  EXPECT_EQ(test::ReadText(PathFromUtf8(PathToUtf8(dir) + "/Резерв 測定.data")), bytes);
}

} // namespace
} // namespace qor
