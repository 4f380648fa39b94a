// The configuration window. For now a plain window with its caption; it already
// takes the general settings the launcher hands it.
#pragma once

#include "lang_module.h"
#include "util_settings.h"

#include <QWidget>

namespace qor {

class TConfMainForm final : public QWidget {
public:
  explicit TConfMainForm(QWidget* parent = nullptr);

  const TUtilGenSettings& UtilGenSettings() const { return FUtilGenStn; }
  // Stores the record and takes its language.
  void SetUtilGenSettings(const TUtilGenSettings& value);

  int Lang() const;
  void SetLang(int code);
  void UpdateUI();

private:
  TLangModule FLang;
  TUtilGenSettings FUtilGenStn{};
};

} // namespace qor
