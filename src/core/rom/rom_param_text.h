// Parameters of a configuration image as text: their values, limits and defaults, the
// differences between two images, and the name a saved copy of a sensor's memory takes.
// qorctl prints these texts, and the windows list the same differences.
#pragma once

#include "ROM.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// The shortest text that reads back as the same single-precision value ("0.1",
// "1e+06", "-0", "nan", "inf").
std::string FormatFloat(float value);

// Integer and real texts of one parameter: integers in decimal, reals as FormatFloat.
struct TParamTexts {
  std::string Value, Min, Max, Default;
};
// Empty if the layout has no such parameter or its type has no value.
std::optional<TParamTexts> ParamTexts(const T_ROM_Module& m, const TROMParam& p);

// A parameter's value as ParamTexts gives it; empty if the layout has no such parameter.
std::string ParamValueText(const T_ROM_Module& m, const TROMParam& p);

// A parameter whose value differs between two images: its name and both values as
// ParamValueText prints them.
struct TParamDiff {
  std::string Name, A, B;
};
// The parameters of a's layout whose bytes differ in b (both of the same layout), in
// list order.
std::vector<TParamDiff> DiffParams(const T_ROM_Module& a, const T_ROM_Module& b);

// The file name of a saved copy of a sensor's memory: SERIAL-YYYYMMDD-HHMMSS.data in UTC;
// characters a file name should not carry become '_', an empty serial becomes "sensor".
std::string BackupFileName(std::string_view serial, std::int64_t utcSeconds);

// Where a backup named `name` goes in `dir` without replacing another one: the name
// itself, or with "-2", "-3", ... before its extension when it is taken (the same
// sensor saved twice in one second).
std::filesystem::path FreeBackupPath(const std::filesystem::path& dir, const std::string& name);

} // namespace qor
