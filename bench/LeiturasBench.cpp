// What a continuous run costs: the main window and "Leituras contínuas",
// both shown, reading the instantaneous value and the total every second on a
// pseudo-terminal, against a bare Qt program doing the same exchange over
// the same kind of line with the same 100 ms end of reply, in process CPU
// time, side by side in one run. Each iteration is one tick: both readings
// asked and answered. A process of its own plays the instrument for both.
// The run is measured again with both windows hidden, which parts what the
// painting costs from what the run itself does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "LeiturasContinuas.h"
#include "ModbusRtu.h"
#include "PtyLine.h"
#include "QtVcl.h"
#include "RazaoCpu.h"
#include "TabLinear.h"

namespace {

// Answers every 8-byte Modbus read on `linha`: one register with a flow,
// two with a total, until the line closes. The instrument is a device of its
// own, so it runs in a process of its own: its CPU is no part of either
// program's figure.
int RespondeComoInstrumento(int linha) {
  std::uint32_t total = 1000;
  std::string recebidos;
  char bytes[256];
  for (;;) {
    const ssize_t lidos = ::read(linha, bytes, sizeof bytes);
    if (lidos < 0 && errno == EINTR) continue;
    if (lidos <= 0) return 0;
    recebidos.append(bytes, static_cast<std::size_t>(lidos));
    while (recebidos.size() >= 8) {
      const auto registros = static_cast<unsigned char>(recebidos[5]);
      recebidos.erase(0, 8);
      const std::string resposta =
          registros == 1 ? BuildModbusReadReply(1, 3, {1234})
                         : BuildModbusReadReply(1, 3, {0, static_cast<std::uint16_t>(++total)});
      if (::write(linha, resposta.data(), resposta.size()) < 0) return 1;
    }
  }
}

constexpr const char* kOpcaoInstrumento = "--instrumento";

// This program run again with kOpcaoInstrumento as the line's far end, on
// the line's master, for as long as the object lives.
class Instrumento {
 public:
  explicit Instrumento(PtyLine& linha) {
    // Made before the fork: between fork and exec a threaded process may
    // only make system calls.
    const std::string programa = "/proc/self/exe";
    const std::string descritor = std::to_string(kDescritor);
    char* argumentos[] = {const_cast<char*>(programa.c_str()), const_cast<char*>(kOpcaoInstrumento),
                          const_cast<char*>(descritor.c_str()), nullptr};
    filho_ = ::fork();
    if (filho_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::dup2(linha.Master(), kDescritor) < 0) ::_exit(127);
      ::execv(programa.c_str(), argumentos);
      ::_exit(127);
    }
  }
  ~Instrumento() {
    if (filho_ <= 0) return;
    ::kill(filho_, SIGKILL);
    ::waitpid(filho_, nullptr, 0);
  }
  Instrumento(const Instrumento&) = delete;
  Instrumento& operator=(const Instrumento&) = delete;

  bool Iniciado() const { return filho_ > 0; }

 private:
  // Above whatever the program holds open when it forks.
  static constexpr int kDescritor = 200;
  pid_t filho_ = -1;
};

// Runs the event loop, blocking between events, until `pronto` holds or
// five seconds pass; true when it held.
bool RodaAte(const std::function<bool()>& pronto) {
  bool esgotado = false;
  QTimer limite;
  limite.setSingleShot(true);
  QObject::connect(&limite, &QTimer::timeout, [&] { esgotado = true; });
  limite.start(5000);
  while (!pronto() && !esgotado) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return pronto();
}

void BM_LeituraContinua(benchmark::State& state) {
  TempFolder pasta;
  PtyLine linha;
  pasta.MapPort("COM1", linha.SlavePath());
  vcl::QtPlatform plataforma("Quorix Config tool");
  vcl::ScopedScriptedDialogs dialogos;
  TFrmConfVazao janela;
  TFrmTabLinear tabela;
  TFrmCnfUnidades unidades;
  // Shown as the program shows it, so the panel and the traffic monitor are
  // painted at every reading; the upload its showing sends is answered.
  janela.show();
  if (linha.Read(4, std::chrono::seconds(2)).size() != 4) {
    state.SkipWithError("the upload was not sent");
    return;
  }
  linha.Write(std::string{'\x00', '\x10', '\x00', '\x7B'});
  if (!RodaAte([&] { return !janela.AwaitingReply; })) {
    state.SkipWithError("the upload was not answered");
    return;
  }
  // The echoes an upload would have given: a scale, so the value is read.
  janela.EdEcoFeFreq->setText("150");
  janela.TimerTesteMulEscalaTimer();
  Instrumento instrumento(linha);
  if (!instrumento.Iniciado()) {
    state.SkipWithError("the instrument did not start");
    return;
  }
  TFrmLeiturasContinuas& leituras = TFrmLeiturasContinuas::Abre(janela);
  // Hidden, the windows still take every reading, every line of the
  // monitor and every field, but paint nothing: what is left is the run's
  // own work beside the painting.
  if (state.range(0) == 0) {
    leituras.hide();
    janela.hide();
  }
  leituras.CbIntervalo->setCurrentIndex(0);  // 1 s
  leituras.PbIniciar->click();
  if (!RodaAte([&] { return leituras.Leituras().size() == 1; })) {
    state.SkipWithError("the first reading did not end");
    return;
  }
  for (auto _ : state) {
    const std::size_t antes = leituras.Leituras().size();
    if (!RodaAte([&] { return leituras.Leituras().size() == antes + 1; })) {
      state.SkipWithError("a tick did not end");
      return;
    }
  }
  if (leituras.Estatisticas().respostasBoas != 2 * leituras.Leituras().size()) {
    state.SkipWithError("a reading failed");
  }
  if (!dialogos.shown().empty()) state.SkipWithError(dialogos.shown()[0].text.c_str());
}
BENCHMARK(BM_LeituraContinua)
    ->ArgName("shown")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The bare program: a one-second timer writes the value's request; a reply
