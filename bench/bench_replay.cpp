// How closely qor-sensor-sim --replay keeps a recording's timing: a recording with
// uneven spacing (180 to 350 ms) is replayed to a master that asks for the next frame as
// soon as it has one, straight on the pseudo-terminal, and the time between two
// replies' arrivals is compared with the recorded time between the two frames (after
// the last frame, the recording's mean spacing, where the replay starts again). The
// figure is the timing error per frame: median, mean and largest. Real time, so a
// program of its own; --short replays a dozen frames (a few seconds) for continuous
// integration.
#include "frame_crc.h"
#include "osc_recording.h"
#include "sim_process.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace qor;
using namespace qor::sim;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t SpacingMs[] = {180, 220, 250, 300, 200, 350, 190, 240};

// A recording of n frames; frame k carries k in its first sample.
std::vector<std::uint64_t> WriteRecording(const std::filesystem::path& path, std::size_t n) {
  std::string file = OscRecHeaderBytes(TOscRecHeader{});
  std::vector<std::uint64_t> times;
  std::uint64_t t = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0)
      t += SpacingMs[k % std::size(SpacingMs)] * 1000;
    TOscRecFrame f;
    f.TimeUs = t;
    f.Payload[OSC_REPLY_TABLE_SIZE] = static_cast<std::uint8_t>(k & 0xFF);
    f.Payload[OSC_REPLY_TABLE_SIZE + 1] = static_cast<std::uint8_t>(k >> 8);
    file += OscRecFrameBytes(f);
    times.push_back(t);
  }
  file += OscRecEndBytes(static_cast<std::uint32_t>(n));
  std::ofstream(path, std::ios::binary) << file;
  return times;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Exactly n bytes within the time; empty when they do not come.
std::vector<std::uint8_t> ReadExactly(int fd, std::size_t n, std::chrono::milliseconds limit) {
  std::vector<std::uint8_t> out;
  const auto end = Clock::now() + limit;
  while (out.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0)
      return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      continue;
    std::uint8_t buf[512];
    const ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (r > 0)
      out.insert(out.end(), buf, buf + r);
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  const bool shortRun = argc > 1 && std::string_view(argv[1]) == "--short";
  const std::size_t n = shortRun ? 8 : 40;      // frames in the recording
  const std::size_t asked = shortRun ? 12 : 50; // frames replayed, past the loop's start
  TTempDir dir;
  const std::filesystem::path rec = dir.Path() / "bench.qrec";
  const std::vector<std::uint64_t> times = WriteRecording(rec, n);
  TSim sim({"--replay", rec.string(), "--any-speed"}, dir.Path());
  if (!sim.Ready()) {
    std::fprintf(stderr, "the simulator did not start: %s\n", sim.ReadyLine().c_str());
    return 1;
  }
  const int fd = ::open(sim.Device().c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  if (fd < 0 || ::tcgetattr(fd, &raw) != 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", sim.Device().c_str(), std::strerror(errno));
    return 1;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);

  std::vector<std::uint8_t> start{1, 6, 0, 7, 4, 0};
  AppendCrc16(start);
  std::vector<std::uint8_t> request{1, 100, 10, 0, 0, 0, 0};
  AppendCrc16(request);
  if (!WriteAll(fd, start) || ReadExactly(fd, start.size(), std::chrono::seconds(2)).empty()) {
    std::fprintf(stderr, "no answer to the oscilloscope command\n");
    return 1;
  }
  const std::uint64_t meanUs = (times.back() - times.front()) / (n - 1);
  std::vector<double> errors;
  int wrong = 0;
  Clock::time_point previous{};
  for (std::size_t i = 0; i < asked; ++i) {
    if (!WriteAll(fd, request))
      return 1;
    const std::vector<std::uint8_t> reply =
        ReadExactly(fd, 4 + OSC_REPLY_SIZE, std::chrono::seconds(3));
    const Clock::time_point at = Clock::now();
    if (reply.empty() || !HasValidCrc16(reply)) {
      std::fprintf(stderr, "frame %zu did not come whole\n", i);
      return 1;
    }
    const std::size_t k = i % n;
    const std::size_t mark =
        reply[2 + OSC_REPLY_TABLE_SIZE] | (reply[3 + OSC_REPLY_TABLE_SIZE] << 8);
    if (mark != k)
      ++wrong;
    if (i > 0) {
      const double recordedMs = (k > 0 ? times[k] - times[k - 1] : meanUs) / 1000.0;
      const double replayedMs = std::chrono::duration<double, std::milli>(at - previous).count();
      const double error = std::abs(replayedMs - recordedMs);
      if (std::getenv("QOR_BENCH_VERBOSE"))
        std::printf("frame %zu: recorded %.3f ms, replayed %.3f ms\n", k, recordedMs, replayedMs);
      errors.push_back(error);
    }
    previous = at;
  }
  ::close(fd);
  sim.Stop();
  // The median shows the replay itself; the mean and the largest also how busy the
  // machine was (a reply sent late makes the next interval short, never a drift).
  std::sort(errors.begin(), errors.end());
  double sum = 0;
  for (double e : errors)
    sum += e;
  std::printf("replay timing error per frame: median %.3f ms, mean %.3f ms, largest %.3f ms "
              "over %zu frames (recorded spacing 180 to 350 ms; %d out of order)\n",
              errors[errors.size() / 2], sum / static_cast<double>(errors.size()), errors.back(),
              errors.size(), wrong);
  return wrong == 0 ? 0 : 1;
}
