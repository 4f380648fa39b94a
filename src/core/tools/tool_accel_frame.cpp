/*
 * Keeps the accelerometer window's drawing square while its frame is dragged. AccelFrameEdge finds
 * the dragged edge from the rectangles before and after the drag, and AccelFrameRect rebuilds the
 * proposed rectangle around one square side plus the borders and panel. AccelFrameSide reads that
 * side back from a rectangle.
 */
#include "tool_accel_frame.h"

#include <algorithm>

namespace qor {

std::int32_t AccelRequestedSide(std::int32_t value, std::int32_t minSize) {
  return std::max(value, minSize);
}

TFrameEdge AccelFrameEdge(const TFrameRect& before, const TFrameRect& proposed) {
  // A pure move changes all four coordinates, so the size test below runs before any of these
  // flags is used.
  const bool left = proposed.Left != before.Left;
  const bool right = proposed.Right != before.Right;
  const bool top = proposed.Top != before.Top;
  const bool bottom = proposed.Bottom != before.Bottom;
  if (proposed.Width() == before.Width() && proposed.Height() == before.Height())
    return fe_None; // moved or unchanged
  // Corners are tested before single edges; with Left and Right both changed and Top and Bottom
  // not, fe_Left wins.
  if (top && left)
    return fe_TopLeft;
  if (top && right)
    return fe_TopRight;
  if (bottom && left)
    return fe_BottomLeft;
  if (bottom && right)
    return fe_BottomRight;
  if (left)
    return fe_Left;
  if (right)
    return fe_Right;
  if (top)
    return fe_Top;
  // Reached when only the height changed while Top stayed put.
  return fe_Bottom;
}

std::int32_t AccelFrameSide(const TFrameRect& rect, const TAccelFrameLimits& limits) {
  // The tighter dimension decides the side, which is not raised to MinSize here and goes negative
  // for a rectangle smaller than its borders.
  return std::min(rect.Width() - limits.BorderWidth,
                  rect.Height() - limits.BorderHeight - limits.PanelHeight);
}

TFrameRect AccelFrameRect(const TFrameRect& proposed, TFrameEdge edge,
                          const TAccelFrameLimits& limits) {
  const bool followWidth =
      edge == fe_Left || edge == fe_Right || edge == fe_TopLeft || edge == fe_BottomLeft;
  // Example: BorderWidth 20, MinSize 100, a width of 300 dragged on the right gives side 280 and w
  // 300.
  const std::int32_t side =
      std::max(followWidth ? proposed.Width() - limits.BorderWidth
                           : proposed.Height() - limits.BorderHeight - limits.PanelHeight,
               limits.MinSize);
  const std::int32_t w = side + limits.BorderWidth;
  const std::int32_t h = side + limits.BorderHeight + limits.PanelHeight;
  switch (edge) {
  case fe_Left:
  case fe_BottomLeft: // top-right stays
    return {proposed.Right - w, proposed.Top, proposed.Right, proposed.Top + h};
  case fe_TopLeft: // bottom-right stays
    return {proposed.Right - w, proposed.Bottom - h, proposed.Right, proposed.Bottom};
  case fe_Top:
  case fe_TopRight: // bottom-left stays
    return {proposed.Left, proposed.Bottom - h, proposed.Left + w, proposed.Bottom};
  default: // right, bottom, bottom-right and a plain resize: top-left stays
    return {proposed.Left, proposed.Top, proposed.Left + w, proposed.Top + h};
  }
}

std::int32_t AccelLetterColor(std::int32_t fill) {
  const std::int32_t r = fill & 0xFF;
  const std::int32_t g = (fill >> 8) & 0xFF;
  const std::int32_t b = (fill >> 16) & 0xFF;
  // Perceived brightness (ITU-R BT.601 weights) on 0..255000.
  return 299 * r + 587 * g + 114 * b >= 128000 ? 0x000000 : 0xFFFFFF;
}

} // namespace qor
