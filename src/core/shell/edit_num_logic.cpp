/*
 * Locale-free number text for the numeric fields, with the decimal comma, and the field logic
 * built on it. FormatEditFloat, FormatShortest and FormatSignificant start from the shortest
 * round-trip digits of std::to_chars, then round or reshape that text instead of the binary value.
 * ParseNumberText copies the accepted characters into a point-separated string for
 * std::from_chars. ParseNumberField adds the field's whole-number and range checks and picks the
 * refusal reason. TEditNumLogic keeps FValue and FShown in step with the view: ShowValue rewrites
 * the text after every value change, and Confirm parses typed text back through ParseNumberField.
 */
#include "edit_num_logic.h"

#include "Edit_Num_lang.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace qor {

namespace {

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Adds one unit in the last place of a string of decimal digits; false on a carry out.
bool IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return true;
    }
    *it = '0';
  }
  return false;
}

std::string IntText(std::int32_t v) {
  return std::to_string(v);
}

} // namespace

std::string FormatEditFloat(double value, int decimals) {
  decimals = std::max(decimals, 0);
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";

  // The shortest decimal form that reads back as the same double is what the user typed
  // or what the data meant; rounding that form, not the binary value, keeps 2,675 from
  // showing as 2,67.
  std::array<char, 400> buf{};
  // Fixed format without a precision gives the shortest digits that read back as the same double;
  // the longest such text of any finite double fits the buffer.
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const bool negative = !s.empty() && s.front() == '-';
  if (negative)
    s.remove_prefix(1);
  const auto point = s.find('.');
  const std::string_view intPart = s.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? "" : s.substr(point + 1);

  // digits holds the integer part and exactly n decimals, zero-padded: 2.675 with 2 decimals gives
  // "267" and leaves "5" dropped.
  const auto n = static_cast<std::size_t>(decimals);
  std::string digits(intPart);
  digits += frac.substr(0, std::min(n, frac.size()));
  digits.append(n - std::min(n, frac.size()), '0');

  if (frac.size() > n) {
    const std::string_view dropped = frac.substr(n);
    // Half to even on the dropped digits: "267" with dropped "5" rounds up because 7 is odd,
    // giving "2,68"; 0.125 gives "012" with "5" dropped, 2 is even, so it stays "0,12". Any
    // nonzero digit after the 5 always rounds up.
    bool up = dropped.front() > '5';
    if (dropped.front() == '5') {
      const bool exactHalf = dropped.find_first_not_of('0', 1) == std::string_view::npos;
      up = !exactHalf || (digits.back() - '0') % 2 == 1;
    }
    // A carry out of every digit: 9.99 with 1 decimal gives "999", all nines turn to "000", and
    // the inserted '1' makes "1000", shown as "100,0".
    if (up && !IncrementDigits(digits))
      digits.insert(digits.begin(), '1');
  }

  const std::size_t intLen = digits.size() - n;
  std::string out;
  // The minus sign only stands before a nonzero result, so -0.001 with 2 decimals shows "0,00".
  if (negative && digits.find_first_not_of('0') != std::string::npos)
    out += '-';
  out.append(digits, 0, intLen);
  if (n > 0) {
    out += ',';
    out.append(digits, intLen, n);
  }
  return out;
}

bool ParseNumberText(std::string_view text, TNumberSyntax syntax, double& value) {
  std::string_view t = text;
  if (syntax.Blanks) {
    const auto first = t.find_first_not_of(" \t");
    t = first == std::string_view::npos ? std::string_view{} : t.substr(first);
    // When nothing but blanks remain, t is already empty and this keeps it empty.
    t = t.substr(0, t.find_last_not_of(" \t") + 1);
  }
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
      ++i;
    return t.substr(from, i - from);
  };
  // from_chars never looks at the locale; it only wants the point.
  std::string s;
  // A '+' is skipped, not copied, since the point-separated string needs no sign for positive
  // numbers.
  if (i < t.size() && (t[i] == '-' || (syntax.PlusSign && t[i] == '+'))) {
    if (t[i] == '-')
      s += '-';
    ++i;
  }
  const std::string_view intPart = digits();
  std::string_view frac;
  if (i < t.size() && (t[i] == ',' || (syntax.PointToo && t[i] == '.'))) {
    ++i;
    frac = digits();
  }
  // A lone sign or separator is no number; ",5" becomes "0.5" and "5," becomes "5.0".
  if (intPart.empty() && frac.empty())
    return false;
  s += intPart.empty() ? "0" : intPart;
  s += '.';
  s += frac.empty() ? "0" : frac;
  // An exponent is only read after the mantissa, and "e" with no digits after it refuses the whole
  // text.
  if (syntax.Exponent && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    s += 'e';
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
      s += t[i++];
    const std::string_view exp = digits();
    if (exp.empty())
      return false;
    s += exp;
  }
  // Any character left over, such as a second separator or a thousands comma, refuses the text.
  if (i != t.size())
    return false;
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value beyond the double range makes from_chars report an error, so such a text is refused
  // instead of being held as infinity.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool ParseEditFloat(std::string_view text, double& value) {
  // The default syntax: the comma only, no blanks, no plus sign, no exponent.
  return ParseNumberText(text, {}, value);
}

