// What a recorder of line traffic may show of a Modbus RTU frame. The values of the
// password registers never leave the program: every trace and log shows them as a mask
// of the same length ("** **"), whether they are written or read, whole or in part.
// The checksum of a frame that carries them is masked as well: over otherwise known
// bytes it would narrow a short password down to a handful of candidates. The frame's
// verdict (good, CRC error) is decided on the real bytes before anything is masked.
#pragma once

#include "device_regs.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qor {

// Consecutive holding registers.
struct TRegRange {
  std::uint16_t First = 0;
  std::uint16_t Count = 0;
};

// The registers no recorder shows: the device password.
inline constexpr TRegRange PasswordRegRange{PASSWORD_REG, PASSWORD_REG_COUNT};

// The bytes of one frame that a recorder must not show: [From, To) for the hidden
// register values and [CrcFrom, CrcTo) for the checksum of a frame that carries them.
struct TFrameMask {
  std::size_t From = 0, To = 0;
  std::size_t CrcFrom = 0, CrcTo = 0;

  bool Empty() const { return From == To && CrcFrom == CrcTo; }
  bool Hides(std::size_t i) const { return (i >= From && i < To) || (i >= CrcFrom && i < CrcTo); }
  friend bool operator==(const TFrameMask&, const TFrameMask&) = default;
};

enum TFrameDir : std::uint8_t { fd_Request, fd_Reply };

// Whether a request (function 3, 6 or 16) reads or writes any of the registers.
bool RequestCovers(std::span<const std::uint8_t> request, TRegRange hidden = PasswordRegRange);

// Which bytes of frame carry values of the registers hidden. frame: a request, or a
// reply (whole, or the part of it that came before a time-out); request: the request
// that a reply answers (ignored for a request). Functions 3, 6 and 16 carry register
// values. A reply that cannot be read by its layout is hidden after its function byte
// when the request touches the registers: one whose function is not the request's, and
// one that failed its check (checked false: a wrong CRC, a time-out), which may be
// misframed or the request's own echo.
TFrameMask FrameMask(std::span<const std::uint8_t> frame, TFrameDir dir,
                     std::span<const std::uint8_t> request, bool checked = true,
                     TRegRange hidden = PasswordRegRange);

// The frame in hexadecimal as traces and logs show it ("01 03 00 10"), every byte the
// mask hides as "**".
std::string MaskedFrameHex(std::span<const std::uint8_t> frame, const TFrameMask& mask = {});

} // namespace qor
