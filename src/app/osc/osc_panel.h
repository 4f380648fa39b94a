// `TOscPanel`: the oscilloscope display. The echo envelope (line or area), the raw
// latest frame, the echo-time pointer, markers, the crosshair with its readout, the
// measurement indicators and the test indicator on one chart, with the stream and view
// controls in a strip on the left and one below; over the signal the DAC threshold
// curves of both channels, one of which the mouse edits.
//
// The panel talks to no device: the oscilloscope window pushes frames, settings and DAC
// data in and listens to the events. The arithmetic lives in osc_panel_calc.h and
// osc_dac_overlay_calc.h; this class binds it to widgets and paints it.
#pragma once

#include "lang_module.h"
#include "osc_calc_module.h"
#include "osc_dac_overlay_calc.h"
#include "osc_data.h"
#include "osc_panel_calc.h"
#include "osc_reference.h"
#include "osc_types.h"
#include "plot_widget.h"
#include "util_settings.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;
class QTimer;
class QToolButton;

namespace qor {

class TEditFloat;
class TEditInt;

using TOscProfChangeEvent = std::function<void(QObject* Sender, int ProfIndex)>;
using TOscNotifyEvent = std::function<void(QObject* Sender)>;

class TOscPanel final : public QWidget {
  Q_OBJECT
public:
  explicit TOscPanel(QWidget* parent = nullptr);
  ~TOscPanel() override;

  void UpdateUI();
  void UpdateUISize();
  void UpdateOsc();
  void UpdateOscData(const TOscMeasData& Data);
  void UpdateOscOffsetData(const TOscMeasData& Data);
  TOscControlData GetOscCtrlParam() const { return FOscProf.Ctr; }
  void SetOscCtrlParam(const TOscControlData& CtrlData);
  void UpdateCalcData(const TOscCalcData& Data);
  void UpdatePowerList(int Count);
  void UpdateExtData(int Index, const TGraphOsc& Data);
  void UpdateIndic(const TConvDataEn& IndicEn);
  void TestIndOn(int Power);
  void TestIndOff();

  std::int32_t OscADCOffset() const { return FOscADCOffset; }
  void SetOscADCOffset(std::int32_t value) { FOscADCOffset = value; }
  const TOscGenSettings& OscSettings() const { return FOscStn; }
  void SetOscSettings(const TOscGenSettings& value);
  const TOscProfile& OscProf() const { return FOscProf; }
  void SetOscProf(const TOscProfile& value);
  const TOscNoiseSettings& NoiseSettings() const { return FNoiseStn; }
  void SetNoiseSettings(const TOscNoiseSettings& value) { FNoiseStn = value; }
  int Lang() const;
  void SetLang(int code);
  bool DebugEnable() const { return FDebugEn; }
  void SetDebugEnable(bool value) { FDebugEn = value; }
  double Maximum() const { return FOscMax; }
  void SetMaximum(double value);
  double Minimum() const { return FOscMin; }
  void SetMinimum(double value);
  const TOscPowerDAC& OscDACData() const { return FOscDAC; }
  void SetOscDACData(const TOscPowerDAC& value);

  // The reference echo, drawn under the live envelope at its own period and offset in
  // its colour (the settings' reference colour); an empty one is not drawn.
  void SetReference(const TOscReference& ref);
  const TOscReference& Reference() const { return FRef; }
  void SetReferenceColor(TColor color);

  TOscNotifyEvent OnChangeControlData;
  TOscProfChangeEvent OnOscProfChange;
  TOscNotifyEvent OnOscProfSaveEvent;
  TOscNotifyEvent OnAccelBtnEvent;
  TOscNotifyEvent OnChangeOscDACData;

