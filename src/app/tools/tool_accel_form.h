// The accelerometer tool: a square tool window with the inclinometer drawing and the
// panel of the factory and user calibrations. The oscilloscope window owns it, feeds it
// the readings of every frame and performs the writes the calibrations ask for.
#pragma once

#include "lang_module.h"
#include "settings_types.h"
#include "tool_accel_calc.h"
#include "tool_accel_frame.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace qor {

class TAccelForm final : public QWidget {
public:
  // Sender: the tool; Data: the calibration in radians.
  using TCalibEvent = std::function<void(QObject* Sender, const TCalibData& Data)>;

  explicit TAccelForm(QWidget* parent = nullptr);

  // The raw readings of one frame; evaluated and drawn while the window is shown.
  void SetData(std::int32_t X, std::int32_t Y, std::int32_t Z);
  // Both in radians, as stored in the sensor's configuration.
  void SetCalibData(const TCalibData& FactoryData, const TCalibData& UserData);

  // The side of the drawing: never below the minimum.
  int MinSize() const { return FMinSize; }
  void SetMinSize(int value);
  int Size() const { return FESize; }
  void SetSize(int value);

  TColor IncBackColor() const { return FBackColor; }
  void SetIncBackColor(TColor value);
  TColor IncAxesColor() const { return FAxesColor; }
  void SetIncAxesColor(TColor value);
  TColor IncCursorColor() const { return FCursorColor; }
  void SetIncCursorColor(TColor value);
  TColor IncReverseCursorColor() const { return FReverseCursorColor; }
  void SetIncReverseCursorColor(TColor value);
  TColor IncDirectionColor() const { return FDirectionColor; }
  void SetIncDirectionColor(TColor value);

  bool AdminEnable() const { return FAdminEn; }
  void SetAdminEnable(bool value);

  // Set by the oscilloscope window from its one rule for what is usable: while it is
  // busy, nothing here that leads to a write (a calibration's start, its next step) is
  // usable; the drawing and Exit stay.
  bool Locked() const { return FLocked; }
  void SetLocked(bool value);

  int Lang() const;
  void SetLang(int code);
  void UpdateUI();

  // The factory calibration is finished: its data is to be written to the sensor.
  TCalibEvent OnCalibFactoryWriteEvent;
  // The user calibration is finished: it goes into the configuration and the sensor.
  TCalibEvent OnCalibUserWriteEvent;
  // The window was closed (it only hides).
  std::function<void()> OnClose;

  // For the program's tests and renders.
  const TAccelCalc& Calc() const { return FCalc; }
  TAccelGeometry Geometry() const;
  int Redraws() const { return FRedraws; }
  QPushButton* FactoryButton() const { return FFCBtn; }
  QPushButton* UserButton() const { return FUCBtn; }
  QPushButton* ExitButton() const { return FCalExitBtn; }
  QPushButton* NextButton() const { return FCalNextBtn; }
  QLabel* StepLabel() const { return FCalStepLbl; }

  void setVisible(bool visible) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Redraw();
  QString AngleText(double value, bool defined) const;
  void Recalculate();
  void CalStart(TCalMode mode);
  void CalExit();
  void CalNext();
  void ApplyWindowSize();
  TAccelFrameLimits FrameLimits() const;
  TFrameRect ClientRect() const;
  void Draw(QPainter& p) const;

  TLangModule FLang;
  TAccelCalc FCalc;
  bool FAdminEn = false;
  bool FLocked = false;
  int FMinSize = 200;
  int FSize = 300;  // drawn side
  int FESize = 300; // requested side
  TColor FBackColor = 0x000000;
  TColor FAxesColor = 0x00FF00;   // lime
  TColor FCursorColor = 0x00FFFF; // yellow
  TColor FReverseCursorColor = 0x000000;
  TColor FDirectionColor = 0x000000;
  int FRedraws = 0;
  bool FApplyingSize = false;
  TFrameRect FLastRect;

  QPushButton* FFCBtn = nullptr;
  QPushButton* FUCBtn = nullptr;
  QWidget* FCalPanel = nullptr;
  QLabel* FCalTitleLbl = nullptr;
  QLabel* FCalStepLbl = nullptr;
  QPushButton* FCalExitBtn = nullptr;
  QPushButton* FCalNextBtn = nullptr;
};

} // namespace qor
