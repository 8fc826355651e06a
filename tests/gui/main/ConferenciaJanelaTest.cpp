// The tool's values beside the instrument's, against a peer on the line:
// differing echoes marked, "Copiar do instrumento", the downloads' questions
// with what they change, the check after a download and a download cut
// short.
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <map>
#include <set>

#include "Catalogo.h"
#include "Janelas.h"
#include "SysUtils.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

const std::string kConfirmaDownload =
    "ATENÇÃO: Esta operação ira transmitir todos os parâmetros para o Quorix\r\n"
    "portando certifique-se que todos os campos estajam corretamente preenchidos.\r\n"
    "Confirma a operação de DownLoad?";
const std::string kConfirmaTabela =
    "ATENÇÃO: Esta operação ira transmitir toda a tabela de linearização \r\n"
    "(Vazão e Frequencia) para o Quorix, em caso de dúvida pressione \"NO\".\r\n"
    "Confirma a operação de DownLoad?";
const QColor kFundoDifere(255, 176, 0);

std::string Registro(int codigo, int valor) {
  return Bytes({0x00, codigo, valor >> 8, valor & 0xFF});
}

class Diferencas : public Janelas {
 protected:
  void SetUp() override { Cria(); }

  // The instrument's answer to "UpLoad": every row at its default except
  // `valores`, the three names, and the table with cell 3's flow at 1500.
  std::string RespostaUpload(const std::map<int, int>& valores) const {
    std::string resposta;
    for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
      std::string padrao = linha.padrao;
      std::erase(padrao, '.');
      const auto outro = valores.find(linha.codigo);
      resposta +=
          Registro(linha.codigo, outro != valores.end() ? outro->second : vcl::StrToInt(padrao));
    }
    resposta += Bytes({0, 37}) + "Vazao           " + Bytes({0, 38}) + "Temp" +
                Bytes({0, 39, 0xDF, 'C', ' ', ' '});
    for (int codigo = 40; codigo <= 71; ++codigo)
      resposta += Registro(codigo, codigo == 45 ? 1500 : 0);
    return resposta;
  }

  void Recebe(const std::string& resposta) {
    linha.Write(resposta);
    ASSERT_TRUE(AteQue([&] { return conf->RxBuffer.size() == resposta.size(); }));
    clock.Advance(100);
  }

  void Upload(const std::map<int, int>& valores) {
    conf->PbLeitura->click();
    ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
    Recebe(RespostaUpload(valores));
  }

  // The peer's side of a confirmed download: each frame as it leaves,
  // answered with `eco(frame)`, or not at all when that is empty.
  std::vector<std::string> Responde(std::size_t quantos,
                                    const std::function<std::string(const std::string&)>& eco) {
    std::vector<std::string> quadros;
    for (std::size_t i = 0; i < quantos; ++i) {
      clock.Advance(i == 0 ? 100 : 300);
      const std::string quadro = linha.Read(4, 2s);
      quadros.push_back(quadro);
      const std::string resposta = eco(quadro);
      if (!resposta.empty()) {
        linha.Write(resposta);
        EXPECT_TRUE(AteQue([&] { return conf->RxBuffer.size() == resposta.size(); }));
      }
    }
    return quadros;
  }

  static bool Marcado(const QLineEdit* eco) {
    const bool descrito = Utf8(eco->accessibleDescription()) == "Difere do valor a enviar";
    EXPECT_EQ(descrito, eco->palette().color(QPalette::Base) == kFundoDifere)
        << eco->objectName().toStdString();
    return descrito;
  }

  std::set<int> LinhasMarcadas() const {
    std::set<int> marcadas;
    for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
      if (Marcado(conf->FindByTag<QLineEdit>(linha.codigo + 100))) marcadas.insert(linha.codigo);
    }
    return marcadas;
  }

  std::string DescricaoCelula(int coluna, int linhaGrade) const {
    return Utf8(
        tab->GridLin->item(linhaGrade, coluna)->data(Qt::AccessibleDescriptionRole).toString());
  }

  std::string Notas() const {
    std::string notas;
    for (int i = 0; i < conf->Monitor.Count(); ++i) notas += conf->Monitor.TextoLinha(i) + "\n";
    return notas;
  }
};

