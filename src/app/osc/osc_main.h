// The oscilloscope window. For now a plain window with its caption; it already takes
// the settings the launcher hands it and reports changed oscilloscope settings back.
#pragma once

#include "lang_module.h"
#include "util_settings.h"

#include <QWidget>

#include <functional>

namespace qor {

class TOscMainForm final : public QWidget {
public:
  explicit TOscMainForm(QWidget* parent = nullptr);

  bool DebugEnable() const { return FDebugEn; }
  void SetDebugEnable(bool value);
  bool AdminEnable() const { return FAdminEn; }
  void SetAdminEnable(bool value);

  const TOscSettings& OscSettings() const { return FOscStn; }
  void SetOscSettings(const TOscSettings& value) { FOscStn = value; }
  const TUtilGenSettings& UtilGenSettings() const { return FUtilGenStn; }
  // Stores the record and takes its language.
  void SetUtilGenSettings(const TUtilGenSettings& value);

  int Lang() const;
  void SetLang(int code);

  // Raised when the window's oscilloscope settings change.
  std::function<void()> OnChangeOscSettings;

  void UpdateUI();

private:
  TLangModule FLang;
  bool FDebugEn = false;
  bool FAdminEn = false;
  TOscSettings FOscStn{};
  TUtilGenSettings FUtilGenStn{};
};

} // namespace qor
