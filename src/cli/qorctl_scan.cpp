/*
 * Turns the scan options into the ordered rates and addresses to probe, times each probe from the
 * line rate, and sorts out the bytes that come back as a data reply, an exception, noise or
 * nothing yet. TScanner sends one Modbus read of holding registers at a time over an ISerialPort
 * and waits for its reply; ProbeAddress builds on Read to tell whether an address answers and to
 * read its identification blocks. RunScan checks every option before any port is opened, then
 * gives each port its own TScanner, on its own thread when there are several. The threads share
 * the hit list, the totals, the first-found flag and the output streams, all behind one mutex.
 */
#include "qorctl_scan.h"

#include "Modbus.h"
#include "ROM.h"
#include "frame_crc.h"
#include "net_port.h"
#include "qorctl.h"
#include "qorctl_device.h"
#include "qorctl_lang.h"
#include "qorctl_output.h"
#include "qorctl_signal.h"
#include "utf8_path.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qor::cli {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::microseconds;

// ---- Plain functions ----

std::optional<std::vector<std::uint32_t>> ParseScanRates(std::string_view text) {
  // "all" must be the whole text; any other text is read as a comma list, so "all,9600" fails on
  // its first item.
  if (text == "all")
    return std::vector<std::uint32_t>(UtilBaudRates.begin(), UtilBaudRates.end());
  std::vector<std::uint32_t> rates;
  // Each pass takes the text up to the next comma. For example, "9600,19200" gives 9600, drops
  // "9600," and then returns with 19200 once no comma is left. Duplicates are kept here;
  // ScanRateOrder drops them.
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    std::int64_t v = 0;
    if (!ParseWholeNumber(item, v) || v < ScanBaudMin || v > ScanBaudMax)
      return std::nullopt;
    rates.push_back(static_cast<std::uint32_t>(v));
    if (comma == std::string_view::npos)
      return rates;
    text.remove_prefix(comma + 1);
  }
}

std::optional<std::vector<std::uint8_t>> ParseScanAddrs(std::string_view text) {
  std::vector<std::uint8_t> addrs;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // A dash after the first character separates the two ends (a leading one is a sign).
    const std::size_t dash = item.find('-', 1);
    std::int64_t from = 0, to = 0;
    if (dash == std::string_view::npos) {
      if (!ParseWholeNumber(item, from))
        return std::nullopt;
      to = from;
    } else if (!ParseWholeNumber(item.substr(0, dash), from) ||
               !ParseWholeNumber(item.substr(dash + 1), to)) {
      return std::nullopt;
    }
    // Passing this check means every address lies in 1..247, so the cast to uint8_t below cannot
    // wrap.
    if (from < ScanAddrFirst || to > ScanAddrMax || from > to)
      return std::nullopt;
    for (std::int64_t a = from; a <= to; ++a)
      addrs.push_back(static_cast<std::uint8_t>(a));
    if (comma == std::string_view::npos)
      break;
    text.remove_prefix(comma + 1);
  }
  // Items may overlap, as in "5,3-6": sorting and removing duplicates gives 3, 4, 5, 6.
  std::sort(addrs.begin(), addrs.end());
  addrs.erase(std::unique(addrs.begin(), addrs.end()), addrs.end());
  return addrs;
}

std::string ScanAddrText(std::span<const std::uint8_t> addrs) {
  std::vector<std::uint8_t> sorted(addrs.begin(), addrs.end());
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  // i starts a run and j moves on while each next address is one more. For example, {5, 37, 100,
  // 101, 102} gives "5, 37, 100-102". The +1 is done in int, so 255 does not wrap to 0.
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
      ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(sorted[i]);
    if (j > i)
      text += "-" + std::to_string(sorted[j]);
    i = j + 1;
  }
  return text;
}

std::vector<std::uint32_t> ScanRateOrder(std::span<const std::uint32_t> rates,
                                         std::uint32_t stored) {
  std::vector<std::uint32_t> order;
  auto add = [&](std::uint32_t r) {
    if (std::find(order.begin(), order.end(), r) == order.end())
      order.push_back(r);
  };
  // The stored rate counts only if it is in the list asked for. For example, rates {1200, 9600,
  // 19200, 115200} with stored 9600 give 9600, 19200, 115200, 1200.
  for (std::uint32_t likely : {stored, ScanUsualBaud})
    if (std::find(rates.begin(), rates.end(), likely) != rates.end())
      add(likely);
  std::vector<std::uint32_t> rest(rates.begin(), rates.end());
  std::stable_sort(rest.begin(), rest.end(), std::greater<>());
  for (std::uint32_t r : rest)
    add(r);
  return order;
}

