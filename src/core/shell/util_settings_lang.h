// Texts of the settings store, its file and the serial port names: errors and
// warnings the launcher shows to the user. The store itself has no language, so a
// message keeps its text ID and inserted values and is formatted when it is shown.
#pragma once

#include "lang_module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

const TLangTable& UtilSettingsLang();

// One sentence: a text ID of the table above and the values put in for %1, %2, ...
struct TSettingsText {
  std::string Id;
  std::vector<std::string> Args;

  bool operator==(const TSettingsText&) const = default;
};

// A message of one or more sentences, formatted in whichever language is current
// when it is shown.
struct TSettingsMessage {
  std::vector<TSettingsText> Parts;

  bool Empty() const { return Parts.empty(); }
  TSettingsMessage& Add(std::string id, std::vector<std::string> args = {});
  TSettingsMessage& Append(const TSettingsMessage& other);
  // The sentences in the language of the code, one after the other; English for a
  // code the system does not know.
  std::string Text(std::uint32_t langCode = 0) const;

  bool operator==(const TSettingsMessage&) const = default;
};

// One text of the table with %1..%9 replaced by the values ("%%" stands for "%").
std::string FormatSettingsText(const TSettingsText& text, std::uint32_t langCode);

} // namespace qor
