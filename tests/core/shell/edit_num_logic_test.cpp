// The numeric fields' editing logic driven through a fake line edit: typing sequences,
// leaving, Enter, Escape, the hint, the refusals and the error flag; the number rule
// of every numeric input (text x field kind x locale).
#include "edit_num_logic.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qor {
namespace {

// Behaves like a single-line edit: inserting at the caret, backspace, caret moves, and a
// program rewrite that puts the caret at the end. Records what the logic asks of it.
class TFakeEdit final : public IEditNumView {
public:
  std::string FText;
  int FCaret = 0;
  bool FHasHintComponent = true;
  bool FHintShowing = false;
  std::string FHintText;
  bool FError = false;
  std::string FLog; // C change, X exit, S hint shown, H hint hidden, R refusal told
  std::string FRefusal;
  TEditNumLogic* FLogic = nullptr;

  std::string Text() const override { return FText; }
  void SetTextLocked(const std::string& text) override {
    FText = text;
    FCaret = static_cast<int>(text.size());
  }
  int CaretPos() const override { return FCaret; }
  void SetCaretPos(int pos) override { FCaret = pos; }
  bool HintShowing() const override { return FHintShowing; }
  void ShowHint(const std::string& text) override {
    if (!FHasHintComponent)
      return;
    FHintShowing = true;
    FHintText = text;
    FLog += 'S';
  }
  void HideHint() override {
    if (FHintShowing)
      FLog += 'H';
    FHintShowing = false;
  }
  void SetErrorColor(bool error) override { FError = error; }
  void ShowRefusal(const std::string& text) override {
    FRefusal = text;
    FLog += 'R';
  }

  void Attach(TEditNumLogic& logic) {
    FLogic = &logic;
    logic.SetOnChangeValue([this] { FLog += 'C'; });
    logic.SetOnExitEdit([this] { FLog += 'X'; });
  }

