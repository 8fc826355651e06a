#include "ConferenciaSenha.h"

#include <utility>

namespace quorix {

TConferenciaSenha::TConferenciaSenha(TSenhaTabela senha, TSenhaDigitada digitada,
                                     std::function<void(TResultado)> aoTerminar)
    : vcl::TThread(true),
      senha_(std::move(senha)),
      digitada_(std::move(digitada)),
      aoTerminar_(std::move(aoTerminar)) {
  // Only now are the members the thread reads in place.
  Start();
}

TConferenciaSenha::~TConferenciaSenha() {
  // Terminated before the wait, so a hand-over the wait serves finds it.
  Terminate();
  WaitFor();
}

void TConferenciaSenha::Execute() {
  TResultado resultado;
  {
    const TSenhaDigitada digitada = std::move(digitada_);
    resultado = senha_.Confere(digitada.Texto());
  }
  // Terminated is set and read on the main thread here, so an object on its
  // way out never hears of its outcome.
  Synchronize([&] {
    if (!Terminated()) aoTerminar_(resultado);
  });
}

}  // namespace quorix
