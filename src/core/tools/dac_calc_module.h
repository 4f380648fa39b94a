// The echo-threshold (DAC) calibration calculation. It drives the oscilloscope
// stream through a scripted sequence of gain, sample period and record offset,
// averages the frames it receives into a noise envelope and reduces that envelope to
// a low level and, per gain level, to the points of a characteristic. It never talks
// to the device: the owner passes frames in and carries out the control requests.
#pragma once

#include "lang_module.h"
#include "osc_data.h"
#include "osc_types.h"
#include "runtime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qor {

enum TDACCalcState : std::uint8_t { st_Idle, st_Work };
// The stage of a calculation.
enum TDACCalcOpStep : std::uint8_t { os_None, os_Calc_A, os_Calc_Per, os_Calc_Ch };
// The step within a stage.
enum TDACCalcOpType : std::uint8_t { ot_None, ot_Init, ot_Ctrl, ot_Wait, ot_Calc };
// What the armed timer means: a plain tick, a settling wait or a watchdog.
enum TDACCalcOpTimerMode : std::uint8_t { tm_None, tm_Wait, tm_Timeout };

struct TDACCalcParam {
  std::int32_t AverPointsNumber = 10;    // averaging window, frames
  std::int32_t ScalePointsNumber = 50;   // decimation windows (at most)
  std::int32_t ApproximPointsNumber = 4; // points per characteristic, 2 to 7
  double SafetyFactor = 1.5;             // noise span multiplier of the low-level marker
  std::int32_t SampleTimeMin = 2;
  std::int32_t SampleTimeMax = 20;
  std::int32_t PowerCount = 9; // gain levels 0 .. PowerCount-1, at most 10
  std::int32_t CurPower = 0;   // the gain level of mode 2
  std::int32_t LowLevel = 0;   // low level of modes 1 and 2
  friend bool operator==(const TDACCalcParam&, const TDACCalcParam&) = default;
};

struct TDACCalcData {
  std::int32_t LowLevel = 0; // low level in force
  std::int32_t Delta = 0;    // measured noise span
};

// The small progress window of the calculation, kept behind this interface so that
// the calculation runs without windows (the command-line tool, the tests).
class IDACCalcPcsView {
public:
  virtual ~IDACCalcPcsView() = default;
  // Shows the window centred on its owner, with its caption and the cancel button.
  virtual void Show(const std::string& caption, const std::string& cancelText) = 0;
  virtual void SetModeText(const std::string& text) = 0;  // first line
  virtual void SetStageText(const std::string& text) = 0; // second line
  virtual void Close() = 0;
  // A plain modal message.
  virtual void ShowMessage(const std::string& text) = 0;
  // The cancel button (OnPcsExit): the window closes itself and calls this.
  virtual void SetOnPcsExit(std::function<void()> handler) = 0;
};

// ---- The arithmetic of the calculation, step by step --------------------------------

inline constexpr std::int32_t DACOutSlots = 10;
inline constexpr std::int32_t DACZeroOffsetFrames = 20; // frames of the zero-offset stage
inline constexpr std::int32_t DACGainFrames = 8;        // frames per gain level
inline constexpr std::int32_t DACNoiseSkip = 20;        // leading samples left out of the span
inline constexpr std::int32_t DACNoiseSpanMin = 25;
inline constexpr std::int32_t DACMinFrameSamples = DACNoiseSkip + 1;

// Clears the accumulator and the frame count.
void DACResetAccumulation(TADCAverMax& A, std::int32_t& inDataCnt);
// Accumulates one frame (its phase must be 0 to 3; anything else changes nothing):
// the first three frames only fill phase cells, from the fourth on each envelope
// value moves towards the phase maximum, averaged over up to averPointsNumber frames.
void DACAccumulate(TADCAverMax& A, std::int32_t& inDataCnt, const TOscMeasData& Data,
                   std::int32_t averPointsNumber);
// Largest minus smallest envelope value after the first 20 samples, raised to 25
// when it is below two display units (24 counts or less).
std::int32_t DACNoiseSpan(const TADCAverMax& A);
// Reduces the envelope to the working curve: window maxima, valleys filled,
// non-increasing. Sets Data and Size of Curve; Offset and Sample are the caller's.
void DACReduce(const TADCAverMax& A, std::int32_t scalePointsNumber, TGraphOsc& Curve);
// Whether the curve falls through the level on some segment (ends included).
bool DACCrossing(const TGraphOsc& Curve, std::int32_t lowLevel);
// Replaces the curve by n points (2 to 7) whose levels step down evenly from about
// 0.9 of the curve's maximum to the low level, each at the index where the curve
// crosses it strictly; a level no segment crosses strictly gets the index -1, which
// the validity test rejects.
void DACApproximate(TGraphOsc& Curve, std::int32_t lowLevel, std::int32_t n);
// Valid when every index lies in 0..250 and the indices do not decrease; otherwise
// every index becomes 0.
bool DACValidate(TGraphOsc& Curve);