std::vector<std::uint8_t> ScanAddrOrder(std::span<const std::uint8_t> addrs, std::uint8_t stored) {
  std::vector<std::uint8_t> order;
  std::vector<std::uint8_t> sorted(addrs.begin(), addrs.end());
  std::sort(sorted.begin(), sorted.end());
  auto add = [&](std::uint8_t a) {
    if (std::find(order.begin(), order.end(), a) == order.end())
      order.push_back(a);
  };
  // binary_search relies on sorted. For example, stored 17 with addresses 1..20 gives 17, 1,
  // 2..16, 18..20.
  for (std::uint8_t likely : {stored, ScanUsualAddr})
    if (std::binary_search(sorted.begin(), sorted.end(), likely))
      add(likely);
  for (std::uint8_t a : sorted)
    add(a);
  return order;
}

microseconds ScanWireTime(std::size_t bytes, std::uint32_t baud) {
  if (baud == 0)
    return microseconds(0);
  // Ten bits a byte means a start bit, eight data bits and one stop bit. The bit count is 64-bit,
  // so bits times a million cannot overflow.
  const std::uint64_t bits = 10u * std::uint64_t{bytes};
  // Adding baud - 1 before the division rounds up. For example, 8 bytes at 9600 is 80 bits, and
  // 80,000,000 / 9600 = 8333.3, which gives 8334 µs.
  return microseconds(static_cast<std::int64_t>((bits * 1000000 + baud - 1) / baud));
}

TMillis ScanReplyTimeout(std::uint32_t baud, std::uint16_t registers) {
  const microseconds wire = ScanWireTime(ScanRequestBytes + ScanReplyBytes(registers), baud);
  // For example, a one-register probe at 19200 is 8 + 7 = 15 bytes, or 150 bits. That takes 7813
  // µs, which becomes 8 ms before MBDeviceTurnaround is added.
  return std::chrono::ceil<TMillis>(wire) + MBDeviceTurnaround;
}

microseconds ScanFrameGap(std::uint32_t baud) {
  // 3.5 characters of 10 bits: 35 bits.
  const microseconds gap =
      baud == 0 ? microseconds(0)
                : microseconds(static_cast<std::int64_t>((35ull * 1000000 + baud - 1) / baud));
  // At 9600, 35,000,000 / 9600 gives 3646 µs. At 19200 it gives 1823 µs, which the 2 ms floor
  // raises to 2000; the floor decides at every rate from 17500 up.
  return std::max(gap, microseconds(2000));
}

namespace {

// The Modbus function code for reading holding registers. An exception reply sets the 0x80 bit on
// it.
constexpr std::uint8_t FnReadHolding = 3;
constexpr std::uint8_t ExceptionBit = 0x80;

// The reply that starts at the front of the bytes.
TScanReplyCheck CheckAt(std::span<const std::uint8_t> b, std::uint8_t addr,
                        std::uint16_t registers) {
  // The default result is Incomplete, returned whenever the bytes are a correct start that is too
  // short to judge.
  TScanReplyCheck c;
  if (b.size() < 2)
    return c; // incomplete
  if (b[0] != addr) {
    c.Kind = TScanReply::Garbled;
    return c;
  }
  // An exception reply is five bytes: address, function code with 0x80, exception code and two CRC
  // bytes.
  if (b[1] == (FnReadHolding | ExceptionBit)) {
    if (b.size() < 5)
      return c;
    if (HasValidCrc16(b.first(5))) {
      c.Kind = TScanReply::Exception;
      c.Exception = b[2];
    } else {
      c.Kind = TScanReply::Garbled;
    }
    return c;
  }
  const std::size_t length = ScanReplyBytes(registers);
  // A data reply is the address, the function code, a byte count of 2 × registers, the data and
  // two CRC bytes. A different code or count means the bytes are not a reply to this read.
  if (b[1] != FnReadHolding || b[2] != 2 * registers) {
    c.Kind = TScanReply::Garbled;
    return c;
  }
  if (b.size() < length)
    return c;
  if (!HasValidCrc16(b.first(length))) {
    c.Kind = TScanReply::Garbled;
    return c;
  }
  c.Kind = TScanReply::Data;
  // Keeps only the register bytes: the three header bytes and the two CRC bytes are left out.
  c.Data.assign(b.begin() + 3, b.begin() + static_cast<std::ptrdiff_t>(length) - 2);
  return c;
}

} // namespace

// Only offsets that hold the address byte are tried, and the first whole data or exception reply
// wins. If some offset could still grow into a reply, the result is Incomplete. For example,
// {0x00, addr, 0x03} is Incomplete, waiting on the byte count. Bytes with no whole or partial
// reply are Garbled, and empty input is Incomplete.
TScanReplyCheck CheckScanReply(std::span<const std::uint8_t> bytes, std::uint8_t addr,
                               std::uint16_t registers) {
  if (bytes.empty())
    return {};
  bool maybeLater = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != addr)
      continue;
    TScanReplyCheck c = CheckAt(bytes.subspan(i), addr, registers);
    if (c.Kind == TScanReply::Data || c.Kind == TScanReply::Exception)
      return c;
    if (c.Kind == TScanReply::Incomplete)
      maybeLater = true;
  }
  TScanReplyCheck c;
  c.Kind = maybeLater ? TScanReply::Incomplete : TScanReply::Garbled;
  return c;
}

