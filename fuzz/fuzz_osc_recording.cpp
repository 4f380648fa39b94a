// Bytes as a recording file through the reader: it may refuse them, with words and the
// offset, but never read past them, crash or hang. A recording it accepts with the
// header of this version writes back to the same bytes.
#include "osc_recording.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  TOscRecording rec;
  const TOscRecError e = ReadOscRecording(in, rec);
  if (!e.Ok()) {
    if (OscRecErrorText(e, 0).empty() || OscRecErrorText(e, 1).empty() || e.Offset > size)
      __builtin_trap();
    return 0;
  }
  if (size >= 12 && data[10] == OSC_REC_HEADER_SIZE && data[11] == 0) {
    std::string back = OscRecHeaderBytes(rec.Header);
    for (const TOscRecFrame& f : rec.Frames)
      back += OscRecFrameBytes(f);
    back += OscRecEndBytes(static_cast<std::uint32_t>(rec.Frames.size()));
    // The reserved header bytes are written as zeros; the rest must match.
    for (std::size_t i = 58; i < 62; ++i)
      back[i] = bytes[i];
    if (back.substr(0, 62) != bytes.substr(0, 62) || back.substr(64) != bytes.substr(64))
      __builtin_trap();
  }
  return 0;
}
