/*
 * Maps the two settings records onto registry values through constexpr tables, one row per value
 * giving its name, how the registry holds it, the record field it stands for and its default or
 * five per-profile defaults. LoadReg resets both records to defaults, then walks the general key
 * and the oscilloscope key in table order through a TLoader, which writes the default of a missing
 * value before reading it and turns each ERegistryError into the default plus a note. SaveReg
 * walks the same tables in the same order, writing each field. Both end with Flush, and only the
 * first OscProfilesInUse profiles are read or written.
 */
#include "util_settings.h"

#include "config_dir.h"

#include <algorithm>
#include <optional>

namespace qor {

namespace {

// Both keys are opened with canCreate set, so a missing key is created rather than reported;
// OpenKey's result is not checked.
constexpr const char* KeyUtility = "Software\\QOR\\Utility";
constexpr const char* KeyOsc = "Software\\QOR\\Utility\\Osc";

// A default as the tables below give it.
struct TDef {
  constexpr TDef(int v) : I(v) {}
  constexpr TDef(bool v) : I(v ? 1 : 0) {}
  constexpr TDef(double v) : R(v) {}
  constexpr TDef(const char* v) : S(v) {}
  std::int32_t I = 0;
  double R = 0.0;
  const char* S = "";
};

// Where a value lives in a record R and how the registry holds it. Integers read into
// a byte field keep their low 8 bits; texts are cut to MaxChars characters.
template <class R> struct TField {
  // Kind tells which one of the five pointers is set; the helpers below switch on it and call only
  // that pointer. MaxChars matters only for kText and counts UTF-8 characters.
  enum TKind { kInteger, kByte, kBoolean, kReal, kText } Kind = kInteger;
  std::int32_t& (*Int)(R&) = nullptr;
  std::uint8_t& (*Byte)(R&) = nullptr;
  bool& (*Bool)(R&) = nullptr;
  double& (*Real)(R&) = nullptr;
  std::string& (*Str)(R&) = nullptr;
  std::size_t MaxChars = 0;
};

// The overload follows the type the accessor returns: an int32 field gets kInteger and a uint8
// field gets kByte. The tables therefore write Integer() for both, and the registry stores both as
// integers.
template <class R> constexpr TField<R> Integer(std::int32_t& (*f)(R&)) {
  TField<R> x;
  x.Kind = TField<R>::kInteger;
  x.Int = f;
  return x;
}
template <class R> constexpr TField<R> Integer(std::uint8_t& (*f)(R&)) {
  TField<R> x;
  x.Kind = TField<R>::kByte;
  x.Byte = f;
  return x;
}
template <class R> constexpr TField<R> Boolean(bool& (*f)(R&)) {
  TField<R> x;
  x.Kind = TField<R>::kBoolean;
  x.Bool = f;
  return x;
}
template <class R> constexpr TField<R> Real(double& (*f)(R&)) {
  TField<R> x;
  x.Kind = TField<R>::kReal;
  x.Real = f;
  return x;
}
template <class R> constexpr TField<R> Text(std::string& (*f)(R&), std::size_t maxChars) {
  TField<R> x;
  x.Kind = TField<R>::kText;
  x.Str = f;
  x.MaxChars = maxChars;
  return x;
}

// N is 1 for rows of a single value and 5 for profile rows, one default per slot.
// DefaultOscSettings indexes Def by slot, so N must cover every slot.
template <class R, std::size_t N> struct TRow {
  const char* Name; // the value name, or for profiles the suffix after "OscProf" + i
  TField<R> Field;
  std::array<TDef, N> Def; // for profiles one default per profile index
};

// The tables stand one row per line: key, value name, kind, default(s), field, in the
// order the values are read and written.
// clang-format off

// The field a row stands for, as a function of the record.
#define GEN(f) +[](TUtilSettings& r) -> auto& { return r.f; }
// The unary + turns each capture-less lambda into a plain function pointer, the type TField holds
// and a constexpr table can store. Returning auto& keeps the field's own type, which picks the
// Integer overload; Gen.MBAddress, a uint8, thus becomes kByte.
#define OSC(f) +[](TOscSettings& r) -> auto& { return r.f; }
#define PROF(f) +[](TOscProfile& r) -> auto& { return r.f; }

// Key "Software\QOR\Utility", in order.
constexpr TRow<TUtilSettings, 1> GenRows[] = {
    {"GenLang",        Integer(GEN(Gen.Lang)),        {0}},
    {"GenLeft",        Integer(GEN(Gen.Left)),        {0}},
    {"GenTop",         Integer(GEN(Gen.Top)),         {0}},
    {"GenCOMPort",     Text(GEN(Gen.COMPort), 6),     {"COM1"}},
    {"GenCOMBaudrate", Integer(GEN(Gen.COMBaudrate)), {19200}},
    {"GenMBAddress",   Integer(GEN(Gen.MBAddress)),   {1}},
    {"OscFormWidth",   Integer(GEN(OscForm.Width)),   {800}},
    {"OscFormHeight",  Integer(GEN(OscForm.Height)),  {600}},
    {"GenCOMEcho",     Integer(GEN(Gen.COMEcho)),     {0}},
    {"GenCOMRS485",    Boolean(GEN(Gen.COMRS485)),    {false}},
    {"GenCOMRS485DelayBefore", Integer(GEN(Gen.COMRS485DelayBefore)), {0}},
    {"GenCOMRS485DelayAfter",  Integer(GEN(Gen.COMRS485DelayAfter)),  {0}},
    {"GenCOMPace",     Integer(GEN(Gen.COMPace)),     {0}},
    {"ConfBackupEn",   Boolean(GEN(Gen.ConfBackupEn)),   {false}},
    {"ConfVerifyEn",   Boolean(GEN(Gen.ConfVerifyEn)),   {false}},
    {"ConfBackupDir",  Text(GEN(Gen.ConfBackupDir), 1024), {""}},
    {"GenNetPort",     Text(GEN(Gen.NetPort), 300),   {""}},
};

// Key "Software\QOR\Utility\Osc": these two, then the profiles, then the tail rows.
constexpr TRow<TOscSettings, 1> OscHeadRows[] = {
    {"OscProfCount", Integer(OSC(Osc.ProfCount)), {5}},
    {"OscProfIndex", Integer(OSC(Osc.ProfIndex)), {0}},
};

// Profile i is stored as "OscProf" + i + suffix; the defaults are for i = 0..4.
constexpr TRow<TOscProfile, 5> ProfRows[] = {
    {"Name",               Text(PROF(Name), 32),               {"1", "2", "3", "4", "5"}},
    {"GType",              Integer(PROF(GType)),               {0, 1, 0, 1, 0}},
    {"LineColor",          Integer(PROF(LineColor)),           {0x0000FF, 0x0000FF, 0x00FF80, 0x00FF00, 0x000000}},
    {"Line2Color",         Integer(PROF(Line2Color)),          {0x0000FF, 0x0000FF, 0x00FF80, 0x00FF00, 0x000000}},
    {"BackColor",          Integer(PROF(BackColor)),           {0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xD9D5CA}},
    {"AxesColor",          Integer(PROF(AxesColor)),           {0x000000, 0x000000, 0xC0C0C0, 0xC0C0C0, 0x0000FF}},
    {"GridColor",          Integer(PROF(GridColor)),           {0xC9C0BE, 0xC0C0C0, 0x2A2A2A, 0x353535, 0x80FFFF}},
    {"PointerColor",       Integer(PROF(PointerColor)),        {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0080, 0xFF0000}},
    {"MarkerColor",        Integer(PROF(MarkerColor)),         {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}},
    {"LineAverPoints",     Integer(PROF(LineAverPoints)),      {0, 0, 0, 0, 0}},
    {"LineWidth",          Integer(PROF(LineWidth)),           {5, 5, 3, 3, 1}},
    {"Line2Width",         Integer(PROF(Line2Width)),          {5, 5, 3, 3, 1}},
    {"Line2En",            Boolean(PROF(Line2En)),             {false, false, false, false, false}},
    {"PointerEn",          Boolean(PROF(PointerEn)),           {true, true, true, true, true}},
    {"PointerWidth",       Integer(PROF(PointerWidth)),        {3, 3, 3, 3, 5}},
    {"MarkerEn",           Boolean(PROF(MarkerEn)),            {true, false, false, true, true}},
    {"MarkerWidth",        Integer(PROF(MarkerWidth)),         {3, 3, 3, 3, 5}},
    {"IndFontSize",        Integer(PROF(IndFontSize)),         {24, 48, 56, 64, 24}},
    {"YMin",               Real(PROF(YMin)),                   {0.0, 0.0, 0.0, 0.0, 0.0}},
    {"YMax",               Real(PROF(YMax)),                   {500.0, 500.0, 500.0, 500.0, 500.0}},
    {"AxisXDistEn",        Boolean(PROF(AxisXDistEn)),         {false, false, false, false, false}},
    {"AxisXDistOffset",    Integer(PROF(AxisXDistOffset)),     {0, 0, 0, 0, 0}},
    {"MeasIndTime",        Boolean(PROF(MeasInd.Time)),        {false, false, false, false, false}},
    {"MeasIndTemperature", Boolean(PROF(MeasInd.Temperature)), {false, false, false, false, false}},
    {"MeasIndDistance10s", Boolean(PROF(MeasInd.Distance10s)), {false, true, false, true, false}},
    {"MeasIndDistance60s", Boolean(PROF(MeasInd.Distance60s)), {false, false, false, false, false}},
    {"MeasIndQuality",     Boolean(PROF(MeasInd.Quality)),     {true, true, true, true, true}},
    {"MeasIndFluctuation", Boolean(PROF(MeasInd.Fluctuation)), {false, false, false, false, true}},
    {"CtrOffset",          Integer(PROF(Ctr.Offset)),          {0, 0, 0, 0, 0}},
    {"CtrPeriod",          Integer(PROF(Ctr.Period)),          {2, 2, 2, 2, 2}},
    {"CtrPower",           Integer(PROF(Ctr.Power)),           {0, 0, 0, 0, 0}},
};

// Read and written after all profiles, in this order. The Noise widths are uint8 fields and take
// the kByte path.
constexpr TRow<TOscSettings, 1> OscTailRows[] = {
    {"IncSize",               Integer(OSC(Inc.Size)),               {100}},
    {"IncBackColor",          Integer(OSC(Inc.BackColor)),          {0x000000}},
    {"IncAxesColor",          Integer(OSC(Inc.AxesColor)),          {0x00FF00}},
    {"IncCursorColor",        Integer(OSC(Inc.CursorColor)),        {0xFFFFFF}},
    {"IncReverseCursorColor", Integer(OSC(Inc.ReverseCursorColor)), {0x00FFFF}},
    {"IncDirectionColor",     Integer(OSC(Inc.DirectionColor)),     {0x222222}},
    {"NoisePrevColor",        Integer(OSC(Noise.PrevColor)),        {0x0000AA}},
    {"NoiseNewColor",         Integer(OSC(Noise.NewColor)),         {0xCC0000}},
    {"NoiseHorWidth",         Integer(OSC(Noise.HorWidth)),         {2}},
    {"NoisePrevWidth",        Integer(OSC(Noise.PrevWidth)),        {1}},
    {"NoiseNewWidth",         Integer(OSC(Noise.NewWidth)),         {1}},
    {"NoiseEditPSize",        Integer(OSC(Noise.EditPSize)),        {6}},
    {"OscRefColor",           Integer(OSC(RefColor)),               {0x808080}},
};
// clang-format on

#undef GEN
#undef OSC
#undef PROF

// For example, i = 2 with suffix "LineColor" gives "OscProf2LineColor".
std::string ProfValueName(std::int32_t i, const char* suffix) {
  return "OscProf" + std::to_string(i) + suffix;
}

// A byte keeps only the low 8 bits of its default, so 300 would become 44.
template <class R> void SetDefault(const TField<R>& f, const TDef& d, R& rec) {
  switch (f.Kind) {
  case TField<R>::kInteger:
    f.Int(rec) = d.I;
    break;
  case TField<R>::kByte:
    f.Byte(rec) = static_cast<std::uint8_t>(d.I & 0xFF);
    break;
  case TField<R>::kBoolean:
    f.Bool(rec) = d.I != 0;
    break;
  case TField<R>::kReal:
    f.Real(rec) = d.R;
    break;
  case TField<R>::kText:
    f.Str(rec) = CutToChars(d.S, f.MaxChars);
    break;
  }
}

// Writes the record's field as it stands. A byte is widened to an integer; a text longer than
// MaxChars is stored cut, while the record keeps the full text.
template <class R>
void WriteField(IRegistry& reg, const std::string& name, const TField<R>& f, R& rec) {
  switch (f.Kind) {
  case TField<R>::kInteger:
    reg.WriteInteger(name, f.Int(rec));
    break;
  case TField<R>::kByte:
    reg.WriteInteger(name, f.Byte(rec));
    break;
  case TField<R>::kBoolean:
    reg.WriteBool(name, f.Bool(rec));
    break;
  case TField<R>::kReal:
    reg.WriteFloat(name, f.Real(rec));
    break;
  case TField<R>::kText:
    reg.WriteString(name, CutToChars(f.Str(rec), f.MaxChars));
    break;
  }
}

// Writes the row's default, not the record's field. TLoader calls it for a value the store lacks,
// and the ReadField after it masks or cuts the value just as for one already stored.
template <class R>
void WriteDefault(IRegistry& reg, const std::string& name, const TField<R>& f, const TDef& d) {
  switch (f.Kind) {
  case TField<R>::kInteger:
  case TField<R>::kByte:
    reg.WriteInteger(name, d.I);
    break;
  case TField<R>::kBoolean:
    reg.WriteBool(name, d.I != 0);
    break;
  case TField<R>::kReal:
    reg.WriteFloat(name, d.R);
    break;
  case TField<R>::kText:
    reg.WriteString(name, CutToChars(d.S, f.MaxChars));
    break;
  }
}

// A registry read throws before the assignment, so on failure the field keeps what it held. That
// is the default LoadReg put there; a stored 260 read into a byte field gives 4.
template <class R>
void ReadField(IRegistry& reg, const std::string& name, const TField<R>& f, R& rec) {
  switch (f.Kind) {
  case TField<R>::kInteger:
    f.Int(rec) = reg.ReadInteger(name);
    break;
  case TField<R>::kByte:
    f.Byte(rec) = static_cast<std::uint8_t>(reg.ReadInteger(name) & 0xFF);
    break;
  case TField<R>::kBoolean:
    f.Bool(rec) = reg.ReadBool(name);
    break;
  case TField<R>::kReal:
    f.Real(rec) = reg.ReadFloat(name);
    break;
  case TField<R>::kText:
    f.Str(rec) = CutToChars(reg.ReadString(name), f.MaxChars);
    break;
  }
}

// One LoadReg: every value is tried; a value that cannot be read keeps the default
// already in its field, and the first failure is kept for the report.
class TLoader {
public:
  explicit TLoader(IRegistry& reg) : FReg(reg) {}

