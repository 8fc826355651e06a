// The instrument search on the main window: each setting of the plan goes
// out on the line in turn and waits its time on the window's clock; a peer
// that answers only at one setting, as a UART at that setting would, is
// found there.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "CommForm.h"
#include "FrmProcura.h"
#include "Janelas.h"
#include "LeiturasContinuas.h"
#include "ProcuraInstrumento.h"
#include "ResumoLinha.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

std::string Registro(int codigo, int valor) {
  return Bytes({0x00, codigo, valor >> 8, valor & 0xFF});
}

// The instrument's answer to the upload request, shortened to a few records
// of each kind.
const std::string kResposta = Registro(10, 2) + Registro(22, 5) + Registro(32, 123) +
                              std::string("\x00\x25", 2) + "Vazao           " + Registro(41, 256);

class Procura : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
    // A descriptor of the test's own on the port's side of the line, taken
    // before the port holds it exclusively: what the line is set to.
    ladoDaPorta = open(linha.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(ladoDaPorta, 0);
  }
  void TearDown() override {
    Janelas::TearDown();
    if (ladoDaPorta >= 0) close(ladoDaPorta);
  }

  // The setting of the try under way, as the port applied it.
  std::string NaPorta() const {
    const DCB& dcb = conf->ComPort.DeviceControlBlock();
    const char paridades[] = "NOEMS";
    return std::to_string(dcb.BaudRate) + " " + std::to_string(dcb.ByteSize) +
           paridades[dcb.Parity] +
           (dcb.StopBits == 0   ? "1"
            : dcb.StopBits == 1 ? "1.5"
                                : "2");
  }
  speed_t VelocidadeDaLinha() const {
    termios t{};
    tcgetattr(ladoDaPorta, &t);
    return cfgetospeed(&t);
  }
  std::string Tentativa() const { return Utf8(conf->FrmProcura->LabelTentativa->text()); }
  std::int64_t Espera() const { return quorix::EsperaMs(quorix::AjusteDaPorta(conf->ComPort)); }

  // Lets each try pass unanswered until the port is at `quadro`.
  void Ate(const std::string& quadro) {
    for (;;) {
      ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
      if (NaPorta() == quadro) return;
      clock.Advance(Espera());
    }
  }
  void Responde(const std::string& resposta) {
    linha.Write(resposta);
    ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == resposta.size(); }));
    clock.Advance(100);
  }

  std::vector<std::string> Notas() const {
    std::vector<std::string> notas;
    for (int i = 0; i < conf->Monitor.Count(); ++i) {
      const std::string texto = conf->Monitor.TextoLinha(i);
      if (const auto em = texto.find("Procura: "); em != std::string::npos) {
        notas.push_back(texto.substr(em + 9));
      }
    }
    return notas;
  }
  int Pedidos() const {
    int pedidos = 0;
    for (int i = 0; i < conf->Monitor.Count(); ++i) {
      if (conf->Monitor.TextoLinha(i).find("0 255 0 123 (Tx)") != std::string::npos) ++pedidos;
    }
    return pedidos;
  }

  int ladoDaPorta = -1;
};

TEST_F(Procura, WhenNothingAnswersEachSettingWaitsItsReplysTimeAndThePortsOwnComesBack) {
  conf->AcaoDoMenu("Procurar instrumento…")->trigger();
  ASSERT_NE(conf->FrmProcura, nullptr);
  EXPECT_TRUE(conf->FrmProcura->isVisible());
  EXPECT_EQ(Utf8(conf->FrmProcura->LabelPorta->text()),
            "Procurando o instrumento em COM1 (" + linha.SlavePath() + ").");

  const auto plano = quorix::PlanoProcura({});
  std::vector<std::string> quadros;
  for (std::size_t i = 0; i < plano.size(); ++i) {
    const std::string quadro =
        ResumoQuadro(plano[i].baud, plano[i].dados, plano[i].paridade, plano[i].parada);
    SCOPED_TRACE(quadro);
    quadros.push_back(quadro);
    ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
    EXPECT_EQ(NaPorta(), quadro);
    EXPECT_EQ(Tentativa(), "Tentando " + quadro + " (" + std::to_string(i + 1) + " de 24)…");
    // The speed reached the line, not only the port's settings.
    EXPECT_EQ(VelocidadeDaLinha(), std::vector<speed_t>({B2400, B9600, B19200, B4800, B1200, B38400,
                                                         B57600, B115200})[i % 8]);
    // Not a moment shorter than the whole reply takes at that setting,
    // and at 1200 baud past the 2000 ms time-out, which stays silent.
    clock.Advance(quorix::EsperaMs(plano[i]) - 1);
    EXPECT_EQ(linha.Read(1, 20ms), "");
    clock.Advance(1);
  }

  EXPECT_EQ(conf->FrmProcura, nullptr);
  EXPECT_EQ(dialogos.Texts(),
            std::vector<std::string>{"Nenhum instrumento respondeu em COM1 (" + linha.SlavePath() +
                                     ") a nenhuma velocidade."});
  EXPECT_EQ(NaPorta(), "2400 8N1");
  EXPECT_TRUE(conf->ComPort.Connected());
  EXPECT_EQ(VelocidadeDaLinha(), static_cast<speed_t>(B2400));
  // The monitor shows every try, at its setting.
  EXPECT_EQ(Notas(), quadros);
  EXPECT_EQ(Pedidos(), 24);
  EXPECT_FALSE(pasta.Exists("Comm.Cnf"));
  clock.Advance(5000);
  EXPECT_EQ(linha.Read(1, 20ms), "") << "the search went on";
}

