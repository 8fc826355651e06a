// The tool against the simulated instrument on a pseudo-terminal: the
// windows as the program creates them, on Qt's timers and the port's real
// event thread, and the built program itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "Espera.h"
#include "LeiturasContinuas.h"
#include "LineFrame.h"
#include "ProcuraInstrumento.h"
#include "QtVcl.h"
#include "ResumoLinha.h"
#include "SimProcess.h"
#include "SysUtils.h"
#include "TabLinear.h"

namespace {

using quorix_test::Espera;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Texto(const QLineEdit* edit) { return vcl::Bytes(edit->text()); }

// Types `texto` over what the edit holds, key by key, as the technician does.
void Digita(QLineEdit* edit, const QString& texto) {
  edit->selectAll();
  for (const QChar caractere : texto) {
    QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(caractere));
    QCoreApplication::sendEvent(edit, &tecla);
  }
}

// A fresh bench folder as the current folder: the tool's start folder, with
// COM1 mapped to the simulator's link.
class Pasta {
 public:
  Pasta() : anterior_(fs::current_path()) {
    char modelo[] = "/tmp/quorix-e2e-XXXXXX";
    caminho_ = mkdtemp(modelo);
    fs::current_path(caminho_);
    std::ofstream(caminho_ / "Portas.Cnf", std::ios::binary)
        << "COM1=" << (caminho_ / "ttyQuorix").string() << "\r\n";
  }
  ~Pasta() {
    fs::current_path(anterior_);
    std::error_code erro;
    fs::remove_all(caminho_, erro);
  }
  fs::path operator/(const char* nome) const { return caminho_ / nome; }

 private:
  fs::path anterior_;
  fs::path caminho_;
};

class Bancada : public ::testing::Test {
 protected:
  void Liga(const std::vector<std::string>& falhas = {}) {
    sim = std::make_unique<SimProcess>((pasta / "ttyQuorix").string(),
                                       (pasta / "estado.txt").string(), falhas);
    ASSERT_TRUE(sim->WaitReady());
    conf = std::make_unique<TFrmConfVazao>();
    tab = std::make_unique<TFrmTabLinear>();
    uni = std::make_unique<TFrmCnfUnidades>();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
    conf->show();
  }
  void TearDown() override {
    uni.reset();
    tab.reset();
    conf.reset();
    sim.reset();
  }
  bool ParadoComo(std::map<int, std::string> esperado) {
    return SimProcess::WaitFor(
        [&] {
          const auto estado = sim->State();
          for (const auto& [codigo, valor] : esperado) {
            const auto it = estado.find(codigo);
            if (it == estado.end() || it->second != valor) return false;
          }
          return true;
        },
        2s);
  }

  Pasta pasta;
  vcl::QtPlatform plataforma{"Quorix Config tool"};
  vcl::ScopedScriptedDialogs dialogos;
  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<TFrmConfVazao> conf;
  std::unique_ptr<TFrmTabLinear> tab;
  std::unique_ptr<TFrmCnfUnidades> uni;
};

TEST_F(Bancada, TheUploadAtStartFillsEchoesGridAndNames) {
  Liga();
  ASSERT_TRUE(Espera([&] { return !Texto(conf->EdFuncaoLinEco).empty(); }));
  const auto estado = sim->State();
  for (const auto& [eco, codigo] :
       std::initializer_list<std::pair<QLineEdit*, int>>{{conf->EdEcoTipoLeitura, 10},
                                                         {conf->Edit33, 11},
                                                         {conf->EdEcoFeFreq, 16},
                                                         {conf->EdEcoArea, 22},
                                                         {conf->Edit53, 26},
                                                         {conf->EdFuncaoLinEco, 33}}) {
    EXPECT_EQ(Texto(eco), estado.at(codigo)) << codigo;
  }
  EXPECT_EQ(Texto(conf->Edit2), "1.000");
  EXPECT_EQ(Texto(conf->EdVersao), "2.0.0");
  for (int celula = 1; celula <= 16; ++celula) {
    EXPECT_EQ(tab->Celula(celula, 1), estado.at(38 + 2 * celula)) << celula;
    EXPECT_EQ(tab->Celula(celula, 2), estado.at(39 + 2 * celula)) << celula;
  }
  EXPECT_EQ(Texto(uni->EdEcoGrandeza), "Vazao");
  EXPECT_EQ(Texto(uni->EdEcoGrandezaAbrev), "Vaz");
  EXPECT_EQ(Texto(uni->EdEcoUnidade), "m3/h");
  EXPECT_FALSE(conf->AwaitingReply);
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
}

