// The sensor module: every exchange with the sensor. An operation (read the
// configuration, write it, stream the oscilloscope, write the accelerometer data)
// becomes a list of commands that a window-thread step timer carries out one at a time
// over the module's Modbus master, at the pace of the line or of a 100 ms tick (TSMPace): connect
// (with a 30-second reconnect wait), identify the device and have the owner rate its version, enter
// the configuration state, authorize with the device password, move the configuration memory page
// by page, let the device store it, stream frames. Progress and the password go through the dialogs
// of sensor_dialogs.h; results go to the owner through events.
#pragma once

#include "Modbus.h"
#include "device_regs.h"
#include "lang_module.h"
#include "osc_data.h"
#include "osc_types.h"
#include "runtime.h"
#include "sensor_dialogs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qor {

enum TSMStatus : std::uint8_t {
  st_SM_Idle,
  st_SM_Start,
  st_SM_TX,
  st_SM_RX,
  st_SM_Stop,
  st_SM_Error
};
enum TSMMode : std::uint8_t { md_SM_Locked, md_SM_Continuous };
enum TSMTransMode : std::uint8_t { md_TrNo, md_TrOsc, md_TrOther };

enum TSMCommand : std::uint8_t {
  cm_SM_None,
  cm_SM_Connect,
  cm_SM_Connect_Wait,
  cm_SM_Read_RAM_Control,
  cm_SM_Check_Ver_Ok,
  cm_SM_Check_Ver_Lim,
  cm_SM_Read_RAM_Data,
  cm_SM_Read_ROM,
  cm_SM_Write_ROM,
  cm_SM_Cmd_Reload_ROM,
  cm_SM_Cmd_Write_ROM,
  cm_SM_Cmd_Restart,
  cm_SM_Cmd_Config,
  cm_SM_Check_Config,
  cm_SM_Check_No_Error,
  cm_SM_Wait_1s,
  cm_SM_Cmd_Osc_Start,
  cm_SM_Set_Osc_Mode,
  cm_SM_Set_Norm_Mode,
  cm_SM_Osc_Request,
  cm_SM_Read_RAM_Ext,
  cm_SM_Check_Auth,
  cm_SM_Write_Password,
  cm_SM_Cmd_Auth,
  cm_SM_Write_AS_Data,
  cm_SM_Cmd_Write_AS_Data,
};

// How the commands of an operation follow each other. Line: the next command as soon as
// the reply before it was checked and the line's inter-frame silence has passed; a
// failed attempt (no reply, a garbled or refused one) puts the rest of that operation on
// the timer. Timer: one step per 100 ms tick, as the original program. The explicit
// waits of the lists (the one-second wait after a store, the reconnect wait) are the
// same in both. The oscilloscope's connection goes at the operation's pace too; its
// stream always keeps the timer: the stream's pace is the sensor's.
enum TSMPace : std::uint8_t { pc_SM_Line, pc_SM_Timer };
// The pace a setting stands for: 1 the timer, anything else the line.
inline TSMPace SMPaceOf(std::int32_t setting) {
  return setting == 1 ? pc_SM_Timer : pc_SM_Line;
}

enum TSMEvent : std::uint8_t {
  ev_SM_None,
  ev_SM_Read_All,
  ev_SM_Write_ROM,
  ev_SM_Write_AS_Data,
  ev_SM_Read_Status
};

// Codes of a failed operation (FSMError, On_SM_Error).
inline constexpr std::int32_t SM_ERR_NONE = 0;
inline constexpr std::int32_t SM_ERR_CONNECT = 1;
inline constexpr std::int32_t SM_ERR_TRANSMISSION = 2;
inline constexpr std::int32_t SM_ERR_NOT_SUPPORTED = 3;
inline constexpr std::int32_t SM_ERR_CANCELLED = 4;
inline constexpr std::int32_t SM_ERR_VERSION = 6;
inline constexpr std::int32_t SM_ERR_AUTH = 7;
inline constexpr std::int32_t SM_ERR_AS_DATA = 9;

// The text ID that names an error code for the user ("Connection error" for codes
// without a text of their own).
std::string_view SMErrorTextId(std::int32_t code);

