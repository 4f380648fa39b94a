/*
 * Implements the DAC calibration arithmetic as free functions and the module that sequences it.
 * Start checks the parameters and arms the step machine. Every later step runs from RunStep,
 * reached by a timer tick or by a frame passed to AddInData, and dispatches by stage (zero offset,
 * then gain) and by step (Init, Ctrl, Wait, Calc). In Calc each frame is folded into FADCAverMax;
 * once enough frames have arrived, the envelope is reduced to FIntData and results go to the
 * FOutData slots. Steps queue events as notes that RunStep raises after the state is updated, and
 * FRunId lets a handler that stops or restarts the module cut the rest short.
 */
#include "dac_calc_module.h"

#include "dac_calc_module_lang.h"
#include "osc_calc_module.h"
#include "osc_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor {

// ---- Arithmetic ---------------------------------------------------------------------

namespace {
// Clamps a sample count to the record capacity, so a negative or oversized Size never indexes
// outside Data or DataAver; for example, -5 becomes 0.
std::int32_t SampleCount(std::int32_t size) {
  return std::clamp<std::int32_t>(size, 0, static_cast<std::int32_t>(OscADCMax));
}
} // namespace

void DACResetAccumulation(TADCAverMax& A, std::int32_t& inDataCnt) {
  inDataCnt = 0;
  A = TADCAverMax{};
}

void DACAccumulate(TADCAverMax& A, std::int32_t& inDataCnt, const TOscMeasData& Data,
                   std::int32_t averPointsNumber) {
  // The phase chooses which cell of each sample this frame overwrites; an out-of-range phase
  // returns before the frame is even counted.
  const std::int32_t p = Data.Conv.ADCStep;
  if (p < 0 || p >= static_cast<std::int32_t>(OscPhaseCount))
    return;
  const std::int32_t n = SampleCount(Data.ADC.Size);
  ++inDataCnt;
  A.Size = n;
  // The first three frames only write phase cells. From the fourth frame on, AverCount grows by
  // one per frame up to averPointsNumber.
  const bool averaging = inDataCnt > 3;
  if (averaging && A.AverCount < averPointsNumber)
    ++A.AverCount;
  // Weight of the running mean: with averPointsNumber 10, the fourth frame gets w 1 (the envelope
  // becomes the maximum itself), the fifth gets w 2, and so on up to w 10, after which each new
  // maximum moves the envelope by a tenth of the difference.
  const std::int32_t w = std::max(std::min(A.AverCount, averPointsNumber), 1);
  // Every sample is offset by 500 minus the frame's CompLevel and saturated to int32; for example,
  // CompLevel 480 adds 20 to each sample.
  const std::int64_t shift = 500 - static_cast<std::int64_t>(Data.Conv.CompLevel);
  for (std::int32_t i = 0; i < n; ++i) {
    auto& cells = A.Data[i];
    cells[p] = SatToInt32(Data.ADC.Data[i] + shift);
    if (averaging) {
      // The envelope input is the maximum over cells 0 to 3 of the sample, whichever phase this
      // frame wrote.
      const std::int32_t m = std::max(std::max(cells[0], cells[1]), std::max(cells[2], cells[3]));
      A.DataAver[i] = RoundHalfEven((m + (w - 1.0) * A.DataAver[i]) / w);
    }
  }
}

std::int32_t DACNoiseSpan(const TADCAverMax& A) {
  const std::int32_t n = SampleCount(A.Size);
  std::int64_t span = 0;
  // Only samples from DACNoiseSkip on count; a record of DACNoiseSkip samples or fewer leaves span
  // 0 and so returns the floor.
  if (n > DACNoiseSkip) {
    const auto [lo, hi] = std::minmax_element(A.DataAver + DACNoiseSkip, A.DataAver + n);
    span = static_cast<std::int64_t>(*hi) - *lo;
  }
  // Two units of the display's amplitude scale: a span the eye cannot tell from a
  // flat line is replaced by the floor.
  if (static_cast<double>(span) < 2.0 / OscAmplScale)
    return DACNoiseSpanMin;
  return SatToInt32(span);
}

