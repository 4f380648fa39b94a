// qorctl site against qor-sensor-sim --bus: a line of simulated sensors on one
// pseudo-terminal, on real time. The scan finds exactly the simulated addresses, the
// backup holds each sensor's memory byte for byte and names the one that is missing,
// the diff lists exactly what one sensor's memory has changed, site set goes on past a
// sensor that refuses the store, and Ctrl+C lets the sensor in hand finish and leaves
// the rest untouched.
#include "sim_process.h"

#include <gtest/gtest.h>

#include "qorctl_site.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>

namespace qor::sim {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SiteE2E : public ::testing::Test {
protected:
  std::map<std::string, std::string> Env() const {
    return {{"QOR_CONFIG_DIR", Dir.Path().string()}};
  }
  fs::path P(const std::string& name) const { return Dir.Path() / name; }
  // The line on COM97, each sensor's memory in line/ADDR.data.
  void StartLine(std::vector<std::string> args) {
    args.insert(args.end(), {"--com", "97", "--memory", P("line").string()});
    Sim = std::make_unique<TSim>(args, Dir.Path());
    ASSERT_TRUE(Sim->Ready()) << Sim->ReadyLine();
  }
  TRunResult Qorctl(std::vector<std::string> args, std::chrono::milliseconds timeout = 60s) {
    args.insert(args.begin(), QORCTL);
    return RunProgram(args, Env(), timeout);
  }
  // site scan of addresses 1-10 into site.json, read back.
  cli::TSite Scan() {
    const TRunResult r = Qorctl({"site", "scan", "--port", "COM97", "--baud", "19200", "--addr",
                                 "1-10", "-o", P("site.json").string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::string error;
    const auto site = cli::ParseSite(FileBytes(P("site.json")), error);
    EXPECT_TRUE(site) << error;
    return site.value_or(cli::TSite{});
  }
  std::string Get(std::uint8_t addr, const std::string& name) {
    const TRunResult r =
        Qorctl({"get", P("line/" + std::to_string(addr) + ".data").string(), name}, 10s);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return r.Out;
  }

  TTempDir Dir;
  std::unique_ptr<TSim> Sim;
};

TEST_F(SiteE2E, ScanBackupAndDiffOfALine) {
  // The sensor at address 5 was set up differently before it was installed.
  fs::create_directories(P("line"));
  const std::string five = P("line/5.data").string();
  ASSERT_EQ(Qorctl({"new", "-o", five}).Status, 0);
  ASSERT_EQ(Qorctl({"set", five, "Int_MB_Address=5", "TS_Const=3", "Calc_Dist_Max=4000"}).Status,
            0);
  ASSERT_NO_FATAL_FAILURE(StartLine({"--bus", "2,5,9"}));

  cli::TSite site = Scan();
  ASSERT_EQ(site.Sensors.size(), 3u);
  EXPECT_EQ(site.Port, "COM97");
  EXPECT_EQ(site.Baud, 19200u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint8_t addr = std::array<std::uint8_t, 3>{2, 5, 9}[i];
    EXPECT_EQ(site.Sensors[i].Addr, addr);
    EXPECT_EQ(site.Sensors[i].Serial, "QOR-SIM-00000" + std::to_string(addr));
    EXPECT_EQ(site.Sensors[i].Layout, "02.10");
  }

  // A sensor that has gone from the line since the scan: said, and the others go on.
  cli::TSiteSensor gone = site.Sensors[0];
  gone.Addr = 7;
  gone.Serial = "QOR-SIM-000007";
  site.Sensors.insert(site.Sensors.begin() + 2, gone);
  { std::ofstream(P("site4.json")) << cli::SiteJson(site); }
  const TRunResult b = Qorctl({"site", "backup", P("site4.json").string(), P("bk").string()});
  EXPECT_EQ(b.Status, 4) << b.Err; // the first failure: no answer
  EXPECT_EQ(b.Out, "address 2, QOR-SIM-000002: saved as " + P("bk/QOR-SIM-000002.data").string() +
                       "\naddress 5, QOR-SIM-000005: saved as " +
                       P("bk/QOR-SIM-000005.data").string() +
                       "\naddress 7, QOR-SIM-000007: FAILED: no answer at its address\n"
                       "address 9, QOR-SIM-000009: saved as " +
                       P("bk/QOR-SIM-000009.data").string() + "\n");
  for (const int addr : {2, 5, 9}) {
    const std::string saved = FileBytes(P("bk/QOR-SIM-00000" + std::to_string(addr) + ".data"));
    EXPECT_EQ(saved.size(), 1024u);
    EXPECT_EQ(saved, FileBytes(P("line/" + std::to_string(addr) + ".data"))) << addr;
  }
  std::string error;
  const auto index = cli::ParseSiteIndex(FileBytes(P("bk/index.json")), error);
  ASSERT_TRUE(index) << error;
  ASSERT_EQ(index->size(), 4u);
  EXPECT_EQ((*index)[2].Addr, 7);
  EXPECT_EQ((*index)[2].Missing, "no answer at its address");
  EXPECT_TRUE((*index)[2].File.empty());
  for (const std::size_t i : {0u, 1u, 3u}) {
    EXPECT_TRUE((*index)[i].Missing.empty());
    EXPECT_EQ((*index)[i].Checksum.size(), 4u);
    EXPECT_GT((*index)[i].Time, 0);
  }

  // Against the backup of a sensor as delivered, only the one set up differently differs,
  // in exactly what was changed (its address is its own and no difference).
  const std::string ref = P("bk/QOR-SIM-000002.data").string();
  std::string refMax = Qorctl({"get", ref, "Calc_Dist_Max"}).Out;
  refMax.pop_back();
  TRunResult d = Qorctl({"site", "diff", P("bk").string(), ref});
  EXPECT_EQ(d.Status, 1) << d.Err;
  EXPECT_EQ(d.Out, "QOR-SIM-000005\t5\tTS_Const\t3\t0\nQOR-SIM-000005\t5\tCalc_Dist_Max\t4000\t" +
                       refMax + "\n")
      << d.Out;
  d = Qorctl({"site", "diff", P("bk").string(), ref, "--csv", "--only", "TS_Const"});
  EXPECT_EQ(d.Out, "serial_number,address,name,value,reference\nQOR-SIM-000005,5,TS_Const,3,0\n");
  d = Qorctl({"site", "diff", P("bk").string(), ref, "--json", "--only", "Int_MB_Address"});
  EXPECT_EQ(d.Out, "[\n  {\"serial_number\": \"QOR-SIM-000005\", \"address\": 5, \"name\": "
                   "\"Int_MB_Address\", \"value\": \"5\", \"reference\": \"2\"},\n  "
                   "{\"serial_number\": \"QOR-SIM-000009\", \"address\": 9, \"name\": "
                   "\"Int_MB_Address\", \"value\": \"9\", \"reference\": \"2\"}\n]\n");
  EXPECT_EQ(Qorctl({"site", "diff", P("bk").string(), ref, "--only", "No_Such"}).Status, 2);
}

TEST_F(SiteE2E, SetGoesOnPastASensorThatRefusesTheStore) {
  ASSERT_NO_FATAL_FAILURE(StartLine({"--bus", "3", "--fail-command", "1:5@2"}));
  ASSERT_EQ(Scan().Sensors.size(), 3u);
  const std::string site = P("site.json").string();

  // The line settings are the site file's; a wrong value is refused before any sensor.
  for (const char* wrong : {"Int_MB_Address=4", "Int_UART_Baudrate=96", "TS_Const=1e9"}) {
    const TRunResult r = Qorctl({"site", "set", site, "TS_Const=1", wrong}, 10s);
    EXPECT_EQ(r.Status, 2) << wrong;
    EXPECT_EQ(r.Out, "") << wrong;
  }

  const TRunResult r = Qorctl(
      {"site", "set", site, "TS_Const=4", "--verify", "--backup", P("before").string()}, 90s);
  EXPECT_EQ(r.Status, 5) << r.Err; // the refusal of the one
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> v;
    std::istringstream in(r.Out);
    for (std::string l; std::getline(in, l);)
      v.push_back(l);
    return v;
  }();
  ASSERT_EQ(lines.size(), 3u) << r.Out;
  EXPECT_TRUE(lines[0].starts_with("address 1, QOR-SIM-000001: changed and verified: TS_Const 0 "
                                   "-> 4; its configuration from before is in "))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("address 2, QOR-SIM-000002: FAILED: the sensor refused to "
                                   "store the configuration (its error 5)"))
      << lines[1];
  EXPECT_NE(lines[1].find("nothing was stored"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("address 3, QOR-SIM-000003: changed and verified")) << lines[2];
  EXPECT_NE(r.Err.find("qorctl: 2 of 3 sensors done, 1 failed, 0 not done"), std::string::npos)
      << r.Err;
  EXPECT_EQ(Get(1, "TS_Const"), "4\n");
  EXPECT_EQ(Get(2, "TS_Const"), "0\n");
  EXPECT_EQ(Get(3, "TS_Const"), "4\n");
  std::size_t backups = 0;
  for (const auto& e : fs::directory_iterator(P("before")))
    backups += e.path().extension() == ".data";
  EXPECT_EQ(backups, 3u);

  // The password as for qorctl write: --password is said once for the whole run, however
  // many sensors it serves; --password-file is taken as well.
  const std::string warning = "warning: a password given with --password";
  const TRunResult given =
      Qorctl({"site", "set", site, "TS_Const=5", "--addr", "1,3", "--password", "any"}, 90s);
  EXPECT_EQ(given.Status, 0) << given.Err;
  EXPECT_EQ(given.Err.find(warning), given.Err.rfind(warning)) << given.Err;
  EXPECT_NE(given.Err.find(warning), std::string::npos) << given.Err;
  test::WriteText(P("password"), "any\n");
  fs::permissions(P("password"), fs::perms::owner_read | fs::perms::owner_write);
  const TRunResult file = Qorctl(
      {"site", "set", site, "TS_Const=6", "--addr", "1", "--password-file", P("password").string()},
      60s);
  EXPECT_EQ(file.Status, 0) << file.Err;
  EXPECT_EQ(Get(1, "TS_Const"), "6\n");
}

// A line that hands every request back: --echo (or the settings' echo) serves the site's
// scan, its identity probes and its reads as it serves every other command.
TEST_F(SiteE2E, AnEchoingLine) {
  ASSERT_NO_FATAL_FAILURE(StartLine({"--bus", "2", "--echo"}));
  TRunResult r = Qorctl({"site", "scan", "--port", "COM97", "--baud", "19200", "--addr", "1-4",
                         "--echo", "on", "-o", P("site.json").string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err.find("garbled"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("site file " + P("site.json").string() + " saved (2 sensors)"),
            std::string::npos)
      << r.Err;
  r = Qorctl({"site", "backup", P("site.json").string(), P("backup").string(), "--echo", "auto"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(fs::exists(P("backup/QOR-SIM-000002.data"))) << r.Out << r.Err;
}

TEST_F(SiteE2E, CtrlCLetsTheSensorInHandFinishAndLeavesTheRestUntouched) {
  ASSERT_NO_FATAL_FAILURE(StartLine({"--bus", "3"}));
  ASSERT_EQ(Scan().Sensors.size(), 3u);
  TProcess set({QORCTL, "site", "set", P("site.json").string(), "TS_Const=6"}, Env());
  // The first sensor's line: the second is in hand when the signal comes.
  const auto first = set.ReadLine(60s);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "address 1, QOR-SIM-000001: changed: TS_Const 0 -> 6");
  ::kill(set.Pid(), SIGINT);
  const TRunResult r = set.Wait(60s);
  EXPECT_EQ(r.Status, 130) << r.Err;
  // The second finished its write, or the signal came before its write or before its
  // turn; its line says which, the totals agree, and so does its memory.
  const std::string second = r.Out.substr(0, r.Out.find('\n'));
  const bool secondDone = second == "address 2, QOR-SIM-000002: changed: TS_Const 0 -> 6";
  EXPECT_TRUE(secondDone ||
              second == "address 2, QOR-SIM-000002: not done: stopped before the write; nothing "
                        "stored" ||
              second == "address 2, QOR-SIM-000002: not done: stopped before its turn; untouched")
      << r.Out;
  EXPECT_TRUE(r.Out.ends_with("\naddress 3, QOR-SIM-000003: not done: stopped before its turn; "
                              "untouched\n"))
      << r.Out;
  EXPECT_NE(r.Err.find(secondDone ? "2 of 3 sensors done, 0 failed, 1 not done"
                                  : "1 of 3 sensors done, 0 failed, 2 not done"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("qorctl: cancelled by the user"), std::string::npos) << r.Err;
  EXPECT_EQ(Get(1, "TS_Const"), "6\n");
  EXPECT_EQ(Get(2, "TS_Const"), secondDone ? "6\n" : "0\n");
  EXPECT_EQ(Get(3, "TS_Const"), "0\n");
}

// Several lines at once: a Modbus TCP gateway's line (slow, 20 ms each way) and a
// pseudo-terminal line, two sensors on each (the address 2 on both). The scan keeps each
// sensor with its line; the backup reads the lines at once and tells them line by line,
// whichever finishes first; a file of one line as earlier versions wrote it works as
// before; a dead line fails its own sensors with its reason and stops no other.
TEST_F(SiteE2E, SeveralLinesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLine({"--bus", "2,5"}));
  fs::create_directories(P("net"));
  TSim net({"--tcp", "0", "--bus", "2,7", "--serial", "QOR-NET-000000", "--latency-ms", "20",
            "--memory", P("netline").string()},
           P("net"));
  ASSERT_TRUE(net.Ready()) << net.ReadyLine();
  const std::string gw = net.Device();

  const TRunResult scan = Qorctl({"site", "scan", "--port", gw, "--port", "COM97", "--baud",
                                  "19200", "--addr", "1-8", "-o", P("site.json").string()});
  ASSERT_EQ(scan.Status, 0) << scan.Err;
  auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      v.push_back(l);
    return v;
  };
  const std::vector<std::string> found = lines(scan.Out);
  const std::vector<std::pair<std::string, std::string>> where{
      {gw, "address 2:"}, {gw, "address 7:"}, {"COM97", "address 2:"}, {"COM97", "address 5:"}};
  ASSERT_EQ(found.size(), where.size()) << scan.Out;
  for (std::size_t i = 0; i < where.size(); ++i)
    EXPECT_TRUE(found[i].starts_with(where[i].first) &&
                found[i].find(where[i].second) != std::string::npos)
        << found[i];
  std::string error;
  const auto site = cli::ParseSite(FileBytes(P("site.json")), error);
  ASSERT_TRUE(site) << error;
  ASSERT_EQ(site->Sensors.size(), 4u);
  for (std::size_t i = 0; i < where.size(); ++i) {
    const cli::TSiteSensor& s = site->Sensors[i];
    EXPECT_EQ(cli::SiteLinePort(*site, s), where[i].first);
    EXPECT_EQ(s.Port, where[i].first);
    EXPECT_EQ("address " + std::to_string(s.Addr) + ":", where[i].second);
  }

  auto saved = [&](const std::string& who, const std::string& dir, const std::string& serial) {
    return who + ", " + serial + ": saved as " + P(dir + "/" + serial + ".data").string();
  };
  struct TCase {
    const char* Name;
    std::function<void(cli::TSite&)> Edit;
    int Exit;
    std::vector<std::string> Told; // each line of standard output begins so
  };
  const TCase cases[] = {
      {"two",
       [](cli::TSite&) {},
       0,
       {saved(gw + ", address 2", "two", "QOR-NET-000002"),
        saved(gw + ", address 7", "two", "QOR-NET-000007"),
        saved("COM97, address 2", "two", "QOR-SIM-000002"),
        saved("COM97, address 5", "two", "QOR-SIM-000005")}},
      // Written as earlier versions wrote it: one port for the site, none per sensor.
      {"old",
       [](cli::TSite& s) {
         s.Sensors.erase(s.Sensors.begin(), s.Sensors.begin() + 2);
         s.Port = "COM97";
         s.Device = s.Sensors[0].Device;
         for (cli::TSiteSensor& x : s.Sensors)
           x.Port = x.Device = x.Echo = "";
       },
       0,
       {saved("address 2", "old", "QOR-SIM-000002"), saved("address 5", "old", "QOR-SIM-000005")}},
      // A gateway nobody answers at, named first.
      {"dead",
       [](cli::TSite& s) {
         cli::TSiteSensor x = s.Sensors[0];
         x.Port = x.Device = "tcp://127.0.0.1:1";
         x.Serial = "QOR-GONE-3";
         x.Addr = 3;
         s.Sensors.insert(s.Sensors.begin(), x);
       },
       3,
       {"tcp://127.0.0.1:1, address 3, QOR-GONE-3: FAILED: tcp://127.0.0.1:1 refused the "
        "connection",
        saved(gw + ", address 2", "dead", "QOR-NET-000002"),
        saved(gw + ", address 7", "dead", "QOR-NET-000007"),
        saved("COM97, address 2", "dead", "QOR-SIM-000002"),
        saved("COM97, address 5", "dead", "QOR-SIM-000005")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    cli::TSite edited = *site;
    c.Edit(edited);
    const std::string file = P(std::string(c.Name) + ".json").string();
    { std::ofstream(file) << cli::SiteJson(edited); }
    if (std::string(c.Name) == "old") { // no line of its own per sensor in the file
      EXPECT_EQ(FileBytes(file).find("\"echo\""), std::string::npos);
    }
    const TRunResult b = Qorctl({"site", "backup", file, P(c.Name).string()});
    EXPECT_EQ(b.Status, c.Exit) << b.Err;
    const std::vector<std::string> told = lines(b.Out);
    ASSERT_EQ(told.size(), c.Told.size()) << b.Out;
    for (std::size_t i = 0; i < told.size(); ++i)
      EXPECT_TRUE(told[i].starts_with(c.Told[i])) << told[i] << "\n" << c.Told[i];
  }
  for (const auto& [serial, memory] :
       {std::pair("QOR-NET-000007", "netline/7.data"), std::pair("QOR-SIM-000005", "line/5.data")})
    EXPECT_EQ(FileBytes(P("two/" + std::string(serial) + ".data")), FileBytes(P(memory)));
}

} // namespace
} // namespace qor::sim
