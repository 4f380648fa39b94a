/*
 * Writes and reads the reference echo as lines of text. OscReferenceText builds the lines and ends
 * them with a CRC-16/MODBUS of every byte before the checksum line. ParseOscReference walks the
 * lines with TLines in a fixed order: signature and version, four named fields, the samples, the
 * checksum, then only blank lines. It fills a local reference and moves that into the caller's
 * reference only when everything has passed. SaveOscReference and LoadOscReference wrap this with
 * the file step. Every fault becomes a TOscRefError, which OscRefErrorText turns into words.
 */
#include "osc_reference_file.h"

#include "atomic_file.h"
#include "frame_crc.h"
#include "lang_module.h"
#include "osc_reference_lang.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <sstream>

namespace qor {

namespace {

constexpr std::string_view Signature = "QOR echo reference ";

// Views the characters as unsigned bytes, so the sum does not depend on whether char is signed.
std::uint16_t Crc(std::string_view bytes) {
  return Crc16Modbus(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// One line at a time, without its line end; counts the lines from 1.
class TLines {
public:
  explicit TLines(std::string_view text) : FText(text) {}
  // Ends once the position reaches the end, so "a\nb\n" and "a\nb" both yield two lines and no
  // empty third one. A trailing '\r' is cut, so CRLF lines read the same as LF lines.
  bool Next(std::string_view& line) {
    if (FPos >= FText.size())
      return false;
    FStart = FPos;
    const std::size_t end = FText.find('\n', FPos);
    const std::size_t stop = end == std::string_view::npos ? FText.size() : end;
    line = FText.substr(FPos, stop - FPos);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    FPos = end == std::string_view::npos ? FText.size() : end + 1;
    ++FLine;
    return true;
  }
  std::uint32_t Line() const { return FLine; }
  // Where the line last read began.
  std::size_t Start() const { return FStart; }

private:
  std::string_view FText;
  std::size_t FPos = 0, FStart = 0;
  std::uint32_t FLine = 0;
};

// The whole string must be the number. A sign '+', a space or a value that overflows T makes it
// fail, and so does "-1" for an unsigned T.
template <typename T> bool Number(std::string_view s, T& value, int base = 10) {
  if (s.empty())
    return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// Fields a fault does not use stay zero or empty.
TOscRefError Fault(TOscRefFault f, std::uint32_t line, std::string name = {},
                   std::uint64_t value = 0, std::uint64_t count = 0) {
  TOscRefError e;
  e.Fault = f;
  e.Line = line;
  e.Name = std::move(name);
  e.Value = value;
  e.Count = count;
  return e;
}

} // namespace

std::string OscReferenceText(const TOscReference& ref) {
  std::string text = std::string(Signature) + std::to_string(OSC_REF_VERSION) + "\n";
  text += "period_us " + std::to_string(ref.Ctr.Period) + "\n";
  text += "offset_half_us " + std::to_string(ref.Ctr.Offset) + "\n";
  text += "amplification " + std::to_string(ref.Ctr.Power) + "\n";
  text += "samples " + std::to_string(ref.Envelope.size()) + "\n";
  for (const std::int32_t v : ref.Envelope)
    text += std::to_string(v) + "\n";
  char crc[16];
  // %04X pads to four upper-case hex digits, for example 0x00F becomes "000F". The parser accepts
  // exactly that width.
  std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(Crc(text)));
  return text + "crc16 " + crc + "\n";
}

TOscRefError ParseOscReference(std::string_view text, TOscReference& ref) {
  TLines lines(text);
  std::string_view line;
  if (!lines.Next(line) || !line.starts_with(Signature))
    return Fault(orff_NotRef, 1);
  std::uint64_t version = 0;
  // Anything after the version digits, even one space, makes the first line no signature.
  if (!Number(line.substr(Signature.size()), version))
    return Fault(orff_NotRef, 1);
  if (version != OSC_REF_VERSION)
    return Fault(orff_Version, 1, {}, version);

  TOscReference read;
  struct TField {
    const char* Name;
    std::int32_t* Into;
    std::int32_t Min, Max;
  };
  std::int32_t samples = 0;
  // These are the fields in file order, with the allowed ranges. Because samples lies between 1
  // and OscADCMax, the reserve below is bounded.
  const TField fields[] = {{"period_us", &read.Ctr.Period, 1, 255},
                           {"offset_half_us", &read.Ctr.Offset, 0, 65535},
                           {"amplification", &read.Ctr.Power, 0, 255},
                           {"samples", &samples, 1, static_cast<std::int32_t>(OscADCMax)}};
  for (const TField& f : fields) {
    const std::string_view name = f.Name;
    if (!lines.Next(line))
      return Fault(orff_Field, lines.Line() + 1, f.Name);
    // The name must be followed by one space. "period_us10" fails here, and "period_us  10" fails
    // in Number.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ')
      return Fault(orff_Field, lines.Line(), f.Name);
    std::int32_t v = 0;
    if (!Number(line.substr(name.size() + 1), v) || v < f.Min || v > f.Max)
      return Fault(orff_Value, lines.Line(), f.Name);
    *f.Into = v;
  }
  read.Envelope.reserve(static_cast<std::size_t>(samples));
  for (std::int32_t i = 0; i < samples; ++i) {
    if (!lines.Next(line))
      return Fault(orff_Short, lines.Line(), {}, static_cast<std::uint64_t>(i),
                   static_cast<std::uint64_t>(samples));
    std::int32_t v = 0;
    if (!Number(line, v))
      return Fault(orff_Value, lines.Line(), "s" + std::to_string(i));
    read.Envelope.push_back(v);
  }
  constexpr std::string_view CrcName = "crc16 ";
  if (!lines.Next(line))
    return Fault(orff_Crc, lines.Line() + 1);
  std::uint16_t crc = 0;
  // The sum covers the raw bytes before this line, any '\r' included. A file whose line ends were
  // changed therefore no longer matches.
  if (!line.starts_with(CrcName) || line.size() != CrcName.size() + 4 ||
      !Number(line.substr(CrcName.size()), crc, 16) || crc != Crc(text.substr(0, lines.Start())))
    return Fault(orff_Crc, lines.Line());
  // Blank lines after the checksum are allowed. Any other text is refused.
  while (lines.Next(line))
    if (!line.empty())
      return Fault(orff_Trailing, lines.Line());
  // Only here is the caller's reference replaced. Every earlier return leaves it as it was.
  ref = std::move(read);
  return {};
}

TOscRefError SaveOscReference(const std::filesystem::path& path, const TOscReference& ref) {
  if (ref.Empty())
    return Fault(orff_Empty, 0);
  TOscRefError e;
  if (const std::error_code ec = WriteFileAtomic(path, OscReferenceText(ref))) {
    e.Fault = orff_Write;
    e.Sys = ec;
  }
  return e;
}

TOscRefError LoadOscReference(const std::filesystem::path& path, TOscReference& ref) {
  // A reference is a few kilobytes: anything far larger is no reference.
  constexpr std::uintmax_t Largest = 64 * 1024;
  std::error_code ec;
  // A missing file fails here and reports the system error as orff_Open.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    TOscRefError e;
    e.Fault = orff_Open;
    e.Sys = ec;
    return e;
  }
  if (size > Largest)
    return Fault(orff_NotRef, 1);
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read that reaches the end of the file sets eofbit as well as failbit, so only a failure
  // before the end counts. EIO stands in when errno holds nothing.
  if (!in && !in.eof()) {
    TOscRefError e;
    e.Fault = orff_Open;
    e.Sys = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return e;
  }
  return ParseOscReference(text, ref);
}

std::string OscRefErrorText(const TOscRefError& e, std::uint32_t langCode) {
  const TLangTable& table = OscReferenceLang();
  // Looks the id up in the language column of langCode and fills %1, %2 and so on in the order the
  // values are listed.
  auto text = [&](const char* id, std::initializer_list<std::string> values) {
    return FormatLangText(LangTableText(table, id, langCode), values);
  };
  const std::string line = std::to_string(e.Line);
  switch (e.Fault) {
  case orff_None:
    return {};
  case orff_Open:
    return text("OREF_ERR_OPEN", {e.Sys.message()});
  case orff_Write:
    return text("OREF_ERR_WRITE", {e.Sys.message()});
  case orff_Empty:
    return text("OREF_ERR_EMPTY", {});
  case orff_NotRef:
    return text("OREF_ERR_NOT_REF", {});
  case orff_Version:
    return text("OREF_ERR_VERSION", {std::to_string(e.Value), std::to_string(OSC_REF_VERSION)});
  case orff_Field:
    return text("OREF_ERR_FIELD", {line, e.Name});
  case orff_Value:
    return text("OREF_ERR_VALUE", {line, e.Name});
  case orff_Short:
    return text("OREF_ERR_SHORT", {line, std::to_string(e.Value), std::to_string(e.Count)});
  case orff_Crc:
    return text("OREF_ERR_CRC", {line});
  case orff_Trailing:
    return text("OREF_ERR_TRAILING", {line});
  }
  // Reached only for a fault value that no case names.
  return {};
}

} // namespace qor
