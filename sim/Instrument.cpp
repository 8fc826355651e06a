#include "Instrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ModbusRtu.h"
#include "main/Instrumento.h"

namespace quorix::sim {

namespace ins = quorix::instrumento;

namespace {

constexpr std::uint16_t kFirmwareVersion = 200;  // shown by the tool as 2.0.0
constexpr std::uint8_t kModbusMaxStation = 247;
constexpr std::uint16_t kModbusMaxCount = 125;
constexpr std::uint8_t kBroadcast = 0;
constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalAddress = 2;
constexpr std::uint8_t kIllegalValue = 3;

// Codes of the parameter rows, with the values the tool itself starts from.
struct Default {
  std::uint8_t code;
  std::uint16_t value;
};
constexpr Default kDefaults[] = {
    {10, 1},  {11, 7},    {12, 2},    {13, 5}, {14, 5}, {15, 1}, {16, 150},
    {17, 50}, {18, 1},    {21, 1},    {22, 1}, {23, 4}, {24, 0}, {25, 0},
    {26, 0},  {27, 1000}, {28, 1000}, {29, 1}, {30, 1}, {31, 1}, {33, 1},
};

// The slow swing of a real flow: two periods so the two inputs do not move
// in step.
constexpr double kFrequencyPeriod = 120.0;
constexpr double kCurrentPeriod = 90.0;

bool IsStoredParameter(std::uint8_t code) {
  return code >= ins::kFirstParameter && code <= ins::kLastParameter &&
         code != ins::kZeroTotaliser && code != ins::kFirmwareVersion;
}

bool IsTableCode(std::uint8_t code) {
  return code >= ins::kFirstTableCode && code <= ins::kLastTableCode;
}

std::uint8_t At(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

std::string NumericRecord(std::uint8_t code, std::uint16_t value) {
  return {'\0', static_cast<char>(code), static_cast<char>(value >> 8),
          static_cast<char>(value & 0xFF)};
}

// The multiplier that makes the tool's decimal point, derived from the full
// scale as the tool derives it, fall in the right place.
int FrequencyScale(int fullScale) {
  if (fullScale > 1000) return 1;
  if (fullScale > 100) return 10;
  if (fullScale > 10) return 100;
  if (fullScale > 1) return 1000;
  return 1;
}
int CurrentScale(int fullScale) {
  if (fullScale >= 1000) return 1;
  if (fullScale >= 100) return 10;
  if (fullScale >= 10) return 100;
  if (fullScale >= 1) return 1000;
  return 1;
}

std::uint16_t Clamp16(double v) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
}

std::uint32_t Whole32(double v) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(v)) & 0xFFFFFFFFu);
}

// Texts as the log shows them: bytes outside printable ASCII as ".".
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c < 0x20 || c > 0x7E) c = '.';
  }
  return out;
}

std::string Padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace

bool KnowsCode(std::uint8_t code) {
  return (code >= ins::kFirstParameter && code <= ins::kLastParameter) || IsTableCode(code) ||
         ins::IsTextCode(code) || code == ins::kUpload || code == ins::kTableUpload;
}

