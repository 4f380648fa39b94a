// The part of connecting that both platforms share: the host's addresses tried in turn
// within one limit. Included by net_socket_posix.cpp and net_socket_win32.cpp after
// their system headers (addrinfo, getaddrinfo).
#pragma once

#include <cerrno>
#include <chrono>
#include <string>

namespace qor {

// connectOne(address, deadline, out): 0, or the errno of that address. The first that
// connects wins; a time-out ends the attempt, as the limit is spent.
template <typename TConnectOne>
int ConnectFirstAddress(const std::string& host, std::uint16_t port,
                        std::chrono::steady_clock::time_point deadline, TNetSocket& out,
                        TConnectOne connectOne) {
  out = NetNoSocket;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
    return EADDRNOTAVAIL;
  int err = EADDRNOTAVAIL;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    err = connectOne(*a, deadline, out);
    if (err == 0 || err == ETIMEDOUT)
      break;
  }
  ::freeaddrinfo(list);
  return err;
}

} // namespace qor
