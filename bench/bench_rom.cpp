// The configuration image: what a file load, a dump and a conversion cost. Every
// window owns a module, so building one (both layouts) is measured too.
#include "ROM.h"
#include "qorctl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

// A data file in a scratch folder for the length of one benchmark.
class TBenchFile {
public:
  explicit TBenchFile(const qor::TROMVer& ver) {
    std::string templ = (std::filesystem::temp_directory_path() / "qor_bench_XXXXXX").string();
    if (!::mkdtemp(templ.data()))
      std::abort();
    FDir = templ;
    FPath = (FDir / "bench.data").string();
    qor::T_ROM_Module m;
    m.RM_Load_To_ROMMem(Image(ver));
    m.RM_Save_ROM_To_File(FPath);
  }
  ~TBenchFile() { std::filesystem::remove_all(FDir); }
  const std::string& Path() const { return FPath; }

  static std::array<std::uint8_t, qor::ROM_MEM_SIZE> Image(const qor::TROMVer& ver) {
    qor::T_ROM_Module m;
    std::array<std::uint8_t, qor::ROM_MEM_SIZE> img{};
    qor::ROMFillDefaults(*m.RM_Layout(ver.FullVer), img);
    qor::RM_Set_Header(img, ver);
    return img;
  }

private:
  std::filesystem::path FDir;
  std::string FPath;
};

void BM_RomModuleCreate(benchmark::State& state) {
  for (auto _ : state) {
    qor::T_ROM_Module m;
    benchmark::DoNotOptimize(m.ActVer());
  }
}
BENCHMARK(BM_RomModuleCreate)->Unit(benchmark::kMicrosecond);

// Reading the file and checking its length, checksum, identification and version.
void BM_RomLoadValidate(benchmark::State& state) {
  const TBenchFile file(qor::ROM_VER_0210);
  qor::T_ROM_Module m;
  for (auto _ : state)
    benchmark::DoNotOptimize(m.RM_Load_ROM_From_File(file.Path()));
}
BENCHMARK(BM_RomLoadValidate)->Unit(benchmark::kMicrosecond);

// `qorctl dump FILE` as a whole: a module, the load with its checks, and the text of
// every one of the 392 parameters, each read by name.
void BM_RomLoadValidateDump(benchmark::State& state) {
  const TBenchFile file(qor::ROM_VER_0210);
  const std::vector<std::string> args{"dump", file.Path()};
  for (auto _ : state) {
    std::ostringstream out, err;
    benchmark::DoNotOptimize(qor::cli::QorCtlRun(args, out, err));
  }
}
BENCHMARK(BM_RomLoadValidateDump)->Unit(benchmark::kMicrosecond);

// One conversion of a 2.04 image to 2.10 (392 parameters matched by name).
void BM_RomConvert(benchmark::State& state) {
  const auto img = TBenchFile::Image(qor::ROM_VER_0204);
  qor::T_ROM_Module m;
  for (auto _ : state) {
    m.RM_Load_To_ROMMem(img);
    benchmark::DoNotOptimize(m.RM_Convert());
  }
}
BENCHMARK(BM_RomConvert)->Unit(benchmark::kMicrosecond);

// Saving with a fresh checksum: temporary file, fsync, rename.
void BM_RomSave(benchmark::State& state) {
  const TBenchFile file(qor::ROM_VER_0210);
  qor::T_ROM_Module m;
  m.RM_Load_ROM_From_File(file.Path());
  for (auto _ : state)
    benchmark::DoNotOptimize(m.RM_Save_ROM_To_File(file.Path()));
}
BENCHMARK(BM_RomSave)->Unit(benchmark::kMicrosecond);

} // namespace
