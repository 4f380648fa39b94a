/*
 * Gives the tests a scratch folder to work in: Write puts raw bytes into a named file there and
 * returns its full path for the module to open, Read gets a file's bytes back for comparison, and
 * Entries lists what the folder holds.
 */
#include "rom_test_files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qor::test {

std::string TScratchDir::Write(const std::string& name,
                               const std::vector<std::uint8_t>& bytes) const {
  const std::filesystem::path p = Path(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a file that could not be opened or fully written raises
  // runtime_error instead of handing back a path to a short file.
  if (!out)
    throw std::runtime_error("cannot write " + p.string());
  return p.string();
}

std::vector<std::uint8_t> TScratchDir::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + Path(name).string());
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

std::vector<std::string> TScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(FDir.Path()))
    names.push_back(e.path().filename().string());
  // Sorted, so comparisons with an expected list do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace qor::test
