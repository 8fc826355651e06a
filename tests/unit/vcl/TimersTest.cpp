#include <gtest/gtest.h>

#include <vector>

#include "Dialogs.h"
#include "SysUtils.h"
#include "Timers.h"

namespace {

class TimersTest : public ::testing::Test {
 protected:
  void SetUp() override { vcl::SetTimerHost(&clock); }
  void TearDown() override { vcl::SetTimerHost(nullptr); }
  vcl::VirtualClock clock;
};

TEST_F(TimersTest, SwitchingOnARunningTimerKeepsItsCountdown) {
  vcl::TTimer timer(nullptr, 2000, false);
  std::vector<vcl::Millis> fired;
  timer.OnTimer = [&] { fired.push_back(clock.Now()); };
  timer.SetEnabled(true);
  clock.Advance(1500);
  timer.SetEnabled(true);
  clock.Advance(600);
  EXPECT_EQ(fired, std::vector<vcl::Millis>{2000});
}

TEST_F(TimersTest, OffThenOnRestartsTheCountdown) {
  vcl::TTimer timer(nullptr, 100, true);
  std::vector<vcl::Millis> fired;
  timer.OnTimer = [&] { fired.push_back(clock.Now()); };
  clock.Advance(60);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  clock.Advance(120);
  EXPECT_EQ(fired, std::vector<vcl::Millis>{160});
}

TEST_F(TimersTest, FiresEveryIntervalUntilSwitchedOff) {
  vcl::TTimer timer(nullptr, 300, true);
  int count = 0;
  timer.OnTimer = [&] {
    if (++count == 3) timer.SetEnabled(false);
  };
  clock.Advance(10000);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(timer.Enabled());
}

TEST_F(TimersTest, TimersFireInTheOrderTheyFallDueAndMayArmEachOther) {
  // The download's pacing: a 100 ms timer hands over to a 200 ms one and back.
  vcl::TTimer tx(nullptr, 100, false);
  vcl::TTimer pause(nullptr, 200, false);
  std::vector<vcl::Millis> sent;
  tx.OnTimer = [&] {
    sent.push_back(clock.Now());
    pause.SetEnabled(true);
    tx.SetEnabled(false);
  };
  pause.OnTimer = [&] {
    tx.SetEnabled(true);
    pause.SetEnabled(false);
  };
  tx.SetEnabled(true);
  clock.Advance(1000);
  EXPECT_EQ(sent, (std::vector<vcl::Millis>{100, 400, 700, 1000}));
}

TEST_F(TimersTest, AHandlerThatThrowsIsReportedAndTheTimerGoesOn) {
  vcl::ScopedScriptedDialogs boxes;
  vcl::TTimer timer(nullptr, 100, true);
  int count = 0;
  timer.OnTimer = [&] {
    ++count;
    throw vcl::Exception("Unable to read com status: 6");
  };
  clock.Advance(250);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_TRUE(boxes.shown()[0].isException);
  EXPECT_EQ(boxes.shown()[0].text, "Unable to read com status: 6");
}

TEST_F(TimersTest, ANewIntervalRestartsARunningTimer) {
  vcl::TTimer timer(nullptr, 1000, true);
  std::vector<vcl::Millis> fired;
  timer.OnTimer = [&] { fired.push_back(clock.Now()); };
  clock.Advance(900);
  timer.SetInterval(500);
  clock.Advance(600);
  EXPECT_EQ(fired, std::vector<vcl::Millis>{1400});
}

TEST_F(TimersTest, AHandlerThatAdvancesTheClockNeverTurnsTimeBack) {
  // A modal box's "while open" code moves time on inside a handler.
  vcl::TTimer outer(nullptr, 100, true);
  vcl::TTimer inner(nullptr, 250, true);
  std::vector<vcl::Millis> innerFired;
  outer.OnTimer = [&] {
    outer.SetEnabled(false);
    clock.Advance(300);
  };
  inner.OnTimer = [&] { innerFired.push_back(clock.Now()); };
  clock.Advance(200);
  EXPECT_EQ(clock.Now(), 400);
  EXPECT_EQ(innerFired, std::vector<vcl::Millis>{250});
}

}  // namespace