// Compares the start of Config_ID with ROM_ID_BYTES, so Config_ID must hold at least that many
// bytes.
bool ScanIsQorSensor(const T_RAM_Control& c) {
  return std::equal(ROM_ID_BYTES.begin(), ROM_ID_BYTES.end(), c.Config_ID.begin());
}

// The checks run in a set order: exception, garbled, unidentified, a foreign ID, and only then a
// sensor with serial, firmware and layout.
std::string ScanHitText(const TScanHit& hit, const TLangModule& lang) {
  auto t = [&](const char* id, std::initializer_list<std::string> values) {
    return FormatLangText(lang.GetStr(id), values);
  };
  const std::string where = t("QC_TARGET", {hit.PortName, PathToUtf8(hit.Device),
                                            std::to_string(hit.Baud), std::to_string(hit.Addr)});
  if (hit.Answer == TScanAnswer::Exception)
    return t("QC_SCAN_EXCEPTION", {where, std::to_string(hit.Exception)});
  if (hit.Answer == TScanAnswer::Garbled)
    return t("QC_SCAN_GARBLED", {where});
  if (!hit.Identified)
    return t("QC_SCAN_NO_ID", {where});
  if (!ScanIsQorSensor(hit.Control))
    return t("QC_SCAN_FOREIGN", {where, IdBytesText(hit.Control.Config_ID)});
  // An empty serial number is shown as "-".
  const std::string sn = SerialNumberText(hit.Ext);
  return t("QC_SCAN_SENSOR", {where, sn.empty() ? "-" : sn, FirmwareText(hit.Control),
                              ROMVerToStr(hit.Control.Config_ID[3], hit.Control.Config_ID[4])});
}

std::string ScanHitsJson(const std::vector<TScanHit>& hits) {
  if (hits.empty())
    return "[]\n";
  std::string text = "[\n";
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const TScanHit& h = hits[i];
    // The identification fields are filled only for a sensor whose blocks were read; every other
    // answer gets empty strings there. A device whose blocks were read but whose ID differs is
    // reported as "other".
    const bool id = h.Answer == TScanAnswer::Sensor && h.Identified;
    const char* answer = h.Answer == TScanAnswer::Exception ? "exception"
                         : h.Answer == TScanAnswer::Garbled ? "garbled"
                         : !h.Identified                    ? "unidentified"
                         : ScanIsQorSensor(h.Control)       ? "sensor"
                                                            : "other";
    text += "  {\"port\": " + JsonString(h.PortName) +
            ", \"device\": " + JsonString(PathToUtf8(h.Device)) +
            ", \"baud\": " + std::to_string(h.Baud) + ", \"address\": " + std::to_string(h.Addr) +
            ", \"answer\": " + JsonString(answer) +
            ", \"serial_number\": " + JsonString(id ? SerialNumberText(h.Ext) : "") +
            ", \"firmware\": " + JsonString(id ? FirmwareText(h.Control) : "") +
            ", \"main_id\": " + JsonString(id ? IdBytesText(h.Control.Main_ID) : "") +
            ", \"config_id\": " + JsonString(id ? IdBytesText(h.Control.Config_ID) : "") +
            ", \"layout\": " +
            JsonString(id ? ROMVerToStr(h.Control.Config_ID[3], h.Control.Config_ID[4]) : "") +
            ", \"exception\": " + std::to_string(h.Exception) + "}" +
            (i + 1 < hits.size() ? ",\n" : "\n");
  }
  return text + "]\n";
}

// ---- The scanner ----

TScanner::TScanner(ISerialPort& port, std::function<bool()> stop)
    : FPort(port), FStop(std::move(stop)) {}

// If any setup step fails after the device opened, it is closed again. The error is LastError, or
// EIO when that is 0.
int TScanner::Open(const fs::path& device) {
  if (const int e = FPort.Open(device); e != 0)
    return e;
  // Clears a failure left over from an earlier device, so PortError refers only to this one.
  FPortError = 0;
  const TqeCOMProperties props;
  // The first rate is FBaud: ScanUsualBaud until a later SetRate succeeds.
  if (!FPort.ReadLineSettings() || !FPort.ApplyTimeouts(props.Timeouts()) || !SetRate(FBaud)) {
    const int e = FPort.LastError();
    FPort.Close();
    return e != 0 ? e : EIO;
  }
  // The modem lines as the utility's port drives them (an RS-485 adapter may switch its
  // direction with them); a device without them (a pty) is still a port.
  FPort.SetRTS(props.RTS());
  FPort.SetDTR(props.DTR());
  return 0;
}

