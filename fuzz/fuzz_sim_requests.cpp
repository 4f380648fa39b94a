// Bytes a master (or a noisy line) sends to the simulated sensor, in chunks and with
// pauses between them as the input describes: every answer must be one whole frame
// with a good CRC, from the simulator's address, for the request's function or its
// exception.
#include "ROM.h"
#include "frame_crc.h"
#include "sensor_sim.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  using namespace qor::sim;
  TSimConfig config;
  config.Password = "pw";
  config.Seed = 1;
  config.Clock = [] { return std::int64_t{1700000000}; };
  TSteadyTime now{};
  TSensorSim sim(config, nullptr, now);

  auto check = [](const std::vector<TSimExchange>& exchanges) {
    for (const TSimExchange& ex : exchanges) {
      if (ex.Reply.empty())
        continue;
      const std::span<const std::uint8_t> r(ex.Reply);
      // The request's function, or its exception form (also for a request whose
      // function code already has the high bit set: 0x89 is refused as 0x89).
      if (r.size() < 5 || r[0] != 1 || (r[1] != ex.Request[1] && r[1] != (ex.Request[1] | 0x80)))
        __builtin_trap();
      const std::uint16_t crc = Crc16Modbus(r.first(r.size() - 2));
      if (r[r.size() - 2] != (crc & 0xFF) || r[r.size() - 1] != (crc >> 8))
        __builtin_trap();
    }
  };

  // Each chunk: one control byte (length 1 to 32 in its low five bits, a pause of 0 to
  // 70 ms before it in its high three), then the bytes.
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t c = data[i++];
    const std::size_t len = std::min<std::size_t>(c % 32 + 1, size - i);
    now += std::chrono::milliseconds(10 * (c >> 5));
    check(sim.Idle(now));
    check(sim.Receive(std::span(data + i, len), now));
    i += len;
  }
  check(sim.Idle(now + std::chrono::seconds(4)));
  return 0;
}
