#include "ModbusFraming.h"

#include <cstdint>
#include <string>

#include "ModbusRtu.h"

namespace quorix::sim {

namespace {

// The length of one reading of a frame (as a request, or as a reply), as far
// as the bytes so far tell it.
struct Length {
  enum State {
    kKnown,    // size bytes
    kPending,  // the header that tells it has not all arrived
    kUnknown,  // nothing in the frame tells it; only the line's silence ends it
    kNo,       // no well-formed frame of this reading starts so
  } state;
  std::size_t size = 0;
};

constexpr Length Known(std::size_t size) { return {Length::kKnown, size}; }
constexpr Length kPending{Length::kPending};
constexpr Length kUnknown{Length::kUnknown};
constexpr Length kNo{Length::kNo};

std::uint8_t At(std::string_view b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }
unsigned Word(std::string_view b, std::size_t i) { return At(b, i) << 8 | At(b, i + 1); }

// A frame whose byte count sits at countAt: the bytes before it, the count,
// the counted bytes and the CRC. A count that no well-formed frame of this
// function carries rules the reading out at once, so an instrument does not
// hold back a parameter frame waiting for a length that cannot come.
template <typename Valid>
Length Counted(std::string_view b, std::size_t countAt, Valid valid) {
  if (b.size() <= countAt) return kPending;
  const std::size_t count = At(b, countAt);
  if (!valid(count)) return kNo;
  return Known(countAt + 1 + count + 2);
}

// A write of quantity items at offset 4, with byte count at 6.
template <typename CountOf>
Length Write(std::string_view b, unsigned maxQuantity, CountOf countOf) {
  if (b.size() < 6) return kPending;
  const unsigned quantity = Word(b, 4);
  if (quantity < 1 || quantity > maxQuantity) return kNo;
  return Counted(b, 6, [&](std::size_t count) { return count == countOf(quantity); });
}

Length RequestLength(std::string_view b) {
  switch (At(b, 1)) {
    case 1:  // read coils, discrete inputs, holding or input registers:
    case 2:  // station, function, start, quantity, CRC
    case 3:
    case 4:
    case 5:  // write one coil or register: station, function, address, value, CRC
    case 6:
    case 8:  // diagnostics: sub-function and one data word
      return Known(8);
    case 7:  // exception status, event counter, event log, server id: no data
    case 11:
    case 12:
    case 17:
      return Known(4);
    case 15:  // write coils: one bit each, packed in bytes
      return Write(b, 0x7B0, [](unsigned q) { return (q + 7) / 8; });
    case 16:  // write registers: two bytes each
      return Write(b, 0x7B, [](unsigned q) { return 2 * q; });
    case 20:  // read file records: sub-requests of 7 bytes
      return Counted(b, 2, [](std::size_t n) { return n >= 7 && n <= 0xF5 && n % 7 == 0; });
    case 21:  // write file records
      return Counted(b, 2, [](std::size_t n) { return n >= 9 && n <= 0xFB; });
    case 22:  // mask write: address, and-mask, or-mask
      return Known(10);
    case 23: {  // read and write registers: read start and quantity, write
                // start, quantity, byte count and values
      if (b.size() < 6) return kPending;
      const unsigned readQuantity = Word(b, 4);
      if (readQuantity < 1 || readQuantity > 0x7D) return kNo;
      if (b.size() < 10) return kPending;
      const unsigned writeQuantity = Word(b, 8);
      if (writeQuantity < 1 || writeQuantity > 0x79) return kNo;
      return Counted(b, 10, [&](std::size_t n) { return n == 2 * writeQuantity; });
    }
    case 24:  // read a FIFO queue: its address
      return Known(6);
    case 43:  // encapsulated interface: only device identification has a length
      if (b.size() < 3) return kPending;
      return At(b, 2) == 0x0E ? Known(7) : kUnknown;
    default:
      // 0 is no function, and a set top bit marks an exception reply.
      return At(b, 1) >= 1 && At(b, 1) <= 0x7F ? kUnknown : kNo;
  }
}

Length ReplyLength(std::string_view b) {
  const std::uint8_t function = At(b, 1);
  if (function & 0x80) return function == 0x80 ? kNo : Known(5);  // function, exception code
  switch (function) {
    case 1:  // bits, packed in bytes
    case 2:
    case 17:  // server id and more
    case 20:  // file records
    case 21:
      return Counted(b, 2, [](std::size_t n) { return n >= 1; });
    case 3:  // registers, two bytes each
    case 4:
    case 23:
      return Counted(b, 2, [](std::size_t n) { return n >= 2 && n % 2 == 0; });
    case 12:  // status, event count, message count, then the events
      return Counted(b, 2, [](std::size_t n) { return n >= 6; });
    case 5:  // writes and diagnostics echo address and value
    case 6:
    case 8:
    case 11:  // status and event count
    case 15:
    case 16:
      return Known(8);
    case 7:
      return Known(5);
    case 22:
      return Known(10);
    case 24: {  // a two-byte count: FIFO count and at most 31 values
      if (b.size() < 4) return kPending;
      const unsigned count = Word(b, 2);
      return count >= 2 && count <= 64 && count % 2 == 0 ? Known(6 + count) : kNo;
    }
    default:
      return function >= 1 ? kUnknown : kNo;
  }
}

bool CrcHolds(std::string_view b, std::size_t size) {
  return ModbusCrc16(std::string(b.substr(0, size)), size) == 0;
}

}  // namespace

ModbusReading ReadModbusFrame(std::string_view bytes, bool lineSilent) {
  constexpr std::size_t kMinFrame = 4;  // station, function, CRC
  if (bytes.size() < 2) return {lineSilent ? ModbusFit::kNone : ModbusFit::kWait};

  // Replies come from stations; station 0 is only ever the broadcast of a
  // request. A broadcast whose length only silence could tell is not read
  // at all: every parameter frame also starts with 0, and holding each one
  // until the line falls silent would slow every answer to the tool.
  struct Reading {
    ModbusFit fit;
    Length length;
  };
  const bool broadcast = bytes[0] == 0;
  Length request = RequestLength(bytes);
  if (broadcast && request.state == Length::kUnknown) request = kNo;
  const Reading readings[] = {
      {ModbusFit::kRequest, request},
      {ModbusFit::kReply, broadcast ? kNo : ReplyLength(bytes)},
  };
  bool pending = false;
  for (const Reading& r : readings) {
    if (r.length.state == Length::kKnown && r.length.size <= bytes.size()) {
      if (CrcHolds(bytes, r.length.size)) return {r.fit, r.length.size};
    } else if (r.length.state == Length::kKnown || r.length.state == Length::kPending) {
      pending = true;
    }
  }
  for (const Reading& r : readings) {
    if (r.length.state != Length::kUnknown) continue;
    // Only the line's silence ends it; one that has grown past the longest
    // frame there is was never a frame.
    if (lineSilent) {
      if (bytes.size() >= kMinFrame && bytes.size() <= kModbusMaxFrame &&
          CrcHolds(bytes, bytes.size())) {
        return {r.fit, bytes.size()};
      }
    } else if (bytes.size() < kModbusMaxFrame) {
      pending = true;
    }
  }
  return {pending && !lineSilent ? ModbusFit::kWait : ModbusFit::kNone};
}

}  // namespace quorix::sim
