/*
 * Carries Modbus RTU traffic over TCP behind the ISerialPort seam. Port names are parsed into a
 * scheme, a host and a port; RTU frames are wrapped into MBAP frames and unwrapped again, and
 * TMBAPReader cuts the received stream into frames. TNetSerialPort holds one connection: Write
 * sends a request and reconnects when the socket was dropped, Pump drains the socket into Take,
 * which turns replies into RTU bytes in FOut, and Read and BytesWaiting serve the master from
 * FOut. TLinePort picks the serial device or the network port by the name given to Open and
 * forwards every call to it.
 */
#include "net_port.h"

#include "frame_crc.h"
#include "net_port_lang.h"
#include "net_socket.h"
#include "utf8_path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace qor {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

} // namespace

bool IsNetPortName(std::string_view text) {
  return text.starts_with(NetSchemeModbusTcp) || text.starts_with(NetSchemeRtuOverTcp);
}

std::optional<TNetPortName> ParseNetPortName(std::string_view text) {
  TNetPortName name;
  // Kind already defaults to ModbusTcp, so only the rtu+tcp branch has to set it.
  if (text.starts_with(NetSchemeModbusTcp)) {
    text.remove_prefix(NetSchemeModbusTcp.size());
  } else if (text.starts_with(NetSchemeRtuOverTcp)) {
    name.Kind = TNetKind::RtuOverTcp;
    text.remove_prefix(NetSchemeRtuOverTcp.size());
  } else {
    return std::nullopt;
  }
  std::string_view host, port;
  // A bracketed host, e.g. "[::1]:502": close is 4, the host is "::1" and the port is "502". A
  // missing ']', or anything but ':' right after it, is refused.
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The last colon splits host from port, and a host that still holds a colon is refused, so an
    // unbracketed IPv6 address such as "::1:502" fails.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
      return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos)
      return std::nullopt; // an IPv6 address goes in brackets
  }
  // At most five digits keep the accumulated number below 100000, so the uint32 cannot overflow;
  // "70000" passes here and is then refused by the 65535 limit.
  if (host.empty() || port.empty() || port.size() > 5)
    return std::nullopt;
  // Slash, space, '@' and control characters are refused here; any other host text is left to name
  // resolution.
  for (char c : host)
    if (c == '/' || c == ' ' || c == '@' || static_cast<unsigned char>(c) < 0x21)
      return std::nullopt;
  std::uint32_t number = 0;
  for (char c : port) {
    if (c < '0' || c > '9')
      return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (number == 0 || number > 65535)
    return std::nullopt;
  name.Host = std::string(host);
  name.Port = static_cast<std::uint16_t>(number);
  return name;
}

std::string NetPortNameText(const TNetPortName& name) {
  const bool v6 = name.Host.find(':') != std::string::npos;
  return std::string(name.Kind == TNetKind::ModbusTcp ? NetSchemeModbusTcp : NetSchemeRtuOverTcp) +
         (v6 ? "[" + name.Host + "]" : name.Host) + ":" + std::to_string(name.Port);
}

// The MBAP length counts the unit id and the PDU, i.e. the RTU frame without its two CRC bytes.
// For 01 03 00 10 00 02 plus CRC (8 bytes) the length is 6 and the ADU is 12 bytes. Under four
// bytes there is no room for address, function and CRC, so the result is empty.
TqeBuf MBAPFromRTU(std::span<const std::uint8_t> rtu, std::uint16_t transaction) {
  if (rtu.size() < 4)
    return {};
  const std::size_t length = rtu.size() - 2; // unit id and PDU
  TqeBuf adu;
  adu.reserve(6 + length);
  adu.push_back(static_cast<std::uint8_t>(transaction >> 8));
  adu.push_back(static_cast<std::uint8_t>(transaction & 0xFF));
  adu.push_back(0);
  adu.push_back(0);
  adu.push_back(static_cast<std::uint8_t>(length >> 8));
  adu.push_back(static_cast<std::uint8_t>(length & 0xFF));
  // The RTU address becomes the unit id; the CRC is not copied.
  adu.insert(adu.end(), rtu.begin(), rtu.end() - 2);
  return adu;
}

// A fresh CRC is computed so that the master's own CRC check passes on the bytes the gateway sent.
TqeBuf RTUFromMBAP(std::uint8_t unit, std::span<const std::uint8_t> pdu) {
  TqeBuf rtu;
  rtu.reserve(pdu.size() + 3);
  rtu.push_back(unit);
  rtu.insert(rtu.end(), pdu.begin(), pdu.end());
  AppendCrc16(rtu);
  return rtu;
}

