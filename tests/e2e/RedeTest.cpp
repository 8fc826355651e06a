// The tool against the simulated instrument behind a serial device server:
// the simulator's own TCP modes (raw and RFC 2217), and Debian's ser2net in
// RFC 2217 mode in front of the simulator's pseudo-terminal, as a panel's
// device server would stand in front of the instrument's line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "Espera.h"
#include "QtVcl.h"
#include "SimProcess.h"
#include "TabLinear.h"

namespace {

using quorix_test::Espera;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Texto(const QLineEdit* edit) { return vcl::Bytes(edit->text()); }

// A loopback port nobody listens on now.
int PortaLivre() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
  socklen_t tamanho = sizeof endereco;
  getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  close(fd);
  return ntohs(endereco.sin_port);
}

// Whether something listens on the loopback port, from the kernel's table,
// without connecting to it (a connection would reach the device behind).
bool Escutando(int porta) {
  char procurado[32];
  std::snprintf(procurado, sizeof procurado, "0100007F:%04X 00000000:0000 0A", porta);
  std::ifstream tabela("/proc/net/tcp");
  std::string linha;
  while (std::getline(tabela, linha)) {
    if (linha.find(procurado) != std::string::npos) return true;
  }
  return false;
}

std::string Programa(const char* nome) {
  const char* caminho = std::getenv("PATH");
  std::stringstream pastas(std::string(caminho ? caminho : "") + ":/usr/sbin:/sbin");
  std::string pasta;
  while (std::getline(pastas, pasta, ':')) {
    const fs::path candidato = fs::path(pasta) / nome;
    if (!pasta.empty() && access(candidato.c_str(), X_OK) == 0) return candidato;
  }
  return {};
}

