// The signals that end a session reach the program as a close of its main
// window: SIGTERM (logout, shutdown, kill), SIGHUP (the terminal went away)
// and SIGINT (Ctrl+C). The handler only writes the signal's number to a
// pipe; the event loop reads it between handlers, so the close runs where a
// click on the close box would, never in the middle of a handler's work.
#pragma once

#include <functional>

class QSocketNotifier;

namespace quorix {

class TSinaisDeFim {
 public:
  // `aoSinal` gets the signal's name ("SIGTERM") on the user-interface
  // thread; it is called again for each later signal.
  explicit TSinaisDeFim(std::function<void(const char* nome)> aoSinal);
  // Puts back the handlers found, so a signal after the loop has ended
  // ends the program as it would have without these.
  ~TSinaisDeFim();
  // Calls `aoSinal` now for each signal that came and was not yet told:
  // the loop tells them between its handlers, and before any loop runs
  // nothing else would.
  void Entrega();
  TSinaisDeFim(const TSinaisDeFim&) = delete;
  TSinaisDeFim& operator=(const TSinaisDeFim&) = delete;

 private:
  std::function<void(const char*)> aoSinal_;
  QSocketNotifier* aviso_ = nullptr;
};

}  // namespace quorix
