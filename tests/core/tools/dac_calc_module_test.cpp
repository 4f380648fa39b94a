// The DAC calibration module driven through whole calculations on the virtual clock,
// with a simulated oscilloscope stream that delivers one frame every 100 ms.
#include "dac_calc_module.h"
#include "manual_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;

// Records every view call as one text line in Log, so a test can compare the whole sequence of
// what the user would see; Exit keeps the cancel handler the module registers, so a test can call
// it as the user's cancel would.
class TFakePcsView final : public IDACCalcPcsView {
public:
  std::vector<std::string> Log;
  // Empty until the module calls SetOnPcsExit; calling it while empty throws
  // std::bad_function_call.
  std::function<void()> Exit;
  void Show(const std::string& caption, const std::string& cancelText) override {
    Log.push_back("show " + caption + " | " + cancelText);
  }
  void SetModeText(const std::string& text) override { Log.push_back("mode " + text); }
  void SetStageText(const std::string& text) override { Log.push_back("stage " + text); }
  void Close() override { Log.push_back("close"); }
  void ShowMessage(const std::string& text) override { Log.push_back("message " + text); }
  void SetOnPcsExit(std::function<void()> handler) override { Exit = std::move(handler); }
};

// The frame content a test wants for the control values in force.
using TFrameFill = std::function<void(TOscMeasData&, const TOscControlData&)>;

// Fills only the first ADC.Size samples, so Size must be set first; NextFrame sets it to 200
// before calling Fill.
void Flat(TOscMeasData& f, std::int32_t v) {
  std::fill(f.ADC.Data, f.ADC.Data + f.ADC.Size, v);
}
// Noise at 100 counts with one spike of 160 at sample 50.
void Noise(TOscMeasData& f, const TOscControlData&) {
  Flat(f, 100);
  // The spike is what gives the noise span of 60 expected in the full run: 160 - 100.
  f.ADC.Data[50] = 160;
}
// An echo tail falling by 10 counts per sample from 2000.
void Falling(TOscMeasData& f, const TOscControlData&) {
  // With 200 samples the tail ends at 2000 - 1990 = 10; it reaches 160 at sample 184 and is below
  // it from sample 185 on.
  for (std::int32_t i = 0; i < f.ADC.Size; ++i)
    f.ADC.Data[i] = 2000 - 10 * i;
}
void High(TOscMeasData& f, const TOscControlData&) {
  Flat(f, 1000);
}

// Drives the module on the manual virtual clock: the stream timer builds and feeds one frame every
// 100 ms while the module works, and every module event is appended to Log with a prefix, so a
// test can check order and timing in one comparison.
class DACCalcModuleTest : public ::testing::Test {
protected:
  DACCalcModuleTest() {
    m->OnError = [this](const std::string& msg) { Log.push_back("error " + msg); };
    m->OnStart = [this] { Log.push_back("start"); };
    m->OnStop = [this] { Log.push_back("stop"); };
    m->OnUpdateOutData = [this](std::int32_t i) { Log.push_back("out " + std::to_string(i)); };
    m->OnUpdateCtrlData = [this](const TOscControlData& c) {
      Ctrl = c;
      // Ctrl keeps the last requested control values, because NextFrame builds each frame from
      // them; the line also records the virtual time in ms at which the request came.
      Log.push_back("ctrl " + std::to_string(c.Power) + "/" + std::to_string(c.Period) + "/" +
                    std::to_string(c.Offset) + " at " + std::to_string(rt.Elapsed().count()));
    };
    m->OnCalculatedLowLevel = [this](std::int32_t l) { Log.push_back("low " + std::to_string(l)); };
    m->OnCalculatedPointsEvent = [this](std::int32_t p, bool ok, const TDACPCharact& d) {
      std::string s = "points " + std::to_string(p) + (ok ? " ok" : " failed");
      for (auto x : d.Points_X)
        s += " " + std::to_string(x);
      Log.push_back(s + " step " + std::to_string(d.Step));
    };
    // Ten levels with amplifications 10 to 19, so level k shows as "current gain 1k" in the stage
    // texts, e.g. level 3 as gain 13.
    TPowerList list;
    list.Count = 10;
    for (std::uint8_t i = 0; i < 10; ++i)
      list.Items[i] = static_cast<std::uint8_t>(10 + i);
    m->SetPowerList(list);
    stream->SetInterval(100ms);
    // The WorkFlag check stops the stream feeding an idle module; tests that want a frame outside
    // a run call AddInData directly.
    stream->SetOnTimer([this] {
      if (m->WorkFlag())
        m->AddInData(NextFrame());
    });
  }