TEST_F(Bancada, AParameterSentComesBackInItsEcho) {
  Liga();
  ASSERT_TRUE(Espera([&] { return Texto(conf->EdEcoFeFreq) == "150"; }));
  conf->Edit4->setText("321");
  conf->PbFeFreq->click();
  // Emptied at the click, filled by the instrument's answer.
  EXPECT_TRUE(Texto(conf->EdEcoFeFreq).empty());
  ASSERT_TRUE(Espera([&] { return Texto(conf->EdEcoFeFreq) == "321"; }));
  EXPECT_TRUE(ParadoComo({{16, "321"}}));
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
}

TEST_F(Bancada, ADownloadOfAllParametersLeavesTheInstrumentHoldingThem) {
  Liga();
  ASSERT_TRUE(Espera([&] { return !Texto(conf->EdFuncaoLinEco).empty(); }));
  conf->EdCalhaParshall->setText("45");
  conf->Edit4->setText("1200");
  conf->EdK->setText("1.250");
  conf->Edit54->setText("6");
  Digita(uni->Edit1, "Nivel");
  Digita(uni->Edit3, "C");
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  // 24 frames, one about every 300 ms: the names go too, since they were
  // typed; their echoes come back meanwhile.
  ASSERT_TRUE(
      Espera([&] { return conf->ProgressoDownload->isHidden() && !conf->TimerTx.Enabled(); }, 20s));
  // The unit C went out as the display's degree sign and C, and its echo
  // shows the sign.
  ASSERT_TRUE(Espera([&] { return uni->EdEcoUnidade->text() == QString::fromUtf8("°C"); }));
  EXPECT_TRUE(ParadoComo({{10, "1"},
                          {11, "45"},
                          {16, "1200"},
                          {27, "1250"},
                          {28, "1000"},
                          {30, "6"},
                          {33, "1"},
                          {37, "Nivel           "},
                          {39,
                           "\xDF"
                           "C  "}}));
  EXPECT_EQ(Texto(conf->Edit33), "45");
  EXPECT_EQ(Texto(conf->Edit2), "1.250");
  EXPECT_EQ(Texto(uni->EdEcoGrandeza), "Nivel");
  // Once the echoes have had their time, every value is checked.
  ASSERT_TRUE(Espera([&] { return dialogos.shown().size() == 2; }));
  EXPECT_EQ(dialogos.Texts(),
            (std::vector<std::string>{
                "ATENÇÃO: Esta operação ira transmitir todos os parâmetros para "
                "o Quorix\r\nportando certifique-se que todos os campos estajam "
                "corretamente preenchidos.\r\nConfirma a operação de DownLoad?\r\n\r\n"
                "Largura nominal da calha Parshall: 7 → 45\r\n"
                "Fundo de escala para leitura frequencia: 150 → 1200\r\n"
                "Ajuste de leitura freq. (K, formato: 2.3): 1.000 → 1.250\r\n"
                "Grupos (1..5, 6= alternância manual): 1 → 6\r\n"
                "Nome da grandeza: Vazao → Nivel\r\n"
                "Nome abreviado: Vaz → Temp\r\n"
                "Unidade de leitura: m3/h → C\r\n\r\n"
                "Vão também os textos de unidades: \"Nivel\", \"Temp\", \"C\".",
                "24 de 24 parâmetros conferidos."}));
}

TEST_F(Bancada, ASilentInstrumentEndsInTheTimeOut) {
  Liga({"--silent"});
  ASSERT_TRUE(Espera([&] { return !dialogos.shown().empty(); }, 5s));
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{"Timeout na recepção"});
  EXPECT_FALSE(conf->AwaitingReply);
  EXPECT_TRUE(Texto(conf->EdEcoFeFreq).empty());
}

