// The telnet COM-PORT codec byte by byte: the frames a port's settings
// become, the byte 0xFF in data both ways, negotiation between the two ends,
// and commands cut anywhere between two reads.
#include "Rfc2217.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rfc2217;

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST(Rfc2217, SettingsBecomeSubcommandsInThePortsOrder) {
  PortSettings s;
  s.Baud = 19200;
  s.DataSize = 7;
  s.FrameParity = Parity::Even;
  s.StopBits = StopSize::Two;
  s.Dtr = false;
  s.Rts = true;
  const std::string sb = B({255, 250, 44});
  const std::string se = B({255, 240});
  EXPECT_EQ(SettingsCommands(s), sb + B({1, 0, 0, 0x4B, 0}) + se + sb + B({2, 7}) + se + sb +
                                     B({3, 3}) + se + sb + B({4, 2}) + se + sb + B({5, 1}) + se +
                                     sb + B({5, 9}) + se + sb + B({5, 11}) + se);
  // Under hardware flow control the server drives RTS: no RTS command.
  s.FlowControl = Flow::Hardware;
  const std::string hardware = SettingsCommands(s);
  EXPECT_NE(hardware.find(sb + B({5, 3}) + se), std::string::npos);
  EXPECT_EQ(hardware.find(sb + B({5, 11}) + se), std::string::npos);
  EXPECT_EQ(hardware.find(sb + B({5, 12}) + se), std::string::npos);
}

