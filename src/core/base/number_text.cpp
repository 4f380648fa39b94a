/*
 * Parses whole and real numbers with std::from_chars and formats a byte in hexadecimal. from_chars
 * takes no leading '+', so each parser strips one sign itself and then requires the whole text to
 * be consumed.
 */
#include "number_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace qor {

bool ParseWholeNumber(std::string_view s, std::int64_t& v) {
  const bool negative = s.starts_with('-');
  if (negative || s.starts_with('+'))
    s.remove_prefix(1);
  int base = 10;
  // The text needs more than "0x": "0x" alone stays decimal and fails on the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // A second sign after the first, or after 0x, is not a number.
  if (s.empty() || s[0] == '-' || s[0] == '+')
    return false;
  std::uint64_t u = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), u, base);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() ||
      u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return false;
  // The magnitude is capped at INT64_MAX: "-0x10" gives -16, while -9223372036854775808 is
  // refused.
  v = negative ? -static_cast<std::int64_t>(u) : static_cast<std::int64_t>(u);
  return true;
}

namespace {

template <typename T> int ParseReal(std::string_view s, T& v) {
  // A "+-" prefix is kept, so from_chars stops at the '+' and the text counts as not a number.
  if (s.starts_with('+') && !s.starts_with("+-"))
    s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ptr != s.data() + s.size() ||
      (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
    return 1;
  return r.ec == std::errc() ? 0 : 2;
}

} // namespace

int ParseRealNumber(std::string_view s, double& v) {
  return ParseReal(s, v);
}

int ParseRealNumber(std::string_view s, float& v) {
  return ParseReal(s, v);
}

std::string HexByte(std::uint8_t b, THexCase c) {
  const char* digits = c == THexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  return {digits[b >> 4], digits[b & 0x0F]};
}

} // namespace qor
