// The configuration image: one copy of the sensor's 1024-byte configuration page,
// read and written by parameter name through the layout of the image's version,
// converted to the newest layout, and kept on disk as a data file (*.data), which is
// the image byte for byte.
#pragma once

#include "ROM_0204.h"
#include "ROM_0210.h"
#include "ROM_Basic.h"
#include "lang_module.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor {

// The seven bytes after the parameter area: identification, layout version, checksum.
inline constexpr std::size_t ROM_ID_ADDR = 1017;  // three identification bytes
inline constexpr std::size_t ROM_VER_ADDR = 1020; // Ver, then SubVer at 1021
inline constexpr std::size_t ROM_CRC_ADDR = 1022; // low byte, then high byte at 1023
inline constexpr std::size_t ROM_CRC_SPAN = 1022; // the checksum covers bytes 0 .. 1021
inline constexpr std::array<std::uint8_t, 3> ROM_ID_BYTES{0x01, 0x01, 0x43};

// The checksum the image should carry, and the one it does carry.
std::uint16_t RM_Image_CRC(TROMMemView image);
std::uint16_t RM_Stored_CRC(TROMMemView image);
// The version stored in an image: byte 1020 * 256 + byte 1021.
std::int32_t RM_Image_FullVer(TROMMemView image);
// Writes the identification, the version and the checksum into an image.
void RM_Set_Header(TROMMemRef image, const TROMVer& ver);
// "0x1F4C": the high byte, then the low byte, in uppercase hexadecimal.
std::string RM_CRC_Str(std::uint8_t low, std::uint8_t high);

// Error codes of the module. Their messages come from the module's text table.
enum : std::int32_t {
  RM_ERR_NONE = 0,
  RM_ERR_SYSTEM = 1,       // "system ROM module error"
  RM_ERR_OPEN_FILE = 2,    // "open file error": no such file
  RM_ERR_FILE_DATA = 3,    // "open file: data error": short, bad checksum or identification
  RM_ERR_FILE_VERSION = 4, // "open file: version error"
};

// A data file that could not be read or written, in a TRMResult (the others are the
// codes above).
inline constexpr std::int32_t RM_ERR_IO = -1;

// The outcome of one operation for callers that want it as a value: the code and the
// message the error event would have carried.
struct TRMResult {
  std::int32_t Code = RM_ERR_NONE;
  std::string Msg;
  bool Ok() const { return Code == RM_ERR_NONE; }
};

// Raised by a coded error when no On_RM_Error handler is attached.
class EROMModuleError : public std::runtime_error {
public:
  EROMModuleError(std::int32_t code, const std::string& msg)
      : std::runtime_error(msg), FCode(code) {}
  std::int32_t Code() const { return FCode; }

private:
  std::int32_t FCode;
};

// A data file could not be read or written (permissions, a full disk, a directory in
// the way). The message names the operation, the path and the system's reason.
class EROMFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file the image last came from or went to.
struct T_ROM_File {
  bool Opened = false;
  std::string File_Name;               // "-" after a conversion
  std::array<std::uint8_t, 5> ID{};    // image bytes 1017 .. 1021
  std::array<std::uint8_t, 2> CRC16{}; // low byte, high byte
};

class T_ROM_Module;
using T_RM_Error_Event =
    std::function<void(T_ROM_Module& Sender, std::int32_t Error_Code, const std::string& Msg)>;
using T_RM_Notify_Event = std::function<void(T_ROM_Module& Sender)>;
using T_RM_Message_Event = std::function<void(T_ROM_Module& Sender, const std::string& Msg)>;

inline constexpr std::int32_t RM_LIST_MAX = 10;

class T_ROM_Module {
public:
  T_ROM_Module();
  T_ROM_Module(const T_ROM_Module&) = delete;
  T_ROM_Module& operator=(const T_ROM_Module&) = delete;

  bool DataFlag() const { return FDataFlag; }
  std::int32_t ListFullVerCount() const { return FListFullVerCnt; }
  std::int32_t GetListFullVer(std::int32_t Index) const;
  TROMVer CurVer() const { return FCurVer; }
  TROMVer ActVer() const;
  bool RM_File_Opened() const { return F_File.Opened; }
  const std::string& RM_File_Name() const { return F_File.File_Name; }
  const T_ROM_File& RM_File_Inf() const { return F_File; }

  const T_RM_Error_Event& On_RM_Error() const { return F_On_RM_Error; }
  void SetOn_RM_Error(T_RM_Error_Event handler) { F_On_RM_Error = std::move(handler); }
  const T_RM_Notify_Event& On_RM_Data_Flag_Changed() const { return FDataFlagChanged; }
  void SetOn_RM_Data_Flag_Changed(T_RM_Notify_Event handler) {
    FDataFlagChanged = std::move(handler);
  }
  // "Convert error": the owner shows it (the windows in a message box).
  const T_RM_Message_Event& On_RM_Convert_Error() const { return FConvertError; }
  void SetOn_RM_Convert_Error(T_RM_Message_Event handler) { FConvertError = std::move(handler); }

