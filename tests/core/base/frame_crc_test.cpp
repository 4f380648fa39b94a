/*
 * Checks the Modbus CRC-16 routines against fixed vectors and a slow bitwise reference. It then
 * checks that appending puts the low byte first, and that verification rejects any single
 * corrupted byte and any frame too short to carry a checksum.
 */
#include "frame_crc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

// The checksum bit by bit, as the Modbus document describes it.
std::uint16_t BitwiseCrc(const std::vector<std::uint8_t>& data) {
  // Starts at 0xFFFF and, for each bit, shifts right and XORs 0xA001 when the dropped bit was 1;
  // the result is the reference the fast routine must match.
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

TEST(FrameCrc, KnownVectorsAndTheBitwiseDefinition) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc16Modbus({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
            0x4B37);
  const std::uint8_t readHolding[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}; // sent as 84 0A
  EXPECT_EQ(Crc16Modbus(readHolding), 0x0A84);
  EXPECT_EQ(Crc16Modbus({}), 0xFFFF);
  // The lengths vary so that a mismatch at odd or long sizes shows; the fill i*31+0x5A makes
  // neighbouring bytes differ.
  for (std::size_t n : {1u, 7u, 255u, 464u, 1022u}) {
    std::vector<std::uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i)
      data[i] = static_cast<std::uint8_t>(i * 31 + 0x5A);
    EXPECT_EQ(Crc16Modbus(data), BitwiseCrc(data)) << n;
  }
}

TEST(FrameCrc, AppendedLowByteFirstAndVerified) {
  std::vector<std::uint8_t> frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  AppendCrc16(frame);
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  EXPECT_TRUE(HasValidCrc16(frame));
  // Bit 4 of each byte is flipped in turn, including the two CRC bytes, and each flip alone must
  // fail the check.
  for (std::size_t i = 0; i < frame.size(); ++i) {
    auto bad = frame;
    bad[i] ^= 0x10;
    EXPECT_FALSE(HasValidCrc16(bad)) << i;
  }
  // Too short to hold a checksum of anything.
  EXPECT_FALSE(HasValidCrc16(std::vector<std::uint8_t>{0xFF, 0xFF}));
  EXPECT_FALSE(HasValidCrc16({}));
}

} // namespace
} // namespace qor
