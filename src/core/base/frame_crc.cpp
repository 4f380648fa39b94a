/*
 * Computes the Modbus CRC-16 a byte at a time through a table built at compile time, and appends
 * or checks it low byte first at a frame's end.
 */
#include "frame_crc.h"

#include <array>

namespace qor {

namespace {

// Each entry is the CRC state after a byte value is shifted through eight steps with the reflected
// polynomial, so the main loop needs one lookup per byte.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> CrcTable = MakeCrcTable();

} // namespace

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> data) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : data)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ CrcTable[(crc ^ b) & 0xFF]);
  return crc;
}

void AppendCrc16(std::vector<std::uint8_t>& frame) {
  const std::uint16_t crc = Crc16Modbus(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool HasValidCrc16(std::span<const std::uint8_t> frame) {
  // At least one byte must come before the two checksum bytes.
  if (frame.size() < 3)
    return false;
  const std::uint16_t crc = Crc16Modbus(frame.first(frame.size() - 2));
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

} // namespace qor
