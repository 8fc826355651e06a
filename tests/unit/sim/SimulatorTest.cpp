#include "Simulator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ByteString.h"
#include "ModbusRtu.h"

namespace {

using quorix::sim::Faults;
using quorix::sim::HexBytes;
using quorix::sim::Outgoing;
using quorix::sim::Simulator;

std::string WithCrc(std::string frame) {
  AppendModbusCrc(frame);
  return frame;
}

std::string Joined(const std::vector<Outgoing>& out) {
  std::string all;
  for (const Outgoing& o : out) all += o.bytes;
  return all;
}

struct Fixture {
  explicit Fixture(Faults faults = {})
      : sim(
            faults, [this](const std::string& line) { log.push_back(line); }, 0) {}
  std::string Ask(const std::string& request, std::int64_t nowMs = 0) {
    return Joined(sim.Receive(request, nowMs));
  }
  std::vector<std::string> log;
  Simulator sim;
};

// The reply records by the tool's layout: 4-byte numeric records, 18-byte
// text record 37, 6-byte text records 38 and 39.
struct Decoded {
  std::map<int, int> values;
  std::map<int, std::string> texts;
  std::vector<int> order;
  std::size_t leftOver = 0;
};
Decoded Decode(const std::string& reply) {
  Decoded d;
  std::size_t i = 0;
  while (reply.size() - i > 3) {
    const int code = static_cast<unsigned char>(reply[i + 1]);
    d.order.push_back(code);
    if (code >= 37 && code <= 39) {
      const std::size_t n = code == 37 ? 16 : 4;
      d.texts[code] = reply.substr(i + 2, n);
      i += 2 + n;
    } else {
      d.values[code] =
          static_cast<unsigned char>(reply[i + 2]) * 256 + static_cast<unsigned char>(reply[i + 3]);
      i += 4;
    }
  }
  d.leftOver = reply.size() - i;
  return d;
}

TEST(SimulatorTest, AnswersEachKindOfRequest) {
  struct Case {
    const char* what;
    std::string request;
    std::string reply;
  };
  const std::string tableRequest = Bytes({0x00, 0xFE, 0x00, 0x7B});
  const Case cases[] = {
      {"parameter echoes the value now in force", Bytes({0x00, 0x10, 0x01, 0x2C}),
       Bytes({0x00, 0x10, 0x01, 0x2C})},
      {"zeroing the partial totaliser", Bytes({0x00, 0x14, 0x00, 0x01}),
       Bytes({0x00, 0x14, 0x00, 0x01})},
      {"zeroing with another value is not confirmed", Bytes({0x00, 0x14, 0x00, 0x02}),
       Bytes({0x00, 0x14, 0x00, 0x00})},
      {"version is read only", Bytes({0x00, 0x20, 0x00, 0x05}), Bytes({0x00, 0x20, 0x00, 0xC8})},
      {"table cell", Bytes({0x00, 0x29, 0x01, 0x00}), Bytes({0x00, 0x29, 0x01, 0x00})},
      {"name text", std::string("\x00\x25", 2) + "Nivel do canal  ",
       std::string("\x00\x25", 2) + "Nivel do canal  "},
      {"unit text with degree sign", Bytes({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20}),
       Bytes({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20})},
      {"unknown code is not answered", Bytes({0x00, 0x05, 0x00, 0x01}), ""},
      {"totaliser, high word first", Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15}),
       Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0, 0xC9, 0xEB})},
      {"register it does not have", WithCrc(Bytes({0x01, 0x03, 0x00, 0x10, 0x00, 0x01})),
       Bytes({0x01, 0x83, 0x02, 0xC0, 0xF1})},
      {"range running past its registers", WithCrc(Bytes({0x01, 0x03, 0x00, 0x66, 0x00, 0x03})),
       BuildModbusExceptionReply(1, 3, 2)},
      {"bad CRC is ignored", Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x16}), ""},
      {"other station is ignored", WithCrc(Bytes({0x02, 0x03, 0x00, 0x60, 0x00, 0x02})), ""},
      // Its bytes 3 to 6 would read as the zero-totaliser command.
      {"other station's request is skipped whole",
       WithCrc(Bytes({0x02, 0x03, 0x00, 0x14, 0x00, 0x01})), ""},
      {"request for this station after noise",
       Bytes({0x07, 0x01, 0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15}),
       Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0, 0xC9, 0xEB})},
      {"garbage before a frame", Bytes({0xFF, 0x55, 0x03, 0x00, 0x0A, 0x00, 0x02}),
       Bytes({0x00, 0x0A, 0x00, 0x02})},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.sim.instrument().SetPartial(100000);
    EXPECT_EQ(HexBytes(f.Ask(c.request)), HexBytes(c.reply)) << c.what;
  }
}

