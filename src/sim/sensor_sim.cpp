#include "sensor_sim.h"

#include "frame_crc.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qor::sim {

namespace {

std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Length of the request that starts the buffer, CRC included, from its function code
// and, where the function has one, its byte count. None when the function's length is
// unknown (the line's silence ends such a frame) or the byte count has not come yet.
std::optional<std::size_t> RequestLength(std::span<const std::uint8_t> buf) {
  switch (buf[1]) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 8:
    return 8;
  case 7:
  case 11:
  case 12:
  case 17:
    return 4;
  case 15:
  case 16:
    if (buf.size() < 7)
      return std::nullopt;
    return 9 + std::size_t{buf[6]};
  case 23:
    if (buf.size() < 11)
      return std::nullopt;
    return 13 + std::size_t{buf[10]};
  case 100:
    return 4 + OSC_REQUEST_SIZE;
  default:
    return std::nullopt;
  }
}

std::vector<std::uint8_t> ExceptionPdu(std::uint8_t function, std::uint8_t code) {
  return {static_cast<std::uint8_t>(function | 0x80), code};
}

// The register range [start, start + count) lies inside [first, first + size).
bool Inside(std::uint32_t start, std::uint32_t count, std::uint32_t first, std::uint32_t size) {
  return start >= first && start + count <= first + size;
}

// Writes register values into a block held as a byte stream, at the block's register
// offset.
template <std::size_t N>
void RegsIntoBlock(std::array<std::uint8_t, N>& block, std::size_t regOffset,
                   std::span<const std::uint16_t> values) {
  Regs_To_Stream(values, std::span<std::uint8_t>(block).subspan(2 * regOffset));
}

bool ASValueValid(double v) {
  return std::isfinite(v) && std::abs(v) <= 10.0;
}

constexpr const char* ASNames[4] = {"AS_FAngle_X0", "AS_FAngle_Y0", "AS_FAngle_Z0", "AS_FAngle_D0"};

} // namespace

TMillis SimWireTime(std::size_t bytes, std::uint32_t baud) {
  if (baud == 0)
    return TMillis{0};
  return TMillis{static_cast<std::int64_t>((bytes * 10 * 1000 + baud - 1) / baud)};
}

// ---- Memory ----

TSimMemory::TSimMemory() {
  Fresh(ROM_VER_0210);
}

void TSimMemory::Fresh(const TROMVer& layout) {
  std::array<std::uint8_t, ROM_MEM_SIZE> image{};
  const TROMBasic* l = FROM.RM_Layout(layout.FullVer);
  if (l == nullptr)
    l = FROM.RM_Layout(FROM.ActVer().FullVer);
  ROMFillDefaults(*l, image);
  RM_Set_Header(image, l->GetVer());
  // A layout's own defaults always load.
  (void)FROM.RM_Try_Load_To_ROMMem(image);
  FPages = image;
  FPath.clear();
}

bool TSimMemory::Open(const std::string& path, const TROMVer& layout, std::string& error) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  if (exists) {
    if (const TRMResult r = FROM.RM_Try_Load_ROM_From_File(path); !r.Ok()) {
      error = r.Msg;
      return false;
    }
    FPages = {};
    std::copy(Stored().begin(), Stored().end(), FPages.begin());
  } else {
    Fresh(layout);
    if (const TRMResult r = FROM.RM_Try_Save_ROM_To_File(path); !r.Ok()) {
      error = r.Msg;
      return false;
    }
  }
  FPath = path;
  return true;
}

void TSimMemory::Reload() {
  std::copy(Stored().begin(), Stored().end(), FPages.begin());
}

bool TSimMemory::Commit(TROMMemView image, std::string& error) {
  std::array<std::uint8_t, ROM_MEM_SIZE> old{};
  std::copy(Stored().begin(), Stored().end(), old.begin());
  if (const TRMResult r = FROM.RM_Try_Load_To_ROMMem(image); !r.Ok()) {
    error = r.Msg;
    return false;
  }
  if (FPath.empty())
    return true;
  if (const TRMResult r = FROM.RM_Try_Save_ROM_To_File(FPath); !r.Ok()) {
    error = r.Msg;
    (void)FROM.RM_Try_Load_To_ROMMem(old);
    return false;
  }
  return true;
}

