// Echo recordings: the oscilloscope stream of a sensor kept in a file, frame by frame
// as the frames came over the line, with the time each arrived and who the sensor was,
// so that the stream can be converted, replayed and examined without the sensor.
// docs/recording.md describes the format; this unit is its only reader and writer.
//
// Version 1, all numbers little-endian:
//   header  magic 89 51 4F 52 45 43 0D 0A, version, header size, start time, the
//           sensor's identity, the request's five bytes, CRC-16/MODBUS
//   frame   'F', time in microseconds since the stream began, payload length (460),
//           the reply's payload as received, CRC-16/MODBUS of the record
//   end     'E', number of frames, CRC-16/MODBUS of the record
// Every record carries its own checksum, so a damaged byte is found in the record
// that holds it, and the frames before it stay usable.
#pragma once

#include "device_regs.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace qor {

class TAtomicFileWriter;

inline constexpr std::array<std::uint8_t, 8> OSC_REC_MAGIC{0x89, 'Q', 'O',  'R',
                                                           'E',  'C', 0x0D, 0x0A};
inline constexpr std::uint16_t OSC_REC_VERSION = 1;
// The header of version 1, its checksum included. A longer header of the same version
// carries fields appended after these; a reader of version 1 skips them.
inline constexpr std::size_t OSC_REC_HEADER_SIZE = 64;
inline constexpr std::size_t OSC_REC_HEADER_MAX = 4096;
inline constexpr std::uint8_t OSC_REC_FRAME_KIND = 'F';
inline constexpr std::uint8_t OSC_REC_END_KIND = 'E';
// Kind, time, length, payload, checksum.
inline constexpr std::size_t OSC_REC_FRAME_SIZE = 1 + 8 + 2 + OSC_REPLY_SIZE + 2;
// Kind, frame count, checksum.
inline constexpr std::size_t OSC_REC_END_SIZE = 1 + 4 + 2;

// Who the sensor was: what its control and extended blocks said when the stream began.
struct TOscRecIdentity {
  std::array<char, 20> Dev_SN{}; // serial number, zero-filled
  std::uint8_t DPV = 0;
  std::array<std::uint8_t, 5> Main_ID{};
  std::array<std::uint8_t, 5> Config_ID{};
  std::uint8_t Board_Ver = 0;
  std::uint8_t Board_Mod = 0;
  friend bool operator==(const TOscRecIdentity&, const TOscRecIdentity&) = default;
};

TOscRecIdentity OscRecIdentity(const T_RAM_Control& control, const T_RAM_Ext& ext);
// The serial number as text, without the zero filling.
std::string OscRecSerial(const TOscRecIdentity& id);

struct TOscRecHeader {
  std::uint16_t Version = OSC_REC_VERSION;
  std::int64_t StartTime = 0; // when the stream began, seconds since 1970 (UTC)
  TOscRecIdentity Identity;
  // The request's five bytes, as the frames were asked for (period, offset, power and
  // DAC mode: Osc_Request_Block).
  std::array<std::uint8_t, OSC_REQUEST_SIZE> Request{};
};

struct TOscRecFrame {
  std::uint64_t TimeUs = 0; // since the stream began; never less than the frame before
  std::array<std::uint8_t, OSC_REPLY_SIZE> Payload{};
  friend bool operator==(const TOscRecFrame&, const TOscRecFrame&) = default;
};

// The records as they go into the file.
std::string OscRecHeaderBytes(const TOscRecHeader& header);
std::string OscRecFrameBytes(const TOscRecFrame& frame);
std::string OscRecEndBytes(std::uint32_t frameCount);

// A recording written record by record as the frames arrive, into a temporary file
// beside its name: Finish appends the end record, flushes the file to the disk and gives
// it its name; Abandon (or the writer's end without Finish) leaves no file. A reader
// never finds half a recording under the name.
class TOscRecFileWriter {
public:
  explicit TOscRecFileWriter(const std::filesystem::path& path);
  ~TOscRecFileWriter();
  TOscRecFileWriter(const TOscRecFileWriter&) = delete;
  TOscRecFileWriter& operator=(const TOscRecFileWriter&) = delete;

