// The telnet COM-PORT codec on whatever a server or the network sends: the
// same bytes read the same in one piece or cut in two, every answer is a
// whole negotiation command, and any data escaped reads back unchanged.
// Then a client and a server built from the same bytes talk: their start
// negotiation settles within two exchanges on the COM-PORT option, and the
// port settings, data and subcommands each sends reach the other as sent.
#include "Harness.h"
#include "Rfc2217.h"

namespace {

struct Reading {
  std::string data;
  std::string answer;
  std::vector<rfc2217::Received> subcommands;
  bool agreed;
  bool refused;
};

Reading Read(rfc2217::Session::Role role, const std::string& input, std::size_t cut) {
  rfc2217::Session session(role);
  session.Start();
  Reading r;
  session.Receive(input.substr(0, cut), r.data, r.answer);
  session.Receive(input.substr(cut), r.data, r.answer);
  r.subcommands = session.TakeSubcommands();
  r.agreed = session.ComPortAgreed();
  r.refused = session.ComPortRefused();
  return r;
}

// The settings, data and one more subcommand of a conversation, taken from
// the fuzz bytes; past their end every byte is zero.
struct Conversation {
  rfc2217::PortSettings settings;
  std::uint8_t code = 0;
  std::string value;
  std::string data;
};

Conversation ConversationOf(const std::uint8_t* bytes, std::size_t size) {
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? bytes[i] : 0; };
  Conversation c;
  c.settings.Baud = static_cast<std::uint32_t>(at(0)) << 24 | at(1) << 16 | at(2) << 8 | at(3);
  c.settings.DataSize = at(4);
  c.settings.FrameParity = static_cast<rfc2217::Parity>(at(5) % 5 + 1);
  c.settings.StopBits = static_cast<rfc2217::StopSize>(at(6) % 3 + 1);
  c.settings.FlowControl = static_cast<rfc2217::Flow>(at(7) % 3 + 1);
  c.settings.Dtr = (at(8) & 1) != 0;
  c.settings.Rts = (at(8) & 2) != 0;
  c.code = at(9);
  const std::size_t rest = size > 11 ? size - 11 : 0;
  const std::size_t length = std::min<std::size_t>(at(10) % 80, rest);
  c.value = fuzz::Bytes(bytes + 11, length);
  c.data = rest > length ? fuzz::Bytes(bytes + 11 + length, rest - length) : std::string();
  return c;
}

std::vector<rfc2217::Received> Expected(const rfc2217::PortSettings& s) {
  using rfc2217::Received;
  std::vector<Received> out;
  const std::string baud{static_cast<char>(s.Baud >> 24), static_cast<char>(s.Baud >> 16),
                         static_cast<char>(s.Baud >> 8), static_cast<char>(s.Baud)};
  out.push_back({rfc2217::kSetBaudRate, baud});
  out.push_back({rfc2217::kSetDataSize, std::string(1, static_cast<char>(s.DataSize))});
  out.push_back({rfc2217::kSetParity, std::string(1, static_cast<char>(s.FrameParity))});
  out.push_back({rfc2217::kSetStopSize, std::string(1, static_cast<char>(s.StopBits))});
  const auto control = [&](std::uint8_t v) {
    out.push_back({rfc2217::kSetControl, std::string(1, static_cast<char>(v))});
  };
  control(static_cast<std::uint8_t>(s.FlowControl));
  control(s.Dtr ? rfc2217::kDtrOn : rfc2217::kDtrOff);
  if (s.FlowControl != rfc2217::Flow::Hardware) control(s.Rts ? rfc2217::kRtsOn : rfc2217::kRtsOff);
  return out;
}

// Whether the subcommands received are those sent, the last one `code` with
// `value` unless the value was too long to be one. A value of a few bytes
// always arrives; one of 64 bytes or more never does.
bool ReceivedAsSent(std::vector<rfc2217::Received> received,
                    const std::vector<rfc2217::Received>& sent, std::uint8_t code,
                    const std::string& value) {
  if (received.size() == sent.size() + 1) {
    if (received.back() != rfc2217::Received{code, value} || value.size() >= 64) return false;
    received.pop_back();
  } else if (value.size() <= 32) {
    return false;
  }
  return received == sent;
}

