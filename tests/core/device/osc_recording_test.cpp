// Echo recordings: what the writer puts down reads back the same, and every way a file
// can be damaged, cut short or of another version is refused with the byte where it
// goes wrong, keeping the frames before it.
#include "osc_recording.h"

#include "frame_crc.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace qor {
namespace {

// A header, three frames and the end record: 64 + 3 x 473 + 7 bytes.
constexpr std::size_t FrameAt(std::size_t k) {
  // Frame k starts after the header and k whole frames: with the 64-byte header and 473-byte
  // frames, frame 1 begins at 64 + 473 = 537, the byte named in the message for a cut inside frame
  // 1.
  return OSC_REC_HEADER_SIZE + k * OSC_REC_FRAME_SIZE;
}
// The end record follows the three frames, at 64 + 3 x 473 = 1483, the byte named when the end
// record is spoilt.
constexpr std::size_t EndAt = FrameAt(3);
// 1483 + 7 = 1490 bytes; a byte added after this is reported at FileSize itself.
constexpr std::size_t FileSize = EndAt + OSC_REC_END_SIZE;

TOscRecHeader SampleHeader() {
  TOscRecHeader h;
  h.StartTime = 1797133200; // 2026-12-13 03:00 UTC
  const std::string sn = "QOR-TEST-42";
  // The serial is copied into the identity's array without a terminator; OscRecSerial must give
  // back exactly these eleven characters.
  std::copy(sn.begin(), sn.end(), h.Identity.Dev_SN.begin());
  h.Identity.DPV = 4;
  h.Identity.Main_ID = {0x01, 0x01, 0x4D, 3, 1};
  h.Identity.Config_ID = {0x01, 0x01, 0x43, 2, 0x10};
  h.Identity.Board_Ver = 2;
  h.Identity.Board_Mod = 1;
  h.Request = {10, 0x2C, 0x01, 5, 0};
  return h;
}

std::vector<TOscRecFrame> SampleFrames() {
  std::vector<TOscRecFrame> frames(3);
  // Stamps rise from frame to frame, so zeroing frame 2's time puts it before frame 1's 180000.
  const std::uint64_t times[3] = {0, 180000, 360500};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    frames[k].TimeUs = times[k];
    // Byte i of frame k is k * 7 + i cut to 8 bits, so every frame differs and a frame read in the
    // wrong place fails the equality checks.
    for (std::size_t i = 0; i < OSC_REPLY_SIZE; ++i)
      frames[k].Payload[i] = static_cast<std::uint8_t>(k * 7 + i);
  }
  return frames;
}

std::string SampleFile() {
  // Built by the writer's own functions, so the offsets the damage cases assume come from the same
  // size constants.
  std::string s = OscRecHeaderBytes(SampleHeader());
  for (const TOscRecFrame& f : SampleFrames())
    s += OscRecFrameBytes(f);
  s += OscRecEndBytes(3);
  return s;
}

// A record's checksum made good again after a change inside it, so that the reader
// meets the change itself.
void Reseal(std::string& s, std::size_t from, std::size_t size) {
  // The checksum covers all of the record but its last two bytes and is stored low byte first:
  // 0x1234 would be written as 0x34 then 0x12.
  const std::uint16_t crc =
      Crc16Modbus(std::span(reinterpret_cast<const std::uint8_t*>(s.data() + from), size - 2));
  s[from + size - 2] = static_cast<char>(crc & 0xFF);
  s[from + size - 1] = static_cast<char>(crc >> 8);
}

TEST(OscRecording, WhatIsWrittenReadsBackTheSame) {
  const std::string file = SampleFile();
  ASSERT_EQ(file.size(), FileSize);
  EXPECT_EQ(file.substr(0, 8), std::string("\x89QOREC\r\n"));
  std::istringstream in(file);
  TOscRecording rec;
  const TOscRecError e = ReadOscRecording(in, rec);
  // Language 0 gives the English message on failure.
  ASSERT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_EQ(rec.Header.Version, 1);
  EXPECT_EQ(rec.Header.StartTime, SampleHeader().StartTime);
  EXPECT_EQ(rec.Header.Identity, SampleHeader().Identity);
  EXPECT_EQ(OscRecSerial(rec.Header.Identity), "QOR-TEST-42");
  EXPECT_EQ(rec.Header.Request, SampleHeader().Request);
  EXPECT_EQ(rec.Frames, SampleFrames());

  // No frames at all is a recording too; a longer header of the same version carries
  // fields a later writer appended, which this reader skips.
  std::istringstream empty(OscRecHeaderBytes(SampleHeader()) + OscRecEndBytes(0));
  EXPECT_TRUE(ReadOscRecording(empty, rec).Ok());
  EXPECT_TRUE(rec.Frames.empty());
  std::string longer = OscRecHeaderBytes(SampleHeader());
  // Five unknown bytes go in just before the header's two-byte checksum; byte 10 holds the header
  // size, here 64 + 5 = 69, and the checksum is made over the 69 bytes, so the reader must skip
  // the extra bytes to reach frame 0.
  longer.insert(OSC_REC_HEADER_SIZE - 2, "extra");
  longer[10] = static_cast<char>(OSC_REC_HEADER_SIZE + 5);
  Reseal(longer, 0, OSC_REC_HEADER_SIZE + 5);
  std::istringstream extended(longer + OscRecFrameBytes(SampleFrames()[0]) + OscRecEndBytes(1));
  const TOscRecError x = ReadOscRecording(extended, rec);
  EXPECT_TRUE(x.Ok()) << OscRecErrorText(x, 0);
  EXPECT_EQ(rec.Header.Identity, SampleHeader().Identity);
  ASSERT_EQ(rec.Frames.size(), 1u);
  EXPECT_EQ(rec.Frames[0], SampleFrames()[0]);
}

