// The speed and frame of a serial line ("2400 8N1"): the simulated
// instrument's own, given on its command line, and the one the far end of
// its pseudo-terminal has set, which it must match to be heard, as two
// UARTs must.
#pragma once

#include <optional>
#include <string>

namespace quorix::sim {

struct LineFrame {
  int baud = 2400;
  int dataBits = 8;
  char parity = 'N';  // N, E, O, M or S
  // 1 or 2; the half stop bit of 1.5 is a UART's reading of 2 at 5 bits.
  int stopBits = 1;
  friend bool operator==(const LineFrame&, const LineFrame&) = default;
};

// "8E1": data bits 5..8, parity N, E, O, M or S, stop bits 1 or 2.
std::optional<LineFrame> ParseFrame(const std::string& text, int baud);
std::string FrameText(const LineFrame& frame);

// What the settings of a terminal say; none when they cannot be read.
std::optional<LineFrame> ReadLineFrame(int fd);

// What a terminal's settings keep of what was set. Linux pseudo-terminals
// force 8 data bits and clear the parity-enable flag whatever is set, while
// they keep the speed, the stop bits and the odd and stick flags: even
// parity reads back as none there, odd, mark and space as themselves.
struct Kept {
  bool dataBits = true;
  bool parityEnable = true;
  friend bool operator==(const Kept&, const Kept&) = default;
};
// Tries it on the terminal behind `fd` and leaves its settings as they were.
Kept WhatIsKept(int fd);

// Whether an instrument at `own` hears a far end set to `line`. What the
// terminal does not keep cannot be told apart and counts as alike: any data
// bits, and none and even parity.
bool Hears(const LineFrame& own, const LineFrame& line, const Kept& kept);

}  // namespace quorix::sim