// The instrument reports the flow times the multiplier of its full scale
// (150 l/s by default, so tenths) and the totaliser in whole m3.
TEST_F(Bancada, TheLivePanelShowsTheFlowInItsUnitAndTheTotal) {
  Liga({"--tot1", "1234"});
  // The scale timer has seen the full scale of the upload.
  ASSERT_TRUE(Espera([&] { return conf->ScaleMulFreq == 10 && conf->PbInst->isEnabled(); }));
  conf->PbInst->click();
  ASSERT_TRUE(Espera([&] { return !Texto(conf->EdValorInst).empty(); }));
  const std::string valor = Texto(conf->EdValorInst);
  double vazao = 0;
  ASSERT_TRUE(vcl::TryStrToFloat(valor, vazao)) << valor;
  EXPECT_EQ(valor.find('.'), valor.size() - 2) << valor;
  // The simulated flow swings between 40 % and 80 % of the full scale.
  EXPECT_GE(vazao, 60.0);
  EXPECT_LE(vazao, 120.0);
  EXPECT_EQ(vcl::Bytes(conf->LabelVAlorInst->text()), "l/s (Freq.)");

  // The hidden total keeps the panels' zeros until the reply.
  conf->PbTotalizador->click();
  ASSERT_TRUE(Espera([&] { return Texto(conf->EdValorTot) != "00000000"; }));
  const std::string total = Texto(conf->EdValorTot);
  EXPECT_TRUE(total == "00001234" || total == "00001235") << total;
  std::string paineis;
  for (QLabel* painel : {conf->PTot8, conf->PTot7, conf->PTot6, conf->PTot5, conf->PTot4,
                         conf->PTot3, conf->PTot2, conf->PTot1}) {
    paineis += vcl::Bytes(painel->text());
  }
  EXPECT_EQ(paineis, total);
  EXPECT_EQ(vcl::Bytes(conf->PanelUniTot->text()), "m3");
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
}

// The timed totaliser test over the real clock: the simulator counts its
// flow into the totaliser, so the volume of a 10 s test is the flow it
// reported meanwhile times the time, to the totaliser's litre at each end.
TEST_F(Bancada, ATenSecondTotaliserTestGivesTheSimulatorsVolume) {
  Liga();
  ASSERT_TRUE(Espera([&] { return conf->PbInst->isEnabled(); }));
  // Litres, so ten seconds count hundreds of units rather than one m3.
  conf->FindByTag<QLineEdit>(12)->setText("1");
  conf->FindByTag<QPushButton>(12)->click();
  ASSERT_TRUE(Espera([&] { return vcl::Bytes(conf->PanelUniTot->text()) == "litros"; }));

  TFrmLeiturasContinuas& janela = TFrmLeiturasContinuas::Abre(*conf);
  janela.CbIntervalo->setCurrentIndex(0);  // 1 s
  janela.PbIniciarTeste->click();
  ASSERT_TRUE(Espera([&] { return janela.PbEncerrarTeste->isEnabled(); }));
  const auto inicio = std::chrono::steady_clock::now();
  ASSERT_TRUE(Espera([&] { return std::chrono::steady_clock::now() - inicio >= 10s; }, 15s));
  janela.PbEncerrarTeste->click();
  ASSERT_TRUE(Espera([&] { return janela.ResultadoTeste().has_value(); }));

  const quorix::TResultadoTeste& r = *janela.ResultadoTeste();
  ASSERT_TRUE(r.volume && r.mediaLeituras && r.diferencaPct) << r.mensagem;
  EXPECT_EQ(r.unidadeTotal, "l");
  EXPECT_EQ(r.unidadeVazao, "l/s");
  EXPECT_GE(r.duracaoS, 10.0);
  EXPECT_LT(r.duracaoS, 11.5);
  EXPECT_GE(r.leituras, 9u);
  // The flow swings slowly (a period of two minutes), so a reading a second
  // follows it to about 1 %; the totaliser counts whole litres.
  const double esperado = *r.mediaLeituras * r.duracaoS;
  EXPECT_NEAR(*r.volume, esperado, 0.02 * esperado + 2) << "flow " << *r.mediaLeituras;
  EXPECT_EQ(janela.Estatisticas().timeouts, 0u);
  EXPECT_EQ(janela.Estatisticas().crcRuins, 0u);
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
}

// The built program, started in the bench folder as scripts/run starts it:
// the first bytes it puts on the line ask for every parameter, and it answers
// the simulator's answer reaches it.
TEST(Programa, PutsTheUploadRequestOnTheLineFirst) {
  Pasta pasta;
  const std::string registro = (pasta / "sim.log").string();
  const pid_t simulador = fork();
  if (simulador == 0) {
    if (!freopen(registro.c_str(), "w", stderr)) _exit(126);
    execl(QUORIX_SIM_PATH, QUORIX_SIM_PATH, "--link", (pasta / "ttyQuorix").c_str(), nullptr);
    _exit(127);
  }
  ASSERT_TRUE(SimProcess::WaitFor([&] { return fs::exists(pasta / "ttyQuorix"); }, 10s));
  const pid_t programa = fork();
  if (programa == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(QUORIX_CONFIG_PATH, QUORIX_CONFIG_PATH, nullptr);
    _exit(127);
  }
  const auto registroDiz = [&](const std::string& trecho) {
    std::ifstream in(registro);
    const std::string texto((std::istreambuf_iterator<char>(in)), {});
    return texto.find(trecho) != std::string::npos;
  };
  const bool pediu = SimProcess::WaitFor([&] { return registroDiz("tx 00 0A"); }, 15s);
  kill(programa, SIGTERM);
  int estado = 0;
  waitpid(programa, &estado, 0);
  kill(simulador, SIGTERM);
  waitpid(simulador, nullptr, 0);
  ASSERT_TRUE(pediu);
  std::ifstream in(registro);
  std::string primeira;
  std::getline(in, primeira);
  while (primeira.rfind("rx ", 0) != 0 && std::getline(in, primeira)) {
  }
  EXPECT_EQ(primeira.rfind("rx 00 FF 00 7B", 0), 0u) << primeira;
}

