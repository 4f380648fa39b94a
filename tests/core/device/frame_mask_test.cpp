// The masking of the password in every recorded frame: which bytes of a request or
// a reply are hidden, as a table over the frames that come near the password.
#include "Modbus.h"
#include "frame_crc.h"
#include "frame_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Takes the frame by value so a brace list can be passed straight in, appends the CRC-16 and
// returns the whole frame.
TBytes Crc(TBytes f) {
  AppendCrc16(f);
  return f;
}

// A read reply of count registers, register i holding 0x4100 + i.
TBytes ReadReply(std::uint16_t count) {
  // The byte count is 2 * count cast to one byte, so count must stay below 128; ReadReply(11)
  // gives 3 header bytes, 22 data bytes and 2 CRC bytes, 27 in all.
  TBytes f{0x01, 0x03, static_cast<std::uint8_t>(2 * count)};
  for (std::uint16_t i = 0; i < count; ++i) {
    f.push_back(0x41);
    f.push_back(static_cast<std::uint8_t>(i));
  }
  return Crc(f);
}

// The password "Secret1" as the sensor module writes it.
TBytes PasswordWrite() {
  // Packs two characters per register, with the even-indexed one in the high byte: "Secret1" fills
  // four registers, the fourth with a zero low byte, and the rest stay zero.
  std::vector<std::uint16_t> regs(PASSWORD_REG_COUNT, 0);
  const std::string p = "Secret1";
  for (std::size_t i = 0; i < p.size(); ++i)
    regs[i / 2] =
        static_cast<std::uint16_t>(regs[i / 2] | (i % 2 == 0 ? static_cast<std::uint8_t>(p[i]) << 8
                                                             : static_cast<std::uint8_t>(p[i])));
  return MBFrameRegMultipleWrite(1, PASSWORD_REG, PASSWORD_REG_COUNT, regs.data());
}

TEST(FrameMask, HidesThePasswordValuesAndTheirChecksumOnly) {
  const TBytes write = PasswordWrite();
  const TBytes readExt = MBFrameRegRead(1, RAM_EXT_REG, RAM_EXT_REG_COUNT);
  const TBytes readPart = MBFrameRegRead(1, 240, 11);   // 240..250: 8 of the password's
  const TBytes readBefore = MBFrameRegRead(1, 216, 16); // 216..231: just before it
  // Register 247 lies inside the written block 0x00E8 to 0x00E8 + 0x10, so its value bytes 4..6
  // and its CRC 6..8 are hidden.
  const TBytes single = MBFrameRegSingleWrite(1, 247, 0x3132);
  const TBytes partReply = ReadReply(11);
  struct TCase {
    const char* Name;
    TBytes Frame;
    TFrameDir Dir;
    TBytes Request;
    // Two half-open byte ranges, first the register values and then the CRC; a zero second pair
    // means no checksum is hidden.
    TFrameMask Mask;
    bool Checked = true; // false: a reply that failed its check
  };
  // The password write is a 7-byte header, then 32 value bytes at 7..39 and a CRC at 39..41.
  // readPart's first 8 registers overlap the password, which gives bytes 3..19 and a CRC at
  // 25..27. A cut reply is hidden only up to its length, and from byte 2 when it failed its check.
  const std::vector<TCase> cases{
      {"the password written", write, fd_Request, {}, {7, 39, 39, 41}},
      {"its reply", Crc({0x01, 0x10, 0x00, 0xE8, 0x00, 0x10}), fd_Reply, write, {}},
      {"an exception reply to it", Crc({0x01, 0x90, 0x02}), fd_Reply, write, {}},
      {"the extended block read: the request", readExt, fd_Request, {}, {}},
      {"the extended block read: the reply ends with the password",
       ReadReply(48),
       fd_Reply,
       readExt,
       {3 + 64, 3 + 96, 99, 101}},
      {"a reply that covers part of it", partReply, fd_Reply, readPart, {3, 19, 25, 27}},
      {"the part of that reply that came, read by its layout",
       TBytes(partReply.begin(), partReply.begin() + 10),
       fd_Reply,
       readPart,
       {3, 10, 0, 0}},
      {"the same told as a time-out: a reply that failed its check",
       TBytes(partReply.begin(), partReply.begin() + 10),
       fd_Reply,
       readPart,
       {2, 10, 0, 0},
       false},
      {"the echo of the password write where its reply should be",
       write,
       fd_Reply,
       write,
       {2, 41, 0, 0},
       false},
      {"a failed reply to a request away from the password",
       ReadReply(16),
       fd_Reply,
       readBefore,
       {},
       false},
      {"a reply that broke off before the password",
       TBytes(partReply.begin(), partReply.begin() + 3),
       fd_Reply,
       MBFrameRegRead(1, 230, 4),
       {}},
      {"a reply with another function",
       Crc({0x01, 0x04, 0x02, 0x53, 0x65}),
       fd_Reply,
       readPart,
       {2, 7, 0, 0}},
      {"the registers just before", ReadReply(16), fd_Reply, readBefore, {}},
      {"the registers just after", ReadReply(2), fd_Reply, MBFrameRegRead(1, 248, 2), {}},
      {"a single register of it written", single, fd_Request, {}, {4, 6, 6, 8}},
      {"and its echo", single, fd_Reply, single, {4, 6, 6, 8}},
      {"a single register just before", MBFrameRegSingleWrite(1, 231, 1), fd_Request, {}, {}},
      {"the command register", MBFrameRegSingleWrite(1, 7, 0x0300), fd_Request, {}, {}},
      {"a configuration page", MBFrameRegRead(1, 8000, 32), fd_Request, {}, {}},
      {"an oscilloscope request", MBFrameOscRead(1, write.data(), 5), fd_Request, {}, {}},
      {"a frame too short to read", {0x01, 0x10, 0x00}, fd_Request, {}, {}},
  };
  for (const TCase& c : cases) {
    // SCOPED_TRACE tags any failure with the case name, and EXPECT_EQ lets the remaining cases
    // still run.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FrameMask(c.Frame, c.Dir, c.Request, c.Checked), c.Mask);
  }
}

TEST(FrameMask, ShowsAMaskOfTheSameLength) {
  const TBytes write = PasswordWrite();
  // The 7 header bytes stay visible, and the 32 value bytes and 2 CRC bytes print as "**", so the
  // text matches the frame's length.
  const std::string hex = MaskedFrameHex(write, FrameMask(write, fd_Request, {}));
  std::string expected = "01 10 00 E8 00 10 20";
  for (int i = 0; i < 34; ++i)
    expected += " **";
  EXPECT_EQ(hex, expected);
  // With no mask every byte is shown, and an empty frame gives an empty string without separators.
  EXPECT_EQ(MaskedFrameHex(TBytes{0x01, 0x03, 0xAB}), "01 03 AB");
  EXPECT_EQ(MaskedFrameHex(TBytes{}), "");
}

} // namespace
} // namespace qor
