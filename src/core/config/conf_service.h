// The configuration window's service functions without widgets: which page field shows
// which parameter (for the compare list and its jump to the field), the differences of
// the window's image from another image, the fields whose value is not the layout's
// default, and the steps of a write with a backup before it and a read-back after it.
#pragma once

#include "ROM.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// The pages of the configuration window that show parameters.
enum class TConfPage : std::uint8_t { None, Meas, Data, Int };

// A parameter a page shows: its page, the text ID of its label, the text ID of its
// unit (empty when none).
struct TConfParamView {
  const char* Name;
  TConfPage Page;
  const char* CaptionId;
  const char* UnitId;
};
// Every parameter that a page field shows, in the pages' order.
std::span<const TConfParamView> ConfParamViews();
// The entry of a parameter, or null when no page shows it.
const TConfParamView* ConfFindParamView(std::string_view name);

// One line of the compare list: the parameter, where a page shows it, both values
// as qorctl diff prints them (Mine: the window's image; Other: the file or sensor).
struct TConfDiffRow {
  std::string Name;
  TConfPage Page = TConfPage::None;
  std::string CaptionId; // empty when no page shows it
  std::string UnitId;
  std::string Mine, Other;
};
struct TConfCompareResult {
  std::vector<TConfDiffRow> Rows;
  // Why the images could not be compared (an image of no supported layout); empty
  // when they were.
  std::string Error;
};
// The differences between two images, each brought to the newest layout first as the
// window and qorctl convert it; in the layout's order.
TConfCompareResult ConfCompareImages(TROMMemView mine, TROMMemView other);

// A page parameter whose value differs from the layout's default, with the default
// as ParamTexts prints it.
struct TConfNonDefault {
  std::string Name;
  std::string Default;
};
// The parameters of ConfParamViews whose value in the image is not their default.
std::vector<TConfNonDefault> ConfNonDefaultParams(const T_ROM_Module& rom);

// ---- The write with its options ----

// The window's steps of a write. Backup: read the sensor; SaveBackup: store what was
// read as a data file; Write: the sensor stores the image; Verify: read the sensor
// back and compare; Done: nothing more.
enum class TConfWriteStep : std::uint8_t { Backup, SaveBackup, Write, Verify, Done };
struct TConfWriteOptions {
  bool Backup = false;
  bool Verify = false;
};
// The first step of a write; with both options off the write alone.
TConfWriteStep ConfWriteFirstStep(TConfWriteOptions options);
// The step after one that succeeded.
TConfWriteStep ConfWriteNextStep(TConfWriteStep done, TConfWriteOptions options);

// How far a failed write's store got: never sent (or refused by the sensor), sent with
// its answer lost, acknowledged.
enum class TConfStored : std::uint8_t { No, Maybe, Acknowledged };

// What the window tells when a step failed (the text ID, formatted with the backup's
// path where it takes one): a failed backup writes nothing; a failed write keeps the
// backup, and one that failed after its store went out says the sensor may hold the new
// configuration; a failed read-back says the write itself was done.
const char* ConfWriteFailureTextId(TConfWriteStep failed, bool backupSaved,
                                   TConfStored stored = TConfStored::No);

} // namespace qor
