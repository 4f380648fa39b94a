// Colours of the settings (0x00BBGGRR, red in the low byte) as Qt colours and back.
#pragma once

#include "settings_types.h"

#include <QColor>

namespace qor {

inline QColor QColorOf(TColor c, int alpha = 255) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, alpha);
}

inline TColor TColorOf(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace qor
