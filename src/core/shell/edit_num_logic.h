// Editing logic of the numeric fields `TEditInt` and `TEditFloat`, apart from any window:
// the key filter, the live check of the typed text, the clamp when editing ends, Escape
// and Enter, the balloon hint texts and the error flag. The window control implements
// IEditNumView and reports focus, keys and text changes; everything else happens here.
#pragma once

#include "lang_module.h"

#include <cstdint>
#include <functional>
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
// The shortest text that reads back as the same single-precision value, with the
// decimal comma: 0.1f shows as "0,1", not as the digits of the double it widens to.
std::string FormatShortestFloat(float value);
// "-"? digits, within the signed 32-bit range.
bool ParseEditInt(std::string_view text, std::int32_t& value);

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
  // Hides the hint if it is this field's.
  virtual void HideHint() = 0;
  virtual void SetErrorColor(bool error) = 0;

protected:
  ~IEditNumView() = default;
};

// What both fields share: the input from the control, the flags, the events, the
// error flag, the hint text and the language of the hint.
class TEditNumLogic {
public:
  TEditNumLogic(const TEditNumLogic&) = delete;
  TEditNumLogic& operator=(const TEditNumLogic&) = delete;
  virtual ~TEditNumLogic() = default;

  // Input from the control.
  virtual void FocusGained() = 0;
  // Editing ends (clamp, show), then OnChangeValue, OnExitEdit, and the hint goes.
  void FocusLost();
  // The focus went because the field's window is hiding or being destroyed: editing
  // ends as on leaving, but without events, since the owner may be half gone.
  void WindowClosed();
  // A typed character (or one of the EditKey values); true when the control should
  // go on and apply it, false when the key is used up here or discarded.
  virtual bool KeyTyped(char32_t key) = 0;
  // The text changed by anything except SetTextLocked.
  virtual void TextChanged() = 0;
  // The text may change by other means than a typed character (paste, cut, delete,
  // undo): what stands now is the text to go back to if the result is rejected.
  virtual void TextAboutToChange();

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

  // Editing off; the value clamped to the range and shown.
  virtual void EndEdit() = 0;

  void RaiseChangeValue();
  void RaiseExitEdit();
  void ShowHintIfNoneShowing(const std::string& text);
  // Puts a rejected text right: the caret goes one left of where it stands when the
  // change came from an accepted key (it then stands just behind that key's character).
  void PutBackText(const std::string& text);
  std::string LangStr(std::string_view id) const { return FLang.GetStr(id); }

  IEditNumView& FView;
  bool FPressKeyTr = false;
  bool FEditTr = false;
  std::uint8_t FErrorStatus = 0;
  std::string FBHintText;
  TNotifyEvent FOnChangeValue;
  TNotifyEvent FOnExitEdit;

private:
  TLangModule FLang;
};

// Logic of `TEditInt`: a signed 32-bit value.
class TEditIntLogic final : public TEditNumLogic {
public:
  // Sets the value to the minimum (0) at once, so the text reads "0".
  explicit TEditIntLogic(IEditNumView& view);

  std::int32_t Value() const { return FValue; }
  void SetValue(std::int32_t value);
  void SetLockValue(std::int32_t value);
  std::int32_t MinValue() const { return FMinValue; }
  void SetMinValue(std::int32_t value);
  std::int32_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(std::int32_t value);

  TIntHintFormat BalloonHintFormat() const { return FBHintFormat; }
  void SetBalloonHintFormat(TIntHintFormat format) { FBHintFormat = format; }
  // The text the hint shows in the current format and language.
  std::string HintText() const;

  void FocusGained() override;
  bool KeyTyped(char32_t key) override;
  void TextChanged() override;

private:
  void Clamp();
  void ShowValue();
  void EndEdit() override;
  bool InRange(std::int32_t v) const { return v >= FMinValue && v <= FMaxValue; }

  std::int32_t FMinValue = 0;
  std::int32_t FMaxValue = 0;
  std::int32_t FOldValue = 0;
  std::int32_t FValue = 0;
  TIntHintFormat FBHintFormat = hfIntNo;
};

// Logic of `TEditFloat`: a double shown with `Precision` decimals.
class TEditFloatLogic final : public TEditNumLogic {
public:
  // The text stays empty until a value is set.
  explicit TEditFloatLogic(IEditNumView& view);

  double Value() const { return FValue; }
  void SetValue(double value);
  void SetLockValue(double value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value);

  // Both 0 to EditMaxPrecision; larger values become the maximum, negative ones 0.
  int Precision() const { return FPrecision; }
  void SetPrecision(int decimals);
  int BalloonHintPrecision() const { return FBHintPrecision; }
  void SetBalloonHintPrecision(int decimals);

  TFloatHintFormat BalloonHintFormat() const { return FBHintFormat; }
  void SetBalloonHintFormat(TFloatHintFormat format) { FBHintFormat = format; }
  std::string HintText() const;

  void FocusGained() override;
  bool KeyTyped(char32_t key) override;
  void TextChanged() override;
  void TextAboutToChange() override;

private:
  void Clamp();
  void ShowValue();
  void EndEdit() override;
  bool InRange(double v) const { return v >= FMinValue && v <= FMaxValue; }
  bool DecimalsFit(std::string_view text) const;

  double FMinValue = 0;
  double FMaxValue = 0;
  double FOldValue = 0;
  double FValue = 0;
  std::string FOldText;
  int FPrecision = 0;
  int FBHintPrecision = 0;
  TFloatHintFormat FBHintFormat = hfFloatNo;
};

} // namespace qor
