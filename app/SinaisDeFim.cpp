#include "SinaisDeFim.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstdio>

namespace quorix {
namespace {

struct TSinal {
  int numero;
  const char* nome;
  struct sigaction anterior;
};

std::array<TSinal, 3> sinais{
    {{SIGTERM, "SIGTERM", {}}, {SIGHUP, "SIGHUP", {}}, {SIGINT, "SIGINT", {}}}};

// The pipe's two ends; the handler sees only the one it writes to.
int leitura = -1;
volatile sig_atomic_t escrita = -1;

extern "C" void AoSinal(int numero) {
  // Only what is safe in a handler: one write, errno kept for the code the
  // signal interrupted. A full pipe already holds a signal to act on.
  const int salvo = errno;
  const auto byte = static_cast<unsigned char>(numero);
  [[maybe_unused]] const ssize_t escrito = write(escrita, &byte, 1);
  errno = salvo;
}

}  // namespace

TSinaisDeFim::TSinaisDeFim(std::function<void(const char*)> aoSinal)
    : aoSinal_(std::move(aoSinal)) {
  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("quorix-config: pipe2");
    return;
  }
  leitura = tubo[0];
  escrita = tubo[1];
  aviso_ = new QSocketNotifier(leitura, QSocketNotifier::Read);
  QObject::connect(aviso_, &QSocketNotifier::activated, aviso_, [this] { Entrega(); });
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  // Calls the signal interrupts (the port's waits, a file being written)
  // go on as if nothing happened; the close comes after them.
  acao.sa_flags = SA_RESTART;
  for (TSinal& sinal : sinais) {
    // A signal ignored when the program started (nohup, a shell's
    // background job) stays ignored, as every program leaves it.
    sigaction(sinal.numero, nullptr, &sinal.anterior);
    if (sinal.anterior.sa_handler != SIG_IGN) sigaction(sinal.numero, &acao, nullptr);
  }
}

void TSinaisDeFim::Entrega() {
  if (leitura < 0) return;
  unsigned char bytes[16];
  for (ssize_t lidos; (lidos = read(leitura, bytes, sizeof bytes)) > 0;) {
    for (ssize_t i = 0; i < lidos; ++i) {
      for (const TSinal& sinal : sinais) {
        if (sinal.numero == bytes[i]) aoSinal_(sinal.nome);
      }
    }
  }
}

TSinaisDeFim::~TSinaisDeFim() {
  if (!aviso_) return;
  for (TSinal& sinal : sinais) sigaction(sinal.numero, &sinal.anterior, nullptr);
  delete aviso_;
  close(leitura);
  close(escrita);
  leitura = -1;
  escrita = -1;
}

}  // namespace quorix
