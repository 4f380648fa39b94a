// Line speed of a terminal device as a plain number of bits per second. The standard
// rates keep their constants; any other rate (14400, for one) goes through the
// kernel's arbitrary-rate interface, which the classic termios calls cannot express.
#pragma once

#include <cstdint>
#include <optional>

namespace qor {

// Sets the input and output speed of the open terminal fd; its other settings stay.
// 0, or the errno of the failure (EINVAL for a rate of 0).
int SetLineSpeed(int fd, std::uint32_t baud);
// The output speed the terminal runs at now; none when it cannot be read. On a
// pseudo-terminal either side reads the settings of the slave side.
std::optional<std::uint32_t> LineSpeed(int fd);
// True when the rate has a standard termios constant.
bool StandardLineSpeed(std::uint32_t baud);

} // namespace qor
