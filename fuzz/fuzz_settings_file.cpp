// Arbitrary bytes as the settings file. Parsing never crashes; whatever parses formats
// back to text that parses to the same document; the store loads from it (failing
// only with its own error) and what it saves loads again cleanly.
#include "reg_file.h"
#include "registry.h"
#include "util_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

using namespace qor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<TRegParseError> error;
  TRegDocument doc = TRegDocument::Parse(text, error);
  if (error) {
    if (error->Line == 0)
      std::abort();
    return 0;
  }
  const std::string formatted = doc.Format();
  std::optional<TRegParseError> again;
  if (!(TRegDocument::Parse(formatted, again) == doc) || again)
    std::abort();

  auto reg = std::make_unique<TRegMemoryRegistry>("fuzz.reg", std::move(doc));
  TRegMemoryRegistry& store = *reg;
  TUtilitySettingsModule m(std::move(reg));
  try {
    m.LoadReg();
  } catch (const ERegistryError&) {
    // A wrong kind: reported, the records are complete all the same.
  }
  m.SaveReg();
  const std::string saved = store.Document().Format();

  auto reg2 = std::make_unique<TRegMemoryRegistry>("fuzz.reg", store.Document());
  TRegMemoryRegistry& store2 = *reg2;
  TUtilitySettingsModule back(std::move(reg2));
  back.LoadReg(); // everything the store wrote has the right kind now
  back.SaveReg();
  if (store2.Document().Format() != saved)
    std::abort();
  return 0;
}