void DACReduce(const TADCAverMax& A, std::int32_t scalePointsNumber, TGraphOsc& Curve) {
  const std::int32_t n = SampleCount(A.Size);
  if (n == 0 || scalePointsNumber < 1) {
    Curve.Size = 0;
    return;
  }
  // Window width m and count t: n 1000 with 50 windows gives m 20 and t 50, while n 1000 with 300
  // gives m 4 and t 250. Since scalePointsNumber is at least 1, m never exceeds n and t is at
  // least 1.
  const auto m = static_cast<std::int32_t>(std::ceil(static_cast<double>(n) / scalePointsNumber));
  const std::int32_t t = n / m;
  // Window k covers samples (k-1)m+1 .. km; the last sample index is n-1, which only
  // the single window of a one-point curve would pass.
  auto windowMax = [&](std::int32_t k) {
    // lo is clamped to hi, so a window cut short at n-1 still holds at least one sample.
    const std::int32_t hi = std::min(k * m, n - 1);
    const std::int32_t lo = std::min((k - 1) * m + 1, hi);
    return *std::max_element(A.DataAver + lo, A.DataAver + hi + 1);
  };
  TGraphOscPoint* P = Curve.Data;
  P[0] = {0, windowMax(1)};
  for (std::int32_t k = 1; k < t; ++k)
    P[k] = {k * m, windowMax(k)};
  // Valley filling runs left to right on neighbours already updated: a point no higher than both
  // neighbours becomes their rounded mean, so 50, 30, 40 turns the 30 into 45. The first and last
  // points are left as they are.
  for (std::int32_t k = 1; k + 1 < t; ++k)
    if (P[k].Y <= P[k - 1].Y && P[k].Y <= P[k + 1].Y)
      P[k].Y = RoundHalfEven((static_cast<double>(P[k - 1].Y) + P[k + 1].Y) / 2.0);
  // Each point is then capped by its predecessor, so the curve never rises: 50, 45, 48 becomes 50,
  // 45, 45.
  for (std::int32_t k = 1; k < t; ++k)
    if (P[k].Y > P[k - 1].Y)
      P[k].Y = P[k - 1].Y;
  Curve.Size = t;
}

// A segment counts when it starts at or above the level and ends at or below it, so merely
// touching the level counts. With fewer than two points there is no segment and the result is
// false.
bool DACCrossing(const TGraphOsc& Curve, std::int32_t lowLevel) {
  const std::int32_t t = SampleCount(Curve.Size);
  for (std::int32_t k = 1; k < t; ++k)
    if (Curve.Data[k - 1].Y >= lowLevel && lowLevel >= Curve.Data[k].Y)
      return true;
  return false;
}

void DACApproximate(TGraphOsc& Curve, std::int32_t lowLevel, std::int32_t n) {
  n = std::clamp<std::int32_t>(n, 2, static_cast<std::int32_t>(DACPointsMax));
  const std::int32_t t = SampleCount(Curve.Size);
  const TGraphOscPoint* P = Curve.Data;
  // ymax starts at the int32 minimum so that any point replaces it; an empty curve takes 0
  // instead.
  std::int32_t ymax = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t k = 0; k < t; ++k)
    ymax = std::max(ymax, P[k].Y);
  if (t == 0)
    ymax = 0;
  const std::int64_t L = lowLevel;
  // Level step: ymax 1000, lowLevel 300 and n 4 give d = round(600 / 3) = 200 and the levels 900,
  // 700, 500, 300, highest first.
  const std::int64_t d = RoundHalfEven((0.9 * ymax - static_cast<double>(L)) / (n - 1));
  // Results go to a local array first because P reads Curve.Data, which the copy at the end
  // overwrites.
  TGraphOscPoint res[DACPointsMax];
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int64_t level = L + (n - 1 - k) * d;
    std::int32_t index = -1;
    // The first segment whose ends lie strictly on both sides of the level gives the index by
    // straight-line interpolation: from (20, 900) to (40, 500), level 700 gives a = -20, b = 1300
    // and index 30.
    for (std::int32_t j = 1; j < t; ++j)
      if (P[j - 1].Y > level && level > P[j].Y) {
        const double a =
            (static_cast<double>(P[j].Y) - P[j - 1].Y) / (static_cast<double>(P[j].X) - P[j - 1].X);
        const double b = P[j].Y - P[j].X * a;
        index = RoundHalfEven((static_cast<double>(level) - b) / a);
        break;
      }
    res[k] = {index, SatToInt32(level)};
  }
  std::copy(res, res + n, Curve.Data);
  Curve.Size = n;
}

