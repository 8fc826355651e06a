#include "LineFrame.h"

// The kernel's own terminal interface: its termios2 reads any speed, also
// those without a B constant, which <termios.h> cannot.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <array>
#include <utility>

namespace quorix::sim {

namespace {

constexpr std::array<std::pair<unsigned, int>, 4> kSizes = {
    {{CS5, 5}, {CS6, 6}, {CS7, 7}, {CS8, 8}}};

// Where the enable flag was dropped, the odd and stick flags still tell a
// parity that was set.
char ParityOf(tcflag_t cflag) {
  if (cflag & CMSPAR) return (cflag & PARODD) ? 'M' : 'S';
  if (cflag & PARODD) return 'O';
  return (cflag & PARENB) ? 'E' : 'N';
}

}  // namespace

std::optional<LineFrame> ParseFrame(const std::string& text, int baud) {
  if (text.size() != 3 || text[0] < '5' || text[0] > '8') return std::nullopt;
  const std::string parities = "NEOMS";
  if (parities.find(text[1]) == std::string::npos) return std::nullopt;
  if (text[2] != '1' && text[2] != '2') return std::nullopt;
  return LineFrame{baud, text[0] - '0', text[1], text[2] - '0'};
}

std::string FrameText(const LineFrame& frame) {
  return std::to_string(frame.baud) + " " + std::to_string(frame.dataBits) + frame.parity +
         std::to_string(frame.stopBits);
}

std::optional<LineFrame> ReadLineFrame(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  LineFrame frame;
  frame.baud = static_cast<int>(t.c_ospeed);
  for (const auto& [flag, bits] : kSizes) {
    if ((t.c_cflag & CSIZE) == flag) frame.dataBits = bits;
  }
  frame.parity = ParityOf(t.c_cflag);
  frame.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return frame;
}

Kept WhatIsKept(int fd) {
  termios2 saved{};
  if (ioctl(fd, TCGETS2, &saved) != 0) return {false, false};
  termios2 probe = saved;
  probe.c_cflag &= ~CSIZE;
  probe.c_cflag |= CS7 | PARENB;
  Kept kept{false, false};
  if (ioctl(fd, TCSETS2, &probe) == 0 && ioctl(fd, TCGETS2, &probe) == 0) {
    kept = {(probe.c_cflag & CSIZE) == CS7, (probe.c_cflag & PARENB) != 0};
  }
  ioctl(fd, TCSETS2, &saved);
  return kept;
}

bool Hears(const LineFrame& own, const LineFrame& line, const Kept& kept) {
  const auto parity = [&](char p) { return !kept.parityEnable && p == 'E' ? 'N' : p; };
  return own.baud == line.baud && (!kept.dataBits || own.dataBits == line.dataBits) &&
         own.stopBits == line.stopBits && parity(own.parity) == parity(line.parity);
}

}  // namespace quorix::sim