std::uint8_t TSimMemory::StorePages(std::string& error) {
  std::array<std::uint8_t, ROM_MEM_SIZE> image = FPages;
  const bool identified =
      std::equal(ROM_ID_BYTES.begin(), ROM_ID_BYTES.end(), image.begin() + ROM_ID_ADDR);
  const TROMBasic* layout = FROM.RM_Layout(RM_Image_FullVer(image));
  // An image the device could not read back after a restart is refused, so that the
  // memory never holds what its own loader rejects; the checksum is the master's to
  // get right, as on the device.
  if (!identified || layout == nullptr || RM_Image_CRC(image) != RM_Stored_CRC(image))
    return SimErrorImage;
  if (!Commit(image, error))
    return SimErrorSave;
  return 0;
}

std::uint32_t TSimMemory::StoredBaud() const {
  std::uint16_t v = 0;
  return FROM.RM_Get_UInt16_Value("Int_UART_Baudrate", v) && v != 0 ? v * 100u : SimBaudNormal;
}

std::uint8_t TSimMemory::StoredAddr() const {
  std::uint8_t v = 0;
  return FROM.RM_Get_UInt8_Value("Int_MB_Address", v) && v != 0 ? v : SimAddrDefault;
}

bool TSimMemory::NameLine(std::uint8_t addr, std::optional<std::uint32_t> baud,
                          std::string& error) {
  const TROMBasic* layout = Layout();
  if (layout == nullptr)
    return true;
  std::array<std::uint8_t, ROM_MEM_SIZE> image{};
  std::copy(Stored().begin(), Stored().end(), image.begin());
  layout->SetUInt8Value(image, "Int_MB_Address", addr);
  if (baud)
    layout->SetUInt16Value(image, "Int_UART_Baudrate", static_cast<std::uint16_t>(*baud / 100));
  RM_Set_Header(image, layout->GetVer());
  if (!Commit(image, error))
    return false;
  Reload();
  return true;
}

std::uint8_t TSimMemory::StoreAS(const TCalibData& radians, std::string& error) {
  const TROMBasic* layout = Layout();
  if (layout == nullptr || layout->GetParameterIndex(ASNames[0]) < 0)
    return 0;
  std::array<std::uint8_t, ROM_MEM_SIZE> image{};
  std::copy(Stored().begin(), Stored().end(), image.begin());
  const double values[4] = {radians.Angle_Zero_X, radians.Angle_Zero_Y, radians.Angle_Zero_Z,
                            radians.Angle_Direction};
  for (int i = 0; i < 4; ++i)
    layout->SetFloat32Value(image, ASNames[i], static_cast<float>(values[i]));
  RM_Set_Header(image, layout->GetVer());
  return Commit(image, error) ? 0 : SimErrorSave;
}

// ---- The slave ----

TSensorSim::TSensorSim(TSimConfig config, std::unique_ptr<TSimMemory> memory, TSteadyTime start)
    : FConfig(std::move(config)), FMemory(std::move(memory)), FStart(start), FNow(start),
      FLastRx(start), FLastRequest(start), FOsc(FConfig.Seed),
      FFaultRng(FConfig.Seed ^ 0x9E3779B97F4A7C15ull) {
  if (!FMemory)
    FMemory = std::make_unique<TSimMemory>();
  if (!FConfig.Clock)
    FConfig.Clock = Local_Time_Seconds;
  TakeLineSettings();
}

void TSensorSim::TakeLineSettings() {
  FBaud = FConfig.Baud.value_or(FMemory->StoredBaud());
  FAddr = FConfig.Addr.value_or(FMemory->StoredAddr());
}

void TSensorSim::Emit(TSimEventKind kind, std::int64_t a, std::int64_t b, std::string detail) {
  if (OnEvent)
    OnEvent(TSimEvent{kind, a, b, std::move(detail)});
}