// Once the stream is broken, incoming bytes are discarded until Clear.
void TMBAPReader::Add(std::span<const std::uint8_t> bytes) {
  if (!FBroken)
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
}

// All header fields are big-endian. The length counts the unit id plus the PDU, so one frame takes
// 6 + length bytes and its PDU starts at byte 7; length 6 gives a 12-byte frame with PDU bytes 7
// to 11.
std::optional<TMBAPFrame> TMBAPReader::Next() {
  if (FBroken || FBytes.size() < MBAPHeaderSize)
    return std::nullopt;
  const std::uint16_t protocol = static_cast<std::uint16_t>(FBytes[2] << 8 | FBytes[3]);
  const std::size_t length = static_cast<std::size_t>(FBytes[4] << 8 | FBytes[5]);
  // A length below 2 leaves no function byte. Since frame boundaries are then lost, the buffer is
  // emptied and nothing is returned until Clear.
  if (protocol != 0 || length < 2 || length > MBAPPduMax + 1) {
    FBroken = true;
    FBytes.clear();
    return std::nullopt;
  }
  if (FBytes.size() < 6 + length)
    return std::nullopt;
  TMBAPFrame f;
  f.Transaction = static_cast<std::uint16_t>(FBytes[0] << 8 | FBytes[1]);
  f.Unit = FBytes[6];
  f.Pdu.assign(FBytes.begin() + MBAPHeaderSize, FBytes.begin() + static_cast<long>(6 + length));
  // Only the frame just returned is removed; bytes of the next frame stay, so calling Next in a
  // loop yields every whole frame of a segment.
  FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<long>(6 + length));
  return f;
}

void TMBAPReader::Clear() {
  FBytes.clear();
  FBroken = false;
}

namespace {

// One network line. Everything but WaitForInput runs on the port owner's thread.
class TNetSerialPort final : public ISerialPort {
public:
  ~TNetSerialPort() override { Close(); }

  // Close comes first so that a reopen never keeps the old socket. The round trip is reset to 0 so
  // that the new connection's handshake gives its first measure.
  int Open(const std::filesystem::path& device) override {
    Close();
    const std::optional<TNetPortName> name = ParseNetPortName(PathToUtf8(device));
    if (!name)
      return FLastError = EINVAL;
    FName = *name;
    FRoundTrip.store(0);
    if (const int err = Connect(); err != 0)
      return FLastError = err;
    FOpen = true;
    return 0;
  }

  void Close() override {
    Drop();
    FOpen = false;
    FOut.clear();
    FPending.store(false);
  }

  bool IsOpen() const override { return FOpen; }

  // The gateway owns the serial side: its rate, framing and modem lines are its own.
  bool ReadLineSettings() override { return Check(); }
  bool ApplyLineSettings(const TSerialLineSettings&) override { return Check(); }
  bool ApplyTimeouts(const TqeTimeouts& timeouts) override {
    FTimeouts = timeouts;
    return Check();
  }
  // Pumping before clearing also discards bytes that already arrived, so they are not taken as the
  // reply to the next request.
  bool Purge(const TPurge& actions) override {
    if (!Check())
      return false;
    if (actions.RxClear) {
      Pump();
      FOut.clear();
      FPending.store(false);
    }
    return true;
  }
  // There are no modem lines to drive, so both report failure; ApplyRS485 accepts any mode.
  bool SetDTR(bool) override { return false; }
  bool SetRTS(bool) override { return false; }
  int ApplyRS485(const TRS485Mode&) override { return 0; }

  bool WaitsForInput() const override { return true; }
  // Runs on the listener's thread, so it touches only the atomics FPending and FSocket. Without a
  // socket it sleeps out the whole limit instead of returning at once, which keeps the listener
  // from spinning.
  bool WaitForInput(milliseconds limit) override {
    if (FPending.load())
      return true;
    const TNetSocket s = FSocket.load();
    if (s == NetNoSocket) {
      // Dropped: the next request connects again; nothing comes meanwhile.
      std::this_thread::sleep_for(limit);
      return false;
    }
    return NetWaitReadable(s, limit);
  }

