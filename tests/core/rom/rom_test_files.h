// Images and files for the tests of the configuration image: a scratch folder that
// goes away with the test, and images built from a layout's defaults.
#pragma once

#include "ROM.h"
#include "temp_dir.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

using TImage = std::array<std::uint8_t, ROM_MEM_SIZE>;

// Every parameter at its default, with identification, version and checksum.
inline TImage DefaultImage(const TROMVer& ver) {
  T_ROM_Module m;
  TImage img{};
  ROMFillDefaults(*m.RM_Layout(ver.FullVer), img);
  RM_Set_Header(img, ver);
  return img;
}

// The shared temporary folder with named image files in it.
class TScratchDir {
public:
  std::filesystem::path Path(const std::string& name) const { return FDir.Path() / name; }
  const std::filesystem::path& Dir() const { return FDir.Path(); }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string Write(const std::string& name, const TImage& img) const {
    return Write(name, std::vector<std::uint8_t>(img.begin(), img.end()));
  }
  std::vector<std::uint8_t> Read(const std::string& name) const;
  // Names of the entries in the folder, for checks that nothing was left behind.
  std::vector<std::string> Entries() const;

private:
  TTempDir FDir;
};

} // namespace qor::test