T_RAM_Control TSensorSim::Control() const {
  T_RAM_Control c;
  c.DPV = FConfig.DPV;
  c.Main_ID = FConfig.MainID;
  c.Auth_Status = PasswordNeeded() && !FAuthorized ? RAM_AUTH_PASSWORD : RAM_AUTH_GRANTED;
  const TROMMemView stored = FMemory->Stored();
  std::copy_n(stored.begin() + ROM_ID_ADDR, 5, c.Config_ID.begin());
  c.Status = FFailed ? RAM_STATUS_FAILED : static_cast<std::uint8_t>(FMode);
  c.Error = FError;
  // The register as written: its high byte (the command code) is the stream's byte 14,
  // which the little-endian field reads as its low byte.
  c.Command = static_cast<std::uint16_t>((FCommandReg >> 8) | ((FCommandReg & 0xFF) << 8));
  c.Board_Ver = FConfig.BoardVer;
  c.Board_Mod = FConfig.BoardMod;
  return c;
}

T_RAM_Data TSensorSim::Data() const {
  const TSimScene& s = FConfig.Scene;
  T_RAM_Data d;
  d.USS_Status = 0;
  d.USS_Temperature = static_cast<float>(s.TemperatureC);
  d.USS_Time = static_cast<float>(SimEchoTime(s));
  d.USS_Level = static_cast<float>(s.LevelMm);
  d.USS_Volume = static_cast<float>(s.LevelMm * SimTankArea);
  return d;
}

T_RAM_Ext TSensorSim::Ext() const {
  T_RAM_Ext e;
  std::copy_n(FConfig.Serial.begin(), std::min(FConfig.Serial.size(), e.Dev_SN.size()),
              e.Dev_SN.begin());
  e.FW_Cnt = SimFWCnt;
  e.FW_Time = SimFWTime;
  e.CF_Cnt = FCFCnt;
  e.CF_Time = FCFTime;
  return e;
}

std::uint32_t TSensorSim::DeviceTime() const {
  if (FClockBase) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(FNow - FClockSetAt);
    return static_cast<std::uint32_t>(*FClockBase + elapsed.count());
  }
  return static_cast<std::uint32_t>(FConfig.Clock());
}

std::vector<TSimExchange> TSensorSim::Receive(std::span<const std::uint8_t> bytes,
                                              TSteadyTime now) {
  std::vector<TSimExchange> out;
  FRx.insert(FRx.end(), bytes.begin(), bytes.end());
  FLastRx = now;
  // No request is longer than 256 bytes; more than a few of them without a frame among
  // them is noise.
  constexpr std::size_t RxMax = 1024;
  if (FRx.size() > RxMax) {
    FDiscard.insert(FDiscard.end(), FRx.begin(), FRx.end() - RxMax);
    FRx.erase(FRx.begin(), FRx.end() - RxMax);
  }
  while (FRx.size() >= 2) {
    const std::optional<std::size_t> len = RequestLength(FRx);
    if (!len || FRx.size() < *len)
      break; // more bytes, or the silence, will tell
    if (!HasValidCrc16(std::span(FRx).first(*len))) {
      // Not a frame here: slide on by one byte, as a slave that lost the frame start
      // finds the next one.
      FDiscard.push_back(FRx.front());
      FRx.erase(FRx.begin());
      continue;
    }
    NoteDiscarded(out);
    std::vector<std::uint8_t> frame(FRx.begin(), FRx.begin() + static_cast<std::ptrdiff_t>(*len));
    FRx.erase(FRx.begin(), FRx.begin() + static_cast<std::ptrdiff_t>(*len));
    out.push_back(Process(std::move(frame), now));
  }
  return out;
}

void TSensorSim::NoteDiscarded(std::vector<TSimExchange>& out) {
  if (FDiscard.empty())
    return;
  TSimExchange ex;
  ex.Request = std::move(FDiscard);
  ex.Notes = sn_BadFrame;
  ex.Baud = LineBaud();
  FDiscard.clear();
  out.push_back(std::move(ex));
}

