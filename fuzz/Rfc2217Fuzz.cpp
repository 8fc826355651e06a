// The telnet COM-PORT codec on whatever a server or the network sends: the
// same bytes read the same in one piece or cut in two, every answer is a
// whole negotiation command, and any data escaped reads back unchanged.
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
  return 0;
}