struct TDamage {
  // Offset is the byte the error reports, Intact the number of frames read before the fault.
  const char* Name;
  std::function<void(std::string&)> Spoil;
  TOscRecFault Fault;
  std::uint64_t Offset;
  std::size_t Intact; // frames that still read
  const char* Words;  // in the English message
};

TEST(OscRecording, DamageIsFoundWhereItIsAndTheFramesBeforeItStay) {
  // cut(n) gives a spoiler that truncates the file to its first n bytes.
  auto cut = [](std::size_t n) { return [n](std::string& s) { s.resize(n); }; };
  const TDamage cases[] = {
      {"empty file", cut(0), orf_ShortHeader, 0, 0, "inside the header"},
      {"magic only in part", cut(4), orf_ShortHeader, 4, 0, "ends at byte 4"},
      {"a CSV file", [](std::string& s) { s = "frame,elapsed_ms,phase\n0,0,1\n"; },
       orf_NotRecording, 0, 0, "not a QOR echo recording"},
      {"a data file", [](std::string& s) { s.assign(1024, '\0'); }, orf_NotRecording, 0, 0,
       "no signature at byte 0"},
      {"version 2", [](std::string& s) { s[8] = 2; }, orf_Version, 8, 0,
       "version 2 (byte 8); this program reads version 1"},
      {"header size too small", [](std::string& s) { s[10] = 12; }, orf_HeaderSize, 10, 0,
       "the size 12 at byte 10"},
      {"header byte spoilt", [](std::string& s) { s[30] ^= 0x40; }, orf_HeaderCrc, 62, 0,
       "damaged header"},
      {"cut inside the header", cut(40), orf_ShortHeader, 40, 0, "ends at byte 40"},
      {"cut inside frame 1", cut(FrameAt(1) + 100), orf_ShortFrame, FrameAt(1) + 100, 1,
       "inside frame 1 (which begins at byte 537)"},
      {"cut between frames", cut(FrameAt(2)), orf_NoEnd, FrameAt(2), 2,
       "without its end record (intact frames: 2)"},
      {"cut inside the end record", cut(EndAt + 3), orf_ShortEnd, EndAt + 3, 3,
       "inside the end record"},
      {"sample of frame 2 spoilt", [](std::string& s) { s[FrameAt(2) + 300] ^= 0x01; },
       orf_FrameCrc, FrameAt(2), 2, "damaged frame 2 at byte 1010"},
      {"frame 1 begins with garbage", [](std::string& s) { s[FrameAt(1)] = 'X'; }, orf_Kind,
       FrameAt(1), 1, "0x58 begins no record"},
      {"length of frame 0",
       [](std::string& s) {
         // The frame's length sits after its kind byte and 8-byte time: 460 is 0x01CC, and a low
         // byte of 0xCD makes it 461, at 64 + 9 = 73. Resealed, so the length check fires and not
         // the checksum.
         s[FrameAt(0) + 9] = static_cast<char>(0xCD); // 461
         Reseal(s, FrameAt(0), OSC_REC_FRAME_SIZE);
       },
       orf_FrameLength, FrameAt(0) + 9, 0, "the length 461 at byte 73, not 460"},
      {"time of frame 2 before frame 1's",
       [](std::string& s) {
         // Bytes 1 to 8 of frame 2 hold its time; all zero, it lies before frame 1's, and after
         // resealing the fault is reported at that field with two frames intact.
         for (std::size_t i = 1; i < 9; ++i)
           s[FrameAt(2) + i] = 0;
         Reseal(s, FrameAt(2), OSC_REC_FRAME_SIZE);
       },
       orf_TimeBackwards, FrameAt(2) + 1, 2, "lies before the previous frame's"},
      {"end record counts 5",
       [](std::string& s) {
         // The end record's count is at its byte 1 (1484) and says 5 where three frames were
         // written.
         s[EndAt + 1] = 5;
         Reseal(s, EndAt, OSC_REC_END_SIZE);
       },
       orf_EndCount, EndAt + 1, 3, "it counts 5 frames at byte 1484, the file holds 3"},
      {"end record spoilt", [](std::string& s) { s[EndAt + 2] ^= 0x10; }, orf_EndCrc, EndAt, 3,
       "damaged end record at byte 1483"},
      {"bytes after the end", [](std::string& s) { s += '\n'; }, orf_Trailing, FileSize, 3,
       "bytes follow the end record"},
  };
  // Frames read before a fault are compared with the first Intact of these.
  const std::vector<TOscRecFrame> original = SampleFrames();
  for (const TDamage& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string file = SampleFile();
    // Each case spoils its own fresh copy of the good file.
    c.Spoil(file);
    std::istringstream in(file);
    TOscRecording rec;
    const TOscRecError e = ReadOscRecording(in, rec);
    EXPECT_EQ(e.Fault, c.Fault);
    EXPECT_EQ(e.Offset, c.Offset);
    ASSERT_EQ(rec.Frames.size(), c.Intact);
    EXPECT_TRUE(std::equal(rec.Frames.begin(), rec.Frames.end(), original.begin()));
    // Language 1 is only checked to carry the same offset and to differ from the English text.
    const std::string en = OscRecErrorText(e, 0), ru = OscRecErrorText(e, 1);
    EXPECT_NE(en.find(c.Words), std::string::npos) << en;
    EXPECT_NE(ru.find(std::to_string(c.Offset)), std::string::npos) << ru;
    EXPECT_NE(en, ru);
  }
}