std::vector<TSimExchange> TSensorSim::Idle(TSteadyTime now) {
  std::vector<TSimExchange> out;
  if ((!FRx.empty() || !FDiscard.empty()) && now - FLastRx >= SimFrameGap) {
    if (FRx.size() >= 4 && HasValidCrc16(FRx)) {
      // A whole frame of a function whose length this slave does not know.
      NoteDiscarded(out);
      out.push_back(Process(std::move(FRx), now));
    } else {
      FDiscard.insert(FDiscard.end(), FRx.begin(), FRx.end());
      NoteDiscarded(out);
    }
    FRx.clear();
  }
  if (FMode == sm_Osc && now - FLastRequest >= SimOscIdle) {
    FMode = sm_Normal;
    Emit(se_ModeNormal, LineBaud());
  }
  return out;
}

std::optional<TSteadyTime> TSensorSim::NextWake() const {
  std::optional<TSteadyTime> wake;
  if (!FRx.empty() || !FDiscard.empty())
    wake = FLastRx + SimFrameGap;
  if (FMode == sm_Osc) {
    const TSteadyTime osc = FLastRequest + SimOscIdle;
    wake = wake ? std::min(*wake, osc) : osc;
  }
  return wake;
}

TSimExchange TSensorSim::Process(std::vector<std::uint8_t> frame, TSteadyTime now) {
  FNow = now;
  TSimExchange ex;
  ex.Request = std::move(frame);
  ex.Baud = LineBaud();
  const std::uint8_t addr = ex.Request[0];
  if (addr != FAddr && addr != 0) {
    ex.Notes |= sn_OtherAddr;
    return ex;
  }
  const auto lateStart = std::chrono::duration<double>(FConfig.Faults.LateStartS);
  if (now - FStart < lateStart) {
    ex.Notes |= sn_LateStart;
    return ex;
  }
  // A sensor that switches its line to the oscilloscope's rate hears nothing meanwhile.
  if (FMode == sm_Osc && now < FOscReadyAt) {
    ex.Notes |= sn_Switching;
    return ex;
  }
  // A sensor still busy with its own work after a reply does not hear the next request.
  if (FConfig.Faults.MinGapMs > 0 && FReplyEnd &&
      now - *FReplyEnd < TMillis(FConfig.Faults.MinGapMs)) {
    ex.Notes |= sn_Busy;
    return ex;
  }
  // One draw per fault and request, whatever the rates, so that the faults of a seed
  // do not shift when another rate changes.
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  const double drop = uni(FFaultRng), corrupt = uni(FFaultRng), garbage = uni(FFaultRng);
  if (drop < FConfig.Faults.DropRate) {
    ex.Notes |= sn_Dropped;
    return ex;
  }
  FLastRequest = now;
  const bool broadcast = addr == 0;
  // A restart answers at the address it was asked at, whatever it changes.
  const std::uint8_t replyAddr = FAddr;
  std::vector<std::uint8_t> pdu = Execute(ex.Request, broadcast);
  if (broadcast) {
    ex.Notes |= sn_Broadcast;
    return ex;
  }
  ex.Pace = FPace;
  FPace = {};
  ex.Reply.resize(1 + pdu.size());
  ex.Reply[0] = replyAddr;
  std::copy(pdu.begin(), pdu.end(), ex.Reply.begin() + 1);
  AppendCrc16(ex.Reply);
  if (corrupt < FConfig.Faults.CorruptRate) {
    ex.Reply[ex.Reply.size() - 2] ^= 0xFF;
    ex.Notes |= sn_Corrupted;
  }
  if (garbage < FConfig.Faults.GarbageRate) {
    // Half of them begin with the slave's own address, where a master looks for the
    // frame's start: it must find the real reply behind them.
    std::uniform_int_distribution<int> count(1, 3), byte(0, 255), coin(0, 1);
    const int n = count(FFaultRng);
    std::vector<std::uint8_t> stray;
    if (coin(FFaultRng) == 1)
      stray.push_back(replyAddr);
    while (static_cast<int>(stray.size()) < n) {
      const auto b = static_cast<std::uint8_t>(byte(FFaultRng));
      if (b != replyAddr)
        stray.push_back(b);
    }
    ex.Reply.insert(ex.Reply.begin(), stray.begin(), stray.end());
    ex.GarbageCount = stray.size();
    ex.Notes |= sn_Garbage;
  }
  if (FConfig.Faults.DelayMs > 0) {
    ex.Delay = TMillis{FConfig.Faults.DelayMs};
    ex.Notes |= sn_Delayed;
  }
  return ex;
}

