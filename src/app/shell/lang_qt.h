// A window's text by ID from its language module, as a Qt string.
#pragma once

#include "lang_module.h"

#include <QString>

namespace qor {

inline QString LangQText(const TLangModule& lang, const char* id) {
  return QString::fromStdString(lang.GetStr(id));
}

} // namespace qor
