// Timers of the form library on a clock interface: the program runs them on
// Qt's event loop, tests on a virtual clock that moves only when told to.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Classes.h"

namespace vcl {

using Millis = std::int64_t;

// Something that can fire a callback every interval until told to stop.
class ITimerHost {
 public:
  virtual ~ITimerHost() = default;
  // Starts a repeating countdown; returns an id for Stop.
  virtual int Start(Millis interval, std::function<void()> fire) = 0;
  virtual void Stop(int id) = 0;
};

// The host the program's timers use. Until one is installed a VirtualClock
// is used, so plain C++ code and tests need no event loop.
ITimerHost& TimerHost();
void SetTimerHost(ITimerHost* host);

// Time that moves only through Advance. Timers that fall due inside the
// advanced span fire in order of their due time; a handler may switch timers
// on and off, which the rest of the span then honours.
class VirtualClock : public ITimerHost {
 public:
  int Start(Millis interval, std::function<void()> fire) override;
  void Stop(int id) override;

  Millis Now() const { return now_; }
  void Advance(Millis span);
  // Runs to the next due time (at most `limit` ahead); false when none.
  bool RunNext(Millis limit);
  bool Running(int id) const { return timers_.count(id) != 0; }

 private:
  struct Entry {
    Millis interval;
    Millis due;
    std::function<void()> fire;
  };
  Millis now_ = 0;
  int nextId_ = 1;
  std::map<int, Entry> timers_;
};

// Interval, Enabled and OnTimer as the windows know them. Switching on a timer
// that is on keeps its countdown; off then on restarts it; it fires every
// Interval until switched off. OnTimer runs through the handler guard.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner = nullptr, Millis interval = 1000, bool enabled = true);
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  Millis Interval() const { return interval_; }
  // Like the form library: a new interval restarts a running timer.
  void SetInterval(Millis interval);

  std::function<void()> OnTimer;

 private:
  void Arm();
  void Disarm();

  Millis interval_;
  bool enabled_;
  int id_ = 0;
};

}  // namespace vcl