void TScanner::Close() {
  FPort.Close();
}

// The low byte of each TqeCOMProperties value becomes the byte-sized line field.
bool TScanner::SetRate(std::uint32_t baud) {
  // 8N1 and the modem-line control of the utility's port, at this rate.
  const TqeCOMProperties props;
  TSerialLineSettings line;
  line.BaudRate = baud;
  line.ByteSize = static_cast<std::uint8_t>(props.ByteSize() & 0xFF);
  line.Parity = static_cast<std::uint8_t>(props.Parity() & 0xFF);
  line.StopBits = static_cast<std::uint8_t>(props.StopBits() & 0xFF);
  line.DTRControl = props.DTRControl();
  line.RTSControl = props.RTSControl();
  if (!FPort.ApplyLineSettings(line))
    return false;
  // FBaud changes only once the device accepted the rate, so Rate() stays the line's real rate.
  FBaud = baud;
  // No gap is owed at the new rate, because the purge below drops what came in at the old one.
  FGapDue = false;
  // What came in at the old rate means nothing at the new one.
  FPort.Purge({});
  return true;
}

TScanReplyCheck TScanner::Read(std::uint8_t addr, std::uint16_t reg, std::uint16_t count) {
  const TqeBuf frame = MBFrameRegRead(addr, reg, count);
  // A device that cannot wait is read once, with no sleep and no wait loop.
  const bool waits = FPort.WaitsForInput();
  // The frame gap is kept only after the line carried an answer or an echo, because FGapDue is set
  // only then.
  if (FGapDue && waits)
    std::this_thread::sleep_for(ScanFrameGap(FBaud));
  FGapDue = false;
  // A late answer to an earlier probe belongs to no probe of this one.
  ISerialPort::TPurge purge;
  // The transmit flags are turned off so that this purge leaves outgoing bytes alone.
  purge.TxAbort = purge.TxClear = false;
  FPort.Purge(purge);
  ++FStats.Probes;
  FStats.Wire += ScanWireTime(frame.size(), FBaud);
  TScanReplyCheck c;
  if (FPort.Write(frame.data(), frame.size()) != frame.size()) {
    FPortError = FPort.LastError() != 0 ? FPort.LastError() : EIO;
    return c;
  }
  // The echo, when the line gives one, takes the request's wire time once more.
  const TMillis timeout =
      ScanReplyTimeout(FBaud, count) + FExtraWait +
      std::chrono::ceil<TMillis>(2 * FPort.RoundTrip()) +
      (FEcho != 0 ? std::chrono::ceil<TMillis>(ScanWireTime(frame.size(), FBaud)) : TMillis(0));
  // The time-out adds four parts: the rate's reply time, any slow-device wait, twice the port's
  // round trip, and the echo's wire time when echo is on or auto.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::uint8_t> got;
  // What came back after the echo of the request, when there was one.
  auto answer = [&]() -> std::span<const std::uint8_t> {
    const std::span<const std::uint8_t> all(got);
    // With echo off, or when the leading bytes are not a copy of the request, every byte counts as
    // an answer. A copy that is only partly in yet gives an empty answer.
    if (FEcho == 0)
      return all;
    const std::size_t n = std::min(all.size(), frame.size());
    if (!std::equal(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), frame.begin()))
      return all;
    return all.subspan(n);
  };
  for (;;) {
    // A negative count is a port failure. It ends the wait and is kept in FPortError for PortError
    // to report.
    const std::int64_t waiting = FPort.BytesWaiting();
    if (waiting < 0) {
      FPortError = FPort.LastError() != 0 ? FPort.LastError() : EIO;
      break;
    }
    if (waiting > 0) {
      const std::size_t before = got.size();
      // The buffer grows by the count waiting and then shrinks to what Read actually returned.
      got.resize(before + static_cast<std::size_t>(waiting));
      got.resize(before + FPort.Read(got.data() + before, static_cast<std::size_t>(waiting)));
      c = CheckScanReply(answer(), addr, count);
      // Garbled bytes may still be followed by the reply: only a whole one ends the wait.
      if (c.Kind == TScanReply::Data || c.Kind == TScanReply::Exception)
        break;
    }
    // A device that cannot wait (a fake in tests) has queued all it will give.
    if (!waits || Stopped())
      break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      break;
    // In short slices, so that Ctrl-C is noticed soon on a slow line.
    FPort.WaitForInput(std::min<TMillis>(std::chrono::ceil<TMillis>(deadline - now), TMillis(50)));
  }
  // The echo is taken as seen only when answer() really removed a whole copy of the request. Its
  // bytes are then dropped from got, so the answer figures below count only the reply.
  if (FEcho != 0 && got.size() >= frame.size() && answer().size() + frame.size() == got.size()) {
    FEchoSeen = true;
    FStats.Wire += ScanWireTime(frame.size(), FBaud);
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(frame.size()));
    FGapDue = true;
  }
  // Any byte at all counts as an answer. A reply still Incomplete when the wait ended becomes
  // Garbled.
  if (!got.empty()) {
    ++FStats.Answers;
    FStats.Wire += ScanWireTime(got.size(), FBaud);
    FStats.AnsweredWire += ScanWireTime(frame.size() + got.size(), FBaud);
    FGapDue = true;
    if (c.Kind == TScanReply::Incomplete)
      c.Kind = TScanReply::Garbled;
    // A whole answer to the presence probe of another address is a device that answers
    // later than the time-out allowed: it is asked again, with time.
    if (c.Kind == TScanReply::Garbled && count == ScanProbeCount)
      for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != addr && got[i] != 0 &&
            CheckScanReply(std::span(got).subspan(i), got[i], ScanProbeCount).Kind ==
                TScanReply::Data) {
          // A whole one-register reply from another address, where 0 is not taken as an address,
          // marks that address as late. Each Read may overwrite FLate, so it has to be taken
          // before the next probe.
          FLate = got[i];
          break;
        }
  } else if (FPortError == 0 && !Stopped()) {
    // Waited counts only silences: a port failure or a stop adds nothing to it.
    FStats.Waited += timeout;
  }
  return c;
}

