// Editing logic of the numeric fields `TEditInt` and `TEditFloat`, apart from any window:
// the key filter, the live check of the typed text, the clamp when editing ends, Escape
// and Enter, the balloon hint texts and the error flag. The window control implements
// IEditNumView and reports focus, keys and text changes; everything else happens here.
#pragma once

#include "lang_module.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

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

// What both fields share: the value (a double, so that a field can hold what its data
// holds), the range, the number rule of the typed text, the flags, the events, the
// error flag, the hint and the language of the hint and the refusals.
//
// While the user types, the text is free; the value changes only when an edit is
// confirmed (Enter, leaving the field). Then the text is read by ParseNumberField: a
// text the rule refuses, or a value outside the range, is told once (ShowRefusal) and
// the field shows its value again; nothing is dropped or clamped unsaid. A text left as
// the field showed it confirms the value unchanged, unrounded.
class TEditNumLogic {
public:
  TEditNumLogic(const TEditNumLogic&) = delete;
  TEditNumLogic& operator=(const TEditNumLogic&) = delete;
  virtual ~TEditNumLogic() = default;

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
  TNumField Field() const { return {Kind(), FMinValue, FMaxValue, FSingle}; }

  std::uint8_t ErrorStatus() const { return FErrorStatus; }
  void SetErrorStatus(std::uint8_t status);

  const std::string& BalloonHintText() const { return FBHintText; }
  void SetBalloonHintText(std::string text) { FBHintText = std::move(text); }

  std::uint32_t Lang() const { return FLang.GetLangCodeCur(); }
  // ELangModuleError for a language the system does not have.
  void SetLang(std::uint32_t langCode) { FLang.SetLangByCode(langCode); }

  const TNotifyEvent& OnChangeValue() const { return FOnChangeValue; }
  void SetOnChangeValue(TNotifyEvent handler) { FOnChangeValue = std::move(handler); }
  const TNotifyEvent& OnExitEdit() const { return FOnExitEdit; }
  void SetOnExitEdit(TNotifyEvent handler) { FOnExitEdit = std::move(handler); }

  bool Editing() const { return FEditTr; }

protected:
  explicit TEditNumLogic(IEditNumView& view);

  virtual TNumKind Kind() const = 0;
  // The text of a value.
  virtual std::string ValueText(double value) const = 0;
  // The hint text in the current format and language; empty for no hint.
  virtual std::string CurrentHint() const = 0;

  void SetValueD(double value);
  void SetLockValueD(double value);
  void SetMinValueD(double value);
  void SetMaxValueD(double value);
  void ShowValue();
  std::string LangStr(std::string_view id) const { return FLang.GetStr(id); }

  double FMinValue = 0;
  double FMaxValue = 0;
  double FOldValue = 0;
  double FValue = 0;
  bool FSingle = false;

private:
  void Clamp();
  // Reads the text; true when it was taken (or left as shown), false when refused.
  bool Confirm();
  void RaiseChangeValue();
  void RaiseExitEdit();
  void ShowHintIfNoneShowing(const std::string& text);

  IEditNumView& FView;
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

// Logic of `TEditInt`: a whole number within a signed 32-bit range.
class TEditIntLogic final : public TEditNumLogic {
public:
  // Sets the value to the minimum (0) at once, so the text reads "0".
  explicit TEditIntLogic(IEditNumView& view);

  // The value rounded to the nearest whole number (halves to even) within 32 bits: a
  // value held by SetHeldValue may have a fraction, which the field then shows.
  std::int32_t Value() const;
  // Clamps, shows, raises OnChangeValue.
  void SetValue(std::int32_t value) { SetValueD(value); }
  // Clamps and shows, without an event.
  void SetLockValue(std::int32_t value) { SetLockValueD(value); }
  std::int32_t MinValue() const { return static_cast<std::int32_t>(FMinValue); }
  void SetMinValue(std::int32_t value) { SetMinValueD(value); }
  std::int32_t MaxValue() const { return static_cast<std::int32_t>(FMaxValue); }
  void SetMaxValue(std::int32_t value) { SetMaxValueD(value); }

  TIntHintFormat BalloonHintFormat() const { return FBHintFormat; }
  void SetBalloonHintFormat(TIntHintFormat format) { FBHintFormat = format; }
  // The text the hint shows in the current format and language.
  std::string HintText() const;

protected:
  TNumKind Kind() const override { return TNumKind::Integer; }
  std::string ValueText(double value) const override;
  std::string CurrentHint() const override {
    return FBHintFormat == hfIntNo ? std::string() : HintText();
  }

private:
  TIntHintFormat FBHintFormat = hfIntNo;
};

// Logic of `TEditFloat`: a real shown with `Precision` decimals, or with as many as the
// value needs where those would hide digits it holds.
class TEditFloatLogic final : public TEditNumLogic {
public:
  // The text stays empty until a value is set.
  explicit TEditFloatLogic(IEditNumView& view);

  double Value() const { return FValue; }
  void SetValue(double value) { SetValueD(value); }
  void SetLockValue(double value) { SetLockValueD(value); }
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { SetMinValueD(value); }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { SetMaxValueD(value); }

  // Both 0 to EditMaxPrecision; larger values become the maximum, negative ones 0.
  int Precision() const { return FPrecision; }
  void SetPrecision(int decimals);
  int BalloonHintPrecision() const { return FBHintPrecision; }
  void SetBalloonHintPrecision(int decimals);
  // The value is stored in single precision: a confirmed edit is rounded to it, and
  // the text is the shortest that reads back as the same single-precision value.
  bool Single() const { return FSingle; }
  void SetSingle(bool single) { FSingle = single; }

  TFloatHintFormat BalloonHintFormat() const { return FBHintFormat; }
  void SetBalloonHintFormat(TFloatHintFormat format) { FBHintFormat = format; }
  std::string HintText() const;

protected:
  TNumKind Kind() const override { return TNumKind::Real; }
  std::string ValueText(double value) const override;
  std::string CurrentHint() const override {
    return FBHintFormat == hfFloatNo ? std::string() : HintText();
  }

private:
  int FPrecision = 0;
  int FBHintPrecision = 0;
  TFloatHintFormat FBHintFormat = hfFloatNo;
};

} // namespace qor
