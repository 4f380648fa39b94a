// Editing logic of the numeric fields `TEditInt` and `TEditFloat`, one for both kinds of
// number and apart from any window: the live check of the typed text, confirming and
// refusing it, Escape and Enter, the balloon hint texts and the error flag. The window
// control implements IEditNumView and reports focus, keys and text changes; everything
// else happens here.
#pragma once

#include "lang_module.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace qor {

using TNotifyEvent = std::function<void()>;

enum TIntHintFormat { hfIntNo, hfIntText, hfIntMin, hfIntMax, hfIntMinMax };
enum TFloatHintFormat { hfFloatNo, hfFloatText, hfFloatMin, hfFloatMax, hfFloatMinMax };

// Background of a field marked wrong, as 0x00BBGGRR: a light red.
inline constexpr std::uint32_t EditErrorColor = 0x005555FF;

// The keys the controls tell apart besides ordinary characters.
inline constexpr char32_t EditKeyEnter = U'\r';
inline constexpr char32_t EditKeyEscape = U'\x1b';
inline constexpr char32_t EditKeyBack = U'\b';

// Most decimals a float field shows.
inline constexpr int EditMaxPrecision = 5;

// The numbers as the fields show them, with the decimal comma whatever the locale.
// `decimals` digits after the comma (none and no comma for 0), rounded half to even on
// the shortest decimal form of the value, so 2.675 shows as "2,68" and 0.125 as "0,12".
std::string FormatEditFloat(double value, int decimals);
// What a number text may hold besides "-"? digits ("," digits)?.
struct TNumberSyntax {
  bool PointToo = false; // "." is a decimal separator as well as ","
  bool Exponent = false; // "e" or "E", an optional sign and digits may follow
  bool Blanks = false;   // blanks around the number are ignored
  bool PlusSign = false; // "+" may stand before the number
};
// One number rule for every field, whatever the locale: at least one digit, at most
// one decimal separator and never a thousands separator, so "123,456" is 123.456 and
// "1,234,5" is no number. False for anything else and for a number too large for a
// double; the value is only written on success.
bool ParseNumberText(std::string_view text, TNumberSyntax syntax, double& value);
// "-"? digits ("," digits)?, with at least one digit; false for anything else and for a
// number too large for a double.
bool ParseEditFloat(std::string_view text, double& value);
// The shortest text that reads back as the same value in the precision it is stored
// in, with the decimal comma: 0.1f shows as "0,1", not as the digits of the double it
// widens to. Plain decimals while the number's decimal exponent lies from -4 to 7 (at
// most 8 digits before the comma), the exponent form beyond ("1e+09", "1,5e-07").
std::string FormatShortestFloat(float value);
std::string FormatShortestDouble(double value);
// The value rounded to `digits` significant digits, in the same form ("5e+30" for a
// step sum that came out 4999999999999999817948147482624): the numbers of a graph's axes.
std::string FormatSignificant(double value, int digits);
// "-"? digits, within the signed 32-bit range.
bool ParseEditInt(std::string_view text, std::int32_t& value);

// ---- One number rule for every numeric input ----

// What a numeric input takes: a whole number or a real, between its limits,
// stored in single precision or not.
enum class TNumKind : std::uint8_t { Integer, Real };
struct TNumField {
  TNumKind Kind = TNumKind::Real;
  double Min = -std::numeric_limits<double>::max();
  double Max = std::numeric_limits<double>::max();
  bool Single = false;
};
// Why a text is refused: no number; a decimal separator or an exponent in a whole
// number; outside the limits.
enum class TNumRefusal : std::uint8_t { None, Format, NotWhole, Range };
struct TNumParsed {
  TNumRefusal Refusal = TNumRefusal::None;
  double Value = 0; // with None: the value as it is stored (a Single one rounded)
};
// The text as typed, whatever the locale: blanks around it and one sign, digits, the
// comma or the point as the decimal separator, an exponent ("1,5e+2"); never a
// thousands separator. A whole number takes neither a separator nor an exponent.
TNumParsed ParseNumberField(std::string_view text, const TNumField& field);
// The value as the field shows it: a whole number in plain digits, a real in the
// shortest text that reads back as the same stored value.
std::string NumberFieldText(double value, const TNumField& field);
// The message for a refused text, in the language (0 English, 1 Russian), naming the
// text and, for the limits, both limits as the field shows numbers.
std::string NumberRefusalText(TNumRefusal refusal, std::string_view text, const TNumField& field,
                              std::uint32_t langCode);