// The reader goes frame by frame: the frames before a fault arrive before it is known.
TEST(OscRecording, TheReaderHandsOutFramesAsItGoes) {
  std::string file = SampleFile();
  // One byte inside frame 2 is flipped, so frames 0 and 1 read and frame 2 fails its checksum.
  file[FrameAt(2) + 20] ^= 0x01;
  std::istringstream in(file);
  TOscRecReader reader(in);
  TOscRecHeader h;
  ASSERT_TRUE(reader.ReadHeader(h));
  TOscRecFrame f;
  EXPECT_TRUE(reader.Next(f));
  EXPECT_TRUE(reader.Next(f));
  EXPECT_EQ(f, SampleFrames()[1]);
  EXPECT_FALSE(reader.Next(f));
  EXPECT_EQ(reader.Error().Fault, orf_FrameCrc);
  EXPECT_EQ(reader.Frames(), 2u);
  // After a fault further calls keep failing rather than reading on past it.
  EXPECT_FALSE(reader.Next(f)); // stays at the fault
}

TEST(OscRecording, AFileThatCannotBeOpenedSaysWhy) {
  test::TTempDir dir;
  TOscRecording rec;
  TOscRecError e = LoadOscRecording(dir.Path() / "missing.qrec", rec);
  EXPECT_EQ(e.Fault, orf_Open);
  // The message carries the system's description of the missing file.
  EXPECT_NE(OscRecErrorText(e, 0).find("No such file"), std::string::npos);
  // A folder cannot be opened as a recording and fails at the open, not as damage.
  e = LoadOscRecording(dir.Path(), rec);
  EXPECT_EQ(e.Fault, orf_Open);
  const std::filesystem::path good = dir.Path() / "good.qrec";
  // The temporary stream is closed at the end of this statement, before the file is loaded.
  std::ofstream(good, std::ios::binary) << SampleFile();
  e = LoadOscRecording(good, rec);
  EXPECT_TRUE(e.Ok()) << OscRecErrorText(e, 0);
  EXPECT_EQ(rec.Frames.size(), 3u);
}

// A write refused halfway (the folder deleted under the recording): the count is of the
// frames written, nothing is finished under the name.
TEST(OscRecording, AWriterCountsOnlyTheFramesItWrote) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses to remove a folder with a file open in it";
#endif
  test::TTempDir dir;
  const std::filesystem::path folder = dir.Path() / "site";
  std::filesystem::create_directory(folder);
  TOscRecFileWriter w(folder / "a.qrec");
  // Header, Frame and Finish return false on success and true on failure.
  ASSERT_FALSE(w.Header(SampleHeader()));
  const std::vector<TOscRecFrame> frames = SampleFrames();
  ASSERT_FALSE(w.Frame(frames[0]));
  // With its folder gone the next frame fails, the count stays at the one frame written, Finish
  // reports failure and the folder does not reappear.
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(w.Frame(frames[1]));
  EXPECT_EQ(w.Count(), 1u);
  EXPECT_TRUE(w.Finish());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
} // namespace qor
