// What painting the trend costs with a million readings against a thousand:
// the same flow curve (settling flows with noise and gaps) and the same plot
// size, all readings in sight; once repainting the same readings, once after
// a new reading. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Tendencia.h"

namespace {

constexpr std::int64_t kT0 = 1'711'368'000'000;
constexpr std::int64_t kIntervaloMs = 1'000'000'000;

// The same 11.6 days for any number of readings (a million is one a
// second), so the two plots differ only in the readings they draw: the same
// axes and time labels. The flow settles after each of a few changes of
// level, with noise and a few gaps; the total is its integral.
// Returns the last total.
double Enche(TTendencia& tendencia, int leituras) {
  std::mt19937 gerador(7);
  std::normal_distribution<double> ruido(0, 0.15);
  double total = 1500;
  for (int i = 0; i < leituras; ++i) {
    const double fase = std::fmod(i * 4.0 / leituras, 1.0) * 1000;
    const double nivel = 8 + 4 * ((i * 4 / leituras) % 2);
    double vazao = nivel * (1 - std::exp(-fase / 60) * std::cos(fase / 25)) + ruido(gerador);
    if (i % (leituras / 3 + 1) == leituras / 5) vazao = std::numeric_limits<double>::quiet_NaN();
    if (std::isfinite(vazao)) total += vazao * static_cast<double>(kIntervaloMs / leituras) / 1e6;
    tendencia.Acrescenta(kT0 + std::int64_t{i} * kIntervaloMs / leituras, vazao, total);
  }
  return total;
}

// The trend of `leituras` readings, all in sight.
struct Tendencia {
  explicit Tendencia(int leituras)
      : passoMs(kIntervaloMs / leituras), instante(kT0 + (leituras - 1) * passoMs) {
    tendencia.SetCapacidade(static_cast<std::size_t>(leituras));
    tendencia.SetUnidades("l/s", "m3");
    tendencia.SetJanela(TTendencia::Janela::Tudo);
    total = Enche(tendencia, leituras);
  }
  // The time one paint takes, in microseconds; after a new reading when
  // `novaLeitura`, which moves the span (the store is full, so the oldest
  // reading goes as the new one comes). New readings keep the series' own
  // pace, so both spans stay as long as they started.
  double Pinta(bool novaLeitura) {
    const auto inicio = std::chrono::steady_clock::now();
    if (novaLeitura) tendencia.Acrescenta(instante += passoMs, 10, total += 0.01);
    {
      QPainter pintor(&imagem);
      tendencia.Desenha(pintor, imagem.rect());
    }
    benchmark::DoNotOptimize(imagem.constBits());
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio)
        .count();
  }
  TTendencia tendencia;
  QImage imagem{800, 300, QImage::Format_ARGB32_Premultiplied};
  std::int64_t passoMs;
  std::int64_t instante;
  double total = 0;
};

// The two trends painted in turn, in alternating order, so the machine's
// other load falls on both alike; the figures are the mean time of a paint
// in wall-clock time, which counts the painter's helper threads too.
// Argument 0: a repaint of the same readings (the pointer moving over the
// plot, a window uncovered); 1: a paint after each new reading, as in a
// continuous run.
void BM_PintaTendencia(benchmark::State& state) {
  const bool novaLeitura = state.range(0) != 0;
  Tendencia mil(1'000);
  Tendencia milhao(1'000'000);
  if (mil.tendencia.Pontos() != 1'000 || milhao.tendencia.Pontos() != 1'000'000) {
    state.SkipWithError("readings were lost");
    return;
  }
  double tempoMil = 0;
  double tempoMilhao = 0;
  bool milPrimeiro = true;
  for (auto _ : state) {
    if (milPrimeiro) tempoMil += mil.Pinta(novaLeitura);
    tempoMilhao += milhao.Pinta(novaLeitura);
    if (!milPrimeiro) tempoMil += mil.Pinta(novaLeitura);
    milPrimeiro = !milPrimeiro;
  }
  const auto vezes = static_cast<double>(state.iterations());
  state.counters["us_1000"] = tempoMil / vezes;
  state.counters["us_1000000"] = tempoMilhao / vezes;
  state.counters["razao"] = tempoMilhao / tempoMil;
}
BENCHMARK(BM_PintaTendencia)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("new_reading")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Prints, after the usual table, the million's paint against the
// thousand's: the median of five runs.
class ComRazao : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const auto razao = run.counters.find("razao");
        if (razao != run.counters.end()) razoes_[run.run_name.str()] = razao->second;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* casos[][2] = {
        {"trend repainted", "BM_PintaTendencia/new_reading:0/repeats:5"},
        {"trend painted after a new reading", "BM_PintaTendencia/new_reading:1/repeats:5"}};
    for (const auto& caso : casos) {
      const auto razao = razoes_.find(caso[1]);
      if (razao == razoes_.end()) continue;
      std::printf("%-34s 1000000 readings / 1000 readings = %.2f\n", caso[0], razao->second);
    }
  }

 private:
  std::map<std::string, double> razoes_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ComRazao relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  return 0;
}
