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
  s.Sensors = {{3, 19200, "QOR-\"A\"\\1", "03.01 [B-02.01]", "02.10", 7, 1797160000, "", "", ""},
               {12, 9600, "", "-", "02.04", 0, 0, "", "", ""}};
  return s;
}

// A site of two lines: the second behind a gateway, with the address 3 again and an echo.
TSite TwoLines() {
  TSite s = TwoSensors();
  s.Sensors.push_back({3, 19200, "QOR-3", "03.01 [B-02.01]", "02.10", 0, 0, "tcp://127.0.0.1:1502",
                       "tcp://127.0.0.1:1502", "on"});
  return s;
}

TEST(SiteFiles, SiteAndIndexReadBackAsWritten) {
  const TSite site = TwoSensors();
  std::string error;
  for (const TSite& written : {site, TwoLines()}) {
    const auto back = ParseSite(SiteJson(written), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, written);
  }

  const std::vector<TSiteBackupEntry> index{{"QOR-1", 3, 1797168100, "QOR-1.data", "3A4F", ""},
                                            {"QOR-2", 12, 0, "", "", "no answer at its address"}};
  const auto indexBack = ParseSiteIndex(SiteIndexJson(index, site), error);
  ASSERT_TRUE(indexBack) << error;
  EXPECT_EQ(*indexBack, index);
}

// A file of one line as earlier versions wrote it (no line per sensor) loads unchanged,
// every sensor on the site's port; a file of several lines lists its sensors line by line
// in the order of the lines' first mention, by address on each.
TEST(SiteFiles, EachSensorOnItsLine) {
  const std::string old = R"({"port": "COM5", "device": "/dev/ttyUSB0", "baud": 19200,
    "time": 1797168001, "sensors": [
    {"address": 4, "baud": 19200, "serial_number": "B", "firmware": "f", "layout": "02.10",
     "config_writes": 0, "config_time": 0},
    {"address": 2, "baud": 19200, "serial_number": "A", "firmware": "f", "layout": "02.10",
     "config_writes": 0, "config_time": 0}]})";
  std::string error;
  const auto one = ParseSite(old, error);
  ASSERT_TRUE(one) << error;
  ASSERT_EQ(one->Sensors.size(), 2u);
  EXPECT_EQ(one->Sensors[0].Serial, "A");
  for (const TSiteSensor& s : one->Sensors) {
    EXPECT_EQ(SiteLinePort(*one, s), "COM5");
    EXPECT_EQ(s.Echo, "");
  }
  // Written again, it is the file an earlier version reads: no line of its own per sensor.
  EXPECT_EQ(SiteJson(*one).find("\"echo\""), std::string::npos);
  EXPECT_EQ(SiteJson(*one).find("\"port\""), SiteJson(*one).rfind("\"port\""));

  TSite mixed = TwoLines();
  std::swap(mixed.Sensors[0], mixed.Sensors[2]); // the gateway's sensor first in the file
  const auto back = ParseSite(SiteJson(mixed), error);
  ASSERT_TRUE(back) << error;
  std::vector<std::pair<std::string, int>> order;
  for (const TSiteSensor& s : back->Sensors)
    order.emplace_back(SiteLinePort(*back, s), s.Addr);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{
                       {"tcp://127.0.0.1:1502", 3}, {"COM5", 3}, {"COM5", 12}}));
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
      {replaced("\"config_time\": 0}", "\"config_time\": 0, \"echo\": \"loud\"}"),
       "\"echo\" is not on, off or auto"},
      {replaced("\"config_time\": 0}", "\"config_time\": 0, \"port\": \"COM6\"}"),
       "\"device\" is missing"},
      {replaced("\"config_time\": 0}", "\"config_time\": 0, \"port\": \"\", \"device\": \"\"}"),
       "\"port\" is empty"},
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