  // The failure so far (creating the temporary file, a write), if any.
  std::error_code Error() const;
  std::error_code Header(const TOscRecHeader& header);
  std::error_code Frame(const TOscRecFrame& frame);
  std::error_code Finish();
  void Abandon();
  std::uint32_t Count() const { return FCount; }

private:
  std::unique_ptr<TAtomicFileWriter> FFile;
  std::uint32_t FCount = 0;
};

// What is wrong with a recording, and where. Frame numbers count from 0, as the CSV of
// qorctl osc does; the frames before Frame are intact.
enum TOscRecFault : std::uint8_t {
  orf_None,
  orf_Open,          // the file cannot be opened (Sys)
  orf_Read,          // the system failed to read it (Sys)
  orf_NotRecording,  // no magic at the start
  orf_Version,       // Value: the version found
  orf_HeaderSize,    // Value: the header size found
  orf_HeaderCrc,     // the header's checksum does not match
  orf_ShortHeader,   // the file ends inside the header
  orf_ShortFrame,    // the file ends inside frame Frame (it begins at Start)
  orf_ShortEnd,      // the file ends inside the end record
  orf_NoEnd,         // the file ends after Frame frames without the end record
  orf_Kind,          // Value: a record kind that is neither 'F' nor 'E'
  orf_FrameLength,   // Value: the payload length found
  orf_FrameCrc,      // frame Frame's checksum does not match
  orf_TimeBackwards, // frame Frame's time lies before the frame before it
  orf_EndCrc,        // the end record's checksum does not match
  orf_EndCount,      // Value: the count the end record gives
  orf_Trailing,      // bytes after the end record
};

struct TOscRecError {
  TOscRecFault Fault = orf_None;
  std::uint64_t Offset = 0; // the byte where the fault lies
  std::uint64_t Frame = 0;  // the frame it concerns (or the frames read before it)
  std::uint64_t Start = 0;  // where that frame's record begins
  std::uint64_t Value = 0;
  std::error_code Sys;
  bool Ok() const { return Fault == orf_None; }
};

// The error in words, in the language of the code (0 English, 1 Russian), with the
// offset where the recording goes wrong.
std::string OscRecErrorText(const TOscRecError& error, std::uint32_t langCode);

// Reads a recording record by record, checking each; memory does not grow with the
// number of frames.
class TOscRecReader {
public:
  explicit TOscRecReader(std::istream& in) : FIn(in) {}

  // The header; false with Error() when it is not a recording this program reads.
  bool ReadHeader(TOscRecHeader& header);
  // The next frame: true with it; false at the end record (Error().Ok()) or at a fault.
  bool Next(TOscRecFrame& frame);

  const TOscRecError& Error() const { return FError; }
  std::uint64_t Frames() const { return FFrames; } // frames read so far
  std::uint64_t Offset() const { return FOffset; }

private:
  // Reads n bytes; false (with the fault for a short read) when fewer came.
  bool Take(std::uint8_t* into, std::size_t n, TOscRecFault shortFault, std::uint64_t start);
  bool Fail(TOscRecFault fault, std::uint64_t offset, std::uint64_t value = 0,
            std::uint64_t start = 0);

  std::istream& FIn;
  std::uint64_t FOffset = 0;
  std::uint64_t FFrames = 0;
  std::uint64_t FLastTime = 0;
  bool FDone = false;
  TOscRecError FError;
};

// A whole recording in memory.
struct TOscRecording {
  TOscRecHeader Header;
  std::vector<TOscRecFrame> Frames;
};

// Reads a whole recording; on a fault, Frames holds the intact frames before it.
TOscRecError ReadOscRecording(std::istream& in, TOscRecording& recording);
TOscRecError LoadOscRecording(const std::filesystem::path& path, TOscRecording& recording);

} // namespace qor