// Returns none when the probe stayed Incomplete, which covers silence and a stop before any byte.
// A second garbled answer is reported as Garbled.
std::optional<TScanHit> TScanner::ProbeAddress(std::uint8_t addr) {
  TScanReplyCheck c = Read(addr, ScanProbeReg, ScanProbeCount);
  // Noise once is not yet a device: ask again.
  if (c.Kind == TScanReply::Garbled && !Stopped() && FPortError == 0)
    c = Read(addr, ScanProbeReg, ScanProbeCount);
  if (c.Kind == TScanReply::Incomplete)
    return std::nullopt;
  TScanHit hit;
  hit.Baud = FBaud;
  hit.Addr = addr;
  if (c.Kind == TScanReply::Garbled) {
    hit.Answer = TScanAnswer::Garbled;
    return hit;
  }
  if (c.Kind == TScanReply::Exception) {
    hit.Answer = TScanAnswer::Exception;
    hit.Exception = c.Exception;
    return hit;
  }
  // The same reads the sensor module starts every operation with; each gets a second
  // chance, as a failed request does there.
  auto block = [&](std::uint16_t reg, std::uint16_t count) -> std::optional<TScanReplyCheck> {
    // Each block gets at most two reads, and none once the scan is stopped or the port failed.
    // Only a Data reply counts.
    for (int attempt = 0; attempt < 2 && !Stopped() && FPortError == 0; ++attempt)
      if (TScanReplyCheck r = Read(addr, reg, count); r.Kind == TScanReply::Data)
        return r;
    return std::nullopt;
  };
  // The extended block is read only after the control block succeeded. Identified is set only when
  // both were read.
  const auto control = block(RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT);
  const auto ext = control ? block(RAM_EXT_REG, RAM_EXT_REG_COUNT) : std::nullopt;
  if (control && ext) {
    hit.Control = RAM_Control_Decode(
        std::span<const std::uint8_t, RAM_CONTROL_SIZE>(control->Data.data(), RAM_CONTROL_SIZE));
    RAM_Ext_Decode(std::span<const std::uint8_t, RAM_EXT_SIZE>(ext->Data.data(), RAM_EXT_SIZE),
                   hit.Ext);
    hit.Identified = true;
  }
  return hit;
}

std::optional<TScanHit> TScanner::ProbeSlowDevice(std::uint8_t addr) {
  // The extra wait is reset right after this probe, so later probes go back to the plain time-out.
  FExtraWait = ScanSlowDeviceWait;
  std::optional<TScanHit> hit = ProbeAddress(addr);
  FExtraWait = TMillis(0);
  return hit;
}

std::optional<std::uint8_t> TScanner::TakeLateAnswer() {
  // The exchange empties FLate, so each late answer is handed out once.
  return std::exchange(FLate, std::nullopt);
}

// ---- The command ----

namespace {

// Empty pieces are dropped. For example, {"COM1,,COM2", "all"} gives COM1, COM2 and all.
std::vector<std::string> SplitCommas(const std::vector<std::string>& items) {
  std::vector<std::string> r;
  for (const std::string& s : items) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = s.find(',', from);
      const std::string part = s.substr(from, comma - from);
      if (!part.empty())
        r.push_back(part);
      if (comma == std::string::npos)
        break;
      from = comma + 1;
    }
  }
  return r;
}