bool DACValidate(TGraphOsc& Curve) {
  const std::int32_t t = SampleCount(Curve.Size);
  bool valid = true;
  for (std::int32_t k = 0; k < t; ++k) {
    const std::int32_t x = Curve.Data[k].X;
    // An index fails when it is negative, above DACPointXMax or greater than the next index, so
    // the -1 of DACApproximate fails here; equal neighbours pass.
    if (x < 0 || x > DACPointXMax || (k + 1 < t && x > Curve.Data[k + 1].X))
      valid = false;
  }
  if (!valid)
    for (std::int32_t k = 0; k < t; ++k)
      Curve.Data[k].X = 0;
  return valid;
}

// ---- The module ---------------------------------------------------------------------

TDACCalcModule::TDACCalcModule(IRuntime& runtime, IDACCalcPcsView* view) : FView(view) {
  // Texts come from the DACCalcModuleLang table; the view's cancel button stops the run the same
  // way Stop does.
  FillLangModule(FLang, DACCalcModuleLang());
  if (FView)
    FView->SetOnPcsExit([this] { Stop(); });
  // The timer is only started by Arm, which replaces this 1000 ms interval on every step.
  FTimer = runtime.CreateTimer();
  FTimer->SetInterval(TMillis(1000));
  FTimer->SetOnTimer([this] { TimerTick(); });
}

TDACCalcModule::~TDACCalcModule() {
  // Stopping the timer and clearing the view's handler keep either from calling into the module
  // once it is destroyed.
  FTimer->Stop();
  if (FView)
    FView->SetOnPcsExit(nullptr);
}

void TDACCalcModule::Error(const char* reasonId) {
  if (OnError)
    OnError(Text("STR_ERROR_PREFIX") + Text(reasonId));
}

void TDACCalcModule::SetState(TDACCalcState s) {
  FState = s;
  FWorkFlag = s == st_Work;
}

void TDACCalcModule::Arm(std::int32_t ms, TDACCalcOpTimerMode mode) {
  FTimer->SetInterval(TMillis(ms));
  FHOpTimerMode = mode;
  FTimer->Start();
}

void TDACCalcModule::Note(TNote n) {
  // A step raises at most six events; the array has room to spare.
  if (FNoteCount < FNotes.size())
    FNotes[FNoteCount++] = n;
}

void TDACCalcModule::Start(std::int32_t Mode) {
  // A second Start during a run is refused with an error rather than restarting.
  if (FState != st_Idle) {
    Error("STR_ERROR_BUSY");
    return;
  }
  const TDACCalcParam& P = FCalcParam;
  // Values that would divide by zero or leave the fixed-size records are refused
  // before anything starts.
  const bool levelsOk =
      Mode == 2 ? P.CurPower >= 0 && P.CurPower < 10 : P.PowerCount >= 1 && P.PowerCount <= 10;
  // Mode 2 checks only CurPower (0 to 9) and the other modes only PowerCount (1 to 10); for
  // example, mode 2 with CurPower 10 fails whatever PowerCount holds.
  if (!levelsOk || P.AverPointsNumber < 1 || P.ScalePointsNumber < 1 ||
      P.ApproximPointsNumber < 2 || P.ApproximPointsNumber > 7) {
    Error("STR_ERROR_PARAM");
    return;
  }

  std::string modeText = Text("STR_MODENAME_LBL");
  FCalcData = {};
  // Any mode other than 1 and 2 runs the full calculation, starting with the zero-offset stage at
  // low level 0; modes 1 and 2 go straight to the gain stage with the parameters' low level.
  switch (Mode) {
  case 1:
    modeText += Text("STR_MODE1_LBL");
    FBeginPower = 0;
    FEndPower = P.PowerCount - 1;
    FCalcData.LowLevel = P.LowLevel;
    FHOpType = os_Calc_Per;
    break;
  case 2:
    modeText += Text("STR_MODE2_LBL");
    FBeginPower = FEndPower = P.CurPower;
    FCalcData.LowLevel = P.LowLevel;
    FHOpType = os_Calc_Per;
    break;
  default:
    modeText += Text("STR_MODE0_LBL");
    FBeginPower = 0;
    FEndPower = P.PowerCount - 1;
    FCalcData.LowLevel = 0;
    FHOpType = os_Calc_A;
    break;
  }
  FHOpStep = ot_Init;
  FHOpTimeoutFlag = false;
  FHOpCalcEndFlag = false;
  DACResetAccumulation(FADCAverMax, FInDataCnt);
  SetState(st_Work);
  // The run id is taken after the state change, so the check below can tell whether OnStart
  // stopped this run or stopped it and started another; in either case the rest of Start is
  // skipped.
  const std::uint64_t run = ++FRunId;

  if (OnStart)
    OnStart();
  if (FState != st_Work || FRunId != run)
    return;
  if (FView) {
    FView->Show(Text("STR_FORM_NAME"), Text("STR_CANCEL_BTN"));
    FView->SetModeText(modeText);
    FView->SetStageText("");
  }
  // The first step is ot_Init, which only arms a 100 ms tick; the work continues from TimerTick.
  RunStep();
}

