#include "atomic_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TTempDir;
using test::WriteText;

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicFile, NewFileReplacedFileAndNoTemporaryLeft) {
  TTempDir dir;
  const fs::path file = dir.Path() / "a.data";
  ASSERT_FALSE(WriteFileAtomic(file, "first"));
  EXPECT_EQ(ReadText(file), "first");
  ASSERT_FALSE(WriteFileAtomic(file, "second, longer"));
  EXPECT_EQ(ReadText(file), "second, longer");
  ASSERT_FALSE(WriteFileAtomic(file, ""));
  EXPECT_EQ(ReadText(file), "");
  EXPECT_EQ(test::FilesIn(dir.Path()).size(), 1u);
}

TEST(AtomicFile, AFileWrittenInPartsAppearsOnlyAtCommit) {
  TTempDir dir;
  const fs::path file = dir.Path() / "frames.csv";
  WriteText(file, "old");
  {
    TAtomicFileWriter w(file);
    ASSERT_FALSE(w.Write("a,b\n"));
    ASSERT_FALSE(w.Write("1,2\n"));
    EXPECT_EQ(ReadText(file), "old");
    ASSERT_FALSE(w.Commit());
  }
  EXPECT_EQ(ReadText(file), "a,b\n1,2\n");
  {
    // Left without Commit: the target stays and the parts are gone.
    TAtomicFileWriter w(file);
    ASSERT_FALSE(w.Write("half"));
  }
  EXPECT_EQ(ReadText(file), "a,b\n1,2\n");
  EXPECT_EQ(test::FilesIn(dir.Path()).size(), 1u);
  TAtomicFileWriter missing(dir.Path() / "no/such/folder/x.csv");
  EXPECT_TRUE(missing.Error());
  EXPECT_TRUE(missing.Write("x"));
  EXPECT_TRUE(missing.Commit());
  // A folder in the target's place fails before the first part, not at Commit.
  fs::create_directory(dir.Path() / "isdir");
  TAtomicFileWriter folder(dir.Path() / "isdir");
  EXPECT_EQ(folder.Error(), std::errc::is_a_directory);
  // The folder deleted while the parts go in: the next part says so.
  fs::create_directory(dir.Path() / "gone");
  TAtomicFileWriter gone(dir.Path() / "gone" / "x.csv");
  ASSERT_FALSE(gone.Write("a"));
  fs::remove_all(dir.Path() / "gone");
  EXPECT_EQ(gone.Write("b"), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(gone.Commit());
}

TEST(AtomicFile, PermissionsKeptAndNewFileModeApplied) {
  TTempDir dir;
  const fs::path kept = dir.Path() / "kept";
  WriteText(kept, "old");
  ::chmod(kept.c_str(), 0640);
  ASSERT_FALSE(WriteFileAtomic(kept, "new"));
  EXPECT_EQ(ModeOf(kept), 0640u);

  // The owner and group stay too (root can give them; others keep their own group).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(kept.c_str(), 1234, 5678), 0);
    ASSERT_FALSE(WriteFileAtomic(kept, "again"));
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(ModeOf(kept), 0640u);
  }

  const fs::path own = dir.Path() / "own";
  ASSERT_FALSE(
      WriteFileAtomic(own, "x", {.NewFileMode = fs::perms::owner_read | fs::perms::owner_write}));
  EXPECT_EQ(ModeOf(own), 0600u);
}

