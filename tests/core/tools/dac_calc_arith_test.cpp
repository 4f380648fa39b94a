// The arithmetic of the DAC calibration: accumulation, noise span, reduction,
// crossing, approximation and validity.
#include "dac_calc_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qor {
namespace {

std::unique_ptr<TADCAverMax> Envelope(const std::vector<std::int32_t>& v) {
  auto a = std::make_unique<TADCAverMax>();
  std::copy(v.begin(), v.end(), a->DataAver);
  a->Size = static_cast<std::int32_t>(v.size());
  return a;
}

std::unique_ptr<TGraphOsc> Curve(const std::vector<TGraphOscPoint>& pts) {
  auto g = std::make_unique<TGraphOsc>();
  std::copy(pts.begin(), pts.end(), g->Data);
  g->Size = static_cast<std::int32_t>(pts.size());
  return g;
}

std::vector<TGraphOscPoint> Points(const TGraphOsc& g) {
  return {g.Data, g.Data + g.Size};
}

TEST(DACAccumulate, FirstThreeFramesOnlyFillCellsThenTheEnvelopeAverages) {
  struct Step {
    int phase, compLevel, sample;
    std::int32_t envAver10, envAver2; // envelope afterwards, window 10 and window 2
  };
  // Cells hold sample - CompLevel + 500.
  const Step steps[] = {
      {0, 500, 10, 0, 0},   {1, 400, -60, 0, 0}, {2, 500, 30, 0, 0},
      {3, 500, 20, 40, 40}, // fourth frame: the phase maximum (40 from phase 1)
      {0, 500, 61, 50, 50}, // w 2: (61 + 40) / 2 = 50.5 rounds to the even 50
      {1, 500, 0, 54, 56},  // w 3: (61 + 2 x 50) / 3 = 53.7; window 2: (61 + 50) / 2 = 55.5
  };
  for (const std::int32_t window : {10, 2}) {
    SCOPED_TRACE(window);
    auto a = std::make_unique<TADCAverMax>();
    auto f = std::make_unique<TOscMeasData>();
    std::int32_t cnt = 0;
    f->ADC.Size = 30;
    for (const Step& s : steps) {
      f->Conv.ADCStep = s.phase;
      f->Conv.CompLevel = s.compLevel;
      std::fill(f->ADC.Data, f->ADC.Data + 30, s.sample);
      DACAccumulate(*a, cnt, *f, window);
      EXPECT_EQ(a->DataAver[29], window == 10 ? s.envAver10 : s.envAver2);
    }
    EXPECT_EQ(cnt, 6);
    EXPECT_EQ(a->AverCount, window == 10 ? 3 : 2);
    EXPECT_EQ(a->Size, 30);
    EXPECT_EQ(a->DataAver[30], 0);
    EXPECT_EQ(a->Data[0][1], 0); // phase 1 cell of the last frame: 0 - 500 + 500

    DACResetAccumulation(*a, cnt);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(a->AverCount, 0);
    EXPECT_EQ(a->DataAver[29], 0);
    EXPECT_EQ(a->Data[0][0], 0);
  }
}

TEST(DACNoiseSpan, SpanAfterTheFirstTwentySamplesWithItsFloor) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> env;
    std::int32_t span;
  };
  auto flatWith = [](std::size_t at, std::int32_t v) {
    std::vector<std::int32_t> e(200, 700);
    e[at] = v;
    return e;
  };
  const Row rows[] = {
      {"flat noise", std::vector<std::int32_t>(200, 700), 25},
      {"span 24 is raised", flatWith(100, 724), 25},
      {"span 25 stays", flatWith(100, 725), 25},
      {"span 26 stays", flatWith(100, 674), 26},
      {"sample 19 is left out", flatWith(19, 2000), 25},
      {"sample 20 counts", flatWith(20, 2000), 1300},
      {"no sample beyond the first twenty", std::vector<std::int32_t>(20, 5), 25},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(DACNoiseSpan(*Envelope(r.env)), r.span);
  }
}

