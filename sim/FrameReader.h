// Cuts the byte stream from the line into request frames. Two protocols share
// the line: the parameter protocol, whose frames start with 0x00 and take
// their length from the code, and Modbus RTU, whose frames take their length
// from the function and end in a CRC. A Modbus frame is recognised whole,
// wherever it starts and whatever its function, so no part of it is ever
// read as a parameter frame; only requests to this station (or broadcast)
// are handed on. The one exception is a frame that starts with 0x00 and a
// code the instrument knows: that is a parameter or text frame, even when
// it also is, or begins, a broadcast whose function has that number. While the bytes so far could
// still be a Modbus frame, the reader waits for more of them or for the line to fall silent. Bytes
// that are neither are dropped.
//
// Tolerant timing (the default) cuts frames as soon as their structure shows
// them whole and waits up to 250 ms of silence inside a frame. Strict timing
// cuts by line silence as a Modbus RTU slave does: a frame ends after 3.5
// character times of silence, and one with a silence of more than 1.5
// character times inside it is discarded.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "Instrument.h"

namespace quorix::sim {

// An instrument resets its receiver when the line falls silent inside a
// frame. Far longer than a byte (4.2 ms at 2400 baud) or any gap inside one
// write, and shorter than the tool's ~300 ms pacing of a download, so a
// two-byte frame (a value that was not a number) does not swallow the next.
constexpr std::int64_t kReceiverResetMs = 250;

struct LineTiming {
  bool strict = false;
  int baud = 2400;
};

// The silences of Modbus RTU at a line speed, in microseconds. They are
// counted in the 11-bit characters Modbus RTU defines, so the instrument is
// no stricter than a master that computes them the standard way; above
// 19200 baud they are fixed, as Modbus prescribes.
struct RtuSilences {
  std::int64_t characterUs;  // one 10-bit character of this 8N1 line
  std::int64_t insideUs;     // t1.5: the longest silence inside a frame
  std::int64_t betweenUs;    // t3.5: the silence that ends a frame
};
RtuSilences SilencesAt(int baud);

// Bytes dropped at once, and why, for the log.
struct Dropped {
  std::string bytes;
  const char* why = "";
};

class FrameReader {
 public:
  explicit FrameReader(LineTiming timing = {});

  // Adds bytes that arrived at nowUs. When the line was silent long enough
  // before them, the bytes held until then are settled first: read as whole
  // frames where they are, and whatever is left dropped and returned.
  Dropped Append(const std::string& bytes, std::int64_t nowUs);
  // Settles the bytes held once the line has been silent long enough.
  Dropped Expire(std::int64_t nowUs);
  // When Expire has something to settle, if ever.
  std::optional<std::int64_t> ResetDeadline() const;

  // The next complete frame for an instrument with this Modbus station (none:
  // no Modbus). Bytes skipped on the way are appended to skipped.
  std::optional<Frame> Next(std::optional<std::uint8_t> station, std::string& skipped);

 private:
  // What the front of the bytes is: a frame of some kind, bytes to skip, or
  // not yet known.
  struct Cut {
    enum Kind { kWait, kNoise, kPartial, kParameter, kText, kModbusRequest, kModbusReply } kind;
    std::size_t size = 0;
  };
  static Cut CutFront(std::string_view bytes, bool lineSilent);
  static bool Handed(const Cut& cut, const std::string& bytes, std::optional<std::uint8_t> station);
  Dropped Settle();
  std::int64_t SilenceUs() const;

  LineTiming timing_;
  RtuSilences silences_;
  // Bytes since the line last fell silent, from start_ on; in strict timing
  // none are cut before the silence.
  std::string open_;
  std::size_t start_ = 0;
  bool gapInside_ = false;
  std::int64_t lastByteUs_ = 0;
  // What the line's silence has settled, for Next to hand out in order.
  struct Piece {
    Cut cut;
    std::string bytes;
  };
  std::deque<Piece> settled_;
};

}  // namespace quorix::sim