namespace {

template <typename T> std::string FormatShortest(T value) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  std::array<char, 400> buf{};
  // The shortest digits in the exponent form tell the decimal exponent.
  auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  std::string s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const auto e = s.find('e');
  int exponent = 0;
  // The exponent digits follow "e" and an optional sign; "1.5e-07" yields -7.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  // Example: 12345678 has exponent 7 and stays plain, while 1e8 takes the exponent form "1e+08";
  // 0.0001 (exponent -4) shows as "0,0001".
  if (value == 0 || (exponent >= -4 && exponent < 8)) {
    res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    s.assign(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  } else if (s.compare(e, 2, "e+") != 0 && s.compare(e, 2, "e-") != 0) {
    s.insert(e + 1, 1, '+');
  }
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

} // namespace

std::string FormatShortestFloat(float value) {
  return FormatShortest(value);
}

std::string FormatShortestDouble(double value) {
  return FormatShortest(value);
}

std::string FormatSignificant(double value, int digits) {
  if (!std::isfinite(value))
    return FormatShortestDouble(value);
  std::array<char, 64> buf{};
  // The general format with the clamped digit count does the rounding; the text is read back so
  // the shortest form decides how it looks, and a -0 result becomes 0.
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                 std::chars_format::general, std::clamp(digits, 1, 17));
  double rounded = value;
  std::from_chars(buf.data(), res.ptr, rounded);
  return FormatShortestDouble(rounded == 0 ? 0.0 : rounded);
}

TNumParsed ParseNumberField(std::string_view text, const TNumField& field) {
  TNumParsed r;
  double v = 0;
  // The field rule takes the point, the exponent, blanks and a plus sign as well.
  if (!ParseNumberText(text, {.PointToo = true, .Exponent = true, .Blanks = true, .PlusSign = true},
                       v)) {
    // A number too large for a double is still a number, only beyond every limit:
    // written with an exponent of 0 it reads.
    std::string tamed(text);
    // Taming the exponent to 0 tells an out-of-range number from a malformed one: "1e400" becomes
    // "1e0", which parses, so it is a Range refusal.
    const auto e = tamed.find_first_of("eE");
    if (e != std::string::npos) {
      std::size_t d = e + 1;
      if (d < tamed.size() && (tamed[d] == '+' || tamed[d] == '-'))
        ++d;
      const auto found = tamed.find_first_not_of("0123456789", d);
      const auto end = found == std::string::npos ? tamed.size() : found;
      if (end > d)
        tamed.replace(d, end - d, "0");
    } else {
      // A mantissa too long for a double: its digits matter no more than their count.
      const auto first = tamed.find_first_of("0123456789");
      const auto found = first == std::string::npos ? std::string::npos
                                                    : tamed.find_first_not_of("0123456789", first);
      const auto end = found == std::string::npos ? tamed.size() : found;
      if (first != std::string::npos && end - first > 300)
        tamed.replace(first, end - first, "1");
    }
    double probe = 0;
    // An unchanged tamed text failed for its form alone, which makes it a Format refusal.
    const bool tooLarge =
        tamed != text &&
        ParseNumberText(
            tamed, {.PointToo = true, .Exponent = true, .Blanks = true, .PlusSign = true}, probe);
    r.Refusal = tooLarge ? TNumRefusal::Range : TNumRefusal::Format;
    return r;
  }
  // Checked on the raw text once it parses, so "5,0" and "1e2" are refused for a whole-number
  // field even though their values are whole.
  if (field.Kind == TNumKind::Integer && text.find_first_of(",.eE") != std::string_view::npos) {
    r.Refusal = TNumRefusal::NotWhole;
    return r;
  }
  // The limits are checked before any rounding to single precision.
  if (v < field.Min || v > field.Max) {
    r.Refusal = TNumRefusal::Range;
    return r;
  }
  if (field.Single) {
    // Within the limits, which lie within single precision, the rounding cannot overflow.
    v = static_cast<double>(static_cast<float>(v));
  }
  if (v == 0)
    v = 0; // no "-0"
  r.Value = v;
  return r;
}

