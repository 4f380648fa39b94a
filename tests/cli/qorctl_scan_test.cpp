// qorctl scan in-process: the order of the probes, the time-outs, the check of a
// reply and the result texts as tables; the scanner and the command over a scripted
// sensor on a fake port that answers only at its own rate and address. Every frame a
// scan sends is a read.
#include "fake_sensor.h"
#include "frame_crc.h"
#include "manual_runtime.h"
#include "qorctl.h"
#include "qorctl_device.h"
#include "qorctl_lang.h"
#include "qorctl_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <utility>

namespace qor::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TBytes;

// Returns the frame with its CRC16 appended, so replies built in the tables pass the frame check.
// The argument is taken by value, so the caller's bytes stay as they were.
TBytes WithCrc(TBytes b) {
  AppendCrc16(b);
  return b;
}

// Each table row pairs a command-line text with what the parser must return; nullopt means the
// text is refused. Rates from 50 to 4000000 are accepted, hexadecimal too ("0x12C0" is 4800), and
// "all" only in lower case.
TEST(ScanPlan, RatesAndRangesFromTheCommandLine) {
  // The expected result for "all": every rate of UtilBaudRates, in that list's order.
  const std::vector<std::uint32_t> all(UtilBaudRates.begin(), UtilBaudRates.end());
  const struct {
    const char* Text;
    std::optional<std::vector<std::uint32_t>> Rates;
  } rates[] = {
      {"all", all},
      {"9600", std::vector<std::uint32_t>{9600}},
      {"19200,9600,0x12C0", std::vector<std::uint32_t>{19200, 9600, 4800}},
      {"50,4000000", std::vector<std::uint32_t>{50, 4000000}},
      {"", std::nullopt},
      {"fast", std::nullopt},
      {"9600,", std::nullopt},
      {",9600", std::nullopt},
      {"49", std::nullopt},
      {"4000001", std::nullopt},
      {"-9600", std::nullopt},
      {"ALL", std::nullopt},
  };
  // Streaming the text into the failure names the row that failed.
  for (const auto& c : rates)
    EXPECT_EQ(ParseScanRates(c.Text), c.Rates) << c.Text;

  // A single address is a range of one. Accepted bounds run from 1 to 247, and hexadecimal bounds
  // are read ("0x10-0x11" is 16-17). A reversed range, an empty side, or a third part is refused.
  const struct {
    const char* Text;
    std::optional<std::pair<int, int>> Range;
  } ranges[] = {
      {"17", std::pair{17, 17}},    {"1-246", std::pair{1, 246}},
      {"10-20", std::pair{10, 20}}, {"0x10-0x11", std::pair{16, 17}},
      {"247", std::pair{247, 247}}, {"0", std::nullopt},
      {"248", std::nullopt},        {"20-10", std::nullopt},
      {"1-", std::nullopt},         {"-5", std::nullopt},
      {"a-b", std::nullopt},        {"1-2-3", std::nullopt},
      {"", std::nullopt},
  };
  // Only the ends and the count are checked. For "10-20" the count must be 20 - 10 + 1 = 11, so
  // together they pin down a contiguous run.
  for (const auto& c : ranges) {
    const auto r = ParseScanAddrs(c.Text);
    ASSERT_EQ(r.has_value(), c.Range.has_value()) << c.Text;
    if (r) {
      EXPECT_EQ(std::pair(int(r->front()), int(r->back())), *c.Range) << c.Text;
      EXPECT_EQ(r->size(), std::size_t(c.Range->second - c.Range->first + 1)) << c.Text;
    }
  }
  // Lists of addresses and ranges, in rising order, each once; and as the plan shows them.
  const struct {
    const char* Text;
    std::optional<std::vector<std::uint8_t>> Addrs;
    // Shown is the text the plan prints. Empty means the parse must fail.
    const char* Shown;
  } lists[] = {
      {"5,37,100-103", std::vector<std::uint8_t>{5, 37, 100, 101, 102, 103}, "5, 37, 100-103"},
      {"9,3-4,4,8", std::vector<std::uint8_t>{3, 4, 8, 9}, "3-4, 8-9"},
      {"1-246", std::nullopt, "1-246"},
      {"5,", std::nullopt, ""},
      {",5", std::nullopt, ""},
      {"5,300", std::nullopt, ""},
  };
  // A row with no Addrs but a Shown text ("1-246") checks only the printed form. For "9,3-4,4,8",
  // the duplicate 4 is dropped, the list is sorted to 3,4,8,9, and neighbours are merged into
  // "3-4, 8-9". "5,300" fails because 300 is above 247.
  for (const auto& c : lists) {
    const auto r = ParseScanAddrs(c.Text);
    if (c.Addrs) {
      ASSERT_TRUE(r) << c.Text;
      EXPECT_EQ(*r, *c.Addrs) << c.Text;
    }
    if (*c.Shown) {
      ASSERT_TRUE(r) << c.Text;
      EXPECT_EQ(ScanAddrText(*r), c.Shown);
    } else {
      EXPECT_FALSE(r) << c.Text;
    }
  }
}

