// `TOscDebugForm`: the oscilloscope window's debug window. A time-stamped log of the
// sensor module's and the window's debug lines, two buttons for the window (clear the
// log, restart the stream) and the latest echo envelope saved as a text file. A service
// tool: its texts are English only.
#pragma once

#include "lang_module.h"
#include "osc_data.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qor {

// Sender and the code: 0 "Clear", 1 "Test 2".
using TOscDebugEvent = std::function<void(QObject* Sender, int DebugEventCode)>;

class TOscDebugForm final : public QWidget {
public:
  // The log keeps only its newest lines: a stream writes one per frame (about ten a
  // second) for hours, in debug mode or not, and every line held costs memory.
  static constexpr int LogLinesKept = 2000;

  // A tool window of the owner, centred on it when shown.
  explicit TOscDebugForm(QWidget* owner = nullptr);
  ~TOscDebugForm() override;

  // The texts of the label and the save button, and the right-hand group's place.
  void UpdateUI();
  // One log line: the date and time, " > " and the text; the oldest line goes when
  // LogLinesKept are held.
  void AddLine(const QString& Text);
  void Clear();
  // The envelope to save; nothing is shown.
  void UpdateADCData(const TOscToolDebugData& Data);
  const TOscToolDebugData& ADCData() const { return *FADCData; }
  // What "Save ADC to file" does: the envelope into the file named by the edit, the
  // period and the amplification (relative to the current folder). The file appears
  // whole or not at all; a failure is shown as an error. True when written.
  bool SaveADCToFile();
  // The file name the save would write now.
  QString ADCFileName() const;
  void ShowCentered();

  TOscDebugEvent OnDebugEvent;
  // How an error reaches the user; a message box unless replaced.
  std::function<void(const QString&)> ShowError;
  // The clock of the log lines; the wall clock unless replaced.
  std::function<QDateTime()> Now;

  // ---- For the program's tests and renders ----
  QPlainTextEdit* Memo() const { return FMemo; }
  QLineEdit* FileEdit() const { return FADCFileSaveEdit; }
  QPushButton* SaveBtn() const { return FADCFileSaveBtn; }
  QPushButton* ClearBtn() const { return FTestBtn1; }
  QPushButton* Test2Btn() const { return FTestBtn2; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QString T(const char* id) const;
  void Fire(int code);

  TLangModule FLang;
  QPlainTextEdit* FMemo = nullptr;
  QWidget* FBPanel = nullptr;
  QPushButton* FTestBtn1 = nullptr;
  QPushButton* FTestBtn2 = nullptr;
  QLabel* FADCFileSaveLbl = nullptr;
  QLineEdit* FADCFileSaveEdit = nullptr;
  QPushButton* FADCFileSaveBtn = nullptr;
  std::unique_ptr<TOscToolDebugData> FADCData;
};

} // namespace qor
