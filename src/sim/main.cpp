// qor-sensor-sim: the simulated sensor on a pseudo-terminal. This file is only the
// line: options, the pty and its links, signals, and a poll loop that hands the bytes
// to TSensorSim and sends its replies when they are due.
#include "com_names.h"
#include "config_dir.h"
#include "frame_mask.h"
#include "net_port.h"
#include "sensor_sim.h"
#include "sensor_sim_lang.h"
#include "sim_line.h"
#include "sim_net.h"
#include "sim_options.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <random>
#include <sstream>
#include <system_error>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace qor;
using namespace qor::sim;
using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t StopSignal = 0;

void OnStopSignal(int sig) {
  StopSignal = sig;
}

// A request as the log shows it: the password's values masked.
std::string RequestHex(std::span<const std::uint8_t> request) {
  return MaskedFrameHex(request, FrameMask(request, fd_Request, {}));
}

// A reply as the log shows it: the stray bytes before it as they are, the password's
// values masked in the reply itself.
std::string ReplyHex(const TSimExchange& ex) {
  const std::span<const std::uint8_t> all(ex.Reply);
  const std::size_t stray = std::min(ex.GarbageCount, all.size());
  // A reply spoilt on purpose is shown as the master's trace shows a CRC error.
  TFrameMask mask =
      FrameMask(all.subspan(stray), fd_Reply, ex.Request, (ex.Notes & sn_Corrupted) == 0);
  if (!mask.Empty()) {
    mask.From += stray;
    mask.To += stray;
    mask.CrcFrom += stray;
    mask.CrcTo += stray;
  }
  return MaskedFrameHex(all, mask);
}

// One sensor of the line and what it did that is not yet logged.
struct TLineSensor {
  std::unique_ptr<TSensorSim> Sim;
  std::string Tag; // "[ADDR] " in the log of a line of several; empty for one sensor
  std::vector<TSimEvent> Events;
};

struct TOutput {
  Clock::time_point Due;
  std::vector<std::uint8_t> Bytes;
  bool Hangup = false; // a network line: the connection ends here
};

class TSimProgram {
public:
  TSimProgram(const TSimOptions& options, const TLangModule& lang)
      : FOptions(options), FLang(lang), FNet(options.NetPort.has_value()),
        FMbap(FNet && !options.RtuOverTcp) {}
  ~TSimProgram() {
    if (FNet) {
      DropClient();
      if (FListenFd >= 0)
        ::close(FListenFd);
    }
  }
  TSimProgram(const TSimProgram&) = delete;
  TSimProgram& operator=(const TSimProgram&) = delete;

  int Run();

private:
  void Fatal(const char* id, const std::string& a = {}, const std::string& b = {}) const {
    std::cerr << "qor-sensor-sim: " << SimText(FLang, id, {a, b}) << std::endl;
  }
  void Log(const std::string& line) const {
    if (!FOptions.Verbose)
      return;
    const double t = std::chrono::duration<double>(Clock::now() - FStart).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f ", t);
    std::cout << stamp << line << std::endl;
  }
  TSimLineShape Shape(bool split) const {
    return {FOptions.WireTime, FOptions.LatencyMs, FOptions.JitterMs, split};
  }
  // Queues bytes that begin to go out at start, in the bursts the line delivers them in.
  void Send(const std::vector<std::uint8_t>& bytes, Clock::time_point start, std::uint32_t baud,
            const TSimLineShape& shape) {
    for (TSimBurst& b : ShapeSimOutput(bytes, baud, shape, FLineRng)) {
      const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(b.At);
      FLastDue = std::max(FLastDue, due);
      FOut.push_back(TOutput{FLastDue, std::move(b.Bytes)});
    }
  }
  void OnEvent(TLineSensor& s, const TSimEvent& e);
  void LogEvent(TLineSensor& s, const TSimEvent& e);
  void Handle(TLineSensor& s, std::vector<TSimExchange> exchanges, Clock::time_point now);
  // The sensors of the line, each on its own memory; false after saying why not.
  bool MakeSensors(const std::shared_ptr<TOscRecording>& replay);
  void ReadLine(Clock::time_point now);
  // Bytes the sensors hear (on a Modbus TCP line: one request as its RTU frame).
  void Hear(const std::vector<std::uint8_t>& bytes, Clock::time_point now);
  // What goes back on the line for an exchange's reply: as it is, or as the Modbus TCP
  // gateway passes it on (its transaction id, without stray bytes; a reply whose CRC is
  // wrong stays with the gateway).
  std::vector<std::uint8_t> LineReply(const TSimExchange& ex) const;
  bool WriteDue(Clock::time_point now);
  void Accept();
  void DropClient();

