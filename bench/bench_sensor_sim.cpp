// The sensor module against the running qor-sensor-sim with real line timing
// (--wire-time): a full configuration read and write at 19200 baud, in seconds, beside
// the floor the 100 ms step pacing sets (one step per request, the requests counted in
// the simulator's own log); and the oscilloscope stream at 57600 in frames per second,
// beside the one frame per 100 ms step it can reach, with any lost frame counted. A
// program of its own: it takes seconds of real time, too long for qor_bench's runs.
#include "fake_sensor_dialogs.h"
#include "loop_runtime.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include <cstdio>

namespace {

using namespace qor;
using namespace qor::sim;
using Clock = std::chrono::steady_clock;

struct TFigure {
  double Seconds = 0;
  int Requests = 0;
  bool Ok = false;
};

int CountRequests(const std::string& log) {
  int n = 0;
  for (std::size_t at = log.find(" <- "); at != std::string::npos; at = log.find(" <- ", at + 4))
    ++n;
  return n;
}

// One operation on a fresh simulator; the figure of the operation alone.
TFigure Measure(const std::function<void(TSensorModule&)>& start) {
  TTempDir dir;
  TSim sim({"--com", "99", "--wire-time", "--verbose"}, dir.Path());
  TFigure f;
  if (!sim.Ready())
    return f;
  TLoopRuntime rt;
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  TSensorModule sm(rt, view, prompt);
  sm.MB.ComPort().Properties().SetBaudRate(19200);
  const std::string device = sim.Device();
  sm.MB.ComPort().SetPortResolver([device](std::int32_t) { return device; });
  bool done = false, failed = false;
  sm.SetOn_SM_Read_All([&](TSensorModule&) { done = true; });
  sm.SetOn_SM_Write_ROM([&](TSensorModule&) { done = true; });
  sm.SetOn_SM_Error([&](TSensorModule&, std::int32_t) { failed = true; });
  const auto t0 = Clock::now();
  start(sm);
  rt.RunUntil([&] { return sm.SM_Status() == st_SM_Idle; }, TMillis(60000));
  f.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  f.Ok = done && !failed;
  f.Requests = CountRequests(sim.Stop().Out); // the --verbose log
  return f;
}

// waitSeconds: the steps that wait on purpose (the write's second for the device to store).
void Report(const char* name, const TFigure& f, double waitSeconds) {
  const double floor = f.Requests * 0.1 + waitSeconds;
  std::printf("%-22s %6.2f s  floor %5.2f s (%d requests x 100 ms + %.1f s wait)  %s\n", name,
              f.Seconds, floor, f.Requests, waitSeconds, f.Ok ? "ok" : "FAILED");
}

} // namespace

int main() {
  Report("configuration read", Measure([](TSensorModule& sm) { sm.SM_Read_All(); }), 0);
  Report("configuration write", Measure([](TSensorModule& sm) {
           // The simulator's own new memory, written back as it is.
           std::array<std::uint8_t, ROM_MEM_SIZE> image{};
           image[1017] = 0x01;
           image[1018] = 0x01;
           image[1019] = 0x43;
           image[1020] = 0x02;
           image[1021] = 0x10;
           sm.SM_Write_ROM(image);
         }),
         SM_WAIT_1S_TICKS * 0.1);

  // The stream: frames counted over a few seconds once the first frame is in.
  TTempDir dir;
  TSim sim({"--com", "99", "--wire-time"}, dir.Path());
  if (!sim.Ready())
    return 1;
  TLoopRuntime rt;
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  TSensorModule sm(rt, view, prompt);
  const std::string device = sim.Device();
  sm.MB.ComPort().SetPortResolver([device](std::int32_t) { return device; });
  int frames = 0, lost = 0, errors = 0, lastPhase = -1;
  sm.SetOn_SM_Error([&](TSensorModule&, std::int32_t) { ++errors; });
  sm.SetOn_SM_Osc_Read([&](TSensorModule& m) {
    ++frames;
    // Ordinary frames take the four sampling phases in turn; a gap is a lost frame.
    const std::int32_t phase = m.SM_Osc_Meas_Data().Conv.ADCStep;
    if (phase >= 0 && phase < 4) {
      if (lastPhase >= 0 && phase != (lastPhase + 1) % 4)
        ++lost;
      lastPhase = phase;
    }
  });
  sm.SM_Osc_Start();
  rt.RunUntil([&] { return frames > 0 || errors > 0; }, TMillis(20000));
  const int first = frames;
  const auto t0 = Clock::now();
  rt.RunUntil([&] { return errors > 0; }, TMillis(5000));
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  const int counted = frames - first;
  sm.SM_Osc_Stop();
  sim.Stop();
  std::printf("%-22s %6.2f frames/s  ceiling 10.00 frames/s (one per 100 ms step)  "
              "%d frames, %d lost, %d errors\n",
              "oscilloscope at 57600", counted / secs, counted, lost, errors);
  return errors == 0 && lost == 0 ? 0 : 1;
}
