// The simulator's line: a pseudo-terminal whose slave side the master opens as its
// serial port, and the links (COMn in the ports folder, --link) that name it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace qor::sim {

// Why something of the line could not be set up: the text ID and its values.
struct TSimLineError {
  const char* Id = nullptr;
  std::string Arg1, Arg2;
};

// How the line delivers what the device sends: the wire's pace, a USB adapter's
// latency timer and a reply cut into pieces.
struct TSimLineShape {
  bool WireTime = false;      // each byte takes 10 bits at the baud rate
  std::int32_t LatencyMs = 0; // 0: each piece as soon as it is whole
  std::int32_t JitterMs = 0;  // up to this much more on every burst
  bool Split = false;         // two to four pieces, gaps of 1.5 characters between them
};

// One write of the line: its bytes and when, counted from the start of the output.
struct TSimBurst {
  std::chrono::microseconds At{0};
  std::vector<std::uint8_t> Bytes;
};

// A USB adapter sends a full packet of this many bytes at once, and what it holds
// short of that when its latency timer runs out.
inline constexpr std::size_t SimUsbPacket = 62;

// The bursts in which bytes that begin to go out at time 0 reach the master: in order,
// every byte once, the times never going back. Without latency each piece goes when its
// last byte is on the wire; with it, the adapter's timer starts at the first byte it
// holds and delivers all it has when it runs out (or a full packet at once).
std::vector<TSimBurst> ShapeSimOutput(std::span<const std::uint8_t> bytes, std::uint32_t baud,
                                      const TSimLineShape& shape, std::mt19937_64& rng);

class TSimPty {
public:
  TSimPty() = default;
  ~TSimPty();
  TSimPty(const TSimPty&) = delete;
  TSimPty& operator=(const TSimPty&) = delete;

  // Creates the pair: raw, 8 data bits, no parity, 19200 baud on the slave side; the
  // master side non-blocking. The simulator keeps a slave descriptor of its own open,
  // so that the master side does not hang up between the sessions of its peers.
  bool Open(TSimLineError& error);

  int MasterFd() const { return FMaster; }
  const std::string& SlavePath() const { return FSlavePath; }
  // The baud rate the peer set on its side of the line, as a number (the terminal
  // settings are shared by both sides of a pseudo-terminal); none when unknown.
  std::optional<std::uint32_t> PeerBaud() const;

private:
  int FMaster = -1;
  int FSlave = -1;
  std::string FSlavePath;
};

// A symbolic link to the device, removed again by its owner. The owner holds a lock
// on a hidden file beside the link (".NAME.lock") for as long as it runs, and writes
// into it where the link leads. An existing link is replaced only when no running
// simulator holds that lock and the link leads nowhere, to this very device, or where
// the simulator that made it (and was killed) recorded: its pseudo-terminal's number
// may have gone to another program meanwhile. Anything else at the place is left
// alone and refused.
class TSimLink {
public:
  TSimLink() = default;
  ~TSimLink();
  TSimLink(const TSimLink&) = delete;
  TSimLink& operator=(const TSimLink&) = delete;

  bool Create(const std::filesystem::path& link, const std::filesystem::path& target,
              TSimLineError& error);
  // Removes the link if it still leads to our target.
  void Remove();

private:
  std::filesystem::path FLink;
  std::filesystem::path FTarget;
  int FLock = -1;
};

} // namespace qor::sim