  // Drains the socket first so the count includes bytes that have arrived but were not yet taken;
  // -1 on a closed port.
  std::int64_t BytesWaiting() override {
    if (!Check())
      return -1;
    Pump();
    return static_cast<std::int64_t>(FOut.size());
  }

  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    if (!Check())
      return 0;
    // The whole read has one limit: multiplier times count plus the constant, in milliseconds;
    // multiplier 2, constant 100 and 8 bytes give 116 ms.
    const TClock::time_point deadline =
        TClock::now() + milliseconds(static_cast<long long>(FTimeouts.ReadTotalTimeoutMultiplier) *
                                         static_cast<long long>(count) +
                                     FTimeouts.ReadTotalTimeoutConstant);
    std::size_t done = 0;
    // Each pass hands out what FOut holds, then waits for the socket and pumps. It ends when count
    // bytes are delivered, the connection is gone, or the deadline passes; a short count is
    // returned with LastError set.
    for (;;) {
      const std::size_t n = std::min(count - done, FOut.size());
      std::copy_n(FOut.begin(), n, data + done);
      FOut.erase(FOut.begin(), FOut.begin() + static_cast<long>(n));
      done += n;
      // Cleared once FOut is empty, so the listener is not woken for bytes already taken.
      FPending.store(!FOut.empty());
      if (done == count)
        break;
      const TNetSocket s = FSocket.load();
      if (s == NetNoSocket) {
        Fail(FDropError != 0 ? FDropError : ECONNRESET);
        break;
      }
      const TClock::time_point now = TClock::now();
      if (now >= deadline) {
        Fail(ETIMEDOUT);
        break;
      }
      // The wait's result is not needed: Pump and the deadline check on the next pass decide what
      // follows.
      NetWaitReadable(s, std::chrono::ceil<milliseconds>(deadline - now));
      Pump();
    }
    return done;
  }

  // The id is FTransaction + 1 and is committed only once the send succeeds, so Take matches
  // replies against the id actually sent (after 5 comes 6). The return is the RTU byte count, not
  // the MBAP size.
  std::size_t Write(const std::uint8_t* data, std::size_t count) override {
    if (!Check() || count == 0)
      return 0;
    TqeBuf payload;
    if (FName.Kind == TNetKind::ModbusTcp) {
      payload = MBAPFromRTU({data, count}, static_cast<std::uint16_t>(FTransaction + 1));
      if (payload.empty()) {
        Fail(EINVAL);
        return 0;
      }
    } else {
      payload.assign(data, data + count);
    }
    // A close the gateway made while the line was quiet shows now, before the request
    // goes into a connection that is gone.
    Pump();
    // Two attempts: a send that hits a reset or closed connection drops it, and the second pass
    // reconnects and sends again. Any other error, or a failed reconnect, returns 0 with LastError
    // set.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (FSocket.load() == NetNoSocket) {
        if (const int err = Connect(); err != 0) {
          Fail(err);
          return 0;
        }
      }
      const int err = SendAll(payload);
      if (err == 0) {
        ++FTransaction;
        // These arm Take: the first bytes back give a round-trip sample, and the reply with this
        // id goes into FOut.
        FAwaiting = true;
        FSentAt = TClock::now();
        return count;
      }
      Drop(err);
      // A connection reset under the request is made again once; a slow one is not.
      if (err != ECONNRESET && err != EPIPE) {
        Fail(err);
        return 0;
      }
      Fail(err);
    }
    return 0;
  }

  int LastError() const override { return FLastError; }

  microseconds RoundTrip() const override { return microseconds(FRoundTrip.load()); }