// The signals that end a session (logout, shutdown, kill, Ctrl+C, the
// terminal gone) end the built program as its close box does: it closes the
// port, so the exclusive mode it put on the line is cleared, and exits with
// status 0, not killed. A mode left set would keep every later start out.
// The built program on a pseudo-terminal the test holds, mapped as COM1 of
// the current folder; the test keeps the far end open, as quorix-sim does.
class ProgramaNaLinha {
 public:
  ProgramaNaLinha(const Pasta& pasta, int sinal) {
    char nome[256];
    EXPECT_EQ(openpty(&master_, &slave_, nome, nullptr, nullptr), 0);
    termios cru{};
    tcgetattr(master_, &cru);
    cfmakeraw(&cru);
    tcsetattr(master_, TCSANOW, &cru);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    fs::create_symlink(nome, pasta / "ttyQuorix");
    programa_ = fork();
    if (programa_ == 0) {
      // As from a terminal: a test run in the background has SIGINT
      // ignored, and the program leaves an ignored signal ignored.
      signal(sinal, SIG_DFL);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(QUORIX_CONFIG_PATH, QUORIX_CONFIG_PATH, nullptr);
      _exit(127);
    }
  }
  ~ProgramaNaLinha() {
    if (programa_ > 0 && !terminou_) {
      kill(programa_, SIGKILL);
      waitpid(programa_, nullptr, 0);
    }
    close(slave_);
    close(master_);
  }
  ProgramaNaLinha(const ProgramaNaLinha&) = delete;
  ProgramaNaLinha& operator=(const ProgramaNaLinha&) = delete;

  int Exclusivo() const {
    int modo = -1;
    ioctl(slave_, TIOCGEXCL, &modo);
    return modo;
  }
  // What has come down the line so far, up to `maximo` bytes.
  std::string Recebe(std::size_t maximo) {
    char byte;
    while (recebido_.size() < maximo && read(master_, &byte, 1) == 1) recebido_ += byte;
    return recebido_;
  }
  // Sends `sinal` and checks the program ends as its close box ends it.
  void EncerraCom(int sinal) {
    kill(programa_, sinal);
    int estado = 0;
    terminou_ =
        SimProcess::WaitFor([&] { return waitpid(programa_, &estado, WNOHANG) == programa_; }, 10s);
    ASSERT_TRUE(terminou_);
    EXPECT_TRUE(WIFEXITED(estado)) << "ended by signal " << WTERMSIG(estado);
    EXPECT_EQ(WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, 0);
    EXPECT_EQ(Exclusivo(), 0) << "the exclusive mode outlived the program";
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t programa_ = -1;
  bool terminou_ = false;
  std::string recebido_;
};

TEST(Programa, ASignalEndsItAsTheCloseBoxDoesAndClearsTheExclusiveMode) {
  for (const int sinal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sinal));
    Pasta pasta;
    ProgramaNaLinha programa(pasta, sinal);
    // The upload request is on the line once the port is open and the
    // window shown: the program is in its loop.
    EXPECT_TRUE(SimProcess::WaitFor([&] { return programa.Recebe(4).size() == 4; }, 15s));
    EXPECT_EQ(programa.Exclusivo(), 1);
    programa.EncerraCom(sinal);
  }
}