TEST(AtomicFile, LinkStaysAndItsTargetIsReplaced) {
  TTempDir dir;
  fs::create_directory(dir.Path() / "real");
  const fs::path target = dir.Path() / "real" / "settings.reg";
  WriteText(target, "old");
  const fs::path link = dir.Path() / "link.reg";
  fs::create_symlink(target, link);
  ASSERT_FALSE(WriteFileAtomic(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(test::FilesIn(dir.Path() / "real").size(), 1u);
}

TEST(AtomicFile, FailureReturnsTheErrorAndLeavesTheTarget) {
  TTempDir dir;
  // No such folder.
  std::error_code ec = WriteFileAtomic(dir.Path() / "none" / "f", "x");
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_EQ(WriteFileAtomic("", "x"), std::errc::no_such_file_or_directory);

  // A folder that cannot be written keeps the old file (root may write anyway).
  if (::geteuid() != 0) {
    const fs::path file = dir.Path() / "ro" / "f";
    fs::create_directory(dir.Path() / "ro");
    WriteText(file, "old");
    ::chmod((dir.Path() / "ro").c_str(), 0500);
    ec = WriteFileAtomic(file, "new");
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_EQ(ReadText(file), "old");
    ::chmod((dir.Path() / "ro").c_str(), 0700);
  }

  // A folder in the target's place is not replaced.
  fs::create_directory(dir.Path() / "isdir");
  EXPECT_TRUE(WriteFileAtomic(dir.Path() / "isdir", "x"));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "isdir"));

  // The same failures are found by the check before anything is written (a command
  // checks its outputs before it touches a sensor); what can be written passes.
  EXPECT_EQ(CheckOutputTarget(dir.Path() / "none" / "f"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(CheckOutputTarget(dir.Path() / "isdir"), std::errc::is_a_directory);
  EXPECT_EQ(CheckOutputTarget(""), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(CheckOutputTarget(dir.Path() / "new"));
  EXPECT_FALSE(CheckOutputTarget("/dev/null"));
  EXPECT_FALSE(fs::exists(dir.Path() / "new"));
}

// Everything a descriptor gives until its writer closes it.
std::string Drain(int fd) {
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  return got;
}

// Every kind of target the programs' output options meet. A file (or a link to one) is
// replaced atomically; the others cannot be replaced and are written directly: each
// keeps its kind, gets the bytes, and nothing appears beside it in the folder.
TEST(AtomicFile, EachKindOfTargetIsReplacedOrWrittenDirectly) {
  struct TTarget {
    fs::path Path;                    // what the writer is given
    std::function<std::string()> Got; // what arrived (after the writer closed)
    std::function<bool()> KindKept;
    std::function<void()> Done = [] {};
  };
  struct TCase {
    const char* Name;
    bool Direct;
    std::function<std::optional<TTarget>(const fs::path& dir)> Make; // nullopt: skipped
  };
  auto isKind = [](fs::path p, mode_t kind) {
    return [p, kind] {
      struct stat st {};
      return ::lstat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
    };
  };
  // A descriptor's read end fed by the writer through a pipe or a socket pair.
  struct TPair {
    int R = -1, W = -1;
  };
  auto pipeTarget = [&](const fs::path& dir, bool socket, bool viaLink) -> TTarget {
    int fds[2];
    const int rc = socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : ::pipe(fds);
    EXPECT_EQ(rc, 0);
    const TPair p{fds[0], fds[1]};
    const fs::path named = "/proc/self/fd/" + std::to_string(p.W);
    fs::path path = named;
    if (viaLink) {
      path = dir / "out";
      fs::create_symlink(named, path);
    }
    auto got = std::make_shared<std::string>();
    auto reader = std::make_shared<std::thread>([p, got] { *got = Drain(p.R); });
    return {path,
            [p, got, reader] {
              ::close(p.W);
              reader->join();
              ::close(p.R);
              return *got;
            },
            viaLink ? isKind(path, S_IFLNK) : std::function<bool()>([] { return true; })};
  };
  const TCase cases[] = {
      {"new file", false,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         const fs::path f = dir / "out";
         return TTarget{f, [f] { return ReadText(f); }, isKind(f, S_IFREG)};
       }},
      {"link to a file", false,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         WriteText(dir / "real", "old");
         fs::create_symlink(dir / "real", dir / "out");
         return TTarget{dir / "out", [dir] { return ReadText(dir / "real"); },
                        isKind(dir / "out", S_IFLNK)};
       }},
      {"dangling link (written through, as cp does)", false,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         fs::create_directory(dir / "sub");
         fs::create_symlink("sub/real", dir / "out");
         return TTarget{dir / "out", [dir] { return ReadText(dir / "sub" / "real"); },
                        isKind(dir / "out", S_IFLNK)};
       }},
      {"Unix socket", true,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         const fs::path f = dir / "out";
         const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", f.c_str());
         EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         EXPECT_EQ(::listen(s, 1), 0);
         auto got = std::make_shared<std::string>();
         auto reader = std::make_shared<std::thread>([s, got] {
           const int c = ::accept(s, nullptr, nullptr);
           *got = Drain(c);
           ::close(c);
           ::close(s);
         });
         return TTarget{f,
                        [got, reader] {
                          reader->join();
                          return *got;
                        },
                        isKind(f, S_IFSOCK)};
       }},
      {"named pipe", true,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         const fs::path f = dir / "out";
         EXPECT_EQ(::mkfifo(f.c_str(), 0600), 0);
         auto got = std::make_shared<std::string>();
         auto reader = std::make_shared<std::thread>([f, got] {
           const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
           *got = Drain(fd);
           ::close(fd);
         });
         return TTarget{f,
                        [got, reader] {
                          reader->join();
                          return *got;
                        },
                        isKind(f, S_IFIFO)};
       }},
      {"character device", true,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         // A node of the null device: making one needs root (or a capability).
         const fs::path f = dir / "out";
         if (::mknod(f.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
           return std::nullopt;
         return TTarget{f, [] { return std::string("bytes"); }, isKind(f, S_IFCHR)};
       }},
      {"descriptor of a pipe", true,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         return pipeTarget(dir, false, false);
       }},
      {"link to a pipe's descriptor (as /dev/stdout is)", true,
       [&](const fs::path& dir) -> std::optional<TTarget> { return pipeTarget(dir, false, true); }},
      {"link to a socket's descriptor", true,
       [&](const fs::path& dir) -> std::optional<TTarget> { return pipeTarget(dir, true, true); }},
      {"- for standard output", true,
       [&](const fs::path& dir) -> std::optional<TTarget> {
         TTarget t = pipeTarget(dir, false, false);
         const int saved = ::dup(STDOUT_FILENO);
         const int w = std::stoi(t.Path.filename().string());
         ::dup2(w, STDOUT_FILENO);
         t.Path = "-";
         // Standard output back before the pipe's writer closes.
         t.Got = [saved, got = t.Got] {
           ::dup2(saved, STDOUT_FILENO);
           ::close(saved);
           return got();
         };
         return t;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    std::optional<TTarget> t = c.Make(dir.Path());
    if (!t) {
      std::cout << "[ SKIPPED  ] " << c.Name << ": mknod is not permitted here\n";
      continue;
    }
    const std::size_t before = test::FilesIn(dir.Path()).size();
    EXPECT_EQ(IsDirectTarget(t->Path), c.Direct);
    {
      TAtomicFileWriter w(t->Path);
      ASSERT_FALSE(w.Error()) << w.Error().message();
      EXPECT_EQ(w.Direct(), c.Direct);
      EXPECT_FALSE(w.Write("by"));
      EXPECT_FALSE(w.Write("tes"));
      EXPECT_FALSE(w.Commit());
    }
    EXPECT_EQ(t->Got(), "bytes");
    EXPECT_TRUE(t->KindKept());
    // Only a new file adds an entry to the folder; nothing is ever left beside a target.
    EXPECT_EQ(test::FilesIn(dir.Path()).size(), before == 0 && !c.Direct ? 1u : before);
  }
  // The whole-file form takes the same way.
  TTempDir dir;
  const fs::path fifo = dir.Path() / "p";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    got = Drain(fd);
    ::close(fd);
  });
  EXPECT_FALSE(WriteFileAtomic(fifo, "whole"));
  reader.join();
  EXPECT_EQ(got, "whole");
  EXPECT_EQ(test::FilesIn(dir.Path()).size(), 1u);
}

} // namespace
} // namespace qor
