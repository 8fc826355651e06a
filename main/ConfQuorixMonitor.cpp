// The traffic monitor: every frame sent and every reply received, byte by
// byte in decimal, in REditor.
#include <QPlainTextEdit>

#include "ConfQuorix.h"

void TFrmConfVazao::DisplayPorta(const std::string& data, int direction) {
  REditor->setFocus();
  quorix::DisplayPorta(Monitor, data, direction);
}

void TFrmConfVazao::BitBtn1Click() { Monitor.ApagaRx(); }
