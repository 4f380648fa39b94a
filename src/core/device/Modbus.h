// Modbus RTU master for one request at a time over its own serial port: request
// frames with CRC-16, the reply collected from the port's chunks and checked, a
// response timer and a worker thread that repeat failed requests and report the
// failure once their attempts are used up.
#pragma once

#include "frame_mask.h"
#include "qeRS232.h"
#include "runtime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qor {

enum TMBStatus { MB_ST_IDLE, MB_ST_BUSY, MB_ST_ERROR };

// Codes of FMBErrorCode and OnMBError; 128 + n is the slave's exception code n.
inline constexpr std::uint32_t MB_ERR_NONE = 0;
inline constexpr std::uint32_t MB_ERR_TIMEOUT = 1;
inline constexpr std::uint32_t MB_ERR_CRC = 2;
inline constexpr std::uint32_t MB_ERR_FUNCTION = 3;
inline constexpr std::uint32_t MB_ERR_PORT = 4;
// With the echo option: a reply came where the echo of the request should have been
// (reported at once, not repeated), or what came back is not the request.
inline constexpr std::uint32_t MB_ERR_NO_ECHO = 5;
inline constexpr std::uint32_t MB_ERR_ECHO_DIFFERS = 6;
inline constexpr std::uint32_t MB_ERR_OPEN = 255;
inline constexpr std::uint32_t MB_ERR_EXCEPTION = 128;

// The meaning of an error code in the language of langCode (0 English, 1 Russian).
std::string MBErrorText(std::uint32_t code, std::uint32_t langCode = 0);

inline constexpr std::int32_t MBBufferSize = 1024;
inline constexpr TMillis MBWorkerPeriod{10};
inline constexpr std::int32_t MBTimeoutMin = 100;
// What a device takes between the end of a request and the start of its reply, at
// most: a request's reply time-out is never shorter than the wire time of request and
// reply plus this, whatever MBTimeout says (slow lines).
inline constexpr TMillis MBDeviceTurnaround{50};

// A byte buffer of fixed capacity.
class TMBBuffer {
public:
  explicit TMBBuffer(std::int32_t size = MBBufferSize);

  // Zeroes all Size bytes; Count 0.
  void Clear();
  // Appends one byte; a byte beyond the capacity is dropped.
  void Add(std::uint8_t Data);
  // 0 for an index outside the capacity.
  std::uint8_t GetData(std::int32_t Index) const;
  // Ignored outside the capacity.
  void SetData(std::int32_t Index, std::uint8_t Data);
  // The first index among all Size bytes (the zeroed tail included) holding the
  // value, or -1.
  std::int32_t Find(std::uint8_t Data) const;
  // Removes Count bytes from BeginIndex on, moving the rest down and zeroing the
  // freed tail. Nothing happens when BeginIndex is at or beyond Count - 1; a count
  // that runs past the end is cut to it.
  void Delete(std::int32_t BeginIndex, std::int32_t Count);
  // Address of a byte; null outside the capacity.
  const std::uint8_t* GetDataPointer(std::int32_t Index) const;

  const std::uint8_t* Data() const { return FData.data(); }
  std::int32_t Size() const { return FSize; }
  std::int32_t Count() const { return FCount; }

private:
  std::int32_t FSize;
  std::int32_t FCount = 0;
  std::vector<std::uint8_t> FData;
};

// Whether the line hands every request back before its reply, as a two-wire RS-485
// converter that hears its own transmitter does. Off: the line is clean (the default).
// On: the exact request bytes are expected first and discarded. Auto: the first
// exchange of a connection whose reply cannot equal its request tells.
enum TMBEchoMode : std::uint8_t { mb_EchoOff, mb_EchoOn, mb_EchoAuto };
// The mode a setting stands for: 1 on, 2 auto, anything else off.
inline TMBEchoMode MBEchoModeOf(std::int32_t setting) {
  return setting == 1 ? mb_EchoOn : setting == 2 ? mb_EchoAuto : mb_EchoOff;
}

