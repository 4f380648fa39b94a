/*
 * Holds the store's texts as one language table, each id carrying an English and a Russian text
 * with %1, %2... places, and gives TSettingsMessage its methods. A message is a list of parts,
 * each an id with its arguments. Add and Append build the list; Text renders each part through
 * FormatSettingsText in the requested language and joins them.
 */
#include "util_settings_lang.h"

#include <array>
#include <string_view>

namespace qor {

namespace {
// 17 is the number of rows listed; rows beyond the initialisers would be value-initialised, and
// more than 17 rows do not compile. Each row gives its id, then the English text, then the Russian
// one.
constexpr std::array<TLangTextRow, 17> Rows{{
    // A value of the settings file has another kind than the store expects:
    // %1 value name, %2 key, %3 file.
    {"REG_ERR_WRONG_KIND_INTEGER",
     {"The value \"%1\" in the key \"%2\" of the settings file \"%3\" is not an integer.",
      "Значение \"%1\" в разделе \"%2\" файла настроек \"%3\" не является целым числом."}},
    {"REG_ERR_WRONG_KIND_BOOLEAN",
     {"The value \"%1\" in the key \"%2\" of the settings file \"%3\" is not a yes/no value "
      "(an integer 0 or 1).",
      "Значение \"%1\" в разделе \"%2\" файла настроек \"%3\" не является логическим "
      "значением (целым числом 0 или 1)."}},
    {"REG_ERR_WRONG_KIND_REAL",
     {"The value \"%1\" in the key \"%2\" of the settings file \"%3\" is not a real number "
      "(8 bytes of binary data).",
      "Значение \"%1\" в разделе \"%2\" файла настроек \"%3\" не является вещественным "
      "числом (8 байт двоичных данных)."}},
    {"REG_ERR_WRONG_KIND_TEXT",
     {"The value \"%1\" in the key \"%2\" of the settings file \"%3\" is not a text.",
      "Значение \"%1\" в разделе \"%2\" файла настроек \"%3\" не является строкой."}},
    {"REG_ERR_NO_VALUE",
     {"The value \"%1\" does not exist in the key \"%2\" of the settings file \"%3\".",
      "Значение \"%1\" отсутствует в разделе \"%2\" файла настроек \"%3\"."}},
    {"REG_ERR_NO_KEY",
     {"No key of the settings file \"%1\" is open.",
      "Ни один раздел файла настроек \"%1\" не открыт."}},
    // %1 file, %2 the system's reason.
    {"REG_ERR_READ",
     {"The settings file \"%1\" cannot be read: %2.",
      "Не удаётся прочитать файл настроек \"%1\": %2."}},
    {"REG_ERR_WRITE",
     {"The settings file \"%1\" cannot be written: %2. The file is left as it was.",
      "Не удаётся записать файл настроек \"%1\": %2. Файл оставлен без изменений."}},
    // %1 file, %2 the copy that could not be made, %3 the system's reason.
    {"REG_ERR_KEEP_ASIDE",
     {"The settings file \"%1\" is not written, because a copy of it could not be kept "
      "as \"%2\": %3.",
      "Файл настроек \"%1\" не записан, так как не удалось сохранить его копию "
      "\"%2\": %3."}},
    // Follow a wrong-kind error: %1 the copy.
    {"REG_ORIGINAL_KEPT",
     {"A copy of the file as it was is kept as \"%1\".",
      "Копия файла в прежнем виде сохранена как \"%1\"."}},
    {"REG_ORIGINAL_NOT_KEPT",
     {"A copy of the file could not be kept (%1), so the file will not be written until "
      "it can.",
      "Не удалось сохранить копию файла (%1), поэтому файл не будет записан, пока это не "
      "станет возможным."}},
    {"REG_DEFAULT_USED",
     {"The default is used in its place; the other settings are loaded.",
      "Вместо него используется значение по умолчанию; остальные настройки загружены."}},
    // %1 a count.
    {"REG_MORE_WRONG_KIND",
     {"Further values of the wrong kind, each replaced by its default: %1.",
      "Ещё значений неверного типа, заменённых значениями по умолчанию: %1."}},
    {"REG_DEFAULTS_ALL",
     {"The settings start from their defaults.", "Настройки сброшены к значениям по умолчанию."}},
    // Warnings of a load: %1 file, %2 line, %3 the copy or the system's reason.
    {"REG_WARN_DAMAGED",
     {"The settings file \"%1\" is damaged (line %2) and cannot be read. It is kept as "
      "\"%3\", and the settings start from their defaults.",
      "Файл настроек \"%1\" повреждён (строка %2) и не может быть прочитан. Он сохранён "
      "как \"%3\", а настройки сброшены к значениям по умолчанию."}},
    {"REG_WARN_DAMAGED_NOT_KEPT",
     {"The settings file \"%1\" is damaged (line %2) and cannot be read, and it could not "
      "be kept aside (%3). The settings start from their defaults and will not be written "
      "over the file.",
      "Файл настроек \"%1\" повреждён (строка %2) и не может быть прочитан; сохранить его "
      "копию не удалось (%3). Настройки сброшены к значениям по умолчанию и не будут "
      "записаны поверх файла."}},
    // A serial port that cannot be opened for lack of rights: %1 COM name, %2 device.
    {"COM_PORT_NO_PERMISSION",
     {"You have no permission to open the serial port %1 (%2). Serial ports belong to the "
      "group \"dialout\": add your user to it with \"sudo usermod -aG dialout $USER\", "
      "then log out and log in again.",
      "Нет прав на открытие последовательного порта %1 (%2). Последовательные порты "
      "принадлежат группе \"dialout\": добавьте в неё своего пользователя командой "
      "\"sudo usermod -aG dialout $USER\", затем выйдите из системы и войдите снова."}},
}};
// The single table this file looks texts up in; UtilSettingsLang hands out this same object.
const TLangTable Table{"util_settings_lang", Rows};

} // namespace

// Returns the same namespace-scope object on each call, so the pointer ShellLangTables keeps stays
// valid for the program's run.
const TLangTable& UtilSettingsLang() {
  return Table;
}

// Looks up the text of text.Id in this table for langCode, then lets FormatText fill its %n places
// from Args. REG_MORE_WRONG_KIND, for example, takes the count as its one argument.
std::string FormatSettingsText(const TSettingsText& text, std::uint32_t langCode) {
  return FormatText(LangTableText(Table, text.Id, langCode), text.Args);
}

// Appends one part and returns the message, so calls can chain; LoadReg's Report uses it to add
// REG_DEFAULTS_ALL.
TSettingsMessage& TSettingsMessage::Add(std::string id, std::vector<std::string> args) {
  Parts.push_back(TSettingsText{std::move(id), std::move(args)});
  return *this;
}

// Copies other's parts after this message's own, in order, leaving other unchanged.
TSettingsMessage& TSettingsMessage::Append(const TSettingsMessage& other) {
  Parts.insert(Parts.end(), other.Parts.begin(), other.Parts.end());
  return *this;
}

// Parts are joined by one space, none before the first; a message with no parts gives an empty
// text. A wrong-kind part followed by REG_DEFAULT_USED renders as two sentences in one line.
std::string TSettingsMessage::Text(std::uint32_t langCode) const {
  std::string out;
  for (const auto& p : Parts) {
    if (!out.empty())
      out += ' ';
    out += FormatSettingsText(p, langCode);
  }
  return out;
}

} // namespace qor