  // Language of the module's messages: 0 English (the default), 1 Russian.
  std::uint32_t Lang() const { return FLang.GetLangCodeCur(); }
  void SetLang(std::uint32_t code) { FLang.SetLangByCode(code); }

  // The image and the layout it is read through (none until an image is accepted).
  TROMMemView RM_ROMMem() const { return FROMMem; }
  const TROMBasic* RM_Active_Layout() const { return FROM_P; }
  // The supported layout of that version, or none.
  const TROMBasic* RM_Layout(std::int32_t FullVer) const;

  void RM_File_Inf_Clear();
  void RM_ROMMem_Clear();
  // 2: the newest supported version; 1: another supported one; 0: not supported.
  std::int32_t RM_Check_Ver(std::int32_t FullVer) const;

  void RM_Load_To_ROMMem(TROMMemView PSrcPage);
  void RM_Load_From_ROMMem(TROMMemRef PDstPage) const;

  // Loads a data file: false with code 2, 3 or 4 reported, and then neither the image
  // nor the file information changes. EROMFileError if the file exists but cannot be
  // read. File names here are UTF-8 text on every system.
  bool RM_Load_ROM_From_File(const std::string& File_Name);
  // The same checks and effects on file contents already in memory.
  bool RM_Load_ROM_From_Bytes(std::span<const std::uint8_t> Data, const std::string& File_Name);
  // Saves the image with a fresh checksum (the image itself keeps its bytes). The old
  // file is replaced only once the new one is complete on disk; on failure it is left
  // as it was, the file information does not change and EROMFileError is raised.
  bool RM_Save_ROM_To_File(const std::string& File_Name);

  // The same three operations with their failure returned instead of reported: the
  // error event is not raised, nothing is thrown, and a file that cannot be read or
  // written comes back as RM_ERR_IO with its message.
  TRMResult RM_Try_Load_To_ROMMem(TROMMemView PSrcPage);
  TRMResult RM_Try_Load_ROM_From_File(const std::string& File_Name);
  TRMResult RM_Try_Save_ROM_To_File(const std::string& File_Name);

  std::string RM_Get_FileVersion_Str() const;
  std::string RM_Get_FileCRC_Str() const;
  void RM_Recalc_File_CRC();

  bool RM_Get_UInt8(std::string_view ParamName, TROMRecUInt8& Data) const;
  bool RM_Get_UInt16(std::string_view ParamName, TROMRecUInt16& Data) const;
  bool RM_Get_Int16(std::string_view ParamName, TROMRecInt16& Data) const;
  bool RM_Get_Float(std::string_view ParamName, TROMRecFloat32& Data) const;
  bool RM_Get_UInt8_Value(std::string_view ParamName, std::uint8_t& Value) const;
  bool RM_Get_UInt16_Value(std::string_view ParamName, std::uint16_t& Value) const;
  bool RM_Get_Int16_Value(std::string_view ParamName, std::int16_t& Value) const;
  bool RM_Get_Float_Value(std::string_view ParamName, float& Value) const;
  bool RM_Set_UInt8_Value(std::string_view ParamName, std::uint8_t Value);
  bool RM_Set_UInt16_Value(std::string_view ParamName, std::uint16_t Value);
  bool RM_Set_Int16_Value(std::string_view ParamName, std::int16_t Value);
  bool RM_Set_Float_Value(std::string_view ParamName, float Value);

  // Converts the image to the newest layout. False, with "Convert error" raised
  // through On_RM_Convert_Error, when there is no older accepted image to convert.
  bool RM_Convert();

private:
  void SetDataFlag(bool value);
  // Version and layout of the image just copied in; code 1 if it is not supported.
  bool AcceptVersion();
  void RM_Apply_Version();
  void RM_Error(std::int32_t code);
  void ConvertError();
  std::string IOErrorText(const char* what, const std::string& path,
                          const std::string& reason) const;
  void WriteFileAtomically(const std::string& path, TROMMemView data) const;
  template <typename Op> TRMResult Try(Op op);

  bool FDataFlag = false;
  std::int32_t FListFullVerCnt = 0;
  std::array<std::int32_t, RM_LIST_MAX> FListFullVer{};
  std::array<const TROMBasic*, RM_LIST_MAX> FListROM{};
  std::array<std::uint8_t, ROM_MEM_SIZE> FROMMem{};
  const TROMBasic* FROM_P = nullptr;
  TROMVer FCurVer{};
  T_ROM_File F_File;
  T_RM_Error_Event F_On_RM_Error;
  // Set while an RM_Try_ operation runs: errors go here instead of the event.
  TRMResult* FResultSink = nullptr;
  T_RM_Notify_Event FDataFlagChanged;
  T_RM_Message_Event FConvertError;
  TLangModule FLang;
};

} // namespace qor
