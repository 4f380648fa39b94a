// The simulated sensor's Modbus RTU slave, apart from any line: request bytes in,
// reply bytes out, with the line speed the device expects. It serves the register
// map (control, data and extended blocks, the command register, the password,
// accelerometer and DAC test blocks, the configuration pages), runs the commands the
// utility sends, builds oscilloscope frames for function 100, and applies the named
// fault modes with a seeded random generator, so that every run with the same seed
// and the same requests gives the same bytes. Time comes in with every call; nothing
// here sleeps or reads a clock of its own, apart from the wall clock the device's
// configuration time falls back to before an authorization has set it.
#pragma once

#include "ROM.h"
#include "device_regs.h"
#include "osc_recording.h"
#include "runtime.h"
#include "sim_options.h"
#include "sim_osc_frame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace qor::sim {

// The line speed and address of a memory that names none (a rate or address of 0).
inline constexpr std::uint32_t SimBaudNormal = 19200;
inline constexpr std::uint8_t SimAddrDefault = 1;
inline constexpr std::uint32_t SimBaudOsc = 57600;
// Without a request for this long the device leaves the oscilloscope mode (the
// utility ends a stream by closing its port, without a command).
inline constexpr TMillis SimOscIdle{3000};
// Bytes that stay incomplete this long after the last one arrived are a frame of its
// own (the line's silence between frames, generous for a pseudo-terminal).
inline constexpr TMillis SimFrameGap{20};

// The device's modes, as its Status byte shows them when the last command succeeded.
enum TSimMode : std::uint8_t { sm_Normal = 1, sm_Osc = 2, sm_Config = 3 };

// Error values of failed commands beyond the two the utility names (2 authorization,
// 4 accelerometer data); it reports these as a transmission error.
// the pages hold no valid image: identification, a known layout version, checksum
inline constexpr std::uint8_t SimErrorImage = 3;
inline constexpr std::uint8_t SimErrorSave = 5; // the memory file could not be written

// Modbus exception codes.
inline constexpr std::uint8_t MbExcFunction = 1;
inline constexpr std::uint8_t MbExcAddress = 2;
inline constexpr std::uint8_t MbExcValue = 3;

// A replayed recording keeps the spacing of its frames, but no wait is longer than this,
// so that the master's reply time-out (1 s) never runs out on a pause in the recording.
inline constexpr std::chrono::microseconds SimReplayGapMax{800000};

// The device's identification (a replayed recording brings its own).
inline constexpr std::uint8_t SimDPV = 4;
inline constexpr std::array<std::uint8_t, 5> SimMainID{0x01, 0x01, 0x4D, 3, 1};
inline constexpr std::uint8_t SimBoardVer = 2;
inline constexpr std::uint8_t SimBoardMod = 1;
inline constexpr std::uint16_t SimFWCnt = 1;
inline constexpr std::uint32_t SimFWTime = 1705312800; // 2024-01-15 10:00

// The configuration memory: the stored image, kept in a data file when there is one,
// and the page buffer that functions 3 and 16 see. Reload and restart copy the stored
// image into the pages; a store copies the pages into the stored image.
class TSimMemory {
public:
  TSimMemory();

  // A fresh image of the layout (every parameter at its default), kept nowhere.
  void Fresh(const TROMVer& layout);
  // The data file as the memory: loaded when it exists, else made fresh and saved
  // there at once, so that a path that cannot be written is known at the start.
  // False, with the reason, when the file cannot be used; it is never overwritten
  // then.
  bool Open(const std::string& path, const TROMVer& layout, std::string& error);

  TROMMemView Stored() const { return FROM.RM_ROMMem(); }
  const TROMBasic* Layout() const { return FROM.RM_Active_Layout(); }
  std::array<std::uint8_t, ROM_MEM_SIZE>& Pages() { return FPages; }
  const std::string& Path() const { return FPath; }