inline constexpr std::uint32_t SM_OSC_BAUD_RATE = 57600;
inline constexpr std::int32_t SM_RECONNECT_WAIT = 30; // seconds
inline constexpr std::int32_t SM_WAIT_1S_TICKS = 10;
// After it has acknowledged the oscilloscope start the device needs a moment before it
// listens at the stream's rate. The first request of the stream asks again at short
// intervals until it answers, for this long plus the request's three ordinary attempts
// (what the original program's fixed one-second wait and that request allowed).
inline constexpr TMillis SM_OSC_SWITCH_WAIT{1100};

class TSMCmdList {
public:
  static constexpr std::int32_t FCmdListSize = 30;

  TSMCmdList() { Clear(); }
  void Clear();
  // Ignored when the list is full.
  void Add(TSMCommand Cmd);
  // cm_SM_None beyond the size.
  TSMCommand GetData(std::int32_t Index) const;
  // Ignored beyond the size.
  void SetData(std::int32_t Index, TSMCommand Cmd);

  const std::array<TSMCommand, FCmdListSize>& List() const { return FCmdList; }
  std::int32_t Size() const { return FCmdListSize; }
  std::int32_t Count() const { return FCmdListCount; }

private:
  std::array<TSMCommand, FCmdListSize> FCmdList{};
  std::int32_t FCmdListCount = 0;
};

using TSMNotifyEvent = std::function<void(TSensorModule& Sender)>;
using TSMCheckVerEvent =
    std::function<void(TSensorModule& Sender, std::uint8_t DPV, std::uint8_t ID_Config_Ver,
                       std::uint8_t ID_Cofig_Subver)>;
using TSMErrorEvent = std::function<void(TSensorModule& Sender, std::int32_t ErrorCode)>;
using TSMDebugEvent = std::function<void(TSensorModule& Sender, const std::string& Msg)>;
// The operation left the line pace for the timer: the master's error code of the failed
// attempt and its request (MBRequestId).
using TSMPaceEvent =
    std::function<void(TSensorModule& Sender, std::uint32_t MBErrorCode, std::uint64_t Request)>;

class TSensorModule {
public:
  // Everything but the Modbus error handler runs on the runtime's window thread. The
  // progress view belongs to the owner and must outlive the module; the prompt too.
  TSensorModule(IRuntime& runtime, IPcsView& pcsForm, IPasswordPrompt& passwordPrompt,
                std::unique_ptr<ISerialPort> device = MakePosixSerialPort());
  ~TSensorModule();
  TSensorModule(const TSensorModule&) = delete;
  TSensorModule& operator=(const TSensorModule&) = delete;

  // ---- Operations: each is ignored unless the module is idle ----
  void SM_Read_All();
  void SM_Write_ROM(TROMMemView Page);
  void SM_Osc_Start();
  // The stream alone, for an owner that needs only the frames (qorctl osc): as
  // SM_Osc_Start without the reload and the read of the configuration memory, so that
  // the first frame comes seconds sooner. ROM is not filled.
  void SM_Osc_Start_Frames();
  // Ends the stream or its connection. Once the device may be in its configuration
  // state (the configuration command went out and the oscilloscope mode was not
  // confirmed), the module first restarts it, after the request on the line has been
  // answered, and only then closes: SM_Stopping() holds until then, and On_SM_Idle
  // follows (at once, without a restart, when that request was the oscilloscope start
  // and the device confirmed it). Otherwise, and for any other operation, it closes and
  // resets at once.
  void SM_Osc_Stop();
  // A stop waits for the device's restart.
  bool SM_Stopping() const { return FSMStopping; }
  void SM_Write_AS_Data(const std::array<std::uint8_t, AS_DATA_SIZE>& PASData);
  // Connects, reads the control, data and extended blocks into RAM and RAM_Ext, and
  // disconnects; the device stays in its working state. On_SM_Read_Status follows.
  void SM_Read_Status();
  // The owner's answer to On_SM_Check_Ver: 0 supported, 1 for reading only, any
  // other value incompatible.
  void SM_Set_Config_Ver_Status(std::int32_t Status) { FSMROMVerStatus = Status; }

  // ---- Properties ----
  std::uint32_t Lang() const { return FLang.GetLangCodeCur(); }
  // The module's texts and its port's messages follow the program's language.
  void SetLang(std::uint32_t code) {
    FLang.SetLangByCode(code);
    MB.ComPort().SetLangCode(FLang.GetLangCodeCur());
  }
  // A text of the module's table in its current language (the dialogs use these).
  std::string GetStr(std::string_view id) const { return FLang.GetStr(id); }

