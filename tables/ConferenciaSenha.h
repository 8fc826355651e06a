// The check of a typed password against the table's setting, on a thread of
// its own: the slow hash takes a tenth of a second at the program's cost and
// up to a second at the costliest one it accepts, and on the window's thread
// it would stop the windows, a running download's pacing and the end of a
// reply for as long. Plain C++, no Qt.
#pragma once

#include <functional>

#include "SenhaTabela.h"
#include "Threads.h"

namespace quorix {

class TConferenciaSenha : public vcl::TThread {
 public:
  using TResultado = TSenhaTabela::TResultado;

  // Starts the check at once. `aoTerminar` gets the outcome on the main
  // thread (by Synchronize), unless the object went first. The typed
  // password is held by the check alone and wiped when it is done.
  TConferenciaSenha(TSenhaTabela senha, TSenhaDigitada digitada,
                    std::function<void(TResultado)> aoTerminar);
  // Waits for the thread, since the hash cannot be cut short: at most the
  // rest of one check. The outcome is then never delivered.
  ~TConferenciaSenha() override;

 protected:
  void Execute() override;

 private:
  const TSenhaTabela senha_;
  TSenhaDigitada digitada_;
  const std::function<void(TResultado)> aoTerminar_;
};

}  // namespace quorix