std::vector<std::uint8_t> TSensorSim::Execute(std::span<const std::uint8_t> frame, bool broadcast) {
  const std::uint8_t function = frame[1];
  const std::span<const std::uint8_t> data = frame.subspan(2, frame.size() - 4);
  switch (function) {
  case 3: {
    if (broadcast || data.size() != 4)
      return ExceptionPdu(function, MbExcValue);
    const std::uint16_t start = Get16(&data[0]), count = Get16(&data[2]);
    if (count < 1 || count > 125)
      return ExceptionPdu(function, MbExcValue);
    std::vector<std::uint8_t> regs = ReadRegs(start, count);
    if (regs.empty())
      return ExceptionPdu(function, MbExcAddress);
    std::vector<std::uint8_t> pdu{3, static_cast<std::uint8_t>(2 * count)};
    pdu.insert(pdu.end(), regs.begin(), regs.end());
    return pdu;
  }
  case 6: {
    if (data.size() != 4)
      return ExceptionPdu(function, MbExcValue);
    const std::uint16_t reg = Get16(&data[0]);
    const std::uint16_t value = Get16(&data[2]);
    if (const std::uint8_t exc = WriteRegs(reg, std::span(&value, 1)); exc != 0)
      return ExceptionPdu(function, exc);
    return std::vector<std::uint8_t>(frame.begin() + 1, frame.end() - 2);
  }
  case 16: {
    if (data.size() < 5)
      return ExceptionPdu(function, MbExcValue);
    const std::uint16_t start = Get16(&data[0]), count = Get16(&data[2]);
    const std::size_t byteCount = data[4];
    if (count < 1 || count > 123 || byteCount != 2u * count || data.size() != 5 + byteCount)
      return ExceptionPdu(function, MbExcValue);
    std::vector<std::uint16_t> values(count);
    for (std::size_t i = 0; i < count; ++i)
      values[i] = Get16(&data[5 + 2 * i]);
    if (const std::uint8_t exc = WriteRegs(start, values); exc != 0)
      return ExceptionPdu(function, exc);
    return std::vector<std::uint8_t>(frame.begin() + 1, frame.begin() + 6);
  }
  case 100:
    // Frames are sampled only in the oscilloscope mode.
    if (broadcast || FMode != sm_Osc || data.size() != OSC_REQUEST_SIZE)
      return ExceptionPdu(function, MbExcFunction);
    return OscFrame(data);
  default:
    return ExceptionPdu(function, MbExcFunction);
  }
}

std::vector<std::uint8_t> TSensorSim::ReadRegs(std::uint16_t start, std::uint16_t count) {
  std::array<std::uint8_t, RAM_CONTROL_SIZE + RAM_DATA_SIZE> ram{};
  std::vector<std::uint8_t> out;
  if (Inside(start, count, RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT + RAM_DATA_REG_COUNT)) {
    const auto control = RAM_Control_Encode(Control());
    const auto data = RAM_Data_Encode(Data());
    std::copy(control.begin(), control.end(), ram.begin());
    std::copy(data.begin(), data.end(), ram.begin() + RAM_CONTROL_SIZE);
    return {ram.begin() + 2 * start, ram.begin() + 2 * (start + count)};
  }
  if (Inside(start, count, RAM_EXT_REG, RAM_EXT_REG_COUNT)) {
    const auto ext = RAM_Ext_Encode(Ext());
    const std::size_t from = 2u * (start - RAM_EXT_REG);
    return {ext.begin() + static_cast<std::ptrdiff_t>(from),
            ext.begin() + static_cast<std::ptrdiff_t>(from + 2u * count)};
  }
  if (Inside(start, count, ROM_PAGE_REG, ROM_WORD_COUNT)) {
    const auto& pages = FMemory->Pages();
    const std::size_t from = 2u * (start - ROM_PAGE_REG);
    return {pages.begin() + static_cast<std::ptrdiff_t>(from),
            pages.begin() + static_cast<std::ptrdiff_t>(from + 2u * count)};
  }
  return out;
}