std::string JoinRates(const std::vector<std::uint32_t>& rates) {
  std::string r;
  for (std::uint32_t b : rates)
    r += (r.empty() ? "" : ", ") + std::to_string(b);
  return r;
}

// Shows one decimal. For example, 2,345,678 µs gives "2.3".
std::string Seconds(microseconds us) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(us.count()) / 1e6);
  return buf;
}

} // namespace

int RunScan(const TScanArgs& a, std::ostream& out, std::ostream& err, const TDeviceEnv& env) {
  TLangModule lang;
  FillLangModule(lang, QorCtlLang());
  // The language is set before any option is checked, so that errors come out in it.
  lang.SetLangByCode(a.Lang);
  auto t = [&](const char* id, std::initializer_list<std::string> values = {}) {
    return FormatLangText(lang.GetStr(id), values);
  };
  // The ports are scanned at the same time: every line goes out whole, one at a time.
  std::mutex outLock;
  auto note = [&](const std::string& text) {
    std::lock_guard lock(outLock);
    err << "qorctl: " << text << "\n" << std::flush;
  };
  try {
    // Everything is checked before the first port is opened.
    std::vector<std::uint32_t> rates(UtilBaudRates.begin(), UtilBaudRates.end());
    if (a.Baud) {
      const auto given = ParseScanRates(*a.Baud);
      if (!given)
        throw ECliFailure{t("QC_ERR_SCAN_RATES",
                            {*a.Baud, std::to_string(ScanBaudMin), std::to_string(ScanBaudMax)})};
      rates = *given;
    }
    std::vector<std::uint8_t> addrs;
    for (unsigned addr = ScanAddrFirst; addr <= ScanAddrLast; ++addr)
      addrs.push_back(static_cast<std::uint8_t>(addr));
    if (a.Addr) {
      const auto given = ParseScanAddrs(*a.Addr);
      if (!given)
        throw ECliFailure{t("QC_ERR_SCAN_RANGE",
                            {*a.Addr, std::to_string(ScanAddrFirst), std::to_string(ScanAddrMax)})};
      addrs = *given;
    }
    const TUtilitySettingsModule stn = LoadUtilitySettings(env, a.Ports.empty(), err, lang);
    const TUtilGenSettings& gen = stn.FUtilStn.Gen;
    std::vector<TPortChoice> ports;
    for (const std::string& p : SplitCommas(a.Ports)) {
      if (p == "all") {
        // Every port present, as qorctl ports lists them.
        for (const TComPortInfo& info : env.ListPorts ? env.ListPorts() : ListComPorts())
          ports.push_back(ChooseDevicePort(info.Name, env, lang));
        // "all" that finds no ports only gives a note. Because ports were named, no default port
        // is added, and the scan ends with no answer.
        if (ports.empty())
          note(t("QC_NOTE_NO_PORTS"));
        continue;
      }
      ports.push_back(ChooseDevicePort(p, env, lang));
    }
    // Only when no port was named at all is the port stored in the settings scanned.
    if (ports.empty() && a.Ports.empty()) {
      ports.push_back(ChooseDevicePort(UtilLinePortName(gen), env, lang));
      note(t("QC_NOTE_DEFAULT_PORT", {ports.back().Name}));
    }
    // A port named twice is scanned once.
    for (std::size_t i = 0; i < ports.size(); ++i)
      for (std::size_t k = ports.size() - 1; k > i; --k)
        if (ports[k].Device == ports[i].Device)
          ports.erase(ports.begin() + static_cast<std::ptrdiff_t>(k));
    // At this point each device is in the list once: the loop above walks k downward so that
    // erasing does not skip an entry, and the first naming is kept. A negative stored rate is
    // treated as 0, which is never in the list.
    const std::vector<std::uint32_t> rateOrder =
        ScanRateOrder(rates, static_cast<std::uint32_t>(std::max(gen.COMBaudrate, 0)));
    const std::vector<std::uint8_t> addrOrder = ScanAddrOrder(addrs, gen.MBAddress);
    // Settings and the --echo option both map to 0 off, 1 on and 2 auto; any other stored value
    // means off.
    int echo = gen.COMEcho == 1 ? 1 : gen.COMEcho == 2 ? 2 : 0;
    if (a.Echo) {
      if (*a.Echo != "on" && *a.Echo != "off" && *a.Echo != "auto")
        throw ECliFailure{t("QC_ERR_ECHO_VALUE", {*a.Echo})};
      echo = *a.Echo == "on" ? 1 : *a.Echo == "auto" ? 2 : 0;
    }

    // The longest a port takes when nobody answers.
    microseconds silent{0};
    // The estimate for one port where nobody answers is each rate's probe time-out times the
    // number of addresses. For example, 2 rates with 8 ms time-outs and 246 addresses give about
    // 3.9 s. Retries and identification reads are not in it.
    for (std::uint32_t r : rateOrder)
      silent += std::chrono::duration_cast<microseconds>(ScanReplyTimeout(r, ScanProbeCount)) *
                static_cast<std::int64_t>(addrOrder.size());

    // On a terminal one line shows where the scan is, redrawn; elsewhere (a log, a pipe)
    // one line per rate and port says it.
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
    // The redrawn line is used only for a single port, because threads would overwrite each
    // other's line.
    const bool progress = terminal && ports.size() == 1;
    auto clearProgress = [&] {
      if (progress)
        err << "\r\033[K" << std::flush;
    };
    TStopSignalGuard guard(env.HandleInterrupt);
    std::atomic<bool> firstFound{false};
    std::atomic<bool> outFailed{false}; // standard output failed: nothing more to tell
    // The scan ends once a sensor was found with --first, once standard output failed, or on a
    // caught Ctrl-C when interrupts are handled.
    auto stop = [&env, &firstFound, &outFailed] {
      return firstFound.load() || outFailed.load() ||
             (env.HandleInterrupt && CaughtStopSignal() != 0);
    };

    const auto started = std::chrono::steady_clock::now();
    std::vector<TScanHit> hits;
    bool portFailed = false;
    TScanStats total;
    // Behind a network gateway the line's rate is the gateway's: one round of probes.
    auto portRates = [&rateOrder](const TPortChoice& port) {
      // A network port gets only the first rate in the order: the stored rate when it was asked
      // for.
      return IsNetPortName(port.Name) ? std::vector<std::uint32_t>{rateOrder.front()} : rateOrder;
    };
    for (const TPortChoice& port : ports)
      err << t("QC_SCAN_PLAN", {port.Name, PathToUtf8(port.Device), JoinRates(portRates(port)),
                                ScanAddrText(addrs), Seconds(silent)})
          << "\n"
          << std::flush;

    // One port's whole scan; its hits are printed as they are found.
    auto scanPort = [&](const TPortChoice& port) {
      // A port whose thread starts after --first already found a sensor is not opened at all.
      if (stop())
        return;
      std::unique_ptr<ISerialPort> device = env.MakePort ? env.MakePort() : MakePosixSerialPort();
      TScanner scanner(*device, stop);
      scanner.SetEcho(echo);
      if (const int e = scanner.Open(port.Device); e != 0) {
        note(PortOpenFailureText(port.Name, port.Device, e, lang));
        if (IsPermissionError(e))
          note(ComPortPermissionMessage(port.Name, port.Device).Text(lang.GetLangCodeCur()));
        // portFailed is shared by the port threads, so it is set under the lock.
        std::lock_guard lock(outLock);
        portFailed = true;
        return;
      }
      std::size_t done = 0;
      bool foundHere = false; // --first: the sensor that ended the scan is on this port
      const std::vector<std::uint32_t> portRateList = portRates(port);
      // done counts the probes of this port across rates. A refused rate counts all its addresses,
      // so the progress figures still add up to probesPerPort.
      const std::size_t probesPerPort = portRateList.size() * addrOrder.size();
      for (std::uint32_t rate : portRateList) {
        if (stop() || scanner.PortError() != 0)
          break;
        if (!scanner.SetRate(rate)) {
          note(t("QC_SCAN_RATE_REFUSED", {port.Name, std::to_string(rate)}));
          done += addrOrder.size();
          continue;
        }
        if (!terminal)
          note(t("QC_SCAN_RATE", {port.Name, std::to_string(rate), std::to_string(addrOrder.size()),
                                  std::to_string(done), std::to_string(probesPerPort)}));
        // Collects the addresses that answered with noise at this rate, for one note after the
        // loop.
        std::vector<std::uint8_t> garbled;
        for (std::uint8_t addr : addrOrder) {
          if (stop() || scanner.PortError() != 0)
            break;
          if (progress)
            err << "\r\033[K"
                << t("QC_SCAN_PROGRESS", {port.Name, std::to_string(rate), std::to_string(addr),
                                          std::to_string(done + 1), std::to_string(probesPerPort)})
                << std::flush;
          ++done;
          // Printing and storing a hit happen under the lock, so lines never interleave and hits
          // stays whole.
          auto found = [&](std::optional<TScanHit> hit, std::uint8_t at) {
            if (!hit)
              return;
            // A probe the scan stopped halfway (--first found a sensor elsewhere) tells
            // nothing about the device: that address was not scanned.
            if (scanner.Stopped() && !hit->Identified)
              return;
            if (hit->Answer == TScanAnswer::Garbled) {
              garbled.push_back(at);
              return;
            }
            hit->PortName = port.Name;
            hit->Device = port.Device;
            std::lock_guard lock(outLock);
            if (a.First && hit->Answer == TScanAnswer::Sensor && hit->Identified &&
                ScanIsQorSensor(hit->Control)) {
              // exchange lets exactly one port claim the first sensor. A later one on another port
              // is neither printed nor kept.
              if (firstFound.exchange(true))
                return; // another port's sensor came first
              foundHere = true;
            }
            if (!a.Json) {
              clearProgress();
              out << ScanHitText(*hit, lang) << "\n" << std::flush;
              if (OutputError(out))
                outFailed = true;
            }
            hits.push_back(std::move(*hit));
          };
          // The current address is probed first. A late answer seen during that probe then has its
          // own address probed again with the longer wait. Its hit is recorded before this
          // address's hit.
          std::optional<TScanHit> hit = scanner.ProbeAddress(addr);
          // An answer that came late belonged to an address asked before this one (this
          // one was asked again by then, as for any garbled answer).
          if (const auto late = scanner.TakeLateAnswer(); late && !stop())
            found(scanner.ProbeSlowDevice(*late), *late);
          found(std::move(hit), addr);
        }
        // Noise at one rate is said once, not once for each address.
        if (!garbled.empty()) {
          std::string list;
          // At most eight addresses are listed. For example, ten garbled addresses show the first
          // eight and then ", ...".
          for (std::size_t i = 0; i < garbled.size() && i < 8; ++i)
            list += (i ? ", " : "") + std::to_string(garbled[i]);
          if (garbled.size() > 8)
            list += ", ...";
          clearProgress();
          note(t("QC_SCAN_GARBLED_AT", {port.Name, std::to_string(rate), list}));
        }
      }
      // A port that failed mid-scan is reported once, after its rate loop has ended.
      if (const int e = scanner.PortError(); e != 0) {
        clearProgress();
        note(t("QC_SCAN_PORT_FAILED", {port.Name, PathToUtf8(port.Device),
                                       PortErrorText(e, port.Name, lang.GetLangCodeCur())}));
        std::lock_guard lock(outLock);
        portFailed = true;
      }
      // Only in auto mode is the finding worth a note; with echo on it was expected.
      if (echo == 2 && scanner.EchoSeen())
        note(port.Name + ": " + t("QC_NOTE_ECHO_FOUND"));
      // Stopped at the first sensor found on another port: the rest of this one was not
      // scanned, and is said so.
      if (done < probesPerPort && firstFound.load() && !foundHere && scanner.PortError() == 0)
        note(t("QC_SCAN_NOT_SCANNED",
               {port.Name, std::to_string(done), std::to_string(probesPerPort)}));
      // The totals are added under the lock because several port threads finish into the same
      // TScanStats.
      scanner.Close();
      const TScanStats& s = scanner.Stats();
      std::lock_guard lock(outLock);
      total.Probes += s.Probes;
      total.Answers += s.Answers;
      total.Wire += s.Wire;
      total.AnsweredWire += s.AnsweredWire;
      total.Waited += s.Waited;
    };
    // A single port runs in the calling thread. With several, each gets a thread so their silences
    // overlap.
    if (ports.size() == 1) {
      scanPort(ports[0]);
    } else {
      // One thread per port: two silent ports take as long as one.
      std::vector<std::thread> threads;
      for (const TPortChoice& port : ports)
        threads.emplace_back([&scanPort, &port, &note] {
          try {
            scanPort(port);
          } catch (const std::exception& e) {
            note(e.what());
          }
        });
      for (std::thread& th : threads)
        th.join();
    }
    // With --json, nothing was printed during the scan; the whole array is written here.
    clearProgress();
    if (a.Stats)
      *a.Stats = total;
    if (a.Hits)
      *a.Hits = hits;
    if (a.Json)
      out << ScanHitsJson(hits) << std::flush;
    const auto elapsed =
        std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
    note(t("QC_SCAN_DONE",
           {std::to_string(hits.size()), std::to_string(total.Probes), Seconds(elapsed)}));
    // A caught stop signal decides the exit status ahead of any hits or failures.
    if (const int sig = env.HandleInterrupt ? CaughtStopSignal() : 0; sig != 0) {
      const TStopSignalText text = StopSignalText(sig);
      note(t(text.Id, {text.Name}));
      return SignalExitStatus(sig);
    }
    // Any hit, even a garbled or foreign one, makes the scan succeed. Without hits, a failed port
    // gives QORCTL_DEVICE_ERROR and plain silence gives QORCTL_NO_ANSWER.
    if (!hits.empty())
      return QORCTL_OK;
    return portFailed ? QORCTL_DEVICE_ERROR : QORCTL_NO_ANSWER;
  } catch (const std::exception& e) {
    note(e.what());
  }
  // Reached only after a std::exception was caught and noted, such as a bad option value.
  return QORCTL_ERROR;
}

} // namespace qor::cli
