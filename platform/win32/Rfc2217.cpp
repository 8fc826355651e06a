#include "Rfc2217.h"

namespace rfc2217 {
namespace {

// A COM-PORT value is a few bytes; anything longer is no subcommand of this
// option and is dropped rather than held without bound.
constexpr std::size_t kLongestValue = 64;

constexpr char Byte(std::uint8_t value) { return static_cast<char>(value); }

std::string One(std::uint8_t value) { return std::string(1, Byte(value)); }

std::string Command(std::uint8_t verb, std::uint8_t option) {
  return {Byte(kIac), Byte(verb), Byte(option)};
}

}  // namespace

std::string Escape(std::string_view data) {
  std::string out;
  out.reserve(data.size() + data.size() / 64);
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t iac = data.find(static_cast<char>(kIac), at);
    if (iac == std::string_view::npos) {
      out.append(data.substr(at));
      break;
    }
    out.append(data.substr(at, iac + 1 - at));
    out += static_cast<char>(kIac);
    at = iac + 1;
  }
  return out;
}

std::string Subcommand(std::uint8_t code, std::string_view value) {
  // The code is a byte of the subcommand like the value's: a 0xFF left
  // single would read as the start of the subcommand's end.
  return std::string{Byte(kIac), Byte(kSb), Byte(kComPort)} + Escape(One(code)) + Escape(value) +
         std::string{Byte(kIac), Byte(kSe)};
}

std::string SetBaudRate(std::uint32_t baud, std::uint8_t code) {
  const std::string value{
      Byte(static_cast<std::uint8_t>(baud >> 24)), Byte(static_cast<std::uint8_t>(baud >> 16)),
      Byte(static_cast<std::uint8_t>(baud >> 8)), Byte(static_cast<std::uint8_t>(baud))};
  return Subcommand(code, value);
}

std::string SetControl(std::uint8_t value) { return Subcommand(kSetControl, One(value)); }

std::string SettingsCommands(const PortSettings& s) {
  std::string out = SetBaudRate(s.Baud);
  out += Subcommand(kSetDataSize, One(s.DataSize));
  out += Subcommand(kSetParity, One(static_cast<std::uint8_t>(s.FrameParity)));
  out += Subcommand(kSetStopSize, One(static_cast<std::uint8_t>(s.StopBits)));
  out += SetControl(static_cast<std::uint8_t>(s.FlowControl));
  out += SetControl(s.Dtr ? kDtrOn : kDtrOff);
  if (s.FlowControl != Flow::Hardware) out += SetControl(s.Rts ? kRtsOn : kRtsOff);
  return out;
}

std::uint32_t BaudRateOf(std::string_view value) {
  if (value.size() != 4) return 0;
  std::uint32_t baud = 0;
  for (const char c : value) baud = baud << 8 | static_cast<std::uint8_t>(c);
  return baud;
}

Session::Session(Role role) : role_(role) {}

bool Session::WeWant(std::uint8_t option) const {
  if (option == kBinary) return true;
  return role_ == Role::Client ? option == kComPort : option == kSuppressGoAhead;
}

bool Session::TheyMay(std::uint8_t option) const {
  if (option == kBinary) return true;
  // A client lets the server suppress go-ahead (ser2net offers it); an
  // offer to echo is refused, as the far end must not send our bytes back.
  return role_ == Role::Client ? option == kSuppressGoAhead : option == kComPort;
}

std::string Session::Start() {
  std::string out;
  const auto offer = [&](std::uint8_t option) {
    us_[option] = State::WantYes;
    out += Command(kWill, option);
  };
  const auto ask = [&](std::uint8_t option) {
    them_[option] = State::WantYes;
    out += Command(kDo, option);
  };
  offer(kBinary);
  ask(kBinary);
  if (role_ == Role::Client) {
    offer(kComPort);
  } else {
    offer(kSuppressGoAhead);
    ask(kComPort);
  }
  return out;
}

bool Session::ComPortAgreed() const {
  return (role_ == Role::Client ? us_ : them_)[kComPort] == State::Yes;
}

void Session::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& answer) {
  const bool ours = verb == kDo || verb == kDont;
  const bool yes = verb == kDo || verb == kWill;
  State& state = ours ? us_[option] : them_[option];
  const bool wanted = ours ? WeWant(option) : TheyMay(option);
  const std::uint8_t agree = ours ? kWill : kDo;
  const std::uint8_t decline = ours ? kWont : kDont;
  const bool comPortSide = option == kComPort && ours == (role_ == Role::Client);
  if (yes) {
    if (state == State::Yes) return;
    if (state == State::WantYes) {
      state = State::Yes;
    } else if (wanted) {
      state = State::Yes;
      answer += Command(agree, option);
    } else {
      answer += Command(decline, option);
    }
    if (comPortSide && state == State::Yes) refused_ = false;
    return;
  }
  if (comPortSide && state != State::No) refused_ = true;
  if (state == State::Yes) answer += Command(decline, option);
  state = State::No;
}

void Session::EndSubcommand() {
  if (!subOverflow_ && sub_.size() >= 2 && static_cast<std::uint8_t>(sub_[0]) == kComPort) {
    received_.push_back({static_cast<std::uint8_t>(sub_[1]), sub_.substr(2)});
  }
  sub_.clear();
  subOverflow_ = false;
}

void Session::Receive(std::string_view bytes, std::string& data, std::string& answer) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Data runs to the next IAC in one piece: most of a line's bytes are
    // plain data.
    if (parse_ == Parse::Data) {
      const std::size_t iac = bytes.find(static_cast<char>(kIac), at);
      const std::size_t end = iac == std::string_view::npos ? bytes.size() : iac;
      data.append(bytes.substr(at, end - at));
      if (end == bytes.size()) return;
      at = end;
    }
    const char c = bytes[at];
    const auto b = static_cast<std::uint8_t>(c);
    switch (parse_) {
      case Parse::Data:
        // The run above stopped at this IAC.
        parse_ = Parse::Iac;
        break;
      case Parse::Iac:
        if (b == kIac) {
          data += c;
          parse_ = Parse::Data;
        } else if (b >= kWill) {
          verb_ = b;
          parse_ = Parse::Option;
        } else if (b == kSb) {
          sub_.clear();
          subOverflow_ = false;
          parse_ = Parse::Sub;
        } else {
          // NOP, go-ahead, a stray SE and the other one-byte commands carry
          // nothing for a serial line.
          parse_ = Parse::Data;
        }
        break;
      case Parse::Option:
        Negotiate(verb_, b, answer);
        parse_ = Parse::Data;
        break;
      case Parse::Sub:
        if (b == kIac) {
          parse_ = Parse::SubIac;
        } else if (sub_.size() < kLongestValue) {
          sub_ += c;
        } else {
          subOverflow_ = true;
        }
        break;
      case Parse::SubIac:
        if (b == kIac) {
          if (sub_.size() < kLongestValue) {
            sub_ += c;
          } else {
            subOverflow_ = true;
          }
          parse_ = Parse::Sub;
        } else if (b == kSe) {
          EndSubcommand();
          parse_ = Parse::Data;
        } else {
          // A subcommand cut short by another command: what came is
          // dropped and the command read as if the subcommand had ended.
          sub_.clear();
          subOverflow_ = false;
          parse_ = Parse::Iac;
          Receive(std::string_view(&c, 1), data, answer);
        }
        break;
    }
  }
}

std::vector<Received> Session::TakeSubcommands() {
  std::vector<Received> out;
  out.swap(received_);
  return out;
}

}  // namespace rfc2217