  const TSimOptions& FOptions;
  const TLangModule& FLang;
  Clock::time_point FStart = Clock::now();
  TSimPty FPty;
  // The line's descriptor: the pseudo-terminal's master side, or the network client
  // (-1 while none is connected).
  int FLineFd = -1;
  const bool FNet;  // a network line
  const bool FMbap; // of Modbus TCP
  int FListenFd = -1;
  TMBAPReader FMbapIn;
  std::optional<std::uint16_t> FTransaction; // of the Modbus TCP request being heard
  std::vector<TLineSensor> FSensors;
  std::deque<TOutput> FOut;
  std::size_t FOutSent = 0; // bytes of the first output already written
  Clock::time_point FLastDue{};
  std::mt19937_64 FLineRng{FOptions.Seed ? *FOptions.Seed : std::random_device{}()};
};

void TSimProgram::OnEvent(TLineSensor& s, const TSimEvent& e) {
  // Told after the exchange that caused it, in the log's order.
  if (e.Kind != se_SaveFailed) {
    s.Events.push_back(e);
    return;
  }
  LogEvent(s, e);
}

void TSimProgram::LogEvent(TLineSensor& s, const TSimEvent& e) {
  const auto Log = [this, &s](const std::string& line) { this->Log(s.Tag + line); };
  switch (e.Kind) {
  case se_ModeOsc:
    Log(SimText(FLang, "SIM_LOG_MODE_OSC", {std::to_string(e.A)}));
    break;
  case se_ModeNormal:
    Log(SimText(FLang, "SIM_LOG_MODE_NORMAL", {std::to_string(e.A)}));
    break;
  case se_Stored:
    Log(SimText(FLang, "SIM_LOG_STORED", {std::to_string(e.A)}));
    break;
  case se_ASStored:
    Log(FLang.GetStr("SIM_LOG_AS_STORED"));
    break;
  case se_CommandFailed:
    Log(SimText(FLang, "SIM_LOG_CMD_FAILED", {std::to_string(e.A), std::to_string(e.B)}));
    break;
  case se_LineChanged:
    Log(SimText(FLang, "SIM_LOG_LINE_CHANGED", {std::to_string(e.A), std::to_string(e.B)}));
    break;
  case se_SaveFailed:
    // Always told: the user's data did not reach the disk.
    Fatal("SIM_ERR_MEMORY_SAVE", s.Sim->Memory().Path(), e.Detail);
    break;
  }
}