void TDACCalcModule::Stop() {
  if (FState == st_Idle)
    return;
  // The timer mode is cleared as well, so a later Start begins with no wait or watchdog pending.
  FTimer->Stop();
  FHOpTimerMode = tm_None;
  SetState(st_Idle);
  if (FView)
    FView->Close();
  if (OnStop)
    OnStop();
}

void TDACCalcModule::AddInData(const TOscMeasData& Data) {
  if (FState != st_Work) {
    Error("STR_ERROR_NOT_STARTED");
    return;
  }
  // A frame is checked against DACMinFrameSamples and the record size before it is stored, so the
  // arithmetic never sees a record too short for the noise span or longer than the accumulator.
  if (Data.ADC.Size < DACMinFrameSamples || Data.ADC.Size > static_cast<std::int32_t>(OscADCMax) ||
      Data.Conv.ADCStep < 0 || Data.Conv.ADCStep >= static_cast<std::int32_t>(OscPhaseCount)) {
    Error("STR_ERROR_FRAME");
    return;
  }
  // The frame is kept in FInData because the Calc step reads it, and its ADCOffset and ADCSample
  // label the output slots.
  FInData = Data;
  RunStep();
}

bool TDACCalcModule::GetOutData(std::int32_t Index, TGraphOsc& Data) const {
  if (Index < 0 || Index >= DACOutSlots)
    return false;
  Data = FOutData[Index];
  return true;
}

void TDACCalcModule::TimerTick() {
  // Each arming fires once: the tick stops the timer, and only a watchdog tick sets the timeout
  // flag. Setting the mode to tm_None is what StepWait reads as the end of the settling wait.
  FTimer->Stop();
  if (FHOpTimerMode == tm_Timeout)
    FHOpTimeoutFlag = true;
  FHOpTimerMode = tm_None;
  RunStep();
}

void TDACCalcModule::RunStep() {
  if (FState != st_Work)
    return;
  if (FHOpTimeoutFlag) {
    // Stopped before the message, so that frames arriving while a modal message is
    // open find the module idle instead of raising the message again.
    FHOpTimeoutFlag = false;
    Stop();
    if (FView)
      FView->ShowMessage(Text("STR_TIMEOUT"));
    return;
  }
  // Clearing the notes first means only this step's events are raised.
  FNoteCount = 0;
  if (FHOpType == os_Calc_A)
    StepZeroOffset();
  else if (FHOpType == os_Calc_Per)
    StepGain();

  // Notes are copied and the count cleared before any handler runs, because a handler may pass a
  // frame in and re-enter RunStep, which reuses FNotes. The loop ends early once the module is
  // stopped or another run has started.
  const std::array<TNote, 8> notes = FNotes;
  const std::size_t count = FNoteCount;
  FNoteCount = 0;
  const std::uint64_t run = FRunId;
  for (std::size_t i = 0; i < count && FState == st_Work && FRunId == run; ++i) {
    const TNote& n = notes[i];
    switch (n.Kind) {
    case TNote::nOutData:
      if (OnUpdateOutData)
        OnUpdateOutData(n.Value);
      break;
    case TNote::nCtrlData:
      if (OnUpdateCtrlData)
        OnUpdateCtrlData(n.Ctrl);
      break;
    case TNote::nLowLevel:
      if (OnCalculatedLowLevel)
        OnCalculatedLowLevel(n.Value);
      break;
    case TNote::nPoints:
      if (OnCalculatedPointsEvent)
        OnCalculatedPointsEvent(n.Value, n.CalcRes, n.Points);
      break;
    case TNote::nStop:
      Stop();
      break;
    }
  }
}

