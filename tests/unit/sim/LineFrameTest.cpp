#include "LineFrame.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

using quorix::sim::FrameText;
using quorix::sim::Hears;
using quorix::sim::LineFrame;
using quorix::sim::ParseFrame;

TEST(LineFrameTest, ParsesTheFramesAUartHas) {
  struct Case {
    const char* text;
    std::optional<LineFrame> frame;
  };
  const Case cases[] = {
      {"8N1", LineFrame{9600, 8, 'N', 1}},
      {"8E1", LineFrame{9600, 8, 'E', 1}},
      {"7O2", LineFrame{9600, 7, 'O', 2}},
      {"5M1", LineFrame{9600, 5, 'M', 1}},
      {"8S2", LineFrame{9600, 8, 'S', 2}},
      {"9N1", std::nullopt},
      {"4N1", std::nullopt},
      {"8X1", std::nullopt},
      {"8e1", std::nullopt},
      {"8N3", std::nullopt},
      {"8N", std::nullopt},
      {"8N1 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFrame(c.text, 9600), c.frame);
  }
  EXPECT_EQ(FrameText(LineFrame{1200, 7, 'E', 2}), "1200 7E2");
}

TEST(LineFrameTest, HearsOnlyAFarEndAtItsSpeedAndFrame) {
  const LineFrame own{1200, 8, 'E', 1};
  const quorix::sim::Kept all;
  const quorix::sim::Kept pty{false, false};
  struct Case {
    LineFrame line;
    quorix::sim::Kept kept;
    bool heard;
  };
  const Case cases[] = {
      {{1200, 8, 'E', 1}, all, true},
      {{2400, 8, 'E', 1}, all, false},
      {{1200, 7, 'E', 1}, all, false},
      {{1200, 8, 'E', 2}, all, false},
      {{1200, 8, 'O', 1}, all, false},
      {{1200, 8, 'N', 1}, all, false},
      {{2400, 8, 'E', 1}, pty, false},
      {{1200, 8, 'E', 2}, pty, false},
      {{1200, 8, 'O', 1}, pty, false},
      {{1200, 8, 'S', 1}, pty, false},
      // What the terminal does not keep looks alike.
      {{1200, 8, 'N', 1}, pty, true},
      {{1200, 7, 'E', 1}, pty, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FrameText(c.line) + (c.kept == all ? "" : " on a pseudo-terminal"));
    EXPECT_EQ(Hears(own, c.line, c.kept), c.heard);
  }
}

// The tool's side of a pseudo-terminal, set as the port sets a real line,
// read back through another descriptor on that side, as the simulator
// reads it.
TEST(LineFrameTest, ReadsTheSettingsTheOtherDescriptorOfTheSameSideMade) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int tool = open(ptsname(master), O_RDWR | O_NOCTTY);
  const int sim = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tool, 0);
  ASSERT_GE(sim, 0);
  const quorix::sim::Kept kept = quorix::sim::WhatIsKept(sim);

  struct Case {
    unsigned code;
    unsigned flags;
    LineFrame frame;
  };
  const Case cases[] = {
      {B9600, CS8, {9600, 8, 'N', 1}},
      {B1200, CS8 | PARENB, {1200, 8, 'E', 1}},
      {B2400, CS7 | PARENB | PARODD | CSTOPB, {2400, 7, 'O', 2}},
      {BOTHER, CS8 | PARENB | PARODD | CMSPAR, {14400, 8, 'M', 1}},
      {B115200, CS5 | PARENB | CMSPAR, {115200, 5, 'S', 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FrameText(c.frame));
    termios2 t{};
    ASSERT_EQ(ioctl(tool, TCGETS2, &t), 0);
    t.c_cflag &= ~(CBAUD | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= c.code | c.flags;
    t.c_ispeed = t.c_ospeed = static_cast<speed_t>(c.frame.baud);
    ASSERT_EQ(ioctl(tool, TCSETS2, &t), 0);
    LineFrame expected = c.frame;
    if (!kept.dataBits) expected.dataBits = 8;
    if (expected.parity == 'E' && !kept.parityEnable) expected.parity = 'N';
    EXPECT_EQ(quorix::sim::ReadLineFrame(sim), expected);
    // The probe leaves the line as it found it.
    EXPECT_EQ(quorix::sim::WhatIsKept(sim), kept);
    EXPECT_EQ(quorix::sim::ReadLineFrame(sim), expected);
  }
  close(sim);
  close(tool);
  close(master);
}

}  // namespace