TEST(DACReduce, WindowMaximaValleyFillAndNonIncreasing) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> env;
    std::int32_t scale;
    std::vector<TGraphOscPoint> curve;
  };
  const Row rows[] = {
      // m 2, t 5: maxima 9, 2, 8, 7; the valley 2 becomes (9 + 8) / 2 = 8.5 -> 8.
      {"valley", {0, 5, 9, 1, 2, 8, 3, 4, 7, 6}, 5, {{0, 9}, {2, 9}, {4, 8}, {6, 8}, {8, 7}}},
      // m 3, t 2: the samples after the last whole window are left out.
      {"tail", {0, 3, 1, 5, 2, 4, 99}, 3, {{0, 5}, {3, 5}}},
      // A rise is cut to the level before it (after the valleys are filled).
      {"rise", {0, 3, 1, 5, 2, 4, 0}, 7, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 0}}},
      {"one window", {100, 1, 7, 3}, 1, {{0, 7}}},
      // The filled valley is seen by the next test: 0 between 10 and 10 -> 10.
      {"chained",
       {0, 20, 0, 10, 0, 10, 0},
       7,
       {{0, 20}, {1, 20}, {2, 15}, {3, 10}, {4, 10}, {5, 10}, {6, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto g = std::make_unique<TGraphOsc>();
    DACReduce(*Envelope(r.env), r.scale, *g);
    EXPECT_EQ(Points(*g), r.curve);
  }
  // With the defaults and 200 samples: windows of 4, 50 points.
  auto g = std::make_unique<TGraphOsc>();
  DACReduce(*Envelope(std::vector<std::int32_t>(200, 1)), 50, *g);
  EXPECT_EQ(g->Size, 50);
  EXPECT_EQ(g->Data[49].X, 196);
}

TEST(DACApproximate, PointsOnTheCurveAndTheirValidity) {
  struct Row {
    const char* name;
    std::vector<TGraphOscPoint> curve;
    std::int32_t low, n;
    bool crossing;
    std::vector<TGraphOscPoint> approx; // before the validity test
    bool valid;
  };
  const Row rows[] = {
      // d = rounded((0.9 x 1000 - 150) / 3) = 250; 650 lies at 187.5 -> 188.
      {"within 0..250",
       {{0, 1000}, {100, 1000}, {200, 600}, {250, 100}},
       150,
       4,
       true,
       {{125, 900}, {188, 650}, {220, 400}, {245, 150}},
       true},
      {"last point beyond 250",
       {{0, 1000}, {100, 1000}, {200, 600}, {300, 100}},
       150,
       4,
       true,
       {{125, 900}, {188, 650}, {240, 400}, {290, 150}},
       false},
      // The curve passes exactly through the low level: no strict crossing, index -1.
      {"level met only at a point",
       {{0, 1100}, {4, 1000}, {8, 900}},
       1000,
       2,
       true,
       {{4, 990}, {-1, 1000}},
       false},
      {"curve above the level", {{0, 1000}, {4, 900}}, 800, 2, false, {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto g = Curve(r.curve);
    EXPECT_EQ(DACCrossing(*g, r.low), r.crossing);
    if (!r.crossing)
      continue;
    DACApproximate(*g, r.low, r.n);
    EXPECT_EQ(Points(*g), r.approx);
    EXPECT_EQ(DACValidate(*g), r.valid);
    for (std::int32_t k = 0; k < g->Size; ++k) {
      EXPECT_EQ(g->Data[k].X, r.valid ? r.approx[k].X : 0);
      EXPECT_EQ(g->Data[k].Y, r.approx[k].Y); // levels stay
    }
  }
}

TEST(DACValidate, RangeAndOrder) {
  struct Row {
    std::vector<TGraphOscPoint> pts;
    bool valid;
  };
  const Row rows[] = {
      {{{0, 5}, {0, 4}, {250, 3}}, true},
      {{{-1, 5}, {3, 4}}, false},
      {{{5, 5}, {4, 4}}, false},
      {{{5, 5}, {251, 4}}, false},
  };
  for (const Row& r : rows) {
    auto g = Curve(r.pts);
    EXPECT_EQ(DACValidate(*g), r.valid);
  }
}

} // namespace
} // namespace qor
