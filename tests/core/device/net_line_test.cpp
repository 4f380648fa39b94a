// Our master over the network line, with real sockets on the loopback and real threads:
// a scripted gateway (Modbus TCP or a transparent serial server) that cuts its replies
// into segments, joins them, answers late with an old transaction id or ends the
// connection halfway through a reply; and libmodbus's Modbus TCP server, code nobody
// here wrote, as the independent peer.
#include "Modbus.h"
#include "frame_crc.h"
#include "loop_runtime.h"
#include "net_port.h"
#include "utf8_path.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qor {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

// A listening socket on the loopback at a free port.
int ListenLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no loopback socket");
  port = ntohs(a.sin_port);
  return fd;
}

// Exactly n bytes from the connection, within 5 s; fewer when it ends or nothing comes.
TBytes Receive(int fd, std::size_t n) {
  TBytes got(n);
  std::size_t done = 0;
  while (done < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0)
      break;
    const ssize_t r = ::recv(fd, got.data() + done, n - done, 0);
    if (r <= 0)
      break;
    done += static_cast<std::size_t>(r);
  }
  got.resize(done);
  return got;
}

void SendBytes(int fd, const TBytes& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

// Each connection in turn is given to the next script; the gateway closes it after.
class TScriptedGateway {
public:
  using TScript = std::function<void(int fd)>;
  explicit TScriptedGateway(std::vector<TScript> scripts)
      : FScripts(std::move(scripts)), FListen(ListenLoopback(FPort)) {
    FThread = std::thread([this] {
      for (TScript& script : FScripts) {
        pollfd p{FListen, POLLIN, 0};
        while (!FStop.load() && ::poll(&p, 1, 50) == 0) {
        }
        if (FStop.load())
          return;
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0)
          return;
        ++FConnections;
        script(fd);
        ::close(fd);
      }
    });
  }
  ~TScriptedGateway() {
    FStop.store(true);
    FThread.join();
    ::close(FListen);
  }
  std::string Name(TNetKind kind) const { return NetPortNameText({kind, "127.0.0.1", FPort}); }
  int Connections() const { return FConnections.load(); }

private:
  std::vector<TScript> FScripts;
  std::uint16_t FPort = 0;
  int FListen;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::thread FThread;
};

// Our master on a port name, on the standard-library loop with real threads.
struct TMaster {
  TLoopRuntime rt;
  TCustomModbus mb{rt};
  std::mutex lock;
  std::vector<std::int32_t> errors;
  std::vector<TBytes> answers;

  TMaster(const std::string& port, std::int32_t timeout) {
    mb.ComPort().SetPortResolver([port](std::int32_t) { return PathFromUtf8(port); });
    mb.SetMBTimeout(timeout);
    mb.SetOnMBError([this](TCustomModbus&, std::int32_t code, std::uint64_t) {
      std::lock_guard g(lock);
      errors.push_back(code);
    });
    mb.SetOnMBAnswer([this](TCustomModbus&, std::uint8_t, const std::uint8_t* p,
                            std::int32_t count) { answers.emplace_back(p, p + count); });
    mb.MBOpen();
  }
  std::vector<std::int32_t> Errors() {
    std::lock_guard g(lock);
    return errors;
  }
  // The answer to the request just sent, or none when it failed.
  std::optional<TBytes> Answer() {
    rt.RunUntil([&] { return answers.size() > taken || !Errors().empty(); }, 10s);
    if (answers.size() <= taken)
      return std::nullopt;
    taken = answers.size();
    return answers.back();
  }
  std::size_t taken = 0;
};

// A read of two registers from address 1 and its reply.
const TBytes ReadRequest = MBFrameRegRead(1, 0x10, 2);
TBytes ReadReply(std::uint8_t a, std::uint8_t b) {
  TBytes reply{0x01, 0x03, 0x04, a, b, 0x00, 0x2A};
  AppendCrc16(reply);
  return reply;
}
const TBytes Answer12{0x04, 0x12, 0x34, 0x00, 0x2A};

