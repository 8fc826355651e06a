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
using quorix::sim::LineTiming;
using quorix::sim::Outgoing;
using quorix::sim::Simulator;

std::string WithCrc(std::string frame) {
  AppendModbusCrc(frame);
  return frame;
}

constexpr std::int64_t kMs = 1000;  // the simulator counts microseconds

std::string Joined(const std::vector<Outgoing>& out) {
  std::string all;
  for (const Outgoing& o : out) all += o.bytes;
  return all;
}

struct Fixture {
  explicit Fixture(Faults faults = {}, LineTiming timing = {})
      : sim(
            faults, [this](const std::string& line) { log.push_back(line); }, 0, timing) {}
  // Sends the request, then lets the line fall silent, as a master waiting
  // for the answer does: bytes that could still have been the start of a
  // Modbus frame are settled then.
  std::string Ask(const std::string& request, std::int64_t nowUs = 0) {
    std::string reply = Joined(sim.Receive(request, nowUs));
    if (const auto deadline = sim.NextDeadline()) reply += Joined(sim.Tick(*deadline));
    return reply;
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
      // The count is checked before the range, as Modbus orders them.
      {"count of 0", WithCrc(Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x00})),
       BuildModbusExceptionReply(1, 3, 3)},
      {"count over 125", WithCrc(Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x7E})),
       BuildModbusExceptionReply(1, 3, 3)},
      {"count of 125, past its registers", WithCrc(Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x7D})),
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
    got += Joined(bytewise.sim.Tick(now));
    got += Joined(bytewise.sim.Receive(std::string(1, byte), now));
    now += 200 * kMs;
  }
  EXPECT_EQ(HexBytes(got), HexBytes(expected));
}

TEST(SimulatorTest, SilenceInsideAFrameResetsTheReceiver) {
  Fixture f;
  // A two-byte frame (a value that was not a number), then the next frame of
  // a paced download 300 ms later.
  EXPECT_EQ(Joined(f.sim.Receive(Bytes({0x00, 0x10}), 0)), "");
  EXPECT_EQ(Joined(f.sim.Tick(299 * kMs)), "");
  EXPECT_EQ(HexBytes(f.Ask(Bytes({0x00, 0x0B, 0x00, 0x03}), 300 * kMs)), "00 0B 00 03");
  EXPECT_EQ(f.sim.instrument().Value(16), 150);

  // Dropped by the clock alone, with no byte to trigger it.
  EXPECT_EQ(Joined(f.sim.Receive(Bytes({0x00, 0x11, 0x00}), 1000 * kMs)), "");
  ASSERT_TRUE(f.sim.NextDeadline().has_value());
  f.sim.Tick(*f.sim.NextDeadline());
  EXPECT_FALSE(f.sim.NextDeadline().has_value());
  EXPECT_NE(f.log.back().find("dropped"), std::string::npos);
  EXPECT_EQ(HexBytes(f.Ask(Bytes({0x00, 0x11, 0x00, 0x07}), 1300 * kMs)), "00 11 00 07");
}

