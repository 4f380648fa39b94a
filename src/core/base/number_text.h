// Numbers as the programs read them from their command lines and settings, one way for
// all: whole numbers in decimal or hexadecimal with 0x ("17", "0x11", "-3", "+4"), reals
// in decimal or exponent notation with an optional sign ("0.1", "+2.5e3", "-inf"); and
// a byte in hexadecimal as identifications, frames and files show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// A whole number: one optional sign, then decimal digits or 0x and hexadecimal digits;
// nothing else, nothing after. False when it is none or does not fit 64 bits.
bool ParseWholeNumber(std::string_view text, std::int64_t& value);

// A real: one optional sign and what from_chars reads (nan and inf included), nothing
// after, rounded once to the type asked for. 0: a number; 1: not a number; 2: a number
// outside the type's range.
int ParseRealNumber(std::string_view text, double& value);
int ParseRealNumber(std::string_view text, float& value);

// A byte as two hexadecimal digits: "0A", or "0a" in lower case.
enum class THexCase { Upper, Lower };
std::string HexByte(std::uint8_t b, THexCase c = THexCase::Upper);

} // namespace qor