  TSMStatus SM_Status() const { return FSMStatus.load(); }
  TSMTransMode SM_Trans_Mode() const { return FSMTrMode; }
  TSMMode SM_Mode() const { return FSMMode; }
  // The error code of the failing command while the failure is being handled.
  std::int32_t SM_Error() const { return FSMError.load(); }
  std::uint8_t SM_Dev_Addr() const { return FSMDevAddr; }
  void SetSM_Dev_Addr(std::uint8_t v) { FSMDevAddr = v; }
  // How long Connect_Wait waits for a silent device, in seconds (SM_RECONNECT_WAIT by
  // default); taken when an operation starts.
  std::int32_t SM_Reconnect_Wait() const { return FSMReconnectWait; }
  void SetSM_Reconnect_Wait(std::int32_t seconds) { FSMReconnectWait = std::max(0, seconds); }
  // How long a reply may take, in milliseconds (1000 by default, at least the master's
  // minimum); the first probe of Connect keeps its own short one.
  std::int32_t SM_Reply_Timeout() const { return FSMReplyTimeout; }
  void SetSM_Reply_Timeout(std::int32_t ms) { FSMReplyTimeout = std::max(MBTimeoutMin, ms); }
  // The pace of the operations (line by default); taken when an operation starts.
  TSMPace SM_Pace() const { return FSMPace; }
  void SetSM_Pace(TSMPace pace) { FSMPace = pace; }
  // Whether the running operation (or the last one, once ended) fell back from the line
  // pace to the timer; cleared when the next operation starts.
  bool SM_Pace_Fallen() const { return FSMPaceFallen; }
  // While On_SM_Error runs: whether the device answered and refused (a password, a
  // command, a store) rather than the line failing, and the Error it reported with a
  // failed command (0 when none was read).
  bool SM_Refused() const { return FSMRefused; }
  // How far the store command of the last operation (a configuration or calibration
  // write) got; kept after the operation ends, until the next one starts. A write that
  // fails after the store went out may have been stored.
  enum TSMStoreStage : std::uint8_t { sst_Not_Sent, sst_Sent, sst_Acknowledged };
  TSMStoreStage SM_Store_Stage() const { return FSMStoreStage; }
  std::uint8_t SM_Device_Error() const { return FSMDeviceError; }
  // While On_SM_Error runs: the device was put into its configuration state and no
  // restart got through, so it may be left there (its oscilloscope mode, by contrast,
  // ends by itself when no request comes).
  bool SM_Config_Left() const { return FSMConfigLeft; }
  // The control values of the next oscilloscope request; each frame carries those of the
  // request it answers (TOscMeasData::Request).
  const TOscControlData& SM_Osc_Control_Data() const { return FOscCData; }
  void SetSM_Osc_Control_Data(const TOscControlData& v) { FOscCData = v; }
  std::int32_t SM_Osc_Control_Data_DAC_Mode() const { return FOscCData_DACMode; }
  void SetSM_Osc_Control_Data_DAC_Mode(std::int32_t v) { FOscCData_DACMode = v; }
  const TOscMeasData& SM_Osc_Meas_Data() const { return *FOscMData; }
  const TDACTestData& SM_DAC_Test_Data() const { return FDACTestData; }
  // Stores the record and asks for one DAC test write in the running stream.
  void SetSM_DAC_Test_Data(const TDACTestData& v);

  // The time the authorization command carries (Local_Time_Seconds by default).
  void SetWallClock(TWallClock clock) { FWallClock = std::move(clock); }

  // ---- Events ----
  void SetOn_SM_Lock_Control(TSMNotifyEvent h) { FOnSMLockControl = std::move(h); }
  void SetOn_SM_Unlock_Control(TSMNotifyEvent h) { FOnSMUnlockControl = std::move(h); }
  void SetOn_SM_Check_Ver(TSMCheckVerEvent h) { FOnSMCheckVer = std::move(h); }
  void SetOn_SM_Read_All(TSMNotifyEvent h) { FOnSMReadAll = std::move(h); }
  void SetOn_SM_Write_ROM(TSMNotifyEvent h) { FOnSMWriteROM = std::move(h); }
  void SetOn_SM_Write_AS_Data(TSMNotifyEvent h) { FOnSMWriteASData = std::move(h); }
  void SetOn_SM_Read_Status(TSMNotifyEvent h) { FOnSMReadStatus = std::move(h); }
  // An operation has ended, done or failed (after its own event or On_SM_Error), and
  // the module is idle again: the owner may start the next one from here.
  void SetOn_SM_Idle(TSMNotifyEvent h) { FOnSMIdle = std::move(h); }
  void SetOn_SM_Osc_Connected(TSMNotifyEvent h) { FOnSMOscConnected = std::move(h); }
  void SetOn_SM_Osc_Read(TSMNotifyEvent h) { FOnSMOscRead = std::move(h); }
  void SetOn_SM_Error(TSMErrorEvent h) { FOnSMError = std::move(h); }
  void SetOn_SM_Debug(TSMDebugEvent h) { FOnSMDebug = std::move(h); }
  void SetOn_SM_Pace_Fallback(TSMPaceEvent h) { FOnSMPaceFallback = std::move(h); }

