// The sensor module against the running qor-sensor-sim with real line timing
// (--wire-time): a full configuration read at 19200 and at 1200 baud and a write at
// 19200 at the module's default pace (the line's), in seconds, beside the floor the
// 100 ms steps would set (one step per request, the requests counted in the simulator's
// own log; qor_bench_pace compares the two paces) and the floor the line
// sets (every byte of the log's requests and replies at 10 bits); and the oscilloscope
// stream at 57600 in frames per second, beside the one frame per 100 ms step it can
// reach, with any lost frame counted; and the configuration read at 19200 through a USB
// adapter's latency timer (--latency-ms 16, and 32 with 8 of jitter) beside the same
// read without it. A program of its own: it takes seconds of real
// time, too long for qor_bench's runs.
#include "fake_sensor_dialogs.h"
#include "loop_runtime.h"
#include "sensor_unit.h"
#include "sim_process.h"

#include "ROM.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qor;
using namespace qor::sim;
using Clock = std::chrono::steady_clock;

struct TFigure {
  double Seconds = 0;
  int Requests = 0;
  std::size_t Bytes = 0; // requests and replies
  std::uint32_t Baud = 0;
  bool Ok = false;
};

// Requests in the --verbose log, and the bytes of every logged request and reply (each
// "<- " or "-> " line holds its bytes as "XX " groups).
void CountLog(const std::string& log, TFigure& f) {
  std::size_t from = 0;
  while (from < log.size()) {
    std::size_t end = log.find('\n', from);
    if (end == std::string::npos)
      end = log.size();
    const std::string line = log.substr(from, end - from);
    from = end + 1;
    for (const char* arrow : {" <- ", " -> "}) {
      const std::size_t at = line.find(arrow);
      if (at == std::string::npos)
        continue;
      if (arrow[1] == '<')
        ++f.Requests;
      std::size_t hex = 0;
      for (std::size_t i = at + 4;
           i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); i += 3)
        ++hex;
      f.Bytes += hex;
    }
  }
}

// One operation on a fresh simulator; the figure of the operation alone.
// line: more options of the simulator's line.
TFigure Measure(std::uint32_t baud, const std::function<void(TSensorModule&)>& start,
                const std::vector<std::string>& line = {}) {
  TTempDir dir;
  std::vector<std::string> args{"--com",     "99",     "--wire-time",
                                "--verbose", "--baud", std::to_string(baud)};
  args.insert(args.end(), line.begin(), line.end());
  TSim sim(args, dir.Path());
  TFigure f;
  if (!sim.Ready())
    return f;
  TLoopRuntime rt;
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  TSensorModule sm(rt, view, prompt);
  sm.MB.ComPort().Properties().SetBaudRate(baud);
  const std::string device = sim.Device();
  sm.MB.ComPort().SetPortResolver([device](std::int32_t) { return device; });
  bool done = false, failed = false;
  sm.SetOn_SM_Read_All([&](TSensorModule&) { done = true; });
  sm.SetOn_SM_Write_ROM([&](TSensorModule&) { done = true; });
  sm.SetOn_SM_Error([&](TSensorModule&, std::int32_t) { failed = true; });
  const auto t0 = Clock::now();
  start(sm);
  rt.RunUntil([&] { return sm.SM_Status() == st_SM_Idle; }, TMillis(120000));
  f.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  f.Ok = done && !failed;
  f.Baud = baud;
  CountLog(sim.Stop().Out, f); // the --verbose log
  return f;
}

// waitSeconds: the steps that wait on purpose (the write's second for the device to store).
void Report(const char* name, const TFigure& f, double waitSeconds) {
  const double pacing = f.Requests * 0.1 + waitSeconds;
  const double wire = static_cast<double>(f.Bytes) * 10.0 / f.Baud + waitSeconds;
  std::printf("%-30s %6.2f s  pacing floor %5.2f s (%d requests x 100 ms + %.1f s wait)  "
              "wire floor %5.2f s (%zu bytes)  %s\n",
              name, f.Seconds, pacing, f.Requests, waitSeconds, wire, f.Bytes,
              f.Ok ? "ok" : "FAILED");
}

} // namespace

int main() {
  const auto read = [](TSensorModule& sm) { sm.SM_Read_All(); };
  const TFigure plain = Measure(19200, read);
  Report("configuration read at 19200", plain, 0);
  for (const auto& [name, line] :
       {std::pair<const char*, std::vector<std::string>>{"... with 16 ms USB latency",
                                                         {"--latency-ms", "16"}},
        {"... with 32 + 0..8 ms latency", {"--latency-ms", "32", "--jitter-ms", "8"}}}) {
    const TFigure f = Measure(19200, read, line);
    Report(name, f, 0);
    std::printf("%-30s %6.3f x the read without latency\n", "", f.Seconds / plain.Seconds);
  }
  Report("configuration read at 1200", Measure(1200, read), 0);
  Report("configuration write at 19200",
         Measure(19200,
                 [](TSensorModule& sm) {
                   // An image of the newest layout with its checksum, as a device stores it.
                   std::array<std::uint8_t, ROM_MEM_SIZE> image{};
                   image[1017] = 0x01;
                   image[1018] = 0x01;
                   image[1019] = 0x43;
                   image[1020] = 0x02;
                   image[1021] = 0x10;
                   const std::uint16_t crc = RM_Image_CRC(image);
                   image[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
                   image[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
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
  std::printf("%-30s %6.2f frames/s  ceiling 10.00 frames/s (one per 100 ms step)  "
              "%d frames, %d lost, %d errors\n",
              "oscilloscope at 57600", counted / secs, counted, lost, errors);
  return errors == 0 && lost == 0 ? 0 : 1;
}
