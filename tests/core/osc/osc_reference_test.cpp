// The reference echo on the chart: its samples lie by its own period and offset, so a
// reference taken at another period or offset lands at the times of the echo it showed,
// at either zoom, and only the visible part (with a neighbour at each end) is drawn.
#include "osc_reference.h"

#include <gtest/gtest.h>

#include <memory>

namespace qor {
namespace {

// 200 samples taken at 10 us from 200 us on (offset 400 half-microseconds); sample k
// holds k counts.
TOscReference Reference() {
  auto env = std::make_unique<TADCAverMax>();
  env->Size = 200;
  for (int k = 0; k < 200; ++k)
    env->DataAver[k] = k;
  return OscReferenceFrom(*env, {.Power = 3, .Period = 10, .Offset = 400});
}

TEST(OscReference, TakesTheEnvelopeWithItsControlValues) {
  const TOscReference ref = Reference();
  ASSERT_EQ(ref.Envelope.size(), 200u);
  EXPECT_EQ(ref.Envelope[199], 199);
  EXPECT_EQ(ref.Ctr, (TOscControlData{.Power = 3, .Period = 10, .Offset = 400}));
  // No samples yet: nothing to keep.
  auto none = std::make_unique<TADCAverMax>();
  EXPECT_TRUE(OscReferenceFrom(*none, {.Power = 3, .Period = 10, .Offset = 400}).Empty());
}

TEST(OscReference, LandsAtItsOwnTimesAtAnyZoomAndPeriod) {
  const TOscReference ref = Reference();
  // The live stream at 5 us from 0: zoom x1 shows 0 to 1000 us, x2 0 to 500 us.
  const TOscControlData live{.Power = 1, .Period = 5, .Offset = 0};
  struct TCase {
    int Zoom;
    std::size_t Points;
    double LastX;
  } cases[] = {
      {1, 82, 1010.0}, // samples 0 to 80 inside, 81 beyond the right edge
      {2, 32, 510.0},  // samples 0 to 30 inside, 31 beyond
      {4, 7, 260.0},   // 0 to 250 us: samples 0 to 5, and 6
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zoom);
    const TOscSpan span = OscVisibleSpan(live, 200, c.Zoom);
    const std::vector<TOscPoint> pts = OscReferencePoints(ref, span);
    ASSERT_EQ(pts.size(), c.Points);
    EXPECT_DOUBLE_EQ(pts.front().X, 200.0); // sample 0 at its offset, not at the axis start
    EXPECT_DOUBLE_EQ(pts.back().X, c.LastX);
    // Reference sample 5 (250 us) stands where live sample 50 does.
    EXPECT_DOUBLE_EQ(pts[5].X, OscSampleTime(live, 50));
    EXPECT_DOUBLE_EQ(pts[5].Y, OscCountsToSignal(5));
  }
  // On the distance axis the times take the speed's factor.
  const std::vector<TOscPoint> mm = OscReferencePoints(ref, {0, 1500 * 0.17}, 0.17);
  ASSERT_FALSE(mm.empty());
  EXPECT_DOUBLE_EQ(mm[5].X, 250 * 0.17);
}

TEST(OscReference, DrawsOnlyWhatCrossesTheChart) {
  const TOscReference ref = Reference();
  // Between two samples: the segment that crosses the chart.
  std::vector<TOscPoint> pts = OscReferencePoints(ref, {201, 209});
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_DOUBLE_EQ(pts[0].X, 200.0);
  EXPECT_DOUBLE_EQ(pts[1].X, 210.0);
  // Before and after the reference, and no reference at all.
  EXPECT_TRUE(OscReferencePoints(ref, {0, 150}).empty());
  EXPECT_TRUE(OscReferencePoints(ref, {3000, 4000}).empty());
  EXPECT_TRUE(OscReferencePoints(TOscReference{}, {0, 1000}).empty());
  // A span given high to low is the same span.
  EXPECT_EQ(OscReferencePoints(ref, {500, 0}), OscReferencePoints(ref, {0, 500}));
}

} // namespace
} // namespace qor