// ScanRateOrder puts the stored rate first, but only when it was asked for. The rest follow from
// fastest to slowest, each once: {9600, 9600, 4800} with 4800 stored gives 4800 then 9600.
TEST(ScanPlan, MostLikelyFirst) {
  const struct {
    std::vector<std::uint32_t> Given;
    std::uint32_t Stored;
    std::vector<std::uint32_t> Order;
  } rates[] = {
      // After the likeliest, from the fastest to the slowest: 1200 baud (three times as
      // long a probe as 19200) comes last.
      {{1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200},
       19200,
       {19200, 115200, 57600, 38400, 14400, 9600, 4800, 2400, 1200}},
      {{1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200},
       38400,
       {38400, 19200, 115200, 57600, 14400, 9600, 4800, 2400, 1200}},
      // A stored rate that was not asked for is not probed.
      {{4800, 9600}, 19200, {9600, 4800}},
      {{4800, 9600, 19200}, 600, {19200, 9600, 4800}},
      {{9600, 9600, 4800}, 4800, {4800, 9600}},
  };
  for (const auto& c : rates)
    EXPECT_EQ(ScanRateOrder(c.Given, c.Stored), c.Order) << c.Stored;

  // A local inclusive range, so each row can build its full list of given addresses.
  struct TScanRange {
    std::uint8_t From, To;
  };
  const struct {
    TScanRange Range;
    std::uint8_t Stored;
    std::vector<std::uint8_t> First; // the order begins so
  } addrs[] = {
      {{1, 246}, 1, {1, 2, 3}},     {{1, 246}, 17, {17, 1, 2, 3}}, {{10, 20}, 17, {17, 10, 11}},
      {{10, 20}, 30, {10, 11, 12}}, {{17, 17}, 1, {17}},           {{1, 247}, 247, {247, 1, 2}},
  };
  // The stored address leads only if it lies in the range: 17 in 10-20 gives 17, 10, 11, while 30
  // in 10-20 gives 10, 11, 12 and is never added.
  for (const auto& c : addrs) {
    // `To - From + 1u` gives the inclusive count: {17, 17} yields one address, {1, 247} yields
    // 247.
    std::vector<std::uint8_t> given(c.Range.To - c.Range.From + 1u);
    std::iota(given.begin(), given.end(), c.Range.From);
    const std::vector<std::uint8_t> order = ScanAddrOrder(given, c.Stored);
    // Guards std::equal, which would otherwise read past the end of a shorter order.
    ASSERT_GE(order.size(), c.First.size());
    EXPECT_TRUE(std::equal(c.First.begin(), c.First.end(), order.begin())) << int(c.Stored);
    // Every address of the range, each once.
    std::vector<std::uint8_t> sorted = order, range(c.Range.To - c.Range.From + 1u);
    std::sort(sorted.begin(), sorted.end());
    std::iota(range.begin(), range.end(), c.Range.From);
    EXPECT_EQ(sorted, range) << int(c.Stored);
  }
}

