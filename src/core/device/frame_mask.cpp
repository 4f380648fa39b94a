#include "frame_mask.h"

#include "number_text.h"

#include <algorithm>

namespace qor {

namespace {

std::uint32_t Word(std::span<const std::uint8_t> f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at]) << 8 | f[at + 1];
}

} // namespace

bool RequestCovers(std::span<const std::uint8_t> request, TRegRange hidden) {
  if (request.size() < 6 || hidden.Count == 0)
    return false;
  const std::uint8_t function = request[1];
  if (function != 3 && function != 6 && function != 16)
    return false;
  const std::uint32_t start = Word(request, 2);
  const std::uint32_t count = function == 6 ? 1 : Word(request, 4);
  return start < std::uint32_t{hidden.First} + hidden.Count && hidden.First < start + count;
}

TFrameMask FrameMask(std::span<const std::uint8_t> frame, TFrameDir dir,
                     std::span<const std::uint8_t> request, bool checked, TRegRange hidden) {
  const std::span<const std::uint8_t> req = dir == fd_Request ? frame : request;
  TFrameMask m;
  if (req.size() < 6 || hidden.Count == 0)
    return m;
  // Where the values stand in the frame: the first register, how many, the byte of
  // the first value and the length of the whole frame.
  const std::uint8_t function = req[1];
  const std::uint32_t start = Word(req, 2);
  std::uint32_t count = 0;
  std::size_t base = 0;
  if (dir == fd_Reply && !checked) {
    // Whatever it is, it is not read by the layout.
    if (RequestCovers(req, hidden) && frame.size() > 2) {
      m.From = 2;
      m.To = frame.size();
    }
    return m;
  }
  switch (function) {
  case 3: // the reply carries the values
    if (dir == fd_Request)
      return m;
    count = Word(req, 4);
    base = 3;
    break;
  case 6: // both carry the one value
    count = 1;
    base = 4;
    break;
  case 16: // the request carries the values
    if (dir == fd_Reply)
      return m;
    count = Word(req, 4);
    base = 7;
    break;
  default:
    return m;
  }
  const std::size_t size = function == 6 ? 8 : base + 2 * count + 2;
  const std::uint32_t lo = std::max<std::uint32_t>(start, hidden.First);
  const std::uint32_t hi = std::min<std::uint32_t>(start + count, hidden.First + hidden.Count);
  if (lo >= hi)
    return m;
  if (dir == fd_Reply && frame.size() >= 2 && frame[1] != function) {
    if (frame[1] & 0x80)
      return m; // an exception reply carries no values
    m.From = 2;
    m.To = frame.size();
    return m;
  }
  m.From = std::min(base + 2 * (lo - start), frame.size());
  m.To = std::min(base + 2 * (hi - start), frame.size());
  if (m.From == m.To)
    return {}; // the part that came ends before the values
  if (frame.size() >= size) {
    m.CrcFrom = size - 2;
    m.CrcTo = size;
  }
  return m;
}

std::string MaskedFrameHex(std::span<const std::uint8_t> frame, const TFrameMask& mask) {
  std::string s;
  s.reserve(frame.size() * 3);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (i > 0)
      s += ' ';
    if (mask.Hides(i)) {
      s += "**";
      continue;
    }
    s += HexByte(frame[i]);
  }
  return s;
}

} // namespace qor
