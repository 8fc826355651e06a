// The three windows as the program creates them, for tests that drive them
// through their controls: a virtual clock, scripted message boxes, and COM1
// on a pseudo-terminal in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "ByteString.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "PtyLine.h"
#include "TabLinear.h"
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
