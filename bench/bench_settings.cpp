// The settings store is loaded once at start and saved once at close; these show what
// that costs with a full file (both tables, five profiles), and how much of it is
// the text itself.
#include "reg_file.h"
#include "util_settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder with a full settings file, removed with the object.
class TFullFile {
public:
  TFullFile() {
    std::string t = (fs::temp_directory_path() / "qor-bench-XXXXXX").string();
    if (!::mkdtemp(t.data()))
      std::abort();
    FDir = t;
    qor::TUtilitySettingsModule m(File());
    m.LoadReg();
  }
  ~TFullFile() {
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }
  fs::path File() const { return FDir / "Utility.reg"; }
  std::string Text() const {
    // Sized read: GCC 12 at -O3 warns about istreambuf_iterator (null dereference).
    std::ifstream in(File(), std::ios::binary);
    std::string s(fs::file_size(File()), '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
  }

private:
  fs::path FDir;
};

void BM_SettingsLoadReg(benchmark::State& state) {
  TFullFile f;
  for (auto _ : state) {
    qor::TUtilitySettingsModule m(f.File());
    m.LoadReg();
    benchmark::DoNotOptimize(m.FOscStn);
  }
}
BENCHMARK(BM_SettingsLoadReg)->Unit(benchmark::kMicrosecond);

// Reads the file again, writes a temporary file, fsyncs it and renames it over.
void BM_SettingsSaveReg(benchmark::State& state) {
  TFullFile f;
  qor::TUtilitySettingsModule m(f.File());
  m.LoadReg();
  for (auto _ : state) {
    ++m.FUtilStn.Gen.Left;
    m.SaveReg();
  }
}
BENCHMARK(BM_SettingsSaveReg)->Unit(benchmark::kMicrosecond);

void BM_SettingsParseText(benchmark::State& state) {
  TFullFile f;
  const std::string text = f.Text();
  for (auto _ : state) {
    std::optional<qor::TRegParseError> error;
    auto doc = qor::TRegDocument::Parse(text, error);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SettingsParseText)->Unit(benchmark::kMicrosecond);

void BM_SettingsFormatText(benchmark::State& state) {
  TFullFile f;
  std::optional<qor::TRegParseError> error;
  const auto doc = qor::TRegDocument::Parse(f.Text(), error);
  for (auto _ : state)
    benchmark::DoNotOptimize(doc.Format());
}
BENCHMARK(BM_SettingsFormatText)->Unit(benchmark::kMicrosecond);

} // namespace
