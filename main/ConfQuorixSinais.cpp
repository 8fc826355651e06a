// The end of a session by a signal (logout, shutdown, kill, Ctrl+C): the
// window closes as its close box closes it, so the port is closed and its
// exclusive mode cleared, and the program ends. Nobody may be at the screen
// to answer anything, so nothing waits for an answer on the way out.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <cstdio>
#include <string>

#include "ConfQuorix.h"

namespace {

// The answer that does nothing: "Não" to a question, "Cancelar" to a
// dialog, "OK" to a notice; a menu or a modal window simply closes.
void Recusa(QWidget* aberta) {
  if (auto* caixa = qobject_cast<QMessageBox*>(aberta)) {
    for (const auto botao : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
      if (QAbstractButton* resposta = caixa->button(botao)) {
        resposta->click();
        return;
      }
    }
  }
  if (auto* dialogo = qobject_cast<QDialog*>(aberta)) {
    dialogo->reject();
    return;
  }
  aberta->close();
}

QWidget* JanelaQueEspera() {
  if (QWidget* menu = QApplication::activePopupWidget()) return menu;
  return QApplication::activeModalWidget();
}

// How many times a close looks again for the handler's end before it
// closes anyway: 3 s at TimerEncerra's 50 ms.
constexpr int kEsperasEncerra = 60;

}  // namespace

void TFrmConfVazao::EncerraPorSinal(const std::string& sinal) {
  if (sinalDeFim_.empty()) {
    sinalDeFim_ = sinal;
    TimerEncerra.OnTimer = [this] { TentaEncerrar(); };
  }
  TentaEncerrar();
}

void TFrmConfVazao::TentaEncerrar() {
  // A question, dialog or menu that is open is answered as "no"; the
  // search's window, as its Cancela, ends the search. A question or dialog
  // belongs to a handler waiting in its loop for the answer: closing the
  // port under it would leave the handler to go on over a closed port, so
  // the window closes once the loop level is back to the program's own. A
  // menu or the search's window has no loop of its own, and nothing waits
  // under it.
  if (QWidget* aberta = JanelaQueEspera()) Recusa(aberta);
  const bool esperando =
      JanelaQueEspera() || QThread::currentThread()->loopLevel() > nivelPrincipal_;
  // The handler may ask something else meanwhile, answered the same way.
  // One that never comes to its end holds the session only a few seconds:
  // the window then closes as its close box would.
  if (esperando && esperasEncerra_ < kEsperasEncerra) {
    ++esperasEncerra_;
    TimerEncerra.SetEnabled(true);
    return;
  }
  TimerEncerra.SetEnabled(false);
  close();
}

bool TFrmConfVazao::EncerraAntesDoLaco() {
  if (sinalDeFim_.empty()) return false;
  // Nothing waits below the caller: the window is built and no loop runs.
  if (TimerEncerra.Enabled()) {
    TimerEncerra.SetEnabled(false);
    close();
  }
  return true;
}

void TFrmConfVazao::AvisaNoTerminal() {
  if (avisoInterrompido_.empty()) return;
  std::string aviso = std::move(avisoInterrompido_);
  avisoInterrompido_.clear();
  for (std::size_t at; (at = aviso.find("\r\n")) != std::string::npos;) aviso.replace(at, 2, "\n");
  std::fprintf(stderr, "quorix-config: %s\n", aviso.c_str());
}