TEST_F(Diferencas, AnUploadMarksExactlyTheEchoesThatDiffer) {
  // As the instrument reads them, these are the values it holds.
  conf->Edit30->setText("01");
  conf->EdK->setText("1000");
  Upload({{13, 8}, {24, 5}});
  EXPECT_EQ(LinhasMarcadas(), (std::set<int>{13, 24}));
  EXPECT_TRUE(Marcado(uni->EdEcoGrandeza));  // "Vazao" beside "Temperatura"
  EXPECT_FALSE(Marcado(uni->EdEcoGrandezaAbrev));
  EXPECT_FALSE(Marcado(uni->EdEcoUnidade)) << "the degree sign of C is no difference";

  // The grid took the instrument's values; a cell typed over shows it.
  for (int coluna = 1; coluna <= 16; ++coluna) {
    EXPECT_EQ(DescricaoCelula(coluna, 1), "");
    EXPECT_EQ(DescricaoCelula(coluna, 2), "");
  }
  tab->SetCelula(3, 2, "1400");
  EXPECT_EQ(DescricaoCelula(3, 2), "Difere do valor a enviar; no instrumento: 1500");
  EXPECT_EQ(Utf8(tab->GridLin->item(2, 3)->toolTip()), "Valor no instrumento: 1500");
  EXPECT_EQ(tab->GridLin->item(2, 3)->background().color(), kFundoDifere);
  EXPECT_EQ(DescricaoCelula(3, 1), "");
  tab->SetCelula(3, 2, "01500");
  EXPECT_EQ(DescricaoCelula(3, 2), "");
  EXPECT_EQ(tab->GridLin->item(2, 3)->background().style(), Qt::NoBrush);

  // Every change of either side is weighed again.
  conf->EdUnidade->setText("8");
  conf->Edit48->setText("");
  uni->Edit1->setText("Vaz ao");
  EXPECT_EQ(LinhasMarcadas(), std::set<int>{});
  EXPECT_FALSE(Marcado(uni->EdEcoGrandeza));
  conf->Edit44->setText("2");
  EXPECT_EQ(LinhasMarcadas(), std::set<int>{22});
  EXPECT_EQ(linha.Read(1, 100ms), "") << "marking sends nothing";
}

TEST_F(Diferencas, AnEchoNoLongerMarkedTakesTheDesktopsPaletteAsItIsNow) {
  Upload({{13, 8}});
  QLineEdit* eco = conf->FindByTag<QLineEdit>(113);
  ASSERT_FALSE(eco->accessibleDescription().isEmpty()) << "marked";
  const QPalette antes = QApplication::palette();
  QPalette escura = antes;
  escura.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
  escura.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  QApplication::setPalette(escura);
  QApplication::processEvents();
  conf->FindByTag<QLineEdit>(13)->setText("8");
  EXPECT_TRUE(eco->accessibleDescription().isEmpty()) << "no longer marked";
  EXPECT_EQ(eco->palette().color(QPalette::Base), QColor(0x24, 0x24, 0x24));
  // Its red, shaded for the new background, not the old one.
  EXPECT_TRUE(MesmoMatiz(eco->palette().color(QPalette::Text), QColor(255, 0, 0)));
  EXPECT_GE(Contraste(eco->palette().color(QPalette::Text), QColor(0x24, 0x24, 0x24)), 4.5);
  QApplication::setPalette(antes);
  QApplication::processEvents();
}

TEST_F(Diferencas, TheQuestionsListWhatTheDownloadsWouldChange) {
  Upload({{13, 8}, {24, 5}, {27, 1500}});
  dialogos.Answer(vcl::mrNo);
  conf->PbDownLoad->click();
  dialogos.Answer(vcl::mrNo);
  tab->PbDownLoad->click();
  tab->SetCelula(3, 2, "1400");
  tab->SetCelula(16, 1, "7");
  dialogos.Answer(vcl::mrNo);
  tab->PbDownLoad->click();
  EXPECT_EQ(dialogos.Texts(),
            (std::vector<std::string>{
                kConfirmaDownload +
                    "\r\n\r\nFiltro para frequencia: 8 → 5\r\nLimite Hi (0..999): 5 → 0\r\n"
                    "Ajuste de leitura freq. (K, formato: 2.3): 1.500 → 1.000",
                kConfirmaTabela + "\r\n\r\nNenhum valor difere do instrumento.",
                kConfirmaTabela +
                    "\r\n\r\nCélula 3, vazão: 1500 → 1400\r\nCélula 16, frequência: 0 → 7"}));
  EXPECT_EQ(linha.Read(1, 100ms), "");
}

