// The command line of qor-sensor-sim: every option read, every bad value refused with
// a message that names the option.
#include "sensor_sim_lang.h"
#include "sim_options.h"

#include <gtest/gtest.h>

namespace qor::sim {
namespace {

// Each test gets a fresh fixture, so a language switched in one test never reaches another; the
// module is filled in the constructor, before any test body calls Parse.
class SimOptions : public ::testing::Test {
protected:
  SimOptions() { FillLangModule(lang, SensorSimLang()); }
  // The list holds options only, with no program name in front: its first element is parsed as an
  // option, which is why a bare "COM5" is refused as unknown.
  TSimParseResult Parse(std::vector<std::string> args) { return ParseSimOptions(args, lang); }
  TLangModule lang;
};

// Numbers read as qorctl reads them: a sign, hexadecimal with 0x.
TEST_F(SimOptions, NumbersAsQorctlReadsThem) {
  // 0x2580 is 2·4096 + 5·256 + 8·16 = 9600, and a single leading plus sign is accepted on every
  // numeric option shown here.
  const TSimParseResult r = Parse({"--addr", "+5", "--baud", "0x2580", "--delay-ms", "+300"});
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Options.Addr, 5);
  EXPECT_EQ(r.Options.Baud, 9600u);
  EXPECT_EQ(r.Options.Faults.DelayMs, 300);
  // Only one sign is allowed, so "+-5" fails instead of reading as -5.
  EXPECT_FALSE(Parse({"--addr", "+-5"}).Ok);
}

TEST_F(SimOptions, DefaultsAndEveryOption) {
  // With no arguments the parse still succeeds, and each field keeps its default; the layout
  // defaults to 2.10.
  const TSimParseResult none = Parse({});
  ASSERT_TRUE(none.Ok);
  EXPECT_FALSE(none.Options.Addr); // the configuration memory's
  EXPECT_FALSE(none.Options.Baud);
  EXPECT_EQ(none.Options.Layout, ROM_VER_0210);
  EXPECT_TRUE(none.Options.Password.empty());
  EXPECT_FALSE(none.Options.Seed);

  // Both the "--opt value" and the "--opt=value" forms appear. --fail-command is given twice, and
  // both entries are kept in the order given.
  const TSimParseResult r = Parse({"--addr",
                                   "17",
                                   "--baud",
                                   "14400",
                                   "--com=99",
                                   "--link",
                                   "/tmp/x",
                                   "--memory",
                                   "m.data",
                                   "--layout",
                                   "2.04",
                                   "--password",
                                   "pw",
                                   "--serial",
                                   "ABC",
                                   "--level",
                                   "812.5",
                                   "--tilt",
                                   "-3.5,12",
                                   "--wire-time",
                                   "--any-speed",
                                   "--verbose",
                                   "--drop-rate",
                                   "0.1",
                                   "--corrupt-rate",
                                   "1",
                                   "--garbage-rate=0",
                                   "--delay-ms",
                                   "300",
                                   "--late-start",
                                   "2.5",
                                   "--min-gap-ms",
                                   "120",
                                   "--fail-command",
                                   "1:2",
                                   "--fail-command",
                                   "2304:4",
                                   "--echo",
                                   "--latency-ms",
                                   "16",
                                   "--jitter-ms=4",
                                   "--split",
                                   "--seed",
                                   "12345678901"});
  ASSERT_TRUE(r.Ok) << r.Error;
  const TSimOptions& o = r.Options;
  EXPECT_EQ(o.Addr, 17);
  EXPECT_EQ(o.Baud, 14400u);
  EXPECT_EQ(o.Com, 99);
  EXPECT_EQ(o.Link, "/tmp/x");
  EXPECT_EQ(o.Memory, "m.data");
  EXPECT_EQ(o.Layout, ROM_VER_0204);
  EXPECT_EQ(o.Password, "pw");
  EXPECT_EQ(o.Serial, "ABC");
  EXPECT_DOUBLE_EQ(o.LevelMm, 812.5);
  EXPECT_DOUBLE_EQ(o.TiltX, -3.5);
  EXPECT_DOUBLE_EQ(o.TiltY, 12);
  EXPECT_TRUE(o.WireTime && o.AnySpeed && o.Verbose);
  EXPECT_TRUE(o.Echo && o.Split);
  EXPECT_FALSE(none.Options.Echo || none.Options.Split);
  EXPECT_EQ(o.LatencyMs, 16);
  EXPECT_EQ(o.JitterMs, 4);
  EXPECT_EQ(none.Options.LatencyMs, 0);
  EXPECT_DOUBLE_EQ(o.Faults.DropRate, 0.1);
  EXPECT_DOUBLE_EQ(o.Faults.CorruptRate, 1);
  EXPECT_DOUBLE_EQ(o.Faults.GarbageRate, 0);
  EXPECT_EQ(o.Faults.DelayMs, 300);
  EXPECT_DOUBLE_EQ(o.Faults.LateStartS, 2.5);
  EXPECT_EQ(o.Faults.MinGapMs, 120);
  EXPECT_EQ(none.Options.Faults.MinGapMs, 0);
  // 2304 is 9·256, a command-register value whose high byte is the code and whose low byte is
  // zero.
  EXPECT_EQ(o.Faults.FailCommands,
            (std::vector<TSimFailCommand>{{1, 2}, {9, 4}})); // the value form names code 9
  // 12345678901 is larger than 2^32, so the seed must be read and held in at least 64 bits.
  EXPECT_EQ(o.Seed, 12345678901u);
  // SerialGiven records that --serial was on the command line, apart from the text of Serial
  // itself.
  EXPECT_TRUE(o.SerialGiven);
  EXPECT_FALSE(none.Options.SerialGiven);
  EXPECT_TRUE(none.Options.Replay.empty());
  EXPECT_EQ(Parse({"--replay", "echo.qrec"}).Options.Replay, "echo.qrec");
  EXPECT_TRUE(Parse({"-h"}).Options.Help);

  // The network line: loopback unless told otherwise.
  EXPECT_FALSE(none.Options.NetPort);
  const TSimOptions tcp = Parse({"--tcp", "1502", "--disconnect-rate", "0.25"}).Options;
  EXPECT_EQ(tcp.NetPort, 1502);
  EXPECT_FALSE(tcp.RtuOverTcp);
  EXPECT_EQ(tcp.Listen, "127.0.0.1");
  EXPECT_EQ(tcp.DisconnectRate, 0.25);
  // Port 0 is accepted (the messages call it any free one), and --rtu-tcp sets the same NetPort
  // field, with RtuOverTcp true.
  const TSimOptions rtu = Parse({"--rtu-tcp=0", "--listen", "::"}).Options;
  EXPECT_EQ(rtu.NetPort, 0);
  EXPECT_TRUE(rtu.RtuOverTcp);
  EXPECT_EQ(rtu.Listen, "::");
}

// Every row must fail, and its message must match exactly. Most messages take the form "<option>:
// <value> is not valid; expected …" and quote the value as given, so an empty value leaves two
// spaces after the colon.
TEST_F(SimOptions, BadValuesAreRefusedByName) {
  struct Row {
    std::vector<std::string> Args;
    const char* Message;
  };
  // Several rows refuse values that look close to valid: "1x" has a trailing character, "1e6" is
  // in exponent form, and "nan" is not a level. In "80,80" each angle is in range, but the pair is
  // not a possible position. 769 is 3·256 + 1, whose low byte is not zero. "9-4" is a descending
  // range. A flag written as "--verbose=1" is unknown. When --tcp and --rtu-tcp are both given,
  // the message names the later option and its value.
  const Row rows[] = {
      {{"--addr", "0"}, "--addr: 0 is not valid; expected an address from 1 to 247"},
      {{"--addr", "248"}, "--addr: 248 is not valid; expected an address from 1 to 247"},
      {{"--addr", "1x"}, "--addr: 1x is not valid; expected an address from 1 to 247"},
      {{"--baud", "299"}, "--baud: 299 is not valid; expected bits per second from 300 to 921600"},
      {{"--baud", "1e6"}, "--baud: 1e6 is not valid; expected bits per second from 300 to 921600"},
      {{"--com", "1000"}, "--com: 1000 is not valid; expected a number from 1 to 999"},
      {{"--layout", "2.05"}, "--layout: 2.05 is not valid; expected 2.04 or 2.10"},
      {{"--serial", "123456789012345678901"},
       "--serial: 123456789012345678901 is not valid; expected at most 20 characters"},
      {{"--level", "-1"}, "--level: -1 is not valid; expected millimetres from 0 to 10000"},
      {{"--level", "nan"}, "--level: nan is not valid; expected millimetres from 0 to 10000"},
      {{"--tilt", "5"},
       "--tilt: 5 is not valid; expected X,Y in degrees, each from -90 to 90, a possible "
       "position together"},
      {{"--tilt", "80,80"},
       "--tilt: 80,80 is not valid; expected X,Y in degrees, each from -90 to 90, a possible "
       "position together"},
      {{"--drop-rate", "1.5"}, "--drop-rate: 1.5 is not valid; expected a probability from 0 to 1"},
      {{"--delay-ms", "60001"},
       "--delay-ms: 60001 is not valid; expected milliseconds from 0 to 60000"},
      {{"--late-start", "-2"}, "--late-start: -2 is not valid; expected seconds from 0 to 3600"},
      {{"--min-gap-ms", "-1"},
       "--min-gap-ms: -1 is not valid; expected milliseconds from 0 to 60000"},
      {{"--fail-command", "5:2"},
       "--fail-command: 5:2 is not valid; expected CODE:ERROR[@ADDR], CODE one of 1 2 3 4 6 7 9 "
       "(or its value 256 512 ...), ERROR from 1 to 255, ADDR from 1 to 247"},
      {{"--fail-command", "3:0"},
       "--fail-command: 3:0 is not valid; expected CODE:ERROR[@ADDR], CODE one of 1 2 3 4 6 7 9 "
       "(or its value 256 512 ...), ERROR from 1 to 255, ADDR from 1 to 247"},
      {{"--fail-command", "769:2"},
       "--fail-command: 769:2 is not valid; expected CODE:ERROR[@ADDR], CODE one of 1 2 3 4 6 7 9 "
       "(or its value 256 512 ...), ERROR from 1 to 255, ADDR from 1 to 247"},
      {{"--fail-command", "3:2@0"},
       "--fail-command: 3:2@0 is not valid; expected CODE:ERROR[@ADDR], CODE one of 1 2 3 4 6 7 9 "
       "(or its value 256 512 ...), ERROR from 1 to 255, ADDR from 1 to 247"},
      {{"--bus", "0"},
       "--bus: 0 is not valid; expected a number of sensors from 1 to 247, or addresses and "
       "ranges separated by commas"},
      {{"--bus", "3,9-4"},
       "--bus: 3,9-4 is not valid; expected a number of sensors from 1 to 247, or addresses and "
       "ranges separated by commas"},
      {{"--bus", "2", "--addr", "5"},
       "--addr and --bus exclude each other: on a line each sensor has the address --bus gives"},
      {{"--latency-ms", "256"},
       "--latency-ms: 256 is not valid; expected milliseconds from 0 to 255"},
      {{"--jitter-ms", "-1"}, "--jitter-ms: -1 is not valid; expected milliseconds from 0 to 255"},
      {{"--seed", "-1"}, "--seed: -1 is not valid; expected a whole number from 0 up"},
      {{"--memory", ""}, "--memory:  is not valid; expected a file name"},
      {{"--replay", ""}, "--replay:  is not valid; expected a file name"},
      {{"--tcp", "65536"},
       "--tcp: 65536 is not valid; expected a TCP port from 0 (any free one) to 65535, and only "
       "one of --tcp and --rtu-tcp"},
      {{"--tcp", "502", "--rtu-tcp", "4001"},
       "--rtu-tcp: 4001 is not valid; expected a TCP port from 0 (any free one) to 65535, and "
       "only one of --tcp and --rtu-tcp"},
      {{"--listen", "0.0.0.0"},
       "--listen needs --tcp or --rtu-tcp, and a network line takes neither --com nor --link"},
      {{"--disconnect-rate", "0.5"},
       "--listen needs --tcp or --rtu-tcp, and a network line takes neither --com nor --link"},
      {{"--rtu-tcp", "0", "--com", "99"},
       "--listen needs --tcp or --rtu-tcp, and a network line takes neither --com nor --link"},
      {{"--addr"}, "option --addr needs a value"},
      {{"--bogus"}, "unknown option: --bogus (qor-sensor-sim --help lists them)"},
      {{"COM5"}, "unknown option: COM5 (qor-sensor-sim --help lists them)"},
      {{"--verbose=1"}, "unknown option: --verbose=1 (qor-sensor-sim --help lists them)"},
  };
  // The trace shows only the first argument, so rows that share one, such as the --addr rows, are
  // told apart by the expected message in the failure output.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Args[0]);
    const TSimParseResult p = Parse(r.Args);
    EXPECT_FALSE(p.Ok);
    EXPECT_EQ(p.Error, r.Message);
  }
  // In Russian as well.
  lang.SetLangByCode(1);
  EXPECT_EQ(Parse({"--addr"}).Error, "параметру --addr нужно значение");
}

