// Button pictures from the program's resources. A picture twice as wide as high
// holds two glyphs side by side: the normal one and the disabled one.
#pragma once

#include <QIcon>
#include <QString>

namespace qor {
QIcon ResourceIcon(const QString& name);
}
