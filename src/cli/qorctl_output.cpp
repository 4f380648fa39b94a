/*
 * Buffers standard output in blocks, keeps the first write failure and, for a regular file written
 * at its end, cuts the file back to where this run began. Bytes gather in FBuf; overflow, xsputn
 * and sync all drain through Flush, which sends failures to Fail. OutputError flushes any stream
 * and reports its buffer's stored reason or EIO.
 */
#include "qorctl_output.h"

#include "file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace qor::cli {

TFdOutBuf::TFdOutBuf(int fd) : FFd(fd) {
  setp(FBuf, FBuf + sizeof FBuf);
#ifndef _WIN32
  struct stat out {
  }, err{};
  if (::fstat(fd, &out) != 0 || !S_ISREG(out.st_mode))
    return;
  // Standard error in the same file (2>&1): the messages are part of it; nothing is
  // taken back there.
  if (::fstat(STDERR_FILENO, &err) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino)
    return;
  const int flags = ::fcntl(fd, F_GETFL);
  // With O_APPEND writes land at the end, so the size is the start. Example: a 100-byte file at
  // offset 40 without append gives at=40, below 100, so FStart stays -1 and nothing is cut.
  const off_t at = (flags >= 0 && (flags & O_APPEND)) ? out.st_size : ::lseek(fd, 0, SEEK_CUR);
  // Only output added at the end can be taken back without losing what was there.
  if (at >= 0 && at >= out.st_size)
    FStart = static_cast<long long>(at);
#endif
}

TFdOutBuf::~TFdOutBuf() {
  Flush();
}

void TFdOutBuf::Fail(int err) {
  if (FError)
    return;
  // Only the first failure is kept; errno 0 becomes EIO so a failure never reads as success.
  FError = std::error_code(err != 0 ? err : EIO, std::generic_category());
#ifndef _WIN32
  if (FStart >= 0 && ::ftruncate(FFd, static_cast<off_t>(FStart)) == 0)
    (void)::lseek(FFd, static_cast<off_t>(FStart), SEEK_SET);
#endif
}

bool TFdOutBuf::Flush() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  // The buffer is reset before the error check, so once a write has failed, pending bytes are
  // dropped.
  setp(FBuf, FBuf + sizeof FBuf);
  if (FError)
    return false;
  if (n != 0 && !WriteAll(FFd, std::string_view(FBuf, n)))
    Fail(errno);
  return !FError;
}

TFdOutBuf::int_type TFdOutBuf::overflow(int_type c) {
  if (!Flush())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // not_eof keeps a flush-only call (c is eof) from looking like a failure.
  return traits_type::not_eof(c);
}

std::streamsize TFdOutBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (FError)
      return done;
    const std::streamsize room = epptr() - pptr();
    if (room == 0) {
      if (!Flush())
        return done;
      continue;
    }
    const std::streamsize k = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(k));
    pbump(static_cast<int>(k));
    done += k;
  }
  return done;
}

int TFdOutBuf::sync() {
  return Flush() ? 0 : -1;
}

std::error_code TFdOutBuf::Close() {
  Flush();
  if (FFd >= 0) {
    const int fd = FFd;
    // With FFd at -1, a later Close skips the close.
    FFd = -1;
    if (::close(fd) != 0 && errno != EBADF && !FError)
      Fail(errno);
  }
  return FError;
}

std::error_code OutputError(std::ostream& os) {
  os.flush();
  // Only TOutputBuf buffers know a reason; other streams fall back on their fail state.
  if (const auto* b = dynamic_cast<const TOutputBuf*>(os.rdbuf()))
    if (const std::error_code ec = b->WriteError())
      return ec;
  if (!os)
    return std::make_error_code(std::errc::io_error);
  return {};
}

} // namespace qor::cli