// The silence the line keeps between two frames: 3.5 characters at the port's settings,
// and 1.75 ms flat above 19200 baud (the Modbus serial line rules).
std::chrono::microseconds MBFrameSilence(const TqeRS232& port);

// Request frames, CRC appended low byte first.
TqeBuf MBFrameRegRead(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t regCount);
TqeBuf MBFrameRegSingleWrite(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t data);
TqeBuf MBFrameRegMultipleWrite(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t regCount,
                               const std::uint16_t* data);
TqeBuf MBFrameOscRead(std::uint8_t devAddr, const std::uint8_t* data, std::uint16_t dataSize);

// The length of the oscilloscope reply (function 100), CRC included.
inline constexpr std::uint32_t MBOscReplySize = 464;

// What became of one frame on the line, as the master tells its observer.
enum TMBFrameKind : std::uint8_t {
  mf_Request,     // a request went out (Attempt 1) or went out again (Attempt 2, 3, ...)
  mf_Reply,       // a whole reply with a good CRC and a function the master serves
  mf_Exception,   // an exception reply with a good CRC (its code is Bytes[2])
  mf_CrcError,    // a whole reply whose CRC is wrong
  mf_BadFunction, // a reply with a good CRC and a function the master does not serve
  mf_Timeout,     // no complete good reply within the reply time-out; Bytes: what came
  mf_Discarded,   // bytes that belong to no reply, dropped: noise before a reply or a
                  // misframed start the master re-synchronised past, or bytes that came
                  // while no request waited
  mf_NoEcho,      // the echo was expected and a reply came without it
  mf_EchoDiffers, // the echo was expected and what came back is not the request
};

struct TMBFrameEvent {
  TMBFrameKind Kind = mf_Request;
  TSteadyTime Time{};                  // the runtime's clock when the master met the frame
  std::uint64_t Request = 0;           // MBRequestId of the request the frame belongs to
  std::int32_t Attempt = 1;            // 1 for the first sending, 2 for the first repetition, ...
  std::span<const std::uint8_t> Bytes; // the frame; valid only during the call
  // The bytes no recorder may show (the password's values and that frame's checksum):
  // they are zero in Bytes, and traces show them as "**" (MaskedFrameHex). The verdict
  // was decided on the real bytes.
  TFrameMask Hidden;
};

// Watches every frame the master sends and meets, for a line trace or statistics. The
// password never reaches it: its values come masked (TMBFrameEvent::Hidden).
// It is called on the thread that handles the frame (the window thread here, a
// repetition may come from the worker thread), one call at a time, and must not call
// back into the master.
class IMBObserver {
public:
  virtual ~IMBObserver() = default;
  virtual void OnMBFrame(const TMBFrameEvent& event) = 0;
};

class TCustomModbus;
// Request: the request the error belongs to (MBRequestId when it was sent), so that a
// report that arrives late can be told from one of a newer request.
using TMBErrorEvent =
    std::function<void(TCustomModbus& Sender, std::int32_t ErrorCode, std::uint64_t Request)>;
// PBuffer points at the reply's third byte and is valid only during the call.
using TMBAnswerEvent = std::function<void(TCustomModbus& Sender, std::uint8_t Function,
                                          const std::uint8_t* PBuffer, std::int32_t Count)>;
using TMBNotifyEvent = std::function<void(TCustomModbus& Sender)>;
// One attempt of a request failed (no reply in time, a garbled or refused reply); it is
// repeated or, with its attempts used up, reported through OnMBError next.
using TMBAttemptEvent =
    std::function<void(TCustomModbus& Sender, std::uint32_t ErrorCode, std::uint64_t Request)>;

