// The files of qorctl site: the site file and the backup index read back as written,
// and every damaged one refused with its reason; the names of the backup files.
#include "qorctl_site.h"

#include <gtest/gtest.h>

namespace qor::cli {
namespace {

TSite TwoSensors() {
  TSite s;
  s.Port = "COM5";
  s.Device = "/dev/ttyUSB0";
  s.Baud = 19200;
  s.Time = 1797168001;
  s.Sensors = {{3, 19200, "QOR-\"A\"\\1", "03.01 [B-02.01]", "02.10", 7, 1797160000},
               {12, 9600, "", "-", "02.04", 0, 0}};
  return s;
}

TEST(SiteFiles, SiteAndIndexReadBackAsWritten) {
  const TSite site = TwoSensors();
  std::string error;
  const auto back = ParseSite(SiteJson(site), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, site);

  const std::vector<TSiteBackupEntry> index{{"QOR-1", 3, 1797168100, "QOR-1.data", "3A4F", ""},
                                            {"QOR-2", 12, 0, "", "", "no answer at its address"}};
  const auto indexBack = ParseSiteIndex(SiteIndexJson(index, site), error);
  ASSERT_TRUE(indexBack) << error;
  EXPECT_EQ(*indexBack, index);
}

TEST(SiteFiles, DamagedFilesAreRefusedWithTheReason) {
  const std::string good = SiteJson(TwoSensors());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"", "not valid JSON at character 1"},
      {good.substr(0, good.size() / 2), "not valid JSON"},
      {good + "x", "not valid JSON"},
      {"[]", "\"port\" is missing or not a string"},
      {replaced("\"baud\": 19200,", "\"baud\": \"fast\","), "\"baud\" is missing"},
      {replaced("\"address\": 3", "\"address\": 0"), "\"address\" is missing or not a whole "
                                                     "number from 1 to 247"},
      {replaced("\"address\": 3", "\"address\": 2.5"), "\"address\""},
      {replaced("\"address\": 12", "\"address\": 3"), "address 3 twice"},
      {replaced("\"sensors\": [", "\"sensors\": {\"a\": ["), "not valid JSON"},
      {replaced("\"layout\": \"02.10\", ", ""), "\"layout\" is missing"},
      {std::string(100, '[') + std::string(100, ']'), "not valid JSON"}, // too deep
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_FALSE(ParseSite(text, error)) << text;
    EXPECT_NE(error.find(reason), std::string::npos) << text << "\n" << error;
  }
  // An index whose file name would lead out of its folder.
  std::string error;
  const std::string index =
      SiteIndexJson({{"X", 1, 5, "../../etc/x.data", "0000", ""}}, TwoSensors());
  EXPECT_FALSE(ParseSiteIndex(index, error));
  EXPECT_NE(error.find("is no file name"), std::string::npos) << error;
}

TEST(SiteFiles, BackupFileNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"QOR-SIM-000001", "QOR-SIM-000001.data"},
      {"A/B\\C:D E", "A_B_C_D_E.data"},
      {"", "sensor-7.data"},
      {"..", "sensor-7.data"},
      {std::string("AB\0CD", 5), "AB.data"},
  };
  for (const auto& [serial, name] : cases)
    EXPECT_EQ(SiteBackupFileName(serial, 7), name) << serial;
}

} // namespace
} // namespace qor::cli