std::uint8_t TSensorSim::WriteRegs(std::uint16_t start, std::span<const std::uint16_t> values) {
  const std::size_t count = values.size();
  if (start == RAM_COMMAND_REG) {
    if (count == 1)
      return RunCommand(values[0], std::nullopt);
    if (count == AUTH_REG_COUNT) {
      std::array<std::uint8_t, AUTH_SIZE> block{};
      Regs_To_Stream(values, block);
      const std::optional<std::uint32_t> time = Auth_Block_Time(block);
      if (!time)
        return MbExcValue;
      return RunCommand(values[0], time);
    }
    return MbExcAddress;
  }
  if (Inside(start, count, PASSWORD_REG, PASSWORD_REG_COUNT)) {
    RegsIntoBlock(FPasswordBuf, start - PASSWORD_REG, values);
    return 0;
  }
  if (Inside(start, count, AS_DATA_REG, AS_DATA_REG_COUNT)) {
    RegsIntoBlock(FASBuf, start - AS_DATA_REG, values);
    return 0;
  }
  if (Inside(start, count, DAC_TEST_REG, DAC_TEST_REG_COUNT)) {
    RegsIntoBlock(FDACBuf, start - DAC_TEST_REG, values);
    FDACTest = DAC_Test_Decode(FDACBuf);
    return 0;
  }
  if (Inside(start, count, ROM_PAGE_REG, ROM_WORD_COUNT)) {
    Regs_To_Stream(values, std::span(FMemory->Pages()).subspan(2u * (start - ROM_PAGE_REG)));
    return 0;
  }
  return MbExcAddress;
}

void TSensorSim::Succeed() {
  FFailed = false;
  FError = 0;
}

void TSensorSim::Fail(std::uint8_t code, std::uint8_t error) {
  FFailed = true;
  FError = error;
  Emit(se_CommandFailed, code, error);
}

std::uint8_t TSensorSim::RunCommand(std::uint16_t value, std::optional<std::uint32_t> authTime) {
  if (!RAM_Command_From_Value(value))
    return MbExcValue;
  const auto code = static_cast<std::uint8_t>(value >> 8);
  FCommandReg = value;
  if (authTime) {
    FClockBase = *authTime;
    FClockSetAt = FNow;
  }
  for (const TSimFailCommand& f : FConfig.Faults.FailCommands) {
    if (f.Code == code && (f.Addr == 0 || f.Addr == FAddr)) {
      Fail(code, f.Error);
      return 0;
    }
  }
  std::string error;
  switch (static_cast<TRAMCommand>(code)) {
  case TRAMCommand::cm_SM_Cmd_Write_ROM: {
    if (PasswordNeeded() && !FAuthorized) {
      Fail(code, RAM_ERROR_AUTH);
      break;
    }
    const std::uint8_t r = FMemory->StorePages(error);
    if (r == SimErrorSave)
      Emit(se_SaveFailed, 0, 0, error);
    if (r != 0) {
      Fail(code, r);
      break;
    }
    ++FCFCnt;
    FCFTime = DeviceTime();
    Succeed();
    Emit(se_Stored, FCFCnt);
    break;
  }
  case TRAMCommand::cm_SM_Cmd_Restart: {
    // The reply still goes out at the old speed and address; then the device starts
    // again with those of its stored configuration.
    const std::uint32_t baud = FBaud;
    const std::uint8_t addr = FAddr;
    FMode = sm_Normal;
    FAuthorized = false;
    FPasswordBuf = {};
    FMemory->Reload();
    TakeLineSettings();
    Succeed();
    if (FBaud != baud || FAddr != addr)
      Emit(se_LineChanged, FBaud, FAddr);
    break;
  }
  case TRAMCommand::cm_SM_Cmd_Config:
    FMode = sm_Config;
    Succeed();
    break;
  case TRAMCommand::cm_SM_Cmd_Osc_Start:
    FMode = sm_Osc;
    // The mode's idle time-out counts from when it hears requests.
    FOscReadyAt = FNow + TMillis(FConfig.Faults.OscSwitchMs);
    FLastRequest = FOscReadyAt;
    // Each stream replays the recording from its first frame.
    FReplayNext = 0;
    FReplayLastDue.reset();
    Succeed();
    Emit(se_ModeOsc, SimBaudOsc);
    break;
  case TRAMCommand::cm_SM_Cmd_Reload_ROM:
    FMemory->Reload();
    Succeed();
    break;
  case TRAMCommand::cm_SM_Cmd_Auth: {
    // The password written before is used once; a later attempt writes it again.
    const bool match = FPasswordBuf == Password_Block(FConfig.Password);
    FPasswordBuf = {};
    FAuthorized = !PasswordNeeded() || match;
    if (FAuthorized)
      Succeed();
    else
      Fail(code, RAM_ERROR_AUTH);
    break;
  }
  case TRAMCommand::cm_SM_Cmd_Write_AS_Data: {
    if (PasswordNeeded() && !FAuthorized) {
      Fail(code, RAM_ERROR_AUTH);
      break;
    }
    const TCalibData cal = AS_Data_Calib(FASBuf);
    if (!ASValueValid(cal.Angle_Zero_X) || !ASValueValid(cal.Angle_Zero_Y) ||
        !ASValueValid(cal.Angle_Zero_Z) || !ASValueValid(cal.Angle_Direction)) {
      Fail(code, RAM_ERROR_AS_DATA);
      break;
    }
    if (FMemory->StoreAS(cal, error) != 0) {
      Emit(se_SaveFailed, 0, 0, error);
      Fail(code, SimErrorSave);
      break;
    }
    FASData = cal;
    Succeed();
    Emit(se_ASStored);
    break;
  }
  }
  return 0;
}

