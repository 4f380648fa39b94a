#include "atomic_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
}

TEST(AtomicFile, PermissionsKeptAndNewFileModeApplied) {
  TTempDir dir;
  const fs::path kept = dir.Path() / "kept";
  WriteText(kept, "old");
  ::chmod(kept.c_str(), 0640);
  ASSERT_FALSE(WriteFileAtomic(kept, "new"));
  EXPECT_EQ(ModeOf(kept), 0640u);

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
}

} // namespace
} // namespace qor
