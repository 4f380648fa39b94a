// One serial port: opened by number with the settings of its properties, block writes
// and reads with coded errors, and a listener thread that hands received bytes to the
// window thread as they arrive.
#pragma once

#include "qeCOMProperties.h"
#include "runtime.h"
#include "serial_port.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

using TqeBuf = std::vector<std::uint8_t>;

// Error codes of the port; their messages are in qeRS232_lang.
inline constexpr std::uint32_t qeRS232_NOT_OPEN = 101;
inline constexpr std::uint32_t qeRS232_IS_OPEN = 102;
inline constexpr std::uint32_t qeRS232_ALREADY_OPEN = 103;
inline constexpr std::uint32_t qeRS232_ALREADY_CLOSED = 104;
inline constexpr std::uint32_t qeRS232_OPEN_ERROR = 200;
inline constexpr std::uint32_t qeRS232_PROPERTIES_ERROR = 201;
inline constexpr std::uint32_t qeRS232_NO_ERROR = 300;
inline constexpr std::uint32_t qeRS232_READ_ERROR = 304;
inline constexpr std::uint32_t qeRS232_WRITE_ERROR = 305;

// The message of a code as the port reports it (the Russian text), or in the
// language of langCode (0 English, 1 Russian). Empty for a code the port never uses.
std::string qeRS232Message(std::uint32_t code);
std::string qeRS232Message(std::uint32_t code, std::uint32_t langCode);
// A port message as a user reads it: without the "-qeRS232- " tag that marks the
// port's coded messages for programs.
std::string qeRS232UserText(std::string_view message);

// The outcome of the last operation that reported one. sysError and device are kept
// for callers that explain a failure to the user (errno, e.g. EACCES: join the
// dialout group); the port itself reports only msg and uin.
struct RqeLastError {
  std::string msg;
  std::uint32_t uin = 0;
  int sysError = 0;
  std::filesystem::path device;
};

class EqeRS232_Error : public std::runtime_error {
public:
  EqeRS232_Error(const std::string& msg, std::uint32_t code)
      : std::runtime_error(msg), fErrorCodeRS232(code) {}
  std::uint32_t ErrorCodeRS232() const { return fErrorCodeRS232; }

private:
  std::uint32_t fErrorCodeRS232;
};

class TqeRS232;
using TqeOnRSError =
    std::function<void(TqeRS232& Sender, const TqeBuf& aData, std::uint32_t aCount,
                       const std::string& aMSG, std::uint32_t aUIN, bool& aRaiseException)>;
using TqeOnRSReceived =
    std::function<void(TqeRS232& Sender, const TqeBuf& aData, std::uint32_t aCount)>;
using TqeOnRSSended = TqeOnRSReceived;
// Port number to device file; ResolveComPort by default.
using TqePortResolver = std::function<std::filesystem::path(std::int32_t portNum)>;

// The listener's poll interval: the longest a received byte waits before it is handed
// over. A device that can wait for input hands bytes over as soon as they arrive.
inline constexpr TMillis qeListenerPeriod{25};

// Names for the Boolean arguments of the port's operations, so that a call reads:
// Send(frame, qeNoSuccessEvent, qeManageErrors, qeErrorEvent).
// aDoSuccessEvent: raise OnRSReceived / OnRSSended after success.
inline constexpr bool qeSuccessEvent = true;
inline constexpr bool qeNoSuccessEvent = false;
// aManageErrorEvent: the error handler may stop the exception.
inline constexpr bool qeManageErrors = true;
inline constexpr bool qeNoErrorManagement = false;
// aDoErrorEvent: raise OnRSError.
inline constexpr bool qeErrorEvent = true;
inline constexpr bool qeNoErrorEvent = false;

class TqeRS232 {
public:
  // Every operation but the listener's own waiting runs on the runtime's window
  // thread. device: the operating system's port (the termios device unless a test
  // gives another).
  explicit TqeRS232(IRuntime& runtime, std::unique_ptr<ISerialPort> device = MakePosixSerialPort());
  ~TqeRS232();
  TqeRS232(const TqeRS232&) = delete;
  TqeRS232& operator=(const TqeRS232&) = delete;