void TSimProgram::Handle(TLineSensor& s, std::vector<TSimExchange> exchanges,
                         Clock::time_point now) {
  const auto Log = [this, &s](const std::string& line) { this->Log(s.Tag + line); };
  for (TSimExchange& ex : exchanges) {
    // On a line the request for another sensor is that sensor's to log, and noise is
    // logged once, by the first sensor.
    if (FSensors.size() > 1 && ((ex.Notes & sn_OtherAddr) != 0 ||
                                ((ex.Notes & sn_BadFrame) != 0 && &s != &FSensors.front())))
      continue;
    std::vector<std::string> notes;
    if (ex.Notes & sn_OtherAddr)
      notes.push_back(SimText(FLang, "SIM_LOG_OTHER_ADDR", {std::to_string(ex.Request[0])}));
    if (ex.Notes & sn_BadFrame)
      notes.push_back(FLang.GetStr("SIM_LOG_BAD_FRAME"));
    if (ex.Notes & sn_Broadcast)
      notes.push_back(FLang.GetStr("SIM_LOG_BROADCAST"));
    if (ex.Notes & sn_LateStart)
      notes.push_back(FLang.GetStr("SIM_LOG_LATE"));
    if (ex.Notes & sn_Dropped)
      notes.push_back(FLang.GetStr("SIM_LOG_DROPPED"));
    if (ex.Notes & sn_Switching)
      notes.push_back(FLang.GetStr("SIM_LOG_SWITCHING"));
    if (ex.Notes & sn_Busy)
      notes.push_back(SimText(FLang, "SIM_LOG_BUSY", {std::to_string(FOptions.Faults.MinGapMs)}));
    auto joined = [](const std::vector<std::string>& n) {
      std::string text;
      for (const std::string& x : n)
        text += (text.empty() ? " (" : "; ") + x;
      return text.empty() ? text : text + ")";
    };
    Log("<- " + RequestHex(ex.Request) + joined(notes));
    if (ex.Reply.empty())
      continue;
    notes.clear();
    if (ex.Notes & sn_Garbage)
      notes.push_back(SimText(FLang, "SIM_LOG_GARBAGE", {std::to_string(ex.GarbageCount)}));
    if (ex.Notes & sn_Corrupted)
      notes.push_back(FLang.GetStr("SIM_LOG_CORRUPTED"));
    if (ex.Notes & sn_Delayed)
      notes.push_back(SimText(FLang, "SIM_LOG_DELAYED", {std::to_string(ex.Delay.count())}));
    std::vector<std::uint8_t> reply = LineReply(ex);
    // A network line may end its connection halfway through a reply.
    const bool hangup =
        FNet && FOptions.DisconnectRate > 0 &&
        std::uniform_real_distribution<double>(0, 1)(FLineRng) < FOptions.DisconnectRate;
    if (hangup) {
      reply.resize(reply.size() / 2);
      notes.push_back(FLang.GetStr("SIM_LOG_HANGUP"));
    }
    Log("-> " + ReplyHex(ex) + joined(notes));
    if (reply.empty() && !hangup)
      continue;

    Clock::time_point start = now + ex.Delay + ex.Pace;
    if (FOptions.WireTime)
      start += SimWireTime(ex.Request.size(), ex.Baud);
    // Replies leave in the order of their requests.
    Send(reply, std::max(start, FLastDue), ex.Baud, Shape(FOptions.Split));
    if (hangup)
      FOut.push_back(TOutput{std::max(start, FLastDue), {}, true});
    s.Sim->ReplySent(FLastDue);
  }
  for (const TSimEvent& e : s.Events)
    LogEvent(s, e);
  s.Events.clear();
  // A master that went away leaves its replies unread; a line does not keep them.
  constexpr std::size_t OutMax = 64 * 1024;
  std::size_t total = 0;
  for (const TOutput& o : FOut)
    total += o.Bytes.size();
  while (total > OutMax && FOut.size() > 1) {
    total -= FOut.front().Bytes.size();
    FOut.pop_front();
    FOutSent = 0;
  }
}

std::vector<std::uint8_t> TSimProgram::LineReply(const TSimExchange& ex) const {
  if (!FMbap)
    return ex.Reply;
  if (!FTransaction || (ex.Notes & sn_Corrupted) != 0 || ex.Reply.size() <= ex.GarbageCount)
    return {};
  return MBAPFromRTU(std::span<const std::uint8_t>(ex.Reply).subspan(ex.GarbageCount),
                     *FTransaction);
}