// What the logic needs from its window control.
class IEditNumView {
public:
  virtual std::string Text() const = 0;
  // Rewrites the text; the control must not report this change back as typed.
  virtual void SetTextLocked(const std::string& text) = 0;
  virtual int CaretPos() const = 0;
  virtual void SetCaretPos(int pos) = 0;
  // Whether the balloon hint component shows any hint (false when the field has none).
  virtual bool HintShowing() const = 0;
  // Shows the text in the balloon hint component, if the field has one.
  virtual void ShowHint(const std::string& text) = 0;
  // Hides the hint if it is this field's (not a refusal, which stays until it times out).
  virtual void HideHint() = 0;
  virtual void SetErrorColor(bool error) = 0;
  // Tells the user once why a typed text was refused; the field shows its value again.
  virtual void ShowRefusal(const std::string& text) = 0;

protected:
  ~IEditNumView() = default;
};

// One numeric field over its value kind (a whole number or a real): the value (a
// double, so that a field can hold what its data holds), the range, the number rule of
// the typed text, the flags, the events, the error flag, the hint and the language of
// the hint and the refusals. `TEditNumField` below gives it the types of its kind.
//
// While the user types, the text is free; the value changes only when an edit is
// confirmed (Enter, leaving the field). Then the text is read by ParseNumberField: a
// text the rule refuses, or a value outside the range, is told once (ShowRefusal) and
// the field shows its value again; nothing is dropped or clamped unsaid. A text left as
// the field showed it confirms the value unchanged, unrounded.
//
// Escape shows the value the field holds: the one last confirmed or put in by its owner
// (a value, a held value, or a range that moved it), never one the owner has replaced.
class TEditNumLogic {
public:
  TEditNumLogic(const TEditNumLogic&) = delete;
  TEditNumLogic& operator=(const TEditNumLogic&) = delete;

  // Input from the control.
  void FocusGained();
  // Editing ends (the text confirmed or refused), then OnChangeValue, OnExitEdit, and
  // the hint goes.
  void FocusLost();
  // The focus went because the field's window is hiding or being destroyed: editing
  // ends without confirming what was typed and without events, since the owner may be
  // half gone.
  void WindowClosed();
  // A typed character (or one of the EditKey values); true when the control should
  // go on and apply it, false when the key is used up here (Enter, Escape).
  bool KeyTyped(char32_t key);
  // The text changed by anything except SetTextLocked.
  void TextChanged();
  // The text may change by other means than a typed character (paste, cut, undo).
  void TextAboutToChange() {}

  // The value exactly as held; TEditInt's Value() is it rounded to a whole number.
  double HeldValue() const { return FValue; }
  // Holds and shows the value as it is, neither clamped nor rounded, without an
  // event: for a field that shows data which may lie outside the field's range.
  void SetHeldValue(double value);
  // Refusals told so far; a caller that confirms a typed value sees whether it was.
  int RefusalCount() const { return FRefusals; }
  // The rule the typed text is read by.
  TNumField Field() const { return {FKind, FMinValue, FMaxValue, FSingle}; }

  std::uint8_t ErrorStatus() const { return FErrorStatus; }
  void SetErrorStatus(std::uint8_t status);

  const std::string& BalloonHintText() const { return FBHintText; }
  void SetBalloonHintText(std::string text) { FBHintText = std::move(text); }
  // The text the hint shows in the current format and language.
  std::string HintText() const;

  std::uint32_t Lang() const { return FLang.GetLangCodeCur(); }
  // ELangModuleError for a language the system does not have.
  void SetLang(std::uint32_t langCode) { FLang.SetLangByCode(langCode); }

  const TNotifyEvent& OnChangeValue() const { return FOnChangeValue; }
  void SetOnChangeValue(TNotifyEvent handler) { FOnChangeValue = std::move(handler); }
  const TNotifyEvent& OnExitEdit() const { return FOnExitEdit; }
  void SetOnExitEdit(TNotifyEvent handler) { FOnExitEdit = std::move(handler); }

  bool Editing() const { return FEditTr; }

protected:
  // A whole-number field starts at 0 and shows "0"; a real one shows nothing until a
  // value is set.
  TEditNumLogic(IEditNumView& view, TNumKind kind);
  ~TEditNumLogic() = default;