class TCustomModbus {
public:
  // Everything but the worker's rounds runs on the runtime's window thread. device:
  // the operating system's port for ComPort (a fake in tests).
  explicit TCustomModbus(IRuntime& runtime,
                         std::unique_ptr<ISerialPort> device = MakePosixSerialPort());
  ~TCustomModbus();
  TCustomModbus(const TCustomModbus&) = delete;
  TCustomModbus& operator=(const TCustomModbus&) = delete;

  void MBOpen();
  void MBClose();
  void MBReset();
  void MBRequestRepeat();

  // Each sends one request, only while connected and idle; false when the request was
  // dropped (not connected, not idle, or a frame beyond the 1024-byte buffer). A port
  // failure while sending is reported as code 4 and then raised as EqeRS232_Error.
  bool MBRegRead(std::uint8_t DevAddr, std::uint16_t RegAddr, std::uint16_t RegCount);
  bool MBRegSingleWrite(std::uint8_t DevAddr, std::uint16_t RegAddr, std::uint16_t Data);
  bool MBRegMultipleWrite(std::uint8_t DevAddr, std::uint16_t RegAddr, std::uint16_t RegCount,
                          const std::uint16_t* PData);
  bool MBOscRead(std::uint8_t DevAddr, const std::uint8_t* PData, std::uint16_t PDataSize);

  bool MBConnected() const { return FMBConnected; }
  TMBStatus MBStatus() const;
  std::uint32_t MBErrorCode() const;
  std::int32_t MBErrorCount() const;
  // Number of the last request sent (0: none yet); every request gets the next one.
  std::uint64_t MBRequestId() const;
  // The reply time-out of the request on the line: MBTimeout, or longer on a slow line
  // (its wire time, the device's turnaround and twice a network line's round trip).
  TMillis MBReplyTimeout() const { return FTimer->Interval(); }
  std::int32_t MBTimeout() const { return FMBTimeout; }
  // Values below 100 become 100.
  void SetMBTimeout(std::int32_t v);
  // The echo option; set while disconnected.
  TMBEchoMode MBEcho() const { return FMBEcho; }
  void SetMBEcho(TMBEchoMode mode) { FMBEcho = mode; }
  // mb_EchoAuto: whether this connection's line echoes, once its first exchange told.
  std::optional<bool> MBEchoDetected() const { return FEchoDetected; }
  // The last echo error (MB_ERR_NO_ECHO, MB_ERR_ECHO_DIFFERS) of this connection, or 0:
  // why an operation failed when its owner only tells a transmission error.
  std::uint32_t MBEchoFault() const { return FEchoFault.load(); }
  std::int32_t MBErrorRepetionCount() const { return FMBErrorRepetionCount; }
  void SetMBErrorRepetionCount(std::int32_t v) { FMBErrorRepetionCount = v; }

  TqeRS232& ComPort() { return *FComPort; }
  const TMBBuffer& MBRxBuffer() const { return FMBRxBuffer; }
  const TMBBuffer& MBTxBuffer() const { return FMBTxBuffer; }

  void SetOnMBError(TMBErrorEvent h);
  void SetOnMBAnswer(TMBAnswerEvent h) { FOnMBAnswer = std::move(h); }
  void SetOnMBBeforeOpen(TMBNotifyEvent h) { FOnMBBeforeOpen = std::move(h); }
  void SetOnMBAfterOpen(TMBNotifyEvent h) { FOnMBAfterOpen = std::move(h); }
  void SetOnMBBeforeClose(TMBNotifyEvent h) { FOnMBBeforeClose = std::move(h); }
  void SetOnMBAfterClose(TMBNotifyEvent h) { FOnMBAfterClose = std::move(h); }
  // Raised on the window thread for every failed attempt, before it is repeated.
  void SetOnMBAttemptFailed(TMBAttemptEvent h) { FOnMBAttemptFailed = std::move(h); }
  // The observer of every frame (not owned; null: none). Once this returns, the old
  // observer is no longer called and may go.
  void SetMBObserver(IMBObserver* observer);

