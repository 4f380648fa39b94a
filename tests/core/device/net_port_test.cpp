// The network line's names and Modbus TCP framing, without a socket: the port names a
// user may write, the MBAP frame of a request, and MBAP replies cut out of a TCP stream
// whatever its segments.
#include "frame_crc.h"
#include "net_port.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using TBytes = std::vector<std::uint8_t>;

TEST(NetPortName, ReadsBothKindsAndRefusesWhatIsNoName) {
  struct TCase {
    const char* Text;
    std::optional<TNetPortName> Name;
  };
  const TCase cases[] = {
      {"tcp://192.168.1.20:502", TNetPortName{TNetKind::ModbusTcp, "192.168.1.20", 502}},
      {"rtu+tcp://gw-tank3.plant:4001", TNetPortName{TNetKind::RtuOverTcp, "gw-tank3.plant", 4001}},
      {"tcp://[fe80::1]:502", TNetPortName{TNetKind::ModbusTcp, "fe80::1", 502}},
      {"tcp://localhost:65535", TNetPortName{TNetKind::ModbusTcp, "localhost", 65535}},
      {"tcp://host", std::nullopt},        // no port
      {"tcp://host:", std::nullopt},       // empty port
      {"tcp://:502", std::nullopt},        // no host
      {"tcp://host:0", std::nullopt},      // port 0
      {"tcp://host:65536", std::nullopt},  // beyond the ports
      {"tcp://host:50x", std::nullopt},    // not a number
      {"tcp://fe80::1:502", std::nullopt}, // an IPv6 address without brackets
      {"tcp://[fe80::1]502", std::nullopt},
      {"tcp://a/b:502", std::nullopt},
      {"udp://host:502", std::nullopt},
      {"/dev/ttyUSB0", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseNetPortName(c.Text), c.Name);
    if (c.Name) { // the name as the programs write it reads back the same
      EXPECT_EQ(ParseNetPortName(NetPortNameText(*c.Name)), c.Name);
    }
  }
  EXPECT_TRUE(IsNetPortName("tcp://host"));
  EXPECT_FALSE(IsNetPortName("COM3"));
}

TEST(MBAPFrame, ARequestCarriesTheTransactionIdAndTheAddressAsItsUnitIdWithoutTheCrc) {
  struct TCase {
    TBytes Rtu;
    std::uint16_t Transaction;
    TBytes Adu;
  };
  TBytes read{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
  AppendCrc16(read);
  TBytes osc{0x07, 0x64, 0x01, 0x02};
  AppendCrc16(osc);
  const TCase cases[] = {
      {read, 1, {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}},
      // The id wraps over 16 bits; the oscilloscope's own function passes as it is.
      {osc, 0xFFFF, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x07, 0x64, 0x01, 0x02}},
      {TBytes{0x01, 0x03, 0x00}, 5, {}}, // no room for a function code and a CRC
  };
  for (const TCase& c : cases)
    EXPECT_EQ(MBAPFromRTU(c.Rtu, c.Transaction), c.Adu);
}

TEST(MBAPFrame, RepliesAreCutFromTheStreamWhateverItsSegments) {
  const TBytes one{0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x11, 0x03, 0x02, 0x12, 0x34};
  const TBytes two{0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x11, 0x83, 0x02};
  TBytes both = one;
  both.insert(both.end(), two.begin(), two.end());
  struct TCase {
    const char* Name;
    std::vector<std::size_t> Cuts; // where the stream is cut into segments
  };
  const TCase cases[] = {
      {"whole frames joined in one segment", {}},
      {"byte by byte", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"the header split", {3, 9}},
      {"the second frame's start joined to the first", {13}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMBAPReader reader;
    std::vector<TMBAPFrame> frames;
    std::size_t from = 0;
    std::vector<std::size_t> cuts = c.Cuts;
    cuts.push_back(both.size());
    for (std::size_t to : cuts) {
      reader.Add({both.data() + from, to - from});
      from = to;
      while (auto f = reader.Next())
        frames.push_back(*f);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Transaction, 7);
    EXPECT_EQ(frames[0].Unit, 0x11);
    EXPECT_EQ(frames[0].Pdu, (TBytes{0x03, 0x02, 0x12, 0x34}));
    EXPECT_EQ(frames[1].Transaction, 8);
    EXPECT_EQ(frames[1].Pdu, (TBytes{0x83, 0x02}));
    EXPECT_FALSE(reader.Broken());
  }
  // Back as the RTU reply the master checks.
  TBytes rtu{0x11, 0x03, 0x02, 0x12, 0x34};
  AppendCrc16(rtu);
  EXPECT_EQ(RTUFromMBAP(0x11, TBytes{0x03, 0x02, 0x12, 0x34}), rtu);
}

TEST(MBAPFrame, AStreamOutOfStepIsBrokenAndYieldsNothingMore) {
  const TBytes cases[] = {
      {0x00, 0x01, 0x00, 0x01, 0x00, 0x03, 0x11, 0x03, 0x00}, // protocol id 1
      {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x11},             // no function code
      {0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x11},             // longer than any reply
      // RTU bytes where an MBAP frame belongs (a transparent server named tcp://)
      {0x01, 0x03, 0x02, 0x00, 0x10, 0xB9, 0x88},
  };
  for (const TBytes& bytes : cases) {
    TMBAPReader reader;
    reader.Add(bytes);
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Broken());
    reader.Add(TBytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x11, 0x03, 0x00});
    EXPECT_FALSE(reader.Next());
  }
}

} // namespace
} // namespace qor