std::string NumberFieldText(double value, const TNumField& field) {
  // A whole value below 1e15 in magnitude prints as exact digits; a fraction or a larger value
  // falls through to the shortest forms.
  if (field.Kind == TNumKind::Integer && std::isfinite(value) && std::trunc(value) == value &&
      std::fabs(value) < 1e15)
    return std::to_string(static_cast<std::int64_t>(value));
  // The float form is used only when the value is exactly a float, so a double stored in a Single
  // field still shows all its digits.
  if (field.Single && static_cast<double>(static_cast<float>(value)) == value)
    return FormatShortestFloat(static_cast<float>(value));
  return FormatShortestDouble(value);
}

std::string NumberRefusalText(TNumRefusal refusal, std::string_view text, const TNumField& field,
                              std::uint32_t langCode) {
  const TLangTable& table = EditNumLang();
  const std::string typed(text);
  switch (refusal) {
  case TNumRefusal::None:
    break;
  case TNumRefusal::Format:
    return FormatLangText(LangTableText(table, "EDIT_ER_FORMAT", langCode), {typed});
  case TNumRefusal::NotWhole:
    return FormatLangText(LangTableText(table, "EDIT_ER_WHOLE", langCode), {typed});
  case TNumRefusal::Range:
    return FormatLangText(
        LangTableText(table, "EDIT_ER_RANGE", langCode),
        {typed, NumberFieldText(field.Min, field), NumberFieldText(field.Max, field)});
  }
  // TNumRefusal::None has no message and gives an empty text.
  return {};
}

bool ParseEditInt(std::string_view text, std::int32_t& value) {
  // Checking for digits first refuses "+5", " 5" and a lone "-"; from_chars then refuses what
  // overflows 32 bits.
  const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
  if (digits.empty() || !AllDigits(digits))
    return false;
  std::int32_t v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size())
    return false;
  value = v;
  return true;
}

// ---------------------------------------------------------------------------------------

TEditNumLogic::TEditNumLogic(IEditNumView& view, TNumKind kind) : FView(view), FKind(kind) {
  // At this point no handler is set, so the SetValueD event reaches nobody; it only clamps and
  // shows "0".
  FillLangModule(FLang, EditNumLang());
  if (kind == TNumKind::Integer)
    SetValueD(0);
}

void TEditNumLogic::SetErrorStatus(std::uint8_t status) {
  FErrorStatus = status;
  // Only status 1 colours the field; any other value clears the colour.
  FView.SetErrorColor(status == 1);
}

void TEditNumLogic::Clamp() {
  // A NaN passes every comparison; it must not reach the text or the owner.
  if (std::isnan(FValue))
    FValue = FMinValue;
  // When the minimum lies above the maximum, the maximum wins: with min 10, max 5 and value 7, the
  // value goes to 10, then to 5.
  if (FValue < FMinValue)
    FValue = FMinValue;
  if (FValue > FMaxValue)
    FValue = FMaxValue;
}

void TEditNumLogic::ShowValue() {
  FShown = ValueText(FValue);
  FView.SetTextLocked(FShown);
}

std::string TEditNumLogic::ValueText(double value) const {
  // NumberFieldText gets Single true here, so a held fraction shows as a float's shortest text
  // when it is exactly a float.
  if (FKind == TNumKind::Integer) // a held value with a fraction comes from single-precision data
    return NumberFieldText(value, {TNumKind::Integer, FMinValue, FMaxValue, true});
  // The fixed decimals, unless they would hide a digit the value holds.
  const std::string fixed = FormatEditFloat(value, FPrecision);
  double back = 0;
  // Example: value 0.125 with precision 2 gives "0,12", which reads back as 0.12, so the shortest
  // "0,125" is shown instead. A Single field compares as floats, so float noise does not force
  // extra digits.
  if (ParseEditFloat(fixed, back) &&
      (FSingle ? static_cast<float>(back) == static_cast<float>(value) : back == value))
    return fixed;
  return NumberFieldText(value, Field());
}

void TEditNumLogic::SetValueD(double value) {
  // The owner's event comes after the text is updated, so a handler reads the new text.
  SetLockValueD(value);
  RaiseChangeValue();
}

void TEditNumLogic::SetLockValueD(double value) {
  FValue = value;
  Clamp();
  ShowValue();
}

void TEditNumLogic::SetHeldValue(double value) {
  // No clamping here; NaN alone is replaced, by the minimum.
  FValue = std::isnan(value) ? FMinValue : value;
  ShowValue();
}

