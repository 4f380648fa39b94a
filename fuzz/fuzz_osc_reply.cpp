// Bytes from the line through the decoders of the register map: the oscilloscope
// reply's payload, the answers of the block reads and a configuration page. None may
// read past the input; a payload that decodes must encode back to the same bytes.
#include "device_regs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  const std::span<const std::uint8_t> in(data, size);

  auto frame = std::make_unique<TOscMeasData>();
  if (Osc_Reply_Decode(in, *frame) == br_Ok) {
    const auto back = Osc_Reply_Block(*frame);
    if (!std::equal(back.begin(), back.end(), in.begin()))
      __builtin_trap();
  }

  T_RAM ram;
  T_RAM_Ext ext;
  RAM_Control_Read(in, ram.Control);
  RAM_Data_Read(in, ram.Data);
  RAM_Ext_Read(in, ext);
  auto image = std::make_unique<std::array<std::uint8_t, ROM_MEM_SIZE>>();
  ROM_Page_Read(in, size > 0 ? data[size - 1] % 17 : 0, *image);
  return 0;
}
