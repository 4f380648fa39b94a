// qorctl's standard output, checked: every write to it, the last flush and the close.
// A command learns why its output failed (a full disk, a closed pipe) and ends with that
// reason instead of losing data silently.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace qor::cli {

// A stream buffer that knows why a write through it failed.
class TOutputBuf : public std::streambuf {
public:
  // The first failure of a write or a flush; none while every write went through.
  virtual std::error_code WriteError() const = 0;
};

// Writes to a file descriptor (standard output) in blocks. After the first failure
// nothing more is written. When the descriptor is a regular file of its own (not
// shared with standard error) and was written at its end, a failure takes back what
// this run added, so that the file is left as it was rather than cut.
class TFdOutBuf final : public TOutputBuf {
public:
  explicit TFdOutBuf(int fd);
  ~TFdOutBuf() override;
  TFdOutBuf(const TFdOutBuf&) = delete;
  TFdOutBuf& operator=(const TFdOutBuf&) = delete;
  std::error_code WriteError() const override { return FError; }
  // Flushes and closes the descriptor; the close's own failure (a late write error of
  // some file systems) counts as a write error.
  std::error_code Close();

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

private:
  bool Flush();
  void Fail(int err);

  int FFd;
  char FBuf[8192];
  std::error_code FError;
  long long FStart = -1; // where this run's output began in a regular file; -1: not one
};

// Why the stream's output failed, after flushing it: the buffer's reason when it knows
// one, EIO for a stream that failed without saying why; none while it works.
std::error_code OutputError(std::ostream& os);

} // namespace qor::cli
