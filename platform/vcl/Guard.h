// Every signal, timer and event that calls a handler goes through Guard: what
// the handler throws is shown in the application error box with its message,
// and the program goes on. No exception crosses an event loop.
#pragma once

#include <functional>

namespace vcl {

void Guard(const std::function<void()>& handler);

}  // namespace vcl
