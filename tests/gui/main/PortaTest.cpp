// The main window when its line goes and comes back: COM1 goes through a
// link to the pseudo-terminal, as the simulator's --link makes it, so a new
// line can come back under the same name.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "Janelas.h"

using namespace std::chrono_literals;

namespace quorix_test {
namespace {

// True once `done` holds, false when the deadline passed first.
bool Eventually(const std::function<bool()>& done) {
  const auto fim = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= fim) return false;
    std::this_thread::yield();
  }
  return true;
}

class Porta : public Janelas {
 protected:
  Porta() : link(pasta.Path() + "/ttyQuorix") {
    std::filesystem::create_symlink(linha.SlavePath(), link);
  }
  void Religa(const PtyLine& nova) const {
    const std::string novo = link + ".new";
    std::filesystem::create_symlink(nova.SlavePath(), novo);
    std::filesystem::rename(novo, link);
  }
  std::vector<std::string> Linhas() const {
    std::vector<std::string> linhas;
    for (int i = 0; i < conf->Monitor.Count(); ++i) linhas.push_back(conf->Monitor.TextoLinha(i));
    return linhas;
  }
  const std::string link;
};

TEST_F(Porta, ALostLineIsToldOnceAfterItsLastReplyAndItsReturnShownInTheMonitor) {
  Cria(link);
  conf->Transmite(Bytes({0x00, 0xFF, 0x00, 0x7B}));
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  conf->TimerTx.SetEnabled(true);  // a download under way
  conf->ProgressoDownload->show();

  // The reply's bytes come, and the line goes right after them.
  linha.Write(Bytes({0x00, 0x0A, 0x00, 0x02}));
  ASSERT_TRUE(Eventually([&] { return conf->ComPort.InputCount() == 4 && linha.Unread() == 0; }));
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  ASSERT_EQ(dialogos.Texts(),
            std::vector<std::string>{"A porta COM1 (" + link +
                                     ") foi perdida.\nReconecte o dispositivo: "
                                     "a porta será reaberta assim que ele voltar."});
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
  EXPECT_FALSE(dialogos.shown()[0].isException);
  EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), "2") << "the last reply is handled";
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"", "0 255 0 123 (Tx)", "0 10 0 2 ",
                                                "Porta COM1 (" + link + ") perdida", ""}));
  EXPECT_EQ(conf->Monitor.Linhas(3).front().atributos, quorix::kAtributosNota);
  EXPECT_FALSE(conf->AwaitingReply);
  EXPECT_FALSE(conf->TimerTx.Enabled());
  EXPECT_TRUE(conf->ProgressoDownload->isHidden());
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + link + " · porta perdida");

  // The request that went unanswered draws no time-out box on top of it.
  clock.Advance(5000);
  EXPECT_EQ(dialogos.shown().size(), 1u);
  dialogos.Clear();

  PtyLine volta;
  Religa(volta);
  const std::string reaberta = "Porta COM1 (" + link + ") reaberta";
  ASSERT_TRUE(AteQue([&] { return Linhas().size() == 6; }));
  EXPECT_EQ(Linhas()[4], reaberta);
  EXPECT_EQ(conf->Monitor.Linhas(4).front().atributos, quorix::kAtributosNota);
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_TRUE(conf->ComPort.Connected());
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + link + " · 2400 8N1");
  conf->Transmite(Bytes({0x00, 0x10, 0x00, 0x01}));
  EXPECT_EQ(Hex(volta.Read(4, 2s)), "00 10 00 01 ");
}

// Every sender while the port is lost: the frame is marked not sent, the
// technician is told at once, and once, and no time-out follows it; a
// paced sequence stops at its first frame instead of going on into nothing.
TEST_F(Porta, ASendWhileThePortIsLostIsToldAtOnceAndWaitsForNoReply) {
  Cria(link);
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  const std::string depois =
      ".\nReconecte o dispositivo: a porta será reaberta assim que ele voltar.";
  const std::string nada = "A porta COM1 (" + link + ") está perdida: nada foi enviado" + depois;
  const std::string download =
      "A porta COM1 (" + link + ") está perdida: o DownLoad não foi feito" + depois;
  const struct {
    const char* what;
    std::function<void()> envia;
    std::string diz;
  } casos[] = {
      {"a parameter", [&] { Controle<QPushButton>("PbFeFreq")->click(); }, nada},
      {"a command", [&] { conf->PbZeroTot->click(); }, nada},
      {"a text", [&] { uni->findChild<QPushButton*>("PbGrandeza")->click(); }, nada},
      {"the live value", [&] { conf->PbInstClick(); }, nada},
      {"the total", [&] { conf->PbTotalizadorClick(); }, nada},
      {"the download", [&] { conf->PbDownLoad->click(); }, download},
      {"the table's download", [&] { tab->PbDownLoad->click(); }, download},
  };
  const auto naoEnviados = [&] {
    const std::vector<std::string> linhas = Linhas();
    return std::count_if(linhas.begin(), linhas.end(), [](const std::string& l) {
      return l.find("(n\xE3o enviado)") != std::string::npos;
    });
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.what);
    dialogos.Clear();
    const auto antes = naoEnviados();
    const auto avisos = [&] {
      std::vector<std::string> textos;
      for (const auto& caixa : dialogos.shown()) {
        if (caixa.buttons != vcl::mbYesNo) textos.push_back(caixa.text);
      }
      return textos;
    };
    caso.envia();
    // At once: a sequence's first frame is due 100 ms after its start.
    clock.Advance(100);
    ASSERT_EQ(avisos(), std::vector<std::string>{caso.diz});
    EXPECT_EQ(dialogos.shown().back().kind, vcl::TMsgDlgType::mtError);
    // And only once: long enough for every frame of a sequence and for any
    // time-out.
    for (int i = 0; i < 100; ++i) clock.Advance(100);
    EXPECT_EQ(avisos(), std::vector<std::string>{caso.diz});
    EXPECT_EQ(naoEnviados(), antes + 1);
    EXPECT_FALSE(conf->AwaitingReply);
    EXPECT_FALSE(conf->TimerTimeOut.Enabled());
    EXPECT_FALSE(conf->ReadingInstant || conf->ReadingTotal);
    EXPECT_FALSE(conf->TimerTx.Enabled() || conf->TimerTimeOutEco.Enabled());
    EXPECT_TRUE(conf->ProgressoDownload->isHidden());
  }
}

TEST_F(Porta, TheLineComesBackWhileTheBoxOfItsLossIsStillOpen) {
  Cria(link);
  PtyLine volta;
  bool reaberta = false;
  // The technician is away; the device comes back meanwhile.
  dialogos.Answer(vcl::mrOk, [&] {
    Religa(volta);
    reaberta = AteQue([&] {
      const std::vector<std::string> linhas = Linhas();
      return std::find(linhas.begin(), linhas.end(), "Porta COM1 (" + link + ") reaberta") !=
             linhas.end();
    });
  });
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  EXPECT_TRUE(reaberta) << "the port came back only once the box was closed";
}

}  // namespace
}  // namespace quorix_test
