// Scripted stand-ins for the sensor module's progress dialog and password prompt:
// they record everything shown and answer as the test says.
#pragma once

#include "sensor_dialogs.h"
#include "sensor_unit.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace qor::test {

class TFakePcsView final : public IPcsView {
public:
  void SetOnButtonClick(std::function<void(TBtnMode)> h) override { FOnClick = std::move(h); }
  void SetOnShow(std::function<void()> h) override { FOnShow = std::move(h); }
  void SetOnClose(std::function<void()> h) override { FOnClose = std::move(h); }

  void SetCaption(const std::string& caption) override {
    Caption = caption;
    History.push_back("caption " + caption);
  }
  void SetLine(int line, const std::string& text) override {
    Lines.at(static_cast<std::size_t>(line)) = text;
    if (!text.empty())
      History.push_back("line" + std::to_string(line) + " " + text);
  }
  void SetBtnMode(const std::string& caption, TBtnMode mode, bool enable) override {
    BtnCaption = caption;
    Mode = mode;
    BtnEnabled = enable;
  }
  void DrawImage(TPcsImg image) override {
    Image = image;
    Painted = Shown ? image : im_None;
  }
  void ReDrawImage() override { DrawImage(Image); }
  void ShowCentered() override {
    Shown = true;
    // A dialog that comes back on the screen has lost its painted image.
    Painted = im_None;
    History.push_back("show");
    if (FOnShow)
      FOnShow();
  }
  void HideDialog() override {
    Shown = false;
    Painted = im_None;
    History.push_back("hide");
  }
  void CloseDialog() override {
    const bool was = Shown;
    Shown = false;
    Painted = im_None;
    History.push_back("close");
    if (was && FOnClose)
      FOnClose();
  }
  bool Visible() const override { return Shown; }
  void ShowErrorMessage(const std::string& text) override {
    Messages.push_back(text);
    History.push_back("message " + text);
  }

  // The user presses the button: nothing when it is disabled or the dialog is gone.
  bool Click() {
    if (!Shown || !BtnEnabled || !FOnClick)
      return false;
    FOnClick(Mode);
    return true;
  }
  bool HasLine(const std::string& entry) const {
    return std::find(History.begin(), History.end(), entry) != History.end();
  }

  std::string Caption;
  std::array<std::string, 4> Lines; // [1] to [3]
  std::string BtnCaption;
  TBtnMode Mode = bm_OK;
  bool BtnEnabled = false;
  TPcsImg Image = im_None;   // recorded
  TPcsImg Painted = im_None; // what is on the surface now
  bool Shown = false;
  std::vector<std::string> History;
  std::vector<std::string> Messages;

private:
  std::function<void(TBtnMode)> FOnClick;
  std::function<void()> FOnShow;
  std::function<void()> FOnClose;
};

class TFakePasswordPrompt final : public IPasswordPrompt {
public:
  std::optional<std::string> AskPassword(const TSensorModule& module) override {
    ++Asked;
    Title = module.GetStr("STR_PSWF_TITLE");
    Label = module.GetStr("STR_PSWF_LABEL");
    if (Answers.empty())
      return std::nullopt;
    auto a = Answers.front();
    Answers.pop_front();
    return a;
  }

  std::deque<std::optional<std::string>> Answers; // nothing: the user cancels
  int Asked = 0;
  std::string Title, Label;
};

} // namespace qor::test
