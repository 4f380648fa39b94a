/*
 * Serves the configuration window without widgets. A fixed table maps parameter names to page,
 * caption and unit text IDs, and lookups in it label both the compare rows and the non-default
 * marks. A compare loads each image into its own module and converts it when it is older, then
 * joins the per-parameter differences with the table. The write helpers form a small state machine
 * that the caller drives: it asks for the first step, then for the next step after each success,
 * and on a failure asks which text to show.
 */
#include "conf_service.h"

#include "rom_param_text.h"

#include <algorithm>

namespace qor {

namespace {

// Unit text IDs shared by several entries of Views; an empty UnitId means the field shows no unit.
constexpr const char* Mm = "STR_PCG_UNITS_DISTANCE_MM";
constexpr const char* Hz = "STR_PCG_UNITS_FREQ_HZ";
constexpr const char* Volt = "STR_PCG_UNITS_VOLT";
constexpr const char* Percent = "STR_PCG_UNITS_PERCENT";

// Names are matched exactly by a linear search, and the order here is the order ConfParamViews
// returns. Caption IDs may repeat (the AO and IO value limits share theirs), so lookups go by Name
// only.
constexpr TConfParamView Views[] = {
    {"Calc_US_Speed_Mode", TConfPage::Meas, "STR_PCG_PG_MEAS_SPEEDMODE_LB", ""},
    {"Calc_US_Speed_Number", TConfPage::Meas, "STR_PCG_PG_MEAS_SPEEDNUM_LB", ""},
    {"Calc_Dist_Min", TConfPage::Meas, "STR_PCG_PG_MEAS_DISTMIN_LB", Mm},
    {"Calc_Dist_Max", TConfPage::Meas, "STR_PCG_PG_MEAS_DISTMAX_LB", Mm},
    {"Calc_Dist_Tank_Type", TConfPage::Meas, "STR_PCG_PG_MEAS_TANKTYPE_LB", ""},
    {"Calc_Vol_Mode", TConfPage::Meas, "STR_PCG_PG_MEAS_VOLMODE_LB", ""},
    {"Out_Data_Data_Type", TConfPage::Data, "STR_PCG_PG_DATA_DATATYPE_LB", ""},
    {"Out_Data_Conv_Type", TConfPage::Data, "STR_PCG_PG_DATA_GB2", ""},
    {"Out_Data_Factor_000", TConfPage::Data, "STR_PCG_PG_DATA_FACTOR_LB1", ""},
    {"Out_Data_Factor_001", TConfPage::Data, "STR_PCG_PG_DATA_FACTOR_LB2", ""},
    {"Out_Data_Min", TConfPage::Data, "STR_PCG_PG_DATA_MIN_LB", ""},
    {"Out_Data_Max", TConfPage::Data, "STR_PCG_PG_DATA_MAX_LB", ""},
    {"Int_Mode", TConfPage::Int, "STR_PCG_PG_INT_MODE_LB", ""},
    {"Int_UART_Baudrate", TConfPage::Int, "STR_PCG_PG_INT_RS485_BAUDRATE_LB", ""},
    {"Int_MB_Address", TConfPage::Int, "STR_PCG_PG_INT_MB_ADR_LB", ""},
    {"Int_MB_Data_Type", TConfPage::Int, "STR_PCG_PG_INT_MB_DATATYPE_LB", ""},
    {"Int_OP_Address", TConfPage::Int, "STR_PCG_PG_INT_OP_ADR_LB", ""},
    {"Int_OP_Addr_Any_En", TConfPage::Int, "STR_PCG_PG_INT_OP_ADRANY_CHB", ""},
    {"Int_IO_Mode", TConfPage::Int, "STR_PCG_PG_INT_IO_MODE_LB", ""},
    {"Int_IO_Value_Min", TConfPage::Int, "STR_PCG_PG_INT_IO_VALUEMIN_LB", ""},
    {"Int_IO_Value_Max", TConfPage::Int, "STR_PCG_PG_INT_IO_VALUEMAX_LB", ""},
    {"Int_IO_FM_Min", TConfPage::Int, "STR_PCG_PG_INT_IO_FM_MIN_LB", Hz},
    {"Int_IO_FM_Max", TConfPage::Int, "STR_PCG_PG_INT_IO_FM_MAX_LB", Hz},
    {"Int_IO_FM_Error", TConfPage::Int, "STR_PCG_PG_INT_IO_FM_ERROR_LB", Hz},
    {"Int_IO_PWM_Freq", TConfPage::Int, "STR_PCG_PG_INT_IO_PWM_FREQ_LB", Hz},
    {"Int_IO_PWM_Min", TConfPage::Int, "STR_PCG_PG_INT_IO_PWM_MIN_LB", Percent},
    {"Int_IO_PWM_Max", TConfPage::Int, "STR_PCG_PG_INT_IO_PWM_MAX_LB", Percent},
    {"Int_IO_PWM_Error", TConfPage::Int, "STR_PCG_PG_INT_IO_PWM_ERROR_LB", Percent},
    {"Int_Error_En", TConfPage::Int, "STR_PCG_PG_INT_ERROREN_CHB", ""},
    {"Int_Error_Delay", TConfPage::Int, "STR_PCG_PG_INT_ERRORDELAY_LB", ""},
    {"Int_AO_Value_Min", TConfPage::Int, "STR_PCG_PG_INT_IO_VALUEMIN_LB", ""},
    {"Int_AO_Value_Max", TConfPage::Int, "STR_PCG_PG_INT_IO_VALUEMAX_LB", ""},
    {"Int_AO_Volt_Min", TConfPage::Int, "STR_PCG_PG_INT_IO_AO_MIN_LB", Volt},
    {"Int_AO_Volt_Max", TConfPage::Int, "STR_PCG_PG_INT_IO_AO_MAX_LB", Volt},
};

// An image of the newest layout, converted when it is of an older supported one.
std::optional<std::string> LoadNewest(T_ROM_Module& m, TROMMemView image) {
  // A failed load returns the module's message, which ConfCompareImages passes on as its Error.
  if (const TRMResult r = m.RM_Try_Load_To_ROMMem(image); !r.Ok())
    return r.Msg;
  // Only a version check result of 1 leads to a conversion; any other result keeps the image as it
  // was loaded.
  if (m.RM_Check_Ver(m.CurVer().FullVer) == 1)
    m.RM_Convert();
  return std::nullopt;
}

} // namespace

std::span<const TConfParamView> ConfParamViews() {
  return Views;
}

// On a duplicate name the first entry wins. The returned pointer stays valid for the program's
// life, since Views has static storage.
const TConfParamView* ConfFindParamView(std::string_view name) {
  const auto it = std::find_if(std::begin(Views), std::end(Views),
                               [&](const TConfParamView& v) { return name == v.Name; });
  return it == std::end(Views) ? nullptr : &*it;
}

TConfCompareResult ConfCompareImages(TROMMemView mine, TROMMemView other) {
  TConfCompareResult result;
  // Each image gets its own module, so loading or converting one cannot touch the other. An error
  // in mine is reported before other is even loaded.
  T_ROM_Module a, b;
  if (auto e = LoadNewest(a, mine)) {
    result.Error = *e;
    return result;
  }
  if (auto e = LoadNewest(b, other)) {
    result.Error = *e;
    return result;
  }
  // The diff rows are owned by this loop, so their strings are moved rather than copied. A
  // parameter that no page shows keeps Page None and empty IDs.
  for (TParamDiff& d : DiffParams(a, b)) {
    TConfDiffRow row;
    if (const TConfParamView* v = ConfFindParamView(d.Name)) {
      row.Page = v->Page;
      row.CaptionId = v->CaptionId;
      row.UnitId = v->UnitId;
    }
    row.Name = std::move(d.Name);
    row.Mine = std::move(d.A);
    row.Other = std::move(d.B);
    result.Rows.push_back(std::move(row));
  }
  return result;
}

std::vector<TConfNonDefault> ConfNonDefaultParams(const T_ROM_Module& rom) {
  std::vector<TConfNonDefault> marks;
  // Without an active layout there is nothing to walk, so the list is empty.
  const TROMBasic* layout = rom.RM_Active_Layout();
  if (!layout)
    return marks;
  for (std::int32_t i = 0; i < layout->ParamCount(); ++i) {
    const TROMParam& p = layout->GetParameter(i);
    // Only parameters that a page shows can be marked. When ParamTexts gives no result, the
    // parameter is skipped rather than counted as different.
    if (!ConfFindParamView(p.Name()))
      continue;
    if (const auto t = ParamTexts(rom, p); t && t->Value != t->Default)
      marks.push_back({p.Name(), t->Default});
  }
  return marks;
}

// With Backup and Verify both on, the steps run Backup, SaveBackup, Write, Verify, Done; with both
// off they run Write, Done.
TConfWriteStep ConfWriteFirstStep(TConfWriteOptions options) {
  return options.Backup ? TConfWriteStep::Backup : TConfWriteStep::Write;
}

TConfWriteStep ConfWriteNextStep(TConfWriteStep done, TConfWriteOptions options) {
  switch (done) {
  case TConfWriteStep::Backup:
    return TConfWriteStep::SaveBackup;
  case TConfWriteStep::SaveBackup:
    return TConfWriteStep::Write;
  case TConfWriteStep::Write:
    return options.Verify ? TConfWriteStep::Verify : TConfWriteStep::Done;
  // Verify and Done both lead to Done, so asking again after the end stays at Done.
  case TConfWriteStep::Verify:
  case TConfWriteStep::Done:
    break;
  }
  return TConfWriteStep::Done;
}

const char* ConfWriteFailureTextId(TConfWriteStep failed, bool backupSaved, TConfStored stored) {
  switch (failed) {
  case TConfWriteStep::Backup:
    return "STR_SAFE_BACKUP_READ_FAILED_MS";
  case TConfWriteStep::SaveBackup:
    return "STR_SAFE_BACKUP_SAVE_FAILED_MS";
  case TConfWriteStep::Write:
    // A store that went out is told apart from one that was never sent. Maybe and Acknowledged
    // take precedence over whether a backup was saved.
    if (stored == TConfStored::Maybe)
      return "STR_SAFE_STORE_UNCONFIRMED_MS";
    if (stored == TConfStored::Acknowledged)
      return "STR_SAFE_STORE_ACKNOWLEDGED_MS";
    // A store that was never made, with no backup saved, gives an empty text ID.
    return backupSaved ? "STR_SAFE_WRITE_FAILED_BACKUP_MS" : "";
  case TConfWriteStep::Verify:
    return "STR_SAFE_VERIFY_READ_FAILED_MS";
  case TConfWriteStep::Done:
    break;
  }
  return "";
}

} // namespace qor