  void Reload();
  // The pages become the stored image exactly as they are. 0, or SimErrorImage when
  // the pages do not carry the identification, a supported layout version and their
  // own checksum, or SimErrorSave (with the reason) when the file could not be
  // written; on failure the stored image stays as it was.
  std::uint8_t StorePages(std::string& error);
  // The line settings the stored image names: Int_UART_Baudrate x 100 and
  // Int_MB_Address (the defaults where it names 0 or has no such parameter).
  std::uint32_t StoredBaud() const;
  std::uint8_t StoredAddr() const;
  // Stores an image that names this address (and rate, when given) as its line
  // settings: a fresh memory of a sensor on a line of several. False, with the reason,
  // when the file could not be written.
  bool NameLine(std::uint8_t addr, std::optional<std::uint32_t> baud, std::string& error);
  // The factory calibration into AS_FAngle_X0 .. AS_FAngle_D0 of a 2.10 image (an
  // image without them keeps none); the values are checked by the caller. 0 or
  // SimErrorSave.
  std::uint8_t StoreAS(const TCalibData& radians, std::string& error);

private:
  bool Commit(TROMMemView image, std::string& error);

  T_ROM_Module FROM;
  std::array<std::uint8_t, ROM_MEM_SIZE> FPages{};
  std::string FPath;
};

struct TSimConfig {
  // Given for this run; none: the stored configuration names them, and a restart
  // command makes a stored change take effect.
  std::optional<std::uint8_t> Addr;
  std::optional<std::uint32_t> Baud;
  std::string Password; // empty: no password is needed
  std::string Serial;
  TSimScene Scene;
  TSimFaults Faults;
  std::uint64_t Seed = 1;
  TWallClock Clock; // the device's time before an authorization sets it; empty: local time
  // Who the device says it is.
  std::uint8_t DPV = SimDPV;
  std::array<std::uint8_t, 5> MainID = SimMainID;
  std::uint8_t BoardVer = SimBoardVer;
  std::uint8_t BoardMod = SimBoardMod;
  // A recording whose frames answer function 100 in its timing, in a loop, instead of
  // the simulated echo; none: the echo of the scene.
  std::shared_ptr<const TOscRecording> Replay;
};

// What happened on the line, one bit each.
enum TSimNote : std::uint32_t {
  sn_OtherAddr = 1u << 0, // for another slave: not answered
  sn_BadFrame = 1u << 1,  // bytes that form no frame, or a wrong CRC: not answered
  sn_Broadcast = 1u << 2, // address 0: carried out, not answered
  sn_LateStart = 1u << 3, // the device does not answer yet
  sn_Dropped = 1u << 4,   // lost on the way in: not carried out, not answered
  sn_Corrupted = 1u << 5, // the reply's CRC was spoilt
  sn_Garbage = 1u << 6,   // stray bytes went out before the reply
  sn_Delayed = 1u << 7,   // the reply waits Delay
  sn_Busy = 1u << 8,      // too soon after the last reply (MinGapMs): not carried out, not answered
  sn_Switching = 1u << 9, // the device is still switching to the oscilloscope's rate (OscSwitchMs)
};

// One request and what became of it.
struct TSimExchange {
  std::vector<std::uint8_t> Request;
  std::vector<std::uint8_t> Reply; // as it goes on the line; empty: no answer
  std::uint32_t Notes = 0;
  std::size_t GarbageCount = 0;
  TMillis Delay{0};
  // A replayed frame waits this long as well, so that the frames go out as far apart
  // as they were recorded.
  std::chrono::microseconds Pace{0};
  std::uint32_t Baud = SimBaudNormal; // the line speed the reply goes out at
};

// Time a number of bytes takes on a line of this speed (10 bits per byte).
TMillis SimWireTime(std::size_t bytes, std::uint32_t baud);

// What the device did that its operator may want to know.
enum TSimEventKind : std::uint8_t {
  se_ModeOsc,       // A: the line speed
  se_ModeNormal,    // A: the line speed; after the oscilloscope mode timed out
  se_Stored,        // A: the configuration write counter
  se_ASStored,      //
  se_CommandFailed, // A: the command code, B: the Error
  se_SaveFailed,    // Detail: the reason; the file is Memory().Path()
  se_LineChanged,   // A: the line speed, B: the address, after a restart
};
struct TSimEvent {
  TSimEventKind Kind;
  std::int64_t A = 0;
  std::int64_t B = 0;
  std::string Detail;
};

class TSensorSim {
public:
  TSensorSim(TSimConfig config, std::unique_ptr<TSimMemory> memory, TSteadyTime start);

