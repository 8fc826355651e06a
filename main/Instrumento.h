// What the tool sends the Quorix and what it relies on getting back, in one
// place, so that the tool and the simulated instrument are written from the
// same facts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorix::instrumento {

// Parameter frame: 0x00, code, value high, value low (a value text that is
// not a number leaves only 0x00, code). Reply records: a numeric record is
// 4 bytes (unexamined byte, code, value high, value low); a text record is
// the unexamined byte, the code and its characters. No checksum, no header.
constexpr std::size_t kFrameSize = 4;
constexpr std::size_t kShortFrameSize = 2;
constexpr std::size_t kRecordSize = 4;

// The value a request without a value of its own carries.
constexpr std::uint16_t kRequestValue = 123;

// Parameter codes with a row on the main window.
constexpr std::uint8_t kFirstParameter = 10;
constexpr std::uint8_t kLastParameter = 33;

// Codes without a row.
constexpr std::uint8_t kZeroTotaliser = 20;    // command, value always 1
constexpr std::uint8_t kFirmwareVersion = 32;  // received only
constexpr std::uint8_t kStationCode = 22;      // the Modbus station number
constexpr std::uint8_t kUpload = 255;          // ask for every parameter
constexpr std::uint8_t kTableUpload = 254;     // ask for the linearisation table

// Text frames and records: 0x00, code, then the characters.
constexpr std::uint8_t kQuantityName = 37;   // 16 characters
constexpr std::uint8_t kQuantityShort = 38;  // 4 characters
constexpr std::uint8_t kQuantityUnit = 39;   // 4 characters
constexpr std::size_t TextLength(std::uint8_t code) { return code == kQuantityName ? 16 : 4; }
constexpr bool IsTextCode(std::uint8_t code) {
  return code >= kQuantityName && code <= kQuantityUnit;
}
// A unit typed as the single letter C goes out as 0xDF 'C' (the degree sign
// of the instrument's display); the tool drops the 0xDF it gets back.
constexpr std::uint8_t kDegreeSign = 0xDF;

// Linearisation table: cell c (1..16) has code 40 + 2(c-1) for its frequency
// and 41 + 2(c-1) for its flow.
constexpr std::uint8_t kFirstTableCode = 40;
constexpr std::uint8_t kLastTableCode = 71;
constexpr int kTablePoints = 16;
constexpr std::uint8_t FrequencyCode(int cell) { return static_cast<std::uint8_t>(38 + 2 * cell); }
constexpr std::uint8_t FlowCode(int cell) { return static_cast<std::uint8_t>(39 + 2 * cell); }

// Modbus RTU, function 3, to the station the instrument reports as code 22.
constexpr std::uint8_t kModbusReadHolding = 3;
constexpr std::uint16_t kRegisterTotaliser = 96;  // two registers, high word first
constexpr std::uint16_t kRegisterFlowFrequency = 100;
constexpr std::uint16_t kRegisterFlow420 = 102;

// Timing the tool relies on: a reply ends after this much silence, and its
// first byte must come within the time-out of the request.
constexpr int kEndOfReplyMs = 100;
constexpr int kReplyTimeoutMs = 2000;

}  // namespace quorix::instrumento
