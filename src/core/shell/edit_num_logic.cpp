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
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const bool negative = !s.empty() && s.front() == '-';
  if (negative)
    s.remove_prefix(1);
  const auto point = s.find('.');
  const std::string_view intPart = s.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? "" : s.substr(point + 1);

  const auto n = static_cast<std::size_t>(decimals);
  std::string digits(intPart);
  digits += frac.substr(0, std::min(n, frac.size()));
  digits.append(n - std::min(n, frac.size()), '0');

  if (frac.size() > n) {
    const std::string_view dropped = frac.substr(n);
    bool up = dropped.front() > '5';
    if (dropped.front() == '5') {
      const bool exactHalf = dropped.find_first_not_of('0', 1) == std::string_view::npos;
      up = !exactHalf || (digits.back() - '0') % 2 == 1;
    }
    if (up && !IncrementDigits(digits))
      digits.insert(digits.begin(), '1');
  }

  const std::size_t intLen = digits.size() - n;
  std::string out;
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
  if (intPart.empty() && frac.empty())
    return false;
  s += intPart.empty() ? "0" : intPart;
  s += '.';
  s += frac.empty() ? "0" : frac;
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
  if (i != t.size())
    return false;
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool ParseEditFloat(std::string_view text, double& value) {
  return ParseNumberText(text, {}, value);
}