TEST_F(SimOptions, ALineOfSensorsByCountOrListAndTheirSerialNumbers) {
  // With no --bus the list stays empty. A count N gives addresses 1 to N: "3" gives 1, 2, 3.
  EXPECT_TRUE(Parse({}).Options.Bus.empty());
  EXPECT_EQ(Parse({"--bus", "3"}).Options.Bus, (std::vector<std::uint8_t>{1, 2, 3}));
  // A list is expanded and sorted, and repeats are dropped: "12,3,7-8,3" becomes 3, 7, 8, 12.
  EXPECT_EQ(Parse({"--bus=12,3,7-8,3"}).Options.Bus, (std::vector<std::uint8_t>{3, 7, 8, 12}));
  // The optional "@ADDR" suffix fills the third field of the entry.
  EXPECT_EQ(Parse({"--fail-command", "1:5@2"}).Options.Faults.FailCommands,
            (std::vector<TSimFailCommand>{{1, 5, 2}}));
  // SimBusSerial replaces the trailing digits with the address, zero-padded to the width of those
  // digits but never to fewer than three digits. "TANK" has no trailing digits, so "007" is added.
  // "A1" has one trailing digit, which widens to "007".
  const std::pair<std::string, std::string> serials[] = {
      {"QOR-SIM-000001", "QOR-SIM-000007"}, // the digits keep their width
      {"TANK", "TANK007"},                  // at least three digits
      {"A1", "A007"},
      {"12345678901234567890", "00000000000000000007"},
  };
  for (const auto& [given, at7] : serials)
    EXPECT_EQ(SimBusSerial(given, 7), at7) << given;
  // 247 fits in the six digits, so the width stays as given.
  EXPECT_EQ(SimBusSerial("QOR-SIM-000001", 247), "QOR-SIM-000247");
  // Adding three digits to 20 letters would give 23 characters, so three are dropped from the
  // front to keep 20: "ABC" goes, leaving "DEFGHIJKLMNOPQRST012".
  EXPECT_EQ(SimBusSerial("ABCDEFGHIJKLMNOPQRST", 12), "DEFGHIJKLMNOPQRST012");
}

} // namespace
} // namespace qor::sim
