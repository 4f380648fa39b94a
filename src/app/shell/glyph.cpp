/*
 * Builds an icon from a resource picture: one twice as wide as high splits into a normal left
 * square and a disabled right square, and any other picture is used whole.
 */
#include "glyph.h"

#include <QPixmap>

namespace qor {

QIcon ResourceIcon(const QString& name) {
  const QPixmap strip(QStringLiteral(":/") + name);
  QIcon icon;
  if (!strip.isNull() && strip.width() == 2 * strip.height()) {
    const int h = strip.height();
    icon.addPixmap(strip.copy(0, 0, h, h), QIcon::Normal);
    icon.addPixmap(strip.copy(h, 0, h, h), QIcon::Disabled);
  } else {
    icon.addPixmap(strip);
  }
  return icon;
}

} // namespace qor