// The time-out is the wire time of the request plus the reply, at 10 bits per byte (8N1), plus 50
// ms, rounded up to whole milliseconds. For 19200 baud and 1 register that is 15 bytes, 150 bits /
// 19200 = 7.8 ms, plus 50 gives 58. For 48 registers the reply grows by 94 bytes, making 109 in
// all.
TEST(ScanPlan, TimeOutsFollowTheWireTime) {
  const struct {
    std::uint32_t Baud;
    std::uint16_t Registers;
    TMillis Timeout;
  } cases[] = {
      {19200, 1, 58ms},   // 15 bytes: 7.8 ms on the wire, then the device's 50 ms
      {9600, 1, 66ms},    // 15.6 ms
      {1200, 1, 175ms},   // 125 ms
      {115200, 1, 52ms},  // 1.3 ms
      {115200, 48, 60ms}, // 109 bytes: 9.5 ms
      {1200, 48, 959ms},  // 908.3 ms
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScanReplyTimeout(c.Baud, c.Registers), c.Timeout) << c.Baud << " " << c.Registers;
  // 15 bytes × 10 bits / 9600 baud = 15.625 ms. At 3 baud, one byte takes 10/3 s = 3333333.3 us,
  // which rounds up.
  EXPECT_EQ(ScanWireTime(15, 9600), 15625us);
  EXPECT_EQ(ScanWireTime(1, 3), 3333334us); // rounded up
  // The gap is three and a half characters: 35 bits / 9600 = 3645.8 us, which rounds up to 3646.
  // At 115200 the same gap is about 304 us, so the 2 ms floor applies.
  EXPECT_EQ(ScanFrameGap(9600), 3646us);
  EXPECT_EQ(ScanFrameGap(115200), 2000us); // never below 2 ms
}

// The reply is checked for address 17 and 1 register, so a data frame must carry a byte count of
// 2. A wrong address, count or function, or a bad CRC, makes it Garbled. A partial frame is
// Incomplete. Leading noise is skipped, even when the noise begins with the address byte 17.
TEST(ScanReply, WhatTheBytesAre) {
  const TBytes data = WithCrc({17, 3, 2, 0x04, 0x01});
  const TBytes exception = WithCrc({17, 0x83, 2});
  TBytes badCrc = data;
  // Inverting every bit of the last CRC byte guarantees a mismatch.
  badCrc.back() ^= 0xFF;
  // Joins noise and a frame; the first part is taken by value and extended.
  auto cat = [](TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* Name;
    TBytes Bytes;
    TScanReply Kind;
  } cases[] = {
      {"nothing", {}, TScanReply::Incomplete},
      {"address only", {17}, TScanReply::Incomplete},
      {"half a reply", TBytes(data.begin(), data.begin() + 4), TScanReply::Incomplete},
      {"reply", data, TScanReply::Data},
      {"exception", exception, TScanReply::Exception},
      {"bad CRC", badCrc, TScanReply::Garbled},
      {"another address", WithCrc({18, 3, 2, 0x04, 0x01}), TScanReply::Garbled},
      {"wrong byte count", WithCrc({17, 3, 4, 0x04, 0x01, 0, 0}), TScanReply::Garbled},
      {"another function", WithCrc({17, 6, 0, 7, 3, 0}), TScanReply::Garbled},
      {"exception with bad CRC", {17, 0x83, 2, 0, 0}, TScanReply::Garbled},
      {"noise", {0x00, 0xFF, 0x7E}, TScanReply::Garbled},
      {"noise, then the reply", cat({0x00, 0xFF}, data), TScanReply::Data},
      {"noise that starts like a reply, then the reply", cat({17, 0x55}, data), TScanReply::Data},
      {"noise, then half a reply", cat({0x00}, TBytes(data.begin(), data.begin() + 3)),
       TScanReply::Incomplete},
      {"noise, then an exception", cat({0xFF}, exception), TScanReply::Exception},
  };
  for (const auto& c : cases) {
    const TScanReplyCheck r = CheckScanReply(c.Bytes, 17, 1);
    EXPECT_EQ(r.Kind, c.Kind) << c.Name;
    // For a data reply only the register bytes remain, without the header and the CRC.
    if (r.Kind == TScanReply::Data) {
      EXPECT_EQ(r.Data, (TBytes{0x04, 0x01})) << c.Name;
    }
    if (r.Kind == TScanReply::Exception) {
      EXPECT_EQ(r.Exception, 2) << c.Name;
    }
  }
}

// A fully identified hit used as the base of the text and JSON cases. Each case copies it and
// changes one thing.
TScanHit SensorHit() {
  TScanHit h;
  h.PortName = "COM5";
  h.Device = "/dev/ttyUSB0";
  h.Baud = 9600;
  h.Addr = 17;
  h.Identified = true;
  // The two bytes at the end of Main_ID print in hex as firmware "03.01". Board_Ver and Board_Mod
  // print as "[B-02.01]". The last two bytes of Config_ID print as configuration "02.10".
  h.Control.Main_ID = {1, 1, 0x4D, 3, 1};
  h.Control.Config_ID = {1, 1, 0x43, 2, 0x10};
  h.Control.Board_Ver = 2;
  h.Control.Board_Mod = 1;
  const std::string sn = "QOR-000123";
  // The serial number is copied into the front of the fixed-size Dev_SN array.
  std::copy(sn.begin(), sn.end(), h.Ext.Dev_SN.begin());
  return h;
}

