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

// Writes the bytes to a fresh file beside the target (same folder, so the rename stays
// within one file system), flushes it to the disk, renames it over the target and
// flushes the folder. A symbolic link as target stays a link: the file it points to is
// replaced. On failure the target is untouched, the temporary file is removed and the
// operating system's error comes back; the caller words its own message.
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                const TAtomicWriteOptions& options = {});
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                const TAtomicWriteOptions& options = {});

} // namespace qor