void TSimProgram::ReadLine(Clock::time_point now) {
  std::uint8_t buf[1024];
  std::vector<std::uint8_t> bytes;
  bool ended = false;
  for (;;) {
    const ssize_t n = ::read(FLineFd, buf, sizeof buf);
    if (n > 0) {
      bytes.insert(bytes.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // EAGAIN: all read; EIO: no peer on the pseudo-terminal, nothing to read; a
    // network client's end or failure ends its connection.
    ended = FNet && (n == 0 || errno != EAGAIN);
    break;
  }
  if (FMbap) {
    FMbapIn.Add(bytes);
    while (std::optional<TMBAPFrame> f = FMbapIn.Next()) {
      FTransaction = f->Transaction;
      Hear(RTUFromMBAP(f->Unit, f->Pdu), now);
      FTransaction.reset();
    }
    if (FMbapIn.Broken()) {
      Log(FLang.GetStr("SIM_LOG_NOT_MBAP"));
      ended = true;
    }
  } else if (!bytes.empty()) {
    Hear(bytes, now);
  }
  if (ended)
    DropClient();
}

void TSimProgram::Hear(const std::vector<std::uint8_t>& bytes, Clock::time_point now) {
  // A converter that hears its own transmitter hands the request straight back, as it
  // goes out, whatever the device makes of it. A gateway owns the line's speed.
  // (A plain pair rather than an optional: GCC's -O3 takes the optional's value for
  // uninitialised.)
  const std::optional<std::uint32_t> peerBaud = FNet ? std::nullopt : FPty.PeerBaud();
  const bool peerKnown = peerBaud.has_value();
  const std::uint32_t peer = peerBaud.value_or(FSensors.front().Sim->LineBaud());
  if (FOptions.Echo && !FMbap)
    Send(bytes, std::max(now, FLastDue), peer, Shape(false));
  // Every sensor hears the line; one that talks at another speed hears noise.
  for (TLineSensor& s : FSensors) {
    if (!FOptions.AnySpeed && peerKnown && peer != s.Sim->LineBaud()) {
      if (FSensors.size() == 1)
        Log("<- " + RequestHex(bytes) + " (" +
            SimText(FLang, "SIM_LOG_SPEED",
                    {std::to_string(s.Sim->LineBaud()), std::to_string(peer)}) +
            ")");
      continue;
    }
    Handle(s, s.Sim->Receive(bytes, now), now);
  }
}

void TSimProgram::Accept() {
  const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0)
    return;
  // One master at a time: a new connection takes the line (the old one may be dead).
  DropClient();
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  FLineFd = fd;
  Log(FLang.GetStr("SIM_LOG_CONNECTED"));
}

void TSimProgram::DropClient() {
  if (FLineFd >= 0) {
    ::close(FLineFd);
    Log(FLang.GetStr("SIM_LOG_DISCONNECTED"));
  }
  FLineFd = -1;
  FOut.clear();
  FOutSent = 0;
  FMbapIn.Clear();
}

bool TSimProgram::WriteDue(Clock::time_point now) {
  while (!FOut.empty() && FOut.front().Due <= now) {
    TOutput& o = FOut.front();
    if (o.Hangup || FLineFd < 0) {
      DropClient();
      return true;
    }
    const ssize_t n = ::write(FLineFd, o.Bytes.data() + FOutSent, o.Bytes.size() - FOutSent);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      if (errno == EAGAIN)
        return true; // the peer's queue is full; wait until it takes more
      if (FNet) {
        DropClient(); // the client went away
        return true;
      }
      Fatal("SIM_ERR_LINE", std::error_code(errno, std::generic_category()).message());
      return false;
    }
    FOutSent += static_cast<std::size_t>(n);
    if (FOutSent == o.Bytes.size()) {
      FOut.pop_front();
      FOutSent = 0;
    }
  }
  return true;
}

