// The settings' folder on Windows, and a settings file under a Cyrillic name written
// and read back there (wide names all the way down).
#include "atomic_file.h"
#include "config_dir.h"
#include "temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace qor {
namespace {

namespace fs = std::filesystem;

TEST(ConfigDirWin32, EnvironmentDecidesTheFolder) {
  struct TCase {
    const char* Override;
    const char* AppData;
    const char* Want;
  };
  const TCase cases[] = {
      {"D:\\qor", "C:\\Users\\x\\AppData\\Roaming", "D:\\qor"},
      {nullptr, "C:\\Users\\x\\AppData\\Roaming", "C:\\Users\\x\\AppData\\Roaming\\QOR"},
      {"", "C:\\Users\\x\\AppData\\Roaming", "C:\\Users\\x\\AppData\\Roaming\\QOR"},
  };
  for (const TCase& c : cases) {
    test::TScopedEnv over("QOR_CONFIG_DIR", c.Override);
    test::TScopedEnv appData("APPDATA", c.AppData);
    EXPECT_EQ(ConfigDir(), fs::path(c.Want));
    EXPECT_EQ(SettingsFilePath(), fs::path(c.Want) / "Utility.reg");
  }
}

TEST(ConfigDirWin32, FilesUnderNonAsciiNamesAreReplacedWhole) {
  test::TTempDir dir;
  // UTF-8 names as the program gets them from its command line.
  const fs::path folder = dir.Path() / fs::path(u8"Настройки");
  const fs::path file = folder / fs::path(u8"данные.reg");
  std::error_code ec;
  ASSERT_TRUE(EnsureDir(folder, ec)) << ec.message();
  for (const char* text : {"first", "second, longer"}) {
    ASSERT_FALSE(WriteFileAtomic(file, std::string_view(text)));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
  // Nothing left beside it, and the name reads back as UTF-8.
  const auto entries = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(fs::directory_iterator(folder)->path().filename().string(), "данные.reg");
}

} // namespace
} // namespace qor
