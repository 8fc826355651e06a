#include "Simulator.h"

#include <algorithm>
#include <utility>

namespace quorix::sim {

Simulator::Simulator(Faults faults, Log log, std::int64_t startMs)
    : faults_(faults), log_(std::move(log)), clockMs_(startMs) {}

void Simulator::AdvanceTo(std::int64_t nowMs) {
  if (nowMs > clockMs_) {
    instrument_.Advance(static_cast<double>(nowMs - clockMs_) / 1000.0);
    clockMs_ = nowMs;
  }
}

void Simulator::LogDropped(const std::string& bytes, const char* why) {
  if (!bytes.empty()) log_("-- " + HexBytes(bytes) + " | dropped: " + why);
}

void Simulator::Tick(std::int64_t nowMs) {
  AdvanceTo(nowMs);
  LogDropped(reader_.Expire(nowMs), "partial frame, line silent");
}

bool Simulator::TakeStateChanged() { return std::exchange(stateChanged_, false); }

std::vector<Outgoing> Simulator::Receive(const std::string& bytes, std::int64_t nowMs) {
  AdvanceTo(nowMs);
  LogDropped(reader_.Append(bytes, nowMs), "partial frame, line silent");
  std::vector<Outgoing> out;
  for (;;) {
    std::string skipped;
    std::optional<Frame> frame = reader_.Next(instrument_.Station(), skipped);
    LogDropped(skipped, "not a request for this instrument");
    if (!frame) break;
    Answer answer = instrument_.Handle(*frame);
    stateChanged_ = stateChanged_ || answer.stateChanged;
    log_("rx " + HexBytes(frame->bytes) + " | " + answer.request);
    if (answer.reply.empty()) continue;
    if (faults_.silent) {
      log_("-- silent, not answering: " + answer.meaning);
      continue;
    }
    if (faults_.badCrc && frame->kind == FrameKind::kModbus) {
      answer.reply.back() = static_cast<char>(answer.reply.back() ^ 0xFF);
      answer.meaning += " (CRC corrupted)";
    }
    log_("tx " + HexBytes(answer.reply) + " | " + answer.meaning);
    Schedule(std::move(answer.reply), nowMs, out);
  }
  return out;
}

void Simulator::Schedule(std::string reply, std::int64_t nowMs, std::vector<Outgoing>& out) {
  // Replies never overtake each other, whatever the delays.
  lastDueMs_ = std::max(lastDueMs_, nowMs + faults_.delayMs);
  if (faults_.splitMs > 0 && reply.size() > 1) {
    const std::size_t half = reply.size() / 2;
    out.push_back({lastDueMs_, reply.substr(0, half)});
    lastDueMs_ += faults_.splitMs;
    out.push_back({lastDueMs_, reply.substr(half)});
  } else {
    out.push_back({lastDueMs_, std::move(reply)});
  }
}

}  // namespace quorix::sim