TEST(NetLine, RtuOverTcpTakesAReplySplitOrJoinedAcrossSegments) {
  struct TCase {
    const char* Name;
    std::vector<TBytes> Segments;
  };
  const TBytes reply = ReadReply(0x12, 0x34);
  auto part = [&reply](std::size_t from, std::size_t to) {
    return TBytes(reply.begin() + static_cast<long>(from), reply.begin() + static_cast<long>(to));
  };
  auto join = [](TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<TBytes> bytewise;
  for (std::size_t i = 0; i < reply.size(); ++i)
    bytewise.push_back(part(i, i + 1));
  const TCase cases[] = {
      {"one segment", {reply}},
      {"three segments", {part(0, 1), part(1, 5), part(5, reply.size())}},
      {"byte by byte", bytewise},
      {"noise joined before the reply", {join(TBytes{0xFF, 0x00}, reply)}},
      {"the reply's end joined to bytes that follow",
       {part(0, 4), join(part(4, reply.size()), TBytes{0x55, 0xAA})}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedGateway gw({[&c](int fd) {
      EXPECT_EQ(Receive(fd, ReadRequest.size()), ReadRequest); // the RTU frame as it is
      for (const TBytes& s : c.Segments) {
        SendBytes(fd, s);
        std::this_thread::sleep_for(2ms); // apart on the wire, as a slow serial side sends
      }
      Receive(fd, 1); // until the master closes
    }});
    TMaster m(gw.Name(TNetKind::RtuOverTcp), 1000);
    ASSERT_TRUE(m.mb.MBConnected());
    ASSERT_TRUE(m.mb.MBRegRead(1, 0x10, 2));
    EXPECT_EQ(m.Answer(), Answer12);
    EXPECT_TRUE(m.Errors().empty());
    m.mb.MBClose();
  }
}

// The MBAP frame of a reply to the read, with this transaction id.
TBytes MbapReply(std::uint16_t transaction, std::uint8_t a, std::uint8_t b) {
  return MBAPFromRTU(ReadReply(a, b), transaction);
}

TEST(NetLine, ModbusTcpTakesOnlyTheReplyWithTheRequestsTransactionId) {
  std::vector<std::uint16_t> ids;
  TScriptedGateway gw({[&ids](int fd) {
    const TBytes expected = MBAPFromRTU(ReadRequest, 0);
    // The first attempt is left unanswered; its repetition has the next id.
    TBytes first = Receive(fd, expected.size());
    TBytes second = Receive(fd, expected.size());
    ASSERT_EQ(second.size(), expected.size());
    for (const TBytes* r : {&first, &second}) {
      ids.push_back(static_cast<std::uint16_t>((*r)[0] << 8 | (*r)[1]));
      EXPECT_TRUE(std::equal(r->begin() + 2, r->end(), expected.begin() + 2)); // unit id 1
    }
    // The late reply to the first attempt and the reply to the second in one segment,
    // split in its header from a reply that follows with the first id again.
    TBytes joined = MbapReply(ids[0], 0x66, 0x66);
    const TBytes good = MbapReply(ids[1], 0x12, 0x34);
    joined.insert(joined.end(), good.begin(), good.end());
    SendBytes(fd, joined);
    SendBytes(fd, MbapReply(ids[0], 0x77, 0x77));
    Receive(fd, 1);
  }});
  TMaster m(gw.Name(TNetKind::ModbusTcp), 300);
  ASSERT_TRUE(m.mb.MBRegRead(1, 0x10, 2));
  EXPECT_EQ(m.Answer(), Answer12);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1], static_cast<std::uint16_t>(ids[0] + 1));
  EXPECT_EQ(m.answers.size(), 1u);
  EXPECT_TRUE(m.Errors().empty());
}

TEST(NetLine, AConnectionDroppedHalfwayThroughAReplyIsMadeAgainByTheNextAttempt) {
  for (const TNetKind kind : {TNetKind::ModbusTcp, TNetKind::RtuOverTcp}) {
    SCOPED_TRACE(kind == TNetKind::ModbusTcp ? "tcp" : "rtu+tcp");
    const bool mbap = kind == TNetKind::ModbusTcp;
    const std::size_t requestSize = mbap ? 12 : ReadRequest.size();
    auto reply = [mbap](const TBytes& request) {
      return mbap ? MbapReply(static_cast<std::uint16_t>(request[0] << 8 | request[1]), 0x12, 0x34)
                  : ReadReply(0x12, 0x34);
    };
    TScriptedGateway gw({[&](int fd) {
                           const TBytes r = reply(Receive(fd, requestSize));
                           SendBytes(fd, TBytes(r.begin(), r.begin() + 5));
                         },
                         [&](int fd) {
                           SendBytes(fd, reply(Receive(fd, requestSize)));
                           Receive(fd, 1);
                         }});
    TMaster m(gw.Name(kind), 300);
    ASSERT_TRUE(m.mb.MBRegRead(1, 0x10, 2));
    EXPECT_EQ(m.Answer(), Answer12);
    EXPECT_TRUE(m.Errors().empty());
    EXPECT_EQ(gw.Connections(), 2);
    EXPECT_TRUE(m.mb.MBConnected());
  }
}

