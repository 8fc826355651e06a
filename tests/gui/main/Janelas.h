// The three windows as the program creates them, for tests that drive them
// through their controls: a virtual clock, scripted message boxes, and COM1
// on a pseudo-terminal in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ByteString.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Cores.h"
#include "Dialogs.h"
#include "PtyLine.h"
#include "TabLinear.h"
#include "Threads.h"
#include "Timers.h"

namespace quorix_test {

inline std::string Hex(const std::string& bytes) {
  std::string texto;
  for (const char c : bytes) {
    char par[4];
    std::snprintf(par, sizeof par, "%02X ", static_cast<unsigned char>(c));
    texto += par;
  }
  return texto;
}

inline std::string Utf8(const QString& texto) { return texto.toUtf8().toStdString(); }

// Serves Qt's events until `feito` holds; false when 5 s passed first.
inline bool QuandoFor(const std::function<bool()>& feito) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!feito() && std::chrono::steady_clock::now() < limite) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return feito();
}

// Serves both the port's notifications and Qt's own events until `feito`
// holds, as the program's loop does; false when 5 s passed first. What a
// handler leaves for once it has returned (a box after a lost port) is a
// Qt event.
inline bool AteQue(const std::function<bool()>& feito) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!feito() && std::chrono::steady_clock::now() < limite) {
    vcl::WaitForSynchronize(20);
    vcl::CheckSynchronize();
    QApplication::processEvents();
  }
  return feito();
}

// What a real message box does to the activation: it takes it from the
// window, and with no window manager to hand it back none is active once
// the box closes. For a scripted box's "while open".
inline std::function<void()> ComoUmaCaixaReal(QWidget& caixa) {
  return [&caixa] {
    caixa.show();
    QApplication::setActiveWindow(&caixa);
    caixa.hide();
    QApplication::setActiveWindow(nullptr);
  };
}

inline const QColor kVerde(0, 128, 0);
inline const QColor kVermelho(255, 0, 0);

class Janelas : public ::testing::Test {
 protected:
  void Cria(const std::string& dispositivo = {}) {
    pasta.MapPort("COM1", dispositivo.empty() ? linha.SlavePath() : dispositivo);
    conf = std::make_unique<TFrmConfVazao>();
    tab = std::make_unique<TFrmTabLinear>();
    uni = std::make_unique<TFrmCnfUnidades>();
  }
  void Destroi() {
    uni.reset();
    tab.reset();
    conf.reset();
  }
  void TearDown() override { Destroi(); }

  // The frames of a running paced sequence as they leave: the first 100 ms
  // after the start, then each 300 ms after the one before; frame i is
  // `tamanho(i)` bytes long.
  std::vector<std::string> QuadrosDaSequencia(
      std::size_t quantos, const std::function<std::size_t(std::size_t)>& tamanho) {
    std::vector<std::string> quadros;
    for (std::size_t i = 0; i < quantos; ++i) {
      clock.Advance(i == 0 ? 99 : 299);
      EXPECT_EQ(linha.Read(1, std::chrono::milliseconds(20)), "")
          << "frame " << i << " went out early";
      clock.Advance(1);
      quadros.push_back(linha.Read(tamanho(i), std::chrono::seconds(2)));
    }
    return quadros;
  }

  template <class T>
  T* Controle(const char* nome) const {
    return conf->findChild<T*>(nome);
  }

  struct Relogio {
    Relogio() { vcl::SetTimerHost(&clock); }
    ~Relogio() { vcl::SetTimerHost(nullptr); }
    vcl::VirtualClock clock;
  } relogio;
  vcl::VirtualClock& clock = relogio.clock;
  vcl::ScopedScriptedDialogs dialogos;
  TempFolder pasta;
  PtyLine linha;
  std::unique_ptr<TFrmConfVazao> conf;
  std::unique_ptr<TFrmTabLinear> tab;
  std::unique_ptr<TFrmCnfUnidades> uni;
};

}  // namespace quorix_test