TEST_F(Diferencas, CopyingFromTheInstrumentThenADownloadSendsExactlyItsValues) {
  const std::map<int, int> instrumento = {{11, 45}, {13, 8}, {16, 1200}, {27, 1250}, {30, 6}};
  Upload(instrumento);
  const std::string resposta = RespostaUpload(instrumento);
  conf->AcaoDoMenu("Copiar do instrumento")->trigger();
  EXPECT_EQ(linha.Read(1, 100ms), "") << "copying sends nothing";
  EXPECT_EQ(LinhasMarcadas(), std::set<int>{});
  EXPECT_FALSE(Marcado(uni->EdEcoGrandeza));
  EXPECT_EQ(Utf8(conf->EdK->text()), "1.250");

  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  ASSERT_EQ(dialogos.Texts(),
            std::vector<std::string>{kConfirmaDownload +
                                     "\r\n\r\nNenhum valor difere do instrumento.\r\n\r\n"
                                     "Vão também os textos de unidades: \"Vazao\", \"Temp\", "
                                     "\"°C\"."});
  // The copied names came from the instrument, so they go with it, as the
  // instrument holds them: each frame is the record it reported.
  const auto quadros = QuadrosDaSequencia(
      24, [](std::size_t i) -> std::size_t { return i < 21 ? 4 : (i == 21 ? 18 : 6); });
  std::string enviados;
  for (const std::string& quadro : quadros) enviados += quadro;
  std::string esperados;
  for (const int codigo : quorix::kOrdemCriacao) {
    esperados += resposta.substr(resposta.find(Bytes({0, codigo})), 4);
  }
  esperados += resposta.substr(resposta.find(Bytes({0, 37})), 18 + 6 + 6);
  EXPECT_EQ(Hex(enviados), Hex(esperados));

  // The table window's own button, after cells were typed over.
  tab->SetCelula(3, 2, "1400");
  tab->SetCelula(1, 1, "9");
  tab->PbCopiaInstrumento->click();
  EXPECT_EQ(tab->Celula(3, 2), "1500");
  EXPECT_EQ(tab->Celula(1, 1), "0");
  EXPECT_EQ(DescricaoCelula(3, 2), "");
  // And the names window's, after a name was typed over.
  uni->Edit2->setText("Nivl");
  uni->PbCopiaInstrumento->click();
  EXPECT_EQ(Utf8(uni->Edit2->text()), "Temp");
  EXPECT_EQ(linha.Read(1, 300ms), "");
}

TEST_F(Diferencas, APeerThatEchoesOneValueWrongGetsTheBoxNamingIt) {
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  ASSERT_EQ(dialogos.Texts(),
            std::vector<std::string>{
                kConfirmaDownload + "\r\n\r\nOs valores do instrumento não foram lidos (UpLoad)."});
  dialogos.Clear();
  // The names were never set: only the 21 parameters go.
  const auto quadros = Responde(21, [](const std::string& quadro) -> std::string {
    const int codigo = static_cast<unsigned char>(quadro[1]);
    if (codigo == 16) return Registro(16, 149);
    if (codigo == 31) return "";
    return quadro;
  });
  EXPECT_EQ(static_cast<unsigned char>(quadros.back()[1]), 33);
  EXPECT_EQ(conf->ProgressoDownload->maximum(), 21);
  clock.Advance(300);
  EXPECT_EQ(linha.Read(1, 100ms), "") << "no names follow";

  // The last echo gets the reply time-out before the check.
  clock.Advance(1999);
  EXPECT_TRUE(dialogos.shown().empty());
  clock.Advance(1);
  ASSERT_EQ(dialogos.Texts(),
            std::vector<std::string>{
                "19 de 21 parâmetros conferidos.\r\n"
                "Diferem do enviado ou não voltaram:\r\n"
                "Fundo de escala para leitura frequencia: enviado 150, instrumento 149\r\n"
                "Alternância de grupos (1..4): enviado 1, sem resposta"});
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtWarning);
  EXPECT_NE(Notas().find("DownLoad: 19 de 21 par\xE2metros conferidos; Diferem do enviado ou "
                         "n\xE3o voltaram: Fundo de escala para leitura frequencia: enviado 150, "
                         "instrumento 149; Altern\xE2ncia de grupos (1..4): enviado 1, sem "
                         "resposta"),
            std::string::npos)
      << Notas();
  clock.Advance(5000);
  EXPECT_EQ(dialogos.shown().size(), 1u);
}

TEST_F(Diferencas, ATableDownloadEchoedRightIsCheckedWhole) {
  dialogos.Answer(vcl::mrYes);
  tab->PbDownLoad->click();
  dialogos.Clear();
  Responde(32, [](const std::string& quadro) { return quadro; });
  clock.Advance(300 + 2000);
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{"32 de 32 valores da tabela conferidos."});
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtInformation);
}

