// libmodbus, code nobody here wrote, as the peer of our master: an RTU slave on one
// side of a pseudo-terminal, and the frames a libmodbus master puts on the line.
#pragma once

#include <modbus.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qor::test {

class TLibmodbusSlave {
public:
  enum class TMode { Reply, Silent, Corrupt };

  // fd: the slave's side of the line, which stays the caller's.
  TLibmodbusSlave(int fd, int slaveId, int registers = 512) : FFd(fd) {
    FCtx = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    FMap = modbus_mapping_new(0, 0, registers, 0);
    if (!FCtx || !FMap || ::socketpair(AF_UNIX, SOCK_STREAM, 0, FTap) != 0)
      throw std::runtime_error("libmodbus slave setup failed");
    ::fcntl(FTap[1], F_SETFL, O_NONBLOCK);
    modbus_set_slave(FCtx, slaveId);
    modbus_set_socket(FCtx, FFd);
    // Short, so that the thread sees the stop request soon.
    modbus_set_indication_timeout(FCtx, 0, 20000);
    modbus_flush(FCtx);
    FThread = std::thread([this] { Run(); });
  }
  ~TLibmodbusSlave() {
    FStop.store(true);
    FThread.join();
    modbus_set_socket(FCtx, -1); // the descriptor is not ours to close
    modbus_mapping_free(FMap);
    modbus_free(FCtx);
    ::close(FTap[0]);
    ::close(FTap[1]);
  }
  TLibmodbusSlave(const TLibmodbusSlave&) = delete;
  TLibmodbusSlave& operator=(const TLibmodbusSlave&) = delete;

  // Corrupt: the next `count` replies (every one when negative) leave with their last
  // byte flipped; then the slave replies normally again.
  void SetMode(TMode mode, int count = -1) {
    std::lock_guard lock(FLock);
    FMode = mode;
    FCount = count;
  }
  std::uint16_t Register(int i) {
    std::lock_guard lock(FLock);
    return FMap->tab_registers[i];
  }
  void SetRegister(int i, std::uint16_t v) {
    std::lock_guard lock(FLock);
    FMap->tab_registers[i] = v;
  }
  // Every request received for this slave, CRC included.
  std::vector<std::vector<std::uint8_t>> Requests() {
    std::lock_guard lock(FLock);
    return FRequests;
  }
  std::size_t RequestCount() {
    std::lock_guard lock(FLock);
    return FRequests.size();
  }

private:
  void Run() {
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!FStop.load()) {
      const int rc = modbus_receive(FCtx, query);
      if (rc <= 0)
        continue; // time-out, another slave's request, or a damaged one
      std::lock_guard lock(FLock);
      FRequests.emplace_back(query, query + rc);
      if (FMode == TMode::Silent)
        continue;
      if (FMode == TMode::Reply) {
        modbus_reply(FCtx, query, rc, FMap);
        continue;
      }
      // Let libmodbus write its reply into the tap, damage it, put it on the line.
      modbus_set_socket(FCtx, FTap[0]);
      modbus_reply(FCtx, query, rc, FMap);
      modbus_set_socket(FCtx, FFd);
      std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
      const ssize_t n = ::read(FTap[1], reply, sizeof reply);
      if (n > 0) {
        reply[n - 1] ^= 0xFF;
        if (::write(FFd, reply, static_cast<std::size_t>(n)) != n)
          continue;
      }
      if (FCount > 0 && --FCount == 0)
        FMode = TMode::Reply;
    }
  }

  int FFd;
  int FTap[2] = {-1, -1};
  modbus_t* FCtx = nullptr;
  modbus_mapping_t* FMap = nullptr;
  std::mutex FLock;
  TMode FMode = TMode::Reply;
  int FCount = -1;
  std::vector<std::vector<std::uint8_t>> FRequests;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// The frame that a libmodbus master writes for one request: request(ctx) runs the
// request on a context whose line is a socket nobody answers.
template <class F> std::vector<std::uint8_t> LibmodbusMasterFrame(int slaveId, F&& request) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
    throw std::runtime_error("socketpair failed");
  modbus_t* ctx = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
  modbus_set_slave(ctx, slaveId);
  modbus_set_socket(ctx, sv[0]);
  modbus_set_response_timeout(ctx, 0, 1000);
  request(ctx); // fails for want of a reply
  ::fcntl(sv[1], F_SETFL, O_NONBLOCK);
  std::uint8_t buf[MODBUS_RTU_MAX_ADU_LENGTH];
  const ssize_t n = ::read(sv[1], buf, sizeof buf);
  modbus_set_socket(ctx, -1);
  modbus_free(ctx);
  ::close(sv[0]);
  ::close(sv[1]);
  return n > 0 ? std::vector<std::uint8_t>(buf, buf + n) : std::vector<std::uint8_t>{};
}

} // namespace qor::test