void TDACCalcModule::StepWait() {
  // Frames that arrive while the stream settles are ignored; only the end of the
  // settling wait moves on.
  if (FHOpTimerMode != tm_None)
    return;
  // The settling wait is over: frames are now accumulated under a 2000 ms watchdog.
  FHOpStep = ot_Calc;
  FHOpCalcEndFlag = false;
  Arm(2000, tm_Timeout);
  FHOpTimeoutFlag = false;
}

void TDACCalcModule::WriteSlotFromCurve(std::int32_t slot, const TGraphOsc& curve) {
  TGraphOsc& out = FOutData[slot];
  const std::int32_t n = SampleCount(curve.Size);
  std::copy(curve.Data, curve.Data + n, out.Data);
  out.Size = n;
  out.Offset = curve.Offset;
  out.Sample = curve.Sample;
  Note({TNote::nOutData, slot});
}

void TDACCalcModule::WriteEnvelopeSlot() {
  TGraphOsc& out = FOutData[0];
  // Slot 0 shows the whole envelope, one point per sample index.
  const std::int32_t n = SampleCount(FADCAverMax.Size);
  for (std::int32_t i = 0; i < n; ++i)
    out.Data[i] = {i, FADCAverMax.DataAver[i]};
  out.Size = n;
  out.Offset = FInData.Conv.ADCOffset;
  out.Sample = FInData.Conv.ADCSample;
  Note({TNote::nOutData, 0});
}

void TDACCalcModule::StepZeroOffset() {
  switch (FHOpStep) {
  case ot_Init:
    Arm(100, tm_None);
    FHOpStep = ot_Ctrl;
    break;
  case ot_Ctrl: {
    // The control request reaches the owner as a note, and the 1000 ms settling wait follows it.
    FCtrlData = {1, 2, 4000};
    Arm(1000, tm_Wait);
    if (FView)
      FView->SetStageText(Text("STR_STAGENAME_LBL") + Text("STR_STAGELOWLEVEL_LBL"));
    FHOpStep = ot_Wait;
    TNote n{TNote::nCtrlData};
    n.Ctrl = FCtrlData;
    Note(n);
    break;
  }
  case ot_Wait:
    StepWait();
    break;
  case ot_Calc: {
    // The watchdog is stopped on each frame and re-armed below while more frames are due, so the
    // 2000 ms limit applies to the gap between frames.
    FTimer->Stop();
    DACAccumulate(FADCAverMax, FInDataCnt, FInData, FCalcParam.AverPointsNumber);
    // After DACZeroOffsetFrames (20) frames, frames 4 to 20 have averaged the envelope. The low
    // level is the lowest point of the reduced curve plus the noise span, for example 480 + 30 =
    // 510.
    if (FInDataCnt >= DACZeroOffsetFrames) {
      WriteEnvelopeSlot();
      FCalcData.Delta = DACNoiseSpan(FADCAverMax);
      DACReduce(FADCAverMax, FCalcParam.ScalePointsNumber, FIntData);
      FIntData.Offset = FInData.Conv.ADCOffset;
      FIntData.Sample = FInData.Conv.ADCSample;
      FInDataCnt = 0;
      FHOpCalcEndFlag = true;
      std::int64_t lowest = 0;
      if (FIntData.Size > 0)
        lowest = std::min_element(FIntData.Data, FIntData.Data + FIntData.Size,
                                  [](const auto& a, const auto& b) { return a.Y < b.Y; })
                     ->Y;
      FCalcData.LowLevel = SatToInt32(lowest + FCalcData.Delta);
    }
    if (!FHOpCalcEndFlag) {
      Arm(2000, tm_Timeout);
      break;
    }
    WriteSlotFromCurve(1, FIntData);
    // Slot 9 marks two levels at index 0: the low level, and the low level plus SafetyFactor times
    // the span, for example 510 and 510 + round(30 × 1.5) = 555.
    TGraphOsc& marker = FOutData[9];
    marker.Data[0] = {0, FCalcData.LowLevel};
    marker.Data[1] = {0, SatToInt32(FCalcData.LowLevel +
                                    RoundHalfEvenD(FCalcData.Delta * FCalcParam.SafetyFactor))};
    marker.Size = 2;
    marker.Offset = FInData.Conv.ADCOffset;
    marker.Sample = FInData.Conv.ADCSample;
    Note({TNote::nOutData, 9});
    Note({TNote::nLowLevel, FCalcData.LowLevel});
    // The zero-offset stage hands over to the gain stage, which starts again from its Init step.
    FHOpType = os_Calc_Per;
    FHOpStep = ot_Init;
    Arm(100, tm_None);
    break;
  }
  default:
    break;
  }
}

