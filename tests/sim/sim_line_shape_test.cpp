// How the simulated line delivers a reply: at once, at the wire's pace, in pieces, and
// in the bursts of a USB adapter's latency timer; every byte once, in order.
#include "sim_line.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qor::sim {
namespace {

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> b(n);
  std::iota(b.begin(), b.end(), std::uint8_t{1});
  return b;
}

TEST(SimLineShape, BurstsKeepEveryByteInOrderAndTheirTimes) {
  struct TCase {
    const char* Name;
    std::size_t Bytes;
    std::uint32_t Baud;
    TSimLineShape Shape;
    std::vector<std::size_t> Sizes; // of the bursts; empty: only checked for order
    std::vector<us> At;             // of the bursts; empty: not checked
  };
  const std::vector<TCase> cases{
      {"at once", 37, 19200, {}, {37}, {0us}},
      {"at the wire's pace", 37, 19200, {true, 0, 0, false}, {37}, {us{37 * 520}}},
      {"through a 16 ms latency timer, all there at once",
       37,
       19200,
       {false, 16, 0, false},
       {37},
       {16ms}},
      // 37 bytes take 19.2 ms at 19200 baud: the timer started by the first byte
      // delivers the 31 that are whole by then, the next one the rest.
      {"through a 16 ms latency timer at the wire's pace",
       37,
       19200,
       {true, 16, 0, false},
       {31, 6},
       {us{520 + 16000}, us{32 * 520 + 16000}}},
      {"a full USB packet goes at once", 100, 19200, {false, 16, 0, false}, {62, 38}, {0us, 16ms}},
      {"in pieces", 37, 19200, {false, 0, 0, true}, {}, {}},
      {"in pieces through a jittery timer", 464, 57600, {true, 16, 4, true}, {}, {}},
  };
  std::mt19937_64 rng(7);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::uint8_t> bytes = Counting(c.Bytes);
    const std::vector<TSimBurst> bursts = ShapeSimOutput(bytes, c.Baud, c.Shape, rng);
    std::vector<std::uint8_t> joined;
    std::vector<std::size_t> sizes;
    std::vector<us> at;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
      EXPECT_FALSE(bursts[i].Bytes.empty());
      if (i > 0) {
        EXPECT_LE(bursts[i - 1].At, bursts[i].At);
      }
      joined.insert(joined.end(), bursts[i].Bytes.begin(), bursts[i].Bytes.end());
      sizes.push_back(bursts[i].Bytes.size());
      at.push_back(bursts[i].At);
    }
    EXPECT_EQ(joined, bytes);
    if (!c.Sizes.empty()) {
      EXPECT_EQ(sizes, c.Sizes);
    }
    if (!c.At.empty()) {
      EXPECT_EQ(at, c.At);
    }
    if (c.Shape.Split) {
      EXPECT_GE(bursts.size(), 2u);
      EXPECT_LE(bursts.size(), c.Shape.LatencyMs > 0 ? 64u : 4u);
    }
    if (c.Shape.JitterMs > 0) {
      // The last byte on the wire (three gaps of at most 2 ms included), then at most
      // the latency and the jitter.
      const us wire{static_cast<std::int64_t>(c.Bytes * 10'000'000 / c.Baud) + 3 * 2000};
      EXPECT_LE(bursts.back().At, wire + us{(c.Shape.LatencyMs + c.Shape.JitterMs) * 1000});
    }
  }
}

} // namespace
} // namespace qor::sim
