// The reference echo's file: a short text that a person can read, with a checksum.
//
//   QOR echo reference 1
//   period_us 10
//   offset_half_us 400
//   amplification 3
//   samples 200
//   512                      one line per sample, sample 0 first (ADC counts)
//   ...
//   crc16 1A2B               CRC-16/MODBUS of every byte before this line, hexadecimal
//
// Lines end with a line feed. The file is
// written whole or not at all (WriteFileAtomic); a reader refuses any fault, naming the
// line, and changes nothing of the reference it was given.
#pragma once

#include "osc_reference.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qor {

inline constexpr std::uint32_t OSC_REF_VERSION = 1;

enum TOscRefFault : std::uint8_t {
  orff_None,
  orff_Open,     // the file cannot be opened or read (Sys)
  orff_Write,    // the file cannot be written (Sys)
  orff_Empty,    // the reference holds no samples: nothing to save
  orff_NotRef,   // line 1 is not the signature
  orff_Version,  // Value: the version found on line 1
  orff_Field,    // line Line: Name expected
  orff_Value,    // line Line: Name's value is no number or out of range
  orff_Short,    // the file ends at line Line: Value samples of Count
  orff_Crc,      // line Line: the checksum line is missing or does not match
  orff_Trailing, // line Line: text after the checksum
};

struct TOscRefError {
  TOscRefFault Fault = orff_None;
  std::uint32_t Line = 0;
  std::string Name;
  std::uint64_t Value = 0;
  std::uint64_t Count = 0;
  std::error_code Sys;
  bool Ok() const { return Fault == orff_None; }
};

// The file's text.
std::string OscReferenceText(const TOscReference& ref);
// Reads the text into `ref`; on a fault `ref` is left as it was.
TOscRefError ParseOscReference(std::string_view text, TOscReference& ref);

TOscRefError SaveOscReference(const std::filesystem::path& path, const TOscReference& ref);
TOscRefError LoadOscReference(const std::filesystem::path& path, TOscReference& ref);

// The error in words, in the language of the code (0 English, 1 Russian).
std::string OscRefErrorText(const TOscRefError& error, std::uint32_t langCode);

} // namespace qor
