// The end of a session by a signal (logout, shutdown, kill, Ctrl+C): the
// window closes as its close box closes it, so the port is closed and its
// exclusive mode cleared, and the program ends. Nobody may be at the screen
// to answer anything, so nothing waits for an answer on the way out.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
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

}  // namespace

void TFrmConfVazao::EncerraPorSinal(const std::string& sinal) {
  if (sinalDeFim_.empty()) sinalDeFim_ = sinal;
  // A question, dialog or menu that is open belongs to a handler waiting
  // in its loop for the answer. Closing the port under it would leave the
  // handler to go on over a closed port; it is answered as "no" instead,
  // and the window closes once that handler has come to its end.
  if (QWidget* aberta = JanelaQueEspera()) {
    const int nivel = QThread::currentThread()->loopLevel();
    Recusa(aberta);
    EncerraDepoisDoLaco(nivel);
    return;
  }
  close();
}

void TFrmConfVazao::EncerraDepoisDoLaco(int nivel) {
  // The answered window's loop ends on its next turn; the handler may ask
  // something else meanwhile, which is answered the same way.
  QTimer::singleShot(0, this, [this, nivel] {
    if (QThread::currentThread()->loopLevel() < nivel || JanelaQueEspera()) {
      EncerraPorSinal(sinalDeFim_);
    } else {
      EncerraDepoisDoLaco(nivel);
    }
  });
}

void TFrmConfVazao::AvisaNoTerminal() {
  if (avisoInterrompido_.empty()) return;
  std::string aviso = std::move(avisoInterrompido_);
  avisoInterrompido_.clear();
  for (std::size_t at; (at = aviso.find("\r\n")) != std::string::npos;) aviso.replace(at, 2, "\n");
  std::fprintf(stderr, "quorix-config: %s\n", aviso.c_str());
}
