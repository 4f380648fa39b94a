// Replacing a file so that a crash, a full disk or a pulled plug leaves either the old
// file or the complete new one, never a mixture.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace qor {

struct TAtomicWriteOptions {
  // Permissions of a file that does not exist yet (the umask applies); a replaced
  // file keeps its own.
  std::filesystem::perms NewFileMode = std::filesystem::perms(0666);
};

// A file written in parts that appears under its name only once it is complete: the
// parts go to a fresh file beside the target (same folder, so the rename stays within
// one file system); Commit flushes it to the disk, renames it over the target and
// flushes the folder. A symbolic link as target stays a link: the file it points to is
// replaced; a dangling link gets the file it names, as cp writes through it. Until
// Commit a reader sees the old file or none; a writer destroyed
// without Commit removes its temporary file. Every call returns the operating system's
// error; after one failure the writer only reports it again. A folder as target fails
// at once (EISDIR), and a write finds that its temporary file was removed under it (its
// folder deleted: ENOENT) rather than Commit.
//
// A target that is not a file cannot be replaced and is written directly, never
// renamed over, with nothing created beside it: a device node, a named pipe, a socket,
// an open descriptor named through /dev/fd, /proc/self/fd or /dev/stdout (a link to one
// counts as the link's end), and "-", which stands for standard output. A Unix socket
// is connected to and written as a stream. There the bytes
// go out as they are written; Commit and Abandon only close the descriptor.
class TAtomicFileWriter {
public:
  explicit TAtomicFileWriter(const std::filesystem::path& path,
                             const TAtomicWriteOptions& options = {});
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // The failure so far (creating the temporary file, a write), if any.
  std::error_code Error() const { return FError; }
  std::error_code Write(std::span<const std::byte> bytes);
  std::error_code Write(std::string_view bytes);
  // Makes the file appear under its name; the temporary file is gone either way.
  std::error_code Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();
  // Written directly (a device, a pipe, standard output): no temporary file.
  bool Direct() const { return FDirect; }

private:
  std::filesystem::path FTarget, FDir, FTemp;
  int FFd = -1;
  bool FDirect = false;
  std::error_code FError;
};

// Whether a target is written directly (see TAtomicFileWriter) rather than replaced.
bool IsDirectTarget(const std::filesystem::path& path);

// Whether a target can be written, checked without writing it or opening it (a named
// pipe would wait for its reader): a direct target must be writable; a file to
// replace needs a folder that exists and can be written, and no folder in its place.
// The operating system's error, none when it can be tried.
std::error_code CheckOutputTarget(const std::filesystem::path& path);

// Writes the bytes to a fresh file beside the target (same folder, so the rename stays
// within one file system), flushes it to the disk, renames it over the target and
// flushes the folder. A symbolic link as target stays a link: the file it points to is
// replaced; a replaced file keeps its owner, group and mode. A device, a pipe, a socket
// or standard output is written directly (see
// TAtomicFileWriter). On failure the target is untouched, the temporary file is removed and the
// operating system's error comes back; the caller words its own message.
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                const TAtomicWriteOptions& options = {});
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                const TAtomicWriteOptions& options = {});

} // namespace qor