  // The Modbus master; the owner sets the port number and baud rate through
  // MB.ComPort().Properties() while the port is closed.
  TCustomModbus MB;
  T_RAM RAM;
  T_RAM_Ext RAM_Ext;
  // The configuration memory as last read from the device.
  std::array<std::uint8_t, ROM_MEM_SIZE> ROM{};
  // Expected Config_ID; 255 in a position accepts any value.
  std::array<std::uint8_t, 5> ch_IDC{255, 255, 255, 255, 255};
  // Kept for the owner; no command checks them.
  std::array<std::uint8_t, 5> ch_IDM{255, 255, 255, 255, 255};
  std::uint8_t ch_DPV = 0;

private:
  void StartOperation(std::initializer_list<TSMCommand> commands, TSMEvent event,
                      std::string_view captionId, TSMTransMode trMode, TSMMode mode);
  void Step();
  void Issue();
  void Answer(std::uint8_t function, const std::uint8_t* data, std::int32_t count);
  void TakeAnswer(std::uint8_t function, const std::uint8_t* data, std::int32_t count);
  void MBError(std::int32_t code, std::uint64_t request);
  void MBAttemptFailed(std::uint32_t code, std::uint64_t request);
  // Whether the running operation goes at the line's pace.
  bool LinePace() const {
    return FSMOperationPace == pc_SM_Line && !FSMPaceFallen && !FSMStreaming;
  }
  // Re-arms the step timer after a step or an answer: at the line pace, a due command
  // goes out once the line's silence has passed and an ending is taken at once; anything
  // else waits for the next tick.
  void ArmStep();
  void WaitTick();
  void ButtonClick(TBtnMode mode);
  void CheckAuth();
  void CheckVer(bool readOnlyAccepted);
  void SetPortBaudRate(std::uint32_t baudRate, TMillis interval);
  void Complete();
  void ShowError(std::int32_t code);
  void Reset();
  // Raises the unlock event held back while the dialog closed before the end.
  void UnlockIfPending();

  // Advance to the next command and wait for the answer (RX), before the request
  // goes out: a port failure while sending then leaves its own status in place.
  void ExpectAnswer();
  // A request the master dropped leaves nothing to wait for: the connection is gone
  // (error 1) or the line is not usable (error 2).
  void Sent(bool sent);
  // Sets an error code and st_SM_Error, but only while an operation runs: a late
  // report from the Modbus worker never touches an idle module.
  bool RaiseError(std::int32_t code);
  // The device answered and refused (authorization, a failed command, a store): the
  // error, and the device is restarted before it is shown when it is in its
  // configuration state.
  void Refuse(std::int32_t code);
  void SetStatusIfActive(TSMStatus status);
  // The stop's restart in place of the rest of the command list.
  void StopWithRestart();
  std::string T(std::string_view id) const { return FLang.GetStr(id); }
  void Notify(const TSMNotifyEvent& e) {
    if (e)
      e(*this);
  }

  IPcsView& FSMPcsForm;
  IPasswordPrompt& FSMPasswordPrompt;
  TLangModule FLang;
  std::unique_ptr<ITimer> FTimer;
  std::unique_ptr<ITimer> FTimerWait;
  TMillis FTimerInterval{100};
  TMillis FOscTimerInterval{100};
  // The tick of the running operation: FTimerInterval, or FOscTimerInterval while streaming.
  TMillis FStepInterval{100};
  IRuntime& FRuntime;
  TSMPace FSMPace = pc_SM_Line;
  TSMPace FSMOperationPace = pc_SM_Line; // the pace the running operation started with
  bool FSMPaceFallen = false;
  // When the line's inter-frame silence after the last reply has passed.
  TSteadyTime FSMLineFreeAt{};

