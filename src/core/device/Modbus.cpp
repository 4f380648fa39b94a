#include "Modbus.h"

#include "Modbus_lang.h"
#include "frame_crc.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qor {

std::chrono::microseconds MBFrameSilence(const TqeRS232& port) {
  if (port.OpenBaudRate() > 19200)
    return std::chrono::microseconds(1750);
  // 3.5 characters, rounded up.
  return (port.WireTime(7) + std::chrono::microseconds(1)) / 2;
}

// ---- TMBBuffer ----

TMBBuffer::TMBBuffer(std::int32_t size)
    : FSize(size > 0 ? size : 0), FData(static_cast<std::size_t>(FSize), 0) {}

void TMBBuffer::Clear() {
  std::fill(FData.begin(), FData.end(), 0);
  FCount = 0;
}

void TMBBuffer::Add(std::uint8_t Data) {
  if (FCount < FSize)
    FData[static_cast<std::size_t>(FCount++)] = Data;
}

std::uint8_t TMBBuffer::GetData(std::int32_t Index) const {
  return Index >= 0 && Index < FSize ? FData[static_cast<std::size_t>(Index)] : 0;
}

void TMBBuffer::SetData(std::int32_t Index, std::uint8_t Data) {
  if (Index >= 0 && Index < FSize)
    FData[static_cast<std::size_t>(Index)] = Data;
}

std::int32_t TMBBuffer::Find(std::uint8_t Data) const {
  const auto it = std::find(FData.begin(), FData.end(), Data);
  return it == FData.end() ? -1 : static_cast<std::int32_t>(it - FData.begin());
}

void TMBBuffer::Delete(std::int32_t BeginIndex, std::int32_t Count) {
  if (BeginIndex < 0 || Count <= 0 || BeginIndex >= FCount - 1)
    return;
  const std::int32_t count = std::min(Count, FCount - BeginIndex);
  auto begin = FData.begin() + BeginIndex;
  std::copy(begin + count, FData.end(), begin);
  std::fill(FData.end() - count, FData.end(), 0);
  FCount -= count;
}

const std::uint8_t* TMBBuffer::GetDataPointer(std::int32_t Index) const {
  return Index >= 0 && Index < FSize ? FData.data() + Index : nullptr;
}

// ---- Frames ----

