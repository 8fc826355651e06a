// What one exchange costs the traffic monitor with a few lines and with the
// box nearly full. Each iteration writes a send and its reply, then deletes
// the two lines they added, so the monitor stays at the same size throughout.
#include <benchmark/benchmark.h>

#include <string>

#include "Monitor.h"

#ifdef QUORIX_BENCH_VIEW
#include <QApplication>
#include <QPlainTextEdit>

#include "MonitorView.h"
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
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QUORIX_BENCH_VIEW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