bool TSimProgram::MakeSensors(const std::shared_ptr<TOscRecording>& replay) {
  // One sensor, or one for each address of the line.
  std::vector<std::optional<std::uint8_t>> addrs;
  if (FOptions.Bus.empty())
    addrs.push_back(FOptions.Addr);
  else
    addrs.assign(FOptions.Bus.begin(), FOptions.Bus.end());
  if (!FOptions.Bus.empty() && !FOptions.Memory.empty()) {
    std::error_code ec;
    if (!EnsureDir(FOptions.Memory, ec)) {
      Fatal("SIM_ERR_BUS_MEMORY", FOptions.Memory, ec.message());
      return false;
    }
  }
  const std::uint64_t seed = FOptions.Seed ? *FOptions.Seed : std::random_device{}();
  for (const std::optional<std::uint8_t>& addr : addrs) {
    const bool onBus = !FOptions.Bus.empty();
    auto memory = std::make_unique<TSimMemory>();
    const std::string path =
        FOptions.Memory.empty()
            ? std::string()
            : (onBus ? (std::filesystem::path(FOptions.Memory) / (std::to_string(*addr) + ".data"))
                           .string()
                     : FOptions.Memory);
    std::error_code ec;
    const bool existed = !path.empty() && std::filesystem::exists(path, ec);
    std::string error;
    if (!path.empty()) {
      if (!memory->Open(path, FOptions.Layout, error)) {
        Fatal("SIM_ERR_MEMORY", path, error);
        return false;
      }
    } else {
      memory->Fresh(FOptions.Layout);
    }
    // A sensor of a line keeps its own address (and the line's rate) in its memory, as
    // it was set up before it was installed.
    if (onBus && !existed && !memory->NameLine(*addr, FOptions.Baud, error)) {
      Fatal("SIM_ERR_MEMORY", path, error);
      return false;
    }
    TSimConfig config;
    config.Addr = addr;
    config.Baud = FOptions.Baud;
    config.Password = FOptions.Password;
    config.Serial = onBus ? SimBusSerial(FOptions.Serial, *addr) : FOptions.Serial;
    config.Scene.LevelMm = FOptions.LevelMm;
    config.Scene.TiltX = FOptions.TiltX;
    config.Scene.TiltY = FOptions.TiltY;
    config.Faults = FOptions.Faults;
    config.Seed = onBus ? seed + *addr : seed;
    if (replay) {
      // The recorded sensor's identity; the configuration memory stays the simulator's.
      const TOscRecIdentity& id = replay->Header.Identity;
      config.DPV = id.DPV;
      config.MainID = id.Main_ID;
      config.BoardVer = id.Board_Ver;
      config.BoardMod = id.Board_Mod;
      if (!FOptions.SerialGiven)
        config.Serial = onBus ? SimBusSerial(OscRecSerial(id), *addr) : OscRecSerial(id);
      config.Replay = replay;
    }
    TLineSensor s;
    s.Sim = std::make_unique<TSensorSim>(config, std::move(memory), Clock::now());
    if (onBus)
      s.Tag = "[" + std::to_string(*addr) + "] ";
    FSensors.push_back(std::move(s));
  }
  // The vector no longer grows: the sensors' places are final.
  for (TLineSensor& s : FSensors)
    s.Sim->OnEvent = [this, &s](const TSimEvent& e) { OnEvent(s, e); };
  return true;
}