void Converse(const std::uint8_t* bytes, std::size_t size) {
  using rfc2217::Session;
  const Conversation c = ConversationOf(bytes, size);
  Session client(Session::Role::Client);
  Session server(Session::Role::Server);
  std::string toServer = client.Start() + rfc2217::SettingsCommands(c.settings) +
                         rfc2217::Escape(c.data) + rfc2217::Subcommand(c.code, c.value);
  std::string toClient =
      server.Start() +
      rfc2217::SetBaudRate(c.settings.Baud, rfc2217::kSetBaudRate + rfc2217::kServerOffset) +
      rfc2217::Escape(c.data) + rfc2217::Subcommand(c.code, c.value);
  // The server takes its bytes cut where the data's first byte says.
  const std::size_t cut = c.data.empty() ? 0 : static_cast<std::uint8_t>(c.data[0]);
  std::string atServer, atClient;
  for (int exchange = 0; exchange < 2; ++exchange) {
    std::string fromServer, fromClient;
    const std::size_t at = std::min(cut, toServer.size());
    server.Receive(std::string_view(toServer).substr(0, at), atServer, fromServer);
    server.Receive(std::string_view(toServer).substr(at), atServer, fromServer);
    client.Receive(toClient, atClient, fromClient);
    toServer = fromClient;
    toClient = fromServer;
  }
  FUZZ_CHECK(toServer.empty() && toClient.empty());
  FUZZ_CHECK(client.ComPortAgreed() && server.ComPortAgreed());
  FUZZ_CHECK(!client.ComPortRefused() && !server.ComPortRefused());
  FUZZ_CHECK(atServer == c.data && atClient == c.data);

  const std::vector<rfc2217::Received> sent = Expected(c.settings);
  const std::vector<rfc2217::Received> atServerSubs = server.TakeSubcommands();
  FUZZ_CHECK(ReceivedAsSent(atServerSubs, sent, c.code, c.value));
  FUZZ_CHECK(rfc2217::BaudRateOf(atServerSubs.front().Value) == c.settings.Baud);
  FUZZ_CHECK(server.TakeSubcommands().empty());
  const std::vector<rfc2217::Received> atClientSubs = client.TakeSubcommands();
  const rfc2217::Received answer{rfc2217::kSetBaudRate + rfc2217::kServerOffset,
                                 sent.front().Value};
  FUZZ_CHECK(ReceivedAsSent(atClientSubs, {answer}, c.code, c.value));
  if (c.value.size() != 4) FUZZ_CHECK(rfc2217::BaudRateOf(c.value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  for (const auto role : {rfc2217::Session::Role::Client, rfc2217::Session::Role::Server}) {
    const Reading whole = Read(role, input, input.size());
    const Reading split = Read(role, input, cut);
    FUZZ_CHECK(whole.data == split.data && whole.answer == split.answer);
    FUZZ_CHECK(whole.subcommands == split.subcommands);
    FUZZ_CHECK(whole.agreed == split.agreed && whole.refused == split.refused);
    FUZZ_CHECK(!(whole.agreed && whole.refused));
    FUZZ_CHECK(whole.data.size() <= input.size());
    FUZZ_CHECK(whole.answer.size() % 3 == 0);
    for (std::size_t i = 0; i < whole.answer.size(); i += 3) {
      const auto verb = static_cast<std::uint8_t>(whole.answer[i + 1]);
      FUZZ_CHECK(static_cast<std::uint8_t>(whole.answer[i]) == rfc2217::kIac);
      FUZZ_CHECK(verb >= rfc2217::kWill && verb <= rfc2217::kDont);
    }
    for (const rfc2217::Received& sub : whole.subcommands) FUZZ_CHECK(sub.Value.size() < 64);
  }
  rfc2217::Session reader(rfc2217::Session::Role::Client);
  std::string back, answer;
  reader.Receive(rfc2217::Escape(input), back, answer);
  FUZZ_CHECK(back == input && answer.empty());
  Converse(data, size);
  return 0;
}
