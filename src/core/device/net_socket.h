// The operating system's side of a TCP connection, as small as the network line needs:
// connect with a limit, send and receive without blocking, wait for input. BSD sockets
// on Linux (net_socket_posix.cpp), Winsock on Windows (net_socket_win32.cpp). Errors are
// errno values on both (ECONNREFUSED, ETIMEDOUT, ...); a host name that does not
// resolve is EADDRNOTAVAIL.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qor {

// A socket: a descriptor on Linux, a SOCKET on Windows; NetNoSocket when there is none.
using TNetSocket = std::intptr_t;
inline constexpr TNetSocket NetNoSocket = -1;

// Connects to host:port (a name or an address, IPv4 or IPv6) within the limit; the
// connected socket is non-blocking, without Nagle's delay. 0, or the errno.
int NetConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit,
               TNetSocket& out);
void NetClose(TNetSocket s);
// Sends what the socket takes now: the bytes sent (0 when it takes none now), or -1 with
// err set (EPIPE, ECONNRESET, ...).
std::ptrdiff_t NetSend(TNetSocket s, const std::uint8_t* data, std::size_t count, int& err);
// Receives what is queued: the bytes received, 0 when nothing is queued, or -1 with err
// set; the peer's orderly close is -1 with ECONNRESET.
std::ptrdiff_t NetReceive(TNetSocket s, std::uint8_t* data, std::size_t count, int& err);
// Waits until the socket can be read (input, or the peer's close or reset) or written;
// true when it can, false when the limit passed.
bool NetWaitReadable(TNetSocket s, std::chrono::milliseconds limit);
bool NetWaitWritable(TNetSocket s, std::chrono::milliseconds limit);

} // namespace qor
