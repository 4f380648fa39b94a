// What the sensor module needs from its two dialogs, so that the module itself shows
// nothing: the progress dialog (a caption, three lines, a status image, one button
// whose meaning the module switches, and a message box for failures seen after the
// dialog closed) and the password prompt. The utility implements them with Qt
// dialogs, qorctl on the terminal, the tests with scripted fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qor {

enum TBtnMode : std::uint8_t { bm_OK, bm_Cancel };
enum TPcsImg : std::uint8_t { im_None, im_Work, im_Ok, im_Error };

class IPcsView {
public:
  virtual ~IPcsView() = default;

  // The module hooks these once. A disabled button never raises OnButtonClick.
  virtual void SetOnButtonClick(std::function<void(TBtnMode)> handler) = 0;
  virtual void SetOnShow(std::function<void()> handler) = 0;
  virtual void SetOnClose(std::function<void()> handler) = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  // line: 1, 2 or 3.
  virtual void SetLine(int line, const std::string& text) = 0;
  virtual void SetBtnMode(const std::string& caption, TBtnMode mode, bool enable) = 0;
  // Records the image and paints it (nothing for im_None).
  virtual void DrawImage(TPcsImg image) = 0;
  // Paints the recorded image again, after the dialog was hidden and shown.
  virtual void ReDrawImage() = 0;

  // Centres the dialog on its owner and shows it (raising OnShow).
  virtual void ShowCentered() = 0;
  // Takes the dialog off the screen without closing it (no OnClose).
  virtual void HideDialog() = 0;
  // Closes the dialog (raising OnClose when it was up).
  virtual void CloseDialog() = 0;
  virtual bool Visible() const = 0;

  // A failure seen while the dialog is not up: a modal error message with an OK button.
  virtual void ShowErrorMessage(const std::string& text) = 0;
};

class TSensorModule;

class IPasswordPrompt {
public:
  virtual ~IPasswordPrompt() = default;
  // Asks for the device password, modally, with the texts of the module's language
  // module; nothing when the user cancelled.
  virtual std::optional<std::string> AskPassword(const TSensorModule& module) = 0;
};

} // namespace qor