TEST_F(Diferencas, NamesTypedGoWithTheDownload) {
  EXPECT_FALSE(uni->NomesDefinidos());
  uni->Edit2->selectAll();
  QKeyEvent tecla(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, "N");
  QCoreApplication::sendEvent(uni->Edit2, &tecla);
  EXPECT_TRUE(uni->NomesDefinidos());
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  ASSERT_EQ(dialogos.Texts().size(), 1u);
  EXPECT_NE(dialogos.Texts()[0].find("Vão também os textos de unidades: \"Temperatura\", \"N\", "
                                     "\"C\"."),
            std::string::npos);
  clock.Advance(100);
  EXPECT_EQ(conf->ProgressoDownload->maximum(), 24);
}

TEST_F(Diferencas, ClosingTheWindowMidDownloadSaysHowFarItGot) {
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  dialogos.Clear();
  Responde(3, [](const std::string& quadro) { return quadro; });
  conf->close();
  EXPECT_EQ(dialogos.Texts(),
            std::vector<std::string>{
                "O DownLoad foi interrompido pelo fechamento da janela: 3 de 21 enviados.\r\n"
                "O Quorix ficou com parte dos valores: repita o DownLoad."});
}

// Nobody may be at the screen when a signal ends the session (a logout, a
// shutdown): a box would hold the end up, so the news goes to the terminal.
TEST_F(Diferencas, ASignalMidDownloadClosesWithoutABoxAndTellsTheTerminalHowFarItGot) {
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  dialogos.Clear();
  Responde(3, [](const std::string& quadro) { return quadro; });
  testing::internal::CaptureStderr();
  conf->EncerraPorSinal("SIGTERM");
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(conf->ComPort.Connected());
  EXPECT_EQ(terminal,
            "quorix-config: O DownLoad foi interrompido pelo sinal SIGTERM: 3 de 21 enviados.\n"
            "O Quorix ficou com parte dos valores: repita o DownLoad.\n");
}

class DiferencasPorta : public Janelas {
 protected:
  DiferencasPorta() : link(pasta.Path() + "/ttyQuorix") {
    std::filesystem::create_symlink(linha.SlavePath(), link);
  }
  const std::string link;
};

TEST_F(DiferencasPorta, APeerThatGoesAwayMidDownloadGetsHowFarItGot) {
  Cria(link);
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  dialogos.Clear();
  QuadrosDaSequencia(6, [](std::size_t) { return std::size_t{4}; });
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  ASSERT_EQ(dialogos.shown().size(), 1u) << "the loss is told first, in its own box";
  std::string notas;
  for (int i = 0; i < conf->Monitor.Count(); ++i) notas += conf->Monitor.TextoLinha(i) + "\n";
  EXPECT_NE(notas.find("DownLoad interrompido: 6 de 21 enviados"), std::string::npos) << notas;
  clock.Advance(5000);
  EXPECT_EQ(dialogos.shown().size(), 1u) << "no check of a download that did not end";

  PtyLine volta;
  const std::string novo = link + ".new";
  std::filesystem::create_symlink(volta.SlavePath(), novo);
  std::filesystem::rename(novo, link);
  ASSERT_TRUE(AteQue([&] { return dialogos.shown().size() == 2; }));
  EXPECT_EQ(dialogos.Texts()[1],
            "O DownLoad foi interrompido pela perda da porta: 6 de 21 enviados.\r\n"
            "O Quorix ficou com parte dos valores: repita o DownLoad.");
  EXPECT_EQ(dialogos.shown()[1].kind, vcl::TMsgDlgType::mtWarning);
  clock.Advance(1000);
  EXPECT_EQ(volta.Read(1, 100ms), "") << "nothing is sent again by itself";
}

TEST_F(DiferencasPorta, ALostPortOpenedAgainByHandAlsoSaysHowFarTheDownloadGot) {
  Cria(link);
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  dialogos.Clear();
  QuadrosDaSequencia(4, [](std::size_t) { return std::size_t{4}; });
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  dialogos.Clear();

  // The technician opens the port again (as "Porta serial" does) on a
  // line that is there now, before the lost one comes back.
  PtyLine outra;
  conf->ComPort.Close();
  pasta.MapPort("COM1", outra.SlavePath());
  conf->ComPort.Open();
  EXPECT_TRUE(dialogos.shown().empty()) << "not in the middle of the opening";
  ASSERT_TRUE(QuandoFor([&] { return !dialogos.shown().empty(); }));
  EXPECT_EQ(dialogos.Texts(),
            std::vector<std::string>{
                "O DownLoad foi interrompido pela perda da porta: 4 de 21 enviados.\r\n"
                "O Quorix ficou com parte dos valores: repita o DownLoad."});
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + outra.SlavePath() + " · 2400 8N1");
}

}  // namespace