// ---- The module ---------------------------------------------------------------------

class TDACCalcModule {
public:
  // The view may be null (no progress window); it must outlive the module.
  explicit TDACCalcModule(IRuntime& runtime, IDACCalcPcsView* view = nullptr);
  ~TDACCalcModule();
  TDACCalcModule(const TDACCalcModule&) = delete;
  TDACCalcModule& operator=(const TDACCalcModule&) = delete;

  const TDACCalcParam& GetCalcParam() const { return FCalcParam; }
  void SetCalcParam(const TDACCalcParam& Param) { FCalcParam = Param; }
  void SetPowerList(const TPowerList& List) { FPowerList = List; }

  // Mode 0: full (zero offset, then every gain level); 1: every gain level with the
  // parameters' low level; 2: the parameters' single gain level with that low level.
  void Start(std::int32_t Mode);
  void Stop();
  // A frame of the running calculation: stored and run through one step.
  void AddInData(const TOscMeasData& Data);
  // Copies output slot Index (0 to 9) into Data; another index leaves Data untouched.
  bool GetOutData(std::int32_t Index, TGraphOsc& Data) const;

  std::uint32_t GetLang() const { return FLang.GetLangCodeCur(); }
  void SetLang(std::uint32_t code) { FLang.SetLangByCode(code); }

  bool WorkFlag() const { return FWorkFlag; }
  TDACCalcState State() const { return FState; }
  TDACCalcOpStep OpType() const { return FHOpType; }
  TDACCalcOpType OpStep() const { return FHOpStep; }
  TDACCalcOpTimerMode TimerMode() const { return FHOpTimerMode; }
  const TDACCalcData& CalcData() const { return FCalcData; }
  const TOscControlData& CtrlData() const { return FCtrlData; }
  std::int32_t CurPower() const { return FCurPower; }
  std::int32_t SamplePeriod() const { return FHOpCalcPerCur; }
  const TADCAverMax& ADCAverMax() const { return FADCAverMax; }

  std::function<void(const std::string& Msg)> OnError;
  std::function<void()> OnStart;
  std::function<void()> OnStop;
  std::function<void(std::int32_t Index)> OnUpdateOutData;
  std::function<void(const TOscControlData& CtrlData)> OnUpdateCtrlData;
  std::function<void(std::int32_t LowLevel)> OnCalculatedLowLevel;
  std::function<void(std::int32_t PowerInd, bool CalcRes, const TDACPCharact& Data)>
      OnCalculatedPointsEvent;

private:
  // What a step has to tell the owner. A step first brings its own state up to date
  // and then raises its events in order, so an owner that reacts (cancels, passes a
  // frame in) always meets a consistent module.
  struct TNote {
    enum TKind : std::uint8_t { nOutData, nCtrlData, nLowLevel, nPoints, nStop } Kind;
    std::int32_t Value = 0;
    bool CalcRes = false;
    TDACPCharact Points{};
    TOscControlData Ctrl{};
  };

  std::string Text(const char* id) const { return FLang.GetStr(id); }
  void Error(const char* reasonId);
  void SetState(TDACCalcState s);
  void Arm(std::int32_t ms, TDACCalcOpTimerMode mode);
  void TimerTick();
  void RunStep();
  void StepZeroOffset();
  void StepGain();
  void StepWait();
  void NextGainLevel();
  void WriteSlotFromCurve(std::int32_t slot, const TGraphOsc& curve);
  void WriteEnvelopeSlot();
  void Note(TNote n);

  IDACCalcPcsView* FView;
  TLangModule FLang;
  std::unique_ptr<ITimer> FTimer;

  TDACCalcState FState = st_Idle;
  bool FWorkFlag = false;
  std::uint64_t FRunId = 0; // which calculation the events of a step belong to
  TDACCalcOpStep FHOpType = os_None;
  TDACCalcOpType FHOpStep = ot_None;
  TDACCalcOpTimerMode FHOpTimerMode = tm_None;
  bool FHOpTimeoutFlag = false;
  bool FHOpCalcEndFlag = false;
  std::int32_t FHOpCalcPerCur = 0;

  TDACCalcParam FCalcParam;
  TPowerList FPowerList;
  TOscMeasData FInData{};
  std::int32_t FInDataCnt = 0;
  TADCAverMax FADCAverMax{};
  TGraphOsc FOutData[DACOutSlots]{};
  TOscControlData FCtrlData;
  TGraphOsc FIntData{};
  TDACCalcData FCalcData;
  std::int32_t FCurPower = 0, FBeginPower = 0, FEndPower = 0;

  std::array<TNote, 8> FNotes{};
  std::size_t FNoteCount = 0;
};

} // namespace qor