TEST(Rfc2217, TheByte0xFFIsDoubledOutAndSingledIn) {
  const struct {
    std::string data;
    std::string wire;
  } cases[] = {
      {"", ""},
      {B({0x01, 0xFF, 0x02}), B({0x01, 0xFF, 0xFF, 0x02})},
      {B({0xFF, 0xFF}), B({0xFF, 0xFF, 0xFF, 0xFF})},
      {B({0xFE, 0xFD, 0xFB, 0xF0}), B({0xFE, 0xFD, 0xFB, 0xF0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escape(c.data), c.wire);
    Session session(Session::Role::Client);
    std::string data, answer;
    session.Receive(c.wire, data, answer);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(answer, "");
  }
  // A speed whose value holds 0xFF goes out with it doubled inside the
  // subcommand, and reads back whole.
  EXPECT_EQ(SetBaudRate(0x0001C2FF), B({255, 250, 44, 1, 0x00, 0x01, 0xC2, 0xFF, 0xFF, 255, 240}));
  Session server(Session::Role::Server);
  std::string data, answer;
  server.Receive(SetBaudRate(0x0001C2FF), data, answer);
  const std::vector<Received> got = server.TakeSubcommands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(BaudRateOf(got[0].Value), 0x0001C2FFu);
  EXPECT_EQ(data, "");
  // So does a code of 0xFF, which is no COM-PORT code but must not end the
  // subcommand early.
  EXPECT_EQ(Subcommand(0xFF, B({0x2C})), B({255, 250, 44, 0xFF, 0xFF, 0x2C, 255, 240}));
  server.Receive(Subcommand(0xFF, B({0x2C})), data, answer);
  EXPECT_EQ(server.TakeSubcommands(), (std::vector<Received>{{0xFF, B({0x2C})}}));
  EXPECT_EQ(data, "");
}

// Every way of cutting a stream of data, negotiation and a subcommand
// reads the same as the stream in one piece.
TEST(Rfc2217, CommandsSplitAnywhereBetweenReadsReadTheSame) {
  const std::string stream = B({'a', 255, 253,  44,  'b', 255, 255, 255, 250, 44,  101, 0,
                                0,   9,   0x60, 255, 240, 'c', 255, 251, 0,   255, 241, 'd'});
  Session whole(Session::Role::Client);
  whole.Start();
  std::string data, answer;
  whole.Receive(stream, data, answer);
  const std::vector<Received> subs = whole.TakeSubcommands();
  ASSERT_EQ(data, B({'a', 'b', 255, 'c', 'd'}));
  ASSERT_EQ(subs, (std::vector<Received>{{101, B({0, 0, 9, 0x60})}}));
  ASSERT_TRUE(whole.ComPortAgreed());
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    for (std::size_t second = cut; second < stream.size(); ++second) {
      Session split(Session::Role::Client);
      split.Start();
      std::string d, a;
      split.Receive(stream.substr(0, cut), d, a);
      split.Receive(stream.substr(cut, second - cut), d, a);
      split.Receive(stream.substr(second), d, a);
      ASSERT_EQ(d, data) << cut << " " << second;
      ASSERT_EQ(a, answer) << cut << " " << second;
      ASSERT_EQ(split.TakeSubcommands(), subs) << cut << " " << second;
    }
  }
}

// The two ends negotiate to agreement and then stay quiet: an answer only
// where the state changes, so neither loops answering the other.
TEST(Rfc2217, ClientAndServerAgreeOnTheOptionAndFallSilent) {
  Session client(Session::Role::Client);
  Session server(Session::Role::Server);
  std::string toServer = client.Start();
  EXPECT_EQ(toServer, B({255, 251, 0, 255, 253, 0, 255, 251, 44}));
  std::string toClient = server.Start();
  for (int round = 0; round < 4 && !(toServer.empty() && toClient.empty()); ++round) {
    std::string data, answerToServer, answerToClient;
    client.Receive(toClient, data, answerToServer);
    server.Receive(toServer, data, answerToClient);
    EXPECT_EQ(data, "");
    toServer = answerToServer;
    toClient = answerToClient;
  }
  EXPECT_EQ(toServer, "");
  EXPECT_EQ(toClient, "");
  EXPECT_TRUE(client.ComPortAgreed());
  EXPECT_TRUE(server.ComPortAgreed());
  EXPECT_FALSE(client.ComPortRefused());
}

TEST(Rfc2217, OptionsAreAnsweredAsTheClientCanTakeThem) {
  const struct {
    const char* what;
    std::string received;
    std::string answer;
    bool agreed;
    bool refused;
  } cases[] = {
      {"server agrees", B({255, 253, 44}), "", true, false},
      {"server refuses", B({255, 254, 44}), "", false, true},
      {"server agrees, then withdraws", B({255, 253, 44, 255, 254, 44}), B({255, 252, 44}), false,
       true},
      {"server offers to echo", B({255, 251, 1}), B({255, 254, 1}), false, false},
      {"server offers go-ahead suppression", B({255, 251, 3}), B({255, 253, 3}), false, false},
      {"server asks for terminal type", B({255, 253, 24}), B({255, 252, 24}), false, false},
      {"server asks again what was agreed", B({255, 253, 44, 255, 253, 44}), "", true, false},
      {"server stops an option never on", B({255, 252, 1}), "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session client(Session::Role::Client);
    client.Start();
    std::string data, answer;
    client.Receive(c.received, data, answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(client.ComPortAgreed(), c.agreed);
    EXPECT_EQ(client.ComPortRefused(), c.refused);
    EXPECT_EQ(data, "");
  }
}

TEST(Rfc2217, SubcommandsOutOfTheOrdinaryAreDroppedNotHeld) {
  Session client(Session::Role::Client);
  std::string data, answer;
  // Another option's subcommand, an empty one, one cut short by a command,
  // and one longer than any COM-PORT value: none is a COM-PORT answer, and
  // the data around them passes.
  client.Receive(B({255, 250, 24,  1,  255, 240, 'x', 255, 250, 255,
                    240, 255, 250, 44, 105, 8,   255, 253, 0,   'y'}),
                 data, answer);
  client.Receive(B({255, 250, 44, 101}) + std::string(500, 'z') + B({255, 240, 'w'}), data, answer);
  EXPECT_EQ(data, "xyw");
  EXPECT_EQ(client.TakeSubcommands(), std::vector<Received>{});
  EXPECT_EQ(answer, B({255, 251, 0}));
}

}  // namespace
