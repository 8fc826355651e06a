#include "Timers.h"

#include "Guard.h"

namespace vcl {

namespace {

ITimerHost* installedHost = nullptr;

}  // namespace

ITimerHost& TimerHost() {
  if (!installedHost) {
    static VirtualClock fallback;
    return fallback;
  }
  return *installedHost;
}

void SetTimerHost(ITimerHost* host) { installedHost = host; }

int VirtualClock::Start(Millis interval, std::function<void()> fire) {
  const int id = nextId_++;
  timers_[id] = Entry{interval, now_ + interval, std::move(fire)};
  return id;
}

void VirtualClock::Stop(int id) { timers_.erase(id); }

bool VirtualClock::RunNext(Millis limit) {
  const Millis end = now_ + limit;
  auto next = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) {
      next = it;
    }
  }
  if (next == timers_.end()) return false;
  now_ = next->second.due;
  // A zero interval would fire forever within one instant; treat it as 1 ms.
  next->second.due += next->second.interval > 0 ? next->second.interval : 1;
  const auto fire = next->second.fire;  // the handler may stop or erase it
  fire();
  return true;
}

void VirtualClock::Advance(Millis span) {
  const Millis end = now_ + span;
  while (RunNext(end - now_)) {
  }
  // A handler may itself advance the clock (a test's "while the box is
  // open"); time never goes back.
  if (now_ < end) now_ = end;
}

TTimer::TTimer(TComponent* owner, Millis interval, bool enabled)
    : TComponent(owner), interval_(interval), enabled_(enabled) {
  if (enabled_) Arm();
}

TTimer::~TTimer() { Disarm(); }

void TTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on)
    Arm();
  else
    Disarm();
}

void TTimer::SetInterval(Millis interval) {
  if (interval == interval_) return;
  interval_ = interval;
  if (enabled_) {
    Disarm();
    Arm();
  }
}

void TTimer::Arm() {
  // The form library never starts a timer with interval 0.
  if (interval_ <= 0) return;
  id_ = TimerHost().Start(interval_, [this] {
    if (OnTimer) Guard(OnTimer);
  });
}

void TTimer::Disarm() {
  if (id_ != 0) TimerHost().Stop(id_);
  id_ = 0;
}

}  // namespace vcl
