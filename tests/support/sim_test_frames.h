// Modbus RTU request frames as a master puts them on the line, and the parts of the
// replies the tests look at. Written out here rather than taken from the simulator,
// so that a framing fault of the simulator cannot hide in its own tests.
#pragma once

#include "ROM.h"
#include "frame_crc.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace qor::sim::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes WithCRC(Bytes frame) {
  AppendCrc16(frame);
  return frame;
}

inline bool CRCGood(std::span<const std::uint8_t> f) {
  return f.size() >= 4 && HasValidCrc16(f);
}

inline void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

inline Bytes ReadReq(std::uint16_t start, std::uint16_t count, std::uint8_t addr = 1,
                     std::uint8_t function = 3) {
  Bytes b{addr, function};
  Put16(b, start);
  Put16(b, count);
  return WithCRC(b);
}

inline Bytes Write6Req(std::uint16_t reg, std::uint16_t value, std::uint8_t addr = 1) {
  Bytes b{addr, 6};
  Put16(b, reg);
  Put16(b, value);
  return WithCRC(b);
}

inline Bytes Write16Req(std::uint16_t start, std::span<const std::uint16_t> values,
                        std::uint8_t addr = 1) {
  Bytes b{addr, 16};
  Put16(b, start);
  Put16(b, static_cast<std::uint16_t>(values.size()));
  b.push_back(static_cast<std::uint8_t>(2 * values.size()));
  for (std::uint16_t v : values)
    Put16(b, v);
  return WithCRC(b);
}

inline Bytes Write16Req(std::uint16_t start, std::initializer_list<std::uint16_t> values,
                        std::uint8_t addr = 1) {
  return Write16Req(start, std::span<const std::uint16_t>(values.begin(), values.size()), addr);
}

// Function 100 with its five payload bytes: period, offset low and high, power, DAC mode.
inline Bytes OscReq(std::uint8_t period, std::uint16_t offset, std::uint8_t power,
                    std::uint8_t dacMode = 0, std::uint8_t addr = 1) {
  return WithCRC({addr, 100, period, static_cast<std::uint8_t>(offset & 0xFF),
                  static_cast<std::uint8_t>(offset >> 8), power, dacMode});
}

// What a function-3 reply carries after its byte count (the block's stream).
inline Bytes ReadData(std::span<const std::uint8_t> reply) {
  if (reply.size() < 5 || reply[1] != 3 || reply[2] + 5u != reply.size())
    return {};
  return Bytes(reply.begin() + 3, reply.end() - 2);
}

// The exception code of an exception reply, or 0.
inline std::uint8_t ExceptionCode(std::span<const std::uint8_t> reply) {
  if (reply.size() != 5 || (reply[1] & 0x80) == 0)
    return 0;
  return reply[2];
}

} // namespace qor::sim::test
