/*
 * Writes and reads the recording file. Three record kinds — header, frame and end — are built as
 * byte strings with little-endian fields and a trailing CRC-16/MODBUS. TOscRecReader reads them
 * back from a stream, checking each record's kind, length, checksum and time order as it goes. The
 * first fault is stored with its byte offset and the number of good frames, and it ends reading.
 * ReadOscRecording and LoadOscRecording gather frames into memory. TOscRecFileWriter streams
 * records into an atomic file and counts frames for the end record.
 */
#include "osc_recording.h"

#include "atomic_file.h"
#include "frame_crc.h"
#include "number_text.h"
#include "osc_recording_lang.h"
#include "sensor_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace qor {

namespace {

// Offsets in the header of version 1.
constexpr std::size_t HdrVersion = 8;
constexpr std::size_t HdrSize = 10;
constexpr std::size_t HdrStartTime = 12;
// Each offset follows the previous field's width. The 20-byte serial spans 20 to 39, so DPV is at
// 40, and the five-byte IDs take 41 to 45 and 46 to 50.
constexpr std::size_t HdrSerial = 20;
constexpr std::size_t HdrDPV = 40;
constexpr std::size_t HdrMainID = 41;
constexpr std::size_t HdrConfigID = 46;
constexpr std::size_t HdrBoardVer = 51;
constexpr std::size_t HdrBoardMod = 52;
constexpr std::size_t HdrRequest = 53;
// 58 to 61 are reserved (zero); the checksum is the header's last two bytes.
constexpr std::size_t HdrFixed = 12; // magic, version, size: read before the rest

// Offsets in a frame record.
constexpr std::size_t FrTime = 1;
// Kind at 0, then the 8-byte time at 1, the 2-byte length at 9, and the payload from 11, with the
// checksum after it.
constexpr std::size_t FrLength = 9;
constexpr std::size_t FrPayload = 11;

// Writes the low byte first: 0x0102 in two bytes gives 02 01. It writes by index, so `out` must
// already be long enough.
void PutLE(std::string& out, std::size_t at, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t GetLE(const std::uint8_t* p, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}

std::uint16_t CrcOf(const std::string& bytes, std::size_t count) {
  return Crc16Modbus(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), count));
}

// The record's checksum in its last two bytes.
void Seal(std::string& record) {
  // The checksum covers every byte before the last two, so Seal must come after all fields are
  // filled in.
  PutLE(record, record.size() - 2, CrcOf(record, record.size() - 2), 2);
}

bool Sealed(const std::uint8_t* record, std::size_t size) {
  // Recomputes the checksum over all but the last two bytes and compares it with the little-endian
  // value stored there.
  return Crc16Modbus(std::span(record, size - 2)) == GetLE(record + size - 2, 2);
}

} // namespace

TOscRecIdentity OscRecIdentity(const T_RAM_Control& control, const T_RAM_Ext& ext) {
  TOscRecIdentity id;
  id.Dev_SN = ext.Dev_SN;
  id.DPV = control.DPV;
  id.Main_ID = control.Main_ID;
  id.Config_ID = control.Config_ID;
  id.Board_Ver = control.Board_Ver;
  id.Board_Mod = control.Board_Mod;
  return id;
}

std::string OscRecSerial(const TOscRecIdentity& id) {
  return SerialNumberText(id.Dev_SN);
}

std::string OscRecHeaderBytes(const TOscRecHeader& h) {
  // The zero-filled string leaves the reserved bytes and unused space zero. The header is always
  // written at the version-1 size, with the size field saying so.
  std::string out(OSC_REC_HEADER_SIZE, '\0');
  std::copy(OSC_REC_MAGIC.begin(), OSC_REC_MAGIC.end(), out.begin());
  PutLE(out, HdrVersion, OSC_REC_VERSION, 2);
  PutLE(out, HdrSize, OSC_REC_HEADER_SIZE, 2);
  PutLE(out, HdrStartTime, static_cast<std::uint64_t>(h.StartTime), 8);
  const TOscRecIdentity& id = h.Identity;
  // All 20 bytes are copied, zero filling included.
  std::copy(id.Dev_SN.begin(), id.Dev_SN.end(), out.begin() + HdrSerial);
  out[HdrDPV] = static_cast<char>(id.DPV);
  std::copy(id.Main_ID.begin(), id.Main_ID.end(), out.begin() + HdrMainID);
  std::copy(id.Config_ID.begin(), id.Config_ID.end(), out.begin() + HdrConfigID);
  out[HdrBoardVer] = static_cast<char>(id.Board_Ver);
  out[HdrBoardMod] = static_cast<char>(id.Board_Mod);
  std::copy(h.Request.begin(), h.Request.end(), out.begin() + HdrRequest);
  Seal(out);
  return out;
}

