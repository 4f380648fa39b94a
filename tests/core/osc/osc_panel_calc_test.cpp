// The display panel's arithmetic: axis spans with zoom, the edits' values and
// cross-limits, the off-range arrows, the indicators, markers and level handles.
#include "osc_panel_calc.h"

#include <gtest/gtest.h>

#include <string>

namespace qor {
namespace {

TEST(OscPanelCalc, TimeAndDistanceSpansWithZoom) {
  struct Case {
    std::int32_t Samples, Period, Offset, Zoom;
    double K;
    TOscSpan Span;
  };
  const Case cases[] = {
      {200, 10, 0, 4, 1.0, {0, 500}},    // 50 samples of 10 us
      {200, 10, 0, 1, 1.0, {0, 2000}},   //
      {200, 2, 7, 2, 1.0, {3.5, 203.5}}, // the record starts at 3.5 us
      {201, 2, 0, 4, 1.0, {0, 100}},     // 50.25 samples truncate to 50
      {200, 10, 0, 4, 0.5, {0, 250}},    // the distance axis in mm at 0.5 mm/us
      {200, 10, 0, 0, 1.0, {0, 2000}},   // a zoom below 1 counts as 1
  };
  for (const Case& c : cases) {
    TOscAxisState a;
    a.SizePnt = c.Samples;
    a.Zoom = c.Zoom;
    a.X2K = c.K;
    const TOscControlData ctr{.Power = 0, .Period = c.Period, .Offset = c.Offset};
    EXPECT_EQ(a.DistanceSpan(ctr), c.Span) << c.Samples << " " << c.Zoom << " " << c.K;
  }
}

TEST(OscPanelCalc, OffsetEditShowsMicrosecondsAndStoresHalfMicroseconds) {
  EXPECT_EQ(OscOffsetToEdit(7), 3);
  EXPECT_EQ(OscOffsetFromEdit(3), 6);
  EXPECT_EQ(OscOffsetToEdit(4000), 2000);
  EXPECT_EQ(OscOffsetToEdit(-7), -3); // truncation toward zero
}

TEST(OscPanelCalc, VerticalLimitsKeepTheirOrder) {
  // A limit at or beyond the other one is refused: the one held stays.
  EXPECT_DOUBLE_EQ(OscMaxLimit(4.0, 1.0, 5.0), 4.0);
  EXPECT_DOUBLE_EQ(OscMaxLimit(1.0, 1.0, 5.0), 5.0);
  EXPECT_DOUBLE_EQ(OscMaxLimit(0.5, 1.0, 5.0), 5.0);
  EXPECT_DOUBLE_EQ(OscMinLimit(1.0, 4.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(OscMinLimit(4.0, 4.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(OscMinLimit(9.0, 4.0, 0.0), 0.0);
}

TEST(OscPanelCalc, PowerBeyondTheListFallsBackToAutomatic) {
  EXPECT_EQ(OscPowerInList(5, 3), 0);
  EXPECT_EQ(OscPowerInList(3, 3), 3);
  EXPECT_EQ(OscPowerInList(0, 1), 0);
}

TEST(OscPanelCalc, OffRangeArrows) {
  struct Case {
    double Time, Min, Max;
    TOscArrow Arrow;
  };
  const Case cases[] = {
      {0.0, 10, 100, TOscArrow::None}, // no echo time: no arrow though 0 is off the axis
      {5.0, 10, 100, TOscArrow::Left},   {10.0, 10, 100, TOscArrow::None},
      {100.0, 10, 100, TOscArrow::None}, {100.5, 10, 100, TOscArrow::Right},
      {-5.0, 10, 100, TOscArrow::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OscOffRangeArrow(c.Time, 1.0, c.Min, c.Max), c.Arrow) << c.Time;

  const TOscArrowShape left = OscArrowShape(TOscArrow::Left, 600);
  EXPECT_EQ(left.BarLeft, 560);
  EXPECT_EQ(left.BarRight, 640);
  EXPECT_EQ(left.Triangle[2], (TOscPoint{510, 50}));
  const TOscArrowShape right = OscArrowShape(TOscArrow::Right, 600);
  EXPECT_EQ(right.Triangle[0], (TOscPoint{640, 20}));
  EXPECT_EQ(right.Triangle[1], (TOscPoint{640, 80}));
  EXPECT_EQ(right.Triangle[2], (TOscPoint{690, 50}));
}

TEST(OscPanelCalc, IndicatorsInDisplayOrder) {
  TConvData conv;
  conv.Time = 1;
  conv.Temperature = 2;
  conv.Distance10s = 3;
  conv.Distance60s = 4;
  conv.Quality = 5;
  conv.Fluctuation = 6;
  const TOscIndicatorList all = OscIndicators({true, true, true, true, true, true}, conv);
  ASSERT_EQ(all.Count, 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(all.Items[static_cast<std::size_t>(i)].Value, i + 1);
  EXPECT_EQ(std::string(all.Items[2].LabelId), "STR_OSC_IND_LEVEL10S");
  const TOscIndicatorList some = OscIndicators({.Temperature = true, .Fluctuation = true}, conv);
  ASSERT_EQ(some.Count, 2);
  EXPECT_EQ(std::string(some.Items[0].LabelId), "STR_OSC_IND_TEMPERATURE");
  EXPECT_EQ(some.Items[1].Value, 6);
  EXPECT_EQ(OscIndicators({}, conv).Count, 0);
}

TEST(OscPanelCalc, MarkerRule) {
  const TOscSpan x{0, 100};
  const TOscSpan y{0, 5};
  EXPECT_TRUE(OscMarkerAccepted(true, 0, 50, 2, x, y));
  EXPECT_TRUE(OscMarkerAccepted(true, 4, 100, 5, x, y)); // edges count as inside
  EXPECT_FALSE(OscMarkerAccepted(true, 5, 50, 2, x, y)); // a sixth marker
  EXPECT_FALSE(OscMarkerAccepted(false, 0, 50, 2, x, y));
  EXPECT_FALSE(OscMarkerAccepted(true, 0, 101, 2, x, y));
  EXPECT_FALSE(OscMarkerAccepted(true, 0, 50, -0.1, x, y));
}

TEST(OscPanelCalc, HandlesSitInsideBothEnds) {
  // 1000 us over 500 pixels: 2 us per pixel, a handle of 6 pixels sits 16 us inside.
  const auto h = OscHandlePoints({0, 1000}, 50, 550, 6, 40.0);
  EXPECT_EQ(h[0], (TOscPoint{16, 40}));
  EXPECT_EQ(h[1], (TOscPoint{984, 40}));
  const auto flat = OscHandlePoints({0, 1000}, 50, 50, 6, 1.0); // no pixels yet
  EXPECT_EQ(flat[0].X, 0);
  EXPECT_EQ(flat[1].X, 1000);
}

} // namespace
} // namespace qor
