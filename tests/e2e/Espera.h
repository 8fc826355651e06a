// Waiting on the real clock for what the built program and the simulator
// do, with the event loop running.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace quorix_test {

// Runs the event loop until `feito` holds or the time is up; sleeps in the
// loop between events, never spins.
inline bool Espera(const std::function<bool()>& feito,
                   std::chrono::milliseconds limite = std::chrono::seconds(10)) {
  const auto prazo = std::chrono::steady_clock::now() + limite;
  while (!feito()) {
    if (std::chrono::steady_clock::now() > prazo) return false;
    QEventLoop laco;
    QTimer::singleShot(20, &laco, &QEventLoop::quit);
    laco.exec();
  }
  return true;
}

}  // namespace quorix_test