std::string OscRecFrameBytes(const TOscRecFrame& f) {
  std::string out(OSC_REC_FRAME_SIZE, '\0');
  out[0] = static_cast<char>(OSC_REC_FRAME_KIND);
  PutLE(out, FrTime, f.TimeUs, 8);
  PutLE(out, FrLength, OSC_REPLY_SIZE, 2);
  std::copy(f.Payload.begin(), f.Payload.end(), out.begin() + FrPayload);
  Seal(out);
  return out;
}

std::string OscRecEndBytes(std::uint32_t frameCount) {
  std::string out(OSC_REC_END_SIZE, '\0');
  out[0] = static_cast<char>(OSC_REC_END_KIND);
  // The frame count is a 4-byte little-endian value at offset 1, followed by the checksum.
  PutLE(out, 1, frameCount, 4);
  Seal(out);
  return out;
}

// ---- Reading ----

bool TOscRecReader::Fail(TOscRecFault fault, std::uint64_t offset, std::uint64_t value,
                         std::uint64_t start) {
  // Frame records how many frames passed before the fault. FDone makes later Next calls return
  // false at once, so the first fault is the one kept.
  FError.Fault = fault;
  FError.Offset = offset;
  FError.Frame = FFrames;
  FError.Start = start;
  FError.Value = value;
  FDone = true;
  return false;
}

bool TOscRecReader::Take(std::uint8_t* into, std::size_t n, TOscRecFault shortFault,
                         std::uint64_t start) {
  FIn.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(n));
  const auto got = static_cast<std::size_t>(FIn.gcount());
  // The offset advances by the bytes actually read, so a short-read fault points at where the file
  // ended. bad() separates a system read error from a plain end of file.
  FOffset += got;
  if (got == n)
    return true;
  if (FIn.bad()) {
    const int e = errno;
    Fail(orf_Read, FOffset, 0, start);
    FError.Sys = std::error_code(e != 0 ? e : EIO, std::generic_category());
    return false;
  }
  return Fail(shortFault, FOffset, 0, start);
}

bool TOscRecReader::ReadHeader(TOscRecHeader& header) {
  std::array<std::uint8_t, OSC_REC_HEADER_MAX> b{};
  // The magic first, byte by byte as far as the file goes: a file that is no recording
  // is told apart from one that stops inside its header.
  FIn.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(HdrFixed));
  const auto got = static_cast<std::size_t>(FIn.gcount());
  FOffset = got;
  // Only the bytes that arrived are compared. A 3-byte file matching the magic's first three bytes
  // is reported as a short header, not as something that is no recording.
  const std::size_t magic = std::min(got, OSC_REC_MAGIC.size());
  if (!std::equal(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(magic), OSC_REC_MAGIC.begin()))
    return Fail(orf_NotRecording, 0);
  if (got < HdrFixed) {
    if (FIn.bad()) {
      Fail(orf_Read, FOffset);
      FError.Sys = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      return false;
    }
    return Fail(orf_ShortHeader, FOffset);
  }
  const auto version = static_cast<std::uint16_t>(GetLE(&b[HdrVersion], 2));
  if (version != OSC_REC_VERSION)
    return Fail(orf_Version, HdrVersion, version);
  const auto size = static_cast<std::size_t>(GetLE(&b[HdrSize], 2));
  // Bounded by the buffer's size, which also limits how much the Take below may read.
  if (size < OSC_REC_HEADER_SIZE || size > OSC_REC_HEADER_MAX)
    return Fail(orf_HeaderSize, HdrSize, size);
  // Reads the rest of the header, including fields a longer header appends. The checksum covers
  // those fields, but they are not parsed.
  if (!Take(&b[HdrFixed], size - HdrFixed, orf_ShortHeader, 0))
    return false;
  // The checksum sits in the header's own last two bytes: an 80-byte header keeps it at 78 and 79.
  if (!Sealed(b.data(), size))
    return Fail(orf_HeaderCrc, size - 2);

  header.Version = version;
  header.StartTime = static_cast<std::int64_t>(GetLE(&b[HdrStartTime], 8));
  TOscRecIdentity& id = header.Identity;
  std::copy_n(b.begin() + HdrSerial, id.Dev_SN.size(), id.Dev_SN.begin());
  id.DPV = b[HdrDPV];
  std::copy_n(b.begin() + HdrMainID, id.Main_ID.size(), id.Main_ID.begin());
  std::copy_n(b.begin() + HdrConfigID, id.Config_ID.size(), id.Config_ID.begin());
  id.Board_Ver = b[HdrBoardVer];
  id.Board_Mod = b[HdrBoardMod];
  std::copy_n(b.begin() + HdrRequest, header.Request.size(), header.Request.begin());
  return true;
}