// Each line starts with the port, its device, the rate in 8N1 and the address. An empty serial
// number prints as "-". An identification that differs is shown as five hex bytes and reported as
// not a QOR sensor.
TEST(ScanResult, OneLineForEachDevice) {
  TScanHit sensor = SensorHit();
  TScanHit noSerial = sensor;
  noSerial.Ext.Dev_SN = {};
  TScanHit foreign = sensor;
  foreign.Control.Config_ID = {7, 1, 0x43, 1, 0};
  TScanHit unidentified = sensor;
  unidentified.Identified = false;
  TScanHit exception = sensor;
  exception.Answer = TScanAnswer::Exception;
  exception.Exception = 2;
  exception.Identified = false;
  const std::string where = "COM5 (/dev/ttyUSB0), 9600 8N1, address 17: ";
  const struct {
    const char* Name;
    TScanHit Hit;
    std::string Text;
  } cases[] = {
      {"sensor", sensor,
       where + "serial number QOR-000123, firmware 03.01 [B-02.01], configuration 02.10"},
      {"no serial number", noSerial,
       where + "serial number -, firmware 03.01 [B-02.01], configuration 02.10"},
      {"another device", foreign,
       where + "a device with the identification 07 01 43 01 00 answers; not a QOR sensor"},
      {"blocks not read", unidentified,
       where + "a device answers, but its identification could not be read"},
      {"exception", exception, where + "a device answers with exception 2; not a QOR sensor"},
  };
  TLangModule en;
  // FillLangModule loads the utility's texts. Without SetLangByCode, English is used, as the
  // expected texts show.
  FillLangModule(en, QorCtlLang());
  for (const auto& c : cases)
    EXPECT_EQ(ScanHitText(c.Hit, en), c.Text) << c.Name;

  TLangModule ru;
  FillLangModule(ru, QorCtlLang());
  // Language code 1 selects the Russian texts, but the numbers and identifiers keep the same form.
  ru.SetLangByCode(1);
  EXPECT_EQ(ScanHitText(sensor, ru), "COM5 (/dev/ttyUSB0), 9600 8N1, адрес 17: серийный номер "
                                     "QOR-000123, прошивка 03.01 [B-02.01], конфигурация 02.10");

  // With no hits the JSON is an empty array. An exception hit has every identification field as an
  // empty string, and a sensor reports exception 0.
  EXPECT_EQ(ScanHitsJson({}), "[]\n");
  EXPECT_EQ(ScanHitsJson({sensor, exception}),
            "[\n"
            "  {\"port\": \"COM5\", \"device\": \"/dev/ttyUSB0\", \"baud\": 9600, \"address\": 17, "
            "\"answer\": \"sensor\", \"serial_number\": \"QOR-000123\", \"firmware\": \"03.01 "
            "[B-02.01]\", \"main_id\": \"01 01 4D 03 01\", \"config_id\": \"01 01 43 02 10\", "
            "\"layout\": \"02.10\", \"exception\": 0},\n"
            "  {\"port\": \"COM5\", \"device\": \"/dev/ttyUSB0\", \"baud\": 9600, \"address\": 17, "
            "\"answer\": \"exception\", \"serial_number\": \"\", \"firmware\": \"\", \"main_id\": "
            "\"\", \"config_id\": \"\", \"layout\": \"\", \"exception\": 2}\n"
            "]\n");
}