private:
  // Every call on a closed port fails with EBADF.
  bool Check() {
    if (FOpen)
      return true;
    Fail(EBADF);
    return false;
  }
  void Fail(int err) { FLastError = err; }

  // The round trip is measured over the whole NetConnect, so it spans name resolution and the
  // handshake.
  int Connect() {
    TNetSocket s = NetNoSocket;
    const TClock::time_point start = TClock::now();
    if (const int err = NetConnect(FName.Host, FName.Port, NetConnectTimeout, s); err != 0)
      return err;
    // The handshake is one round trip: the first measure of the line, until replies
    // give better ones.
    if (FRoundTrip.load() == 0)
      FRoundTrip.store(std::max<std::int64_t>(
          1, std::chrono::duration_cast<microseconds>(TClock::now() - start).count()));
    // A new connection clears the reader and the waiting state so that nothing from the old one
    // can match; the socket is published last.
    FReader.Clear();
    FAwaiting = false;
    FSentAt.reset();
    FDropError = 0;
    FSocket.store(s);
    return 0;
  }

  // Exchange hands the socket to exactly one caller, so it is closed once. FDropError is set only
  // when there was a socket, so a later Drop on an already dropped line keeps the first cause for
  // Read.
  void Drop(int err = 0) {
    const TNetSocket s = FSocket.exchange(NetNoSocket);
    NetClose(s);
    FReader.Clear();
    FAwaiting = false;
    FSentAt.reset();
    if (s != NetNoSocket)
      FDropError = err;
  }

  // The write limit is the multiplier times the size plus the constant, but never under
  // NetConnectTimeout: zero timeouts still give 3000 ms. A send of 0 bytes means the socket is
  // full, and the loop waits until it can be written.
  int SendAll(const TqeBuf& bytes) {
    const TNetSocket s = FSocket.load();
    const milliseconds limit(
        std::max<long long>(static_cast<long long>(FTimeouts.WriteTotalTimeoutMultiplier) *
                                    static_cast<long long>(bytes.size()) +
                                FTimeouts.WriteTotalTimeoutConstant,
                            NetConnectTimeout.count()));
    const TClock::time_point deadline = TClock::now() + limit;
    std::size_t done = 0;
    while (done < bytes.size()) {
      int err = 0;
      const std::ptrdiff_t n = NetSend(s, bytes.data() + done, bytes.size() - done, err);
      if (n < 0)
        return err;
      done += static_cast<std::size_t>(n);
      if (done == bytes.size())
        break;
      const TClock::time_point now = TClock::now();
      if (now >= deadline)
        return ETIMEDOUT;
      NetWaitWritable(s, std::chrono::ceil<milliseconds>(deadline - now));
    }
    return 0;
  }

  // Takes what the connection holds, without waiting; a connection that ended or
  // broke is dropped (the next request makes it again).
  void Pump() {
    // Reads 2048-byte chunks until nothing is queued. FSocket is loaded again on every pass
    // because Take may drop the connection (EPROTO); the peer's close arrives as an error and
    // drops it as well.
    std::uint8_t buf[2048];
    for (;;) {
      const TNetSocket s = FSocket.load();
      if (s == NetNoSocket)
        return;
      int err = 0;
      const std::ptrdiff_t n = NetReceive(s, buf, sizeof buf, err);
      if (n == 0)
        return;
      if (n < 0) {
        Drop(err);
        return;
      }
      Take({buf, static_cast<std::size_t>(n)});
    }
  }

  // Only the first bytes after a request give a sample; FSentAt is cleared so the rest of the
  // reply does not count.
  void Take(std::span<const std::uint8_t> bytes) {
    if (FSentAt) {
      // From a request to the first byte back: the network's round trip and the
      // device's own time, smoothed as TCP smooths it.
      const std::int64_t sample =
          std::chrono::duration_cast<microseconds>(TClock::now() - *FSentAt).count();
      // Each sample moves the estimate an eighth of the way: from 8000 µs, a 16000 µs sample gives
      // (56000 + 16000) / 8 = 9000 µs.
      FRoundTrip.store((7 * FRoundTrip.load() + sample) / 8);
      FSentAt.reset();
    }
    // A transparent server's bytes pass on as they come; the master finds the frame boundaries
    // itself.
    if (FName.Kind == TNetKind::RtuOverTcp) {
      FOut.insert(FOut.end(), bytes.begin(), bytes.end());
    } else {
      FReader.Add(bytes);
      // Clearing FAwaiting on the first match makes a doubled copy of the same reply be skipped
      // too.
      while (std::optional<TMBAPFrame> f = FReader.Next()) {
        // A reply to an earlier request (late, or doubled) answers nothing now.
        if (!FAwaiting || f->Transaction != FTransaction)
          continue;
        FAwaiting = false;
        const TqeBuf rtu = RTUFromMBAP(f->Unit, f->Pdu);
        FOut.insert(FOut.end(), rtu.begin(), rtu.end());
      }
      // A stream out of step cannot be resynchronised, so the connection is dropped and the next
      // Write connects again with a clean reader.
      if (FReader.Broken())
        Drop(EPROTO);
    }
    FPending.store(!FOut.empty());
  }

  TNetPortName FName;
  bool FOpen = false;
  std::atomic<TNetSocket> FSocket{NetNoSocket}; // read by the listener while it waits
  std::atomic<bool> FPending{false};            // bytes wait in FOut
  // The cause of the last drop, reported by Read when it finds no socket.
  int FDropError = 0;
  TqeTimeouts FTimeouts;
  int FLastError = 0;
  std::vector<std::uint8_t> FOut; // RTU bytes for the master
  TMBAPReader FReader;
  std::uint16_t FTransaction = 0; // of the last request sent
  bool FAwaiting = false;         // its reply has not come yet
  // Set by a successful send and cleared by the first bytes back or by a reconnect or drop.
  std::optional<TClock::time_point> FSentAt;
  std::atomic<std::int64_t> FRoundTrip{0}; // microseconds
};