  // For tests, renders and the benchmark: the chart, the zoom factor, the markers, and
  // the after-draw painting's cursor (as the mouse would leave it).
  TPlotWidget* Chart() const { return FChart; }
  // Whether the envelope shows as a filled area (else as a line).
  bool EnvelopeAsArea() const {
    return FChart->SeriesVisible(FAreaSer) && !FChart->SeriesVisible(FLineSer);
  }
  int AxisXScale() const { return FAxis.Zoom; }
  int MarkerCount() const { return static_cast<int>(FMarkers.size()); }
  void SetCursorPixel(QPointF pixel, bool overChart);
  // Series ids of the DAC curves: old (or current) line r of channel c (1 or 2); 0 none.
  int DACCurveSeries(int channel, bool old, int r) const;
  int DACHandleSeries(int channel) const { return FHandleSer[channel - 1]; }
  int ReferenceSeries() const { return FRefSer; }
  int EnvelopeSeries() const { return FOscProf.GType == 1 ? FAreaSer : FLineSer; }
  int RawSeries() const { return FLine2Ser; }
  // The edit state, for tests.
  int EditModeInd() const { return FEditModeInd; }
  int EditModeHorInd() const { return FEditModeHorInd; }
  const TConvData& ConvData() const { return FConvData; }
  // The control values the latest frame's raw line and the envelope were placed with:
  // those of the requests that produced them.
  const TOscControlData& FrameCtr() const { return FFrameCtr; }
  const TOscControlData& EnvelopeCtr() const { return FEnvCtr; }
  // Where the latest painting drew the indicators, the cursor's readout, the test
  // indicator and the off-range arrow (empty: not drawn).
  QRectF IndicatorRect() const { return FIndRect; }
  QRectF ReadoutRect() const { return FReadoutRect; }
  QRectF TestIndicatorRect() const { return FTestRect; }
  QRectF ArrowRect() const { return FArrowRect; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  struct TMarker {
    double X = 0; // stored time (the axis shows X x XK)
    double Y = 0;
    QString Label;
    QImage TimeBox; // the upward time label, drawn once: rotated text is slow to draw
  };
  // What the indicators' picture was drawn from.
  struct TIndKey {
    std::array<float, 6> Values{};
    TConvDataEn Shown;
    TColor Ink = 0;
    TColor Fill = 0;
    int FontSize = 0;
    int Lang = -1;
    bool operator==(const TIndKey&) const = default;
  };

  void BuildControls();
  QToolButton* StepButton(QWidget* parent, const char* name, bool plus);
  // The stored profile of ProfIndex becomes the working one (zoom back to x1).
  void LoadProfile();
  // The controls show the working profile; true when its amplification had to fall back
  // to automatic (beyond the list).
  bool ShowProfile();
  void SetWorkingProfile(const TOscProfile& value);
  void UpdateAxes();
  // The reference's points for the visible time span (again only when it changed).
  void UpdateReference(bool force);
  // The raw points of a frame into a series, with the current ADC offset.
  void ReplaceRaw(int series, const TOscMeasData& Data);
  void ControlHandler(QObject* Sender);
  void ControlDataChanged();
  void Invalidate() { FChartDirty = true; }
  void RefreshIndicatorFonts();

  // The DAC overlay.
  void ColourPowerCircle();
  void PowerSync(int a);
  void RebuildOverlay();
  void PlaceHandles();
  void PaintLevelLines(QPainter& p, const TPlotMapping& m);
  int CurrentCurveSeries() const;
  void DACMousePress(const TPlotMouseEvent& e);
  void DACMouseMove(const TPlotMouseEvent& e);
  void DACMouseRelease();

  void AfterDraw(QPainter& p, const TPlotMapping& m);
  void OnChartMouse(const TPlotMouseEvent& e);
  void AddMarker(double x, double y);
  void PaintMarkers(QPainter& p, const TPlotMapping& m);
  void PaintIndicators(QPainter& p, const TPlotMapping& m);

  TOscGenSettings FOscStn{};
  TOscProfile FOscProf{};
  TConvData FConvData{};
  TOscControlData FFrameCtr{};
  TOscControlData FEnvCtr{};
  TOscPowerDAC FOscDAC{};
  int FPowerCnt = 1;
  TOscNoiseSettings FNoiseStn{};
  TLangModule FLang;
  bool FDebugEn = false;
  double FOscMax = 5.0;
  double FOscMin = 0.0;
  QTimer* FOscTimer = nullptr;
  // The axis state: FOscXK and FOscX2K (XK, X2K), FOscSizePnt (SizePnt) and
  // FAxisXScale (Zoom).
  TOscAxisState FAxis;
  bool FEditModeEn = false;
  int FEditModeDACInd = 0;
  int FEditModeInd = -1;
  bool FEditModeAllShiftEn = false;
  double FEditModeAllShiftDLimL = 0;
  double FEditModeAllShiftDLimR = 0;
  int FEditModeHorInd = -1;
  bool FTestIndEn = false;
  int FTestIndPower = 0;
  std::int32_t FOscADCOffset = 500;

  // Chart and series.
  TPlotWidget* FChart = nullptr;
  int FTopAxisSer = 0;
  int FRefSer = 0;
  TOscReference FRef;
  TOscSpan FRefSpan{};
  int FLineSer = 0;
  int FAreaSer = 0;
  int FLine2Ser = 0;
  int FOscOffsetSer = 0;
  int FPointerLine = 0;
  std::array<int, 2> FHandleSer{};
  std::array<int, 3> FLineExtSer{};
  // DAC curves per channel: the old and the current lines.
  std::array<std::vector<int>, 2> FDACOldSer;
  std::array<std::vector<int>, 2> FDACCurSer;
  // The levels the after-draw painting draws as lines: per channel, old and current.
  std::array<std::vector<double>, 2> FDACOldLevels;
  std::array<std::vector<double>, 2> FDACCurLevels;
  std::vector<TMarker> FMarkers;      // FMarkerSer
  std::vector<double> FMarkerExtHSer; // low-level markers of the DAC calculation
  std::vector<double> FXs, FYs;       // frame buffers, sized once

  // Cursor, as the after-draw painting reads it.
  QPointF FCursorPixel;
  bool FCursorOver = false;
  // Where the latest painting put the indicators and the readout (empty: nowhere).
  QRectF FIndRect;
  QRectF FReadoutRect;
  QRectF FTestRect;
  QRectF FArrowRect;
  bool FChartDirty = true;

  // Painting resources, built when the profile or the language changes.
  QFont FSmallFont;
  QFont FIndLabelFont;
  QFont FIndValueFont;
  QFont FTestFont;
  // The indicators as a picture, drawn again when what they show changes.
  QImage FIndImage;
  TIndKey FIndKey;
  QString FTestText;

  // Controls.
  QWidget* FLPanel = nullptr;
  QWidget* FBPanel = nullptr;
  QLabel* FMaxLbl = nullptr;
  QLabel* FMinLbl = nullptr;
  QLabel* FProfLbl = nullptr;
  QLabel* FOffsetLbl = nullptr;
  QLabel* FPeriodLbl = nullptr;
  QLabel* FPowerLbl = nullptr;
  QLabel* FAxisXOffsetLbl = nullptr;
  TEditFloat* FMaxEdit = nullptr;
  TEditFloat* FMinEdit = nullptr;
  TEditInt* FOffsetEdit = nullptr;
  TEditInt* FPeriodEdit = nullptr;
  TEditInt* FAxisXOffsetEdit = nullptr;
  QScrollBar* FOffsetSlb = nullptr;
  QComboBox* FPowerCmb = nullptr;
  QWidget* FPowerShp = nullptr;
  QCheckBox* FAxisXDistChb = nullptr;
  QCheckBox* FPointerChb = nullptr;
  QCheckBox* FMarkerChb = nullptr;
  QToolButton* FMaxMinusBtn = nullptr;
  QToolButton* FMaxPlusBtn = nullptr;
  QToolButton* FMinMinusBtn = nullptr;
  QToolButton* FMinPlusBtn = nullptr;
  QToolButton* FOffsetMinusBtn = nullptr;
  QToolButton* FOffsetPlusBtn = nullptr;
  QToolButton* FPeriodMinusBtn = nullptr;
  QToolButton* FPeriodPlusBtn = nullptr;
  QToolButton* FPowerMinusBtn = nullptr;
  QToolButton* FPowerPlusBtn = nullptr;
  std::array<QToolButton*, 5> FProfBtn{};
  QToolButton* FProfSaveBtn = nullptr;
  QToolButton* FAccelBtn = nullptr;
  std::array<QToolButton*, 3> FZoomBtn{};
  QButtonGroup* FProfGroup = nullptr;
  QButtonGroup* FZoomGroup = nullptr;
  bool FFilling = false; // controls being filled from data: their signals do nothing
};

} // namespace qor
