// The program: the command line, Qt's texts in Portuguese, the three
// windows in this order, then the message loop.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QThread>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "LinhaComando.h"
#include "QtVcl.h"
#ifndef _WIN32
#include "SinaisDeFim.h"
#endif
#include "TabLinear.h"
#include "Traducoes.h"
#include "Versao.h"

// The package's version is the program's: a release that changed one and
// not the other would not build.
static_assert(std::string_view(QUORIX_VERSAO_PACOTE) == quorix::kVersaoPrograma);

int main(int argc, char* argv[]) {
  switch (quorix::AcaoDaLinhaComando({argv + 1, argv + argc})) {
    case quorix::TAcaoLinha::Ajuda:
      std::fputs(quorix::TextoAjuda().c_str(), stdout);
      return 0;
    case quorix::TAcaoLinha::Versao:
      std::fputs(quorix::TextoVersao().c_str(), stdout);
      return 0;
    case quorix::TAcaoLinha::Executa:
      break;
  }
  const auto recusa = [](const std::vector<std::string>& restantes) {
    const std::string erro = quorix::ErroArgumentos(restantes);
    if (!erro.empty()) std::fputs(erro.c_str(), stderr);
    return !erro.empty();
  };
  if (recusa(quorix::ArgumentosForaDoQt({argv + 1, argv + argc}))) return quorix::kSaidaUsoErrado;
  QApplication application(argc, argv);
#ifndef _WIN32
  // Taken from the first moment Qt can serve them: the window opens the port
  // while it is built and may then show a box, and a signal there must close
  // the port as the close box does, not end the program with the port held.
  // Before the window exists there is nothing to close.
  std::string sinalAntes;
  quorix::TSinaisDeFim sinais([&](const char* nome) {
    if (FrmConfVazao) {
      FrmConfVazao->EncerraPorSinal(nome);
    } else if (sinalAntes.empty()) {
      sinalAntes = nome;
    }
  });
#endif
  // Qt has taken its own options out of argv; an X11 one under another
  // platform is still there.
  if (recusa({argv + 1, argv + argc})) return quorix::kSaidaUsoErrado;
  const vcl::TraducoesPtBr traducoes(vcl::PastasTraducao(
      QDir(QCoreApplication::applicationDirPath()).filePath(QUORIX_TRADUCOES_INSTALADAS)));
  if (traducoes.Pasta().isEmpty()) {
    std::fprintf(stderr,
                 "quorix-config: %s não encontrado; os textos do Qt ficam em inglês "
                 "(pacote qt6-translations-l10n)\n",
                 vcl::kArquivoTraducaoQt);
  }
  QApplication::setWindowIcon(QIcon(":/quorix-config.png"));
  vcl::QtPlatform platform("Quorix Config tool");
#ifndef _WIN32
  // No loop has run yet, so a signal so far is still in the pipe.
  sinais.Entrega();
  if (!sinalAntes.empty()) return 0;
#endif
  TFrmConfVazao confVazao;
  TFrmTabLinear tabLinear;
  TFrmCnfUnidades cnfUnidades;
  // exec() runs its loop one level above the one running now.
  confVazao.DefineLacoPrincipal(QThread::currentThread()->loopLevel() + 1);
#ifndef _WIN32
  // A signal while the windows were built with no box up is still in the
  // pipe; one that a box's loop served waits for the building to end.
  sinais.Entrega();
  if (confVazao.EncerraAntesDoLaco()) return 0;
#endif
  confVazao.show();
  return application.exec();
}
