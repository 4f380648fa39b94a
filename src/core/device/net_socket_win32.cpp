// TCP connections on Windows: Winsock, non-blocking sockets, WSAPoll for every wait;
// Winsock's errors become the errno values the Linux side reports.
#include "net_socket.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <winsock2.h>
#include <ws2tcpip.h>

#include "net_connect.h"

namespace qor {

namespace {

using TClock = std::chrono::steady_clock;

// Rounds up to whole milliseconds, so 0.3 ms left waits 1 ms instead of polling with 0 and
// returning at once. A deadline already past gives 0. A very long limit is clamped to INT_MAX
// because WSAPoll takes an int timeout.
int PollMillis(TClock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

// Only the listed Winsock codes keep a meaning. Reset, abort, network reset and shutdown all
// become ECONNRESET, and name-lookup failures become EADDRNOTAVAIL. Any other code becomes EIO.
int ErrnoOf(int wsa) {
  switch (wsa) {
  case WSAECONNREFUSED:
    return ECONNREFUSED;
  case WSAENETUNREACH:
    return ENETUNREACH;
  case WSAEHOSTUNREACH:
    return EHOSTUNREACH;
  case WSAECONNRESET:
  case WSAECONNABORTED:
  case WSAENETRESET:
  case WSAESHUTDOWN:
    return ECONNRESET;
  case WSAETIMEDOUT:
    return ETIMEDOUT;
  case WSAEWOULDBLOCK:
    return EAGAIN;
  case WSAEADDRNOTAVAIL:
  case WSAHOST_NOT_FOUND:
  case WSANO_DATA:
    return EADDRNOTAVAIL;
  default:
    return EIO;
  }
}

// WSAStartup runs once, on the first call, through a function-local static. Its result is cached,
// so a failed start is not retried and every later call reports the same failure.
bool Started() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// True when the socket is ready or the poll itself failed; false only when the limit ran out.
bool WaitFor(TNetSocket s, short events, std::chrono::milliseconds limit) {
  WSAPOLLFD p{static_cast<SOCKET>(s), events, 0};
  const int r = ::WSAPoll(&p, 1, PollMillis(limit));
  return r != 0; // an error: the next call on the socket says what is wrong
}

// This is the per-address step handed to ConnectFirstAddress. It returns 0 with `out` set, or an
// errno value. On every failure path the new socket is closed and `out` is left as it was.
int ConnectOne(const addrinfo& a, TClock::time_point end, TNetSocket& out) {
  const SOCKET s = ::socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET)
    return ErrnoOf(::WSAGetLastError());
  // Non-blocking before connect, so connect returns WSAEWOULDBLOCK at once and the wait below is
  // bounded by `end`.
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  if (::connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0) {
    const int e = ::WSAGetLastError();
    if (e != WSAEWOULDBLOCK) {
      ::closesocket(s);
      return ErrnoOf(e);
    }
    // A refused connection shows as an error event, not as writable.
    WSAPOLLFD p{s, POLLOUT, 0};
    // The wait is the time left until the shared deadline, so a later address only gets what
    // earlier attempts left over.
    const int r = ::WSAPoll(&p, 1, PollMillis(end - TClock::now()));
    if (r == 0) {
      ::closesocket(s);
      return ETIMEDOUT;
    }
    // SO_ERROR holds the outcome of the pending connect. An error or hang-up event with no stored
    // code is reported as ECONNREFUSED.
    int err = 0;
    int len = sizeof err;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    if (err != 0 || (p.revents & (POLLERR | POLLHUP)) != 0) {
      ::closesocket(s);
      return err != 0 ? ErrnoOf(err) : ECONNREFUSED;
    }
  }
  // TCP_NODELAY turns off Nagle's algorithm, so small writes go out without waiting to be merged.
  const BOOL one = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  out = static_cast<TNetSocket>(s);
  return 0;
}

} // namespace

int NetConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit,
               TNetSocket& out) {
  // Reset first, so the caller sees NetNoSocket after any failure, including a failed Winsock
  // start.
  out = NetNoSocket;
  if (!Started())
    return EIO;
  return ConnectFirstAddress(host, port, TClock::now() + limit, out, ConnectOne);
}

void NetClose(TNetSocket s) {
  if (s != NetNoSocket)
    ::closesocket(static_cast<SOCKET>(s));
}

// `count` is capped at INT_MAX for send's int length, so a caller must handle a partial count. 0
// means the send would block, not that the peer closed; -1 comes with `err` set.
std::ptrdiff_t NetSend(TNetSocket s, const std::uint8_t* data, std::size_t count, int& err) {
  const int n = ::send(static_cast<SOCKET>(s), reinterpret_cast<const char*>(data),
                       static_cast<int>(std::min<std::size_t>(count, INT_MAX)), 0);
  if (n >= 0)
    return n;
  const int e = ::WSAGetLastError();
  if (e == WSAEWOULDBLOCK)
    return 0;
  err = ErrnoOf(e);
  return -1;
}

std::ptrdiff_t NetReceive(TNetSocket s, std::uint8_t* data, std::size_t count, int& err) {
  const int n = ::recv(static_cast<SOCKET>(s), reinterpret_cast<char*>(data),
                       static_cast<int>(std::min<std::size_t>(count, INT_MAX)), 0);
  if (n > 0)
    return n;
  // recv returning 0 means the peer closed. That is reported as -1 with ECONNRESET, so a return of
  // 0 keeps meaning "nothing to read now".
  if (n == 0) {
    err = ECONNRESET;
    return -1;
  }
  const int e = ::WSAGetLastError();
  if (e == WSAEWOULDBLOCK)
    return 0;
  err = ErrnoOf(e);
  return -1;
}

bool NetWaitReadable(TNetSocket s, std::chrono::milliseconds limit) {
  return WaitFor(s, POLLRDNORM, limit);
}

bool NetWaitWritable(TNetSocket s, std::chrono::milliseconds limit) {
  return WaitFor(s, POLLWRNORM, limit);
}

} // namespace qor
