// The state and the answers of a simulated Quorix: its parameters, texts,
// linearisation table, totalisers and a live flow, and the reply it gives to
// each complete request frame. Pure code: time comes in through Advance.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quorix::sim {

enum class FrameKind { kParameter, kText, kModbus };

struct Frame {
  FrameKind kind;
  std::string bytes;
};

struct Answer {
  std::string request;  // meaning of the request, for the log
  std::string reply;    // bytes to send; empty when the instrument stays silent
  std::string meaning;  // meaning of the reply, for the log
  bool stateChanged = false;
};

// Whether the instrument answers parameter or text frames of this code: its
// parameters, commands, table cells, texts and the two upload requests.
bool KnowsCode(std::uint8_t code);

// Modbus registers: 96-97 partial totaliser, 98-99 accumulated totaliser
// (high word first), 100 the flow through the frequency transducer, 101 the
// input frequency in Hz, 102 the value through the 4..20 mA transducer, 103
// the input current in hundredths of mA. Flows are integers scaled so the
// tool's decimal point (placed from the full scale) reads them right.
constexpr std::uint16_t kFirstRegister = 96;
constexpr std::uint16_t kLastRegister = 103;

class Instrument {
 public:
  Instrument();

  std::uint16_t Value(std::uint8_t code) const { return values_[code]; }
  const std::string& Text(std::uint8_t code) const;
  // The Modbus station: the value of code 22 when it is a usable address
  // (1..247); none otherwise.
  std::optional<std::uint8_t> Station() const;

  double Partial() const { return partial_; }
  double Accumulated() const { return accumulated_; }
  void SetPartial(double volume) { partial_ = volume; }
  // Fractions of full scale of the two inputs at the present moment.
  double FrequencyFraction() const;
  double CurrentFraction() const;
  std::uint16_t Register(std::uint16_t address) const;

  // Lets simulated time pass: the flow moves and the totalisers count it.
  void Advance(double seconds);

  // The answer to one complete frame, as the frame reader delimits them.
  Answer Handle(const Frame& frame);

  // Parameters, texts, table and totalisers as "code=value" lines.
  std::string StateText() const;

 private:
  Answer HandleParameter(const std::string& bytes);
  Answer HandleText(const std::string& bytes);
  Answer HandleModbus(const std::string& bytes);
  std::string Record(std::uint8_t code) const;
  std::string UploadReply() const;
  std::string TableReply() const;
  double FlowPerSecondInTotaliserUnits() const;

  std::array<std::uint16_t, 256> values_{};
  std::array<std::string, 3> texts_;
  double partial_ = 0;
  double accumulated_ = 0;
  double time_ = 0;
};

// Hex bytes separated by blanks, for the log.
std::string HexBytes(const std::string& bytes);

}  // namespace quorix::sim