// A scripted sensor behind a fake port that hears only its own rate; what it answers
// can be spoilt per request.
class ScanLine : public ::testing::Test {
protected:
  // The device sits at address 17. Every written frame is recorded before the rate check, so
  // frames sent at a wrong rate are still checked in TearDown. The sensor answers only while the
  // port is open at DevBaud. Spoil, when set, replaces the reply before it is fed back to the
  // port.
  void SetUp() override {
    Dev.Address = 17;
    Port->OnWrite = [this](const TBytes& frame) {
      Frames.push_back(frame);
      if (!Port->Open || Port->Line.BaudRate != DevBaud)
        return;
      TBytes reply = Dev.Handle(frame);
      if (Spoil)
        reply = Spoil(frame, reply);
      Port->Feed(reply);
    };
  }
  void TearDown() override {
    // Whatever happened, nothing but reads of the identification registers went out.
    for (const TBytes& f : Frames) {
      // Each frame is a read (function 3) with a valid CRC. Its big-endian start register,
      // f[2]:f[3], must be one of the two identification blocks.
      ASSERT_EQ(f.size(), ScanRequestBytes);
      EXPECT_TRUE(HasValidCrc16(f));
      EXPECT_EQ(f[1], 3);
      const int reg = f[2] << 8 | f[3];
      EXPECT_TRUE(reg == RAM_CONTROL_REG || reg == RAM_EXT_REG) << reg;
    }
  }

  TManualRuntime Rt;
  // One state is shared by the sensor and by every fake port a test creates over it, so both ends
  // see the same line settings and bytes.
  std::shared_ptr<test::TFakeSerialState> Port = std::make_shared<test::TFakeSerialState>();
  // Declared after Rt and Port because members are built in declaration order, and the sensor
  // needs both.
  test::TFakeSensor Dev{Rt, Port};
  std::uint32_t DevBaud = 9600;
  // Left empty, the sensor's own reply is sent unchanged.
  std::function<TBytes(const TBytes& request, const TBytes& reply)> Spoil;
  std::vector<TBytes> Frames;
};

TEST_F(ScanLine, TheScannerFindsTheSensorOnlyAtItsRateAndAddress) {
  test::TFakeSerialPort port(Port);
  TScanner s(port);
  ASSERT_EQ(s.Open("/dev/ttyFAKE5"), 0);
  ASSERT_TRUE(s.SetRate(19200));
  // At 19200 the fake sensor stays silent, so even the right address yields nothing.
  EXPECT_FALSE(s.ProbeAddress(17)); // the right address at the wrong rate
  ASSERT_TRUE(s.SetRate(9600));
  // 8N1, and the modem lines as the utility's own port sets them.
  TSerialLineSettings line;
  line.BaudRate = 9600;
  const TqeCOMProperties props;
  line.DTRControl = props.DTRControl();
  line.RTSControl = props.RTSControl();
  // SetRate must leave the line at 8N1 with the DTR and RTS settings of a default
  // TqeCOMProperties.
  EXPECT_EQ(Port->Line, line);
  EXPECT_EQ(Port->DTR, props.DTR());
  EXPECT_EQ(Port->RTS, props.RTS());
  EXPECT_FALSE(s.ProbeAddress(16));
  const std::optional<TScanHit> hit = s.ProbeAddress(17);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->Answer, TScanAnswer::Sensor);
  EXPECT_TRUE(hit->Identified);
  EXPECT_EQ(hit->Baud, 9600u);
  EXPECT_EQ(hit->Addr, 17);
  EXPECT_EQ(hit->Control, Dev.Control);
  // The serial number comes from the scripted sensor, not from SensorHit.
  EXPECT_EQ(SerialNumberText(hit->Ext), "QOR-000042");
  // The five requests are 17 at 19200, 16 at 9600, and 17 at 9600, then two block reads. Of these,
  // the probe of 17 at 9600 and the two block reads are answered.
  EXPECT_EQ(s.Stats().Probes, 5); // three probes, then the control and extended blocks
  EXPECT_EQ(s.Stats().Answers, 3);
}