void TEditNumLogic::SetMinValueD(double value) {
  FMinValue = value;
  // The text is only rewritten when the new limit moves the value.
  if (FValue < FMinValue || FValue > FMaxValue) {
    Clamp();
    ShowValue();
  }
}

void TEditNumLogic::SetMaxValueD(double value) {
  FMaxValue = value;
  if (FValue < FMinValue || FValue > FMaxValue) {
    Clamp();
    ShowValue();
  }
}

std::int32_t TEditNumLogic::WholeValue() const {
  // The rounded value is pinned to the 32-bit limits; a NaN fails both tests and gives the
  // minimum.
  const double v = std::nearbyint(FValue); // the default rounding: halves to even
  if (!(v > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (!(v < std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

void TEditNumLogic::FocusGained() {
  // Taking the text as it stood lets an untouched text confirm the value unrounded, even a held
  // one the fixed decimals do not show.
  FShown = FView.Text();
  FEditTr = true;
  if (FBHintFormat != hfIntNo)
    ShowHintIfNoneShowing(HintText());
}

bool TEditNumLogic::Confirm() {
  const std::string text = FView.Text();
  // The text as the field showed it is the value it holds, unrounded.
  if (text == FShown || text == ValueText(FValue))
    return true;
  const TNumParsed r = ParseNumberField(text, Field());
  if (r.Refusal != TNumRefusal::None) {
    // The field shows its value again before telling the refusal, so the refused text is gone when
    // the message appears.
    ++FRefusals;
    ShowValue();
    FView.ShowRefusal(NumberRefusalText(r.Refusal, text, Field(), Lang()));
    return false;
  }
  FValue = r.Value;
  ShowValue();
  return true;
}

void TEditNumLogic::FocusLost() {
  FEditTr = false;
  FView.HideHint();
  // OnChangeValue and OnExitEdit are raised whether the text was taken, refused or left unchanged.
  Confirm();
  RaiseChangeValue();
  RaiseExitEdit();
}

void TEditNumLogic::WindowClosed() {
  FEditTr = false;
  ShowValue();
  FView.HideHint();
}

bool TEditNumLogic::KeyTyped(char32_t key) {
  if (key == EditKeyEnter) {
    // Enter raises the event only for a text that was taken; returning false keeps the control
    // from inserting the key.
    if (Confirm())
      RaiseChangeValue();
    return false;
  }
  if (key == EditKeyEscape) {
    ShowValue(); // the value changes only when an edit is confirmed
    return false;
  }
  return true;
}

void TEditNumLogic::TextChanged() {
  if (!FEditTr) {
    // Text set by the program, not through the value: the value is shown again, so
    // that text and value always agree.
    ShowValue();
    return;
  }
  // The live hint is only shown while the text would be taken; this never hides a hint already
  // showing.
  if (FBHintFormat != hfIntNo)
    if (ParseNumberField(FView.Text(), Field()).Refusal == TNumRefusal::None)
      ShowHintIfNoneShowing(HintText());
}

std::string TEditNumLogic::HintNumber(double value) const {
  if (FKind == TNumKind::Integer)
    return IntText(static_cast<std::int32_t>(value));
  return FormatEditFloat(value, FBHintPrecision);
}

std::string TEditNumLogic::HintText() const {
  switch (FBHintFormat) {
  case hfIntText:
    return BalloonHintText();
  case hfIntMin:
    return FLang.GetStr("EDIT_HINT_MIN") + HintNumber(FMinValue);
  case hfIntMax:
    return FLang.GetStr("EDIT_HINT_MAX") + HintNumber(FMaxValue);
  case hfIntMinMax:
    return FLang.GetStr("EDIT_HINT_MIN") + HintNumber(FMinValue) +
           FLang.GetStr("EDIT_HINT_MINMAX_SEP") + HintNumber(FMaxValue);
  default:
    return {};
  }
}

void TEditNumLogic::RaiseChangeValue() {
  if (FOnChangeValue) {
    // The copy keeps the handler alive while it runs, even if it replaces FOnChangeValue.
    const TNotifyEvent handler = FOnChangeValue; // the handler may replace itself
    handler();
  }
}

void TEditNumLogic::RaiseExitEdit() {
  if (FOnExitEdit) {
    const TNotifyEvent handler = FOnExitEdit;
    handler();
  }
}

void TEditNumLogic::ShowHintIfNoneShowing(const std::string& text) {
  if (!FView.HintShowing())
    FView.ShowHint(text);
}

} // namespace qor
