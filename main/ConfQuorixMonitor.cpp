// The traffic monitor: every frame sent and every reply received, byte by
// byte in decimal, in REditor.
#include <QPlainTextEdit>

#include "ConfQuorix.h"

void TFrmConfVazao::DisplayPorta(const std::string& data, int direction) {
  REditor->setFocus();
  // A reply is stamped with the time its first byte came, so its time from
  // the request leaves out the 100 ms of silence that ended it.
  const bool resposta = direction == quorix::kDirecaoRecebido && !data.empty();
  quorix::DisplayPorta(Monitor, data, direction, resposta ? InicioRx : Monitor.Relogio());
}

void TFrmConfVazao::BitBtn1Click() { Monitor.ApagaRx(); }
