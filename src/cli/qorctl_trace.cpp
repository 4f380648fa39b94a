/*
 * Tallies the request/reply traffic of one line from frame events and renders each event as one
 * tab-separated trace line. TLineStats::Add counts every kind of frame and times a reply against
 * the last sending it answers; TraceSummary reports the counts as "#" rows, StatsText through the
 * language module's texts. TLineTrace takes events and pace-timer failures under one lock, feeds
 * its stats and writes through its write function until that returns an error, then writes nothing
 * more; End appends the summary and returns that error.
 */
#include "qorctl_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace qor::cli {

namespace {

std::string Count(std::uint64_t n) {
  return std::to_string(n);
}

} // namespace

void TLineStats::Add(const TMBFrameEvent& e) {
  switch (e.Kind) {
  case mf_Request:
    // Attempt 0 or 1 counts as a request, any later one as a retry; the sending is remembered so
    // the reply can be matched to it.
    ++(e.Attempt <= 1 ? FRequests : FRetries);
    FAwaiting = true;
    FSentRequest = e.Request;
    FSentAttempt = e.Attempt;
    FSentAt = e.Time;
    return;
  case mf_Timeout:
    ++FTimeouts;
    FAwaiting = false;
    return;
  case mf_Reply:
    break;
  case mf_Exception:
    ++FExceptions;
    break;
  case mf_CrcError:
    ++FCrcErrors;
    break;
  case mf_BadFunction:
  case mf_NoEcho:
  case mf_EchoDiffers:
    ++FBadReplies;
    break;
  case mf_Discarded:
    // Dropped while a reply was awaited: the master looks for the reply behind them.
    FStrayBytes += e.Bytes.size();
    // One event adds one resync however many bytes it drops; drops while nothing is awaited add
    // stray bytes only.
    FResyncs += FAwaiting ? 1 : 0;
    return;
  }
  // A reply: the round trip of the sending it answers, once.
  if (!FAwaiting || e.Request != FSentRequest || e.Attempt != FSentAttempt || e.Time < FSentAt)
    return;
  // A reply for another request or attempt, or stamped before the sending, was already counted by
  // kind above but times nothing.
  FAwaiting = false;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(e.Time - FSentAt).count();
  // Clamped to the uint32 range, so a gap over 4294967295 µs is stored as that maximum; negative
  // gaps never reach here.
  const auto v = static_cast<std::uint32_t>(
      std::min<std::int64_t>(us, std::numeric_limits<std::uint32_t>::max()));
  FRoundTripsUs.push_back(v);
  FMaxUs = std::max(FMaxUs, v);
}

std::optional<double> TLineStats::RoundTripMedianMs() const {
  if (FRoundTripsUs.empty())
    return std::nullopt;
  // A copy, since nth_element reorders and the method is const.
  std::vector<std::uint32_t> v = FRoundTripsUs;
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  double us = v[mid];
  // For an even count the lower half holds the smaller values, so its largest is the other middle
  // one: {4,1,3,2} gives mid 2, v[2] 3, below 2, median 2.5 µs, 0.0025 ms.
  if (v.size() % 2 == 0) {
    const std::uint32_t below =
        *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    us = (us + below) / 2;
  }
  return us / 1000.0;
}

std::optional<double> TLineStats::RoundTripMaxMs() const {
  if (FRoundTripsUs.empty())
    return std::nullopt;
  return FMaxUs / 1000.0;
}

std::string MillisText(double ms, int decimals) {
  char buf[48];
  // decimals sets the digits after the point: 1.23456 with 3 gives "1.235".
  std::snprintf(buf, sizeof buf, "%.*f", decimals, ms);
  return buf;
}

std::string TraceLine(const TMBFrameEvent& e, TSteadyTime start) {
  const double ms =
      std::chrono::duration_cast<std::chrono::microseconds>(e.Time - start).count() / 1000.0;
  std::string verdict;
  switch (e.Kind) {
  case mf_Request:
    verdict = "sent";
    break;
  case mf_Reply:
    verdict = "ok";
    break;
  case mf_Exception:
    // The exception code is the frame's third byte, 0 when the frame is shorter: bytes 01 83 02
    // give "exception-2".
    verdict = "exception-" + std::to_string(e.Bytes.size() > 2 ? e.Bytes[2] : 0);
    break;
  case mf_CrcError:
    verdict = "crc-error";
    break;
  case mf_BadFunction:
    verdict = "bad-function";
    break;
  case mf_Timeout:
    verdict = "time-out";
    break;
  case mf_Discarded:
    verdict = "stray";
    break;
  case mf_NoEcho:
    verdict = "no-echo";
    break;
  case mf_EchoDiffers:
    verdict = "echo-differs";
    break;
  }
  std::string line = MillisText(ms, 3);
  // Only requests are TX; every other kind, time-outs and stray bytes included, is RX.
  line += e.Kind == mf_Request ? "\tTX\t" : "\tRX\t";
  line += std::to_string(e.Request);
  line += '\t';
  line += std::to_string(e.Attempt);
  line += '\t';
  line += verdict;
  line += '\t';
  line += MaskedFrameHex(e.Bytes, e.Hidden);
  return line;
}

