// Playing an echo recording back as if it came over the line: a clock that says which
// frames are due, driven by the recording's own time stamps and the runtime's steady
// clock, and a player that hands each due frame, decoded, to its owner from a window
// timer. Pause, single step and the speeds x0.25 to x4 are the clock's; the player
// never needs the sensor.
#pragma once

#include "osc_data.h"
#include "osc_recording.h"
#include "osc_types.h"
#include "runtime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qor {

// The speeds offered, slowest first; x1 is the recording's own pace.
inline constexpr std::array<double, 5> OscPlaySpeeds{0.25, 0.5, 1.0, 2.0, 4.0};
inline constexpr std::size_t OscPlaySpeedNormal = 2;

// Which frames of a recording are due. The position is the recording's time (its
// microsecond stamps); while running it advances with the steady clock times the speed,
// while paused it stands. Frames are taken in order, each exactly once.
class TOscPlaybackClock {
public:
  explicit TOscPlaybackClock(std::vector<std::uint64_t> stampsUs);

  // From the first frame, running, at the current speed: the first frame is due at once.
  void Start(TSteadyTime now);
  void Pause(TSteadyTime now);
  void Resume(TSteadyTime now);
  bool Paused() const { return FPaused; }
  // The speed, taken within x0.25 to x4; the position goes on from where it is.
  void SetSpeed(double speed, TSteadyTime now);
  double Speed() const { return FSpeed; }

  // Takes the frames due at `now`: returns how many, the first of them is Next() before
  // the call. Nothing while paused.
  std::size_t TakeDue(TSteadyTime now);
  // Paused (a running clock pauses first): the next frame, whatever its stamp, and the
  // position moves to its stamp. False at the end.
  bool Step(TSteadyTime now);
  // When the next frame falls due; none while paused or at the end.
  std::optional<TSteadyTime> NextDue() const;

  std::size_t Next() const { return FNext; }
  std::size_t Count() const { return FStamps.size(); }
  bool AtEnd() const { return FNext >= FStamps.size(); }
  // The position in the recording's time, microseconds.
  double PositionUs(TSteadyTime now) const;

private:
  void Rebase(TSteadyTime now);

  std::vector<std::uint64_t> FStamps;
  std::size_t FNext = 0;
  bool FPaused = true;
  double FSpeed = 1.0;
  double FBasePos = 0; // position at FBaseWall, microseconds
  TSteadyTime FBaseWall{};
};

// Plays a recording from a window timer of the runtime. Each due frame is decoded and
// handed to OnFrame with its number and stamp; OnEnd follows the last frame. A frame
// that cannot be decoded is skipped (the reader has checked every record already).
class TOscPlayer {
public:
  TOscPlayer(IRuntime& runtime, TOscRecording recording);
  ~TOscPlayer();
  TOscPlayer(const TOscPlayer&) = delete;
  TOscPlayer& operator=(const TOscPlayer&) = delete;

  void Start();
  void Pause();
  void Resume();
  void Step();
  void SetSpeed(double speed);
  void Stop();

  bool Running() const { return FTimer && FTimer->Active(); }
  bool Paused() const { return FClock.Paused(); }
  bool Finished() const { return FClock.AtEnd(); }
  const TOscPlaybackClock& Clock() const { return FClock; }
  const TOscRecording& Recording() const { return FRec; }
  // The stream's control values from the recording's request.
  TOscControlData Control() const;

  std::function<void(const TOscMeasData& frame, std::size_t index, std::uint64_t stampUs)> OnFrame;
  std::function<void()> OnEnd;

private:
  void Tick();
  void Deliver(std::size_t index);
  void Schedule();

  IRuntime& FRuntime;
  TOscRecording FRec;
  TOscPlaybackClock FClock;
  std::unique_ptr<ITimer> FTimer;
  std::unique_ptr<TOscMeasData> FFrame = std::make_unique<TOscMeasData>();
  bool FEnded = false;
};

// The control values a recording's five request bytes carry (period, offset low and
// high, amplification, DAC mode).
TOscControlData OscRecControl(const std::array<std::uint8_t, OSC_REQUEST_SIZE>& request);

} // namespace qor
