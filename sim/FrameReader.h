// Cuts the byte stream from the line into request frames by their own
// structure: 0x00 starts a parameter or text frame whose length follows from
// its code; the instrument's station followed by function 3 starts an 8-byte
// Modbus request, accepted only when its CRC checks. Anything else is dropped
// a byte at a time until a frame start lines up again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Instrument.h"

namespace quorix::sim {

// An instrument resets its receiver when the line falls silent inside a
// frame. Far longer than a byte (4.2 ms at 2400 baud) or any gap inside one
// write, and shorter than the tool's ~300 ms pacing of a download, so a
// two-byte frame (a value that was not a number) does not swallow the next.
constexpr std::int64_t kReceiverResetMs = 250;

class FrameReader {
 public:
  // Adds bytes that arrived at nowMs; a partial frame older than the reset
  // silence is dropped first and returned, so it can be logged.
  std::string Append(const std::string& bytes, std::int64_t nowMs);
  // Drops a partial frame once the line has been silent for the reset time;
  // returns what was dropped.
  std::string Expire(std::int64_t nowMs);
  // When Expire has something to drop, if ever.
  std::optional<std::int64_t> ResetDeadline() const;

  // The next complete frame for an instrument with this Modbus station (none:
  // no Modbus). Bytes skipped on the way are appended to skipped.
  std::optional<Frame> Next(std::optional<std::uint8_t> station, std::string& skipped);

  const std::string& Pending() const { return buffer_; }

 private:
  std::string buffer_;
  std::int64_t lastByteMs_ = 0;
};

}  // namespace quorix::sim