  // A missing value gets its default written first, so the read after it finds the value and the
  // flushed store then holds every value. Any ERegistryError, from the write or the read, puts the
  // default back into the field. The first error's message is kept, and each later one is only
  // counted in FMore, whatever its cause. Other exception types pass through LoadReg to its
  // caller.
  template <class R> void Load(const std::string& name, const TField<R>& f, const TDef& d, R& rec) {
    try {
      if (!FReg.ValueExists(name))
        WriteDefault(FReg, name, f, d);
      ReadField(FReg, name, f, rec);
    } catch (const ERegistryError& e) {
      SetDefault(f, d, rec);
      if (FFirst)
        ++FMore;
      else
        FFirst = e.Message();
    }
  }

  // The message LoadReg throws, or an empty one.
  TSettingsMessage Report(const std::optional<TSettingsMessage>& outer, bool loadedNothing) const {
    // With no failure and no outer error the message stays empty, which LoadReg takes as success.
    // When the first key never opened, REG_DEFAULTS_ALL follows the outer error.
    TSettingsMessage m;
    if (FFirst) {
      // The failure itself, what became of it, then the backend's notes (the copy).
      m = *FFirst;
      // The insertion point lies after the failure's own first part, so the backend's notes (such
      // as the kept copy) come last; an empty Parts gets the insert at its start.
      auto at = m.Parts.begin() + (m.Parts.empty() ? 0 : 1);
      // insert returns the new part's position, so + 1 points just after it. Example: first =
      // [wrong kind, original kept] with FMore = 2 gives [wrong kind, default used, 2 more,
      // original kept].
      at = m.Parts.insert(at, TSettingsText{"REG_DEFAULT_USED", {}}) + 1;
      if (FMore > 0)
        m.Parts.insert(at, TSettingsText{"REG_MORE_WRONG_KIND", {std::to_string(FMore)}});
    }
    if (outer) {
      m.Append(*outer);
      if (loadedNothing)
        m.Add("REG_DEFAULTS_ALL");
    }
    return m;
  }

private:
  IRegistry& FReg;
  // The message of the first caught error; FMore counts the caught errors after it.
  std::optional<TSettingsMessage> FFirst;
  int FMore = 0;
};

} // namespace

// ProfCount 9 gives 5 and -1 gives 0; the stored count is left untouched.
std::int32_t OscProfilesInUse(const TOscGenSettings& osc) {
  return std::clamp(osc.ProfCount, 0, OscProfSlots);
}

// ProfIndex 3 with ProfCount 2 gives 0. With no profiles in use the result is also 0, and slot 0
// still exists in Prof.
std::int32_t OscCurrentProfile(const TOscGenSettings& osc) {
  return osc.ProfIndex >= 0 && osc.ProfIndex < OscProfilesInUse(osc) ? osc.ProfIndex : 0;
}

// Counts characters by their lead bytes; each lead byte takes the following 10xxxxxx bytes with
// it. Once maxChars characters are counted and bytes remain, the text is cut there. Example:
// "Привет", two bytes per letter, with maxChars 2 returns its first 4 bytes, "Пр".
std::string CutToChars(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0, i = 0;
  while (i < text.size()) {
    if (chars == maxChars)
      return std::string(text.substr(0, i));
    ++i;
    // Continuation bytes belong to the character before them.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
    ++chars;
  }
  return std::string(text);
}

TUtilSettings DefaultUtilSettings() {
  TUtilSettings s;
  for (const auto& row : GenRows)
    SetDefault(row.Field, row.Def[0], s);
  return s;
}

// Head rows, then every slot's profile with the default of its own index, then tail rows. Unlike
// LoadReg, all five slots are filled whatever ProfCount holds.
TOscSettings DefaultOscSettings() {
  TOscSettings s;
  for (const auto& row : OscHeadRows)
    SetDefault(row.Field, row.Def[0], s);
  for (std::size_t i = 0; i < s.Osc.Prof.size(); ++i)
    for (const auto& row : ProfRows)
      SetDefault(row.Field, row.Def[i], s.Osc.Prof[i]);
  for (const auto& row : OscTailRows)
    SetDefault(row.Field, row.Def[0], s);
  return s;
}

// The constructors delegate in a chain: the default one takes SettingsFilePath(), the path one
// wraps the path in a TRegFileRegistry, and the last takes ownership of whichever backend it is
// given.
TUtilitySettingsModule::TUtilitySettingsModule() : TUtilitySettingsModule(SettingsFilePath()) {}

TUtilitySettingsModule::TUtilitySettingsModule(const std::filesystem::path& settingsFile)
    : TUtilitySettingsModule(std::make_unique<TRegFileRegistry>(settingsFile)) {}

TUtilitySettingsModule::TUtilitySettingsModule(std::unique_ptr<IRegistry> registry)
    : FReg(std::move(registry)) {}

void TUtilitySettingsModule::LoadReg() {
  // Whatever cannot be read keeps its default, never a zero that SaveReg would write
  // over the user's stored value. Profiles beyond the count in use are neither read
  // nor written and hold their defaults.
  FUtilStn = DefaultUtilSettings();
  FOscStn = DefaultOscSettings();
  TLoader ld(*FReg);
  std::optional<TSettingsMessage> outer;
  // opened becomes true only once the first OpenKey returns, so REG_DEFAULTS_ALL is added only
  // when that step failed. An error from a later OpenKey or from Flush keeps the values loaded
  // before it.
  bool opened = false;
  try {
    FReg->OpenKey(KeyUtility, true);
    opened = true;
    for (const auto& row : GenRows)
      ld.Load(row.Name, row.Field, row.Def[0], FUtilStn);
    FReg->CloseKey();

    FReg->OpenKey(KeyOsc, true);
    for (const auto& row : OscHeadRows)
      ld.Load(row.Name, row.Field, row.Def[0], FOscStn);
    // Taken after the head rows, so the count just read bounds the loop: a stored 3 reads profiles
    // 0 to 2, and slots 3 and 4 keep their defaults. The count is in 0..5, so the casts index
    // within Prof and Def.
    const std::int32_t count = OscProfilesInUse(FOscStn.Osc);
    for (std::int32_t i = 0; i < count; ++i)
      for (const auto& row : ProfRows)
        ld.Load(ProfValueName(i, row.Name), row.Field, row.Def[static_cast<std::size_t>(i)],
                FOscStn.Osc.Prof[static_cast<std::size_t>(i)]);
    for (const auto& row : OscTailRows)
      ld.Load(row.Name, row.Field, row.Def[0], FOscStn);
    FReg->CloseKey();
    // Flush stores the defaults written for missing values and ends the pass. A Flush failure is
    // caught below like any other and reported.
    FReg->Flush();
  } catch (const ERegistryError& e) {
    outer = e.Message();
  }
  // Per-value failures and the outer error leave together as one ERegistryError.
  TSettingsMessage report = ld.Report(outer, !opened);
  if (!report.Empty())
    throw ERegistryError(std::move(report));
}

// Uses the same tables in the same order as LoadReg, so a row added to a table is both read and
// written. Nothing is caught here: an ERegistryError from OpenKey, a write or Flush reaches the
// caller.
void TUtilitySettingsModule::SaveReg() {
  FReg->OpenKey(KeyUtility, true);
  for (const auto& row : GenRows)
    WriteField(*FReg, row.Name, row.Field, FUtilStn);
  FReg->CloseKey();

  FReg->OpenKey(KeyOsc, true);
  for (const auto& row : OscHeadRows)
    WriteField(*FReg, row.Name, row.Field, FOscStn);
  // Profiles beyond the count stay in the store untouched, for when the count grows.
  const std::int32_t count = OscProfilesInUse(FOscStn.Osc);
  for (std::int32_t i = 0; i < count; ++i)
    for (const auto& row : ProfRows)
      WriteField(*FReg, ProfValueName(i, row.Name), row.Field,
                 FOscStn.Osc.Prof[static_cast<std::size_t>(i)]);
  for (const auto& row : OscTailRows)
    WriteField(*FReg, row.Name, row.Field, FOscStn);
  FReg->CloseKey();
  FReg->Flush();
}

} // namespace qor