TEST(SimulatorTest, ASummaryLogSaysWhatEachFrameMeansAndItsLengthWithoutItsBytes) {
  Fixture f;
  f.sim.LogBytes(false);
  const std::string reply = f.Ask(Bytes({0x00, 0xFF, 0x00, 0x7B}));
  f.Ask(Bytes({0x00, 0x10, 0x01, 0x2C}), 1000 * kMs);
  f.sim.Receive(Bytes({0x00, 0x11, 0x00}), 2000 * kMs);
  f.sim.Tick(*f.sim.NextDeadline());
  ASSERT_EQ(f.log.size(), 5u);
  EXPECT_EQ(f.log[0], "rx upload request (4 bytes)");
  EXPECT_EQ(f.log[1],
            "tx all parameters, texts and table (" + std::to_string(reply.size()) + " bytes)");
  EXPECT_EQ(f.log[2], "rx parameter 16 value 300 (4 bytes)");
  EXPECT_EQ(f.log[3], "tx record 16 = 300 (4 bytes)");
  EXPECT_EQ(f.log[4].rfind("-- dropped: ", 0), 0u) << f.log[4];
  EXPECT_NE(f.log[4].find(" (3 bytes)"), std::string::npos) << f.log[4];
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

TEST(SimulatorTest, ModbusFramesAreNeverReadAsParameterFrames) {
  // Each frame carries bytes that, read from a 0x00 on, are a parameter
  // frame: zero the totaliser (00 14 00 01), set code 21 or 16. Whatever its
  // function and station, request or reply, it is skipped whole, and the
  // parameter frame right behind it is answered. At this instrument's
  // station (1) every function but 3 gets exception 1.
  struct Case {
    const char* what;
    std::string frame;
    std::string reply;
  };
  const Case cases[] = {
      {"write to station 7", Bytes({0x07, 0x06, 0x00, 0x15, 0x00, 0x03, 0xD8, 0x69}), ""},
      {"write to this station", Bytes({0x01, 0x06, 0x00, 0x14, 0x00, 0x01, 0x08, 0x0E}),
       BuildModbusExceptionReply(1, 6, 1)},
      {"read input registers", WithCrc(Bytes({0x01, 0x04, 0x00, 0x14, 0x00, 0x01})),
       BuildModbusExceptionReply(1, 4, 1)},
      {"diagnostics", WithCrc(Bytes({0x01, 0x08, 0x00, 0x00, 0x14, 0x00})),
       BuildModbusExceptionReply(1, 8, 1)},
      {"report server id", WithCrc(Bytes({0x01, 0x11})), BuildModbusExceptionReply(1, 17, 1)},
      {"write coil", WithCrc(Bytes({0x02, 0x05, 0x00, 0x14, 0xFF, 0x00})), ""},
      {"write coils", WithCrc(Bytes({0x02, 0x0F, 0x00, 0x00, 0x00, 0x10, 0x02, 0x00, 0x14})), ""},
      {"write registers",
       WithCrc(Bytes({0x02, 0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x14, 0x00, 0x01})), ""},
      {"write registers here",
       WithCrc(Bytes({0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x14, 0x00, 0x01})),
       BuildModbusExceptionReply(1, 16, 1)},
      {"read file record",
       WithCrc(Bytes({0x02, 0x14, 0x07, 0x06, 0x00, 0x14, 0x00, 0x01, 0x00, 0x01})), ""},
      {"mask write", WithCrc(Bytes({0x02, 0x16, 0x00, 0x14, 0x00, 0x01, 0x00, 0x14})), ""},
      {"read and write registers",
       WithCrc(
           Bytes({0x02, 0x17, 0x00, 0x14, 0x00, 0x01, 0x00, 0x14, 0x00, 0x01, 0x02, 0x00, 0x14})),
       ""},
      {"read FIFO", WithCrc(Bytes({0x02, 0x18, 0x00, 0x14})), ""},
      {"device identification", WithCrc(Bytes({0x02, 0x2B, 0x0E, 0x00, 0x14})), ""},
      {"reserved station", WithCrc(Bytes({0xF8, 0x03, 0x00, 0x14, 0x00, 0x01})), ""},
      {"broadcast write", WithCrc(Bytes({0x00, 0x06, 0x00, 0x14, 0x00, 0x10})), ""},
      {"broadcast write of a coil", WithCrc(Bytes({0x00, 0x05, 0x00, 0x14, 0xFF, 0x00})), ""},
      {"broadcast read is not answered", WithCrc(Bytes({0x00, 0x03, 0x00, 0x60, 0x00, 0x02})), ""},
      {"another station's reply", WithCrc(Bytes({0x02, 0x03, 0x04, 0x00, 0x14, 0x00, 0x01})), ""},
      {"another station's write echo", WithCrc(Bytes({0x02, 0x10, 0x00, 0x14, 0x00, 0x01})), ""},
      {"another station's exception", WithCrc(Bytes({0x02, 0x90, 0x00})), ""},
  };
  const std::string parameter = Bytes({0x00, 0x0B, 0x00, 0x03});
  for (const Case& c : cases) {
    for (const bool bytewise : {false, true}) {
      Fixture f;
      f.sim.instrument().SetPartial(1000);
      const std::string line = c.frame + parameter;
      std::string got;
      std::int64_t now = 0;
      for (std::size_t at = 0; at < line.size(); at += bytewise ? 1 : line.size()) {
        got += Joined(f.sim.Receive(line.substr(at, bytewise ? 1 : line.size()), now));
        now += 5 * kMs;
      }
      if (const auto deadline = f.sim.NextDeadline()) got += Joined(f.sim.Tick(*deadline));
      const std::string what = std::string(c.what) + (bytewise ? ", byte by byte" : ", whole");
      EXPECT_EQ(HexBytes(got), HexBytes(c.reply + parameter)) << what;
      EXPECT_GE(f.sim.instrument().Partial(), 1000) << what;
      EXPECT_EQ(f.sim.instrument().Value(16), 150) << what;
      EXPECT_EQ(f.sim.instrument().Value(21), 1) << what;
      EXPECT_EQ(f.sim.instrument().Value(22), 1) << what;
    }
  }

  // A header that announces more than Modbus allows starts no frame, so the
  // parameter frame behind it is not held back.
  for (const std::string& noise :
       {Bytes({0x02, 0x18, 0xF1, 0x07}), Bytes({0x02, 0x10, 0x00, 0x00, 0x00, 0x7C})}) {
    Fixture f;
    EXPECT_EQ(HexBytes(Joined(f.sim.Receive(noise + parameter, 0))), HexBytes(parameter))
        << HexBytes(noise);
  }

  // A function with no length of its own ends where the line falls silent.
  Fixture f;
  EXPECT_EQ(HexBytes(f.Ask(WithCrc(Bytes({0x01, 0x41, 0x00, 0x14, 0x00, 0x01})))),
            HexBytes(BuildModbusExceptionReply(1, 0x41, 1)));
}

TEST(SimulatorTest, AFrameOfAKnownCodeIsAParameterFrameThoughItIsAlsoABroadcast) {
  // From its 0x00 on, each is a parameter frame of a code the instrument
  // knows, and also a Modbus broadcast: a whole one, its value bytes the CRC
  // of the first two (00 11 C1 BC, 00 0B 40 77, 00 0C 01 B5), or the start
  // of one whose header is yet to come. The parameter frame is the one the
  // tool sends: it is answered, and at once, not after the line's silence.
  const std::string frames[] = {
      WithCrc(Bytes({0x00, 0x11})),     // report server id
      WithCrc(Bytes({0x00, 0x0B})),     // event counter
      WithCrc(Bytes({0x00, 0x0C})),     // event log
      Bytes({0x00, 0x10, 0x00, 0x96}),  // write of registers
      Bytes({0x00, 0x17, 0x00, 0x03}),  // read and write of registers
      Bytes({0x00, 0x15, 0x0A, 0x00}),  // write of file records
  };
  for (const std::string& frame : frames) {
    const auto code = static_cast<std::uint8_t>(frame[1]);
    const int value =
        static_cast<unsigned char>(frame[2]) << 8 | static_cast<unsigned char>(frame[3]);
    Fixture tolerant;
    EXPECT_EQ(HexBytes(Joined(tolerant.sim.Receive(frame, 0))), HexBytes(frame)) << HexBytes(frame);
    EXPECT_EQ(tolerant.sim.instrument().Value(code), value) << HexBytes(frame);
    Fixture strict({}, LineTiming{true, 2400});
    EXPECT_EQ(HexBytes(strict.Ask(frame)), HexBytes(frame)) << HexBytes(frame) << ", strict";
  }

  // A whole broadcast write of registers, function 16 as code 16 is, sets
  // that code: on the tool's line it is far likelier the tool's frame.
  Fixture f;
  const std::string reply =
      f.Ask(WithCrc(Bytes({0x00, 0x10, 0x00, 0x16, 0x00, 0x01, 0x02, 0x00, 0x05})));
  EXPECT_EQ(HexBytes(reply.substr(0, 4)), "00 10 00 16");
  EXPECT_EQ(f.sim.instrument().Value(16), 0x16);
}

TEST(SimulatorTest, StrictTimingCutsFramesBySilence) {
  // A request in two pieces; gap is the silence between the last byte of
  // the first piece and the first byte of the second.
  struct Case {
    int baud;
    std::int64_t gapUs;
    bool answered;
  };
  const Case cases[] = {
      {2400, 0, true},       {2400, 6800, true},  // t1.5 at 2400 baud: 6875 us
      {2400, 7000, false},   {2400, 15000, false},
      {2400, 17000, false},  // past t3.5 (16041 us): two frames, each cut short
      {19200, 800, true},    {19200, 900, false},   // t1.5: 859 us
      {115200, 700, true},   {115200, 800, false},  // fixed 750 us above 19200
      {115200, 1800, false},
  };
  const std::string request = Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15});
  for (const Case& c : cases) {
    Fixture f({}, {.strict = true, .baud = c.baud});
    const std::int64_t characterUs = 10'000'000 / c.baud;
    const std::int64_t start = 1000 * kMs;
    std::string got = Joined(f.sim.Receive(request.substr(0, 3), start));
    // The second piece is read when its last byte has arrived.
    const std::int64_t last = start + c.gapUs + 5 * characterUs;
    got += Joined(f.sim.Receive(request.substr(3), last));
    EXPECT_EQ(got, "") << "nothing before the silence that ends the frame";
    ASSERT_TRUE(f.sim.NextDeadline().has_value());
    got += Joined(f.sim.Tick(*f.sim.NextDeadline() - 1));
    got += Joined(f.sim.Tick(*f.sim.NextDeadline()));
    EXPECT_EQ(got.size(), c.answered ? 9u : 0u) << c.baud << " baud, gap " << c.gapUs << " us";
    // The line is clear again after the silence.
    EXPECT_EQ(f.Ask(request, last + 100 * kMs).size(), 9u) << c.baud << " " << c.gapUs;
  }

  // The end of a frame is 3.5 characters of silence: at 2400 baud 16041 us
  // after the last byte; a parameter frame waits for it as a request does.
  Fixture f({}, {.strict = true, .baud = 2400});
  EXPECT_EQ(Joined(f.sim.Receive(Bytes({0x00, 0x0B, 0x00, 0x03}), 0)), "");
  EXPECT_EQ(f.sim.NextDeadline(), 16041);
  EXPECT_EQ(HexBytes(Joined(f.sim.Tick(16041))), "00 0B 00 03");

  // Tolerant timing, the default, keeps a request whole across such gaps.
  Fixture tolerant;
  std::string got = Joined(tolerant.sim.Receive(request.substr(0, 3), 0));
  got += Joined(tolerant.sim.Receive(request.substr(3), 100 * kMs));
  EXPECT_EQ(got.size(), 9u);
}