bool TOscRecReader::Next(TOscRecFrame& frame) {
  if (FDone)
    return false;
  // The offset of this record's kind byte, reported with any fault inside the record.
  const std::uint64_t start = FOffset;
  std::array<std::uint8_t, OSC_REC_FRAME_SIZE> r{};
  FIn.read(reinterpret_cast<char*>(r.data()), 1);
  if (FIn.gcount() != 1) {
    if (FIn.bad()) {
      Fail(orf_Read, FOffset, 0, start);
      FError.Sys = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      return false;
    }
    // The file ended where a record should begin, so it lacks its end record.
    return Fail(orf_NoEnd, FOffset);
  }
  ++FOffset;
  if (r[0] == OSC_REC_END_KIND) {
    if (!Take(&r[1], OSC_REC_END_SIZE - 1, orf_ShortEnd, start))
      return false;
    if (!Sealed(r.data(), OSC_REC_END_SIZE))
      return Fail(orf_EndCrc, start);
    const std::uint64_t count = GetLE(&r[1], 4);
    // The end record's count must equal the frames that passed every check.
    if (count != FFrames)
      return Fail(orf_EndCount, start + 1, count);
    // Nothing may follow the end record.
    if (FIn.peek() != std::istream::traits_type::eof())
      return Fail(orf_Trailing, FOffset);
    // A clean end: FDone is set but the fault stays orf_None, so Error().Ok() tells this apart
    // from a fault.
    FDone = true;
    return false;
  }
  if (r[0] != OSC_REC_FRAME_KIND)
    return Fail(orf_Kind, start, r[0], start);
  // Reads the time and length first, so a wrong length is reported before a payload of that size
  // is read.
  if (!Take(&r[1], FrPayload - 1, orf_ShortFrame, start))
    return false;
  const std::uint64_t length = GetLE(&r[FrLength], 2);
  if (length != OSC_REPLY_SIZE)
    return Fail(orf_FrameLength, start + FrLength, length, start);
  if (!Take(&r[FrPayload], OSC_REC_FRAME_SIZE - FrPayload, orf_ShortFrame, start))
    return false;
  if (!Sealed(r.data(), OSC_REC_FRAME_SIZE))
    return Fail(orf_FrameCrc, start, 0, start);
  const std::uint64_t time = GetLE(&r[FrTime], 8);
  // Equal times are allowed. FLastTime starts at 0, so any first stamp passes.
  if (time < FLastTime)
    return Fail(orf_TimeBackwards, start + FrTime, time, start);
  FLastTime = time;
  frame.TimeUs = time;
  std::copy_n(r.begin() + FrPayload, OSC_REPLY_SIZE, frame.Payload.begin());
  ++FFrames;
  return true;
}

TOscRecError ReadOscRecording(std::istream& in, TOscRecording& recording) {
  // Cleared first, so frames from an earlier use never mix with this file's.
  recording = {};
  TOscRecReader reader(in);
  if (!reader.ReadHeader(recording.Header))
    return reader.Error();
  TOscRecFrame frame;
  // Stops at the end record and at a fault alike; the returned error tells which.
  while (reader.Next(frame))
    recording.Frames.push_back(frame);
  return reader.Error();
}