  // The sensor: frames of 200 samples for the control values last requested.
  const TOscMeasData& NextFrame() {
    frame->ADC.Size = 200;
    // Post-increment cycles the phase 0, 1, 2, 3, 0, …, the only phases the module accepts.
    frame->Conv.ADCStep = phase++ % 4;
    // A cell holds sample - CompLevel + 500, so with 500 the stored value equals the sample.
    frame->Conv.CompLevel = 500; // so a sample is stored as itself
    frame->Conv.ADCOffset = Ctrl.Offset;
    frame->Conv.ADCSample = Ctrl.Period;
    Fill(*frame, Ctrl);
    ++Frames;
    return *frame;
  }

  // Steps the clock 100 ms at a time until the module stops; if 600 s pass first the ASSERT fails
  // the test and returns from this helper only.
  void RunToStop(std::chrono::milliseconds limit = 600s) {
    stream->Start();
    ASSERT_TRUE(rt.AdvanceUntil([&] { return !m->WorkFlag(); }, limit, 100ms));
    stream->Stop();
  }

  // GetOutData's result is ignored here; for slots 0 to 9 it fills the fresh record.
  TGraphOsc Slot(std::int32_t i) {
    auto g = std::make_unique<TGraphOsc>();
    m->GetOutData(i, *g);
    return *g;
  }

  TManualRuntime rt;
  TFakePcsView view;
  // Members are built in declaration order, so rt and view exist before the module that takes
  // them, and the module is destroyed before the view.
  std::unique_ptr<TDACCalcModule> m = std::make_unique<TDACCalcModule>(rt, &view);
  std::unique_ptr<ITimer> stream = rt.CreateTimer();
  std::unique_ptr<TOscMeasData> frame = std::make_unique<TOscMeasData>();
  // Default content: a flat 1000, which never falls to any low level used here.
  TFrameFill Fill = High;
  TOscControlData Ctrl;
  int phase = 0;
  int Frames = 0;
  std::vector<std::string> Log;
};