  // One round of the worker thread (every 10 ms).
  bool WorkerRound();

private:
  bool SendRequest(TqeBuf frame, std::uint32_t replySize);
  void PortReceived(const TqeBuf& data);
  void PortError();
  void CheckReply();
  void ExpectEcho();
  bool TakeEcho(const TqeBuf& data, std::size_t& used);
  void CheckEchoFault();
  void EchoFault(std::uint32_t code, TMBFrameKind kind, std::span<const std::uint8_t> bytes);
  void ResponseTimeout();
  void HandleFailedAttempt();
  void ResetAfterError();
  void SetErrorCode(std::uint32_t code);
  void SetStatus(TMBStatus status);
  void RaiseError(std::uint32_t code, std::uint64_t request);
  void StartResponseTimer(std::size_t requestBytes);
  void Notify(const TMBNotifyEvent& event);
  // Tells the observer, when there is one; costs one atomic load when there is none.
  // at: when the master met the frame, if not now.
  void Observe(TMBFrameKind kind, std::span<const std::uint8_t> bytes,
               std::optional<TSteadyTime> at = std::nullopt) {
    if (FObserver.load(std::memory_order_acquire))
      ObserveSlow(kind, bytes, at);
  }
  void ObserveSlow(TMBFrameKind kind, std::span<const std::uint8_t> bytes,
                   std::optional<TSteadyTime> at);

  IRuntime& FRuntime;
  std::unique_ptr<TqeRS232> FComPort;
  std::unique_ptr<ITimer> FTimer;

  bool FMBConnected = false;
  std::int32_t FMBTimeout = 1000;
  std::int32_t FMBErrorRepetionCount = 3;
  TMBBuffer FMBRxBuffer;
  TMBBuffer FMBTxBuffer;
  std::uint8_t FMBReqDevAddr = 0;
  std::uint8_t FMBReqFunct = 0;
  // Wider than a reply can be, so that a large register count cannot wrap around to a
  // short length and pass a wrong reply.
  std::uint32_t FMBReqRxDataCount = 0;
  // This attempt met a whole reply with a wrong CRC and then waited for another start
  // in its bytes: a time-out that follows is the CRC error, not a silent device.
  bool FBadCrcSeen = false;
  std::vector<std::uint8_t> FBadCrcFrame; // that reply and when it came, kept only for
  TSteadyTime FBadCrcTime{};              // an observer
  // The echo: the option, what auto found on this connection, and for the attempt on
  // the line whether its echo is expected, how much of it came, whether this attempt
  // only probes for it (auto), and whether what came was not the echo.
  TMBEchoMode FMBEcho = mb_EchoOff;
  std::optional<bool> FEchoDetected;
  bool FEchoExpected = false;
  bool FEchoProbe = false;
  bool FEchoFailed = false;
  std::size_t FEchoMatched = 0;
  std::atomic<std::uint32_t> FEchoFault{MB_ERR_NONE};

  // The master's lock: status, error code and attempt count, and the error handler
  // that the worker thread calls.
  mutable std::mutex FLock;
  TMBStatus FMBStatus = MB_ST_IDLE;
  std::uint32_t FMBErrorCode = MB_ERR_NONE;
  std::int32_t FMBErrorCount = 0;
  std::uint64_t FMBRequestId = 0;
  TMBErrorEvent FOnMBError;

  TMBAnswerEvent FOnMBAnswer;
  TMBNotifyEvent FOnMBBeforeOpen;
  TMBNotifyEvent FOnMBAfterOpen;
  TMBNotifyEvent FOnMBBeforeClose;
  TMBNotifyEvent FOnMBAfterClose;
  TMBAttemptEvent FOnMBAttemptFailed;

  std::atomic<IMBObserver*> FObserver{nullptr};
  std::mutex FObserverLock; // held while the observer is called or replaced

  std::unique_ptr<IThreadHandle> FThread;
};

} // namespace qor
