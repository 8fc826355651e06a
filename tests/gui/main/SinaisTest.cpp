// A signal that ends the session while the tool waits for an answer: the
// question is answered as "no" and the window closes once the handler that
// asked has come to its end, never under it; a menu or the search's window,
// with no handler under it, closes with the window at once. While the
// window is being built, the close waits for the building to end.
#include <signal.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "FileDialogs.h"
#include "FrmProcura.h"
#include "Janelas.h"
#include "QtVcl.h"
#include "SinaisDeFim.h"

namespace {

using namespace quorix_test;

// A box nobody answers would hold the test for ever: after 5 s the open box
// is taken away unanswered, so its answer comes out wrong and the test fails.
class PrazoDaCaixa {
 public:
  PrazoDaCaixa() {
    prazo_.setSingleShot(true);
    QObject::connect(&prazo_, &QTimer::timeout, [] {
      if (QWidget* aberta = QApplication::activeModalWidget()) aberta->hide();
    });
    prazo_.start(5000);
  }

 private:
  QTimer prazo_;
};

TEST_F(Janelas, ASignalAnswersAnOpenQuestionAsNoAndClosesAfterTheHandler) {
  Cria();
  ASSERT_TRUE(conf->ComPort.Connected());
  // The real boxes and dialogs, whose loops a signal comes into.
  vcl::QtDialogs caixas("Quorix Config tool");
  vcl::QtFileDialogs arquivos;
  const struct {
    const char* what;
    std::function<int()> pergunta;
    int resposta;
  } cases[] = {
      {"a question",
       [&] {
         return caixas.MessageDlg("Confirma a operação?", vcl::TMsgDlgType::mtConfirmation,
                                  vcl::mbYesNo);
       },
       vcl::mrNo},
      {"a notice",
       [&] { return caixas.MessageDlg("Feito.", vcl::TMsgDlgType::mtInformation, vcl::mbOK); },
       vcl::mrOk},
      {"a question with Cancel",
       [&] {
         return caixas.MessageDlg("Salva?", vcl::TMsgDlgType::mtConfirmation,
                                  vcl::mbYesNo | vcl::mbCancel);
       },
       vcl::mrNo},
      {"a file dialog",
       [&] {
         vcl::TFileDialog dialogo(vcl::TFileDialogKind::fdSave);
         dialogo.InitialDir = pasta.Path();
         return arquivos.Execute(dialogo) ? 1 : 0;
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Destroi();
    Cria();
    QTimer::singleShot(0, conf.get(), [this] { conf->EncerraPorSinal("SIGTERM"); });
    {
      const PrazoDaCaixa prazo;
      EXPECT_EQ(c.pergunta(), c.resposta);
    }
    EXPECT_TRUE(conf->ComPort.Connected()) << "the port closed under the handler that asked";
    // The window looks again on its own clock.
    EXPECT_TRUE(QuandoFor([&] {
      clock.Advance(50);
      return !conf->ComPort.Connected();
    }));
  }
}

// Neither has a loop of its own: the loop level at the signal is the
// program's, and nothing would ever bring it lower.
TEST_F(Janelas, ASignalClosesTheWindowAtOnceOverAMenuOrTheSearch) {
  Cria();
  conf->show();
  ASSERT_TRUE(conf->ComPort.Connected());
  QMenu menu;
  menu.addAction("Copiar");
  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(QuandoFor([] { return QApplication::activePopupWidget() != nullptr; }));
  conf->EncerraPorSinal("SIGTERM");
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(conf->ComPort.Connected());
  EXPECT_FALSE(conf->isVisible());

  Destroi();
  Cria();
  conf->show();
  ASSERT_TRUE(conf->ComPort.Connected());
  conf->ProcuraInstrumentoClick();
  ASSERT_NE(conf->FrmProcura, nullptr);
  ASSERT_EQ(QApplication::activeModalWidget(), conf->FrmProcura);
  conf->EncerraPorSinal("SIGTERM");
  // Ended as its Cancela ends it: no try is left to open the port again.
  EXPECT_EQ(conf->FrmProcura, nullptr);
  EXPECT_FALSE(conf->TimerProcura.Enabled());
  EXPECT_FALSE(conf->ComPort.Connected());
  EXPECT_FALSE(conf->isVisible());
}

// A handler still in a loop of its own, with no window up for the signal to
// answer: the window waits for it on the clock, not on every turn of the
// loop, and only a few seconds before it closes as its close box would.
TEST_F(Janelas, ASignalWaitsForAHandlerInItsLoopAFewSecondsWithoutSpinning) {
  Cria();
  ASSERT_TRUE(conf->ComPort.Connected());
  bool depoisDeVoltas = false;
  bool depoisDeUmSegundo = false;
  vcl::Millis fechouEm = -1;
  QEventLoop laco;
  QTimer::singleShot(0, &laco, [&] {
    conf->EncerraPorSinal("SIGTERM");
    // With the clock standing, a look again at every turn would have used
    // up its waits long before these turns are served.
    for (int volta = 0; volta < 500; ++volta) QApplication::processEvents();
    depoisDeVoltas = conf->ComPort.Connected();
    clock.Advance(1000);
    depoisDeUmSegundo = conf->ComPort.Connected();
    while (conf->ComPort.Connected() && clock.Now() < 10000) clock.Advance(10);
    fechouEm = clock.Now();
    laco.quit();
  });
  laco.exec();
  EXPECT_TRUE(depoisDeVoltas) << "the port closed under the handler, or the wait spun";
  EXPECT_TRUE(depoisDeUmSegundo) << "the port closed under the handler";
  EXPECT_FALSE(conf->ComPort.Connected());
  EXPECT_LE(fechouEm, 5000) << "the wait for the handler had no end";
}

// How many times the window was asked to close.
class ContaFechamentos : public QObject {
 public:
  int vezes = 0;
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::Close) ++vezes;
    return QObject::eventFilter(objeto, evento);
  }
};

// While the window is built no loop of the program runs yet: a box it shows
// runs its own, and what waits under the box is the building itself. So
// the close comes when the building has ended, and once only.
TEST_F(Janelas, ASignalWhileTheWindowIsBuiltClosesItOnceTheBuildingEnds) {
  vcl::QtDialogs caixas("Quorix Config tool");
  const struct {
    const char* what;
    std::function<void()> construcao;
    bool encerra;
  } cases[] = {
      {"no signal: the start goes on", [] {}, false},
      {"a signal in a box of the building",
       [&] {
         QTimer::singleShot(0, conf.get(), [this] { conf->EncerraPorSinal("SIGTERM"); });
         const PrazoDaCaixa prazo;
         EXPECT_EQ(caixas.MessageDlg("Não foi possível entrar na pasta:\r\n/nao/existe",
                                     vcl::TMsgDlgType::mtError, vcl::mbOK),
                   vcl::mrOk);
         EXPECT_TRUE(conf->ComPort.Connected()) << "the port closed under the building";
       },
       true},
      // Told by the program once the loop level is known: nothing waits.
      {"a signal told after the building",
       [&] {
         conf->DefineLacoPrincipal(1);
         conf->EncerraPorSinal("SIGTERM");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Destroi();
    Cria();
    ASSERT_TRUE(conf->ComPort.Connected());
    ContaFechamentos fechamentos;
    conf->installEventFilter(&fechamentos);
    c.construcao();
    EXPECT_EQ(conf->EncerraAntesDoLaco(), c.encerra);
    EXPECT_EQ(conf->ComPort.Connected(), !c.encerra);
    EXPECT_EQ(fechamentos.vezes, c.encerra ? 1 : 0);
    EXPECT_FALSE(conf->TimerEncerra.Enabled());
    conf->removeEventFilter(&fechamentos);
  }
}

// Before the program's loop runs nothing serves the pipe: a signal then
// waits there, and is told when the program asks, once. One ignored when
// the program started stays ignored, and the handlers found come back.
TEST(SinaisDeFim, ASignalBeforeAnyLoopIsToldWhenAskedAndTheHandlersFoundComeBack) {
  struct sigaction termAntes {};
  struct sigaction hupAntes {};
  sigaction(SIGTERM, nullptr, &termAntes);
  sigaction(SIGHUP, nullptr, &hupAntes);
  signal(SIGHUP, SIG_IGN);
  std::vector<std::string> contados;
  {
    quorix::TSinaisDeFim sinais([&](const char* nome) { contados.emplace_back(nome); });
    raise(SIGTERM);
    raise(SIGHUP);
    EXPECT_TRUE(contados.empty()) << "told inside the handler";
    sinais.Entrega();
    EXPECT_EQ(contados, std::vector<std::string>{"SIGTERM"});
    sinais.Entrega();
    EXPECT_EQ(contados.size(), 1u) << "told twice";
  }
  struct sigaction termDepois {};
  struct sigaction hupDepois {};
  sigaction(SIGTERM, nullptr, &termDepois);
  sigaction(SIGHUP, nullptr, &hupDepois);
  EXPECT_EQ(termDepois.sa_handler, termAntes.sa_handler);
  EXPECT_EQ(hupDepois.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &hupAntes, nullptr);
}

}  // namespace
