// What one exchange costs the traffic monitor with a few lines and with the
// box nearly full. Each iteration writes a send and its reply, then deletes
// the two lines they added, so the monitor stays at the same size throughout.
//
// With the window libraries two figures are measured side by side with a
// bare Qt program doing the same work in the same run, and the ratio is
// printed at the end:
// - writing and painting one exchange: the monitor's box against a bare
//   QPlainTextEdit of the same size that appends a green and a red line;
// - a whole request and reply cycle, in process CPU time: the main window
//   sending a parameter on a pseudo-terminal and showing its reply, against
//   a bare window with a button, an echo field and a text box doing the same
//   over the same kind of line, with the same 100 ms end-of-reply timer.
#include <benchmark/benchmark.h>

#include <string>

#include "Monitor.h"

#ifdef QUORIX_BENCH_VIEW
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "ConfQuorix.h"
#include "Dialogs.h"
#include "MonitorView.h"
#include "PtyLine.h"
#include "QtVcl.h"
#include "RazaoCpu.h"
#endif

namespace {

const std::string kPedido{'\x00', '\x10', '\x00', '\x7B'};
const std::string kResposta{'\x00', '\x10', '\x00', '\x7B'};

// Fills the monitor with exchanges until it holds at least `linhas` counted
// lines.
void Enche(quorix::TMonitorLinhas& monitor, int linhas) {
  while (monitor.Count() < linhas) {
    quorix::DisplayPorta(monitor, kPedido, 1);
    quorix::DisplayPorta(monitor, kResposta, 0);
  }
}

void Troca(quorix::TMonitorLinhas& monitor) {
  quorix::DisplayPorta(monitor, kPedido, 1);
  quorix::DisplayPorta(monitor, kResposta, 0);
  monitor.Delete(monitor.Count() - 1);
  monitor.Delete(monitor.Count() - 1);
}

void BM_DisplayPortaModelo(benchmark::State& state) {
  quorix::TMonitorLinhas monitor;
  Enche(monitor, static_cast<int>(state.range(0)));
  const int linhas = monitor.Count();
  for (auto _ : state) Troca(monitor);
  if (monitor.Count() != linhas) state.SkipWithError("the monitor changed size");
}
BENCHMARK(BM_DisplayPortaModelo)->Arg(1)->Arg(21)->Arg(1500)->Arg(2997)->ArgName("lines");

#ifdef QUORIX_BENCH_VIEW
// Second argument 1: each exchange is followed by the event loop's turn, so
// the repaint it causes is counted too. With five lines or fewer the text
// fits the box and nothing scrolls, which is why those cases are cheaper.
void BM_DisplayPortaComVista(benchmark::State& state) {
  quorix::TMonitorLinhas monitor;
  Enche(monitor, static_cast<int>(state.range(0)));
  const int linhas = monitor.Count();
  const bool pinta = state.range(1) != 0;
  QPlainTextEdit editor;
  editor.resize(302, 141);
  quorix::MonitorView view(monitor, &editor);
  editor.show();
  QApplication::processEvents();
  for (auto _ : state) {
    Troca(monitor);
    if (pinta) QApplication::processEvents();
  }
  if (monitor.Count() != linhas || editor.document()->blockCount() != monitor.TotalLinhas()) {
    state.SkipWithError("the box is out of step with the monitor");
  }
}
BENCHMARK(BM_DisplayPortaComVista)
    ->ArgsProduct({{1, 21, 1500, 2997}, {0, 1}})
    ->ArgNames({"lines", "paint"})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The bare box: Qt's defaults, the same size, a green underlined line and a
// red line appended at the end the plain way, the two deleted again.
class CaixaNua {
 public:
  CaixaNua() {
    editor.resize(302, 141);
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.setReadOnly(true);
    verde.setForeground(QColor(0, 128, 0));
    verde.setFontUnderline(true);
    vermelho.setForeground(QColor(255, 0, 0));
  }
  void Acrescenta(const std::string& dados, bool envio) {
    std::string texto;
    for (const char byte : dados) texto += quorix::FormataPalavra(static_cast<std::uint8_t>(byte));
    if (envio) texto += "(Tx)";
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QString::fromLatin1(texto.c_str()), envio ? verde : vermelho);
    editor.setTextCursor(cursor);
  }
  void ApagaUltimas(int quantas) {
    for (int i = 0; i < quantas; ++i) {
      QTextCursor cursor(editor.document());
      cursor.movePosition(QTextCursor::End);
      cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
      cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
  }
  QPlainTextEdit editor;
  QTextCharFormat verde;
  QTextCharFormat vermelho;
};

void BM_TrocaCaixaNua(benchmark::State& state) {
  CaixaNua caixa;
  while (caixa.editor.document()->blockCount() < state.range(0)) {
    caixa.Acrescenta(kPedido, true);
    caixa.Acrescenta(kResposta, false);
  }
  const int blocos = caixa.editor.document()->blockCount();
  caixa.editor.show();
  QApplication::processEvents();
  for (auto _ : state) {
    caixa.Acrescenta(kPedido, true);
    caixa.Acrescenta(kResposta, false);
    caixa.ApagaUltimas(2);
    QApplication::processEvents();
  }
  if (caixa.editor.document()->blockCount() != blocos) state.SkipWithError("the box changed size");
}
BENCHMARK(BM_TrocaCaixaNua)
    ->Arg(1)
    ->Arg(2997)
    ->ArgName("lines")
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Runs the event loop, blocking between events, until `pronto` holds or two
// seconds pass; true when it held.
bool RodaAte(const std::function<bool()>& pronto) {
  bool esgotado = false;
  QTimer limite;
  limite.setSingleShot(true);
  QObject::connect(&limite, &QTimer::timeout, [&] { esgotado = true; });
  limite.start(2000);
  while (!pronto() && !esgotado) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return pronto();
}

// What the instrument does: takes the request off the line and answers.
bool Responde(PtyLine& linha, std::size_t tamanhoPedido) {
  if (linha.Read(tamanhoPedido, std::chrono::seconds(2)).size() != tamanhoPedido) return false;
  linha.Write(kResposta);
  return true;
}

// A click as the technician makes it: the button takes the focus first.
void Clica(QPushButton* botao) {
  botao->setFocus(Qt::MouseFocusReason);
  botao->click();
}

// The main window as the program runs it: Qt timers and the event loop,
// COM1 on a pseudo-terminal; message boxes are answered at once.
void BM_CicloJanela(benchmark::State& state) {
  TempFolder pasta;
  PtyLine linha;
  pasta.MapPort("COM1", linha.SlavePath());
  vcl::QtPlatform plataforma("Quorix Config tool");
  vcl::ScopedScriptedDialogs dialogos;
  TFrmConfVazao janela;
  janela.show();
  janela.activateWindow();
  QApplication::setActiveWindow(&janela);
  if (!Responde(linha, 4) || !RodaAte([&] { return !janela.AwaitingReply; })) {
    state.SkipWithError("the upload was not answered");
    return;
  }
  // "Apaga Rx": the upload's long reply would otherwise stay in view at
  // line 1 and be laid out on every repaint, which the bare box never has.
  janela.BitBtn1Click();
  Enche(janela.Monitor, static_cast<int>(state.range(0)));
  QApplication::processEvents();
  janela.EdCalhaParshall->setText("123");
  const int linhas = janela.Monitor.Count();
  for (auto _ : state) {
    const std::uint64_t antes = janela.Monitor.Trafego.Total();
    Clica(janela.PbLarguraCalha);
    if (!Responde(linha, 4) ||
        !RodaAte([&] { return janela.Monitor.Trafego.Total() == antes + 2; })) {
      state.SkipWithError("the cycle did not end");
      return;
    }
    janela.Monitor.Delete(janela.Monitor.Count() - 1);
    janela.Monitor.Delete(janela.Monitor.Count() - 1);
    QApplication::processEvents();
  }
  if (janela.Monitor.Count() != linhas) state.SkipWithError("the monitor changed size");
  if (!dialogos.shown().empty()) state.SkipWithError(dialogos.shown()[0].text.c_str());
}
BENCHMARK(BM_CicloJanela)
    ->Arg(1)
    ->Arg(2997)
    ->ArgName("lines")
    ->MeasureProcessCPUTime()
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The bare program: a button, an echo field and a text box; the button
// writes the frame to the line, received bytes restart a 100 ms timer, and
// its end shows the reply in the echo and the text box.
class JanelaNua : public QWidget {
 public:
  explicit JanelaNua(const std::string& dispositivo) {
    resize(784, 452);
    botao.setParent(this);
    botao.setGeometry(8, 8, 80, 24);
    eco.setParent(this);
    eco.setGeometry(96, 8, 80, 24);
    caixa.editor.setParent(this);
    caixa.editor.setGeometry(311, 307, 302, 141);
    fd_ = ::open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios modo{};
    tcgetattr(fd_, &modo);
    cfmakeraw(&modo);
    tcsetattr(fd_, TCSANOW, &modo);
    leitura_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(leitura_.get(), &QSocketNotifier::activated, this, [this] {
      char bytes[256];
      const ssize_t lidos = ::read(fd_, bytes, sizeof bytes);
      if (lidos > 0) recebidos.append(bytes, static_cast<std::size_t>(lidos));
      fimRx_.start();
    });
    fimRx_.setSingleShot(true);
    fimRx_.setInterval(100);
    QObject::connect(&fimRx_, &QTimer::timeout, this, [this] {
      eco.setText(QString::number(static_cast<unsigned char>(recebidos.back())));
      caixa.Acrescenta(recebidos, false);
      recebidos.clear();
      ++respostas;
    });
    QObject::connect(&botao, &QPushButton::clicked, this, [this] {
      if (::write(fd_, kPedido.data(), kPedido.size()) < 0) std::perror("write");
      caixa.Acrescenta(kPedido, true);
    });
  }
  ~JanelaNua() override {
    leitura_.reset();
    ::close(fd_);
  }
  JanelaNua(const JanelaNua&) = delete;
  JanelaNua& operator=(const JanelaNua&) = delete;