  void SetValueD(double value);
  void SetLockValueD(double value);
  void SetMinValueD(double value);
  void SetMaxValueD(double value);
  // The value rounded to the nearest whole number (halves to even) within 32 bits.
  std::int32_t WholeValue() const;

  // The hint formats of both kinds, as numbers: none, text, minimum, maximum, both.
  int FBHintFormat = 0;
  // Decimals shown and in the hint (a real field's), 0 to EditMaxPrecision.
  int FPrecision = 0;
  int FBHintPrecision = 0;
  double FMinValue = 0;
  double FMaxValue = 0;
  double FValue = 0;
  bool FSingle = false;

private:
  void Clamp();
  void ShowValue();
  // The text of a value: a whole number's digits; a real's fixed decimals unless they
  // would hide a digit it holds.
  std::string ValueText(double value) const;
  // A limit as the hint shows it.
  std::string HintNumber(double value) const;
  // Reads the text; true when it was taken (or left as shown), false when refused.
  bool Confirm();
  void RaiseChangeValue();
  void RaiseExitEdit();
  void ShowHintIfNoneShowing(const std::string& text);

  IEditNumView& FView;
  TNumKind FKind;
  // The text the field showed last (its value's, or what stood when editing began):
  // confirmed unchanged, it keeps the value as it is.
  std::string FShown;
  bool FEditTr = false;
  std::uint8_t FErrorStatus = 0;
  int FRefusals = 0;
  std::string FBHintText;
  TNotifyEvent FOnChangeValue;
  TNotifyEvent FOnExitEdit;
  TLangModule FLang;
};

// The field in the types of its kind: `TEditIntLogic` a whole number within a signed
// 32-bit range, `TEditFloatLogic` a real shown with `Precision` decimals, or with as
// many as the value needs where those would hide digits it holds.
template <typename TValue> class TEditNumField final : public TEditNumLogic {
  static constexpr bool Whole = std::is_integral_v<TValue>;

public:
  using THintFormat = std::conditional_t<Whole, TIntHintFormat, TFloatHintFormat>;

  explicit TEditNumField(IEditNumView& view)
      : TEditNumLogic(view, Whole ? TNumKind::Integer : TNumKind::Real) {}

  // A whole number's value is the held value rounded (a value held by SetHeldValue may
  // have a fraction, which the field then shows).
  TValue Value() const {
    if constexpr (Whole)
      return WholeValue();
    else
      return FValue;
  }
  // Clamps, shows, raises OnChangeValue.
  void SetValue(TValue value) { SetValueD(value); }
  // Clamps and shows, without an event.
  void SetLockValue(TValue value) { SetLockValueD(value); }
  TValue MinValue() const { return static_cast<TValue>(FMinValue); }
  void SetMinValue(TValue value) { SetMinValueD(value); }
  TValue MaxValue() const { return static_cast<TValue>(FMaxValue); }
  void SetMaxValue(TValue value) { SetMaxValueD(value); }

  THintFormat BalloonHintFormat() const { return static_cast<THintFormat>(FBHintFormat); }
  void SetBalloonHintFormat(THintFormat format) { FBHintFormat = static_cast<int>(format); }

  // Both 0 to EditMaxPrecision; larger values become the maximum, negative ones 0.
  int Precision() const requires(!Whole) { return FPrecision; }
  void SetPrecision(int decimals) requires(!Whole) {
    FPrecision = std::clamp(decimals, 0, EditMaxPrecision);
  }
  int BalloonHintPrecision() const requires(!Whole) { return FBHintPrecision; }
  void SetBalloonHintPrecision(int decimals) requires(!Whole) {
    FBHintPrecision = std::clamp(decimals, 0, EditMaxPrecision);
  }
  // The value is stored in single precision: a confirmed edit is rounded to it, and
  // the text is the shortest that reads back as the same single-precision value.
  bool Single() const requires(!Whole) { return FSingle; }
  void SetSingle(bool single) requires(!Whole) { FSingle = single; }
};

using TEditIntLogic = TEditNumField<std::int32_t>;
using TEditFloatLogic = TEditNumField<double>;

// Both kinds' hint formats count the same way.
static_assert(hfIntNo == 0 && hfIntText == 1 && hfIntMin == 2 && hfIntMax == 3 &&
              hfIntMinMax == 4 && hfFloatNo == 0 && hfFloatText == 1 && hfFloatMin == 2 &&
              hfFloatMax == 3 && hfFloatMinMax == 4);

} // namespace qor