std::string FormatShortestFloat(float value) {
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

bool ParseEditInt(std::string_view text, std::int32_t& value) {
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

TEditNumLogic::TEditNumLogic(IEditNumView& view) : FView(view) {
  FillLangModule(FLang, EditNumLang());
}

void TEditNumLogic::SetErrorStatus(std::uint8_t status) {
  FErrorStatus = status;
  FView.SetErrorColor(status == 1);
}

void TEditNumLogic::TextAboutToChange() {
  FPressKeyTr = false;
}

void TEditNumLogic::FocusLost() {
  EndEdit();
  RaiseChangeValue();
  RaiseExitEdit();
  FView.HideHint();
}

void TEditNumLogic::WindowClosed() {
  EndEdit();
  FView.HideHint();
}

void TEditNumLogic::RaiseChangeValue() {
  if (FOnChangeValue) {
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

void TEditNumLogic::PutBackText(const std::string& text) {
  int caret = FView.CaretPos();
  FView.SetTextLocked(text);
  if (FPressKeyTr && caret > 0)
    --caret;
  FView.SetCaretPos(std::clamp(caret, 0, static_cast<int>(text.size())));
}

// ---------------------------------------------------------------------------------------

TEditIntLogic::TEditIntLogic(IEditNumView& view) : TEditNumLogic(view) {
  SetValue(FMinValue);
}

void TEditIntLogic::Clamp() {
  if (FValue < FMinValue)
    FValue = FMinValue;
  if (FValue > FMaxValue)
    FValue = FMaxValue;
}

void TEditIntLogic::ShowValue() {
  FView.SetTextLocked(IntText(FValue));
}

void TEditIntLogic::SetValue(std::int32_t value) {
  SetLockValue(value);
  RaiseChangeValue();
}

void TEditIntLogic::SetLockValue(std::int32_t value) {
  FValue = value;
  Clamp();
  ShowValue();
  // A value the program puts in is the field's accepted value, as one confirmed by
  // Enter: Escape never brings back a value the field's data no longer holds.
  FOldValue = FValue;
}

void TEditIntLogic::SetMinValue(std::int32_t value) {
  FMinValue = value;
  if (!InRange(FValue)) {
    Clamp();
    ShowValue();
  }
}

void TEditIntLogic::SetMaxValue(std::int32_t value) {
  FMaxValue = value;
  if (!InRange(FValue)) {
    Clamp();
    ShowValue();
  }
}

std::string TEditIntLogic::HintText() const {
  switch (FBHintFormat) {
  case hfIntText:
    return FBHintText;
  case hfIntMin:
    return LangStr("EDIT_HINT_MIN") + IntText(FMinValue);
  case hfIntMax:
    return LangStr("EDIT_HINT_MAX") + IntText(FMaxValue);
  case hfIntMinMax:
    return LangStr("EDIT_HINT_MIN") + IntText(FMinValue) + LangStr("EDIT_HINT_MINMAX_SEP") +
           IntText(FMaxValue);
  case hfIntNo:
    break;
  }
  return {};
}

void TEditIntLogic::FocusGained() {
  // Unlike the float field, the value to go back to on Escape is kept from the last
  // confirmed value (Enter, leaving the field, or the program's), not taken here.
  FEditTr = true;
  if (FBHintFormat != hfIntNo)
    ShowHintIfNoneShowing(HintText());
}

void TEditIntLogic::EndEdit() {
  FEditTr = false;
  Clamp();
  ShowValue();
  // What the field shows when editing ends is confirmed, as on Enter.
  FOldValue = FValue;
}

bool TEditIntLogic::KeyTyped(char32_t key) {
  if (key == EditKeyEnter) {
    FOldValue = FValue;
    SetValue(FValue);
    return false;
  }
  if (key == EditKeyEscape) {
    SetLockValue(FOldValue);
    return false;
  }
  const bool passes = (key >= U'0' && key <= U'9') || key == EditKeyBack || key == U'-';
  if (!passes)
    return false;
  FPressKeyTr = true;
  return true;
}

void TEditIntLogic::TextChanged() {
  if (!FEditTr) {
    ShowValue();
    return;
  }
  const std::string text = FView.Text();
  if (!text.empty() && text != "-") {
    std::int32_t v = 0;
    if (ParseEditInt(text, v)) {
      if (InRange(v) && FBHintFormat != hfIntNo)
        ShowHintIfNoneShowing(HintText());
      FValue = v;
    } else {
      // The last good value is the text to go back to.
      PutBackText(IntText(FValue));
    }
  }
  FPressKeyTr = false;
}

// ---------------------------------------------------------------------------------------

TEditFloatLogic::TEditFloatLogic(IEditNumView& view) : TEditNumLogic(view) {}

void TEditFloatLogic::Clamp() {
  // A NaN passes every comparison; it must not reach the text or the owner.
  if (std::isnan(FValue))
    FValue = FMinValue;
  if (FValue < FMinValue)
    FValue = FMinValue;
  if (FValue > FMaxValue)
    FValue = FMaxValue;
}

void TEditFloatLogic::ShowValue() {
  FView.SetTextLocked(FormatEditFloat(FValue, FPrecision));
}

void TEditFloatLogic::SetValue(double value) {
  SetLockValue(value);
  RaiseChangeValue();
}

void TEditFloatLogic::SetLockValue(double value) {
  FValue = value;
  Clamp();
  ShowValue();
}

void TEditFloatLogic::SetMinValue(double value) {
  FMinValue = value;
  if (!InRange(FValue)) {
    Clamp();
    ShowValue();
  }
}

void TEditFloatLogic::SetMaxValue(double value) {
  FMaxValue = value;
  if (!InRange(FValue)) {
    Clamp();
    ShowValue();
  }
}

void TEditFloatLogic::SetPrecision(int decimals) {
  FPrecision = std::clamp(decimals, 0, EditMaxPrecision);
}

void TEditFloatLogic::SetBalloonHintPrecision(int decimals) {
  FBHintPrecision = std::clamp(decimals, 0, EditMaxPrecision);
}

std::string TEditFloatLogic::HintText() const {
  const auto num = [this](double v) { return FormatEditFloat(v, FBHintPrecision); };
  switch (FBHintFormat) {
  case hfFloatText:
    return FBHintText;
  case hfFloatMin:
    return LangStr("EDIT_HINT_MIN") + num(FMinValue);
  case hfFloatMax:
    return LangStr("EDIT_HINT_MAX") + num(FMaxValue);
  case hfFloatMinMax:
    return LangStr("EDIT_HINT_MIN") + num(FMinValue) + LangStr("EDIT_HINT_MINMAX_SEP") +
           num(FMaxValue);
  case hfFloatNo:
    break;
  }
  return {};
}

bool TEditFloatLogic::DecimalsFit(std::string_view text) const {
  const auto comma = text.find(',');
  return comma == std::string_view::npos ||
         text.size() - comma - 1 <= static_cast<std::size_t>(FPrecision);
}

void TEditFloatLogic::FocusGained() {
  FOldValue = FValue;
  FEditTr = true;
  if (FBHintFormat != hfFloatNo)
    ShowHintIfNoneShowing(HintText());
}

void TEditFloatLogic::EndEdit() {
  FEditTr = false;
  Clamp();
  ShowValue();
}

bool TEditFloatLogic::KeyTyped(char32_t key) {
  if (key == EditKeyEnter) {
    FOldValue = FValue;
    SetValue(FValue);
    return false;
  }
  if (key == EditKeyEscape) {
    SetLockValue(FOldValue);
    return false;
  }
  const bool passes =
      (key >= U'0' && key <= U'9') || key == EditKeyBack || key == U'-' || key == U',';
  if (!passes)
    return false;
  FOldText = FView.Text();
  FPressKeyTr = true;
  return true;
}

void TEditFloatLogic::TextAboutToChange() {
  TEditNumLogic::TextAboutToChange();
  FOldText = FView.Text();
}

void TEditFloatLogic::TextChanged() {
  if (!FEditTr) {
    ShowValue();
    return;
  }
  const std::string text = FView.Text();
  if (!text.empty() && text != "-") {
    double v = 0;
    const bool converts = ParseEditFloat(text, v);
    if (converts && InRange(v) && FBHintFormat != hfFloatNo)
      ShowHintIfNoneShowing(HintText());
    if (converts && DecimalsFit(text))
      FValue = v;
    else
      PutBackText(FOldText);
  }
  FPressKeyTr = false;
}

} // namespace qor
