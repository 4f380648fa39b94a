/*
 * Turns the parameters of a configuration image into text and names the files that hold saved
 * copies of a sensor's memory. ParamTexts reads a parameter's record through the getter of its
 * declared type and formats value, limits and default, and ParamValueText and DiffParams build on
 * it. DiffParams compares raw bytes first and formats only the parameters that differ.
 * BackupFileName and FreeBackupPath together give a backup a name that does not replace an
 * existing file.
 */
#include "rom_param_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <type_traits>

namespace qor {

std::string FormatFloat(float value) {
  char buf[64];
  // Without a precision argument to_chars writes the shortest round-trip form, and 64 characters
  // is ample for any float.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so the end comes from r.ptr.
  return std::string(buf, r.ptr);
}

namespace {

// Integer and real texts of one parameter.
template <typename T> std::string NumText(T v) {
  // Chosen at compile time; an unsigned 8-bit value is promoted and prints as a number, so 200
  // gives "200", not a character.
  if constexpr (std::is_floating_point_v<T>)
    return FormatFloat(v);
  else
    return std::to_string(v);
}

} // namespace

std::optional<TParamTexts> ParamTexts(const T_ROM_Module& m, const TROMParam& p) {
  auto texts = [](const auto& rec) {
    return TParamTexts{NumText(rec.Value), NumText(rec.Min), NumText(rec.Max),
                       NumText(rec.Default)};
  };
  // A type not listed here, or a getter that fails, falls through to nullopt.
  switch (p.Type()) {
  case ROM_PARAM_TYPE_UINT8: {
    TROMRecUInt8 r;
    if (m.RM_Get_UInt8(p.Name(), r))
      return texts(r);
    break;
  }
  case ROM_PARAM_TYPE_UINT16: {
    TROMRecUInt16 r;
    if (m.RM_Get_UInt16(p.Name(), r))
      return texts(r);
    break;
  }
  case ROM_PARAM_TYPE_INT16: {
    TROMRecInt16 r;
    if (m.RM_Get_Int16(p.Name(), r))
      return texts(r);
    break;
  }
  case ROM_PARAM_TYPE_FLOAT32: {
    TROMRecFloat32 r;
    if (m.RM_Get_Float(p.Name(), r))
      return texts(r);
    break;
  }
  default:
    break;
  }
  return std::nullopt;
}

std::vector<TParamDiff> DiffParams(const T_ROM_Module& a, const T_ROM_Module& b) {
  std::vector<TParamDiff> d;
  // Only a's layout is read, so b's addresses are assumed to match it.
  const TROMBasic& l = *a.RM_Active_Layout();
  for (std::int32_t i = 0; i < l.ParamCount(); ++i) {
    const TROMParam& p = l.GetParameter(i);
    // The parameter's bytes are the half-open range from Addr to Addr + Size, so Addr 10 and Size
    // 2 compare bytes 10 and 11.
    const auto from = static_cast<std::size_t>(p.Addr());
    const auto to = from + static_cast<std::size_t>(p.Size());
    if (std::equal(a.RM_ROMMem().begin() + from, a.RM_ROMMem().begin() + to,
                   b.RM_ROMMem().begin() + from))
      continue;
    d.push_back({p.Name(), ParamTexts(a, p).value().Value, ParamTexts(b, p).value().Value});
  }
  return d;
}

std::string ParamValueText(const T_ROM_Module& m, const TROMParam& p) {
  const auto t = ParamTexts(m, p);
  return t ? t->Value : std::string();
}

std::string BackupFileName(std::string_view serial, std::int64_t utcSeconds) {
  // The serial ends at its first NUL; without one, find gives npos and the whole view is kept.
  std::string sn(serial.substr(0, serial.find('\0')));
  // Anything but letters, digits, '-', '.' and '_' becomes '_', so "AB 12/3" becomes "AB_12_3".
  for (char& c : sn)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
      c = '_';
  // Keeps the name from starting with a dot: ".x" becomes "sensor.x".
  if (sn.empty() || sn.front() == '.')
    sn.insert(0, "sensor");
  const auto t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
#ifdef _WIN32
  ::gmtime_s(&tm, &t);
#else
  ::gmtime_r(&t, &tm);
#endif
  char stamp[32];
  // An empty serial at 0 seconds gives "sensor-19700101-000000.data".
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S.data", &tm);
  return sn + stamp;
}

std::filesystem::path FreeBackupPath(const std::filesystem::path& dir, const std::string& name) {
  // The names are ASCII by construction (BackupFileName), so no conversion is needed.
  const std::filesystem::path first = dir / name;
  const std::string stem = first.stem().string(), ext = first.extension().string();
  std::filesystem::path candidate = first;
  std::error_code ec;
  // symlink_status makes a dangling link count as taken; "A.data" in use tries "A-2.data", then
  // "A-3.data".
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
    candidate = dir / (stem + "-" + std::to_string(n) + ext);
  return candidate;
}

} // namespace qor
