// qorctl's line trace (--trace FILE) and line statistics (--stats): what the Modbus
// master tells its observer about every frame, as one text line per frame and as
// counts with the round-trip times. The formats are plain functions; TLineTrace is the
// observer that feeds both.
#pragma once

#include "Modbus.h"
#include "lang_module.h"
#include "runtime.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qor::cli {

// The counts of a run and its round trips (from a request's sending to the reply that
// came back for it, whatever its verdict; a time-out has none).
class TLineStats {
public:
  void Add(const TMBFrameEvent& e);

  std::uint64_t Requests() const { return FRequests; } // first sendings
  std::uint64_t Retries() const { return FRetries; }   // repeated sendings
  std::uint64_t Timeouts() const { return FTimeouts; }
  std::uint64_t CrcErrors() const { return FCrcErrors; }
  std::uint64_t Exceptions() const { return FExceptions; }
  std::uint64_t BadReplies() const { return FBadReplies; } // a function the master does not serve
  // Bytes that belonged to no reply (noise, a misframed start, bytes with no request
  // waiting), and the replies found behind such bytes (re-synchronised).
  std::uint64_t StrayBytes() const { return FStrayBytes; }
  std::uint64_t Resyncs() const { return FResyncs; }
  std::size_t RoundTrips() const { return FRoundTripsUs.size(); }
  // In milliseconds; none without a reply. The median of an even count is the mean of
  // the middle two.
  std::optional<double> RoundTripMedianMs() const;
  std::optional<double> RoundTripMaxMs() const;
  // The operations that left the line's pace for the 100 ms steps after a failed reply.
  void AddPaceFallback() { ++FPaceFallbacks; }
  std::uint64_t PaceFallbacks() const { return FPaceFallbacks; }

private:
  std::uint64_t FRequests = 0, FRetries = 0, FTimeouts = 0, FCrcErrors = 0, FExceptions = 0,
                FBadReplies = 0, FStrayBytes = 0, FResyncs = 0, FPaceFallbacks = 0;
  // Microseconds; four bytes per reply, so a day-long stream stays within a few MB.
  std::vector<std::uint32_t> FRoundTripsUs;
  std::uint32_t FMaxUs = 0;
  // The sending a reply may still answer.
  bool FAwaiting = false;
  std::uint64_t FSentRequest = 0;
  std::int32_t FSentAttempt = 0;
  TSteadyTime FSentAt{};
};

// The column titles of the trace, a comment line.
inline constexpr std::string_view TraceColumns = "# time_ms\tdir\trequest\tattempt\tverdict\tbytes";

// One frame as a trace line, tab-separated: milliseconds since start with three
// decimals, TX or RX, the request's number, the attempt, the verdict (sent, ok,
// crc-error, exception-N, bad-function, time-out, no-echo, echo-differs, stray) and the
// bytes in hexadecimal ("01 03 00 10"; for a time-out, what came before it), the
// password's values and that frame's checksum as "**". No line break.
std::string TraceLine(const TMBFrameEvent& e, TSteadyTime start);

// The summary that ends a trace: comment lines "# key<TAB>value", keys and numbers
// independent of the language so that scripts can read them.
std::string TraceSummary(const TLineStats& s);

// The statistics as --stats prints them on the terminal, in the module's language.
std::string StatsText(const TLineStats& s, const TLangModule& lang);

// Milliseconds with one decimal for the terminal ("12.5"), three for the trace.
std::string MillisText(double ms, int decimals);

// The master's observer for a run: counts every frame and, with a writer, writes its
// line. Thread-safe; the first failure of the writer stops the writing (the counting
// goes on) and is kept.
class TLineTrace final : public IMBObserver {
public:
  using TWrite = std::function<std::error_code(std::string_view)>;
  // start: the time 0 of the lines; write: where the lines go (empty: counting only).
  explicit TLineTrace(TSteadyTime start, TWrite write = {});

  // Text before the first frame (the header comments).
  void WriteText(std::string_view text);
  void OnMBFrame(const TMBFrameEvent& e) override;
  // An operation left the line's pace: counted, and a comment line at time t with the
  // request whose attempt failed and the master's error code ("# 812.000 pace timer
  // after request 13 error 1").
  void PaceFallback(TSteadyTime t, std::uint64_t request, std::uint32_t code);
  // Writes the summary; the first failure of the writer, if any.
  std::error_code End();

  TLineStats Stats() const;
  std::error_code Error() const;

private:
  void Write(std::string_view text);

  mutable std::mutex FLock;
  TSteadyTime FStart;
  TWrite FWrite;
  std::error_code FError;
  TLineStats FStats;
};

} // namespace qor::cli