// The cases run in turn on one open scanner. Before each, probe is reset and Spoil is replaced, so
// each case spoils only its own requests.
TEST_F(ScanLine, ExceptionsAndGarbledAnswersAreToldApart) {
  test::TFakeSerialPort port(Port);
  TScanner s(port);
  ASSERT_EQ(s.Open("/dev/ttyFAKE5"), 0);
  ASSERT_TRUE(s.SetRate(9600));
  int probe = 0;
  const TBytes exception = WithCrc({17, 0x83, 2});
  const struct {
    const char* Name;
    std::function<TBytes(const TBytes&, const TBytes&)> Spoil;
    std::optional<TScanAnswer> Answer;
    bool Identified;
  } cases[] = {
      {"an exception to the probe: a device, but no sensor",
       [&](const TBytes&, const TBytes&) { return exception; }, TScanAnswer::Exception, false},
      {"a bad CRC once: asked again, found",
       [&](const TBytes&, TBytes r) {
         // Only the first reply of the case is spoilt. The scanner's repeated request then gets a
         // clean answer.
         if (probe++ == 0)
           r.back() ^= 0xFF;
         return r;
       },
       TScanAnswer::Sensor, true},
      {"bad CRCs every time: garbled",
       [&](const TBytes&, TBytes r) {
         r.back() ^= 0xFF;
         return r;
       },
       TScanAnswer::Garbled, false},
      {"the extended block refused: there, but not identified",
       [&](const TBytes& q, const TBytes& r) { return q[3] == RAM_EXT_REG ? exception : r; },
       TScanAnswer::Sensor, false},
      {"the control block cut short: there, but not identified",
       [&](const TBytes& q, const TBytes& r) {
         // q[5] is the low byte of the register count. Cutting the reply to 10 bytes leaves the
         // control block Incomplete.
         return q[5] == RAM_CONTROL_REG_COUNT ? TBytes(r.begin(), r.begin() + 10) : r;
       },
       TScanAnswer::Sensor, false},
      {"silence", [&](const TBytes&, const TBytes&) { return TBytes{}; }, std::nullopt, false},
  };
  for (const auto& c : cases) {
    probe = 0;
    Spoil = c.Spoil;
    const std::optional<TScanHit> hit = s.ProbeAddress(17);
    ASSERT_EQ(hit.has_value(), c.Answer.has_value()) << c.Name;
    if (!hit)
      continue;
    EXPECT_EQ(hit->Answer, *c.Answer) << c.Name;
    EXPECT_EQ(hit->Identified, c.Identified) << c.Name;
    if (hit->Answer == TScanAnswer::Exception) {
      EXPECT_EQ(hit->Exception, 2) << c.Name;
    }
  }
}

TEST_F(ScanLine, APortThatFailsEndsTheProbes) {
  test::TFakeSerialPort port(Port);
  bool stop = false;
  // The stop callback stays false, so the probe ends because of the port failure and not because
  // of a cancellation.
  TScanner s(port, [&] { return stop; });
  Port->OpenError = EACCES;
  // Open returns the port's error number, and the scanner can open again once the error is
  // cleared.
  EXPECT_EQ(s.Open("/dev/ttyFAKE5"), EACCES);
  Port->OpenError = 0;
  ASSERT_EQ(s.Open("/dev/ttyFAKE5"), 0);
  ASSERT_TRUE(s.SetRate(9600));
  // Once asking for waiting bytes fails, the probe gives no hit, and PortError reports EIO.
  Port->FailBytesWaiting = true;
  EXPECT_FALSE(s.ProbeAddress(17));
  EXPECT_EQ(s.PortError(), EIO);
}

