#include "qeRS232.h"

#include "com_names.h"
#include "qeRS232_lang.h"

#include <cerrno>
#include <string_view>

namespace qor {

std::string qeRS232Message(std::uint32_t code) {
  return qeRS232Message(code, 1);
}

std::string qeRS232Message(std::uint32_t code, std::uint32_t langCode) {
  const TLangTextRow* row = FindLangRow(qeRS232Lang(), "qeRS232_ERR_" + std::to_string(code));
  return row ? std::string(row->Text[LangColumn(langCode)]) : std::string{};
}

std::string qeRS232UserText(std::string_view message) {
  // The port's write and read failures name its own steps ("cannot write data" while a
  // read of the sensor sends its request): a user is told what the line did instead,
  // in the language the message came in.
  for (std::uint32_t code : {qeRS232_READ_ERROR, qeRS232_WRITE_ERROR})
    for (std::uint32_t lang : {0u, 1u})
      if (message == qeRS232Message(code, lang)) {
        const TLangTextRow* row =
            FindLangRow(qeRS232Lang(), "qeRS232_USER_" + std::to_string(code));
        return std::string(row->Text[LangColumn(lang)]);
      }
  constexpr std::string_view Tag = "-qeRS232- ";
  if (message.starts_with(Tag))
    message.remove_prefix(Tag.size());
  return std::string(message);
}

TqeRS232::TqeRS232(IRuntime& runtime, std::unique_ptr<ISerialPort> device)
    : FRuntime(runtime), fhPort(std::move(device)),
      FResolver([](std::int32_t n) { return ResolveComPort(n); }) {
  // The listener lives as long as the port object and polls only while listening. On
  // a device that can wait for input the step does its own waiting (up to the period),
  // so that bytes are handed over as they arrive.
  const TMillis period = fhPort->WaitsForInput() ? TMillis(0) : qeListenerPeriod;
  fComListner = FRuntime.StartThread("qeCOMListner", period, [this] { return ListenerStep(); });
}

TqeRS232::~TqeRS232() {
  {
    std::lock_guard lock(FListenLock);
    FListening = false;
    FListenerQuit = true;
  }
  FListenCv.notify_all();
  fComListner->Stop();
  if (Active()) {
    try {
      Close(qeNoErrorManagement, qeNoErrorEvent);
    } catch (...) {
      // Close fails only on a closed port; nothing is left to release then.
    }
  }
}

bool TqeRS232::Active() const {
  std::lock_guard lock(fCSPortActive);
  return fPortActive;
}

void TqeRS232::SetActive(bool v) {
  std::lock_guard lock(fCSPortActive);
  fPortActive = v;
}

std::chrono::microseconds TqeRS232::WireTime(std::size_t bytes) const {
  const TSerialLineSettings& l = FOpenLine;
  if (l.BaudRate == 0)
    return std::chrono::microseconds(0);
  // In half bits, for one and a half stop bits.
  const std::uint64_t stopHalves = l.StopBits == 1 ? 3 : (l.StopBits == 2 ? 4 : 2);
  const std::uint64_t halves =
      2 * (1 + std::uint64_t{l.ByteSize} + (l.Parity != 0 ? 1 : 0)) + stopHalves;
  const std::uint64_t us = (halves * bytes * 1000000 + 2 * l.BaudRate - 1) / (2 * l.BaudRate);
  return std::chrono::microseconds(static_cast<std::int64_t>(us));
}

TqeCOMProperties& TqeRS232::Properties() {
  if (Active())
    DoError({}, 0, qeRS232_IS_OPEN, qeNoErrorManagement, qeNoErrorEvent);
  return fCOMProp;
}

RqeLastError TqeRS232::LastRSError() const {
  std::lock_guard lock(FLastErrorLock);
  return FLastRSError;
}

void TqeRS232::SetLastError(std::uint32_t code, int sysError) {
  std::lock_guard lock(FLastErrorLock);
  FLastRSError = {qeRS232Message(code, FLangCode.load()), code, sysError, FDevice};
}

void TqeRS232::DoError(const TqeBuf& aData, std::uint32_t aCount, std::uint32_t code,
                       bool aManageErrorEvent, bool aDoErrorEvent, int sysError) {
  SetLastError(code, sysError);
  const std::string msg = qeRS232Message(code, FLangCode.load());
  bool raise = true;
  if (aDoErrorEvent && FOnRSError) {
    const TqeBuf copy = aData;
    FOnRSError(*this, copy, aCount, msg, code, raise);
  }
  if (!raise && aManageErrorEvent)
    return;
  throw EqeRS232_Error(msg, code);
}

void TqeRS232::Open(bool aManageErrorEvent, bool aDoErrorEvent) {
  if (Active())
    return DoError({}, 0, qeRS232_ALREADY_OPEN, aManageErrorEvent, aDoErrorEvent);
  FDevice = FResolver ? FResolver(fCOMProp.PortNum()) : std::filesystem::path();
  const int openError = FDevice.empty() ? ENOENT : fhPort->Open(FDevice);
  if (openError != 0)
    return DoError({}, 0, qeRS232_OPEN_ERROR, aManageErrorEvent, aDoErrorEvent, openError);

  // The low bytes of the size and codes are what the platform's record holds.
  TSerialLineSettings line;
  line.BaudRate = fCOMProp.BaudRate();
  line.ByteSize = static_cast<std::uint8_t>(fCOMProp.ByteSize() & 0xFF);
  line.Parity = static_cast<std::uint8_t>(fCOMProp.Parity() & 0xFF);
  line.StopBits = static_cast<std::uint8_t>(fCOMProp.StopBits() & 0xFF);
  line.DTRControl = fCOMProp.DTRControl();
  line.RTSControl = fCOMProp.RTSControl();
  if (!fhPort->ReadLineSettings() || !fhPort->ApplyLineSettings(line) ||
      !fhPort->ApplyTimeouts(fCOMProp.Timeouts())) {
    const int err = fhPort->LastError();
    fhPort->Close();
    return DoError({}, 0, qeRS232_PROPERTIES_ERROR, aManageErrorEvent, aDoErrorEvent, err);
  }
  FRS485Error = 0;
  if (fCOMProp.RS485().Enabled) {
    if (const int err = fhPort->ApplyRS485(fCOMProp.RS485()); err != 0) {
      FRS485Error = err;
      fhPort->Close();
      return DoError({}, 0, qeRS232_PROPERTIES_ERROR, aManageErrorEvent, aDoErrorEvent, err);
    }
  }
  FOpenLine = line;
  // A pty keeps what was written before we came; a reply must not meet old bytes.
  fhPort->Purge({});
  // A device without modem lines (a pty) is still a port. In RS-485 mode the driver
  // drives RTS itself.
  if (!fCOMProp.RS485().Enabled)
    fhPort->SetRTS(fCOMProp.RTS());
  fhPort->SetDTR(fCOMProp.DTR());
  SetLastError(qeRS232_NO_ERROR);
  SetActive(true);
}

void TqeRS232::Close(bool aManageErrorEvent, bool aDoErrorEvent) {
  if (!Active())
    return DoError({}, 0, qeRS232_ALREADY_CLOSED, aManageErrorEvent, aDoErrorEvent);
  StopListner();
  fhPort->Purge({});
  fhPort->Close();
  SetLastError(qeRS232_NO_ERROR);
  SetActive(false);
}

bool TqeRS232::Purge(bool aTX_Abort, bool aRX_Abort, bool aTX_Clear, bool aRX_Clear) {
  return fhPort->Purge(
      {.TxAbort = aTX_Abort, .RxAbort = aRX_Abort, .TxClear = aTX_Clear, .RxClear = aRX_Clear});
}

void TqeRS232::Send(const TqeBuf& aData, bool aDoSuccessEvent, bool aManageErrorEvent,
                    bool aDoErrorEvent) {
  if (!Active())
    return DoError(aData, 0, qeRS232_NOT_OPEN, aManageErrorEvent, aDoErrorEvent);
  const std::size_t written = fhPort->Write(aData.data(), aData.size());
  if (written < aData.size())
    return DoError(aData, static_cast<std::uint32_t>(written), qeRS232_WRITE_ERROR,
                   aManageErrorEvent, aDoErrorEvent, fhPort->LastError());
  if (aDoSuccessEvent) {
    SetLastError(qeRS232_NO_ERROR);
    if (FOnRSSended) {
      const TqeBuf copy = aData;
      FOnRSSended(*this, copy, static_cast<std::uint32_t>(copy.size()));
    }
  }
}

void TqeRS232::Send(const std::string& aData, bool aDoSuccessEvent, bool aManageErrorEvent,
                    bool aDoErrorEvent) {
  Send(TqeBuf(aData.begin(), aData.end()), aDoSuccessEvent, aManageErrorEvent, aDoErrorEvent);
}

void TqeRS232::Receive(TqeBuf& aData, std::uint32_t aCount, std::uint32_t& aReadedCount,
                       bool aDoSuccessEvent, bool aManageErrorEvent, bool aDoErrorEvent) {
  aReadedCount = 0;
  if (!Active())
    return DoError({}, 0, qeRS232_NOT_OPEN, aManageErrorEvent, aDoErrorEvent);
  aData.assign(aCount, 0);
  aReadedCount = static_cast<std::uint32_t>(fhPort->Read(aData.data(), aCount));
  if (aReadedCount < aCount) {
    const TqeBuf got(aData.begin(), aData.begin() + aReadedCount);
    return DoError(got, aReadedCount, qeRS232_READ_ERROR, aManageErrorEvent, aDoErrorEvent,
                   fhPort->LastError());
  }
  if (aDoSuccessEvent) {
    SetLastError(qeRS232_NO_ERROR);
    if (FOnRSReceived) {
      const TqeBuf copy = aData;
      FOnRSReceived(*this, copy, aCount);
    }
  }
}

void TqeRS232::Receive(std::string& aData, std::uint32_t aCount, std::uint32_t& aReadedCount,
                       bool aDoSuccessEvent, bool aManageErrorEvent, bool aDoErrorEvent) {
  TqeBuf bytes;
  Receive(bytes, aCount, aReadedCount, aDoSuccessEvent, aManageErrorEvent, aDoErrorEvent);
  aData.assign(bytes.begin(), bytes.begin() + aReadedCount);
}

void TqeRS232::SetDTRHi(bool aDTR) {
  fhPort->SetDTR(aDTR);
  fCOMProp.SetDTR(aDTR);
}

void TqeRS232::SetRTSHi(bool aRTS) {
  fhPort->SetRTS(aRTS);
  fCOMProp.SetRTS(aRTS);
}

void TqeRS232::StartListner() {
  if (!Active())
    return DoError({}, 0, qeRS232_NOT_OPEN, qeNoErrorManagement, qeErrorEvent);
  {
    std::lock_guard lock(FListenLock);
    FListening = true;
    ++FListenSession;
  }
  FListenCv.notify_all();
}

void TqeRS232::StopListner() {
  std::lock_guard lock(FListenLock);
  FListening = false;
}

bool TqeRS232::Listening() const {
  std::lock_guard lock(FListenLock);
  return FListening;
}

std::string TqeRS232::ListenerError() const {
  std::lock_guard lock(FListenLock);
  return FListenerError;
}

void TqeRS232::Poll() {
  if (!Active())
    return;
  // Asking also clears the device's error state; a device that cannot tell (pulled
  // adapter) has nothing to read, and the next write reports the failure.
  const std::int64_t waiting = fhPort->BytesWaiting();
  if (waiting <= 0)
    return;
  TqeBuf data;
  std::uint32_t got = 0;
  Receive(data, static_cast<std::uint32_t>(waiting), got, qeSuccessEvent, qeManageErrors,
          qeErrorEvent);
}

// The listener thread's round. The thread only waits and hands the poll over to the
// window thread; a poll that fails ends the polling of this listening session (the
// owner has been told through the port's error event) and never the process.
bool TqeRS232::ListenerStep() {
  const bool waits = fhPort->WaitsForInput();
  std::uint64_t session = 0;
  {
    std::unique_lock lock(FListenLock);
    if (!FListening) {
      if (waits)
        FListenCv.wait_for(lock, qeListenerPeriod, [this] { return FListening || FListenerQuit; });
      return true;
    }
    session = FListenSession;
  }
  if (waits && !fhPort->WaitForInput(qeListenerPeriod))
    return true;
  // Listening may have stopped while the listener waited: that session's poll is over.
  auto poll = [this, session] {
    {
      std::lock_guard lock(FListenLock);
      if (!FListening || FListenSession != session)
        return;
    }
    Poll();
  };
  try {
    if (fUseSynchronizeReceive.load()) {
      if (!FRuntime.InvokeSync(poll))
        return false; // the window thread is gone
    } else {
      poll();
    }
  } catch (...) {
    std::lock_guard lock(FListenLock);
    FListenerError = LangTableText(qeRS232Lang(), "qeRS232_LISTENER_ERROR", 0);
    // A new session started by the owner while the poll failed keeps polling.
    if (FListenSession == session)
      FListening = false;
  }
  return true;
}

} // namespace qor
