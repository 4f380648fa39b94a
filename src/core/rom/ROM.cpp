/*
 * Keeps one configuration image in FROMMem and routes every typed parameter read and write through
 * the layout that the image's version bytes select. Images arrive from a page, a data file or
 * RM_Convert. The load paths check the version before copying, then AcceptVersion sets FCurVer and
 * FROM_P, and only after that does SetDataFlag notify listeners. Coded errors go to the Try result
 * sink if one is set, otherwise to On_RM_Error, otherwise they are thrown as EROMModuleError.
 * File-system failures throw EROMFileError, which Try turns into RM_ERR_IO.
 */
#include "ROM.h"

#include "ROM_lang.h"
#include "atomic_file.h"
#include "file_descriptor.h"
#include "frame_crc.h"
#include "number_text.h"
#include "utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

std::string ErrnoText(int err) {
  // Turns a saved errno value into the system's text for it, used as the reason part of file error
  // messages.
  return std::error_code(err, std::generic_category()).message();
}

} // namespace

// The data file carries the same checksum as a Modbus frame: one routine serves both.
std::uint16_t RM_Image_CRC(TROMMemView image) {
  return Crc16Modbus(image.first(ROM_CRC_SPAN));
}

std::uint16_t RM_Stored_CRC(TROMMemView image) {
  // The checksum is stored low byte first: bytes 0x4C then 0x1F give 0x1F4C.
  return static_cast<std::uint16_t>(image[ROM_CRC_ADDR] | (image[ROM_CRC_ADDR + 1] << 8));
}

std::int32_t RM_Image_FullVer(TROMMemView image) {
  // The version is stored high byte first: bytes 0x02 and 0x10 give 528.
  return image[ROM_VER_ADDR] * 256 + image[ROM_VER_ADDR + 1];
}

