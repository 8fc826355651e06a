#include "FrameReader.h"

#include "ModbusFraming.h"
#include "main/Instrumento.h"

namespace quorix::sim {

namespace ins = quorix::instrumento;

namespace {
constexpr std::int64_t kUsPerSecond = 1000000;
constexpr std::int64_t kUsPerMs = 1000;
constexpr int kFixedSilencesAbove = 19200;
}  // namespace

RtuSilences SilencesAt(int baud) {
  const std::int64_t character = 10 * kUsPerSecond / baud;
  if (baud > kFixedSilencesAbove) return {character, 750, 1750};
  // 1.5 and 3.5 times 11 bits, in halves so nothing is rounded twice.
  return {character, 3 * 11 * kUsPerSecond / (2 * baud), 7 * 11 * kUsPerSecond / (2 * baud)};
}

FrameReader::FrameReader(LineTiming timing) : timing_(timing), silences_(SilencesAt(timing.baud)) {}

std::int64_t FrameReader::SilenceUs() const {
  return timing_.strict ? silences_.betweenUs : kReceiverResetMs * kUsPerMs;
}

Dropped FrameReader::Append(const std::string& bytes, std::int64_t nowUs) {
  if (bytes.empty()) return Expire(nowUs);
  // The silence before these bytes ends when the first of them began to
  // arrive; in strict timing, allow for the time they took on the line, so
  // bytes read together after a late wake-up do not look like a gap.
  std::int64_t silence = nowUs - lastByteUs_;
  if (timing_.strict) silence -= silences_.characterUs * static_cast<std::int64_t>(bytes.size());
  Dropped dropped;
  if (start_ < open_.size() && silence >= SilenceUs()) dropped = Settle();
  if (start_ < open_.size() && timing_.strict && silence > silences_.insideUs) gapInside_ = true;
  // Only the bytes not yet cut are kept, so skipping noise stays linear.
  open_.erase(0, start_);
  start_ = 0;
  open_ += bytes;
  lastByteUs_ = nowUs;
  return dropped;
}

Dropped FrameReader::Expire(std::int64_t nowUs) {
  if (start_ < open_.size() && nowUs - lastByteUs_ >= SilenceUs()) return Settle();
  return {};
}

std::optional<std::int64_t> FrameReader::ResetDeadline() const {
  if (start_ >= open_.size()) return std::nullopt;
  return lastByteUs_ + SilenceUs();
}

FrameReader::Cut FrameReader::CutFront(std::string_view bytes, bool lineSilent) {
  // 0x00 and a code the instrument knows is the tool's frame, though its
  // bytes may also make, or begin, a broadcast with a sound CRC: another
  // master's broadcast with that function is the rarer case on this line,
  // and holding the frame back for one would delay or lose the tool's.
  const bool known =
      bytes.size() >= 2 && bytes[0] == 0x00 && KnowsCode(static_cast<std::uint8_t>(bytes[1]));
  const ModbusReading modbus = known ? ModbusReading{} : ReadModbusFrame(bytes, lineSilent);
  switch (modbus.fit) {
    case ModbusFit::kRequest:
      return {Cut::kModbusRequest, modbus.size};
    case ModbusFit::kReply:
      return {Cut::kModbusReply, modbus.size};
    case ModbusFit::kWait:
      return {Cut::kWait};
    case ModbusFit::kNone:
      break;
  }
  if (bytes[0] != 0x00) return {Cut::kNoise, 1};
  // A parameter or text frame; one that the silence cut short holds nothing
  // after it, so all of it goes.
  if (bytes.size() < 2) return {lineSilent ? Cut::kPartial : Cut::kWait, bytes.size()};
  const auto code = static_cast<std::uint8_t>(bytes[1]);
  const bool text = ins::IsTextCode(code);
  const std::size_t size = text ? 2 + ins::TextLength(code) : ins::kFrameSize;
  if (bytes.size() < size) return {lineSilent ? Cut::kPartial : Cut::kWait, bytes.size()};
  return {text ? Cut::kText : Cut::kParameter, size};
}

bool FrameReader::Handed(const Cut& cut, const std::string& bytes,
                         std::optional<std::uint8_t> station) {
  switch (cut.kind) {
    case Cut::kParameter:
    case Cut::kText:
      return true;
    case Cut::kModbusRequest: {
      const auto to = static_cast<std::uint8_t>(bytes[0]);
      return station && (to == *station || to == 0);
    }
    default:
      return false;
  }
}

Dropped FrameReader::Settle() {
  Dropped dropped;
  const std::string_view block = std::string_view(open_).substr(start_);
  if (gapInside_) {
    dropped = {std::string(block), "silence inside the frame"};
  } else {
    for (std::size_t at = 0; at < block.size();) {
      const Cut cut = CutFront(block.substr(at), true);
      std::string bytes(block.substr(at, cut.size));
      at += cut.size;
      if (cut.kind == Cut::kPartial) {
        dropped = {std::move(bytes), "partial frame, line silent"};
      } else if (cut.kind == Cut::kNoise && !settled_.empty() &&
                 settled_.back().cut.kind == Cut::kNoise) {
        settled_.back().bytes += bytes;
      } else {
        settled_.push_back({cut, std::move(bytes)});
      }
    }
  }
  open_.clear();
  start_ = 0;
  gapInside_ = false;
  return dropped;
}

std::optional<Frame> FrameReader::Next(std::optional<std::uint8_t> station, std::string& skipped) {
  const auto hand = [&](const Cut& cut, std::string bytes) -> std::optional<Frame> {
    if (!Handed(cut, bytes, station)) {
      skipped += bytes;
      return std::nullopt;
    }
    const FrameKind kind = cut.kind == Cut::kParameter ? FrameKind::kParameter
                           : cut.kind == Cut::kText    ? FrameKind::kText
                                                       : FrameKind::kModbus;
    return Frame{kind, std::move(bytes)};
  };
  while (!settled_.empty()) {
    Piece piece = std::move(settled_.front());
    settled_.pop_front();
    if (auto frame = hand(piece.cut, std::move(piece.bytes))) return frame;
  }
  if (timing_.strict) return std::nullopt;
  while (start_ < open_.size()) {
    const Cut cut = CutFront(std::string_view(open_).substr(start_), false);
    if (cut.kind == Cut::kWait) return std::nullopt;
    std::string bytes = open_.substr(start_, cut.size);
    start_ += cut.size;
    if (auto frame = hand(cut, std::move(bytes))) return frame;
  }
  return std::nullopt;
}

}  // namespace quorix::sim