int TSimProgram::Run() {
  // Signals arrive only while the loop waits, so none is lost between a check of the
  // flag and the wait.
  sigset_t stopSet, waitMask;
  sigemptyset(&stopSet);
  sigaddset(&stopSet, SIGINT);
  sigaddset(&stopSet, SIGTERM);
  sigaddset(&stopSet, SIGHUP);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  if (::sigprocmask(SIG_BLOCK, &stopSet, &waitMask) != 0 || ::sigaction(SIGINT, &sa, nullptr) ||
      ::sigaction(SIGTERM, &sa, nullptr) || ::sigaction(SIGHUP, &sa, nullptr)) {
    Fatal("SIM_ERR_SIGNALS", std::error_code(errno, std::generic_category()).message());
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGHUP);

  // A recording to replay is read whole before the device appears: a damaged one is
  // refused with the place of the damage.
  std::shared_ptr<TOscRecording> replay;
  if (!FOptions.Replay.empty()) {
    replay = std::make_shared<TOscRecording>();
    const TOscRecError e = LoadOscRecording(FOptions.Replay, *replay);
    if (!e.Ok()) {
      Fatal("SIM_ERR_REPLAY", FOptions.Replay, OscRecErrorText(e, FLang.GetLangCodeCur()));
      return 1;
    }
    if (replay->Frames.empty()) {
      Fatal("SIM_ERR_REPLAY", FOptions.Replay, FLang.GetStr("SIM_REPLAY_EMPTY"));
      return 1;
    }
  }

  if (!MakeSensors(replay))
    return 1;

  TSimLineError lineError;
  auto lineFatal = [&]() {
    Fatal(lineError.Id, lineError.Arg1, lineError.Arg2);
    return 1;
  };
  std::string devicePath;
  if (FNet) {
    std::uint16_t bound = 0;
    FListenFd = SimListen(FOptions.Listen, *FOptions.NetPort, bound, lineError);
    if (FListenFd < 0)
      return lineFatal();
    devicePath = SimNetPortName(FOptions.RtuOverTcp, FOptions.Listen, bound);
  } else {
    if (!FPty.Open(lineError))
      return lineFatal();
    devicePath = FPty.SlavePath();
    FLineFd = FPty.MasterFd();
  }
  TSimLink link, comLink;
  if (!FOptions.Link.empty()) {
    if (!link.Create(FOptions.Link, FPty.SlavePath(), lineError))
      return lineFatal();
    devicePath = FOptions.Link;
  }
  std::string comName;
  if (FOptions.Com > 0) {
    const std::filesystem::path dir = PortsDir();
    std::error_code ec;
    if (!EnsureDir(dir, ec)) {
      Fatal("SIM_ERR_PORTS_DIR", dir.string(), ec.message());
      return 1;
    }
    comName = ComPortName(FOptions.Com);
    if (!comLink.Create(dir / comName, FPty.SlavePath(), lineError))
      return lineFatal();
  }

  std::cout << "ready " << devicePath << (comName.empty() ? "" : " " + comName) << std::endl;

  while (StopSignal == 0) {
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wake;
    for (const TLineSensor& s : FSensors)
      if (const auto w = s.Sim->NextWake())
        wake = wake ? std::min(*wake, *w) : *w;
    // A reply that is due waits for the line (POLLOUT), not for a time.
    if (!FOut.empty() && FOut.front().Due > now)
      wake = wake ? std::min(*wake, FOut.front().Due) : FOut.front().Due;
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (wake) {
      const auto left = std::max(Clock::duration::zero(), *wake - now);
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
      timeout.tv_nsec = static_cast<long>(ns % 1000000000);
      timeoutPtr = &timeout;
    }
    pollfd fds[2]{{FLineFd, POLLIN, 0}, {FListenFd, POLLIN, 0}};
    pollfd& pfd = fds[0];
    if (!FOut.empty() && FOut.front().Due <= now)
      pfd.events |= POLLOUT;
    const int r = ::ppoll(fds, FNet ? 2 : 1, timeoutPtr, &waitMask);
    if (r < 0 && errno != EINTR) {
      Fatal("SIM_ERR_LINE", std::error_code(errno, std::generic_category()).message());
      return 1;
    }
    const Clock::time_point after = Clock::now();
    // What the silence has ended (a frame, the oscilloscope mode) ended before these
    // bytes came.
    for (TLineSensor& s : FSensors)
      Handle(s, s.Sim->Idle(after), after);
    if (r > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)) && FLineFd >= 0)
      ReadLine(after);
    if (r > 0 && FNet && (fds[1].revents & POLLIN))
      Accept();
    if (!WriteDue(after))
      return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  TLangModule lang;
  FillLangModule(lang, SensorSimLang());
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TSimParseResult parsed = ParseSimOptions(args, lang);
  if (!parsed.Ok) {
    std::cerr << "qor-sensor-sim: " << parsed.Error << std::endl;
    return 2;
  }
  if (parsed.Options.Help) {
    std::cout << lang.GetStr("SIM_HELP") << std::endl;
    return 0;
  }
  TSimProgram program(parsed.Options, lang);
  return program.Run();
}
