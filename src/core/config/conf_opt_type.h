// The baud rates the sensor's RS-485 interface offers. The configuration stores the
// rate divided by 100.
#pragma once

#include <array>
#include <cstdint>

namespace qor {

struct TConfBaudRate {
  std::uint16_t Stored;
  const char* Shown;
};

inline constexpr std::array<TConfBaudRate, 8> ConfBaudRates{{
    {12, "1200"},
    {24, "2400"},
    {48, "4800"},
    {96, "9600"},
    {192, "19200"},
    {384, "38400"},
    {576, "57600"},
    {1152, "115200"},
}};

// The byte orders of the Modbus data type, by stored value; the same in every language.
inline constexpr std::array<const char*, 6> ConfMBDataTypes{"Integer16 AB",  "Integer16 BA",
                                                            "Float32 AB CD", "Float32 BA DC",
                                                            "Float32 CD AB", "Float32 DC BA"};

// The entry that holds the stored value; the first entry when none does.
std::size_t ConfBaudRateIndex(std::uint16_t stored);

} // namespace qor
