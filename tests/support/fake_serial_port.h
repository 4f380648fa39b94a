// An in-memory serial device for tests: feed the bytes a device would send, read
// what was written, script replies, inject every kind of failure.
#pragma once

#include "serial_port.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qor::test {

using TBytes = std::vector<std::uint8_t>;

// What the fake device saw and what it will do; the test keeps it while the port
// object owns the device.
struct TFakeSerialState {
  bool Open = false;
  std::filesystem::path Device;
  TSerialLineSettings Line;
  std::vector<std::uint32_t> Rates; // every baud rate the line was set to, in order
  TqeTimeouts Timeouts;
  int PurgeCount = 0;
  bool DTR = false;
  bool RTS = false;
  std::vector<char> ModemLog; // 'D'/'d', 'R'/'r' for each line driven high/low
  TBytes Written;
  std::deque<std::uint8_t> Input;

  // Failures to inject.
  int OpenError = 0;
  bool FailReadSettings = false;
  bool FailApplyLine = false;
  bool FailApplyTimeouts = false;
  bool NoModemLines = false;
  bool FailBytesWaiting = false;
  // Bytes the next writes accept, all when empty; then fails.
  std::optional<std::size_t> WriteLimit;
  // The next read delivers this many bytes fewer than asked.
  std::size_t ReadShortBy = 0;
  int LastError = 0;

  // Called after every complete write with the bytes written: a scripted device.
  std::function<void(const TBytes&)> OnWrite;

  void Feed(const TBytes& bytes) { Input.insert(Input.end(), bytes.begin(), bytes.end()); }
  TBytes TakeWritten() {
    TBytes w;
    w.swap(Written);
    return w;
  }
};

class TFakeSerialPort final : public ISerialPort {
public:
  explicit TFakeSerialPort(std::shared_ptr<TFakeSerialState> state) : S(std::move(state)) {}

  int Open(const std::filesystem::path& device) override {
    S->Device = device;
    if (S->OpenError != 0)
      return S->LastError = S->OpenError;
    S->Open = true;
    return 0;
  }
  void Close() override { S->Open = false; }
  bool IsOpen() const override { return S->Open; }
  bool ReadLineSettings() override { return Result(!S->FailReadSettings, EIO); }
  bool ApplyLineSettings(const TSerialLineSettings& settings) override {
    if (S->FailApplyLine)
      return Result(false, EINVAL);
    S->Line = settings;
    S->Rates.push_back(settings.BaudRate);
    return true;
  }
  bool ApplyTimeouts(const TqeTimeouts& timeouts) override {
    if (S->FailApplyTimeouts)
      return Result(false, EINVAL);
    S->Timeouts = timeouts;
    return true;
  }
  bool Purge(const TPurge& actions) override {
    ++S->PurgeCount;
    if (actions.RxClear)
      S->Input.clear();
    return S->Open;
  }
  bool SetDTR(bool high) override {
    if (S->NoModemLines)
      return Result(false, ENOTTY);
    S->DTR = high;
    S->ModemLog.push_back(high ? 'D' : 'd');
    return true;
  }
  bool SetRTS(bool high) override {
    if (S->NoModemLines)
      return Result(false, ENOTTY);
    S->RTS = high;
    S->ModemLog.push_back(high ? 'R' : 'r');
    return true;
  }
  std::int64_t BytesWaiting() override {
    if (S->FailBytesWaiting) {
      S->LastError = EIO;
      return -1;
    }
    return static_cast<std::int64_t>(S->Input.size());
  }
  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    std::size_t n = std::min(count, S->Input.size());
    n -= std::min(n, S->ReadShortBy);
    S->ReadShortBy = 0;
    std::copy_n(S->Input.begin(), n, data);
    S->Input.erase(S->Input.begin(), S->Input.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < count)
      S->LastError = ETIMEDOUT;
    return n;
  }
  std::size_t Write(const std::uint8_t* data, std::size_t count) override {
    std::size_t n = count;
    if (S->WriteLimit) {
      n = std::min(n, *S->WriteLimit);
      *S->WriteLimit -= n;
    }
    S->Written.insert(S->Written.end(), data, data + n);
    if (n < count) {
      S->LastError = EIO;
      return n;
    }
    if (S->OnWrite)
      S->OnWrite(TBytes(data, data + n));
    return n;
  }
  int LastError() const override { return S->LastError; }

private:
  bool Result(bool ok, int err) {
    if (!ok)
      S->LastError = err;
    return ok;
  }
  std::shared_ptr<TFakeSerialState> S;
};

} // namespace qor::test