TEST(SimulatorTest, FaultsShapeTheReplies) {
  // Code 13: no Modbus function starts so, so it is answered at once.
  const std::string parameter = Bytes({0x00, 0x0D, 0x00, 0x96});
  const std::string modbus = Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15});
  {
    Fixture f({.silent = true});
    EXPECT_TRUE(f.sim.Receive(parameter + modbus, 0).empty());
    EXPECT_EQ(f.sim.instrument().Value(13), 150) << "silent, but it keeps what it is sent";
  }
  {
    Fixture f({.delayMs = 700});
    const std::vector<Outgoing> out = f.sim.Receive(parameter + parameter, 1000 * kMs);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].dueUs, 1700 * kMs);
    EXPECT_EQ(out[0].bytes, parameter);
    EXPECT_GE(out[1].dueUs, out[0].dueUs);
  }
  {
    Fixture f({.splitMs = 150});
    const std::vector<Outgoing> out = f.sim.Receive(parameter, 1000 * kMs);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].dueUs, 1000 * kMs);
    EXPECT_EQ(out[1].dueUs, 1150 * kMs);
    EXPECT_EQ(out[0].bytes + out[1].bytes, parameter);
    EXPECT_FALSE(out[0].bytes.empty());
    // A later reply waits for the second half of the one before.
    EXPECT_GE(f.sim.Receive(parameter, 1010 * kMs).front().dueUs, 1150 * kMs);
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
      f.sim.Tick(second * 1000 * kMs);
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
  f.sim.Tick(600 * 1000 * kMs);
  const double counted = f.sim.instrument().Partial() - 65535.5;
  EXPECT_GT(counted, 600 * 0.4 * 150 / 1000);
  EXPECT_LT(counted, 600 * 0.8 * 150 / 1000);
  EXPECT_NEAR(f.sim.instrument().Accumulated(), counted, 1e-6);
  const std::uint32_t whole = static_cast<std::uint32_t>(f.sim.instrument().Partial());
  EXPECT_EQ(f.sim.instrument().Register(96), whole >> 16);
  EXPECT_EQ(f.sim.instrument().Register(97), whole & 0xFFFF);

  f.Ask(Bytes({0x00, 0x0C, 0x00, 0x01}), 600 * 1000 * kMs);  // totaliser in litres
  f.Ask(Bytes({0x00, 0x14, 0x00, 0x01}), 600 * 1000 * kMs);
  f.sim.Tick(610 * 1000 * kMs);
  EXPECT_GT(f.sim.instrument().Partial(), 10 * 0.4 * 150);
  EXPECT_LT(f.sim.instrument().Partial(), 10 * 0.8 * 150);
  EXPECT_GT(f.sim.instrument().Accumulated(), counted + f.sim.instrument().Partial() - 1e-6);
}

}  // namespace