void TDACCalcModule::StepGain() {
  switch (FHOpStep) {
  case ot_Init:
    FHOpCalcPerCur = FCalcParam.SampleTimeMin;
    FCurPower = FBeginPower;
    Arm(100, tm_None);
    FHOpStep = ot_Ctrl;
    break;
  case ot_Ctrl: {
    // Accumulation restarts for each control request, so each gain level and sample period is
    // averaged only from its own frames.
    DACResetAccumulation(FADCAverMax, FInDataCnt);
    FCtrlData = {FCurPower + 1, FHOpCalcPerCur, 0};
    FHOpStep = ot_Wait;
    if (FView)
      FView->SetStageText(Text("STR_STAGENAME_LBL") + Text("STR_STAGEGAIN_LBL") + " " +
                          std::to_string(FPowerList.Items[FCurPower]));
    Arm(1000, tm_Wait);
    TNote n{TNote::nCtrlData};
    n.Ctrl = FCtrlData;
    Note(n);
    break;
  }
  case ot_Wait:
    StepWait();
    break;
  case ot_Calc: {
    FTimer->Stop();
    DACAccumulate(FADCAverMax, FInDataCnt, FInData, FCalcParam.AverPointsNumber);
    // DACGainFrames (8) frames per setting: with averPointsNumber 10, the envelope averages frames
    // 4 to 8 with weights 1 to 5.
    if (FInDataCnt >= DACGainFrames) {
      WriteEnvelopeSlot();
      DACReduce(FADCAverMax, FCalcParam.ScalePointsNumber, FIntData);
      FIntData.Offset = FInData.Conv.ADCOffset;
      FIntData.Sample = FInData.Conv.ADCSample;
      FInDataCnt = 0;
      FHOpCalcEndFlag = true;
    }
    if (!FHOpCalcEndFlag) {
      Arm(2000, tm_Timeout);
      break;
    }
    WriteSlotFromCurve(1, FIntData);
    TNote points{TNote::nPoints, FCurPower};
    points.Points.Step = static_cast<std::uint8_t>(FInData.Conv.ADCSample & 0xFF);
    // A curve that reaches the low level yields a characteristic in slot 2. One that does not is
    // retried with the sample period raised by one until SampleTimeMax; after that, the level is
    // reported with CalcRes false and zero indices.
    if (DACCrossing(FIntData, FCalcData.LowLevel)) {
      DACApproximate(FIntData, FCalcData.LowLevel, FCalcParam.ApproximPointsNumber);
      WriteSlotFromCurve(2, FIntData);
      points.CalcRes = DACValidate(FIntData);
      // Only the low byte of each index is kept; DACValidate has already limited the indices to
      // 0..DACPointXMax or set them all to 0.
      for (std::int32_t k = 0; k < FCalcParam.ApproximPointsNumber; ++k)
        points.Points.Points_X[k] = static_cast<std::uint8_t>(FIntData.Data[k].X & 0xFF);
    } else if (FHOpCalcPerCur < FCalcParam.SampleTimeMax) {
      // The curve stays above the low level: look further along the record.
      ++FHOpCalcPerCur;
      FHOpStep = ot_Ctrl;
      Arm(100, tm_None);
      break;
    }
    Note(points);
    NextGainLevel();
    break;
  }
  default:
    break;
  }
}

void TDACCalcModule::NextGainLevel() {
  ++FCurPower;
  if (FCurPower > FEndPower) {
    // Nothing more to do; the events of this step are raised before the stop.
    FHOpStep = ot_None;
    Note({TNote::nStop});
    return;
  }
  // The next gain level starts again from SampleTimeMin and sends a new control request after a
  // 100 ms tick.
  FHOpCalcPerCur = FCalcParam.SampleTimeMin;
  FHOpStep = ot_Ctrl;
  Arm(100, tm_None);
}

} // namespace qor
