#include "FrameReader.h"

#include "ModbusRtu.h"
#include "main/Instrumento.h"

namespace quorix::sim {

namespace ins = quorix::instrumento;

namespace {
constexpr std::size_t kModbusRequestSize = 8;
constexpr std::uint8_t kModbusMaxStation = 247;
}  // namespace

std::string FrameReader::Append(const std::string& bytes, std::int64_t nowMs) {
  std::string dropped = Expire(nowMs);
  buffer_ += bytes;
  if (!bytes.empty()) lastByteMs_ = nowMs;
  return dropped;
}

std::string FrameReader::Expire(std::int64_t nowMs) {
  std::string dropped;
  if (!buffer_.empty() && nowMs - lastByteMs_ >= kReceiverResetMs) dropped.swap(buffer_);
  return dropped;
}

std::optional<std::int64_t> FrameReader::ResetDeadline() const {
  if (buffer_.empty()) return std::nullopt;
  return lastByteMs_ + kReceiverResetMs;
}

std::optional<Frame> FrameReader::Next(std::optional<std::uint8_t> station, std::string& skipped) {
  while (!buffer_.empty()) {
    const auto first = static_cast<std::uint8_t>(buffer_[0]);
    if (first == 0x00) {
      if (buffer_.size() < 2) return std::nullopt;
      const auto code = static_cast<std::uint8_t>(buffer_[1]);
      const bool text = ins::IsTextCode(code);
      const std::size_t size = text ? 2 + ins::TextLength(code) : ins::kFrameSize;
      if (buffer_.size() < size) return std::nullopt;
      Frame frame{text ? FrameKind::kText : FrameKind::kParameter, buffer_.substr(0, size)};
      buffer_.erase(0, size);
      return frame;
    }
    if (first >= 1 && first <= kModbusMaxStation) {
      const bool ours = station && first == *station;
      // A request to this station may still be arriving; wait for it. A
      // request to another station that is here whole is skipped whole, so
      // its bytes are not read as a parameter frame; otherwise the byte is
      // noise, and waiting on it could swallow the frame behind it.
      if (ours && buffer_.size() < 2) return std::nullopt;
      if (buffer_.size() >= 2 && static_cast<std::uint8_t>(buffer_[1]) == ins::kModbusReadHolding) {
        if (ours && buffer_.size() < kModbusRequestSize) return std::nullopt;
        if (buffer_.size() >= kModbusRequestSize && ModbusCrc16(buffer_, kModbusRequestSize) == 0) {
          std::string request = buffer_.substr(0, kModbusRequestSize);
          buffer_.erase(0, kModbusRequestSize);
          if (ours) return Frame{FrameKind::kModbus, request};
          skipped += request;
          continue;
        }
      }
    }
    skipped += buffer_[0];
    buffer_.erase(0, 1);
  }
  return std::nullopt;
}

}  // namespace quorix::sim
