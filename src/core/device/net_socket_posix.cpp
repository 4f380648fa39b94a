// TCP connections on Linux: BSD sockets, non-blocking, poll() for every wait.
#include "net_socket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net_connect.h"

namespace qor {

namespace {

using TClock = std::chrono::steady_clock;

// Rounding up turns 0.3 ms left into 1 ms rather than 0, which would make poll return at once and
// end the wait early. The clamp keeps the value in poll's int, where a negative value would mean
// waiting forever.
int PollMillis(TClock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

// On EINTR, poll is restarted with only the time left until end, so a signal neither stretches nor
// cuts the wait.
bool WaitFor(TNetSocket s, short events, std::chrono::milliseconds limit) {
  const TClock::time_point end = TClock::now() + limit;
  pollfd p{static_cast<int>(s), events, 0};
  for (;;) {
    const int r = ::poll(&p, 1, PollMillis(end - TClock::now()));
    if (r >= 0)
      return r > 0;
    if (errno != EINTR)
      return true; // the next call on the socket says what is wrong
  }
}

// One address: 0 when connected, else the errno.
int ConnectOne(const addrinfo& a, TClock::time_point end, TNetSocket& out) {
  // Non-blocking, so connect returns EINPROGRESS and the wait can be bounded by end; CLOEXEC keeps
  // the socket out of child processes.
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0)
    return errno;
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      const int err = errno;
      ::close(fd);
      return err;
    }
    // Writability after a non-blocking connect means the attempt finished, either way, and
    // SO_ERROR tells which. ETIMEDOUT also stops ConnectFirstAddress from trying further
    // addresses.
    if (!WaitFor(fd, POLLOUT, std::chrono::milliseconds(PollMillis(end - TClock::now())))) {
      ::close(fd);
      return ETIMEDOUT;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
      err = errno;
    if (err != 0) {
      ::close(fd);
      return err;
    }
  }
  // TCP_NODELAY sends short frames at once instead of holding them back; its result is not
  // checked.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  out = fd;
  return 0;
}

} // namespace

// One deadline covers resolution of the name and every address tried.
int NetConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit,
               TNetSocket& out) {
  return ConnectFirstAddress(host, port, TClock::now() + limit, out, ConnectOne);
}

void NetClose(TNetSocket s) {
  if (s != NetNoSocket)
    ::close(static_cast<int>(s));
}

std::ptrdiff_t NetSend(TNetSocket s, const std::uint8_t* data, std::size_t count, int& err) {
  for (;;) {
    // MSG_NOSIGNAL makes a vanished peer give EPIPE instead of raising SIGPIPE; EAGAIN becomes 0,
    // so SendAll waits for the socket to become writable.
    const ssize_t n = ::send(static_cast<int>(s), data, count, MSG_NOSIGNAL);
    if (n >= 0)
      return n;
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    err = errno;
    return -1;
  }
}

std::ptrdiff_t NetReceive(TNetSocket s, std::uint8_t* data, std::size_t count, int& err) {
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(s), data, count, 0);
    if (n > 0)
      return n;
    // recv's 0 is the peer's orderly close. It becomes ECONNRESET so that Pump drops it like a
    // reset and 0 can keep meaning "nothing queued".
    if (n == 0) {
      err = ECONNRESET;
      return -1;
    }
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    err = errno;
    return -1;
  }
}

// A poll error counts as readable as well, so the next receive reports it.
bool NetWaitReadable(TNetSocket s, std::chrono::milliseconds limit) {
  return WaitFor(s, POLLIN, limit);
}

bool NetWaitWritable(TNetSocket s, std::chrono::milliseconds limit) {
  return WaitFor(s, POLLOUT, limit);
}

} // namespace qor