TEST(SimulatorTest, KeepsWhatItIsSent) {
  Fixture f;
  f.sim.instrument().SetPartial(500);
  EXPECT_FALSE(f.sim.TakeStateChanged());
  f.Ask(Bytes({0x00, 0x10, 0x01, 0x2C}));
  EXPECT_TRUE(f.sim.TakeStateChanged());
  EXPECT_FALSE(f.sim.TakeStateChanged());
  f.Ask(Bytes({0x00, 0x47, 0x12, 0x34}));
  f.Ask(std::string("\x00\x26", 2) + "Niv ");
  f.Ask(Bytes({0x00, 0x14, 0x00, 0x01}));
  EXPECT_EQ(f.sim.instrument().Partial(), 0);
  EXPECT_TRUE(f.sim.TakeStateChanged());

  const Decoded upload = Decode(f.Ask(Bytes({0x00, 0xFF, 0x00, 0x7B})));
  EXPECT_FALSE(f.sim.TakeStateChanged()) << "reading changes nothing";
  EXPECT_EQ(upload.values.at(16), 300);
  EXPECT_EQ(upload.values.at(71), 0x1234);
  EXPECT_EQ(upload.texts.at(38), "Niv ");

  const std::string state = f.sim.instrument().StateText();
  for (const char* line : {"16=300\n", "71=4660\n", "38=Niv \n", "tot1=0\n", "32=200\n"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line;
  }
}

TEST(SimulatorTest, UploadIsOneReplyOfEveryRecord) {
  Fixture f;
  const std::vector<Outgoing> out = f.sim.Receive(Bytes({0x00, 0xFF, 0x00, 0x7B}), 0);
  ASSERT_EQ(out.size(), 1u);
  const Decoded d = Decode(out[0].bytes);
  EXPECT_EQ(d.leftOver, 0u);
  std::vector<int> expected;
  for (int code = 10; code <= 33; ++code) {
    if (code != 20) expected.push_back(code);
  }
  for (int code = 37; code <= 71; ++code) expected.push_back(code);
  EXPECT_EQ(d.order, expected);
  EXPECT_EQ(d.values.at(22), 1);
  EXPECT_EQ(d.values.at(32), 200);
  EXPECT_EQ(d.values.at(16), 150);
  EXPECT_EQ(d.texts.at(37), "Vazao           ");
  EXPECT_EQ(d.texts.at(39), "m3/h");

  const Decoded table = Decode(f.Ask(Bytes({0x00, 0xFE, 0x00, 0x7B})));
  EXPECT_EQ(table.order.size(), 32u);
  EXPECT_EQ(table.order.front(), 40);
  EXPECT_EQ(table.order.back(), 71);
  EXPECT_EQ(table.values, (std::map<int, int>(d.values.find(40), d.values.end())));
}

TEST(SimulatorTest, FramesArrivingInPiecesAreKeptWhole) {
  const std::string requests = Bytes({0x00, 0x10, 0x00, 0x64}) + std::string("\x00\x25", 2) +
                               "Temperatura     " +
                               Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15}) +
                               Bytes({0x00, 0x26, 0x54, 0x65, 0x6D, 0x70});
  Fixture whole;
  const std::string expected = whole.Ask(requests);
  ASSERT_EQ(Decode(expected.substr(0, 22)).order, (std::vector<int>{16, 37}));

  // One byte every 200 ms: slow, but never the silence that resets a receiver.
  Fixture bytewise;
  std::string got;
  std::int64_t now = 0;
  for (char byte : requests) {
    bytewise.sim.Tick(now);
    got += bytewise.Ask(std::string(1, byte), now);
    now += 200;
  }
  EXPECT_EQ(HexBytes(got), HexBytes(expected));
}

