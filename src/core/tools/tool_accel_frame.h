// How the accelerometer tool's window keeps its drawing square while the user drags its
// frame, and the side it asks for: plain arithmetic on rectangles, without a window.
#pragma once

#include <cstdint>

namespace qor {

// A window rectangle; Right and Bottom lie one past the last pixel.
struct TFrameRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TFrameRect&, const TFrameRect&) = default;
};

// The edge or corner of the frame that the user drags.
enum TFrameEdge : std::uint8_t {
  fe_None,
  fe_Left,
  fe_Right,
  fe_Top,
  fe_Bottom,
  fe_TopLeft,
  fe_TopRight,
  fe_BottomLeft,
  fe_BottomRight
};

// What surrounds the square drawing: the window's borders and, while a calibration
// runs, the calibration panel below the drawing.
struct TAccelFrameLimits {
  std::int32_t MinSize = 0;     // smallest side of the drawing
  std::int32_t BorderWidth = 0; // window width less the drawing's side
  std::int32_t BorderHeight = 0;
  std::int32_t PanelHeight = 0; // the calibration panel, 0 when none is shown
};

// The height of the calibration panel below the drawing.
inline constexpr std::int32_t AccelCalPanelHeight = 100;

// The side a requested side gives: never below the minimum.
std::int32_t AccelRequestedSide(std::int32_t value, std::int32_t minSize);

// Which edge moved from before to proposed (fe_None when neither size changed).
TFrameEdge AccelFrameEdge(const TFrameRect& before, const TFrameRect& proposed);

// The rectangle the window takes for a proposed one while edge is dragged: the side
// follows the width for the left, right, top-left and bottom-left edges and the height
// for the others, is at least the minimum, and the corner opposite the dragged edge
// stays where it is in the proposed rectangle.
TFrameRect AccelFrameRect(const TFrameRect& proposed, TFrameEdge edge,
                          const TAccelFrameLimits& limits);

// The drawing's side inside a window rectangle.
std::int32_t AccelFrameSide(const TFrameRect& rect, const TAccelFrameLimits& limits);

// A colour (0x00BBGGRR) that stands out on the given fill: black on light, white on
// dark. The markers' letters use it, so they stay legible in any cursor colour.
std::int32_t AccelLetterColor(std::int32_t fill);

} // namespace qor