std::string HexBytes(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Instrument::Instrument() {
  for (const Default& d : kDefaults) values_[d.code] = d.value;
  values_[ins::kFirmwareVersion] = kFirmwareVersion;
  // A table that rises evenly: 0..1500 Hz against 0..150 flow units.
  for (int cell = 1; cell <= ins::kTablePoints; ++cell) {
    values_[ins::FrequencyCode(cell)] = static_cast<std::uint16_t>(100 * (cell - 1));
    values_[ins::FlowCode(cell)] = static_cast<std::uint16_t>(10 * (cell - 1));
  }
  texts_[0] = Padded("Vazao", ins::TextLength(ins::kQuantityName));
  texts_[1] = Padded("Vaz", ins::TextLength(ins::kQuantityShort));
  texts_[2] = Padded("m3/h", ins::TextLength(ins::kQuantityUnit));
}

const std::string& Instrument::Text(std::uint8_t code) const {
  return texts_[code - ins::kQuantityName];
}

std::optional<std::uint8_t> Instrument::Station() const {
  const std::uint16_t station = values_[ins::kStationCode];
  if (station < 1 || station > kModbusMaxStation) return std::nullopt;
  return static_cast<std::uint8_t>(station);
}

double Instrument::FrequencyFraction() const {
  return 0.6 + 0.2 * std::sin(2 * std::numbers::pi * time_ / kFrequencyPeriod);
}

double Instrument::CurrentFraction() const {
  return 0.5 + 0.25 * std::sin(2 * std::numbers::pi * time_ / kCurrentPeriod + 1.0);
}

double Instrument::FlowPerSecondInTotaliserUnits() const {
  // Type of reading 2 and above (flume, flow through 4..20 mA) count the
  // 4..20 mA input; otherwise the frequency input.
  const bool current = values_[10] >= 2;
  const double flow = current ? CurrentFraction() * values_[17] : FrequencyFraction() * values_[16];
  const double litresPerSecond = values_[15] == 1 ? flow : flow / 3.6;   // 1 = l/s, else m3/h
  return values_[12] == 1 ? litresPerSecond : litresPerSecond / 1000.0;  // 1 = l, else m3
}

void Instrument::Advance(double seconds) {
  // Small steps, so the totalisers follow the swing of the flow.
  constexpr double kStep = 0.1;
  while (seconds > 0) {
    const double dt = std::min(seconds, kStep);
    const double volume = FlowPerSecondInTotaliserUnits() * dt;
    partial_ += volume;
    accumulated_ += volume;
    time_ += dt;
    seconds -= dt;
  }
}

std::uint16_t Instrument::Register(std::uint16_t address) const {
  switch (address) {
    case 96:
      return static_cast<std::uint16_t>(Whole32(partial_) >> 16);
    case 97:
      return static_cast<std::uint16_t>(Whole32(partial_) & 0xFFFF);
    case 98:
      return static_cast<std::uint16_t>(Whole32(accumulated_) >> 16);
    case 99:
      return static_cast<std::uint16_t>(Whole32(accumulated_) & 0xFFFF);
    case 100:
      return Clamp16(FrequencyFraction() * values_[16] * FrequencyScale(values_[16]));
    case 101:
      return Clamp16(FrequencyFraction() * 1000.0);
    case 102:
      return Clamp16(CurrentFraction() * values_[17] * CurrentScale(values_[17]));
    case 103:
      return Clamp16(400.0 + 1600.0 * CurrentFraction());
    default:
      return 0;
  }
}

std::string Instrument::Record(std::uint8_t code) const {
  if (ins::IsTextCode(code)) return std::string{'\0', static_cast<char>(code)} + Text(code);
  return NumericRecord(code, values_[code]);
}

std::string Instrument::UploadReply() const {
  std::string reply;
  for (int code = ins::kFirstParameter; code <= ins::kLastParameter; ++code) {
    if (code != ins::kZeroTotaliser) reply += Record(static_cast<std::uint8_t>(code));
  }
  for (std::uint8_t code : {ins::kQuantityName, ins::kQuantityShort, ins::kQuantityUnit}) {
    reply += Record(code);
  }
  return reply + TableReply();
}

std::string Instrument::TableReply() const {
  std::string reply;
  for (int code = ins::kFirstTableCode; code <= ins::kLastTableCode; ++code) {
    reply += Record(static_cast<std::uint8_t>(code));
  }
  return reply;
}

Answer Instrument::Handle(const Frame& frame) {
  switch (frame.kind) {
    case FrameKind::kParameter:
      return HandleParameter(frame.bytes);
    case FrameKind::kText:
      return HandleText(frame.bytes);
    case FrameKind::kModbus:
      return HandleModbus(frame.bytes);
  }
  return {};
}

Answer Instrument::HandleParameter(const std::string& bytes) {
  const std::uint8_t code = At(bytes, 1);
  const std::uint16_t value = static_cast<std::uint16_t>(At(bytes, 2) << 8 | At(bytes, 3));
  const std::string asked = "parameter " + std::to_string(code) + " value " + std::to_string(value);
  Answer a;
  if (IsStoredParameter(code) || IsTableCode(code)) {
    values_[code] = value;
    a = {asked, Record(code), "record " + std::to_string(code) + " = " + std::to_string(value),
         true};
  } else if (code == ins::kZeroTotaliser) {
    const bool zero = value == 1;
    if (zero) partial_ = 0;
    a = {asked, NumericRecord(code, zero ? 1 : 0),
         zero ? "partial totaliser zeroed" : "zeroing not confirmed", zero};
  } else if (code == ins::kFirmwareVersion) {
    a = {asked, Record(code), "firmware version " + std::to_string(values_[code])};
  } else if (code == ins::kUpload) {
    a = {"upload request", UploadReply(), "all parameters, texts and table"};
  } else if (code == ins::kTableUpload) {
    a = {"table upload request", TableReply(), "linearisation table"};
  } else {
    a = {asked, "", "unknown code, no answer"};
  }
  return a;
}

Answer Instrument::HandleText(const std::string& bytes) {
  const std::uint8_t code = At(bytes, 1);
  texts_[code - ins::kQuantityName] = bytes.substr(2);
  return {"text " + std::to_string(code) + " \"" + Printable(bytes.substr(2)) + "\"", Record(code),
          "text record " + std::to_string(code), true};
}

Answer Instrument::HandleModbus(const std::string& bytes) {
  const std::uint8_t station = At(bytes, 0);
  const std::uint8_t function = At(bytes, 1);
  Answer a;
  a.request = "modbus station " + std::to_string(station) + " function " + std::to_string(function);
  // A broadcast is never answered, not even with an exception, and the only
  // function there is reads: nothing a broadcast asks for is done.
  if (station == kBroadcast) {
    a.meaning = "broadcast, not answered";
    return a;
  }
  if (function != ins::kModbusReadHolding) {
    a.reply = BuildModbusExceptionReply(station, function, kIllegalFunction);
    a.meaning = "exception 1 (illegal function)";
    return a;
  }
  const std::uint16_t start = static_cast<std::uint16_t>(At(bytes, 2) << 8 | At(bytes, 3));
  const std::uint16_t count = static_cast<std::uint16_t>(At(bytes, 4) << 8 | At(bytes, 5));
  a.request += " read " + std::to_string(start) + " count " + std::to_string(count);
  if (count == 0 || count > kModbusMaxCount) {
    a.reply = BuildModbusExceptionReply(station, function, kIllegalValue);
    a.meaning = "exception 3 (illegal data value)";
  } else if (start < kFirstRegister || start + count - 1 > kLastRegister) {
    a.reply = BuildModbusExceptionReply(station, function, kIllegalAddress);
    a.meaning = "exception 2 (illegal data address)";
  } else {
    std::vector<std::uint16_t> registers;
    a.meaning = "registers";
    for (std::uint16_t r = start; r < start + count; ++r) {
      registers.push_back(Register(r));
      a.meaning += " " + std::to_string(r) + "=" + std::to_string(registers.back());
    }
    a.reply = BuildModbusReadReply(station, function, registers);
  }
  return a;
}

std::string Instrument::StateText() const {
  std::string out;
  const auto line = [&out](const std::string& key, const std::string& value) {
    out += key + "=" + value + "\n";
  };
  for (int code = ins::kFirstParameter; code <= ins::kLastParameter; ++code) {
    if (code != ins::kZeroTotaliser) line(std::to_string(code), std::to_string(values_[code]));
  }
  for (std::uint8_t code : {ins::kQuantityName, ins::kQuantityShort, ins::kQuantityUnit}) {
    line(std::to_string(code), Text(code));
  }
  for (int code = ins::kFirstTableCode; code <= ins::kLastTableCode; ++code) {
    line(std::to_string(code), std::to_string(values_[code]));
  }
  line("tot1", std::to_string(Whole32(partial_)));
  line("tot0", std::to_string(Whole32(accumulated_)));
  return out;
}

}  // namespace quorix::sim
