// The simulated instrument as the line sees it: frames cut from the bytes
// received, answered by the instrument model, with the faults asked for on
// the command line applied to the replies. Pure code: time is passed in, in
// microseconds, and the bytes to send come back with the moment they are due.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FrameReader.h"
#include "Instrument.h"

namespace quorix::sim {

struct Faults {
  bool silent = false;  // never answer
  int delayMs = 0;      // wait this long before answering
  int splitMs = 0;      // when > 0, send each reply in two halves this far apart
  bool badCrc = false;  // corrupt the CRC of Modbus replies
};

struct Outgoing {
  std::int64_t dueUs;
  std::string bytes;
};

class Simulator {
 public:
  using Log = std::function<void(const std::string& line)>;
  Simulator(Faults faults, Log log, std::int64_t startUs, LineTiming timing = {});

  Instrument& instrument() { return instrument_; }
  const Instrument& instrument() const { return instrument_; }

  // Takes the bytes received at nowUs and returns what to send, in order.
  std::vector<Outgoing> Receive(const std::string& bytes, std::int64_t nowUs);
  // Lets time pass with no byte received: the flow moves, and bytes held
  // until the line fell silent are answered or dropped.
  std::vector<Outgoing> Tick(std::int64_t nowUs);
  // When Tick next has held bytes to settle.
  std::optional<std::int64_t> NextDeadline() const { return reader_.ResetDeadline(); }
  // True once after each change of the parameters, texts, table or partial
  // totaliser.
  bool TakeStateChanged();
  // Whether each line of the log shows the frame's bytes (the default) or
  // only what it means and its length: an upload's reply is hundreds of
  // bytes, too many to follow on a terminal beside the tool.
  void LogBytes(bool show) { logBytes_ = show; }

 private:
  void AdvanceTo(std::int64_t nowUs);
  std::vector<Outgoing> AnswerFrames(std::int64_t nowUs);
  void Schedule(std::string reply, std::int64_t nowUs, std::vector<Outgoing>& out);
  void LogDropped(const std::string& bytes, const char* why);
  void LogFrame(const char* direction, const std::string& bytes, const std::string& meaning);

  Faults faults_;
  Log log_;
  Instrument instrument_;
  FrameReader reader_;
  std::int64_t clockUs_;
  std::int64_t lastDueUs_ = 0;
  bool stateChanged_ = false;
  bool logBytes_ = true;
};

}  // namespace quorix::sim