TEST(SimulatorTest, SilenceInsideAFrameResetsTheReceiver) {
  Fixture f;
  // A two-byte frame (a value that was not a number), then the next frame of
  // a paced download 300 ms later.
  EXPECT_EQ(f.Ask(Bytes({0x00, 0x10}), 0), "");
  f.sim.Tick(299);
  EXPECT_EQ(HexBytes(f.Ask(Bytes({0x00, 0x0B, 0x00, 0x03}), 300)), "00 0B 00 03");
  EXPECT_EQ(f.sim.instrument().Value(16), 150);

  // Dropped by the clock alone, with no byte to trigger it.
  EXPECT_EQ(f.Ask(Bytes({0x00, 0x11, 0x00}), 1000), "");
  ASSERT_TRUE(f.sim.NextDeadline().has_value());
  f.sim.Tick(*f.sim.NextDeadline());
  EXPECT_FALSE(f.sim.NextDeadline().has_value());
  EXPECT_NE(f.log.back().find("dropped"), std::string::npos);
  EXPECT_EQ(HexBytes(f.Ask(Bytes({0x00, 0x11, 0x00, 0x07}), 1300)), "00 11 00 07");
}

TEST(SimulatorTest, ModbusGoesToTheStationOfCode22) {
  Fixture f;
  const std::string toStation1 = WithCrc(Bytes({0x01, 0x03, 0x00, 0x64, 0x00, 0x01}));
  const std::string toStation5 = WithCrc(Bytes({0x05, 0x03, 0x00, 0x64, 0x00, 0x01}));
  f.Ask(Bytes({0x00, 0x16, 0x00, 0x05}));
  EXPECT_EQ(f.Ask(toStation1), "");
  const std::string reply = f.Ask(toStation5);
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[0], 5);
  EXPECT_EQ(ModbusCrc16(reply, reply.size()), 0);

  // 0 is the broadcast address and above 247 is reserved: no station.
  for (int station : {0, 248, 300}) {
    f.Ask(Bytes({0x00, 0x16, station >> 8, station & 0xFF}));
    for (int s = 1; s <= 255; ++s) {
      EXPECT_EQ(f.Ask(WithCrc(Bytes({s, 0x03, 0x00, 0x64, 0x00, 0x01}))), "") << station;
    }
  }
}

TEST(SimulatorTest, FaultsShapeTheReplies) {
  const std::string parameter = Bytes({0x00, 0x10, 0x00, 0x96});
  const std::string modbus = Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15});
  {
    Fixture f({.silent = true});
    EXPECT_TRUE(f.sim.Receive(parameter + modbus, 0).empty());
    EXPECT_EQ(f.sim.instrument().Value(16), 150);
  }
  {
    Fixture f({.delayMs = 700});
    const std::vector<Outgoing> out = f.sim.Receive(parameter + parameter, 1000);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].dueMs, 1700);
    EXPECT_EQ(out[0].bytes, parameter);
    EXPECT_GE(out[1].dueMs, out[0].dueMs);
  }
  {
    Fixture f({.splitMs = 150});
    const std::vector<Outgoing> out = f.sim.Receive(parameter, 1000);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].dueMs, 1000);
    EXPECT_EQ(out[1].dueMs, 1150);
    EXPECT_EQ(out[0].bytes + out[1].bytes, parameter);
    EXPECT_FALSE(out[0].bytes.empty());
    // A later reply waits for the second half of the one before.
    EXPECT_GE(f.sim.Receive(parameter, 1010).front().dueMs, 1150);
  }
  {
    Fixture f({.badCrc = true});
    EXPECT_EQ(f.Ask(parameter), parameter);
    const std::string reply = f.Ask(modbus);
    ASSERT_EQ(reply.size(), 9u);
    EXPECT_NE(ModbusCrc16(reply, reply.size()), 0);
    EXPECT_EQ(HexBytes(reply.substr(0, 7)), "01 03 04 00 00 00 00");
  }
}