TOscRecError LoadOscRecording(const std::filesystem::path& path, TOscRecording& recording) {
  recording = {};
  TOscRecError error;
  std::error_code ec;
  // A directory is reported as is_a_directory before opening is tried. If the check itself fails
  // it returns false, and opening goes ahead.
  if (std::filesystem::is_directory(path, ec)) {
    error.Fault = orf_Open;
    error.Sys = std::make_error_code(std::errc::is_a_directory);
    return error;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error.Fault = orf_Open;
    // When errno says nothing, ENOENT is reported.
    error.Sys = std::error_code(errno != 0 ? errno : ENOENT, std::generic_category());
    return error;
  }
  return ReadOscRecording(in, recording);
}

// ---- Words ----

std::string OscRecErrorText(const TOscRecError& e, std::uint32_t langCode) {
  const TLangTable& table = OscRecordingLang();
  auto text = [&](const char* id, std::initializer_list<std::string> values) {
    // Looks up the text for the language and fills in the values in the order given.
    return FormatLangText(LangTableText(table, id, langCode), values);
  };
  const std::string offset = std::to_string(e.Offset);
  const std::string frame = std::to_string(e.Frame);
  const std::string value = std::to_string(e.Value);
  switch (e.Fault) {
  case orf_None:
    return {};
  case orf_Open:
    return text("OREC_ERR_OPEN", {e.Sys.message()});
  case orf_Read:
    return text("OREC_ERR_READ", {offset, e.Sys.message()});
  case orf_NotRecording:
    return text("OREC_ERR_NOT_RECORDING", {offset});
  case orf_Version:
    return text("OREC_ERR_VERSION", {offset, value, std::to_string(OSC_REC_VERSION)});
  case orf_HeaderSize:
    return text("OREC_ERR_HEADER_SIZE", {offset, value});
  case orf_HeaderCrc:
    return text("OREC_ERR_HEADER_CRC", {offset});
  case orf_ShortHeader:
    return text("OREC_ERR_SHORT_HEADER", {offset});
  case orf_ShortFrame:
    return text("OREC_ERR_SHORT_FRAME", {offset, frame, std::to_string(e.Start)});
  case orf_ShortEnd:
    return text("OREC_ERR_SHORT_END", {offset, frame});
  case orf_NoEnd:
    return text("OREC_ERR_NO_END", {offset, frame});
  case orf_Kind: {
    // The unknown kind is shown as a hex byte.
    return text("OREC_ERR_KIND", {offset, HexByte(static_cast<std::uint8_t>(e.Value)), frame});
  }
  case orf_FrameLength:
    return text("OREC_ERR_FRAME_LENGTH", {offset, frame, value, std::to_string(OSC_REPLY_SIZE)});
  case orf_FrameCrc:
    return text("OREC_ERR_FRAME_CRC", {offset, frame});
  case orf_TimeBackwards:
    return text("OREC_ERR_TIME", {offset, frame});
  case orf_EndCrc:
    return text("OREC_ERR_END_CRC", {offset, frame});
  case orf_EndCount:
    return text("OREC_ERR_END_COUNT", {offset, value, frame});
  case orf_Trailing:
    return text("OREC_ERR_TRAILING", {offset, frame});
  }
  // Reached only for a fault value outside the enumeration.
  return {};
}

TOscRecFileWriter::TOscRecFileWriter(const std::filesystem::path& path)
    : FFile(std::make_unique<TAtomicFileWriter>(path)) {}

TOscRecFileWriter::~TOscRecFileWriter() = default;

std::error_code TOscRecFileWriter::Error() const {
  return FFile->Error();
}

std::error_code TOscRecFileWriter::Header(const TOscRecHeader& header) {
  return FFile->Write(OscRecHeaderBytes(header));
}

std::error_code TOscRecFileWriter::Frame(const TOscRecFrame& frame) {
  // Counted once written: the end record never claims a frame that is not in the file.
  if (const std::error_code ec = FFile->Write(OscRecFrameBytes(frame)))
    return ec;
  ++FCount;
  return {};
}

std::error_code TOscRecFileWriter::Finish() {
  // If the end record cannot be written, the temporary file is abandoned, so no recording without
  // its end ever gets the name.
  if (const std::error_code ec = FFile->Write(OscRecEndBytes(FCount))) {
    FFile->Abandon();
    return ec;
  }
  // The commit's own failure, if any, is what Finish returns.
  return FFile->Commit();
}

void TOscRecFileWriter::Abandon() {
  FFile->Abandon();
}

} // namespace qor
