// The simulated instrument's receiver, in both timing modes, fed any bytes
// in any pieces and pauses: every frame it hands on is one the instrument may
// take (a parameter or text frame, or a Modbus request with a sound CRC for
// this station or broadcast), a broadcast is never answered, and every
// Modbus answer is addressed from this station with a sound CRC.
#include "FrameReader.h"
#include "Harness.h"
#include "Instrument.h"
#include "ModbusRtu.h"

namespace {

using quorix::sim::FrameKind;

void Drain(quorix::sim::FrameReader& reader, quorix::sim::Instrument& instrument) {
  std::string skipped;
  while (const auto frame = reader.Next(instrument.Station(), skipped)) {
    FUZZ_CHECK(!frame->bytes.empty());
    const quorix::sim::Answer answer = instrument.Handle(*frame);
    if (frame->kind != FrameKind::kModbus) {
      FUZZ_CHECK(frame->bytes[0] == '\0');
      continue;
    }
    FUZZ_CHECK(ModbusCrc16(frame->bytes, frame->bytes.size()) == 0);
    const auto station = static_cast<std::uint8_t>(frame->bytes[0]);
    FUZZ_CHECK(station == 0 || station == instrument.Station());
    if (station == 0) {
      FUZZ_CHECK(answer.reply.empty());
    } else if (!answer.reply.empty()) {
      FUZZ_CHECK(static_cast<std::uint8_t>(answer.reply[0]) == station);
      FUZZ_CHECK(ModbusCrc16(answer.reply, answer.reply.size()) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr int kBauds[] = {1200, 2400, 9600, 19200, 115200};
  const quorix::sim::LineTiming timing{(data[0] & 0x80) != 0, kBauds[data[0] % 5]};
  quorix::sim::FrameReader reader(timing);
  quorix::sim::Instrument instrument;
  // Each piece: a pause before it (in units of 0.5 ms), its length, its bytes.
  std::int64_t nowUs = 0;
  std::size_t i = 1;
  while (i + 1 < size) {
    nowUs += static_cast<std::int64_t>(data[i]) * 500;
    const std::size_t length = std::min<std::size_t>(data[i + 1], size - i - 2);
    reader.Append(fuzz::Bytes(data + i + 2, length), nowUs);
    i += 2 + length;
    Drain(reader, instrument);
  }
  reader.Expire(nowUs + 10'000'000);
  Drain(reader, instrument);
  FUZZ_CHECK(!reader.ResetDeadline().has_value());
  return 0;
}