void RM_Set_Header(TROMMemRef image, const TROMVer& ver) {
  std::copy(ROM_ID_BYTES.begin(), ROM_ID_BYTES.end(), image.begin() + ROM_ID_ADDR);
  image[ROM_VER_ADDR] = ver.Ver;
  image[ROM_VER_ADDR + 1] = ver.SubVer;
  // The checksum is computed only after the identification and version bytes are written, because
  // bytes 1017 to 1021 lie inside the span it covers.
  const std::uint16_t crc = RM_Image_CRC(image);
  image[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
  image[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
}

std::string RM_CRC_Str(std::uint8_t low, std::uint8_t high) {
  // The high byte is printed first so the text reads as the 16-bit value.
  return "0x" + HexByte(high) + HexByte(low);
}

namespace {

// The layouts never change once built: every image of the process shares them.
const TROMBasic& Layout0204() {
  // Each layout is built once on first use, and its address stays valid for the life of the
  // process, so FListROM and FROM_P may hold it.
  static const TROMBasic layout(ROM_0204_Fill);
  return layout;
}
const TROMBasic& Layout0210() {
  static const TROMBasic layout(ROM_0210_Fill);
  return layout;
}

} // namespace

T_ROM_Module::T_ROM_Module() {
  // List order matters: ActVer, RM_Check_Ver and RM_Convert all treat the last entry as the newest
  // version.
  FListFullVerCnt = 2;
  FListFullVer[0] = Layout0204().GetVer().FullVer;
  FListROM[0] = &Layout0204();
  FListFullVer[1] = Layout0210().GetVer().FullVer;
  FListROM[1] = &Layout0210();
  FillLangModule(FLang, ROMLang());
}

std::int32_t T_ROM_Module::GetListFullVer(std::int32_t Index) const {
  if (Index < 0 || Index >= FListFullVerCnt)
    return 0;
  return FListFullVer[static_cast<std::size_t>(Index)];
}

TROMVer T_ROM_Module::ActVer() const {
  if (FListFullVerCnt <= 0)
    return TROMVer{};
  return FListROM[static_cast<std::size_t>(FListFullVerCnt - 1)]->GetVer();
}

const TROMBasic* T_ROM_Module::RM_Layout(std::int32_t FullVer) const {
  for (std::int32_t i = 0; i < FListFullVerCnt; ++i)
    if (FListFullVer[static_cast<std::size_t>(i)] == FullVer)
      return FListROM[static_cast<std::size_t>(i)];
  // An unsupported version gets no layout; the typed getters and setters then return false.
  return nullptr;
}

void T_ROM_Module::SetDataFlag(bool value) {
  // Listeners are told on every call, even when the value does not change.
  FDataFlag = value;
  if (FDataFlagChanged)
    FDataFlagChanged(*this);
}

void T_ROM_Module::RM_Error(std::int32_t code) {
  // Codes outside 0 to 4 (including RM_ERR_IO) become 1, so the text lookup always uses one of the
  // known keys.
  if (code < RM_ERR_NONE || code > RM_ERR_FILE_VERSION)
    code = RM_ERR_SYSTEM;
  const std::string msg = FLang.GetStr("RM_ERR_" + std::to_string(code));
  // With a sink in place the error is only recorded. Nothing is thrown, so the caller goes on to
  // its own return false.
  if (FResultSink)
    *FResultSink = {code, msg};
  else if (F_On_RM_Error)
    F_On_RM_Error(*this, code, msg);
  else
    throw EROMModuleError(code, msg);
}

void T_ROM_Module::ConvertError() {
  if (FConvertError)
    FConvertError(*this, FLang.GetStr("RM_CONVERT_ERROR"));
}

void T_ROM_Module::RM_File_Inf_Clear() {
  F_File.Opened = false;
  F_File.File_Name.clear();
}

void T_ROM_Module::RM_ROMMem_Clear() {
  // The version is reset and the bytes are zeroed, but the file information stays;
  // RM_File_Inf_Clear resets that separately.
  FCurVer = TROMVer{};
  FROMMem.fill(0);
  SetDataFlag(false);
}

std::int32_t T_ROM_Module::RM_Check_Ver(std::int32_t FullVer) const {
  for (std::int32_t i = 0; i < FListFullVerCnt; ++i)
    if (FListFullVer[static_cast<std::size_t>(i)] == FullVer)
      return i == FListFullVerCnt - 1 ? 2 : 1;
  return 0;
}

bool T_ROM_Module::AcceptVersion() {
  const std::int32_t v = RM_Image_FullVer(FROMMem);
  if (RM_Check_Ver(v) == 0) {
    RM_Error(RM_ERR_SYSTEM);
    return false;
  }
  // The full version is cached next to its two bytes so later lookups need not decode the image
  // again.
  FCurVer = TROMVer{FROMMem[ROM_VER_ADDR], FROMMem[ROM_VER_ADDR + 1], v};
  FROM_P = RM_Layout(v);
  return true;
}

void T_ROM_Module::RM_Apply_Version() {
  // The version and the layout are in place before anyone hears of the new image,
  // so that a handler reading values reads them through the right layout.
  if (AcceptVersion())
    SetDataFlag(true);
}

void T_ROM_Module::RM_Load_To_ROMMem(TROMMemView PSrcPage) {
  // An image of a version this program cannot read is refused before it is copied:
  // its bytes would otherwise be read and written through the old image's layout.
  if (RM_Check_Ver(RM_Image_FullVer(PSrcPage)) == 0) {
    RM_Error(RM_ERR_SYSTEM);
    return;
  }
  std::copy(PSrcPage.begin(), PSrcPage.end(), FROMMem.begin());
  // Only the version is checked on this path: unlike a file load, the checksum and identification
  // bytes are not tested.
  RM_Apply_Version();
}

void T_ROM_Module::RM_Load_From_ROMMem(TROMMemRef PDstPage) const {
  std::copy(FROMMem.begin(), FROMMem.end(), PDstPage.begin());
}

std::string T_ROM_Module::IOErrorText(const char* what, const std::string& path,
                                      const std::string& reason) const {
  return FLang.GetStr(what) + ": " + path + ": " + reason;
}

bool T_ROM_Module::RM_Load_ROM_From_File(const std::string& File_Name) {
  std::error_code ec;
  const std::filesystem::path path = PathFromUtf8(File_Name);
  // Only a missing or empty name gives coded error 2; every failure after this point throws
  // EROMFileError instead.
  if (File_Name.empty() || !std::filesystem::exists(path, ec)) {
    RM_Error(RM_ERR_OPEN_FILE);
    return false;
  }
  // Non-blocking, so that a named pipe given by mistake cannot hang the program
  // before it is refused below.
  TFd fd(OpenFd(path, O_RDONLY | OpenNonBlocking));
  // errno is saved at once because the is_directory call below may overwrite it.
  const int openErr = errno;
  // Windows refuses to open a folder at all ("permission denied"): the same text as the
  // check below gives where it opens.
  if (fd.Get() < 0 && std::filesystem::is_directory(path, ec))
    throw EROMFileError(
        IOErrorText("RM_IO_READ_ERROR", File_Name, FLang.GetStr("RM_IO_NOT_REGULAR")));
  if (fd.Get() < 0)
    throw EROMFileError(IOErrorText("RM_IO_READ_ERROR", File_Name, ErrnoText(openErr)));
  struct stat st {};
  // The checks use the open descriptor rather than the path, so the regular-file test applies to
  // what was actually opened.
  if (::fstat(fd.Get(), &st) != 0)
    throw EROMFileError(IOErrorText("RM_IO_READ_ERROR", File_Name, ErrnoText(errno)));
  if (!S_ISREG(st.st_mode))
    throw EROMFileError(
        IOErrorText("RM_IO_READ_ERROR", File_Name, FLang.GetStr("RM_IO_NOT_REGULAR")));

  // Only the first 1024 bytes count; whatever follows them is ignored.
  std::array<std::uint8_t, ROM_MEM_SIZE> buf{};
  std::size_t got = 0;
  // read may return fewer bytes than asked, so the loop continues until 1024 bytes arrive or end
  // of file. EINTR is retried, and a shorter file reaches the next step with got below 1024.
  while (got < buf.size()) {
    const ssize_t n = ::read(fd.Get(), buf.data() + got, buf.size() - got);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw EROMFileError(IOErrorText("RM_IO_READ_ERROR", File_Name, ErrnoText(errno)));
    }
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  fd.Close();
  return RM_Load_ROM_From_Bytes(std::span<const std::uint8_t>(buf.data(), got), File_Name);
}

bool T_ROM_Module::RM_Load_ROM_From_Bytes(std::span<const std::uint8_t> Data,
                                          const std::string& File_Name) {
  // A short input is refused with code 3; a longer one is accepted and only its first 1024 bytes
  // are used.
  if (Data.size() < ROM_MEM_SIZE) {
    RM_Error(RM_ERR_FILE_DATA);
    return false;
  }
  const TROMMemView image = Data.first<ROM_MEM_SIZE>();
  // Checksum and identification are tested before the version, so a damaged file reports code 3
  // rather than 4.
  if (RM_Image_CRC(image) != RM_Stored_CRC(image) ||
      !std::equal(ROM_ID_BYTES.begin(), ROM_ID_BYTES.end(), image.begin() + ROM_ID_ADDR)) {
    RM_Error(RM_ERR_FILE_DATA);
    return false;
  }
  if (RM_Check_Ver(RM_Image_FullVer(image)) == 0) {
    RM_Error(RM_ERR_FILE_VERSION);
    return false;
  }
  std::copy(image.begin(), image.end(), FROMMem.begin());
  AcceptVersion(); // cannot fail: the version was checked above
  F_File.File_Name = File_Name;
  // ID receives bytes 1017 to 1021, meaning the identification and both version bytes;
  // RM_Get_FileVersion_Str reads the version from ID[3] and ID[4].
  std::copy_n(image.begin() + ROM_ID_ADDR, F_File.ID.size(), F_File.ID.begin());
  F_File.CRC16 = {image[ROM_CRC_ADDR], image[ROM_CRC_ADDR + 1]};
  F_File.Opened = true;
  // Told last, when the file information already names the new file.
  SetDataFlag(true);
  return true;
}

void T_ROM_Module::WriteFileAtomically(const std::string& path, TROMMemView data) const {
  if (const std::error_code ec = WriteFileAtomic(PathFromUtf8(path), std::as_bytes(data)))
    throw EROMFileError(IOErrorText("RM_IO_WRITE_ERROR", path, ErrnoText(ec.value())));
}

bool T_ROM_Module::RM_Save_ROM_To_File(const std::string& File_Name) {
  // The checksum is written into a copy, so FROMMem keeps its own stored checksum bytes and only
  // the file gets the fresh one.
  std::array<std::uint8_t, ROM_MEM_SIZE> buf = FROMMem;
  const std::uint16_t crc = RM_Image_CRC(buf);
  buf[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
  buf[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
  // This throws before any file information is updated, so a failed write leaves F_File as it was.
  WriteFileAtomically(File_Name, buf);
  F_File.File_Name = File_Name;
  std::copy_n(buf.begin() + ROM_ID_ADDR, F_File.ID.size(), F_File.ID.begin());
  F_File.CRC16 = {buf[ROM_CRC_ADDR], buf[ROM_CRC_ADDR + 1]};
  F_File.Opened = true;
  return true;
}

template <typename Op> TRMResult T_ROM_Module::Try(Op op) {
  TRMResult result;
  // The guard clears the sink on every exit, including an exception that is not caught below, so
  // later calls report through the event again.
  struct TSinkGuard {
    TRMResult*& Sink;
    ~TSinkGuard() { Sink = nullptr; }
  } guard{FResultSink};
  FResultSink = &result;
  try {
    // The generic code 1 is filled in only when the operation failed without recording its own
    // error; a code already set by RM_Error is kept.
    if (!op() && result.Ok())
      result = {RM_ERR_SYSTEM, FLang.GetStr("RM_ERR_1")};
  } catch (const EROMFileError& e) {
    // Only file errors are caught. EROMModuleError cannot arise while the sink is set, and any
    // other exception passes through to the caller.
    result = {RM_ERR_IO, e.what()};
  }
  return result;
}

TRMResult T_ROM_Module::RM_Try_Load_To_ROMMem(TROMMemView PSrcPage) {
  // RM_Load_To_ROMMem returns nothing, so its failures reach the result only through the sink.
  return Try([&] {
    RM_Load_To_ROMMem(PSrcPage);
    return true;
  });
}

TRMResult T_ROM_Module::RM_Try_Load_ROM_From_File(const std::string& File_Name) {
  return Try([&] { return RM_Load_ROM_From_File(File_Name); });
}

TRMResult T_ROM_Module::RM_Try_Save_ROM_To_File(const std::string& File_Name) {
  return Try([&] { return RM_Save_ROM_To_File(File_Name); });
}

std::string T_ROM_Module::RM_Get_FileVersion_Str() const {
  if (!F_File.Opened)
    return {};
  return ROMVerToStr(F_File.ID[3], F_File.ID[4]);
}

std::string T_ROM_Module::RM_Get_FileCRC_Str() const {
  if (!F_File.Opened)
    return {};
  return RM_CRC_Str(F_File.CRC16[0], F_File.CRC16[1]);
}

void T_ROM_Module::RM_Recalc_File_CRC() {
  // The checksum is recomputed from the current image bytes, for example after parameter edits.
  // Neither the image nor the file name changes.
  const std::uint16_t crc = RM_Image_CRC(FROMMem);
  F_File.CRC16 = {static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
}

bool T_ROM_Module::RM_Get_UInt8(std::string_view ParamName, TROMRecUInt8& Data) const {
  // Returns false until an image has been accepted, because no layout is selected before then.
  return FROM_P && FROM_P->GetUInt8(FROMMem, ParamName, Data);
}
bool T_ROM_Module::RM_Get_UInt16(std::string_view ParamName, TROMRecUInt16& Data) const {
  return FROM_P && FROM_P->GetUInt16(FROMMem, ParamName, Data);
}
bool T_ROM_Module::RM_Get_Int16(std::string_view ParamName, TROMRecInt16& Data) const {
  return FROM_P && FROM_P->GetInt16(FROMMem, ParamName, Data);
}
bool T_ROM_Module::RM_Get_Float(std::string_view ParamName, TROMRecFloat32& Data) const {
  return FROM_P && FROM_P->GetFloat32(FROMMem, ParamName, Data);
}

bool T_ROM_Module::RM_Get_UInt8_Value(std::string_view ParamName, std::uint8_t& Value) const {
  TROMRecUInt8 r;
  const bool ok = RM_Get_UInt8(ParamName, r);
  // On failure the output is set to zero, so a caller never keeps a stale value.
  Value = ok ? r.Value : 0;
  return ok;
}
bool T_ROM_Module::RM_Get_UInt16_Value(std::string_view ParamName, std::uint16_t& Value) const {
  TROMRecUInt16 r;
  const bool ok = RM_Get_UInt16(ParamName, r);
  Value = ok ? r.Value : 0;
  return ok;
}
bool T_ROM_Module::RM_Get_Int16_Value(std::string_view ParamName, std::int16_t& Value) const {
  TROMRecInt16 r;
  const bool ok = RM_Get_Int16(ParamName, r);
  Value = ok ? r.Value : 0;
  return ok;
}
bool T_ROM_Module::RM_Get_Float_Value(std::string_view ParamName, float& Value) const {
  TROMRecFloat32 r;
  const bool ok = RM_Get_Float(ParamName, r);
  Value = ok ? r.Value : 0.0f;
  return ok;
}

bool T_ROM_Module::RM_Set_UInt8_Value(std::string_view ParamName, std::uint8_t Value) {
  return FROM_P && FROM_P->SetUInt8Value(FROMMem, ParamName, Value);
}
bool T_ROM_Module::RM_Set_UInt16_Value(std::string_view ParamName, std::uint16_t Value) {
  return FROM_P && FROM_P->SetUInt16Value(FROMMem, ParamName, Value);
}
bool T_ROM_Module::RM_Set_Int16_Value(std::string_view ParamName, std::int16_t Value) {
  return FROM_P && FROM_P->SetInt16Value(FROMMem, ParamName, Value);
}
bool T_ROM_Module::RM_Set_Float_Value(std::string_view ParamName, float Value) {
  return FROM_P && FROM_P->SetFloat32Value(FROMMem, ParamName, Value);
}

bool T_ROM_Module::RM_Convert() {
  // A conversion needs at least one older version besides the newest one, which is the target.
  if (FListFullVerCnt < 2) {
    ConvertError();
    return false;
  }
  const TROMBasic& target = *FListROM[static_cast<std::size_t>(FListFullVerCnt - 1)];
  const TROMBasic* sourcePtr = nullptr;
  // Only entries older than the target are searched, so an image already at the newest version
  // finds no source and the conversion fails.
  for (std::int32_t i = FListFullVerCnt - 2; i >= 0 && !sourcePtr; --i)
    if (FListFullVer[static_cast<std::size_t>(i)] == FCurVer.FullVer)
      sourcePtr = FListROM[static_cast<std::size_t>(i)];
  if (!sourcePtr) {
    ConvertError();
    return false;
  }
  const TROMBasic& source = *sourcePtr;

  // Matching is by name; each value goes through the target's typed write, so the
  // target's limits apply, and a name whose type changed between layouts finds no
  // target of that type and leaves zeros. Bytes of no target parameter stay zero.
  std::array<std::uint8_t, ROM_MEM_SIZE> buf{};
  for (std::int32_t i = 0; i < target.ParamCount(); ++i) {
    const TROMParam& t = target.GetParameter(i);
    const std::int32_t si = source.GetParameterIndex(t.Name());
    // A parameter that is new in the target is read from buf through the target layout only to
    // obtain its Default, which is then written.
    const TROMBasic& from = si >= 0 ? source : target;
    const std::span<const std::uint8_t, ROM_MEM_SIZE> fromMem =
        si >= 0 ? TROMMemView(FROMMem) : TROMMemView(buf);
    const TROMParam& d = si >= 0 ? source.GetParameter(si) : t;
    auto carry = [&](auto rec, auto get, auto set) {
      // If the getter fails, for example because the source type does not match, nothing is
      // written and the target bytes stay zero.
      if ((from.*get)(fromMem, d.Name(), rec))
        (target.*set)(buf, d.Name(), si >= 0 ? rec.Value : rec.Default);
    };
    switch (d.Type()) {
    case ROM_PARAM_TYPE_UINT8:
      carry(TROMRecUInt8{}, &TROMBasic::GetUInt8, &TROMBasic::SetUInt8Value);
      break;
    case ROM_PARAM_TYPE_UINT16:
      carry(TROMRecUInt16{}, &TROMBasic::GetUInt16, &TROMBasic::SetUInt16Value);
      break;
    case ROM_PARAM_TYPE_INT16:
      carry(TROMRecInt16{}, &TROMBasic::GetInt16, &TROMBasic::SetInt16Value);
      break;
    case ROM_PARAM_TYPE_FLOAT32:
      carry(TROMRecFloat32{}, &TROMBasic::GetFloat32, &TROMBasic::SetFloat32Value);
      break;
    default:
      break;
    }
  }
  // The header is written after all parameters, because its checksum covers them.
  RM_Set_Header(buf, target.GetVer());

  FROMMem = buf;
  AcceptVersion(); // the newest version is always supported
  // The name is set to "-" because the converted image has no file. The checksum is set to 0xFF
  // 0xFF instead of being computed.
  F_File.File_Name.assign(1, '-');
  std::copy_n(buf.begin() + ROM_ID_ADDR, F_File.ID.size(), F_File.ID.begin());
  F_File.CRC16 = {0xFF, 0xFF};
  // Listeners are notified last, once the image, the layout and the file information all describe
  // the converted image.
  SetDataFlag(true);
  return true;
}

} // namespace qor
