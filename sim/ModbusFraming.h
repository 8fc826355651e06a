// Where a Modbus RTU frame that starts at the first byte ends, judged as an
// instrument must judge it on a line it shares with its own parameter
// protocol: by the length the function implies, by the CRC at that length,
// and, for a function whose length nothing tells, by the line falling silent
// after it. Requests and replies are both read, since on RS-485 the
// instrument also hears the other stations answer.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorix::sim {

// The longest frame Modbus RTU allows, station and CRC included.
constexpr std::size_t kModbusMaxFrame = 256;

enum class ModbusFit {
  kNone,     // no Modbus frame starts here
  kWait,     // a frame may start here; more bytes or the line's silence will tell
  kRequest,  // a whole request of size bytes, its CRC right
  kReply,    // a whole reply (or exception) of size bytes, its CRC right
};

struct ModbusReading {
  ModbusFit fit = ModbusFit::kNone;
  std::size_t size = 0;
};

// bytes: what has arrived from the candidate frame's first byte on.
// lineSilent: the line has fallen silent after the last of them, so no more
// bytes belong to this frame.
ModbusReading ReadModbusFrame(std::string_view bytes, bool lineSilent);

}  // namespace quorix::sim