// ends after 100 ms of silence, is shown in its field, and the total's
// request follows, shown the same way.
class LeitorNu : public QWidget {
 public:
  explicit LeitorNu(const std::string& dispositivo) {
    resize(760, 640);
    vazao.setParent(this);
    vazao.setGeometry(8, 8, 100, 24);
    total.setParent(this);
    total.setGeometry(116, 8, 100, 24);
    fd_ = ::open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios modo{};
    tcgetattr(fd_, &modo);
    cfmakeraw(&modo);
    tcsetattr(fd_, TCSANOW, &modo);
    leitura_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(leitura_.get(), &QSocketNotifier::activated, this, [this] {
      char bytes[256];
      const ssize_t lidos = ::read(fd_, bytes, sizeof bytes);
      if (lidos > 0) recebidos_.append(bytes, static_cast<std::size_t>(lidos));
      fimRx_.start();
    });
    fimRx_.setSingleShot(true);
    fimRx_.setInterval(100);
    QObject::connect(&fimRx_, &QTimer::timeout, this, [this] {
      ParseModbusReply(recebidos_);
      recebidos_.clear();
      if (lendoVazao_) {
        vazao.setText(QString::number(ModbusRegisters[1]));
        lendoVazao_ = false;
        Envia(96, 2);
      } else {
        total.setText(QString::number(ModbusRegisters[1]));
        ++leituras;
      }
    });
    tick_.setInterval(1000);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] {
      lendoVazao_ = true;
      Envia(100, 1);
    });
    tick_.start();
  }
  ~LeitorNu() override {
    leitura_.reset();
    ::close(fd_);
  }
  LeitorNu(const LeitorNu&) = delete;
  LeitorNu& operator=(const LeitorNu&) = delete;

  QLineEdit vazao;
  QLineEdit total;
  std::size_t leituras = 0;

 private:
  void Envia(std::uint16_t registro, std::uint16_t quantos) {
    BuildModbusRequest(1, 3, registro, quantos);
    if (::write(fd_, ModbusRequest.data(), ModbusRequest.size()) < 0) std::perror("write");
  }
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> leitura_;
  QTimer fimRx_;
  QTimer tick_;
  std::string recebidos_;
  bool lendoVazao_ = false;
};

void BM_LeituraNua(benchmark::State& state) {
  PtyLine linha;
  Instrumento instrumento(linha);
  if (!instrumento.Iniciado()) {
    state.SkipWithError("the instrument did not start");
    return;
  }
  LeitorNu leitor(linha.SlavePath());
  leitor.show();
  if (!RodaAte([&] { return leitor.leituras == 1; })) {
    state.SkipWithError("the first reading did not end");
    return;
  }
  for (auto _ : state) {
    const std::size_t antes = leitor.leituras;
    if (!RodaAte([&] { return leitor.leituras == antes + 1; })) {
      state.SkipWithError("a tick did not end");
      return;
    }
  }
}
BENCHMARK(BM_LeituraNua)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kOpcaoInstrumento) == 0) {
    return RespondeComoInstrumento(std::atoi(argv[2]));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quorix_bench::TRelatorRazaoCpu reporter(
      "window / bare", {{"continuous run at 1 s (CPU per tick)",
                         "BM_LeituraContinua/shown:1/iterations:5/repeats:3/process_time",
                         "BM_LeituraNua/iterations:5/repeats:3/process_time"},
                        {"the same, both windows hidden",
                         "BM_LeituraContinua/shown:0/iterations:5/repeats:3/process_time",
                         "BM_LeituraNua/iterations:5/repeats:3/process_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