std::array<std::uint8_t, OSC_REPLY_SIZE> TSensorSim::ReplayFrame() {
  const std::vector<TOscRecFrame>& frames = FConfig.Replay->Frames;
  const std::size_t k = FReplayNext;
  FReplayNext = (k + 1) % frames.size();
  // The time since the frame before it; after the last frame the recording begins
  // again at its mean spacing.
  std::uint64_t gapUs = 0;
  if (k > 0)
    gapUs = frames[k].TimeUs - frames[k - 1].TimeUs;
  else if (frames.size() > 1)
    gapUs = (frames.back().TimeUs - frames.front().TimeUs) / (frames.size() - 1);
  const auto gap = std::min(std::chrono::microseconds(static_cast<std::int64_t>(
                                std::min<std::uint64_t>(gapUs, 3600000000ull))),
                            SimReplayGapMax);
  // The first frame of a stream goes out at once; each next one as long after the one
  // before as it came in the recording, or at once when the master asks later than that.
  TSteadyTime due = FNow;
  if (FReplayLastDue)
    due = std::max(FNow, *FReplayLastDue + gap);
  FReplayLastDue = due;
  FPace = std::chrono::duration_cast<std::chrono::microseconds>(due - FNow);
  return frames[k].Payload;
}

std::vector<std::uint8_t> TSensorSim::OscFrame(std::span<const std::uint8_t> payload) {
  std::array<std::uint8_t, OSC_REPLY_SIZE> block{};
  if (FConfig.Replay && !FConfig.Replay->Frames.empty()) {
    // The recording's frames as they were, whatever the request asks for.
    block = ReplayFrame();
  } else {
    TOscControlData control{};
    std::int32_t dacMode = 0;
    Osc_Request_Decode(payload.first<OSC_REQUEST_SIZE>(), control, dacMode);
    const TOscMeasData frame =
        FOsc.Next(control.Period, control.Offset, control.Power, dacMode, FConfig.Scene);
    block = Osc_Reply_Block(frame);
  }
  std::vector<std::uint8_t> pdu(1 + block.size());
  pdu[0] = 100;
  std::copy(block.begin(), block.end(), pdu.begin() + 1);
  return pdu;
}

} // namespace qor::sim
