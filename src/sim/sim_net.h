// The simulator's network line: a TCP listener that a gateway's clients connect to,
// instead of the pseudo-terminal.
#pragma once

#include "sim_line.h"

#include <cstdint>
#include <string>

namespace qor::sim {

// Listens at addr (IPv4 or IPv6) on port (0: any free one); the descriptor (non-blocking)
// and the port it got, or -1 with error set.
int SimListen(const std::string& addr, std::uint16_t port, std::uint16_t& bound,
              TSimLineError& error);
// The port name a master opens for this listener: tcp://ADDR:PORT or rtu+tcp://ADDR:PORT.
std::string SimNetPortName(bool rtuOverTcp, const std::string& addr, std::uint16_t port);

} // namespace qor::sim
