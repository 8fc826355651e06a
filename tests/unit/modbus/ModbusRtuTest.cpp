#include "ByteString.h"
#include "ModbusRtu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string WithCrc(std::string frame) {
  AppendModbusCrc(frame);
  return frame;
}

TEST(ModbusCrc16Test, EmptyIsInitialValueAndWholeFrameGivesZero) {
  EXPECT_EQ(ModbusCrc16("", 0), 0xFFFF);
  for (const std::string& frame : {Bytes({0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5}),
                                   Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0, 0xC9, 0xEB}),
                                   Bytes({0x01, 0x83, 0x02, 0xC0, 0xF1})}) {
    EXPECT_EQ(ModbusCrc16(frame, frame.size()), 0) << Hex(frame);
  }
  const std::string corrupted = Bytes({0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD4});
  EXPECT_NE(ModbusCrc16(corrupted, corrupted.size()), 0);
}

TEST(ModbusCrc16Test, CoversOnlyTheLeadingBytes) {
  const std::string frame = Bytes({0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5});
  EXPECT_EQ(ModbusCrc16(frame, 6), 0xD5C5);
}

TEST(BuildModbusRequestTest, ReadRequestsOfTheLivePanel) {
  struct Case {
    std::uint16_t station, function, start, count;
    const char* expected;
  };
  const Case cases[] = {
      {1, 3, 100, 1, "01 03 00 64 00 01 C5 D5"},
      {1, 3, 102, 1, "01 03 00 66 00 01 64 15"},
      {1, 3, 96, 2, "01 03 00 60 00 02 C4 15"},
      // Only the low byte of station and function goes out.
      {0x0101, 0x0203, 96, 2, "01 03 00 60 00 02 C4 15"},
  };
  for (const Case& c : cases) {
    ModbusRequest = "stale";
    BuildModbusRequest(c.station, c.function, c.start, c.count);
    EXPECT_EQ(Hex(ModbusRequest), c.expected);
  }
  BuildModbusRequest(0x2C, 3, 0x1234, 0x0102);
  ASSERT_EQ(ModbusRequest.size(), 8u);
  EXPECT_EQ(Hex(ModbusRequest.substr(0, 6)), "2C 03 12 34 01 02");
  EXPECT_EQ(ModbusCrc16(ModbusRequest, 8), 0);
}

TEST(ParseModbusReplyTest, ValueOfEachReplyShape) {
  struct Case {
    const char* what;
    std::string reply;
    std::int32_t value;
  };
  const Case cases[] = {
      {"two registers, high word first",
       Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0, 0xC9, 0xEB}), 100000},
      {"one register", WithCrc(Bytes({0x01, 0x03, 0x02, 0x30, 0x39})), 12345},
      {"one register above 0x7FFF", WithCrc(Bytes({0x01, 0x03, 0x02, 0xFF, 0xFE})), 65534},
      {"function 4 like 3", WithCrc(Bytes({0x01, 0x04, 0x04, 0x00, 0x01, 0x86, 0xA0})), 100000},
      {"byte count 3 is one register", WithCrc(Bytes({0x01, 0x03, 0x03, 0x30, 0x39, 0x77})), 12345},
      {"three registers combine the first two",
       WithCrc(Bytes({0x01, 0x03, 0x06, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04})), 0x20003},
      {"exception reply", Bytes({0x01, 0x83, 0x02, 0xC0, 0xF1}), 0},
      {"other function", WithCrc(Bytes({0x01, 0x06, 0x02, 0x30, 0x39})), 0},
      {"byte count 0", WithCrc(Bytes({0x01, 0x03, 0x00})), 0},
      {"byte count 1", WithCrc(Bytes({0x01, 0x03, 0x01, 0x30})), 0},
      {"empty", "", 0},
      {"two bytes", Bytes({0x01, 0x03}), 0},
      {"header only", Bytes({0x01, 0x03, 0x04}), 0},
      // The CRC bytes are not data: only the register that arrived counts,
      // and it is not combined with a missing high word.
      {"announced two, one there", WithCrc(Bytes({0x01, 0x03, 0x04, 0x30, 0x39})), 12345},
      {"announced two, none there", WithCrc(Bytes({0x01, 0x03, 0x04})), 0},
      {"announced one, half there", WithCrc(Bytes({0x01, 0x03, 0x02, 0x30})), 0},
      {"first register 0x8000 wraps to negative",
       WithCrc(Bytes({0x01, 0x03, 0x04, 0x80, 0x00, 0x00, 0x01})), INT32_MIN + 1},
      {"all ones is -1", WithCrc(Bytes({0x01, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF})), -1},
  };
  for (const Case& c : cases) {
    ModbusRegisters = {0, 77, 77, 77, 77};
    ParseModbusReply(c.reply);
    EXPECT_EQ(ModbusRegisters[1], c.value) << c.what;
  }
}

TEST(ParseModbusReplyTest, KeepsAtMostFourRegistersAsReceived) {
  ModbusRegisters = {0, 0, 0, 0, 0};
  std::string reply = Bytes({0x01, 0x03, 0x0A});
  for (int r = 1; r <= 5; ++r) reply += Bytes({0x00, r});
  ParseModbusReply(WithCrc(reply));
  EXPECT_EQ(ModbusRegisters[1], 0x10002);
  EXPECT_EQ(ModbusRegisters[2], 2);
  EXPECT_EQ(ModbusRegisters[3], 3);
  EXPECT_EQ(ModbusRegisters[4], 4);
}

TEST(ParseModbusReplyTest, RegistersBeyondTheReplyKeepTheirValues) {
  ModbusRegisters = {0, 5, 6, 7, 8};
  ParseModbusReply(WithCrc(Bytes({0x01, 0x03, 0x02, 0x00, 0x09})));
  EXPECT_EQ(ModbusRegisters[1], 9);
  EXPECT_EQ(ModbusRegisters[2], 0);
  EXPECT_EQ(ModbusRegisters[3], 7);
  EXPECT_EQ(ModbusRegisters[4], 8);
}

TEST(ModbusStationTest, EchoTextToStationByte) {
  struct Case {
    const char* text;
    std::uint8_t station;
  };
  const Case cases[] = {
      {"", 1},  {"abc", 1},   {"  ", 1},  {"12x", 1},    {"1", 1},     {"17", 17},    {" 247", 247},
      {"0", 0}, {"255", 255}, {"256", 0}, {"300", 0x2C}, {"-1", 0xFF}, {"$2C", 0x2C},
  };
  for (const Case& c : cases) EXPECT_EQ(ModbusStation(c.text), c.station) << '"' << c.text << '"';
}

TEST(ModbusReplyBuilderTest, ReadAndExceptionRepliesParseBack) {
  const std::string read = BuildModbusReadReply(7, 3, {0x0001, 0x86A0});
  EXPECT_EQ(Hex(read.substr(0, 7)), "07 03 04 00 01 86 A0");
  EXPECT_EQ(ModbusCrc16(read, read.size()), 0);
  ParseModbusReply(read);
  EXPECT_EQ(ModbusRegisters[1], 100000);

  EXPECT_EQ(Hex(BuildModbusExceptionReply(1, 3, 2)), "01 83 02 C0 F1");
}

}  // namespace