TEST(NetLine, ARefusedConnectionIsAnOpenFailureThatSaysSo) {
  std::uint16_t port = 0;
  ::close(ListenLoopback(port)); // nothing listens there any more
  const std::string name = NetPortNameText({TNetKind::ModbusTcp, "127.0.0.1", port});
  TMaster m(name, 300);
  EXPECT_FALSE(m.mb.MBConnected());
  EXPECT_EQ(m.Errors(), (std::vector<std::int32_t>{MB_ERR_PORT, MB_ERR_OPEN})); // as a serial port
  const RqeLastError e = m.mb.ComPort().LastRSError();
  EXPECT_EQ(e.sysError, ECONNREFUSED);
  for (std::uint32_t lang : {0u, 1u})
    EXPECT_NE(PortErrorText(e.sysError, name, lang).find(name), std::string::npos);
}

// libmodbus's Modbus TCP server on the loopback, serving one client at a time.
class TLibmodbusTcpServer {
public:
  TLibmodbusTcpServer() {
    FCtx = modbus_new_tcp("127.0.0.1", 0);
    FMap = modbus_mapping_new(0, 0, 512, 0);
    FListen = FCtx && FMap ? modbus_tcp_listen(FCtx, 1) : -1;
    if (FListen < 0)
      throw std::runtime_error("libmodbus TCP server setup failed");
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Run(); });
  }
  ~TLibmodbusTcpServer() {
    FStop.store(true);
    FThread.join();
    ::close(FListen);
    modbus_mapping_free(FMap);
    modbus_free(FCtx);
  }
  std::uint16_t Port() const { return FPort; }
  std::uint16_t Register(int i) {
    std::lock_guard g(FLock);
    return FMap->tab_registers[i];
  }
  void SetRegister(int i, std::uint16_t v) {
    std::lock_guard g(FLock);
    FMap->tab_registers[i] = v;
  }

private:
  void Run() {
    while (!FStop.load()) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0)
        continue;
      int listen = FListen;
      if (modbus_tcp_accept(FCtx, &listen) < 0)
        continue;
      modbus_set_indication_timeout(FCtx, 0, 50000);
      std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
      while (!FStop.load()) {
        const int n = modbus_receive(FCtx, query);
        if (n > 0) {
          std::lock_guard g(FLock);
          modbus_reply(FCtx, query, n, FMap);
        } else if (n < 0 && errno != ETIMEDOUT) {
          break; // the client went
        }
      }
      modbus_close(FCtx);
    }
  }

  modbus_t* FCtx = nullptr;
  modbus_mapping_t* FMap = nullptr;
  int FListen = -1;
  std::uint16_t FPort = 0;
  std::mutex FLock;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

TEST(NetLine, ReadsAndWritesALibmodbusTcpServerAndItRefusesTheOscilloscopesFunction) {
  TLibmodbusTcpServer server;
  for (int i = 0; i < 8; ++i)
    server.SetRegister(i, static_cast<std::uint16_t>(0x0101 * i + 0x10));
  TMaster m(NetPortNameText({TNetKind::ModbusTcp, "127.0.0.1", server.Port()}), 1000);
  ASSERT_TRUE(m.mb.MBConnected());
  ASSERT_TRUE(m.mb.MBRegRead(1, 0, 8));
  TBytes expected{16};
  for (int i = 0; i < 8; ++i) {
    expected.push_back(static_cast<std::uint8_t>((0x0101 * i + 0x10) >> 8));
    expected.push_back(static_cast<std::uint8_t>((0x0101 * i + 0x10) & 0xFF));
  }
  EXPECT_EQ(m.Answer(), expected);

  ASSERT_TRUE(m.rt.RunUntil([&] { return m.mb.MBStatus() == MB_ST_IDLE; }, 1s));
  ASSERT_TRUE(m.mb.MBRegSingleWrite(1, 10, 1234));
  EXPECT_EQ(m.Answer(), (TBytes{0x00, 0x0A, 0x04, 0xD2}));
  EXPECT_EQ(server.Register(10), 1234);

  const std::uint16_t values[4] = {1, 0x0203, 0xFFFF, 0x8000};
  ASSERT_TRUE(m.rt.RunUntil([&] { return m.mb.MBStatus() == MB_ST_IDLE; }, 1s));
  ASSERT_TRUE(m.mb.MBRegMultipleWrite(1, 100, 4, values));
  EXPECT_EQ(m.Answer(), (TBytes{0x00, 0x64, 0x00, 0x04}));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(server.Register(100 + i), values[i]);
  EXPECT_TRUE(m.Errors().empty());

  // Function 100 reaches the server, which knows no such function: exception 1 after
  // the master's attempts.
  ASSERT_TRUE(m.rt.RunUntil([&] { return m.mb.MBStatus() == MB_ST_IDLE; }, 1s));
  const std::uint8_t payload[2] = {0x01, 0x00};
  ASSERT_TRUE(m.mb.MBOscRead(1, payload, 2));
  m.rt.RunUntil([&] { return !m.Errors().empty(); }, 10s);
  EXPECT_EQ(m.Errors(), std::vector<std::int32_t>{MB_ERR_EXCEPTION + 1});
}

} // namespace
} // namespace qor