// Two levels in full mode: the zero-offset stage (offset 4000) sees the noise, level 0 (power 1)
// sees the falling tail, and level 1 stays high at periods 2 and 3 until it fails at SampleTimeMax
// 3.
TEST_F(DACCalcModuleTest, FullRunZeroOffsetThenEveryGainLevel) {
  TDACCalcParam p;
  p.PowerCount = 2;
  p.SampleTimeMax = 3;
  m->SetCalcParam(p);
  // Level 0 falls through the low level; level 1 stays above it at both periods.
  Fill = [](TOscMeasData& f, const TOscControlData& c) {
    if (c.Offset == 4000)
      Noise(f, c);
    else if (c.Power == 1)
      Falling(f, c);
    else
      High(f, c);
  };
  m->Start(0);
  EXPECT_TRUE(m->WorkFlag());
  EXPECT_EQ(m->OpType(), os_Calc_A);
  RunToStop();

  const std::vector<std::string> expected{
      "start",
      // 1000 ms of settling after each request, then 20 frames (zero offset) or 8 at
      // 100 ms; a frame arriving in the 100 ms pause before a request brings it forward.
      "ctrl 1/2/4000 at 100", "out 0", "out 1", "out 9", "low 160", "ctrl 1/2/0 at 3100", "out 0",
      "out 1", "out 2", "points 0 ok 24 78 133 187 0 0 0 step 2", "ctrl 2/2/0 at 4900", "out 0",
      "out 1", "ctrl 2/3/0 at 6700", "out 0", "out 1", "points 1 failed 0 0 0 0 0 0 0 step 3",
      "stop"};
  EXPECT_EQ(Log, expected);
  EXPECT_EQ(rt.Elapsed(), 8400ms);

  const std::vector<std::string> shown{"show Noise Adjustment Calculations | Cancel",
                                       "mode Mode: full",
                                       "stage ",
                                       "stage Stage: zero offset",
                                       "stage Stage: current gain 10",
                                       "stage Stage: current gain 11",
                                       "stage Stage: current gain 11",
                                       "close"};
  EXPECT_EQ(view.Log, shown);

  // Noise span 60 (the spike); the reduced noise is flat at 100.
  EXPECT_EQ(m->CalcData().Delta, 60);
  EXPECT_EQ(m->CalcData().LowLevel, 160);
  const TGraphOsc marker = Slot(9);
  ASSERT_EQ(marker.Size, 2);
  // Both marker points have X 0.
  EXPECT_EQ(marker.Data[0], (TGraphOscPoint{0, 160}));
  EXPECT_EQ(marker.Data[1], (TGraphOscPoint{0, 250})); // 160 + 60 x 1.5
  EXPECT_EQ(marker.Offset, 4000);
  EXPECT_EQ(marker.Sample, 2);

  // The characteristic of level 0, before its validity test.
  const TGraphOsc points = Slot(2);
  ASSERT_EQ(points.Size, 4);
  // The last point sits at the low level 160, as the approximation's last point does.
  EXPECT_EQ(points.Data[0], (TGraphOscPoint{24, 1792}));
  EXPECT_EQ(points.Data[3], (TGraphOscPoint{187, 160}));
  EXPECT_EQ(points.Offset, 0);

  // Slots 0 and 1 hold the last level's envelope and curve.
  const TGraphOsc env = Slot(0), curve = Slot(1);
  EXPECT_EQ(env.Size, 200);
  EXPECT_EQ(env.Data[123], (TGraphOscPoint{123, 1000}));
  EXPECT_EQ(env.Sample, 3);
  // Windows of 4 over 200 samples give 50 points, the last starting at sample 196.
  EXPECT_EQ(curve.Size, 50);
  EXPECT_EQ(curve.Data[49], (TGraphOscPoint{196, 1000}));

  // Nothing runs once stopped.
  Log.clear();
  // The stream timer was stopped by RunToStop and the module has stopped, so nothing is logged.
  rt.Advance(10s);
  EXPECT_TRUE(Log.empty());
}

// Mode 1 skips the zero-offset stage and takes the low level 500 from the parameters; the flat
// 1000 never falls below it, so the period is raised from 2 through 20 and the level fails with
// step 20.
TEST_F(DACCalcModuleTest, GainLevelThatNeverFallsThroughClimbsToTheLastPeriodAndFails) {
  TDACCalcParam p;
  p.PowerCount = 1;
  p.LowLevel = 500;
  m->SetCalcParam(p);
  m->Start(1);
  EXPECT_EQ(m->OpType(), os_Calc_Per);
  RunToStop();
  std::vector<std::int32_t> periods;
  for (const auto& line : Log)
    if (line.rfind("ctrl ", 0) == 0)
      periods.push_back(std::stoi(line.substr(7)));
  std::vector<std::int32_t> expected;
  for (std::int32_t t = 2; t <= 20; ++t)
    expected.push_back(t);
  EXPECT_EQ(periods, expected);
  EXPECT_EQ(Log[Log.size() - 2], "points 0 failed 0 0 0 0 0 0 0 step 20");
  EXPECT_EQ(Log.back(), "stop");
  EXPECT_EQ(std::count(view.Log.begin(), view.Log.end(), "mode Mode: without zero offset"), 1);
}

