/*
 * Opens the simulator's network line as a listening TCP socket and names it for a master.
 * SimListen resolves addr and port numerically, makes a non-blocking, close-on-exec stream socket
 * for the first resolved address, binds and listens, then asks the kernel which port it really
 * got. Any failure yields -1 and a SIM_ERR_NET error whose place is "addr:port" as given.
 * SimNetPortName hands the listener's kind, address and port to NetPortNameText.
 */
#include "sim_net.h"

#include "net_port.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace qor::sim {

int SimListen(const std::string& addr, std::uint16_t port, std::uint16_t& bound,
              TSimLineError& error) {
  const std::string where = addr + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  // Only the first entry of the resolved list is used; any further addresses a name resolves to
  // are never tried.
  if (const int r = ::getaddrinfo(addr.c_str(), std::to_string(port).c_str(), &hints, &list);
      r != 0 || !list) {
    error = {"SIM_ERR_NET", where, ::gai_strerror(r)};
    return -1;
  }
  int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // errno is read at once, because the later close and freeaddrinfo calls may overwrite it before
  // the message is built.
  int err = fd < 0 ? errno : 0;
  if (fd >= 0) {
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, list->ai_addr, list->ai_addrlen) != 0 || ::listen(fd, 8) != 0) {
      err = errno;
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(list);
  if (fd < 0) {
    error = {"SIM_ERR_NET", where, std::error_code(err, std::generic_category()).message()};
    return -1;
  }
  sockaddr_storage got{};
  socklen_t len = sizeof got;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&got), &len);
  // With port 0 the kernel picks a free port, so the real one comes from getsockname; the family
  // decides which sockaddr layout holds it.
  bound = got.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&got)->sin6_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in*>(&got)->sin_port);
  return fd;
}

std::string SimNetPortName(bool rtuOverTcp, const std::string& addr, std::uint16_t port) {
  return NetPortNameText({rtuOverTcp ? TNetKind::RtuOverTcp : TNetKind::ModbusTcp, addr, port});
}

} // namespace qor::sim