// The window opens the port while it is built, and may then show a box
// (here: the working folder is gone) in a loop of the box's own, before the
// program's loop runs. A signal there, or before the box is up, ends the
// program as the close box would, before the window is ever shown.
TEST(Programa, ASignalWhileTheWindowIsBuiltEndsItAsTheCloseBoxDoes) {
  const struct {
    const char* what;
    const char* dirTrab;
  } casos[] = {
      {"with the box that the folder is gone", "/nao/existe\r\nC\r\n"},
      {"as the port opens, with no box", nullptr},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.what);
    Pasta pasta;
    if (caso.dirTrab) std::ofstream(pasta / "DirTrab.Cnf", std::ios::binary) << caso.dirTrab;
    ProgramaNaLinha programa(pasta, SIGTERM);
    // The mode is set the moment the port opens; the box comes right after,
    // so the signal finds it up or on its way, and either must end the same.
    ASSERT_TRUE(SimProcess::WaitFor([&] { return programa.Exclusivo() == 1; }, 15s));
    programa.EncerraCom(SIGTERM);
    if (caso.dirTrab) {
      EXPECT_EQ(programa.Recebe(4), "") << "the window was shown after the signal";
    }
  }
}

// Whether this kernel's pseudo-terminals keep the parity-enable flag, which
// the simulator needs to tell even parity from none.
bool PtyKeepsParityEnable() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  const bool kept = slave >= 0 && quorix::sim::WhatIsKept(slave).parityEnable;
  if (slave >= 0) close(slave);
  close(master);
  return kept;
}

TEST_F(Bancada, TheSearchFindsTheInstrumentAtItsSpeedAndFrameAndKeepsIt) {
  struct Caso {
    std::vector<std::string> opcoes;
    std::string achado;
  };
  const Caso casos[] = {
      {{"--baud", "9600"}, "9600 8N1"},
      {{"--baud", "1200", "--frame", "8O1"}, "1200 8O1"},
      // Where the terminal drops the flag, the first setting at that speed
      // that looks alike is heard: none before even.
      {{"--baud", "1200", "--frame", "8E1"}, PtyKeepsParityEnable() ? "1200 8E1" : "1200 8N1"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.opcoes.back());
    dialogos.Clear();
    Liga(caso.opcoes);
    conf->AcaoDoMenu("Procurar instrumento…")->trigger();
    ASSERT_TRUE(Espera([&] { return !dialogos.shown().empty(); }, 30s));
    EXPECT_EQ(dialogos.Texts(),
              std::vector<std::string>{"Instrumento encontrado em COM1 (" +
                                       (pasta / "ttyQuorix").string() + ") a " + caso.achado +
                                       ": estação Modbus 1, versão 2.0.0.\r\nManter estes "
                                       "parâmetros de comunicação?"});
    EXPECT_EQ(conf->FrmProcura, nullptr);
    // The found reply went to the echoes, the table and the names.
    EXPECT_EQ(Texto(conf->EdVersao), "2.0.0");
    EXPECT_EQ(Texto(conf->EdEcoArea), "1");
    EXPECT_EQ(tab->Celula(16, 2), sim->State().at(71));
    EXPECT_EQ(Texto(uni->EdEcoUnidade), "m3/h");
    // Every try went out and shows in the monitor, up to the one found.
    std::vector<std::string> tentadas;
    for (int i = 0; i < conf->Monitor.Count(); ++i) {
      const std::string linha = conf->Monitor.TextoLinha(i);
      if (const auto em = linha.find("Procura: "); em != std::string::npos) {
        tentadas.push_back(linha.substr(em + 9));
      }
    }
    std::vector<std::string> plano;
    for (const quorix::TAjusteLinha& a : quorix::PlanoProcura({})) {
      plano.push_back(ResumoQuadro(a.baud, a.dados, a.paridade, a.parada));
      if (plano.back() == caso.achado) break;
    }
    EXPECT_EQ(tentadas, plano);
    // Kept, as the scripted box said yes: the port and Comm.Cnf hold it,
    // and the instrument answers there.
    const quorix::TAjusteLinha ajuste = quorix::AjusteDaPorta(conf->ComPort);
    EXPECT_EQ(ResumoQuadro(ajuste.baud, ajuste.dados, ajuste.paridade, ajuste.parada), caso.achado);
    std::ifstream cnf(pasta / "Comm.Cnf", std::ios::binary);
    const std::string texto((std::istreambuf_iterator<char>(cnf)), {});
    const std::string inicio = "0\r\n" + std::to_string(ajuste.baud) + "\r\n";
    EXPECT_EQ(texto.substr(0, inicio.size()), inicio);
    conf->EdEcoTipoLeitura->clear();
    conf->PbTipoLeitura->click();
    EXPECT_TRUE(Espera([&] { return !Texto(conf->EdEcoTipoLeitura).empty(); }));
    EXPECT_EQ(dialogos.shown().size(), 1u) << dialogos.Texts().back();
    TearDown();
    std::filesystem::remove(pasta / "Comm.Cnf");
  }
}

}  // namespace