TEST_F(DACCalcModuleTest, ModeTwoCalculatesOnlyTheCurrentGain) {
  TDACCalcParam p;
  p.CurPower = 3;
  p.LowLevel = 160;
  m->SetCalcParam(p);
  Fill = Falling;
  // Mode 2 runs only level CurPower 3: power 4 in the request and gain 13 in the stage text.
  m->Start(2);
  RunToStop();
  const std::vector<std::string> expected{"start", "ctrl 4/2/0 at 100",
                                          "out 0", "out 1",
                                          "out 2", "points 3 ok 24 78 133 187 0 0 0 step 2",
                                          "stop"};
  EXPECT_EQ(Log, expected);
  EXPECT_EQ(view.Log[1], "mode Mode: for current gain");
  EXPECT_EQ(view.Log[3], "stage Stage: current gain 13");
}

TEST_F(DACCalcModuleTest, WatchdogStopsWhenFramesStopComing) {
  m->SetCalcParam([] {
    TDACCalcParam p;
    p.PowerCount = 1;
    return p;
  }());
  // The stream is not started, so only frames fed by hand arrive.
  m->Start(1);
  // 100 ms tick, 1000 ms settling, then each frame must come within 2000 ms.
  rt.Advance(1100ms);
  EXPECT_EQ(m->OpStep(), ot_Calc);
  EXPECT_EQ(m->TimerMode(), tm_Timeout);
  // At 2600 ms a frame resets the 2000 ms watchdog, so the stop comes at 2600 + 2000 = 4600 ms.
  rt.Advance(1500ms);
  m->AddInData(NextFrame()); // re-arms the watchdog
  rt.Advance(1999ms);
  EXPECT_TRUE(m->WorkFlag());
  rt.Advance(1ms);
  EXPECT_FALSE(m->WorkFlag());
  EXPECT_EQ(rt.Elapsed(), 4600ms);
  EXPECT_EQ(Log.back(), "stop");
  EXPECT_EQ(view.Log.back(), "message Timeout");
  EXPECT_EQ(view.Log[view.Log.size() - 2], "close");
}

TEST_F(DACCalcModuleTest, FramesDuringTheSettlingWaitAreIgnored) {
  m->SetCalcParam([] {
    TDACCalcParam p;
    p.PowerCount = 1;
    return p;
  }());
  m->Start(1);
  rt.Advance(100ms); // request sent, settling
  for (int i = 0; i < 30; ++i)
    m->AddInData(NextFrame());
  EXPECT_EQ(m->OpStep(), ot_Wait);
  EXPECT_EQ(m->ADCAverMax().Size, 0);
  rt.Advance(1000ms);
  EXPECT_EQ(m->OpStep(), ot_Calc);
  m->AddInData(NextFrame());
  EXPECT_EQ(m->ADCAverMax().Size, 200);
}

// The order matters: a frame before Start is refused, the first Start succeeds, later Starts
// report busy, and SetLang(1) switches the message language; SetLang(0) puts English back for the
// frame messages below.
TEST_F(DACCalcModuleTest, RefusedCallsAndRejectedFrames) {
  m->AddInData(NextFrame());
  m->Start(0);
  m->Start(1);
  m->SetLang(1);
  m->Start(1);
  EXPECT_EQ(m->GetLang(), 1u);
  const std::vector<std::string> expected{"error DACCalcModule Error: Module is not started",
                                          "start", "error DACCalcModule Error: Module is busy",
                                          "error Ошибка DACCalcModule: Модуль занят"};
  EXPECT_EQ(Log, expected);
  m->SetLang(0);

  rt.Advance(1100ms); // into the accumulation
  struct Row {
    std::int32_t size, phase;
  };
  for (const Row& r :
       {Row{20, 0}, Row{1001, 0}, Row{-1, 0}, Row{200, 4}, Row{200, 200}, Row{200, -1}}) {
    // size x 1000 + phase names the row in a failure.
    SCOPED_TRACE(r.size * 1000 + r.phase);
    Log.clear();
    NextFrame();
    frame->ADC.Size = r.size;
    frame->Conv.ADCStep = r.phase;
    m->AddInData(*frame);
    EXPECT_EQ(Log, std::vector<std::string>{"error DACCalcModule Error: Frame rejected: fewer than "
                                            "21 samples or a phase outside 0 to 3"});
  }
  // Rejected frames add nothing to the envelope; 21 samples is the smallest size accepted.
  EXPECT_EQ(m->ADCAverMax().Size, 0);
  NextFrame();
  frame->ADC.Size = 21;
  m->AddInData(*frame);
  EXPECT_EQ(m->ADCAverMax().Size, 21);
}