  // Written by the Modbus worker thread through the error handler; the current
  // command is read there.
  std::atomic<TSMStatus> FSMStatus{st_SM_Idle};
  std::atomic<std::int32_t> FSMError{SM_ERR_NONE};
  std::atomic<TSMCommand> FSMCmdCurrent{cm_SM_None};
  // Reports of the master's requests before this one belong to an earlier operation
  // and are ignored. The lock makes the handler's check and writes one step against
  // the reset that starts a new operation.
  std::mutex FMBErrorLock;
  std::uint64_t FSMFirstRequest = 1;

  TSMMode FSMMode = md_SM_Locked;
  TSMTransMode FSMTrMode = md_TrNo;
  std::int32_t FSMROMVerStatus = 0;
  std::int32_t FSMCmdCount = 0;
  TSMEvent FSMEventCurrent = ev_SM_None;
  TSMCmdList FSMCmdList;
  std::uint8_t FSMDevAddr = 1;
  std::int32_t FSMROMPageSize = static_cast<std::int32_t>(ROM_PAGE_SIZE);
  std::int32_t FSMROMPageCount = static_cast<std::int32_t>(ROM_PAGE_COUNT);
  std::int32_t FSMROMPageCurrent = 0;
  std::array<std::uint16_t, ROM_WORD_COUNT> FSMWordBuf{};
  std::int32_t FSMWaitCount = 0;
  bool FSMConnected = false;
  std::array<std::uint8_t, PASSWORD_SIZE> FSMPassword{};
  bool FSMPasswordFlag = false;
  bool FSMAuthFlag = false;
  // The device was put into its configuration state during this operation: a refusal
  // after that restarts it before the error is shown, so that it is not left waiting
  // in that state (or reporting a failed command) for the next operation. A line that
  // failed gets no restart: the device would not hear it either.
  bool FSMConfigEntered = false;
  bool FSMRefused = false;
  // The device confirmed the oscilloscope mode, or a restart: it is out of its
  // configuration state.
  bool FSMConfigDone = false;
  bool FSMConfigLeft = false;
  // SM_Osc_Stop waits for the restart (see there).
  bool FSMStopping = false;
  // The port runs at the stream's rate (Set_Osc_Mode went), and its first request has
  // not been answered yet (the device may still be switching).
  bool FSMStreaming = false;
  bool FSMOscSwitching = false;
  TSMStoreStage FSMStoreStage = sst_Not_Sent;
  // The dialog closed while the operation still ran: the unlock event waits for its end.
  bool FSMUnlockPending = false;
  std::uint8_t FSMDeviceError = 0;
  std::int32_t FSMReconnectWait = SM_RECONNECT_WAIT;
  std::int32_t FSMReplyTimeout = 1000;
  // While that restart runs: the error the operation failed with; else 0.
  std::int32_t FSMRecoverError = SM_ERR_NONE;
  std::uint32_t FNormalBaudRate = 19200;
  TOscControlData FOscCData;
  std::int32_t FOscCData_DACMode = 0;
  TOscFrameRequest FOscRequest;            // the request on the line
  std::unique_ptr<TOscMeasData> FOscMData; // large: kept off the owner's stack
  std::array<std::uint8_t, AS_DATA_SIZE> FSMASDataWr{};
  TDACTestData FDACTestData;
  bool FSMDACWriteTr = false;
  bool FSMDACWriteMBTr = false;
  TWallClock FWallClock = Local_Time_Seconds;

  TSMNotifyEvent FOnSMLockControl;
  TSMNotifyEvent FOnSMUnlockControl;
  TSMCheckVerEvent FOnSMCheckVer;
  TSMNotifyEvent FOnSMReadAll;
  TSMNotifyEvent FOnSMWriteROM;
  TSMNotifyEvent FOnSMWriteASData;
  TSMNotifyEvent FOnSMReadStatus;
  TSMNotifyEvent FOnSMIdle;
  TSMNotifyEvent FOnSMOscConnected;
  TSMNotifyEvent FOnSMOscRead;
  TSMErrorEvent FOnSMError;
  TSMDebugEvent FOnSMDebug;
  TSMPaceEvent FOnSMPaceFallback;
};

} // namespace qor