  // One user action. '[' focus in, ']' focus out, '}' the window closes, '<' and '>'
  // caret left and right,
  // '\r' Enter, '\x1b' Escape, '\b' backspace, anything else a typed character.
  void Do(char c) {
    switch (c) {
    case '[':
      FLogic->FocusGained();
      return;
    case ']':
      FLogic->FocusLost();
      return;
    case '}':
      FLogic->WindowClosed();
      return;
    case '<':
      FCaret = std::max(FCaret - 1, 0);
      return;
    case '>':
      FCaret = std::min(FCaret + 1, static_cast<int>(FText.size()));
      return;
    default:
      break;
    }
    const auto key = static_cast<char32_t>(static_cast<unsigned char>(c));
    if (!FLogic->KeyTyped(key))
      return;
    if (key == EditKeyBack) {
      if (FCaret == 0)
        return; // nothing changes, so no change is reported
      FText.erase(static_cast<std::size_t>(--FCaret), 1);
    } else {
      FText.insert(static_cast<std::size_t>(FCaret++), 1, c);
    }
    FLogic->TextChanged();
  }
  void Script(const std::string& s) {
    for (char c : s)
      Do(c);
  }
  // Text arriving by other means than typed keys (paste, drop).
  void Paste(const std::string& s) {
    FLogic->TextAboutToChange();
    FText.insert(static_cast<std::size_t>(FCaret), s);
    FCaret += static_cast<int>(s.size());
    FLogic->TextChanged();
  }
  // Text set by the program through the control, not through the logic.
  void ProgramSetText(const std::string& s) {
    FText = s;
    FCaret = static_cast<int>(s.size());
    FLogic->TextChanged();
  }
};

struct TIntCase {
  const char* Name;
  std::int32_t Min, Max;
  std::int32_t Start; // put in with SetLockValue
  const char* Script;
  const char* Text;
  std::int32_t Value;
  const char* Events;
  int Caret = -1; // -1: not checked
};

// The text is free while typing; the value changes only when an edit is confirmed,
// and a refused text is told once (R) while the field shows its value again.
TEST(EditIntLogic, TypingTable) {
  constexpr auto Big = std::numeric_limits<std::int32_t>::max();
  const TIntCase cases[] = {
      {"over the maximum is kept while typing", 1, 246, 10, "[\b\b300", "300", 10, ""},
      {"leaving over the maximum is refused, then change, then exit", 1, 246, 10, "[\b\b300]", "10",
       10, "RCX"},
      {"a closing window ends editing without events", 1, 246, 10, "[\b\b300}5", "10", 10, ""},
      {"below the minimum is refused", 1, 246, 10, "[\b\b0]", "10", 10, "RCX"},
      {"a letter is refused, not dropped", 1, 246, 10, "[1a\r", "10", 10, "R"},
      {"a decimal comma is refused, not dropped", 1, 246, 10, "[,5\r", "10", 10, "R"},
      {"a decimal point is refused, not dropped", 1, 246, 10, "[\b\b2.5\r", "10", 10, "R"},
      {"an exponent is refused, not dropped", 1, 246, 10, "[\b\b1e1]", "10", 10, "RCX"},
      {"minus between digits is refused", 0, 100, 12, "[<-\r", "12", 12, "R"},
      {"minus at the start of a negative range", -10, 10, 3, "[\b-5]", "-5", -5, "CX"},
      {"an emptied text is refused", 1, 246, 17, "[\b\b]", "17", 17, "RCX"},
      {"a lone minus is refused", -9, 9, 4, "[\b-\r", "4", 4, "R"},
      {"Enter over the maximum is refused", 1, 246, 10, "[\b\b300\r", "10", 10, "R"},
      {"Enter takes a value in range", 1, 246, 10, "[\b\b42\r", "42", 42, "C"},
      {"blanks and a plus sign around a number", 1, 246, 10, "[\b\b +42 \r", "42", 42, "C"},
      {"Escape before any Enter gives the value the program put in", 1, 246, 10, "[5\x1b", "10", 10,
       ""},
      {"Escape after leaving gives the value left", 0, 99, 10, "[\b\b5]\b7[\b8\x1b", "5", 5, "CX"},
      {"Escape after Enter gives the Enter value", 1, 246, 10, "[\b\b5\r\b7\x1b", "5", 5, "C"},
      {"Escape keeps the Enter value across focus", 0, 99, 10, "[\b\b5\r]\b8[\x1b", "5", 5, "CCX"},
      {"beyond 32 bits is outside the range", 0, Big, 0, "[\b9999999999\r", "0", 0, "R"},
      {"typing while not editing shows the value again", 1, 246, 10, "5", "10", 10, ""},
      {"Escape and Enter never reach the text", 0, 99, 7, "[\r\x1b", "7", 7, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeEdit edit;
    TEditIntLogic logic(edit);
    logic.SetMinValue(c.Min);
    logic.SetMaxValue(c.Max);
    logic.SetLockValue(c.Start);
    edit.Attach(logic);
    edit.Script(c.Script);
    EXPECT_EQ(edit.FText, c.Text);
    EXPECT_EQ(logic.Value(), c.Value);
    EXPECT_EQ(edit.FLog, c.Events);
    if (c.Caret >= 0) {
      EXPECT_EQ(edit.FCaret, c.Caret);
    }
  }
}

struct TFloatCase {
  const char* Name;
  double Min, Max;
  int Precision;
  std::optional<double> Start; // none: the field was never given a value
  const char* Script;
  const char* Text;
  double Value;
  const char* Events;
  int Caret = -1;
};

TEST(EditFloatLogic, TypingTable) {
  const TFloatCase cases[] = {
      {"a third decimal is kept while typing", -100, 100, 2, 1.5, "[5", "1,505", 1.5, "", 5},
      {"a third decimal confirmed is held and shown", -100, 100, 2, 1.5, "[5]", "1,505", 1.505,
       "CX"},
      {"decimals typed one by one", -100, 100, 2, std::nullopt, "[3,25]", "3,25", 3.25, "CX"},
      {"precision 0 shows the fraction it holds", 0, 100, 0, std::nullopt, "[5,1]", "5,1", 5.1,
       "CX"},
      {"comma typed before a digit", 0, 100, 2, std::nullopt, "[5<,]", "0,50", 0.5, "CX"},
      {"a lone comma is refused", 0, 100, 2, 1, "[\b\b\b\b,]", "1,00", 1, "RCX"},
      {"an exponent is a number", 0, 1e6, 2, std::nullopt, "[1,5e+2]", "150,00", 150, "CX"},
      {"a point is a decimal separator too", 0, 100, 2, std::nullopt, "[1.5]", "1,50", 1.5, "CX"},
      {"a letter is refused, not dropped", 0, 100, 2, 1, "[\b\b\b\b1a5\r", "1,00", 1, "R"},
      {"minus in the middle is refused", -9, 9, 2, 1.5, "[<<-\r", "1,50", 1.5, "R"},
      {"a second comma is refused", 0, 100, 2, 1, "[\b\b\b\b1,2,]", "1,00", 1, "RCX"},
      {"a thousands separator is refused", 0, 1e6, 2, 1, "[\b\b\b\b1,234,5\r", "1,00", 1, "R"},
      {"over the maximum kept while typing", 1, 246, 1, 10, "[\b\b\b\b300", "300", 10, ""},
      {"leaving over the maximum is refused", 1, 246, 1, 10, "[\b\b\b\b300]", "10,0", 10, "RCX"},
      {"Escape returns to the focus-in value", -100, 100, 2, 1.5, "[\b\b\b\b7\x1b", "1,50", 1.5,
       ""},
      {"Escape after Enter returns to the Enter value", -100, 100, 2, 1.5,
       "[\b\b\b\b7\r\b\b\b\b8\x1b", "7,00", 7, "C"},
      {"an emptied text is refused", -100, 100, 2, 1.5, "[\b\b\b\b]", "1,50", 1.5, "RCX"},
      {"negative fraction", -100, 100, 2, std::nullopt, "[-0,25]", "-0,25", -0.25, "CX"},
      {"Enter below the minimum is refused", 1, 5, 1, 3, "[\b\b\b0\r", "3,0", 3, "R"},
      {"more decimals than shown are held and shown", -100, 100, 2, std::nullopt, "[0,125]",
       "0,125", 0.125, "CX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeEdit edit;
    TEditFloatLogic logic(edit);
    logic.SetPrecision(c.Precision);
    logic.SetMinValue(c.Min);
    logic.SetMaxValue(c.Max);
    if (c.Start)
      logic.SetLockValue(*c.Start);
    edit.Attach(logic);
    edit.Script(c.Script);
    EXPECT_EQ(edit.FText, c.Text);
    EXPECT_DOUBLE_EQ(logic.Value(), c.Value);
    EXPECT_EQ(edit.FLog, c.Events);
    if (c.Caret >= 0) {
      EXPECT_EQ(edit.FCaret, c.Caret);
    }
  }
}

// Escape shows the value the field holds, and the owner may replace that value while
// the user types: with SetLockValue, SetHeldValue or a range that moves it. Escape then
// never brings back the value the field held when editing began (5), in either kind.
TEST(EditNumLogic, EscapeNeverBringsBackAValueTheOwnerReplaced) {
  const struct {
    const char* Name;
    std::function<void(TEditIntLogic&)> OwnerInt;
    std::function<void(TEditFloatLogic&)> OwnerFloat;
    double Held;
  } cases[] = {
      {"a value put in", [](TEditIntLogic& l) { l.SetLockValue(8); },
       [](TEditFloatLogic& l) { l.SetLockValue(8); }, 8},
      {"a value of the data", [](TEditIntLogic& l) { l.SetHeldValue(8); },
       [](TEditFloatLogic& l) { l.SetHeldValue(8); }, 8},
      {"a range that moves the value", [](TEditIntLogic& l) { l.SetMaxValue(2); },
       [](TEditFloatLogic& l) { l.SetMaxValue(2); }, 2},
      {"a value written", [](TEditIntLogic& l) { l.SetValue(3); },
       [](TEditFloatLogic& l) { l.SetValue(3); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeEdit a, b;
    TEditIntLogic i(a);
    TEditFloatLogic f(b);
    i.SetMaxValue(9);
    f.SetMaxValue(9);
    i.SetLockValue(5);
    f.SetLockValue(5);
    a.Attach(i);
    b.Attach(f);
    a.Script("[7");
    b.Script("[7");
    c.OwnerInt(i);
    c.OwnerFloat(f);
    a.Do('\x1b');
    b.Do('\x1b');
    EXPECT_EQ(i.HeldValue(), c.Held);
    EXPECT_EQ(f.HeldValue(), c.Held);
    EXPECT_EQ(a.FText, NumberFieldText(c.Held, i.Field()));
    EXPECT_EQ(b.FText, NumberFieldText(c.Held, f.Field()));
  }
}

TEST(EditNumLogic, InitialStateDiffers) {
  TFakeEdit a, b;
  int changes = 0;
  TEditIntLogic i(a);
  TEditFloatLogic f(b);
  EXPECT_EQ(a.FText, "0");
  EXPECT_EQ(i.Value(), 0);
  EXPECT_EQ(b.FText, "");
  EXPECT_EQ(f.Value(), 0.0);
  EXPECT_FALSE(i.Editing());
  EXPECT_EQ(i.ErrorStatus(), 0);
  EXPECT_EQ(i.Lang(), 0u);
  // A range set on a fresh float field that already holds its value leaves the text empty.
  f.SetOnChangeValue([&] { ++changes; });
  f.SetMinValue(-5);
  f.SetMaxValue(5);
  EXPECT_EQ(b.FText, "");
  EXPECT_EQ(changes, 0);
}

TEST(EditNumLogic, ValueWriteRaisesLockValueDoesNot) {
  TFakeEdit edit;
  TEditFloatLogic logic(edit);
  edit.Attach(logic);
  logic.SetPrecision(3);
  logic.SetMaxValue(10);
  logic.SetValue(12.5);
  EXPECT_EQ(edit.FText, "10,000");
  EXPECT_EQ(logic.Value(), 10.0);
  EXPECT_EQ(edit.FLog, "C");
  logic.SetLockValue(-1);
  EXPECT_EQ(edit.FText, "0,000");
  EXPECT_EQ(edit.FLog, "C");
  logic.SetLockValue(std::nan(""));
  EXPECT_EQ(logic.Value(), 0.0);
  EXPECT_EQ(edit.FText, "0,000");
  // No handler attached: nothing is raised and nothing breaks.
  logic.SetOnChangeValue(nullptr);
  logic.SetValue(3);
  EXPECT_EQ(edit.FText, "3,000");
}

TEST(EditNumLogic, RangeWriteMovesTheValueWithoutEvent) {
  TFakeEdit a, b;
  TEditIntLogic i(a);
  TEditFloatLogic f(b);
  a.Attach(i);
  b.Attach(f);
  i.SetMaxValue(100);
  i.SetLockValue(20);
  i.SetMinValue(50);
  EXPECT_EQ(i.Value(), 50);
  EXPECT_EQ(a.FText, "50");
  i.SetMaxValue(40); // the maximum wins when the range is upside down
  EXPECT_EQ(i.Value(), 40);
  EXPECT_EQ(a.FLog, "");

  f.SetPrecision(1);
  f.SetMaxValue(9);
  f.SetLockValue(5);
  f.SetMaxValue(2.25);
  EXPECT_EQ(f.Value(), 2.25);
  EXPECT_EQ(b.FText, "2,25"); // one decimal would hide the digit it holds
  b.FText = "untouched";
  f.SetMinValue(1); // still within range: the text is left alone
  EXPECT_EQ(b.FText, "untouched");
  EXPECT_EQ(b.FLog, "");
}

TEST(EditNumLogic, PrecisionIsCappedAtFive) {
  TFakeEdit edit;
  TEditFloatLogic logic(edit);
  logic.SetPrecision(9);
  logic.SetBalloonHintPrecision(200);
  EXPECT_EQ(logic.Precision(), 5);
  EXPECT_EQ(logic.BalloonHintPrecision(), 5);
  logic.SetPrecision(-3);
  EXPECT_EQ(logic.Precision(), 0);
  logic.SetPrecision(4);
  EXPECT_EQ(logic.Precision(), 4);
}

TEST(EditNumLogic, ErrorStatusColoursOnlyOnOne) {
  TFakeEdit edit;
  TEditIntLogic logic(edit);
  logic.SetMaxValue(99);
  logic.SetLockValue(42);
  edit.Attach(logic);
  for (const auto& [status, red] :
       std::vector<std::pair<std::uint8_t, bool>>{{1, true}, {0, false}, {1, true}, {2, false}}) {
    logic.SetErrorStatus(status);
    EXPECT_EQ(edit.FError, red);
    EXPECT_EQ(logic.ErrorStatus(), status);
    EXPECT_EQ(logic.Value(), 42);
    EXPECT_EQ(edit.FText, "42");
  }
  EXPECT_EQ(edit.FLog, "");
}

TEST(EditNumLogic, HintTextsByFormatAndLanguage) {
  TFakeEdit a, b;
  TEditIntLogic i(a);
  TEditFloatLogic f(b);
  i.SetMinValue(1);
  i.SetMaxValue(246);
  i.SetBalloonHintText("Slave address");
  f.SetMinValue(-0.5);
  f.SetMaxValue(2.675);
  f.SetBalloonHintPrecision(2);
  f.SetBalloonHintText("Level, m");

  const std::pair<TIntHintFormat, const char*> ints[] = {{hfIntNo, ""},
                                                         {hfIntText, "Slave address"},
                                                         {hfIntMin, "Min = 1"},
                                                         {hfIntMax, "Max = 246"},
                                                         {hfIntMinMax, "Min = 1; Max = 246"}};
  for (const auto& [format, text] : ints) {
    i.SetBalloonHintFormat(format);
    EXPECT_EQ(i.HintText(), text);
  }
  const std::pair<TFloatHintFormat, const char*> floats[] = {
      {hfFloatNo, ""},
      {hfFloatText, "Level, m"},
      {hfFloatMin, "Min = -0,50"},
      {hfFloatMax, "Max = 2,68"},
      {hfFloatMinMax, "Min = -0,50; Max = 2,68"}};
  for (const auto& [format, text] : floats) {
    f.SetBalloonHintFormat(format);
    EXPECT_EQ(f.HintText(), text);
  }
  f.SetBalloonHintPrecision(0);
  EXPECT_EQ(f.HintText(), "Min = 0; Max = 3");

  i.SetBalloonHintFormat(hfIntMinMax);
  i.SetLang(1);
  EXPECT_EQ(i.Lang(), 1u);
  EXPECT_EQ(i.HintText(), "Мин = 1; Макс = 246");
  i.SetBalloonHintFormat(hfIntMax);
  EXPECT_EQ(i.HintText(), "Макс = 246");
  EXPECT_THROW(i.SetLang(7), ELangModuleError);
  EXPECT_EQ(i.Lang(), 1u);
}

TEST(EditNumLogic, HintShowsOnFocusAndInRangeTypingHidesOnLeaving) {
  TFakeEdit edit;
  TEditIntLogic logic(edit);
  logic.SetMinValue(1);
  logic.SetMaxValue(246);
  logic.SetBalloonHintFormat(hfIntMinMax);
  edit.Attach(logic);

  edit.Do('[');
  EXPECT_TRUE(edit.FHintShowing);
  EXPECT_EQ(edit.FHintText, "Min = 1; Max = 246");
  edit.FHintShowing = false; // the balloon timed out
  edit.Script("\b3");        // "" then 3: in range, shown again
  EXPECT_TRUE(edit.FHintShowing);
  edit.Do('0'); // 30: in range, but the hint is up already
  edit.FHintShowing = false;
  edit.Do('0'); // 300 is out of range: no hint
  EXPECT_FALSE(edit.FHintShowing);
  edit.Do(']');
  // Leaving: the hint goes, 300 is refused and said, then the change and the exit.
  EXPECT_EQ(edit.FLog, "SSRCX");
  EXPECT_EQ(edit.FRefusal, "\"300\" is outside the limits 1 to 246");
  edit.Do('[');
  edit.Do(']');
  EXPECT_EQ(edit.FLog, "SSRCXSHCX");

  // Another field's hint is up: this one waits its turn.
  edit.FHintShowing = true;
  edit.FHintText = "someone else";
  edit.FLog.clear();
  edit.Do('[');
  EXPECT_EQ(edit.FHintText, "someone else");
  EXPECT_EQ(edit.FLog, "");

  // No format: never a hint.
  TFakeEdit plain;
  TEditFloatLogic f(plain);
  f.SetMaxValue(10);
  plain.Attach(f);
  plain.Script("[5]");
  EXPECT_EQ(plain.FLog, "CX");
}

TEST(EditNumLogic, NonKeyChangesAreCheckedToo) {
  TFakeEdit edit;
  TEditFloatLogic logic(edit);
  logic.SetPrecision(2);
  logic.SetMaxValue(100);
  logic.SetLockValue(12);
  edit.Attach(logic);
  edit.Script("[\b\b"); // "12,"
  edit.Paste("x");
  edit.Do('\r');
  EXPECT_EQ(edit.FText, "12,00");
  EXPECT_EQ(edit.FLog, "R");
  edit.Script("\b\b");
  edit.Paste("5");
  edit.Do('\r');
  EXPECT_EQ(edit.FText, "12,50");
  EXPECT_EQ(logic.Value(), 12.5);

  // Text set by the program while nobody edits: the value is shown again, so text and
  // value always agree.
  edit.Do(']');
  edit.ProgramSetText("77");
  EXPECT_EQ(edit.FText, "12,50");
  EXPECT_EQ(logic.Value(), 12.5);

  TFakeEdit ie;
  TEditIntLogic il(ie);
  il.SetMaxValue(100);
  il.SetLockValue(12);
  ie.Attach(il);
  ie.Script("[");
  ie.Paste("z");
  ie.Do(']');
  EXPECT_EQ(ie.FText, "12");
  EXPECT_EQ(ie.FLog, "RCX");
}

// Shown = held: a field shows what its data holds in the shortest text that reads back
// as the same stored value, and confirming that text (Enter, leaving) keeps the value
// unrounded and unclamped. Only a changed text is read, rounded to the storage and
// checked against the limits.
TEST(EditNumLogic, HeldValuesAreShownAndKeptAsTheyAre) {
  TFakeEdit ie;
  TEditIntLogic i(ie);
  i.SetMinValue(0);
  i.SetMaxValue(20);
  ie.Attach(i);
  i.SetHeldValue(static_cast<double>(4.25f));
  EXPECT_EQ(ie.FText, "4,25");
  EXPECT_EQ(i.Value(), 4);
  ie.Script("[\r]");
  EXPECT_EQ(i.HeldValue(), 4.25);
  EXPECT_EQ(ie.FLog, "CCX");
  i.SetHeldValue(static_cast<double>(0.04f)); // a float widened to a double
  EXPECT_EQ(ie.FText, "0,04");
  i.SetHeldValue(25); // outside the range, as data may be: shown, not clamped
  EXPECT_EQ(ie.FText, "25");
  ie.Script("[]");
  EXPECT_EQ(i.HeldValue(), 25);
  ie.Script("[\b\b6]");
  EXPECT_EQ(i.HeldValue(), 6);

  TFakeEdit fe;
  TEditFloatLogic f(fe);
  f.SetPrecision(5);
  f.SetMinValue(-1e6);
  f.SetMaxValue(1e6);
  f.SetSingle(true);
  fe.Attach(f);
  f.SetHeldValue(static_cast<double>(0.1234567f));
  EXPECT_EQ(fe.FText, "0,1234567");
  f.SetHeldValue(static_cast<double>(0.1f));
  EXPECT_EQ(fe.FText, "0,10000");
  fe.Script("[]");
  EXPECT_EQ(f.Value(), static_cast<double>(0.1f));
  // A typed value is rounded to single precision and shown so.
  fe.Script("[\b\b\b\b\b\b\b0,123456789]");
  EXPECT_EQ(f.Value(), static_cast<double>(0.123456789f));
  EXPECT_EQ(fe.FText, "0,12345679");
}

// One rule for every numeric input: the text as typed, the kind of field and its
// limits give the value or the reason of the refusal, whatever the process's locale.
TEST(NumberField, TextKindAndLocaleGiveValueOrRefusal) {
  const TNumField real{TNumKind::Real, -1e6, 1e6, false};
  const TNumField single{TNumKind::Real, -1e6, 1e6, true};
  const TNumField whole{TNumKind::Integer, 1, 246, false};
  const std::string longNumber(400, '9');
  using R = TNumRefusal;
  const struct {
    const char* Text;
    const TNumField* Field;
    R Refusal;
    double Value;
  } cases[] = {
      {"123,456", &real, R::None, 123.456},
      {"123.456", &real, R::None, 123.456},
      {"1,5e+2", &real, R::None, 150},
      {"1.5E-1", &real, R::None, 0.15},
      {" -7 ", &real, R::None, -7},
      {"+2", &real, R::None, 2},
      {"1e-7", &real, R::None, 1e-7},
      {"0,1", &single, R::None, static_cast<double>(0.1f)},
      {"-0", &real, R::None, 0},
      {"1,234,567", &real, R::Format, 0},
      {"1.234,5", &real, R::Format, 0},
      {"1 234", &real, R::Format, 0},
      {"1'234", &real, R::Format, 0},
      {"12a", &real, R::Format, 0},
      {"", &real, R::Format, 0},
      {"-", &real, R::Format, 0},
      {"1e", &real, R::Format, 0},
      {"inf", &real, R::Format, 0},
      {"2e6", &real, R::Range, 0},
      {"-2500000", &real, R::Range, 0},
      {"3,4028235e38", &single, R::Range, 0},
      {"1e400", &real, R::Range, 0},
      {"1e-400", &real, R::Range, 0},
      {longNumber.c_str(), &real, R::Range, 0},
      {"246", &whole, R::None, 246},
      {"007", &whole, R::None, 7},
      {"247", &whole, R::Range, 0},
      {"0", &whole, R::Range, 0},
      {"2,5", &whole, R::NotWhole, 0},
      {"2.5", &whole, R::NotWhole, 0},
      {"1e1", &whole, R::NotWhole, 0},
      {"10,0", &whole, R::NotWhole, 0},
      {"x", &whole, R::Format, 0},
  };
  for (const char* locale : {"C", "en_US.UTF-8", "ru_RU.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale))
      continue; // not installed here
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(locale) + " '" + c.Text + "'");
      const TNumParsed r = ParseNumberField(c.Text, *c.Field);
      EXPECT_EQ(r.Refusal, c.Refusal);
      if (c.Refusal == R::None) {
        EXPECT_EQ(r.Value, c.Value);
        // What the field then shows reads back as the same value.
        EXPECT_EQ(ParseNumberField(NumberFieldText(r.Value, *c.Field), *c.Field).Value, r.Value);
      }
    }
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(NumberRefusalText(R::NotWhole, "2,5", whole, 0),
            "\"2,5\" is not a whole number: no decimal separator or exponent here");
  EXPECT_EQ(NumberRefusalText(R::Range, "2e6", real, 1),
            "\"2e6\" вне пределов от -1000000 до 1000000");
  EXPECT_EQ(NumberRefusalText(R::Format, "1 234", real, 0), "\"1 234\" is not a number");
}

TEST(NumberField, AxisNumbersHaveAtMostEightDigits) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {{4999999999999999817948147482624.0, "5e+30"},
               {0.30000000000000004, "0,3"},
               {1e9, "1e+09"},
               {12345678, "12345678"},
               {123456789, "1,2345679e+08"},
               {-2.5e-7, "-2,5e-07"},
               {1e-17, "1e-17"},
               {0, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatSignificant(c.Value, 8), c.Text);
  }
}

TEST(NumberField, ShortestTextsReadBack) {
  const struct {
    double Value;
    bool Single;
    const char* Text;
  } cases[] = {
      {static_cast<double>(0.1f), true, "0,1"},
      {0.1, false, "0,1"},
      {static_cast<double>(4.25f), true, "4,25"},
      {1e6, false, "1000000"},
      {12345678, false, "12345678"},
      {1e9, false, "1e+09"},
      {static_cast<double>(3.4028235e38f), true, "3,4028235e+38"},
      {1e-4, false, "0,0001"},
      {1e-5, false, "1e-05"},
      {-2.5e-7, false, "-2,5e-07"},
      {0, false, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const TNumField field{TNumKind::Real, -3.5e38, 3.5e38, c.Single};
    EXPECT_EQ(NumberFieldText(c.Value, field), c.Text);
    EXPECT_EQ(ParseNumberField(c.Text, field).Value, c.Value);
  }
}

TEST(EditNumFormat, RoundsTheDecimalFormHalfToEven) {
  const struct {
    double Value;
    int Decimals;
    const char* Text;
  } cases[] = {
      {0.125, 2, "0,12"},
      {2.675, 2, "2,68"},
      {0.135, 2, "0,14"},
      {1.005, 2, "1,00"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {-1.25, 1, "-1,2"},
      {9.995, 2, "10,00"},
      {99.96, 1, "100,0"},
      {-0.001, 2, "0,00"},
      {-0.0, 0, "0"},
      {0, 3, "0,000"},
      {123.456, 5, "123,45600"},
      {0.000015, 5, "0,00002"},
      {0.000005, 5, "0,00000"},
      {0.0000051, 5, "0,00001"},
      {1e20, 1, "100000000000000000000,0"},
      {static_cast<double>(0.1f), 2, "0,10"},
      {-246, 0, "-246"},
      {1.4999999999999998, 0, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatEditFloat(c.Value, c.Decimals), c.Text);
  }
}

TEST(EditNumFormat, ParsesOnlyWhatTheFieldsAccept) {
  const struct {
    const char* Text;
    std::optional<double> Value;
  } floats[] = {
      {"1,5", 1.5},          {",5", 0.5},
      {"5,", 5.0},           {"-0,25", -0.25},
      {"007", 7.0},          {"-0", 0.0},
      {"-", std::nullopt},   {",", std::nullopt},
      {"-,", std::nullopt},  {"1,2,3", std::nullopt},
      {"1.5", std::nullopt}, {"1e5", std::nullopt},
      {" 1", std::nullopt},  {"--1", std::nullopt},
      {"1-", std::nullopt},  {"+1", std::nullopt},
      {"", std::nullopt},    {"١", std::nullopt},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(c.Text);
    double v = -42;
    EXPECT_EQ(ParseEditFloat(c.Text, v), c.Value.has_value());
    EXPECT_EQ(v, c.Value.value_or(-42));
  }
  double huge = 0;
  EXPECT_FALSE(ParseEditFloat(std::string(400, '9'), huge));

  const struct {
    const char* Text;
    std::optional<std::int32_t> Value;
  } ints[] = {
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999", std::nullopt},
      {"007", 7},
      {"-0", 0},
      {"+5", std::nullopt},
      {"0x10", std::nullopt},
      {"1,0", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"5 ", std::nullopt},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.Text);
    std::int32_t v = -42;
    EXPECT_EQ(ParseEditInt(c.Text, v), c.Value.has_value());
    EXPECT_EQ(v, c.Value.value_or(-42));
  }
}

TEST(EditNumFormat, IgnoresTheProcessLocale) {
  const char* names[] = {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "C.UTF-8"};
  const char* set = nullptr;
  for (const char* n : names)
    if ((set = std::setlocale(LC_ALL, n)) != nullptr)
      break;
  if (set == nullptr)
    GTEST_SKIP() << "no other locale installed";
  double v = 0;
  EXPECT_TRUE(ParseEditFloat("3,25", v));
  EXPECT_EQ(v, 3.25);
  EXPECT_EQ(FormatEditFloat(1234.5, 2), "1234,50");
  std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace qor
