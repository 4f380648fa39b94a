// CRC-16/MODBUS (polynomial 0xA001 reflected, start 0xFFFF), as the sensor's frames and
// its configuration image carry it: low byte first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> data);

// Appends the checksum of everything in the frame, low byte first.
void AppendCrc16(std::vector<std::uint8_t>& frame);

// True when the frame is at least three bytes long and its last two bytes hold the
// checksum of the bytes before them.
bool HasValidCrc16(std::span<const std::uint8_t> frame);

} // namespace qor