TEST(SimulatorTest, FlowReadsRightWithTheToolsDecimalPoint) {
  // The tool shows the register with 3, 2, 1 or no decimals as the full scale
  // of each input grows; the value it shows must sit inside the scale.
  struct Case {
    int fullScale;
    int freqDivisor;
    int currentDivisor;
  };
  const Case cases[] = {{5, 1000, 1000}, {10, 1000, 100}, {50, 100, 100}, {150, 10, 10},
                        {1000, 10, 1},   {1500, 1, 1},    {20000, 1, 1}};
  for (const Case& c : cases) {
    Fixture f;
    f.Ask(Bytes({0x00, 16, c.fullScale >> 8, c.fullScale & 0xFF}));
    f.Ask(Bytes({0x00, 17, c.fullScale >> 8, c.fullScale & 0xFF}));
    for (int second = 0; second < 240; second += 7) {
      f.sim.Tick(second * 1000);
      const double freq = f.sim.instrument().Register(100) / double(c.freqDivisor);
      const double current = f.sim.instrument().Register(102) / double(c.currentDivisor);
      EXPECT_GE(freq, 0.2 * c.fullScale) << c.fullScale;
      EXPECT_LE(freq, 1.0 * c.fullScale) << c.fullScale;
      EXPECT_GE(current, 0.2 * c.fullScale) << c.fullScale;
      EXPECT_LE(current, 1.0 * c.fullScale) << c.fullScale;
      const int mA100 = f.sim.instrument().Register(103);
      EXPECT_GE(mA100, 400);
      EXPECT_LE(mA100, 2000);
    }
  }
}

TEST(SimulatorTest, TotalisersCountTheFlow) {
  Fixture f;
  f.sim.instrument().SetPartial(65535.5);
  // Defaults: frequency input, flow in l/s, totaliser in m3; full scale 150.
  f.sim.Tick(600 * 1000);
  const double counted = f.sim.instrument().Partial() - 65535.5;
  EXPECT_GT(counted, 600 * 0.4 * 150 / 1000);
  EXPECT_LT(counted, 600 * 0.8 * 150 / 1000);
  EXPECT_NEAR(f.sim.instrument().Accumulated(), counted, 1e-6);
  const std::uint32_t whole = static_cast<std::uint32_t>(f.sim.instrument().Partial());
  EXPECT_EQ(f.sim.instrument().Register(96), whole >> 16);
  EXPECT_EQ(f.sim.instrument().Register(97), whole & 0xFFFF);

  f.Ask(Bytes({0x00, 0x0C, 0x00, 0x01}), 600 * 1000);  // totaliser in litres
  f.Ask(Bytes({0x00, 0x14, 0x00, 0x01}), 600 * 1000);
  f.sim.Tick(610 * 1000);
  EXPECT_GT(f.sim.instrument().Partial(), 10 * 0.4 * 150);
  EXPECT_LT(f.sim.instrument().Partial(), 10 * 0.8 * 150);
  EXPECT_GT(f.sim.instrument().Accumulated(), counted + f.sim.instrument().Partial() - 1e-6);
}

}  // namespace