  void Open(bool aManageErrorEvent, bool aDoErrorEvent);
  void Close(bool aManageErrorEvent, bool aDoErrorEvent);
  bool Purge(bool aTX_Abort, bool aRX_Abort, bool aTX_Clear, bool aRX_Clear);
  void Send(const TqeBuf& aData, bool aDoSuccessEvent, bool aManageErrorEvent, bool aDoErrorEvent);
  void Send(const std::string& aData, bool aDoSuccessEvent, bool aManageErrorEvent,
            bool aDoErrorEvent);
  void Receive(TqeBuf& aData, std::uint32_t aCount, std::uint32_t& aReadedCount,
               bool aDoSuccessEvent, bool aManageErrorEvent, bool aDoErrorEvent);
  void Receive(std::string& aData, std::uint32_t aCount, std::uint32_t& aReadedCount,
               bool aDoSuccessEvent, bool aManageErrorEvent, bool aDoErrorEvent);
  void SetDTRHi(bool aDTR);
  void SetRTSHi(bool aRTS);
  void StartListner();
  void StopListner();

  bool Active() const;
  // How long the bytes take on the line at the settings the port was last opened with
  // (start bit, data bits, parity bit, stop bits per byte).
  std::chrono::microseconds WireTime(std::size_t bytes) const;
  // The measured round trip of a network line (0 on a serial line).
  std::chrono::microseconds RoundTrip() const { return fhPort->RoundTrip(); }
  // The baud rate the port was last opened with (0: never opened).
  std::uint32_t OpenBaudRate() const { return FOpenLine.BaudRate; }
  // Only while the port is closed: EqeRS232_Error 102 otherwise, whatever else is set.
  TqeCOMProperties& Properties();
  RqeLastError LastRSError() const;
  // The language of the port's messages (0 English, 1 Russian), the program's.
  void SetLangCode(std::uint32_t code) { FLangCode.store(code); }
  // The errno with which the driver refused the RS-485 mode at the last opening (0:
  // it was not asked for, or taken), to say which of the port's settings failed.
  int RS485Error() const { return FRS485Error; }

  void SetOnRSError(TqeOnRSError h) { FOnRSError = std::move(h); }
  void SetOnRSReceived(TqeOnRSReceived h) { FOnRSReceived = std::move(h); }
  void SetOnRSSended(TqeOnRSSended h) { FOnRSSended = std::move(h); }

  // On (the default, which the program keeps): each poll, and so Receive and the
  // OnRSReceived handler, runs on the window thread. Off: on the listener thread, and
  // the owner must then not use the port from the window thread while it listens.
  bool UseSynchronizeReceive() const { return fUseSynchronizeReceive.load(); }
  void SetUseSynchronizeReceive(bool v) { fUseSynchronizeReceive.store(v); }

  void SetPortResolver(TqePortResolver resolver) { FResolver = std::move(resolver); }
  // Whether the listener is polling, and the message of the failure that last stopped
  // it ("Module COMPort: Thread Execute Error"; empty while none did).
  bool Listening() const;
  std::string ListenerError() const;

  // One listener poll: receives whatever waits in the input queue. The listener runs
  // it as soon as input arrives (at most 25 ms later; every 25 ms on a device that
  // cannot wait for input) while listening; tests may call it directly.
  void Poll();

private:
  bool ListenerStep();
  void SetLastError(std::uint32_t code, int sysError = 0);
  // Reports a failure; returns when the owner's handler stopped the exception (the
  // operation then ends quietly), else throws EqeRS232_Error.
  void DoError(const TqeBuf& aData, std::uint32_t aCount, std::uint32_t code,
               bool aManageErrorEvent, bool aDoErrorEvent, int sysError = 0);
  void SetActive(bool v);

  IRuntime& FRuntime;
  std::unique_ptr<ISerialPort> fhPort;
  TqeCOMProperties fCOMProp;
  TqePortResolver FResolver;
  std::filesystem::path FDevice;
  int FRS485Error = 0;
  TSerialLineSettings FOpenLine; // the settings of the last Open

  mutable std::mutex fCSPortActive;
  bool fPortActive = false;

  mutable std::mutex FLastErrorLock;
  std::atomic<std::uint32_t> FLangCode{1}; // set from the window thread, read by the listener
  RqeLastError FLastRSError;

  TqeOnRSError FOnRSError;
  TqeOnRSReceived FOnRSReceived;
  TqeOnRSSended FOnRSSended;

  std::atomic<bool> fUseSynchronizeReceive{true};

  // The listener's event: set while listening. A poll that fails stops the polling
  // of that listening session only; FListenSession tells sessions apart.
  mutable std::mutex FListenLock;
  std::condition_variable FListenCv; // wakes a listener that waits for listening
  bool FListenerQuit = false;
  bool FListening = false;
  std::uint64_t FListenSession = 0;
  std::string FListenerError;
  std::unique_ptr<IThreadHandle> fComListner;
};

} // namespace qor
