// A signal that ends the session while the tool waits for an answer: the
// question is answered as "no" and the window closes once the handler that
// asked has come to its end, never under it.
#include <QApplication>
#include <QTimer>
#include <functional>

#include "FileDialogs.h"
#include "Janelas.h"
#include "QtVcl.h"

namespace {

using namespace quorix_test;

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
    // A box nobody answers would hold the test for ever: after 5 s it is
    // taken away unanswered, and the answer is wrong.
    QTimer prazo;
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, [] {
      if (QWidget* aberta = QApplication::activeModalWidget()) aberta->hide();
    });
    prazo.start(5000);
    EXPECT_EQ(c.pergunta(), c.resposta);
    prazo.stop();
    EXPECT_TRUE(conf->ComPort.Connected()) << "the port closed under the handler that asked";
    EXPECT_TRUE(QuandoFor([&] { return !conf->ComPort.Connected(); }));
  }
}

}  // namespace
