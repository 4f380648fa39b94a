// qorctl against qor-sensor-sim behind a simulated network gateway, on real time: a line
// of sensors behind a Modbus TCP gateway (--tcp) and behind a transparent serial server
// (--rtu-tcp, its replies cut into pieces) is scanned, read, written and streamed from
// exactly as over a serial port; a gateway that ends its connection halfway through
// replies costs an attempt, never the operation.
#include "sim_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qor::sim {
namespace {

namespace fs = std::filesystem;

class NetE2E : public ::testing::TestWithParam<const char*> {
protected:
  std::map<std::string, std::string> Env() const {
    return {{"QOR_CONFIG_DIR", Dir.Path().string()}};
  }
  fs::path P(const std::string& name) const { return Dir.Path() / name; }
  void StartSim(std::vector<std::string> args) {
    Sim = std::make_unique<TSim>(args, Dir.Path());
    ASSERT_TRUE(Sim->Ready()) << Sim->ReadyLine();
  }
  TRunResult Qorctl(std::vector<std::string> args, std::chrono::milliseconds timeout = 60s) {
    args.insert(args.begin(), QORCTL);
    return RunProgram(args, Env(), timeout);
  }
  std::string Get(const fs::path& file, const std::string& name) {
    const TRunResult r = Qorctl({"get", file.string(), name}, 10s);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return r.Out;
  }

  TTempDir Dir;
  std::unique_ptr<TSim> Sim;
};

TEST_P(NetE2E, ALineBehindAGatewayIsScannedReadWrittenAndStreamed) {
  const bool rtu = std::string(GetParam()) == "--rtu-tcp";
  std::vector<std::string> args{GetParam(), "0", "--bus", "2,4", "--memory", P("line").string()};
  if (rtu)
    args.insert(args.end(), {"--split", "--latency-ms", "5"});
  ASSERT_NO_FATAL_FAILURE(StartSim(args));
  const std::string port = Sim->Device();
  ASSERT_EQ(port.rfind(rtu ? "rtu+tcp://127.0.0.1:" : "tcp://127.0.0.1:", 0), 0u) << port;

  // One round of probes: the gateway owns the line's rate.
  TRunResult r = Qorctl({"scan", "--port", port, "--baud", "19200,9600", "--addr", "1-5"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("address 2: serial number QOR-SIM-000002"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("address 4: serial number QOR-SIM-000004"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("9600"), std::string::npos) << r.Out;

  r = Qorctl({"read", "--port", port, "--addr", "4", "-o", P("four.data").string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Get(P("four.data"), "Int_MB_Address"), "4\n");

  ASSERT_EQ(
      Qorctl({"set", P("four.data").string(), "TS_Const=3", "-o", P("new.data").string()}).Status,
      0);
  r = Qorctl({"write", P("new.data").string(), "--port", port, "--addr", "4", "--verify"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Get(P("line/4.data"), "TS_Const"), "3\n");
  EXPECT_NE(Get(P("line/2.data"), "TS_Const"), "3\n");

  // The oscilloscope's own function through the gateway; no change of rate over it.
  r = Qorctl(
      {"osc", "--port", port, "--addr", "2", "--frames", "3", "--csv", P("osc.csv").string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::ifstream csv(P("osc.csv"));
  const std::string text{std::istreambuf_iterator<char>(csv), {}};
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
}

TEST_P(NetE2E, AConnectionEndedHalfwayThroughRepliesCostsAttemptsNotTheRead) {
  ASSERT_NO_FATAL_FAILURE(
      StartSim({GetParam(), "0", "--disconnect-rate", "0.2", "--seed", "11", "--verbose"}));
  const TRunResult r =
      Qorctl({"read", "--port", Sim->Device(), "--timeout", "300", "-o", P("read.data").string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Get(P("read.data"), "Int_MB_Address"), "1\n");
  int hangups = 0;
  while (const auto line = Sim->ReadLine(200ms))
    hangups += line->find("the connection ends halfway") != std::string::npos;
  EXPECT_GT(hangups, 0);
}

INSTANTIATE_TEST_SUITE_P(Gateways, NetE2E, ::testing::Values("--tcp", "--rtu-tcp"),
                         [](const auto& p) {
                           return std::string(p.param) == "--tcp" ? "ModbusTcp" : "RtuOverTcp";
                         });

} // namespace
} // namespace qor::sim