TEST_F(Procura, ContinuousReadingSkipsItsTicksWhileASearchRuns) {
  TFrmLeiturasContinuas& leituras = TFrmLeiturasContinuas::Abre(*conf);
  conf->ProcuraInstrumentoClick();
  leituras.PbIniciar->click();
  // Each try's wait passes with no Modbus request between the tries.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
    clock.Advance(Espera());
  }
  EXPECT_GE(leituras.Estatisticas().ticksPulados, 1u);
  EXPECT_EQ(leituras.Estatisticas().pedidos, 0u);
  conf->FrmProcura->OnCancela();
}

TEST_F(Procura, FromTheSettingsDialogItFindsTheInstrumentAtItsFrameAndKeepsTheSettingFound) {
  // The dialog's button closes it and starts the search once the port is
  // open again.
  QTimer::singleShot(0, [] {
    auto* dialogo = dynamic_cast<TCommFrm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialogo, nullptr);
    ASSERT_TRUE(dialogo->PbProcura->isVisible());
    dialogo->PbProcura->click();
  });
  conf->PbPorta->click();
  ASSERT_NE(conf->FrmProcura, nullptr);

  // A UART at a wrong speed makes garbage of what it hears and may answer
  // it: the try ends with that reply, which reaches no echo.
  ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  Responde(Bytes({0x00, 0xFE, 0xFF, 0x00, 0xF8, 0x00, 0x80, 0xFF}));
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  EXPECT_EQ(NaPorta(), "9600 8N1");
  EXPECT_EQ(Utf8(conf->EdEcoArea->text()), "");

  clock.Advance(Espera());
  Ate("1200 8E1");
  dialogos.Answer(vcl::mrYes, [&] {
    // While the box is open the port is at the setting found.
    EXPECT_EQ(NaPorta(), "1200 8E1");
    EXPECT_EQ(conf->FrmProcura, nullptr);
  });
  Responde(kResposta);

  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{
                                  "Instrumento encontrado em COM1 (" + linha.SlavePath() +
                                  ") a 1200 8E1: estação Modbus 5, versão 1.2.3.\r\nManter estes "
                                  "parâmetros de comunicação?"});
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbYesNo);
  // The echoes show what the reply held.
  EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), "2");
  EXPECT_EQ(Utf8(conf->EdEcoArea->text()), "5");
  EXPECT_EQ(Utf8(conf->EdVersao->text()), "1.2.3");
  EXPECT_EQ(Utf8(uni->EdEcoGrandeza->text()), "Vazao");
  // Kept as "Grava" keeps it: in the port and in the settings file.
  EXPECT_EQ(NaPorta(), "1200 8E1");
  EXPECT_EQ(pasta.FileText("Comm.Cnf"),
            "0\r\n3\r\n0\r\n3\r\n2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + linha.SlavePath() + " · 1200 8E1");
  clock.Advance(5000);
  EXPECT_EQ(linha.Read(1, 20ms), "") << "the search went on";
  EXPECT_EQ(dialogos.shown().size(), 1u);
}

TEST_F(Procura, AnsweringNoOrCancellingPutsThePortsOwnSettingBack) {
  // A port left at a setting of its own, which the search tries first.
  conf->ComPort.BaudRate = br4800;
  conf->ComPort.Parity->Bits = prOdd;
  conf->ComPort.Open();

  conf->ProcuraInstrumentoClick();
  Ate("9600 8N1");
  dialogos.Answer(vcl::mrNo);
  Responde(kResposta);
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(NaPorta(), "4800 8O1");
  EXPECT_FALSE(pasta.Exists("Comm.Cnf"));

  conf->PbApagaEcoClick();
  conf->ProcuraInstrumentoClick();
  Ate("2400 8N1");
  ASSERT_EQ(Tentativa(), "Tentando 2400 8N1 (2 de 24)…");
  conf->FrmProcura->PbCancela->click();
  EXPECT_EQ(conf->FrmProcura, nullptr);
  EXPECT_EQ(NaPorta(), "4800 8O1");
  EXPECT_EQ(VelocidadeDaLinha(), static_cast<speed_t>(B4800));
  // An answer to the cancelled try is shown but decoded by nobody.
  linha.Write(kResposta);
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == kResposta.size(); }));
  clock.Advance(5000);
  EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), "");
  EXPECT_EQ(linha.Read(1, 20ms), "") << "the search went on";
  EXPECT_EQ(dialogos.shown().size(), 1u);
  EXPECT_FALSE(pasta.Exists("Comm.Cnf"));
}

}  // namespace