// The command itself, on the fake port, with settings that name 19200 and address 1.
class ScanCommand : public ScanLine {
protected:
  // The base SetUp runs first so the sensor's write hook is in place. mkdtemp replaces the XXXXXX
  // in the string's own buffer, which is why it gets templ.data() and why templ is read back
  // afterwards.
  void SetUp() override {
    ScanLine::SetUp();
    std::string templ = (fs::temp_directory_path() / "qorctl_scan_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    Dir = templ;
    // Each port the command makes is a new fake over the same shared state. Port number n resolves
    // to /dev/ttyFAKEn, so COM5 becomes /dev/ttyFAKE5.
    Env.MakePort = [this] { return std::make_unique<test::TFakeSerialPort>(Port); };
    Env.ResolvePort = [](std::int32_t n) { return fs::path("/dev/ttyFAKE" + std::to_string(n)); };
    Env.SettingsFile = Dir / "Utility.reg";
  }
  void TearDown() override {
    // The folder is removed before the base TearDown checks the recorded frames.
    fs::remove_all(Dir);
    ScanLine::TearDown();
  }
  struct TResult {
    int Code;
    std::string Out, Err;
  };
  TResult Run(std::vector<std::string> args) {
    // Every call runs the scan command, with the given options after it.
    args.insert(args.begin(), "scan");
    std::ostringstream out, err;
    const int code = QorCtlRun(args, out, err, Env);
    return {code, out.str(), err.str()};
  }

  fs::path Dir;
  TDeviceEnv Env;
};

TEST_F(ScanCommand, FindsTheSensorAmongOtherRatesAndAddresses) {
  // The 14 requests are 4 addresses at 19200, 4 at 9600 plus the two block reads of the sensor,
  // and 4 at 4800.
  TResult r = Run({"--port", "COM5", "--baud", "4800,9600,19200", "--addr", "15-18"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(r.Out, "COM5 (/dev/ttyFAKE5), 9600 8N1, address 17: serial number QOR-000042, "
                   "firmware 02.0A [B-00.00], configuration 02.10\n");
  EXPECT_NE(r.Err.find("Scanning COM5 (/dev/ttyFAKE5): 19200, 9600, 4800 baud, addresses 15-18"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("qorctl: 1 found, 14 requests"), std::string::npos) << r.Err;
  // 19200 first (the settings' rate), then the faster before the slower; at 9600 address
  // 1 is not in the range, so 15 comes first.
  ASSERT_GE(Frames.size(), 9u);
  EXPECT_EQ(Frames[0][0], 15);
  // The fifth frame is the first probe at 9600: address 15, function 3, register 0, count 1, then
  // the CRC.
  EXPECT_EQ(Frames[4], (TBytes{15, 3, 0, 0, 0, 1, 0x85, 0x24}));
  // Without a terminal, one line per rate says how far the scan is.
  EXPECT_NE(r.Err.find("qorctl: COM5: 9600 baud, 4 addresses (4 of 12 probes done)\n"),
            std::string::npos)
      << r.Err;

  // The "--port=COM5" form is accepted as well as a separate value.
  r = Run({"--port=COM5", "--baud", "9600", "--addr", "17", "--json"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_TRUE(r.Out.starts_with("[\n  {\"port\": \"COM5\", \"device\": \"/dev/ttyFAKE5\", "
                                "\"baud\": 9600, \"address\": 17, \"answer\": \"sensor\", "
                                "\"serial_number\": \"QOR-000042\""))
      << r.Out;
}

// --addr takes a list of addresses and ranges; --first stops at the first sensor.
TEST_F(ScanCommand, AddressListsAndFirst) {
  // Five addresses plus two block reads make 7 requests. With --first, 15 and 17 are probed, then
  // the two blocks are read (4 requests), and 20 to 22 are skipped without being reported as a
  // cancellation.
  TResult r = Run({"--port", "COM5", "--baud", "9600", "--addr", "15,17,20-22"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Err.find("addresses 15, 17, 20-22;"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: 1 found, 7 requests"), std::string::npos) << r.Err;
  r = Run({"--port", "COM5", "--baud", "9600", "--addr", "15,17,20-22", "--first"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Out.find("address 17: serial number QOR-000042"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("qorctl: 1 found, 4 requests"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("cancelled"), std::string::npos) << r.Err;
  // --port all: every port present.
  Env.ListPorts = [] { return std::vector<TComPortInfo>{{"COM5", 5, "/dev/ttyFAKE5", {}}}; };
  r = Run({"--port", "all", "--baud", "9600", "--addr", "17"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Out.find("COM5 (/dev/ttyFAKE5), 9600 8N1, address 17:"), std::string::npos) << r.Out;
}

// A device that answers later than the time-out: its answer arrives while the next
// address is probed, and it is asked again with more time.
TEST_F(ScanCommand, ADeviceThatAnswersLateIsAskedAgain) {
  TBytes pending;
  bool late = true;
  // The first request to 17 gets silence, and its reply is held back. The next request (18, where
  // nobody answers) receives the stale reply in front of its own empty one. std::exchange empties
  // pending, so the stale bytes arrive once only.
  Spoil = [&](const TBytes& request, const TBytes& reply) {
    if (request[0] == 17 && late) {
      late = false;
      pending = reply;
      return TBytes{};
    }
    TBytes out = std::exchange(pending, TBytes{});
    out.insert(out.end(), reply.begin(), reply.end());
    return out;
  };
  const TResult r = Run({"--port", "COM5", "--baud", "9600", "--addr", "16-18"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_EQ(r.Out, "COM5 (/dev/ttyFAKE5), 9600 8N1, address 17: serial number QOR-000042, "
                   "firmware 02.0A [B-00.00], configuration 02.10\n");
  // The stale bytes that arrive after the time-out are not reported as garbled.
  EXPECT_EQ(r.Err.find("garbled"), std::string::npos) << r.Err;
}

// Finding nobody exits with QORCTL_NO_ANSWER. There are 2 rates × 20 addresses = 40 requests, and
// with --json an empty array is printed. Wrong input exits with QORCTL_ERROR and sends no frame.
// "96OO" ends in letters, not zeros.
TEST_F(ScanCommand, NobodyThereAndWrongInput) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Code;
    std::string Out, Err;
  } cases[] = {
      {"nobody at these rates",
       {"--port", "5", "--baud", "4800,19200", "--addr", "1-20"},
       QORCTL_NO_ANSWER,
       "",
       "qorctl: 0 found, 40 requests"},
      {"nobody, as JSON",
       {"--port", "5", "--baud", "4800", "--addr", "1-2", "--json"},
       QORCTL_NO_ANSWER,
       "[]\n",
       "qorctl: 0 found, 2 requests"},
      {"a rate that is none",
       {"--port", "5", "--baud", "96OO"},
       QORCTL_ERROR,
       "",
       "qorctl: --baud: 96OO is neither all nor baud rates from 50 to 4000000 separated by "
       "commas\n"},
      {"a range upside down",
       {"--port", "5", "--addr", "20-10"},
       QORCTL_ERROR,
       "",
       "qorctl: --addr: 20-10 is neither an address nor a range FROM-TO within 1 .. 247\n"},
      {"a port that is none", {"--port", "COMX"}, QORCTL_ERROR, "", "qorctl: "},
      {"scan waits for nobody",
       {"--port", "5", "--wait", "3"},
       QORCTL_ERROR,
       "",
       "qorctl: option --wait does not apply to scan"},
  };
  for (const auto& c : cases) {
    // The frames of earlier cases are dropped, so the emptiness check looks only at this run.
    Frames.clear();
    const TResult r = Run(c.Args);
    EXPECT_EQ(r.Code, c.Code) << c.Name << r.Err;
    EXPECT_EQ(r.Out, c.Out) << c.Name;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
    if (c.Code == QORCTL_ERROR) {
      EXPECT_TRUE(Frames.empty()) << c.Name;
    }
  }
}

TEST_F(ScanCommand, SeveralPortsOneThatCannotBeOpened) {
  // COM6 cannot be opened; COM5 is scanned all the same and its sensor found.
  Env.MakePort = [this] {
    // Forwards every call to a fake port over the shared state, except that opening /dev/ttyFAKE6
    // fails with ENOENT.
    struct TPicky final : ISerialPort {
      explicit TPicky(std::shared_ptr<test::TFakeSerialState> s) : Fake(s) {}
      int Open(const fs::path& d) override { return d == "/dev/ttyFAKE6" ? ENOENT : Fake.Open(d); }
      void Close() override { Fake.Close(); }
      bool IsOpen() const override { return Fake.IsOpen(); }
      bool ReadLineSettings() override { return Fake.ReadLineSettings(); }
      bool ApplyLineSettings(const TSerialLineSettings& l) override {
        return Fake.ApplyLineSettings(l);
      }
      bool ApplyTimeouts(const TqeTimeouts& t) override { return Fake.ApplyTimeouts(t); }
      bool Purge(const TPurge& p) override { return Fake.Purge(p); }
      bool SetDTR(bool h) override { return Fake.SetDTR(h); }
      bool SetRTS(bool h) override { return Fake.SetRTS(h); }
      std::int64_t BytesWaiting() override { return Fake.BytesWaiting(); }
      std::size_t Read(std::uint8_t* d, std::size_t n) override { return Fake.Read(d, n); }
      std::size_t Write(const std::uint8_t* d, std::size_t n) override { return Fake.Write(d, n); }
      int LastError() const override { return Fake.LastError(); }
      test::TFakeSerialPort Fake;
    };
    return std::make_unique<TPicky>(Port);
  };
  // COM6 is tried first, and its failure does not stop the scan of COM5.
  TResult r = Run({"--port", "COM6,COM5", "--baud", "9600", "--addr", "17"});
  EXPECT_EQ(r.Code, QORCTL_OK) << r.Err;
  EXPECT_NE(r.Err.find("qorctl: COM6 (/dev/ttyFAKE6) cannot be opened: "), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("COM5 (/dev/ttyFAKE5), 9600 8N1, address 17: serial number"),
            std::string::npos);
  // Only the port that cannot be opened: the port failed (3), not "nobody answered".
  r = Run({"--port", "COM6", "--port", "COM6", "--baud", "9600", "--addr", "17"});
  EXPECT_EQ(r.Code, QORCTL_DEVICE_ERROR) << r.Err;
}

} // namespace
} // namespace qor::cli