  QPushButton botao;
  QLineEdit eco;
  CaixaNua caixa;
  std::string recebidos;
  int respostas = 0;

 private:
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> leitura_;
  QTimer fimRx_;
};

void BM_CicloNu(benchmark::State& state) {
  PtyLine linha;
  JanelaNua janela(linha.SlavePath());
  while (janela.caixa.editor.document()->blockCount() < state.range(0)) {
    janela.caixa.Acrescenta(kPedido, true);
    janela.caixa.Acrescenta(kResposta, false);
  }
  janela.show();
  janela.activateWindow();
  QApplication::setActiveWindow(&janela);
  QApplication::processEvents();
  const int blocos = janela.caixa.editor.document()->blockCount();
  for (auto _ : state) {
    const int antes = janela.respostas;
    Clica(&janela.botao);
    if (!Responde(linha, 4) || !RodaAte([&] { return janela.respostas == antes + 1; })) {
      state.SkipWithError("the cycle did not end");
      return;
    }
    janela.caixa.ApagaUltimas(2);
    QApplication::processEvents();
  }
  if (janela.caixa.editor.document()->blockCount() != blocos) {
    state.SkipWithError("the box changed size");
  }
}
BENCHMARK(BM_CicloNu)
    ->Arg(1)
    ->Arg(2997)
    ->ArgName("lines")
    ->MeasureProcessCPUTime()
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QUORIX_BENCH_VIEW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifdef QUORIX_BENCH_VIEW
  quorix_bench::TRelatorRazaoCpu reporter(
      "monitor / bare",
      {{"exchange written and painted, line 1", "BM_DisplayPortaComVista/lines:1/paint:1/repeats:3",
        "BM_TrocaCaixaNua/lines:1/repeats:3"},
       {"exchange written and painted, line 2999",
        "BM_DisplayPortaComVista/lines:2997/paint:1/repeats:3",
        "BM_TrocaCaixaNua/lines:2997/repeats:3"},
       {"request and reply cycle (CPU), line 1",
        "BM_CicloJanela/lines:1/iterations:40/repeats:3/process_time",
        "BM_CicloNu/lines:1/iterations:40/repeats:3/process_time"},
       {"request and reply cycle (CPU), line 2999",
        "BM_CicloJanela/lines:2997/iterations:40/repeats:3/process_time",
        "BM_CicloNu/lines:2997/iterations:40/repeats:3/process_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
#else
  benchmark::RunSpecifiedBenchmarks();
#endif
  benchmark::Shutdown();
  return 0;
}
