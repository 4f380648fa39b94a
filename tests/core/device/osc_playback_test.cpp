// Playing a recording back on the manual clock: each frame at its own stamp divided by
// the speed, pause holding the position, single steps, a speed changed halfway, and the
// end reported once.
#include "osc_playback.h"

#include "device_regs.h"
#include "manual_runtime.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;

// Four frames 100, 100 and 80 ms apart; the first arrived 3 ms after the stream began.
// Each frame's echo time is its number, so that the decoded frame shows which it is.
TOscRecording Recording() {
  TOscRecording rec;
  rec.Header.Request = {10, 0x90, 0x01, 4, 0};
  const std::uint64_t stamps[] = {3000, 103000, 203000, 283000};
  for (int k = 0; k < 4; ++k) {
    TOscMeasData d;
    d.Table.Float[0] = static_cast<float>(2 * k); // echo time x2
    d.ADC.Size = static_cast<std::int32_t>(OSC_REPLY_SAMPLES);
    rec.Frames.push_back({stamps[k], Osc_Reply_Block(d)});
  }
  return rec;
}

struct TPlay {
  TManualRuntime rt;
  TOscPlayer player{rt, Recording()};
  TSteadyTime start = rt.Now();
  std::vector<long> at;    // ms after the start at which each frame came
  std::vector<int> frames; // which frame came (its echo time)
  int ends = 0;
  TPlay() {
    player.OnFrame = [this](const TOscMeasData& d, std::size_t index, std::uint64_t) {
      at.push_back(static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(rt.Now() - start).count()));
      frames.push_back(static_cast<int>(d.Conv.Time));
      EXPECT_EQ(static_cast<std::size_t>(d.Conv.Time), index);
    };
    player.OnEnd = [this] { ++ends; };
  }
};

TEST(OscPlayback, EachFrameAtItsStampOverTheSpeed) {
  struct TCase {
    double Speed;
    std::vector<long> At;
  } cases[] = {
      {0.25, {0, 400, 800, 1120}}, {0.5, {0, 200, 400, 560}}, {1.0, {0, 100, 200, 280}},
      {2.0, {0, 50, 100, 140}},    {4.0, {0, 25, 50, 70}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Speed);
    TPlay p;
    p.player.SetSpeed(c.Speed);
    p.player.Start();
    p.rt.Advance(2s);
    EXPECT_EQ(p.at, c.At);
    EXPECT_EQ(p.frames, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(p.ends, 1);
    EXPECT_FALSE(p.player.Running());
  }
  // Beyond the offered speeds the clock keeps to x0.25 and x4.
  TOscPlaybackClock clock({0});
  clock.SetSpeed(16, {});
  EXPECT_EQ(clock.Speed(), 4.0);
  clock.SetSpeed(0, {});
  EXPECT_EQ(clock.Speed(), 0.25);
}

TEST(OscPlayback, PauseHoldsTheStepsGoOnAndTheSpeedChangesFromWhereItIs) {
  TPlay p;
  EXPECT_EQ(p.player.Control(), (TOscControlData{.Power = 4, .Period = 10, .Offset = 400}));
  p.player.Start();
  p.rt.Advance(150ms);
  EXPECT_EQ(p.frames, (std::vector<int>{0, 1}));
  p.player.Pause();
  p.rt.Advance(1000ms); // paused: nothing comes
  EXPECT_EQ(p.frames.size(), 2u);
  EXPECT_FALSE(p.player.Running());
  p.player.Resume(); // at 1150 ms, 50 ms before frame 2 is due
  p.player.SetSpeed(2.0);
  p.rt.Advance(24ms);
  EXPECT_EQ(p.frames.size(), 2u);
  p.rt.Advance(1ms);
  EXPECT_EQ(p.at.back(), 1175);
  // A step pauses and hands over the next frame at once, whatever its stamp.
  p.player.Step();
  EXPECT_EQ(p.frames, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(p.at.back(), 1175);
  EXPECT_TRUE(p.player.Paused());
  EXPECT_EQ(p.ends, 1);
  // At the end a step, a resume and time change nothing, and the end comes once.
  p.player.Step();
  p.player.Resume();
  p.rt.Advance(1s);
  EXPECT_EQ(p.frames.size(), 4u);
  EXPECT_EQ(p.ends, 1);
  // Started again: from the first frame.
  p.player.Start();
  EXPECT_EQ(p.frames.size(), 5u);
  EXPECT_EQ(p.frames.back(), 0);
}

TEST(OscPlayback, StepsFromThePausedStartAndStopHolds) {
  TPlay p;
  p.player.Start(); // frame 0 at once
  p.player.Pause();
  p.player.Step();
  p.player.Step();
  EXPECT_EQ(p.frames, (std::vector<int>{0, 1, 2}));
  // Resumed after the steps: frame 3 comes 80 ms after the stamp of frame 2.
  p.player.Resume();
  p.rt.Advance(79ms);
  EXPECT_EQ(p.frames.size(), 3u);
  p.rt.Advance(1ms);
  EXPECT_EQ(p.frames.size(), 4u);
  // Stopped: no timer runs and nothing more comes.
  TPlay q;
  q.player.Start();
  q.player.Stop();
  q.rt.Advance(1s);
  EXPECT_EQ(q.frames.size(), 1u);
  EXPECT_FALSE(q.player.Running());
}

} // namespace
} // namespace qor