// ser2net serving `dispositivo` by RFC 2217 on a loopback port, from a
// configuration of its own; stopped with the object.
class Ser2net {
 public:
  Ser2net(const fs::path& pasta, const std::string& dispositivo, int porta) {
    programa_ = Programa("ser2net");
    if (programa_.empty()) return;
    const fs::path config = pasta / "ser2net.yaml";
    // The device starts at 9600 baud, so the 2400 the tool sets is seen to
    // arrive.
    std::ofstream(config) << "%YAML 1.1\n---\nconnection: &quorix\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << porta << "\n"
                          << "  connector: serialdev," << dispositivo << ",9600n81,local\n";
    const std::string log = (pasta / "ser2net.log").string();
    const std::string pid = (pasta / "ser2net.pid").string();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      execl(programa_.c_str(), "ser2net", "-n", "-d", "-u", "-P", pid.c_str(), "-c", config.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Ser2net() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;
  bool Instalado() const { return !programa_.empty(); }

 private:
  std::string programa_;
  pid_t pid_ = -1;
};

class Rede : public ::testing::Test {
 protected:
  Rede() : anterior_(fs::current_path()) {
    char modelo[] = "/tmp/quorix-rede-XXXXXX";
    pasta_ = mkdtemp(modelo);
    fs::current_path(pasta_);
  }
  ~Rede() override {
    uni.reset();
    tab.reset();
    conf.reset();
    fs::current_path(anterior_);
    std::error_code erro;
    fs::remove_all(pasta_, erro);
  }
  void Mapeia(const std::string& dispositivo) const {
    std::ofstream(pasta_ / "Portas.Cnf", std::ios::binary) << "COM1=" << dispositivo << "\r\n";
  }
  std::unique_ptr<SimProcess> Servidor(const char* modo, int porta, const char* log) const {
    auto sim = std::make_unique<SimProcess>(modo, porta, (pasta_ / "estado.txt").string(),
                                            (pasta_ / log).string());
    EXPECT_TRUE(sim->WaitReady());
    return sim;
  }
  void AbreJanelas() {
    conf = std::make_unique<TFrmConfVazao>();
    tab = std::make_unique<TFrmTabLinear>();
    uni = std::make_unique<TFrmCnfUnidades>();
    conf->show();
  }
  std::vector<std::string> Monitor() const {
    std::vector<std::string> linhas;
    for (int i = 0; i < conf->Monitor.Count(); ++i) linhas.push_back(conf->Monitor.TextoLinha(i));
    return linhas;
  }
  bool NoMonitor(const std::string& texto) const {
    const auto linhas = Monitor();
    return std::find(linhas.begin(), linhas.end(), texto) != linhas.end();
  }
  bool Estado(const SimProcess& sim, const std::map<int, std::string>& esperado) const {
    return SimProcess::WaitFor(
        [&] {
          const auto estado = sim.State();
          for (const auto& [codigo, valor] : esperado) {
            const auto it = estado.find(codigo);
            if (it == estado.end() || it->second != valor) return false;
          }
          return true;
        },
        2s);
  }

  // The upload at the start fills the echoes; a download of every
  // parameter leaves the instrument holding the ones changed.
  void UploadEDownload(const SimProcess& sim) {
    ASSERT_TRUE(Espera([&] { return !Texto(conf->EdFuncaoLinEco).empty(); }))
        << (dialogos.shown().empty() ? "" : dialogos.shown().front().text);
    EXPECT_EQ(Texto(conf->EdEcoFeFreq), sim.State().at(16));
    EXPECT_EQ(Texto(conf->EdVersao), "2.0.0");
    conf->Edit4->setText("1200");
    conf->EdK->setText("1.250");
    dialogos.Answer(vcl::mrYes);
    conf->PbDownLoad->click();
    ASSERT_TRUE(Espera(
        [&] { return conf->ProgressoDownload->isHidden() && !conf->TimerTx.Enabled(); }, 20s));
    EXPECT_TRUE(Estado(sim, {{16, "1200"}, {27, "1250"}}));
    ASSERT_TRUE(Espera([&] { return Texto(conf->Edit2) == "1.250"; }));
    // The download's confirmation is the only box.
    EXPECT_EQ(dialogos.shown().size(), 1u) << dialogos.shown().back().text;
  }

  fs::path pasta_;
  vcl::QtPlatform plataforma{"Quorix Config tool"};
  vcl::ScopedScriptedDialogs dialogos;
  std::unique_ptr<TFrmConfVazao> conf;
  std::unique_ptr<TFrmTabLinear> tab;
  std::unique_ptr<TFrmCnfUnidades> uni;

 private:
  fs::path anterior_;
};

TEST_F(Rede, UploadAndDownloadOverRawTcp) {
  const int porta = PortaLivre();
  Mapeia("tcp://127.0.0.1:" + std::to_string(porta));
  const auto sim = Servidor("--tcp", porta, "sim.log");
  AbreJanelas();
  UploadEDownload(*sim);
}

TEST_F(Rede, UploadAndDownloadOverRfc2217WithTheLineSettingsTold) {
  const int porta = PortaLivre();
  Mapeia("rfc2217://127.0.0.1:" + std::to_string(porta));
  const auto sim = Servidor("--rfc2217", porta, "sim.log");
  AbreJanelas();
  UploadEDownload(*sim);
  // The tool's settings as the simulator was told them: its 2400 8N1 with
  // DTR and RTS off, which the simulator did not start with.
  const std::string log = sim->Log();
  EXPECT_NE(log.find("-- rfc2217: line 2400 8N1, DTR off, RTS off"), std::string::npos) << log;
}

// ser2net sets the pseudo-terminal to 9600 when a client connects; only the
// tool's own setting brings it to the 2400 the simulator works at, and a
// new setting follows it there.
TEST_F(Rede, ThroughSer2netTheToolsSpeedReachesThePseudoTerminal) {
  const int porta = PortaLivre();
  const std::string link = (pasta_ / "ttyQuorix").string();
  SimProcess sim(link, (pasta_ / "estado.txt").string());
  ASSERT_TRUE(sim.WaitReady());
  Ser2net ser2net(pasta_, link, porta);
  ASSERT_TRUE(ser2net.Instalado()) << "ser2net is not installed: scripts/test installs it "
                                      "(apt-get install ser2net)";
  ASSERT_TRUE(SimProcess::WaitFor([&] { return Escutando(porta); }, 10s));
  Mapeia("rfc2217://127.0.0.1:" + std::to_string(porta));
  AbreJanelas();
  UploadEDownload(sim);
  const auto velocidade = [&]() -> speed_t {
    const int linha = open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    const bool lida = linha >= 0 && tcgetattr(linha, &t) == 0;
    if (linha >= 0) close(linha);
    return lida ? cfgetospeed(&t) : B0;
  };
  EXPECT_EQ(velocidade(), speed_t{B2400});
  // Settings applied on the open port, as the settings dialog does, reach
  // the line at once.
  conf->ComPort.BaudRate = br9600;
  conf->ComPort.ApplySettings();
  EXPECT_TRUE(SimProcess::WaitFor([&] { return velocidade() == B9600; }, 2s));
}

TEST_F(Rede, AServerStoppedAndStartedAgainIsToldAndReconnected) {
  const int porta = PortaLivre();
  const std::string endereco = "tcp://127.0.0.1:" + std::to_string(porta);
  Mapeia(endereco);
  auto sim = Servidor("--tcp", porta, "sim.log");
  AbreJanelas();
  ASSERT_TRUE(Espera([&] { return Texto(conf->EdEcoFeFreq) == "150"; }));

  sim.reset();
  ASSERT_TRUE(Espera([&] { return !dialogos.shown().empty(); }));
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{"A porta COM1 (" + endereco +
                                                       ") foi perdida.\nReconecte o dispositivo: "
                                                       "a porta será reaberta assim que ele "
                                                       "voltar."});
  EXPECT_TRUE(NoMonitor("Porta COM1 (" + endereco + ") perdida"));
  dialogos.Clear();

  sim = Servidor("--tcp", porta, "sim2.log");
  ASSERT_TRUE(Espera([&] { return NoMonitor("Porta COM1 (" + endereco + ") reaberta"); }));
  EXPECT_TRUE(conf->ComPort.Connected());
  conf->Edit4->setText("321");
  conf->PbFeFreq->click();
  ASSERT_TRUE(Espera([&] { return Texto(conf->EdEcoFeFreq) == "321"; }));
  EXPECT_TRUE(Estado(*sim, {{16, "321"}}));
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
}

}  // namespace