// The port the programs open: the serial device, or the network line for a network name.
class TLinePort final : public ISerialPort {
public:
  // Both ports are made up front; FActive starts at the serial one, which is valid because FSerial
  // is declared before it.
  TLinePort() : FSerial(MakeSerialDevicePort()), FNet(MakeNetSerialPort()) {}

  // Whichever port is active is closed, even when the new name is of the other kind, and the
  // switch happens before Open, so LastError reads the port that just tried.
  int Open(const std::filesystem::path& device) override {
    FActive.load()->Close();
    ISerialPort* port = IsNetPortName(PathToUtf8(device)) ? FNet.get() : FSerial.get();
    FActive.store(port);
    return port->Open(device);
  }
  void Close() override { Active().Close(); }
  bool IsOpen() const override { return FActive.load()->IsOpen(); }
  bool ReadLineSettings() override { return Active().ReadLineSettings(); }
  bool ApplyLineSettings(const TSerialLineSettings& s) override {
    return Active().ApplyLineSettings(s);
  }
  bool ApplyTimeouts(const TqeTimeouts& t) override { return Active().ApplyTimeouts(t); }
  bool Purge(const TPurge& actions) override { return Active().Purge(actions); }
  bool SetDTR(bool high) override { return Active().SetDTR(high); }
  bool SetRTS(bool high) override { return Active().SetRTS(high); }
  int ApplyRS485(const TRS485Mode& mode) override { return Active().ApplyRS485(mode); }
  // Asked once by the port object before any device is opened: both kinds wait.
  bool WaitsForInput() const override { return FSerial->WaitsForInput(); }
  bool WaitForInput(milliseconds limit) override { return Active().WaitForInput(limit); }
  std::int64_t BytesWaiting() override { return Active().BytesWaiting(); }
  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    return Active().Read(data, count);
  }
  std::size_t Write(const std::uint8_t* data, std::size_t count) override {
    return Active().Write(data, count);
  }
  int LastError() const override { return FActive.load()->LastError(); }
  microseconds RoundTrip() const override { return FActive.load()->RoundTrip(); }

private:
  ISerialPort& Active() { return *FActive.load(); }

  std::unique_ptr<ISerialPort> FSerial;
  std::unique_ptr<ISerialPort> FNet;
  // Atomic so that a call from another thread, such as WaitForInput, always reads a whole pointer
  // while Open switches ports.
  std::atomic<ISerialPort*> FActive{FSerial.get()};
};

} // namespace

std::unique_ptr<ISerialPort> MakeNetSerialPort() {
  return std::make_unique<TNetSerialPort>();
}

// Serial devices and network names both go through one TLinePort.
std::unique_ptr<ISerialPort> MakePosixSerialPort() {
  return std::make_unique<TLinePort>();
}

// Maps an errno to a text id; %2 is the connect limit in whole seconds, 3000 / 1000 = 3. Any other
// error gives an empty string so that PortErrorText falls back.
std::string NetErrorText(int error, std::string_view portName, std::uint32_t langCode) {
  const char* id = nullptr;
  switch (error) {
  case ECONNREFUSED:
    id = "NET_ERR_REFUSED";
    break;
  case EHOSTUNREACH:
  case ENETUNREACH:
    id = "NET_ERR_UNREACHABLE";
    break;
  case ECONNRESET:
  case EPIPE:
  case ECONNABORTED:
    id = "NET_ERR_RESET";
    break;
  case ETIMEDOUT:
    id = "NET_ERR_TIMEOUT";
    break;
  case EADDRNOTAVAIL:
    id = "NET_ERR_HOST";
    break;
  case EINVAL:
    id = "NET_ERR_NAME";
    break;
  case EPROTO:
    id = "NET_ERR_PROTOCOL";
    break;
  default:
    return {};
  }
  return FormatLangText(LangTableText(NetPortLang(), id, langCode),
                        {std::string(portName), std::to_string(NetConnectTimeout.count() / 1000)});
}

// A serial port, or a network error with no text of its own, gets the system's message.
std::string PortErrorText(int error, std::string_view portName, std::uint32_t langCode) {
  if (IsNetPortName(portName))
    if (std::string text = NetErrorText(error, portName, langCode); !text.empty())
      return text;
  return std::strerror(error);
}

} // namespace qor
