// The line trace's format and the line statistics, from frame events made by hand.
#include "qorctl_lang.h"
#include "qorctl_trace.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::cli {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

// The start that every event time and every trace time is measured from; an event at T0 + 12'345us
// shows as 12.345, so the first column is milliseconds with three decimals.
const TSteadyTime T0 = TSteadyTime{} + 1000s;

// An event whose bytes live as long as the record.
struct TEv {
  TMBFrameKind Kind;
  std::chrono::microseconds At;
  std::uint64_t Request;
  std::int32_t Attempt;
  TBytes Bytes;
  // Builds the frame event at T0 plus At, handing over the kept bytes and leaving the last member
  // value-initialised.
  TMBFrameEvent Event() const { return {Kind, T0 + At, Request, Attempt, Bytes, {}}; }
};

TEST(TraceLine, OneTabSeparatedLinePerFrame) {
  struct TCase {
    TEv Ev;
    const char* Line;
  };
  // Each expected line has six tab-separated columns: milliseconds since T0, TX for a request and
  // RX for the other kinds here, request number, attempt, a status word, and the bytes as
  // upper-case hex pairs joined by spaces. For the exception frame 01 83 02 the word is
  // exception-2, matching its third byte; an empty frame leaves the last column empty.
  const TCase cases[] = {
      {{mf_Request, 0us, 1, 1, {0x01, 0x03, 0x00, 0x00, 0x00, 0x10, 0x44, 0x06}},
       "0.000\tTX\t1\t1\tsent\t01 03 00 00 00 10 44 06"},
      {{mf_Reply, 12'345us, 1, 1, {0x01, 0x03, 0x02, 0xBE, 0xEF, 0xAA, 0x55}},
       "12.345\tRX\t1\t1\tok\t01 03 02 BE EF AA 55"},
      {{mf_Request, 1'100'000us, 7, 3, {0x11, 0x06}}, "1100.000\tTX\t7\t3\tsent\t11 06"},
      {{mf_CrcError, 5us, 2, 2, {0x01, 0x03, 0x02, 0x00, 0x07, 0x00, 0x00}},
       "0.005\tRX\t2\t2\tcrc-error\t01 03 02 00 07 00 00"},
      {{mf_Exception, 40'000us, 3, 1, {0x01, 0x83, 0x02, 0xC0, 0xF1}},
       "40.000\tRX\t3\t1\texception-2\t01 83 02 C0 F1"},
      {{mf_BadFunction, 999us, 4, 1, {0x01, 0x04, 0x00, 0x00}},
       "0.999\tRX\t4\t1\tbad-function\t01 04 00 00"},
      // A time-out shows what came before it, or nothing.
      {{mf_Timeout, 100'000us, 5, 2, {}}, "100.000\tRX\t5\t2\ttime-out\t"},
      {{mf_Timeout, 1'000'250us, 5, 3, {0x01, 0x03}}, "1000.250\tRX\t5\t3\ttime-out\t01 03"},
      {{mf_Discarded, 2'000us, 6, 1, {0xFF, 0x00}}, "2.000\tRX\t6\t1\tstray\tFF 00"},
      {{mf_NoEcho, 12'000us, 6, 1, {0x01, 0x83, 0x02}}, "12.000\tRX\t6\t1\tno-echo\t01 83 02"},
      {{mf_EchoDiffers, 13'000us, 6, 2, {0x01}}, "13.000\tRX\t6\t2\techo-differs\t01"},
  };
  // TraceLine gives the line without its newline; the lines TLineTrace writes end in one, as its
  // own test below shows.
  for (const TCase& c : cases)
    EXPECT_EQ(TraceLine(c.Ev.Event(), T0), c.Line);
}

// What the statistics count from a sequence of frames, and the round trips they take:
// from a sending to the reply that answers that very sending.
TEST(TLineStats, CountsAndRoundTrips) {
  struct TCase {
    const char* Name;
    std::vector<TEv> Events;
    std::uint64_t Requests, Retries, Timeouts, Crc, Exceptions, Bad;
    std::size_t RoundTrips;
    // Both stay empty when no round trip was measured.
    std::optional<double> Median, Max;
  };
  const TBytes f{0x01};
  // Worked numbers for the retry case: tries go out at 0, 110 and 140 ms; the first times out, the
  // second meets a CRC error 20 ms later and the third a reply 10 ms later. So one request, two
  // retries, and two round trips of 20 and 10 ms, median 15. In the even case the round trips are
  // 40, 10, 30 and 20 ms, since exception and bad-function replies count too: sorted 10, 20, 30,
  // 40, median (20 + 30) / 2 = 25.
  const std::vector<TCase> cases{
      {"nothing", {}, 0, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt},
      {"one answered request",
       {{mf_Request, 0us, 1, 1, f}, {mf_Reply, 12'500us, 1, 1, f}},
       1,
       0,
       0,
       0,
       0,
       0,
       1,
       12.5,
       12.5},
      {"a time-out, a CRC error, then the answer: two retries, two round trips",
       {{mf_Request, 0us, 1, 1, f},
        {mf_Timeout, 100'000us, 1, 1, f},
        {mf_Request, 110'000us, 1, 2, f},
        {mf_CrcError, 130'000us, 1, 2, f},
        {mf_Request, 140'000us, 1, 3, f},
        {mf_Reply, 150'000us, 1, 3, f}},
       1,
       2,
       1,
       1,
       0,
       0,
       2,
       15.0,
       20.0},
      {"an even count: the median is the mean of the middle two",
       {{mf_Request, 0us, 1, 1, f},
        {mf_Reply, 40'000us, 1, 1, f},
        {mf_Request, 50'000us, 2, 1, f},
        {mf_Reply, 60'000us, 2, 1, f},
        {mf_Request, 70'000us, 3, 1, f},
        {mf_Exception, 100'000us, 3, 1, f},
        {mf_Request, 100'000us, 4, 1, f},
        {mf_BadFunction, 120'000us, 4, 1, f}},
       4,
       0,
       0,
       0,
       1,
       1,
       4,
       25.0,
       40.0},
      {"an odd count: the middle one",
       {{mf_Request, 0us, 1, 1, f},
        {mf_Reply, 3'000us, 1, 1, f},
        {mf_Request, 10'000us, 2, 1, f},
        {mf_Reply, 11'000us, 2, 1, f},
        {mf_Request, 20'000us, 3, 1, f},
        {mf_Reply, 27'000us, 3, 1, f}},
       3,
       0,
       0,
       0,
       0,
       0,
       3,
       3.0,
       7.0},
      {"a reply to another sending, or a second one, is counted without a round trip",
       {{mf_Request, 0us, 1, 1, f},
        {mf_Reply, 5'000us, 1, 2, f},
        {mf_Reply, 6'000us, 2, 1, f},
        {mf_Reply, 7'000us, 1, 1, f},
        {mf_CrcError, 8'000us, 1, 1, f}},
       1,
       0,
       0,
       1,
       0,
       0,
       1,
       7.0,
       7.0},
      {"a request that never got an answer",
       {{mf_Request, 0us, 1, 1, f}, {mf_Timeout, 1'000'000us, 1, 1, f}},
       1,
       0,
       1,
       0,
       0,
       0,
       0,
       std::nullopt,
       std::nullopt},
  };
  // A fresh TLineStats per case, fed in order; in the sixth case only the reply for request 1
  // attempt 1 at 7 ms pairs with the sending, and the later CRC error is counted but adds no round
  // trip.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLineStats s;
    for (const TEv& e : c.Events)
      s.Add(e.Event());
    EXPECT_EQ(s.Requests(), c.Requests);
    EXPECT_EQ(s.Retries(), c.Retries);
    EXPECT_EQ(s.Timeouts(), c.Timeouts);
    EXPECT_EQ(s.CrcErrors(), c.Crc);
    EXPECT_EQ(s.Exceptions(), c.Exceptions);
    EXPECT_EQ(s.BadReplies(), c.Bad);
    EXPECT_EQ(s.RoundTrips(), c.RoundTrips);
    EXPECT_EQ(s.RoundTripMedianMs(), c.Median);
    EXPECT_EQ(s.RoundTripMaxMs(), c.Max);
  }
}

// Stray bytes are counted by the byte; those dropped while a reply was awaited are a
// re-synchronisation, and the reply found behind them still has its round trip.
TEST(TLineStats, StrayBytesAndResyncs) {
  // Stray bytes total 2 + 3 + 1 + 1 = 7. Only the two drops at 12 and 13 ms fall while request 1
  // awaits its reply, giving two resyncs; the drop at 0 comes before any request and the one at 30
  // ms after the reply. The reply at 20 ms still pairs with the sending at 10 ms.
  TLineStats s;
  for (const TEv& e : std::vector<TEv>{{mf_Discarded, 0us, 0, 1, {0x00, 0xFF}},
                                       {mf_Request, 10'000us, 1, 1, {0x01}},
                                       {mf_Discarded, 12'000us, 1, 1, {0xAA, 0x55, 0x01}},
                                       {mf_Discarded, 13'000us, 1, 1, {0x01}},
                                       {mf_Reply, 20'000us, 1, 1, {0x01}},
                                       {mf_Discarded, 30'000us, 1, 1, {0x0D}}})
    s.Add(e.Event());
  EXPECT_EQ(s.StrayBytes(), 7u);
  EXPECT_EQ(s.Resyncs(), 2u);
  EXPECT_EQ(s.RoundTrips(), 1u);
  EXPECT_EQ(s.RoundTripMaxMs(), 10.0);
  // Dropped bytes raise none of the failure counters.
  EXPECT_EQ(s.CrcErrors() + s.BadReplies() + s.Timeouts(), 0u);
}

// Shared stats: request 1 times out, its retry is answered after 12.25 ms, and request 2 gets an
// exception reply after 40 ms, so two round trips, one retry and one time-out.
TLineStats Sample() {
  TLineStats s;
  const TBytes f{0x01};
  for (const TEv& e : std::vector<TEv>{{mf_Request, 0us, 1, 1, f},
                                       {mf_Timeout, 100'000us, 1, 1, f},
                                       {mf_Request, 110'000us, 1, 2, f},
                                       {mf_Reply, 122'250us, 1, 2, f},
                                       {mf_Request, 200'000us, 2, 1, f},
                                       {mf_Exception, 240'000us, 2, 1, f}})
    s.Add(e.Event());
  return s;
}

TEST(TraceSummary, KeysAndNumbersForScripts) {
  // The summary prints the median of 12.25 and 40 ms as 26.125 and the maximum with three
  // decimals, one key and tab-separated value per comment line.
  EXPECT_EQ(TraceSummary(Sample()), "# summary\n"
                                    "# requests\t2\n"
                                    "# retries\t1\n"
                                    "# time-outs\t1\n"
                                    "# crc-errors\t0\n"
                                    "# exceptions\t1\n"
                                    "# bad-replies\t0\n"
                                    "# round-trips\t2\n"
                                    "# round-trip-median-ms\t26.125\n"
                                    "# round-trip-max-ms\t40.000\n"
                                    "# stray-bytes\t0\n"
                                    "# resyncs\t0\n"
                                    "# pace-fallbacks\t0\n");
  // With no round trip the median is written as a dash.
  EXPECT_NE(TraceSummary(TLineStats{}).find("# round-trip-median-ms\t-\n"), std::string::npos);
}

TEST(StatsText, BothLanguages) {
  TLangModule lang;
  FillLangModule(lang, QorCtlLang());
  // The readable text rounds the same numbers to one decimal, 26.1 and 40.0 ms.
  EXPECT_EQ(StatsText(Sample(), lang),
            "Line statistics:\n"
            "  requests 2, retries 1, time-outs 1, CRC errors 0, exception replies 1, other bad "
            "replies 0\n"
            "  round trip: median 26.1 ms, maximum 40.0 ms (2 replies)\n"
            "  stray bytes dropped 0, replies re-synchronised 0\n");
  // An empty sample replaces the round-trip figures with a sentence.
  EXPECT_EQ(StatsText(TLineStats{}, lang),
            "Line statistics:\n"
            "  requests 0, retries 0, time-outs 0, CRC errors 0, exception replies 0, other bad "
            "replies 0\n"
            "  round trip: no reply came\n"
            "  stray bytes dropped 0, replies re-synchronised 0\n");
  // Code 1 selects the Russian texts; code 0 further down returns to English.
  lang.SetLangByCode(1);
  EXPECT_EQ(StatsText(Sample(), lang),
            "Статистика обмена:\n"
            "  запросов 2, повторов 1, тайм-аутов 1, ошибок CRC 0, ответов с исключением 1, "
            "прочих неверных ответов 0\n"
            "  время ответа: медиана 26.1 мс, максимум 40.0 мс (ответов: 2)\n"
            "  отброшено посторонних байтов 0, ответов найдено после них 0\n");
  // An operation that left the line's pace says so in a line of its own.
  TLineStats fell = Sample();
  // One pace fallback appends exactly one line after the otherwise unchanged text, in either
  // language.
  fell.AddPaceFallback();
  EXPECT_EQ(StatsText(fell, lang),
            StatsText(Sample(), lang) +
                "  темп: переход с темпа линии на шаги 100 мс после неудачного ответа (раз: 1)\n");
  lang.SetLangByCode(0);
  EXPECT_EQ(StatsText(fell, lang), StatsText(Sample(), lang) +
                                       "  pace: fell back from the line's pace to 100 ms steps "
                                       "after a failed reply (1 time(s))\n");
}

TEST(TLineTrace, APaceFallbackIsACommentLineAndCounted) {
  std::string written;
  // The writer returns an empty error_code on success.
  TLineTrace trace(T0, [&](std::string_view text) {
    written += text;
    return std::error_code();
  });
  // The time 1'234'500 us after T0 is written as 1234.500, and MB_ERR_TIMEOUT appears as error 1.
  trace.PaceFallback(T0 + 1'234'500us, 13, MB_ERR_TIMEOUT);
  EXPECT_EQ(written, "# 1234.500 pace timer after request 13 error 1\n");
  EXPECT_EQ(trace.Stats().PaceFallbacks(), 1u);
  // End reports no failure and writes the summary, whose pace-fallbacks count includes the call
  // above.
  EXPECT_FALSE(trace.End());
  EXPECT_NE(written.find("# pace-fallbacks\t1\n"), std::string::npos);
}

// A writer that fails stops the writing at once; the counting goes on and the failure
// is kept for the end.
TEST(TLineTrace, WritesLinesThenTheSummaryAndKeepsTheFirstFailure) {
  const TBytes frame{0x01, 0x03};
  const TEv events[] = {{mf_Request, 0us, 1, 1, frame},
                        {mf_Reply, 2'000us, 1, 1, frame},
                        {mf_Request, 3'000us, 2, 1, frame}};
  // failAt counts writer calls from zero: -1 never fails, 1 fails the first event line after the
  // header, 2 the reply line. Without a failure five writes occur: the header, three event lines
  // and the summary.
  for (const int failAt : {-1, 1, 2}) {
    SCOPED_TRACE(failAt);
    std::vector<std::string> written;
    int calls = 0;
    TLineTrace trace(T0, [&](std::string_view text) {
      ++calls;
      if (calls - 1 == failAt)
        return std::make_error_code(std::errc::no_space_on_device);
      written.emplace_back(text);
      return std::error_code();
    });
    trace.WriteText("# header\n");
    for (const TEv& e : events)
      trace.OnMBFrame(e.Event());
    const std::error_code ec = trace.End();
    // Counting goes on after a write failure: both requests are still counted.
    EXPECT_EQ(trace.Stats().Requests(), 2u);
    if (failAt < 0) {
      EXPECT_FALSE(ec);
      ASSERT_EQ(written.size(), 5u);
      EXPECT_EQ(written[0], "# header\n");
      EXPECT_EQ(written[2], "2.000\tRX\t1\t1\tok\t01 03\n");
      EXPECT_EQ(written[4], TraceSummary(trace.Stats()));
    } else {
      EXPECT_EQ(ec, std::errc::no_space_on_device);
      EXPECT_EQ(trace.Error(), ec);
      EXPECT_EQ(calls, failAt + 1); // nothing more was tried after the failure
      // Only the writes before the failing call were kept, one for failAt 1 and two for failAt 2.
      EXPECT_EQ(written.size(), static_cast<std::size_t>(failAt));
    }
  }
  // Without a writer it only counts.
  TLineTrace counting(T0);
  for (const TEv& e : events)
    counting.OnMBFrame(e.Event());
  EXPECT_FALSE(counting.End());
  EXPECT_EQ(counting.Stats().Requests(), 2u);
  // Request 2 is never answered, so there is one round trip.
  EXPECT_EQ(counting.Stats().RoundTrips(), 1u);
}

} // namespace
} // namespace qor::cli
