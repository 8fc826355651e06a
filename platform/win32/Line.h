// The line behind a port handle, as the driver thread and the Win32 calls of
// Serial.cpp use it: a serial device on termios (TtyLine.cpp) or a serial
// port on a device server across the network (NetworkLine.cpp). The handle
// keeps the Win32 side (queued operations, events, time-outs); a line only
// moves bytes, applies settings and tells when it is gone and may be back.
// Every call is made with the handle's lock held, except Drain.
#pragma once

#include <poll.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>

#include "PortOpening.h"

namespace win32posix {

using Clock = std::chrono::steady_clock;

class Line {
 public:
  virtual ~Line() = default;

  // What the driver thread sleeps on while the line works: the descriptor,
  // with the events the handle wants and those the line needs itself.
  virtual pollfd PollFor(bool input, bool output) const = 0;
  // What poll() saw on that descriptor, for the line's own traffic (a
  // network line's answers to its server); false when the line is gone.
  virtual bool Serve(short revents) = 0;

  // Up to `max` bytes received: the count, 0 when none is waiting, -1 when
  // the line is gone.
  virtual long Read(BYTE* into, std::size_t max) = 0;
  // Bytes handed to the line: the count taken (0 when it is full for now),
  // -1 with errno set when it failed.
  virtual long Write(const BYTE* from, std::size_t count) = 0;
  // Whether taken bytes still wait inside the line for the descriptor to
  // take them; the driver waits for that before draining.
  virtual bool Holding() const { return false; }
  // Bytes written but not yet sent, where the line can tell.
  virtual DWORD OutputQueued() const = 0;
  // Waits until the output has left; called without the handle's lock.
  virtual void Drain() {}
  // Cuts a drain in progress short (the handle is closing): one held up by
  // flow control would otherwise keep the driver thread waiting for ever.
  virtual void StopDrain() {}
  // Around each write and after the output drained, for an RTS raised by
  // hand while sending.
  virtual void BeforeWrite() {}
  virtual void AfterDrain() {}

  virtual DWORD Speed() const = 0;                  // the speed set; 0 when the line is gone
  virtual DWORD Apply(const DCB& dcb) = 0;          // a Win32 error number
  virtual DWORD Escape(DWORD function) = 0;         // EscapeCommFunction's work
  virtual bool FlushOutput() = 0;                   // false with errno set
  virtual bool FlushInput() = 0;                    // false with errno set
  virtual bool InputWaiting(int& count) const = 0;  // false with errno set
  // Line errors and breaks since the last look (CE_ bits), where counted.
  virtual DWORD TakeLineErrors() { return 0; }
  // A call failed before the driver thread saw the line go: true when it is
  // gone.
  virtual bool Gone() const = 0;

  // Watching for the line to come back once it is gone. Begin starts it
  // (false with errno set when it cannot be watched); ReturnPoll is what to
  // sleep on meanwhile (fd -1 for nothing) and ReturnDeadline when to look
  // again anyway; Returned takes what poll() saw, or the deadline passing,
  // and is true when opening the line again may succeed.
  virtual bool BeginReturn() = 0;
  virtual pollfd ReturnPoll() const = 0;
  virtual std::optional<Clock::time_point> ReturnDeadline() const { return std::nullopt; }
  virtual bool Returned(short revents, Clock::time_point now) = 0;
  // Whether the line may come back at all; a line that never does still
  // waits, for a purge or the handle's closing.
  virtual bool MayReturn() const { return true; }
};

// Whether the lines know the speed (the list the port's dialog offers and
// the kernel's own).
bool KnownSpeed(DWORD baud);

// The pause before a network line's next attempt to connect again, after
// `failures` attempts that failed since it went: 1 s, doubling up to 30 s.
Clock::duration ReconnectPause(unsigned failures);

// A line to the device `opening` resolved to; nullptr with the last error
// set, and the reason in `opening`, when it cannot be opened.
std::unique_ptr<Line> OpenTtyLine(PortOpening& opening);
std::unique_ptr<Line> OpenNetworkLine(PortOpening& opening);

}  // namespace win32posix
