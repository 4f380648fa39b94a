// The accelerometer tool's window frame: the side follows one edge, never drops below
// the minimum, and the corner opposite the dragged edge stays.
#include "tool_accel_frame.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Drawing of 300 in a window with 8-pixel side borders and a 30-pixel title plus
// bottom border; minimum side 200.
constexpr TAccelFrameLimits Limits{200, 16, 38, 0};
constexpr TFrameRect Before{100, 100, 416, 438}; // side 300

TEST(AccelFrame, SideFollowsTheDraggedEdgeAndTheOppositeCornerStays) {
  struct Row {
    const char* what;
    TFrameEdge edge;
    TFrameRect proposed;
    TFrameRect expected;
  };
  const Row rows[] = {
      // Wider from the right: the height follows, the top-left stays.
      {"right", fe_Right, {100, 100, 456, 438}, {100, 100, 456, 478}},
      // Narrower from the left: the height follows, the top-right stays.
      {"left", fe_Left, {150, 100, 416, 438}, {150, 100, 416, 388}},
      {"bottom-left", fe_BottomLeft, {50, 100, 416, 460}, {50, 100, 416, 488}},
      // Top-left follows the width; the bottom-right stays.
      {"top-left", fe_TopLeft, {80, 60, 416, 438}, {80, 80, 416, 438}},
      // Taller from the bottom: the width follows, the top-left stays.
      {"bottom", fe_Bottom, {100, 100, 416, 478}, {100, 100, 456, 478}},
      {"bottom-right", fe_BottomRight, {100, 100, 500, 418}, {100, 100, 396, 418}},
      // From the top and the top-right the bottom-left stays.
      {"top", fe_Top, {100, 60, 416, 438}, {100, 60, 456, 438}},
      {"top-right", fe_TopRight, {100, 120, 500, 438}, {100, 120, 396, 438}},
      // Below the minimum: widened back to 200 + borders, the opposite corner kept.
      {"left below min", fe_Left, {350, 100, 416, 438}, {200, 100, 416, 338}},
      {"right below min", fe_Right, {100, 100, 150, 438}, {100, 100, 316, 338}},
      {"top-left below min", fe_TopLeft, {400, 400, 416, 438}, {200, 200, 416, 438}},
      {"top below min", fe_Top, {100, 430, 416, 438}, {100, 200, 316, 438}},
      {"bottom-right to nothing", fe_BottomRight, {100, 100, 100, 100}, {100, 100, 316, 338}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const TFrameRect got = AccelFrameRect(r.proposed, r.edge, Limits);
    EXPECT_EQ(got, r.expected);
    EXPECT_EQ(got.Width() - Limits.BorderWidth, got.Height() - Limits.BorderHeight);
    EXPECT_GE(AccelFrameSide(got, Limits), Limits.MinSize);
  }
}

TEST(AccelFrame, CalibrationPanelAddsItsHeightBelowTheSquare) {
  TAccelFrameLimits calibrating = Limits;
  calibrating.PanelHeight = AccelCalPanelHeight;
  // The bottom edge of a calibrating window: the side is the height less the panel.
  const TFrameRect got = AccelFrameRect({100, 100, 416, 558}, fe_Bottom, calibrating);
  EXPECT_EQ(got, (TFrameRect{100, 100, 436, 558}));
  EXPECT_EQ(AccelFrameSide(got, calibrating), 320);
  // Below the minimum the window still holds the panel under a 200 square.
  EXPECT_EQ(AccelFrameRect({100, 100, 120, 200}, fe_Right, calibrating),
            (TFrameRect{100, 100, 316, 438}));
}

TEST(AccelFrame, EdgeFromTheRectangleBeforeAndAfter) {
  struct Row {
    TFrameRect proposed;
    TFrameEdge edge;
  };
  const Row rows[] = {
      {{90, 100, 416, 438}, fe_Left},
      {{100, 100, 420, 438}, fe_Right},
      {{100, 90, 416, 438}, fe_Top},
      {{100, 100, 416, 440}, fe_Bottom},
      {{90, 90, 416, 438}, fe_TopLeft},
      {{100, 90, 420, 438}, fe_TopRight},
      {{90, 100, 416, 440}, fe_BottomLeft},
      {{100, 100, 420, 440}, fe_BottomRight},
      {{110, 110, 426, 448}, fe_None}, // moved, same size
      {Before, fe_None},
  };
  for (const Row& r : rows)
    EXPECT_EQ(AccelFrameEdge(Before, r.proposed), r.edge)
        << r.proposed.Left << "," << r.proposed.Top << "," << r.proposed.Right << ","
        << r.proposed.Bottom;
}

TEST(AccelFrame, RequestedSideAndLetterColour) {
  EXPECT_EQ(AccelRequestedSide(300, 200), 300);
  EXPECT_EQ(AccelRequestedSide(150, 200), 200);
  EXPECT_EQ(AccelRequestedSide(-5, 200), 200); // a damaged stored size
  struct Row {
    std::int32_t fill, letter;
  };
  const Row rows[] = {{0x00FFFF, 0x000000},  // yellow cursor: black letter
                      {0x00FF00, 0x000000},  // lime
                      {0x000000, 0xFFFFFF},  // black: white letter
                      {0x800000, 0xFFFFFF},  // navy (blue in the high byte)
                      {0x0000FF, 0xFFFFFF},  // red
                      {0xFFFFFF, 0x000000}}; // white
  for (const Row& r : rows)
    EXPECT_EQ(AccelLetterColor(r.fill), r.letter) << std::hex << r.fill;
}

} // namespace
} // namespace qor
