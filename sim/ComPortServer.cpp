#include "ComPortServer.h"

namespace quorix::sim {
namespace {

constexpr char kParities[] = {'?', 'N', 'O', 'E', 'M', 'S'};

}  // namespace

std::string LineSettings::Text() const {
  return std::to_string(baud) + " " + std::to_string(dataBits) + parity + stop;
}

ComPortServer::ComPortServer(std::uint32_t baud, Log log)
    : session_(rfc2217::Session::Role::Server), log_(std::move(log)) {
  settings_.baud = baud;
}

std::string ComPortServer::Start() { return session_.Start(); }

void ComPortServer::Receive(std::string_view bytes, std::string& data, std::string& answer) {
  const bool wasRefused = session_.ComPortRefused();
  session_.Receive(bytes, data, answer);
  bool told = false;
  for (const rfc2217::Received& sub : session_.TakeSubcommands()) {
    answer += Answer(sub);
    told = told || (sub.Code >= rfc2217::kSetBaudRate && sub.Code <= rfc2217::kSetControl);
  }
  // One line for the settings a client applies at once.
  if (told) {
    log_("-- rfc2217: line " + settings_.Text() + ", DTR " + (settings_.dtr ? "on" : "off") +
         ", RTS " + (settings_.rts ? "on" : "off"));
  }
  if (!wasRefused && session_.ComPortRefused()) log_("-- rfc2217: the client refused COM-PORT");
}

// A value 0 asks what is in force; any other sets it, where it is one the
// line can take. The answer always carries the value in force.
std::string ComPortServer::Answer(const rfc2217::Received& sub) {
  using namespace rfc2217;
  const std::uint8_t reply = static_cast<std::uint8_t>(sub.Code + kServerOffset);
  const std::uint8_t value = sub.Value.empty() ? 0 : static_cast<std::uint8_t>(sub.Value[0]);
  std::string out;
  switch (sub.Code) {
    case kSetBaudRate: {
      const std::uint32_t baud = BaudRateOf(sub.Value);
      if (baud != 0) settings_.baud = baud;
      out = SetBaudRate(settings_.baud, reply);
      break;
    }
    case kSetDataSize:
      if (value >= 5 && value <= 8) settings_.dataBits = value;
      out = Subcommand(reply, std::string(1, static_cast<char>(settings_.dataBits)));
      break;
    case kSetParity: {
      if (value >= 1 && value <= 5) settings_.parity = kParities[value];
      std::uint8_t now = 1;
      while (kParities[now] != settings_.parity) ++now;
      out = Subcommand(reply, std::string(1, static_cast<char>(now)));
      break;
    }
    case kSetStopSize: {
      if (value == 1) settings_.stop = "1";
      if (value == 2) settings_.stop = "2";
      if (value == 3) settings_.stop = "1.5";
      const std::string_view stop = settings_.stop;
      const char now = stop == "1" ? 1 : stop == "2" ? 2 : 3;
      out = Subcommand(reply, std::string(1, now));
      break;
    }
    case kSetControl:
      if (value == kDtrOn || value == kDtrOff) settings_.dtr = value == kDtrOn;
      if (value == kRtsOn || value == kRtsOff) settings_.rts = value == kRtsOn;
      out = Subcommand(reply, sub.Value);
      break;
    default:
      // Purges, flow suspension and the notification masks: taken as done.
      out = Subcommand(reply, sub.Value);
      break;
  }
  return out;
}

}  // namespace quorix::sim
