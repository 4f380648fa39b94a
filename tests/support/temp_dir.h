// A temporary folder per test and an environment variable set for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::test {

// Owns a fresh, uniquely named folder under the system temporary directory and deletes it with all
// its contents when destroyed.
class TTempDir {
public:
  TTempDir() {
#ifdef _WIN32
    // No mkdtemp: a fresh name from a random number, created exclusively.
    static std::random_device random;
    // Up to 100 tries; create_directory returns false when the name already exists, so a folder
    // that is already there is never taken over.
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
      const auto p = std::filesystem::temp_directory_path() /
                     ("qor-test-" + std::to_string(random()) + "-" + std::to_string(attempt));
      if (std::filesystem::create_directory(p))
        FPath = p;
    }
    if (FPath.empty())
      throw std::runtime_error("no temporary folder");
#else
    // mkdtemp replaces the six trailing X characters in place, which is why the string's own
    // writable buffer is passed.
    std::string t = (std::filesystem::temp_directory_path() / "qor-test-XXXXXX").string();
    if (!::mkdtemp(t.data()))
      throw std::runtime_error("mkdtemp failed");
    FPath = t;
#endif
  }
  ~TTempDir() {
    std::error_code ec;
    // Owner permissions are added back first so remove_all can enter and delete folders a test
    // made read-only; failures are swallowed through ec.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const {
    return FPath;
  }

private:
  std::filesystem::path FPath;
};

// Sets the variable, or removes it when value is null, and on destruction restores the earlier
// value or removes the variable if there was none.
class TScopedEnv {
public:
  TScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name))
      FOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TScopedEnv() {
    if (FOld)
      setenv(FName.c_str(), FOld->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
#ifdef _WIN32
  static void setenv(const char* name, const char* value, int) {
    ::_putenv_s(name, value);
  }
  // _putenv_s with an empty value deletes the variable, which gives the unsetenv behaviour here.
  static void unsetenv(const char* name) {
    ::_putenv_s(name, "");
  }
#endif
  std::string FName;
  std::optional<std::string> FOld;
};

inline std::string ReadText(const std::filesystem::path& p) {
  // Sized read: GCC 12 at -O3 warns about istreambuf_iterator (null dereference).
  std::ifstream in(p, std::ios::binary);
  std::error_code ec;
  std::string s(static_cast<std::size_t>(std::filesystem::file_size(p, ec)), '\0');
  if (ec)
    return {};
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  // Shrinks the string to what was actually read, in case the file got shorter after its size was
  // taken.
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  // The paths come back in the order the directory iteration yields them, not sorted.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files.push_back(e.path());
  return files;
}

} // namespace qor::test