namespace {

std::uint8_t Hi(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t Lo(std::uint16_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}

TqeBuf WithCrc(TqeBuf frame) {
  AppendCrc16(frame);
  return frame;
}

TqeBuf BodyRegMultipleWrite(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t regCount,
                            const std::uint16_t* data) {
  TqeBuf f{devAddr, 16, Hi(regAddr), Lo(regAddr), Hi(regCount), Lo(regCount),
           // The byte count field has 8 bits; larger counts are not Modbus requests.
           static_cast<std::uint8_t>((2u * regCount) & 0xFF)};
  f.reserve(f.size() + 2u * regCount + 2);
  for (std::uint16_t i = 0; i < regCount; ++i) {
    const std::uint16_t v = data ? data[i] : 0;
    f.push_back(Hi(v));
    f.push_back(Lo(v));
  }
  return f;
}

TqeBuf BodyOscRead(std::uint8_t devAddr, const std::uint8_t* data, std::uint16_t dataSize) {
  // Sized once, with room for the checksum: growing a two-byte vector by an insert
  // makes GCC 12 at -O3 report a false out-of-bounds copy.
  TqeBuf f(2u + dataSize, 0);
  f.reserve(f.size() + 2);
  f[0] = devAddr;
  f[1] = 100;
  if (data)
    std::copy_n(data, dataSize, f.begin() + 2);
  return f;
}

bool IsReplyFunction(std::uint8_t f) {
  return f == 3 || f == 6 || f == 16 || f == 100;
}

} // namespace

TqeBuf MBFrameRegRead(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t regCount) {
  return WithCrc({devAddr, 3, Hi(regAddr), Lo(regAddr), Hi(regCount), Lo(regCount)});
}

TqeBuf MBFrameRegSingleWrite(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t data) {
  return WithCrc({devAddr, 6, Hi(regAddr), Lo(regAddr), Hi(data), Lo(data)});
}

TqeBuf MBFrameRegMultipleWrite(std::uint8_t devAddr, std::uint16_t regAddr, std::uint16_t regCount,
                               const std::uint16_t* data) {
  return WithCrc(BodyRegMultipleWrite(devAddr, regAddr, regCount, data));
}

TqeBuf MBFrameOscRead(std::uint8_t devAddr, const std::uint8_t* data, std::uint16_t dataSize) {
  return WithCrc(BodyOscRead(devAddr, data, dataSize));
}

std::string MBErrorText(std::uint32_t code, std::uint32_t langCode) {
  if (code > MB_ERR_EXCEPTION && code < MB_ERR_OPEN)
    return FormatLangText(LangTableText(ModbusLang(), "MB_ERR_EXCEPTION", langCode),
                          {std::to_string(code - MB_ERR_EXCEPTION)});
  if (const TLangTextRow* row = FindLangRow(ModbusLang(), "MB_ERR_" + std::to_string(code)))
    return row->Text[LangColumn(langCode)];
  return LangTableText(ModbusLang(), "MB_ERR_UNKNOWN", langCode) + " " + std::to_string(code);
}

// ---- TCustomModbus ----

TCustomModbus::TCustomModbus(IRuntime& runtime, std::unique_ptr<ISerialPort> device)
    : FRuntime(runtime), FComPort(std::make_unique<TqeRS232>(runtime, std::move(device))),
      FTimer(runtime.CreateTimer()) {
  FComPort->SetOnRSReceived(
      [this](TqeRS232&, const TqeBuf& data, std::uint32_t) { PortReceived(data); });
  // The handler leaves the exception to the port, which raises it into the
  // operation that failed.
  FComPort->SetOnRSError([this](TqeRS232&, const TqeBuf&, std::uint32_t, const std::string&,
                                std::uint32_t, bool&) { PortError(); });
  FTimer->SetInterval(TMillis(FMBTimeout));
  FTimer->SetOnTimer([this] { ResponseTimeout(); });
  MBReset();
  FThread = runtime.StartThread("TModbusThread", MBWorkerPeriod, [this] { return WorkerRound(); });
}

TCustomModbus::~TCustomModbus() {
  try {
    if (FMBConnected)
      MBClose();
  } catch (...) {
    // Closing cannot fail on an open port; an owner's handler that throws while the
    // master goes away is not worth dying for.
  }
  FThread->Stop();
  FThread.reset();
}

TMBStatus TCustomModbus::MBStatus() const {
  std::lock_guard lock(FLock);
  return FMBStatus;
}

std::uint32_t TCustomModbus::MBErrorCode() const {
  std::lock_guard lock(FLock);
  return FMBErrorCode;
}

std::int32_t TCustomModbus::MBErrorCount() const {
  std::lock_guard lock(FLock);
  return FMBErrorCount;
}

std::uint64_t TCustomModbus::MBRequestId() const {
  std::lock_guard lock(FLock);
  return FMBRequestId;
}

void TCustomModbus::SetMBTimeout(std::int32_t v) {
  FMBTimeout = std::max(v, MBTimeoutMin);
  FTimer->SetInterval(TMillis(FMBTimeout));
}

void TCustomModbus::SetOnMBError(TMBErrorEvent h) {
  std::lock_guard lock(FLock);
  FOnMBError = std::move(h);
}

void TCustomModbus::SetErrorCode(std::uint32_t code) {
  std::lock_guard lock(FLock);
  FMBErrorCode = code;
}

void TCustomModbus::SetStatus(TMBStatus status) {
  std::lock_guard lock(FLock);
  FMBStatus = status;
}

void TCustomModbus::RaiseError(std::uint32_t code, std::uint64_t request) {
  TMBErrorEvent handler;
  {
    std::lock_guard lock(FLock);
    handler = FOnMBError;
  }
  if (handler)
    handler(*this, static_cast<std::int32_t>(code), request);
}

// The reply may take the wire time of request and reply and the device's turn-around;
// on a slow line that is longer than MBTimeout.
void TCustomModbus::StartResponseTimer(std::size_t requestBytes) {
  const auto wire =
      std::chrono::ceil<TMillis>(FComPort->WireTime(requestBytes + FMBReqRxDataCount));
  // A network line adds its round trip, twice for a slow moment.
  const auto network = std::chrono::ceil<TMillis>(2 * FComPort->RoundTrip());
  FTimer->SetInterval(std::max(TMillis(FMBTimeout), wire + MBDeviceTurnaround + network));
  FTimer->Start();
}

void TCustomModbus::Notify(const TMBNotifyEvent& event) {
  if (event)
    event(*this);
}

void TCustomModbus::SetMBObserver(IMBObserver* observer) {
  std::lock_guard lock(FObserverLock);
  FObserver.store(observer, std::memory_order_release);
}

void TCustomModbus::ObserveSlow(TMBFrameKind kind, std::span<const std::uint8_t> bytes,
                                std::optional<TSteadyTime> at) {
  TMBFrameEvent e;
  e.Kind = kind;
  e.Time = at ? *at : FRuntime.Now();
  e.Bytes = bytes;
  // The password is masked before any observer sees the frame.
  std::array<std::uint8_t, MBBufferSize> masked;
  const std::span<const std::uint8_t> request{FMBTxBuffer.Data(),
                                              static_cast<std::size_t>(FMBTxBuffer.Count())};
  // Bytes that failed as a reply may be misframed or the request's own echo.
  e.Hidden = FrameMask(bytes, kind == mf_Request ? fd_Request : fd_Reply, request,
                       kind == mf_Request || kind == mf_Reply || kind == mf_Exception);
  // Dropped bytes have no frame to read them by: a piece of a misframed reply may hold
  // values from any of its bytes, so all of them are hidden.
  if (kind == mf_Discarded && !bytes.empty() && RequestCovers(request))
    e.Hidden = TFrameMask{0, bytes.size(), 0, 0};
  if (!e.Hidden.Empty()) {
    const std::size_t n = std::min(bytes.size(), masked.size());
    for (std::size_t i = 0; i < n; ++i)
      masked[i] = e.Hidden.Hides(i) ? 0 : bytes[i];
    e.Bytes = {masked.data(), n};
  }
  {
    std::lock_guard lock(FLock);
    e.Request = FMBRequestId;
    e.Attempt = FMBErrorCount + 1;
  }
  std::lock_guard lock(FObserverLock);
  if (IMBObserver* observer = FObserver.load(std::memory_order_acquire))
    observer->OnMBFrame(e);
}

void TCustomModbus::MBReset() {
  {
    std::lock_guard lock(FLock);
    FMBStatus = MB_ST_IDLE;
    FMBErrorCode = MB_ERR_NONE;
    FMBErrorCount = 0;
  }
  // Nothing is pending any more, so nothing may time out.
  FTimer->Stop();
  FMBRxBuffer.Clear();
  FMBTxBuffer.Clear();
  FMBReqDevAddr = 0;
  FMBReqFunct = 0;
  FMBReqRxDataCount = 0;
  FBadCrcSeen = false;
  FBadCrcFrame.clear();
  FEchoExpected = false;
  FEchoProbe = false;
  FEchoFailed = false;
  FEchoMatched = 0;
}

void TCustomModbus::MBOpen() {
  if (FMBConnected)
    return;
  Notify(FOnMBBeforeOpen);
  FMBConnected = true;
  // Another connection may be another line.
  FEchoDetected.reset();
  FEchoFault = MB_ERR_NONE;
  FTimer->SetInterval(TMillis(FMBTimeout));
  try {
    FComPort->Open(qeManageErrors, qeErrorEvent);
    FComPort->StartListner();
    MBReset();
  } catch (...) {
    SetErrorCode(MB_ERR_OPEN);
    RaiseError(MB_ERR_OPEN, MBRequestId());
    MBReset();
    FMBConnected = false;
  }
  Notify(FOnMBAfterOpen);
}

void TCustomModbus::MBClose() {
  if (FMBConnected || FComPort->Active()) {
    Notify(FOnMBBeforeClose);
    if (FComPort->Active()) {
      FComPort->StopListner();
      FComPort->Close(qeManageErrors, qeErrorEvent);
      MBReset();
    }
    Notify(FOnMBAfterClose);
  }
  FMBConnected = false;
}

void TCustomModbus::PortError() {
  MBClose();
  SetErrorCode(MB_ERR_PORT);
  RaiseError(MB_ERR_PORT, MBRequestId());
}

bool TCustomModbus::SendRequest(TqeBuf frame, std::uint32_t replySize) {
  if (!FMBConnected || MBStatus() != MB_ST_IDLE)
    return false;
  // A frame the Tx buffer cannot keep could not be repeated intact.
  if (frame.size() > static_cast<std::size_t>(FMBTxBuffer.Size()))
    return false;
  FMBTxBuffer.Clear();
  for (std::uint8_t b : frame)
    FMBTxBuffer.Add(b);
  FMBRxBuffer.Clear();
  FBadCrcSeen = false;
  FBadCrcFrame.clear();
  FMBReqDevAddr = frame[0];
  FMBReqFunct = frame[1];
  FMBReqRxDataCount = replySize;
  ExpectEcho();
  {
    // A new request starts with no failed attempt, whatever was left behind.
    std::lock_guard lock(FLock);
    FMBErrorCode = MB_ERR_NONE;
    FMBErrorCount = 0;
    ++FMBRequestId;
  }
  FComPort->Send(frame, qeNoSuccessEvent, qeManageErrors, qeErrorEvent);
  Observe(mf_Request, frame);
  SetStatus(MB_ST_BUSY);
  StartResponseTimer(frame.size());
  return true;
}

bool TCustomModbus::MBRegRead(std::uint8_t DevAddr, std::uint16_t RegAddr, std::uint16_t RegCount) {
  return SendRequest(MBFrameRegRead(DevAddr, RegAddr, RegCount), 2u * RegCount + 5u);
}

bool TCustomModbus::MBRegSingleWrite(std::uint8_t DevAddr, std::uint16_t RegAddr,
                                     std::uint16_t Data) {
  return SendRequest(MBFrameRegSingleWrite(DevAddr, RegAddr, Data), 8);
}

bool TCustomModbus::MBRegMultipleWrite(std::uint8_t DevAddr, std::uint16_t RegAddr,
                                       std::uint16_t RegCount, const std::uint16_t* PData) {
  if (9u + 2u * RegCount > static_cast<std::uint32_t>(MBBufferSize))
    return false;
  return SendRequest(MBFrameRegMultipleWrite(DevAddr, RegAddr, RegCount, PData), 8);
}

bool TCustomModbus::MBOscRead(std::uint8_t DevAddr, const std::uint8_t* PData,
                              std::uint16_t PDataSize) {
  if (4u + PDataSize > static_cast<std::uint32_t>(MBBufferSize))
    return false;
  return SendRequest(MBFrameOscRead(DevAddr, PData, PDataSize), MBOscReplySize);
}

void TCustomModbus::MBRequestRepeat() {
  if (!FMBConnected || FMBTxBuffer.Count() == 0)
    return;
  const TqeBuf frame(FMBTxBuffer.Data(), FMBTxBuffer.Data() + FMBTxBuffer.Count());
  FMBRxBuffer.Clear();
  FBadCrcSeen = false;
  FBadCrcFrame.clear();
  ExpectEcho();
  FComPort->Send(frame, qeNoSuccessEvent, qeManageErrors, qeErrorEvent);
  Observe(mf_Request, frame);
  SetStatus(MB_ST_BUSY);
  StartResponseTimer(frame.size());
}

// Whether the attempt about to go out expects its echo. Auto probes on a request whose
// reply cannot be taken for its echo (a single-register write is echoed by its reply).
void TCustomModbus::ExpectEcho() {
  FEchoMatched = 0;
  FEchoFailed = false;
  FEchoProbe = FMBEcho == mb_EchoAuto && !FEchoDetected && FMBTxBuffer.GetData(1) != 6;
  FEchoExpected = FMBEcho == mb_EchoOn || FEchoProbe ||
                  (FMBEcho == mb_EchoAuto && FEchoDetected.value_or(false));
}

// Takes the bytes of the chunk that continue the echo; used: how many. False when the
// chunk is used up before the echo is whole (wait for more).
bool TCustomModbus::TakeEcho(const TqeBuf& data, std::size_t& used) {
  const auto length = static_cast<std::size_t>(FMBTxBuffer.Count());
  used = 0;
  while (used < data.size() && FEchoMatched < length &&
         data[used] == FMBTxBuffer.GetData(static_cast<std::int32_t>(FEchoMatched))) {
    ++used;
    ++FEchoMatched;
  }
  if (FEchoMatched == length) {
    FEchoExpected = false; // the echo is whole; a reply follows
    if (FEchoProbe)
      FEchoDetected = true;
    return true;
  }
  if (used == data.size())
    return false;
  // Not the echo: the bytes taken for it belong to what came instead.
  if (FEchoProbe) {
    FEchoDetected = false;
  } else {
    FEchoFailed = true;
  }
  FEchoExpected = false;
  for (std::size_t i = 0; i < FEchoMatched; ++i)
    FMBRxBuffer.Add(FMBTxBuffer.GetData(static_cast<std::int32_t>(i)));
  return true;
}

void TCustomModbus::EchoFault(std::uint32_t code, TMBFrameKind kind,
                              std::span<const std::uint8_t> bytes) {
  FTimer->Stop();
  SetErrorCode(code);
  FEchoFault = code;
  Observe(kind, bytes);
}

// What came instead of the echo: a whole reply where the echo should have been says the
// line does not echo; as many bytes as request and reply and no such reply, that the
// echo differs.
void TCustomModbus::CheckEchoFault() {
  const std::int32_t count = FMBRxBuffer.Count();
  const std::uint8_t* p = FMBRxBuffer.GetDataPointer(0);
  if (count >= 2 && p[0] == FMBReqDevAddr) {
    const std::uint32_t size = (p[1] & 0x80) != 0 ? 5 : FMBReqRxDataCount;
    if (static_cast<std::uint32_t>(count) >= size && HasValidCrc16({p, size})) {
      EchoFault(MB_ERR_NO_ECHO, mf_NoEcho, {p, size});
      return;
    }
  }
  if (static_cast<std::uint32_t>(count) >=
      std::max<std::uint32_t>(static_cast<std::uint32_t>(FMBTxBuffer.Count()), FMBReqRxDataCount))
    EchoFault(MB_ERR_ECHO_DIFFERS, mf_EchoDiffers, {p, static_cast<std::size_t>(count)});
}

void TCustomModbus::PortReceived(const TqeBuf& data) {
  {
    // Bytes that no open attempt waits for (a late or doubled reply, noise between
    // requests) must never be taken for the answer to a later request.
    std::unique_lock lock(FLock);
    if (FMBStatus != MB_ST_BUSY || FMBErrorCode != MB_ERR_NONE) {
      lock.unlock();
      if (!data.empty())
        Observe(mf_Discarded, data);
      return;
    }
  }
  std::size_t used = 0;
  if (FEchoExpected && !TakeEcho(data, used))
    return;
  for (std::size_t i = used; i < data.size(); ++i)
    FMBRxBuffer.Add(data[i]); // beyond the capacity: dropped, the reply then fails its check
  if (FEchoFailed)
    CheckEchoFault();
  else
    CheckReply();
}

void TCustomModbus::CheckReply() {
  for (;;) {
    const std::int32_t at = FMBRxBuffer.Find(FMBReqDevAddr);
    if (at < 0 || at >= FMBRxBuffer.Count()) {
      // No reply can start in these bytes; keeping them would only fill the buffer.
      if (FMBRxBuffer.Count() > 0)
        Observe(mf_Discarded, {FMBRxBuffer.Data(), static_cast<std::size_t>(FMBRxBuffer.Count())});
      FMBRxBuffer.Clear();
      return;
    }
    if (at > 0) {
      Observe(mf_Discarded, {FMBRxBuffer.Data(), static_cast<std::size_t>(at)});
      FMBRxBuffer.Delete(0, at);
    }
    const std::int32_t count = FMBRxBuffer.Count();
    if (count < 4)
      return;
    const std::uint8_t* p = FMBRxBuffer.GetDataPointer(0);
    const bool exception = (p[1] & 0x80) != 0;
    const std::uint32_t size = exception ? 5 : FMBReqRxDataCount;
    if (static_cast<std::uint32_t>(count) < size)
      return;
    if (!HasValidCrc16({p, size})) {
      // Misframed: a stray byte equal to the slave address went before the reply. A
      // later address byte may start the real one (wait for the rest of it, within
      // the time-out); with none, the reply is bad.
      std::int32_t next = -1;
      for (std::int32_t i = 1; i < count && next < 0; ++i)
        if (p[i] == FMBReqDevAddr)
          next = i;
      if (next < 0) {
        FTimer->Stop();
        SetErrorCode(MB_ERR_CRC);
        Observe(mf_CrcError, {p, size});
        return;
      }
      if (!FBadCrcSeen && FObserver.load(std::memory_order_acquire)) {
        FBadCrcFrame.assign(p, p + size);
        FBadCrcTime = FRuntime.Now();
      }
      FBadCrcSeen = true;
      Observe(mf_Discarded, {p, static_cast<std::size_t>(next)});
      FMBRxBuffer.Delete(0, next);
      continue;
    }
    FTimer->Stop();
    if (exception) {
      SetErrorCode(MB_ERR_EXCEPTION + p[2]);
      Observe(mf_Exception, {p, size});
      return;
    }
    const std::uint8_t function = p[1];
    if (!IsReplyFunction(function)) {
      SetErrorCode(MB_ERR_FUNCTION);
      Observe(mf_BadFunction, {p, size});
      return;
    }
    Observe(mf_Reply, {p, size});
    {
      std::lock_guard lock(FLock);
      FMBErrorCount = 0;
    }
    // Bytes after the reply's own length are no part of it.
    if (FOnMBAnswer)
      FOnMBAnswer(*this, function, p + 2, static_cast<std::int32_t>(size) - 4);
    SetStatus(MB_ST_IDLE);
    return;
  }
}

// A reply whose CRC was wrong, after which the master waited in vain for another
// start within its bytes, is still a CRC error when the time is up.
void TCustomModbus::ResponseTimeout() {
  FTimer->Stop();
  // An echo that broke off, or bytes in its place that never became a reply.
  const bool echoFault = FEchoFailed || (FEchoExpected && !FEchoProbe && FEchoMatched > 0);
  if (echoFault) {
    std::lock_guard lock(FLock);
    if (FMBStatus != MB_ST_BUSY || FMBErrorCode != MB_ERR_NONE)
      return;
  }
  if (FEchoFailed) {
    EchoFault(MB_ERR_ECHO_DIFFERS, mf_EchoDiffers,
              {FMBRxBuffer.Data(), static_cast<std::size_t>(FMBRxBuffer.Count())});
    return;
  }
  if (echoFault) {
    EchoFault(MB_ERR_ECHO_DIFFERS, mf_EchoDiffers, {FMBTxBuffer.Data(), FEchoMatched});
    return;
  }
  {
    std::lock_guard lock(FLock);
    if (FMBStatus != MB_ST_BUSY || FMBErrorCode != MB_ERR_NONE)
      return;
    FMBErrorCode = FBadCrcSeen ? MB_ERR_CRC : MB_ERR_TIMEOUT;
  }
  if (FBadCrcSeen)
    Observe(mf_CrcError, FBadCrcFrame, FBadCrcTime);
  else
    Observe(mf_Timeout, {FMBRxBuffer.Data(), static_cast<std::size_t>(FMBRxBuffer.Count())});
}

// Window thread: one failed attempt is either repeated or, with its attempts used
// up, turned into MB_ST_ERROR for the worker to report. Decided here, where replies,
// the timer and requests also run, so a reply that completes meanwhile cannot be
// sent again.
void TCustomModbus::HandleFailedAttempt() {
  bool repeat = false;
  std::uint32_t code = MB_ERR_NONE;
  std::uint64_t request = 0;
  {
    std::lock_guard lock(FLock);
    if (FMBStatus != MB_ST_BUSY || FMBErrorCode == MB_ERR_NONE || FMBErrorCode == MB_ERR_PORT)
      return;
    code = FMBErrorCode;
    request = FMBRequestId;
    // A line that does not echo will not start to on a repetition.
    if (FMBErrorCode != MB_ERR_NO_ECHO &&
        static_cast<std::int64_t>(FMBErrorCount) <
            static_cast<std::int64_t>(FMBErrorRepetionCount) - 1) {
      ++FMBErrorCount;
      FMBErrorCode = MB_ERR_NONE;
      repeat = true;
    } else {
      FMBStatus = MB_ST_ERROR;
    }
  }
  if (FOnMBAttemptFailed)
    FOnMBAttemptFailed(*this, code, request);
  if (repeat)
    MBRequestRepeat();
}

void TCustomModbus::ResetAfterError() {
  if (MBStatus() == MB_ST_ERROR)
    MBReset();
}

// The worker thread's round. It reads the shared status under the lock, hands the
// repetition to the window thread and raises the final error itself, once.
bool TCustomModbus::WorkerRound() {
  bool failed = false;
  {
    std::lock_guard lock(FLock);
    failed = FMBStatus == MB_ST_BUSY && FMBErrorCode != MB_ERR_NONE && FMBErrorCode != MB_ERR_PORT;
  }
  if (failed) {
    try {
      if (!FRuntime.InvokeSync([this] { HandleFailedAttempt(); }))
        return false;
    } catch (...) {
      // The repetition met a port failure: the port's error event has closed the
      // connection and reported code 4; the worker goes on serving later requests.
    }
  }
  std::uint32_t code = MB_ERR_NONE;
  std::uint64_t request = 0;
  bool report = false;
  {
    std::lock_guard lock(FLock);
    report = FMBStatus == MB_ST_ERROR;
    code = FMBErrorCode;
    request = FMBRequestId;
  }
  if (!report)
    return true;
  try {
    RaiseError(code, request);
  } catch (...) {
    // An owner's handler that throws must not end the worker.
  }
  try {
    if (!FRuntime.InvokeSync([this] { ResetAfterError(); }))
      return false;
  } catch (...) {
  }
  return true;
}

} // namespace qor