std::string TraceSummary(const TLineStats& s) {
  const auto median = s.RoundTripMedianMs();
  const auto max = s.RoundTripMaxMs();
  std::string text = "# summary\n";
  auto row = [&](const char* key, const std::string& value) {
    text += "# ";
    text += key;
    text += '\t';
    text += value;
    text += '\n';
  };
  row("requests", Count(s.Requests()));
  row("retries", Count(s.Retries()));
  row("time-outs", Count(s.Timeouts()));
  row("crc-errors", Count(s.CrcErrors()));
  row("exceptions", Count(s.Exceptions()));
  row("bad-replies", Count(s.BadReplies()));
  row("round-trips", Count(s.RoundTrips()));
  // "-" when no round trip was timed.
  row("round-trip-median-ms", median ? MillisText(*median, 3) : "-");
  row("round-trip-max-ms", max ? MillisText(*max, 3) : "-");
  row("stray-bytes", Count(s.StrayBytes()));
  row("resyncs", Count(s.Resyncs()));
  row("pace-fallbacks", Count(s.PaceFallbacks()));
  return text;
}

std::string StatsText(const TLineStats& s, const TLangModule& lang) {
  std::string text =
      lang.GetStr("QC_STATS_TITLE") + "\n  " +
      FormatLangText(lang.GetStr("QC_STATS_COUNTS"),
                     {Count(s.Requests()), Count(s.Retries()), Count(s.Timeouts()),
                      Count(s.CrcErrors()), Count(s.Exceptions()), Count(s.BadReplies())}) +
      "\n  ";
  const auto median = s.RoundTripMedianMs();
  const auto max = s.RoundTripMaxMs();
  // Both are present or both absent, since each depends only on whether any round trip was stored.
  if (median && max)
    text += FormatLangText(lang.GetStr("QC_STATS_ROUND_TRIP"),
                           {MillisText(*median, 1), MillisText(*max, 1), Count(s.RoundTrips())});
  else
    text += lang.GetStr("QC_STATS_NO_REPLY");
  text +=
      "\n  " +
      FormatLangText(lang.GetStr("QC_STATS_STRAY"), {Count(s.StrayBytes()), Count(s.Resyncs())}) +
      "\n";
  // The pace row appears only after at least one fallback.
  if (s.PaceFallbacks() > 0)
    text += "  " + FormatLangText(lang.GetStr("QC_STATS_PACE"), {Count(s.PaceFallbacks())}) + "\n";
  return text;
}

TLineTrace::TLineTrace(TSteadyTime start, TWrite write) : FStart(start), FWrite(std::move(write)) {}

void TLineTrace::Write(std::string_view text) {
  // Without a write function the trace only counts; the first error is kept and stops all later
  // writes.
  if (!FWrite || FError)
    return;
  FError = FWrite(text);
}

void TLineTrace::WriteText(std::string_view text) {
  std::lock_guard lock(FLock);
  Write(text);
}

void TLineTrace::OnMBFrame(const TMBFrameEvent& e) {
  std::lock_guard lock(FLock);
  FStats.Add(e);
  // Stats are counted before this check so they stay complete after writing stops; the check also
  // spares building the line.
  if (!FWrite || FError)
    return;
  Write(TraceLine(e, FStart) + '\n');
}

void TLineTrace::PaceFallback(TSteadyTime t, std::uint64_t request, std::uint32_t code) {
  std::lock_guard lock(FLock);
  FStats.AddPaceFallback();
  const double ms =
      std::chrono::duration_cast<std::chrono::microseconds>(t - FStart).count() / 1000.0;
  Write("# " + MillisText(ms, 3) + " pace timer after request " + std::to_string(request) +
        " error " + std::to_string(code) + "\n");
}

// The summary is written only while writing still works; the result is the first write error, a
// default error_code when none failed.
std::error_code TLineTrace::End() {
  std::lock_guard lock(FLock);
  Write(TraceSummary(FStats));
  return FError;
}

TLineStats TLineTrace::Stats() const {
  std::lock_guard lock(FLock);
  // A copy taken under the lock, so its counts belong together while events keep arriving.
  return FStats;
}

std::error_code TLineTrace::Error() const {
  std::lock_guard lock(FLock);
  return FError;
}

} // namespace qor::cli
