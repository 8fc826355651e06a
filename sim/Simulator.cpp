#include "Simulator.h"

#include <algorithm>
#include <utility>

namespace quorix::sim {

namespace {
constexpr std::int64_t kUsPerMs = 1000;
}  // namespace

Simulator::Simulator(Faults faults, Log log, std::int64_t startUs, LineTiming timing)
    : faults_(faults), log_(std::move(log)), reader_(timing), clockUs_(startUs) {}

void Simulator::AdvanceTo(std::int64_t nowUs) {
  if (nowUs > clockUs_) {
    instrument_.Advance(static_cast<double>(nowUs - clockUs_) / 1e6);
    clockUs_ = nowUs;
  }
}

void Simulator::LogFrame(const char* direction, const std::string& bytes,
                         const std::string& meaning) {
  if (logBytes_) {
    log_(std::string(direction) + " " + HexBytes(bytes) + " | " + meaning);
  } else {
    log_(std::string(direction) + " " + meaning + " (" + std::to_string(bytes.size()) + " bytes)");
  }
}

void Simulator::LogDropped(const std::string& bytes, const char* why) {
  if (!bytes.empty()) LogFrame("--", bytes, std::string("dropped: ") + why);
}

std::vector<Outgoing> Simulator::Tick(std::int64_t nowUs) {
  AdvanceTo(nowUs);
  const Dropped dropped = reader_.Expire(nowUs);
  LogDropped(dropped.bytes, dropped.why);
  return AnswerFrames(nowUs);
}

bool Simulator::TakeStateChanged() { return std::exchange(stateChanged_, false); }

std::vector<Outgoing> Simulator::Receive(const std::string& bytes, std::int64_t nowUs) {
  AdvanceTo(nowUs);
  const Dropped dropped = reader_.Append(bytes, nowUs);
  LogDropped(dropped.bytes, dropped.why);
  return AnswerFrames(nowUs);
}

std::vector<Outgoing> Simulator::AnswerFrames(std::int64_t nowUs) {
  std::vector<Outgoing> out;
  for (;;) {
    std::string skipped;
    std::optional<Frame> frame = reader_.Next(instrument_.Station(), skipped);
    LogDropped(skipped, "not a request for this instrument");
    if (!frame) break;
    Answer answer = instrument_.Handle(*frame);
    stateChanged_ = stateChanged_ || answer.stateChanged;
    LogFrame("rx", frame->bytes, answer.request);
    if (answer.reply.empty()) {
      if (!answer.meaning.empty()) log_("-- " + answer.meaning);
      continue;
    }
    if (faults_.silent) {
      log_("-- silent, not answering: " + answer.meaning);
      continue;
    }
    if (faults_.badCrc && frame->kind == FrameKind::kModbus) {
      answer.reply.back() = static_cast<char>(answer.reply.back() ^ 0xFF);
      answer.meaning += " (CRC corrupted)";
    }
    LogFrame("tx", answer.reply, answer.meaning);
    Schedule(std::move(answer.reply), nowUs, out);
  }
  return out;
}

void Simulator::Schedule(std::string reply, std::int64_t nowUs, std::vector<Outgoing>& out) {
  // Replies never overtake each other, whatever the delays.
  lastDueUs_ = std::max(lastDueUs_, nowUs + faults_.delayMs * kUsPerMs);
  if (faults_.splitMs > 0 && reply.size() > 1) {
    const std::size_t half = reply.size() / 2;
    out.push_back({lastDueUs_, reply.substr(0, half)});
    lastDueUs_ += faults_.splitMs * kUsPerMs;
    out.push_back({lastDueUs_, reply.substr(half)});
  } else {
    out.push_back({lastDueUs_, std::move(reply)});
  }
}

}  // namespace quorix::sim
