#include "ModbusRtu.h"

#include <algorithm>

#include "SysUtils.h"

std::string ModbusRequest;
ModbusRegisterArray ModbusRegisters{};

std::uint16_t ModbusCrc16(const std::string& bytes, std::size_t n) {
  n = std::min(n, bytes.size());
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (crc & 1) != 0;
      crc >>= 1;
      if (out) crc ^= 0xA001;
    }
  }
  return crc;
}

void AppendModbusCrc(std::string& frame) {
  const std::uint16_t crc = ModbusCrc16(frame, frame.size());
  frame += static_cast<char>(crc & 0xFF);
  frame += static_cast<char>(crc >> 8);
}

void BuildModbusRequest(std::uint16_t station, std::uint16_t function, std::uint16_t start,
                        std::uint16_t count) {
  ModbusRequest.clear();
  ModbusRequest += static_cast<char>(station & 0xFF);
  ModbusRequest += static_cast<char>(function & 0xFF);
  ModbusRequest += static_cast<char>(start >> 8);
  ModbusRequest += static_cast<char>(start & 0xFF);
  ModbusRequest += static_cast<char>(count >> 8);
  ModbusRequest += static_cast<char>(count & 0xFF);
  AppendModbusCrc(ModbusRequest);
}

namespace {

constexpr std::size_t kHeaderSize = 3;  // station, function, byte count
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kKeptRegisters = 4;

std::uint8_t ByteAt(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

}  // namespace

// The caller passes the reply only when its CRC checks, so the last two bytes
// are the CRC and never register data. The parser reads no byte that is not
// there: a byte count that announces more than the reply holds yields only
// the registers that arrived whole (and the value is combined from those), at
// most four registers are kept, and a reply of fewer than three bytes yields
// 0. With two or more registers the value is first * 65536 + second taken
// modulo 2^32 as a signed 32-bit number, so a first register of 0x8000 or
// more gives a negative value; it is computed unsigned so nothing overflows.
void ParseModbusReply(const std::string& reply) {
  ModbusRegisters[1] = 0;
  ModbusRegisters[2] = 0;
  if (reply.size() < kHeaderSize) return;
  const std::uint8_t function = ByteAt(reply, 1);
  if (function != 3 && function != 4) return;
  const std::size_t announced = ByteAt(reply, 2) / 2;
  const std::size_t dataBytes =
      reply.size() >= kHeaderSize + kCrcSize ? reply.size() - kHeaderSize - kCrcSize : 0;
  const std::size_t n = std::min({announced, dataBytes / 2, kKeptRegisters});
  for (std::size_t j = 1; j <= n; ++j) {
    const std::size_t at = kHeaderSize + 2 * (j - 1);
    ModbusRegisters[j] = ByteAt(reply, at) * 256 + ByteAt(reply, at + 1);
  }
  const std::uint32_t factor = n >= 2 ? 65536u : 1u;
  const std::uint32_t combined = static_cast<std::uint32_t>(ModbusRegisters[1]) * factor +
                                 static_cast<std::uint32_t>(ModbusRegisters[2]);
  ModbusRegisters[1] = static_cast<std::int32_t>(combined);
}

std::uint8_t ModbusStation(const std::string& echoText) {
  std::int32_t value = 0;
  if (!vcl::TryStrToInt(echoText, value)) return 1;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
}

std::string BuildModbusReadReply(std::uint8_t station, std::uint8_t function,
                                 const std::vector<std::uint16_t>& registers) {
  std::string frame;
  frame += static_cast<char>(station);
  frame += static_cast<char>(function);
  frame += static_cast<char>((registers.size() * 2) & 0xFF);
  for (std::uint16_t r : registers) {
    frame += static_cast<char>(r >> 8);
    frame += static_cast<char>(r & 0xFF);
  }
  AppendModbusCrc(frame);
  return frame;
}

std::string BuildModbusExceptionReply(std::uint8_t station, std::uint8_t function,
                                      std::uint8_t exceptionCode) {
  std::string frame;
  frame += static_cast<char>(station);
  frame += static_cast<char>(function | 0x80);
  frame += static_cast<char>(exceptionCode);
  AppendModbusCrc(frame);
  return frame;
}
