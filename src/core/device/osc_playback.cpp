/*
 * Replays a recording in time. TOscPlaybackClock maps steady-clock time onto the recording's
 * microsecond stamps as a base position plus elapsed wall time times the speed. TOscPlayer drives
 * that clock from a runtime timer. Each tick takes the frames the position has reached, decodes
 * each one and passes it to OnFrame. Schedule then arms the timer for the next stamp, or fires
 * OnEnd once at the end. Pause, speed changes and steps rebase the clock, so the position carries
 * on from where it stood.
 */
#include "osc_playback.h"

#include "device_regs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor {

namespace {
double Micros(TSteadyTime::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}
} // namespace

TOscPlaybackClock::TOscPlaybackClock(std::vector<std::uint64_t> stampsUs)
    : FStamps(std::move(stampsUs)) {}

// Example: base 1000 µs, 2 ms of wall time since the base, speed 0.5 gives 1000 + 2000 × 0.5 =
// 2000 µs.
double TOscPlaybackClock::PositionUs(TSteadyTime now) const {
  if (FPaused)
    return FBasePos;
  return FBasePos + Micros(now - FBaseWall) * FSpeed;
}

// Freezes the elapsed time into FBasePos. Without it, a speed change would rescale time already
// played.
void TOscPlaybackClock::Rebase(TSteadyTime now) {
  FBasePos = PositionUs(now);
  FBaseWall = now;
}

void TOscPlaybackClock::Start(TSteadyTime now) {
  FNext = 0;
  FBasePos = FStamps.empty() ? 0.0 : static_cast<double>(FStamps.front());
  FBaseWall = now;
  FPaused = false;
}

void TOscPlaybackClock::Pause(TSteadyTime now) {
  if (FPaused)
    return;
  Rebase(now);
  FPaused = true;
}

void TOscPlaybackClock::Resume(TSteadyTime now) {
  if (!FPaused)
    return;
  // FBasePos still holds the position frozen by Pause; only the wall base moves.
  FBaseWall = now;
  FPaused = false;
}

void TOscPlaybackClock::SetSpeed(double speed, TSteadyTime now) {
  Rebase(now);
  // A non-finite speed becomes 1.0, and 10 becomes 4. The speed is never zero, which NextDue
  // divides by.
  FSpeed =
      std::clamp(std::isfinite(speed) ? speed : 1.0, OscPlaySpeeds.front(), OscPlaySpeeds.back());
}

std::size_t TOscPlaybackClock::TakeDue(TSteadyTime now) {
  if (FPaused)
    return 0;
  const double pos = PositionUs(now);
  std::size_t n = 0;
  // Takes every frame whose stamp the position has reached. After a stalled timer several frames
  // come at once, and equal stamps are taken together.
  while (FNext < FStamps.size() && static_cast<double>(FStamps[FNext]) <= pos) {
    ++FNext;
    ++n;
  }
  return n;
}

bool TOscPlaybackClock::Step(TSteadyTime now) {
  Pause(now);
  if (AtEnd())
    return false;
  // The max keeps the position from moving back when it is already past this frame's stamp.
  FBasePos = std::max(FBasePos, static_cast<double>(FStamps[FNext]));
  ++FNext;
  return true;
}

std::optional<TSteadyTime> TOscPlaybackClock::NextDue() const {
  if (FPaused || AtEnd())
    return std::nullopt;
  // Example: the next stamp is 500 µs ahead at x2, giving 250 µs of wall time. The ceil below
  // rounds up, so the timer does not fire just before the frame is due.
  const double ahead = std::max(0.0, static_cast<double>(FStamps[FNext]) - FBasePos) / FSpeed;
  return FBaseWall + std::chrono::duration_cast<TSteadyTime::duration>(
                         std::chrono::duration<double, std::micro>(std::ceil(ahead)));
}

TOscControlData OscRecControl(const std::array<std::uint8_t, OSC_REQUEST_SIZE>& request) {
  TOscControlData c;
  std::int32_t dacMode = 0;
  Osc_Request_Decode(request, c, dacMode);
  return c;
}

namespace {
std::vector<std::uint64_t> Stamps(const TOscRecording& rec) {
  std::vector<std::uint64_t> s;
  s.reserve(rec.Frames.size());
  for (const TOscRecFrame& f : rec.Frames)
    s.push_back(f.TimeUs);
  return s;
}
} // namespace

TOscPlayer::TOscPlayer(IRuntime& runtime, TOscRecording recording)
    : FRuntime(runtime), FRec(std::move(recording)), FClock(Stamps(FRec)),
      FTimer(runtime.CreateTimer()) {
  // The callback captures `this`; the destructor stops the timer before the player goes away.
  FTimer->SetOnTimer([this] { Tick(); });
}

TOscPlayer::~TOscPlayer() {
  FTimer->Stop();
}

TOscControlData TOscPlayer::Control() const {
  return OscRecControl(FRec.Header.Request);
}

void TOscPlayer::Start() {
  FEnded = false;
  FClock.Start(FRuntime.Now());
  // The first frame's stamp equals the base position, so this Tick delivers it at once.
  Tick();
}

void TOscPlayer::Pause() {
  FClock.Pause(FRuntime.Now());
  Schedule();
}

void TOscPlayer::Resume() {
  // At the end there is nothing to resume, and the clock stays paused.
  if (FClock.AtEnd())
    return;
  FClock.Resume(FRuntime.Now());
  Tick();
}

void TOscPlayer::Step() {
  // Read before Step, which advances the clock past this frame.
  const std::size_t index = FClock.Next();
  if (FClock.Step(FRuntime.Now()))
    Deliver(index);
  Schedule();
}

void TOscPlayer::SetSpeed(double speed) {
  FClock.SetSpeed(speed, FRuntime.Now());
  Schedule();
}

void TOscPlayer::Stop() {
  FClock.Pause(FRuntime.Now());
  FTimer->Stop();
}

void TOscPlayer::Deliver(std::size_t index) {
  const TOscRecFrame& f = FRec.Frames[index];
  if (Osc_Reply_Decode(f.Payload, *FFrame) != br_Ok)
    return;
  // Every frame of a recording answers the request of its header.
  std::int32_t dacMode = 0;
  Osc_Request_Decode(FRec.Header.Request, FFrame->Request.Ctr, dacMode);
  FFrame->Request.DACMode = dacMode;
  if (OnFrame)
    OnFrame(*FFrame, index, f.TimeUs);
}

void TOscPlayer::Tick() {
  const std::size_t first = FClock.Next();
  const std::size_t n = FClock.TakeDue(FRuntime.Now());
  for (std::size_t i = first; i < first + n; ++i)
    Deliver(i);
  Schedule();
}

void TOscPlayer::Schedule() {
  FTimer->Stop();
  if (FClock.AtEnd()) {
    // OnEnd runs once per Start; Start clears FEnded.
    if (!std::exchange(FEnded, true) && OnEnd)
      OnEnd();
    return;
  }
  const std::optional<TSteadyTime> due = FClock.NextDue();
  if (!due)
    return;
  const auto wait = std::chrono::ceil<TMillis>(*due - FRuntime.Now());
  // At least 1 ms, so an overdue frame gets a short wait instead of a zero interval.
  FTimer->SetInterval(std::max(wait, TMillis(1)));
  FTimer->Start();
}

} // namespace qor