  // Bytes from the line. Complete frames are handled at once; the exchanges are in the
  // order of their requests.
  std::vector<TSimExchange> Receive(std::span<const std::uint8_t> bytes, TSteadyTime now);
  // The line has been quiet: bytes that have waited SimFrameGap are taken as a frame as
  // they stand, and the oscilloscope mode ends after SimOscIdle without a request.
  std::vector<TSimExchange> Idle(TSteadyTime now);
  // When Idle has something to do next; none while nothing waits.
  std::optional<TSteadyTime> NextWake() const;
  // The line tells when the last byte of this sensor's reply went out: a request that
  // comes within MinGapMs of it is ignored.
  void ReplySent(TSteadyTime end) { FReplyEnd = end; }

  // The speed the device talks at now, and its address.
  std::uint32_t LineBaud() const { return FMode == sm_Osc ? SimBaudOsc : FBaud; }
  std::uint8_t Addr() const { return FAddr; }
  TSimMode Mode() const { return FMode; }

  // The blocks as a read would show them now.
  T_RAM_Control Control() const;
  T_RAM_Data Data() const;
  T_RAM_Ext Ext() const;
  const TDACTestData& DACTest() const { return FDACTest; }
  const TCalibData& ASData() const { return FASData; } // radians, as last stored
  TSimMemory& Memory() { return *FMemory; }
  TSimScene& Scene() { return FConfig.Scene; }

  std::function<void(const TSimEvent&)> OnEvent;

private:
  TSimExchange Process(std::vector<std::uint8_t> frame, TSteadyTime now);
  void NoteDiscarded(std::vector<TSimExchange>& out);
  // The reply's PDU (function code and data), an exception PDU, or none.
  std::vector<std::uint8_t> Execute(std::span<const std::uint8_t> frame, bool broadcast);
  std::vector<std::uint8_t> ReadRegs(std::uint16_t start, std::uint16_t count);
  // 0 or a Modbus exception code.
  std::uint8_t WriteRegs(std::uint16_t start, std::span<const std::uint16_t> values);
  std::uint8_t RunCommand(std::uint16_t value, std::optional<std::uint32_t> authTime);
  std::vector<std::uint8_t> OscFrame(std::span<const std::uint8_t> payload);
  // The next frame of the recording, and how long it waits for its time.
  std::array<std::uint8_t, OSC_REPLY_SIZE> ReplayFrame();
  // The line settings from the stored configuration, unless given for the run.
  void TakeLineSettings();
  void Succeed();
  void Fail(std::uint8_t code, std::uint8_t error);
  std::uint32_t DeviceTime() const;
  bool PasswordNeeded() const { return !FConfig.Password.empty(); }
  void Emit(TSimEventKind kind, std::int64_t a = 0, std::int64_t b = 0, std::string detail = {});

  TSimConfig FConfig;
  std::unique_ptr<TSimMemory> FMemory;
  TSteadyTime FStart;
  TSteadyTime FNow;

  // The line.
  std::vector<std::uint8_t> FRx;      // bytes of a frame still forming
  std::vector<std::uint8_t> FDiscard; // bytes skipped while looking for a frame
  TSteadyTime FLastRx{};
  TSteadyTime FLastRequest{};
  TSteadyTime FOscReadyAt{};            // the oscilloscope mode hears requests from then on
  std::optional<TSteadyTime> FReplyEnd; // of the last reply, as the line sent it

  // The device.
  std::uint32_t FBaud = SimBaudNormal;
  std::uint8_t FAddr = SimAddrDefault;
  TSimMode FMode = sm_Normal;
  bool FFailed = false; // the last command failed: Status 0
  std::uint8_t FError = 0;
  std::uint16_t FCommandReg = 0;
  bool FAuthorized = false;
  std::array<std::uint8_t, PASSWORD_SIZE> FPasswordBuf{};
  std::array<std::uint8_t, AS_DATA_SIZE> FASBuf{};
  std::array<std::uint8_t, DAC_TEST_SIZE> FDACBuf{};
  TDACTestData FDACTest{};
  TCalibData FASData{};
  std::uint16_t FCFCnt = 0;
  std::uint32_t FCFTime = 0;
  std::optional<std::uint32_t> FClockBase; // time set by the last authorization
  TSteadyTime FClockSetAt{};

  TSimOscGen FOsc;
  std::mt19937_64 FFaultRng;

  // Replay: the frame that comes next, when the last one went out, the wait of the
  // reply being made.
  std::size_t FReplayNext = 0;
  std::optional<TSteadyTime> FReplayLastDue;
  std::chrono::microseconds FPace{0};
};

} // namespace qor::sim