TEST_F(DACCalcModuleTest, ParametersThatCannotBeCalculatedAreRefused) {
  struct Row {
    const char* name;
    void (*change)(TDACCalcParam&);
    std::int32_t mode;
  };
  const Row rows[] = {
      {"no averaging", [](TDACCalcParam& p) { p.AverPointsNumber = 0; }, 0},
      {"no decimation", [](TDACCalcParam& p) { p.ScalePointsNumber = 0; }, 0},
      {"one point", [](TDACCalcParam& p) { p.ApproximPointsNumber = 1; }, 0},
      {"eight points", [](TDACCalcParam& p) { p.ApproximPointsNumber = 8; }, 1},
      {"no gain level", [](TDACCalcParam& p) { p.PowerCount = 0; }, 1},
      {"eleven gain levels", [](TDACCalcParam& p) { p.PowerCount = 11; }, 0},
      {"gain level 10", [](TDACCalcParam& p) { p.CurPower = 10; }, 2},
      {"gain level -1", [](TDACCalcParam& p) { p.CurPower = -1; }, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Log.clear();
    TDACCalcParam p;
    r.change(p);
    m->SetCalcParam(p);
    // SetCalcParam stores the values as given; they are refused only when Start is called.
    EXPECT_EQ(m->GetCalcParam(), p);
    m->Start(r.mode);
    EXPECT_FALSE(m->WorkFlag());
    EXPECT_EQ(
        Log, std::vector<std::string>{"error DACCalcModule Error: Invalid calculation parameters"});
  }
}

TEST_F(DACCalcModuleTest, CancelStopsAtOnceWithoutAResultForTheLevelInProgress) {
  Fill = Falling;
  TDACCalcParam p;
  p.LowLevel = 160;
  m->SetCalcParam(p);
  // The owner cancels when the curve of the level appears.
  m->OnUpdateOutData = [this](std::int32_t i) {
    Log.push_back("out " + std::to_string(i));
    if (i == 1)
      view.Exit();
  };
  m->Start(1);
  RunToStop();
  const std::vector<std::string> expected{"start", "ctrl 1/2/0 at 100", "out 0", "out 1", "stop"};
  EXPECT_EQ(Log, expected);
  rt.Advance(5s);
  EXPECT_EQ(Log.size(), expected.size());
  // Stop when idle does nothing; a new calculation can start.
  m->Stop();
  EXPECT_EQ(Log.back(), "stop");
  EXPECT_EQ(Log.size(), expected.size());
  m->Start(1);
  EXPECT_TRUE(m->WorkFlag());
}

TEST_F(DACCalcModuleTest, OutDataOutsideTheSlotsLeavesTheRecordAlone) {
  auto g = std::make_unique<TGraphOsc>();
  g->Size = 7;
  g->Offset = 3;
  // Only slots 0 to 9 exist; outside them GetOutData returns false and leaves the record
  // untouched.
  EXPECT_FALSE(m->GetOutData(10, *g));
  EXPECT_FALSE(m->GetOutData(-1, *g));
  EXPECT_EQ(g->Size, 7);
  EXPECT_EQ(g->Offset, 3);
  EXPECT_TRUE(m->GetOutData(9, *g));
  // Before any run, slot 9 holds an empty record.
  EXPECT_EQ(g->Size, 0);
}

} // namespace
} // namespace qor
