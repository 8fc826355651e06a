#include "SerieTendencia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2024-03-25 12:00:00 UTC; Brasília is three hours behind.
constexpr std::int64_t kT0 = 1'711'368'000'000;
constexpr std::int64_t kBrasilia = -3 * 3'600'000;

// The summary of readings [de, ate) of `leituras`, one by one.
void Direto(const std::vector<TLeituraTendencia>& leituras, std::size_t de, std::size_t ate,
            TResumo& vazao, TResumo& total) {
  vazao = total = {};
  for (std::size_t i = de; i < ate; ++i) {
    const auto& l = leituras[i];
    TResumo v, t;
    if (std::isfinite(l.vazao)) {
      v.temFinito = true;
      v.primeiro = v.minimo = v.maximo = v.ultimo = {l.instanteMs, l.vazao};
    } else {
      v.nanAntes = true;
    }
    if (std::isfinite(l.total)) {
      t.temFinito = true;
      t.primeiro = t.minimo = t.maximo = t.ultimo = {l.instanteMs, l.total};
    } else {
      t.nanAntes = true;
    }
    Junta(vazao, v);
    Junta(total, t);
  }
}

std::string Texto(const TResumo& r) {
  auto p = [](const TPontoTraco& x) {
    return std::to_string(x.instanteMs) + "=" + std::to_string(x.valor);
  };
  if (!r.temFinito) return r.nanAntes ? "nan" : "-";
  return std::string(r.nanAntes ? "nan " : "") + p(r.primeiro) + " min " + p(r.minimo) + " max " +
         p(r.maximo) + " " + p(r.ultimo) + (r.nanDepois ? " nan" : "");
}

double Maximo(const std::vector<TPontoTraco>& linha) {
  double m = -std::numeric_limits<double>::infinity();
  for (const auto& p : linha) {
    if (std::isfinite(p.valor)) m = std::max(m, p.valor);
  }
  return m;
}

TEST(SerieTendencia, ASpikeAmongAMillionReadingsSurvivesThinning) {
  constexpr std::size_t kPontos = 1'000'000;
  constexpr std::size_t kPico = 654'321;
  TSerieTendencia serie(kPontos);
  for (std::size_t i = 0; i < kPontos; ++i) {
    const double ruido = (i % 7) * 0.01;
    serie.Acrescenta({kT0 + static_cast<std::int64_t>(i) * 1000, i == kPico ? 1000.0 : 10 + ruido,
                      i == kPico ? -50.0 : 100 + ruido});
  }
  ASSERT_EQ(serie.Tamanho(), kPontos);
  for (const int colunas : {1, 37, 800, 1920}) {
    SCOPED_TRACE(colunas);
    const TTracos tracos = serie.Afina(kT0, kT0 + (kPontos - 1) * 1000, colunas);
    EXPECT_EQ(Maximo(tracos.vazao), 1000.0);
    const auto vale =
        std::min_element(tracos.total.begin(), tracos.total.end(),
                         [](const auto& a, const auto& b) { return a.valor < b.valor; });
    ASSERT_NE(vale, tracos.total.end());
    EXPECT_EQ(vale->valor, -50.0);
    EXPECT_EQ(vale->instanteMs, kT0 + static_cast<std::int64_t>(kPico) * 1000);
    EXPECT_LE(tracos.vazao.size(), 4u * colunas);
    EXPECT_TRUE(
        std::is_sorted(tracos.vazao.begin(), tracos.vazao.end(),
                       [](const auto& a, const auto& b) { return a.instanteMs < b.instanteMs; }));
  }
}

TEST(SerieTendencia, ThinningOfSmallAndDegenerateSeries) {
  struct Caso {
    const char* nome;
    std::vector<TLeituraTendencia> leituras;
    int colunas;
    // The flow line's values in order; NaN for a break.
    std::vector<double> vazao;
  };
  auto serieDe = [](std::initializer_list<double> valores) {
    std::vector<TLeituraTendencia> leituras;
    std::int64_t t = kT0;
    for (const double v : valores) leituras.push_back({t += 1000, v, 0});
    return leituras;
  };
  const Caso casos[] = {
      {"empty", {}, 100, {}},
      {"one reading", serieDe({3.5}), 100, {3.5}},
      {"one unread reading", serieDe({kNaN}), 100, {}},
      // Fewer readings than columns: each one as it is.
      {"sparse", serieDe({1, 4, 2, 8}), 100, {1, 4, 2, 8}},
      {"sparse gap", serieDe({1, 2, kNaN, kNaN, 3, 4}), 100, {1, 2, kNaN, 3, 4}},
      {"gap at the ends", serieDe({kNaN, 1, 2, kNaN}), 100, {1, 2, kNaN}},
      // One column: first, lowest, highest, last in time order.
      {"one column", serieDe({5, 9, 1, 7, 3, 6}), 1, {5, 9, 1, 6}},
      {"one column lowest first", serieDe({5, 1, 9, 6}), 1, {5, 1, 9, 6}},
      // Equal values: the first and the last of each column, nothing between.
      {"all equal", serieDe({2, 2, 2, 2, 2, 2, 2, 2}), 2, {2, 2, 2, 2}},
      // Two columns of four: the gap fills the second column's end.
      {"gap in a dense column", serieDe({1, 3, 2, 4, 5, 6, kNaN, kNaN}), 2, {1, 4, 5, 6, kNaN}},
      // A gap that covers whole columns breaks the line between them.
      {"dense gap", serieDe({1, 2, kNaN, kNaN, kNaN, kNaN, 3, 4}), 4, {1, 2, kNaN, 3, 4}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TSerieTendencia serie;
    for (const auto& l : caso.leituras) serie.Acrescenta(l);
    const std::int64_t fim = caso.leituras.empty() ? kT0 : caso.leituras.back().instanteMs;
    const TTracos tracos = serie.Afina(kT0 + 1000, fim, caso.colunas);
    std::vector<std::string> obtidos, esperados;
    for (const auto& p : tracos.vazao) obtidos.push_back(std::to_string(p.valor));
    for (const double v : caso.vazao) esperados.push_back(std::to_string(v));
    EXPECT_EQ(obtidos, esperados);
  }
}

TEST(SerieTendencia, TheLineRunsToTheNeighboursOfTheSpan) {
  TSerieTendencia serie;
  for (int i = 0; i < 10; ++i) serie.Acrescenta({kT0 + i * 1000, double(i), double(10 * i)});
  const TTracos tracos = serie.Afina(kT0 + 3500, kT0 + 6500, 50);
  std::vector<double> vazao;
  for (const auto& p : tracos.vazao) vazao.push_back(p.valor);
  EXPECT_EQ(vazao, (std::vector<double>{3, 4, 5, 6, 7}));
  // A span between two readings still joins them.
  EXPECT_EQ(serie.Afina(kT0 + 3200, kT0 + 3800, 50).total.size(), 2u);
}

// The block summaries must give what folding the readings one by one gives,
// for any span, also after the ring has wrapped around a block's middle; and
// each column of a thinning keeps its own lowest and highest readings, which
// fails when a search puts a column's bounds in the wrong place.
TEST(SerieTendencia, SummariesAndColumnsOfAnyRangeMatchTheReadingsOneByOne) {
  std::mt19937 gerador(17);
  for (const std::size_t pedida : {1, 64, 1000, 4096}) {
    const std::size_t capacidade = TSerieTendencia(pedida).Capacidade();
    ASSERT_GE(capacidade, pedida);
    for (const std::size_t escritas : {capacidade / 2 + 1, capacidade, capacidade * 2 + 37}) {
      SCOPED_TRACE(std::to_string(capacidade) + " " + std::to_string(escritas));
      TSerieTendencia serie(capacidade);
      std::vector<TLeituraTendencia> todas;
      std::uniform_real_distribution<double> valor(-5, 5);
      for (std::size_t i = 0; i < escritas; ++i) {
        // Runs of missing values, and times with repeats.
        const bool falta = (i / 50) % 4 == 3 || gerador() % 20 == 0;
        const TLeituraTendencia l{kT0 + static_cast<std::int64_t>(i / 2) * 1000,
                                  falta ? kNaN : valor(gerador),
                                  gerador() % 30 == 0 ? kNaN : valor(gerador)};
        serie.Acrescenta(l);
        todas.push_back(l);
      }
      const std::vector<TLeituraTendencia> guardadas(
          todas.end() - static_cast<std::ptrdiff_t>(std::min(capacidade, escritas)), todas.end());
      ASSERT_EQ(serie.Tamanho(), guardadas.size());
      ASSERT_EQ(serie[0].instanteMs, guardadas.front().instanteMs);
      for (int caso = 0; caso < 200; ++caso) {
        std::size_t de = gerador() % guardadas.size();
        std::size_t ate = gerador() % (guardadas.size() + 1);
        if (ate < de) std::swap(de, ate);
        const std::int64_t inicio = guardadas[de].instanteMs;
        const std::int64_t fim = ate == 0 ? inicio - 1 : guardadas[ate - 1].instanteMs;
        // The range by time takes all readings with those times.
        const std::size_t i0 = serie.PrimeiroDesde(inicio);
        const std::size_t i1 = serie.PrimeiroDesde(fim + 1);
        const int colunas = 1 + static_cast<int>(gerador() % 300);
        const TTracos tracos = serie.Afina(inicio, fim, colunas);
        TResumo vazaoDireto, totalDireto;
        Direto(guardadas, i0, std::max(i0, i1), vazaoDireto, totalDireto);
        ASSERT_EQ(Texto(tracos.vazaoNoIntervalo), Texto(vazaoDireto)) << de << ".." << ate;
        ASSERT_EQ(Texto(tracos.totalNoIntervalo), Texto(totalDireto)) << de << ".." << ate;
        if (fim < inicio) continue;

        auto tem = [](const std::vector<TPontoTraco>& linha, const TPontoTraco& p) {
          return std::any_of(linha.begin(), linha.end(), [&](const TPontoTraco& q) {
            return q.instanteMs == p.instanteMs && q.valor == p.valor;
          });
        };
        // The grid's columns over [inicio, fim], no more than one beyond
        // those asked for.
        const std::int64_t largura = TSerieTendencia::LarguraDaColuna(fim - inicio + 1, colunas);
        ASSERT_LE((fim - inicio + 1 + largura - 1) / largura, colunas);
        ASSERT_LE(serie.Origem(), inicio);
        std::int64_t limite = inicio - (inicio - serie.Origem()) % largura;
        std::size_t i = i0;
        for (int c = 0; limite <= fim; ++c) {
          limite += largura;
          TResumo colunaVazao, colunaTotal;
          const std::size_t de = i;
          while (i < guardadas.size() && guardadas[i].instanteMs < std::min(limite, fim + 1)) ++i;
          Direto(guardadas, de, i, colunaVazao, colunaTotal);
          for (const TResumo* r : {&colunaVazao, &colunaTotal}) {
            if (!r->temFinito) continue;
            const auto& linha = r == &colunaVazao ? tracos.vazao : tracos.total;
            ASSERT_TRUE(tem(linha, r->minimo)) << "column " << c << " of " << colunas;
            ASSERT_TRUE(tem(linha, r->maximo)) << "column " << c << " of " << colunas;
          }
        }
      }
    }
  }
}

std::string Texto(const TTracos& tracos) {
  std::string texto;
  for (const auto* linha : {&tracos.vazao, &tracos.total}) {
    for (const auto& p : *linha)
      texto += std::to_string(p.instanteMs) + "=" + std::to_string(p.valor) + " ";
    texto += "| ";
  }
  return texto + Texto(tracos.vazaoNoIntervalo) + " | " + Texto(tracos.totalNoIntervalo);
}

// The columns a series keeps between thinnings must give what thinning its
// readings anew gives, after any run of new and forgotten readings: with the
// span moving along, growing, reaching back before the oldest reading kept,
// or starting earlier on the same grid; the width changing; readings coming
// while nothing is drawn; and the series emptied and filled again with other
// values at the same times.
TEST(SerieTendencia, KeptColumnsGiveWhatThinningAnewGives) {
  constexpr std::int64_t kTudo = 0;
  constexpr int kLeituras = 2500;
  struct Caso {
    const char* nome;
    std::size_t capacidade;
    // In turn, one a thinning: kTudo from the oldest reading to the newest;
    // a length that fills from the oldest, as the widget's spans do; a
    // negative one back from the newest whatever is kept.
    std::vector<std::int64_t> janelasMs;
    std::vector<int> colunas;     // in turn, a few hundred readings each
    std::int64_t passoMs = 1000;  // between readings, roughly
  };
  const Caso casos[] = {
      {"everything, growing", 100'000, {kTudo}, {800}},
      {"everything, ring full", 1000, {kTudo}, {800}},
      {"everything, few columns", 640, {kTudo}, {7}},
      {"5 min", 100'000, {5 * 60'000}, {640}},
      {"30 min back, longer than the ring", 256, {-30 * 60'000}, {300}},
      // The same grid (480 ms columns) for both spans: the longer one's first
      // column is whole where the shorter one cut it.
      {"start moving back and forth", 1000, {5 * 60'000, 5 * 60'000 + 5'000}, {640}},
      {"width changing", 1000, {5 * 60'000}, {800, 799, 1, 800}},
      // Columns of 4 ms, readings a few ms apart: many fall on a column's
      // first or last instant.
      {"readings denser than the grid", 1000, {2'000}, {500}, 3},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::mt19937 gerador(29);
    std::uniform_real_distribution<double> valor(-5, 5);
    TSerieTendencia serie(caso.capacidade);
    std::vector<TLeituraTendencia> escritas;
    int afinadas = 0;
    auto afina = [&](const TSerieTendencia& s, int colunas) {
      const std::int64_t janela = caso.janelasMs[afinadas % caso.janelasMs.size()];
      const std::int64_t primeiro = s[0].instanteMs;
      const std::int64_t ultimo = s[s.Tamanho() - 1].instanteMs;
      if (janela == kTudo) return s.Afina(primeiro, std::max(ultimo, primeiro + 60'000), colunas);
      if (janela < 0) return s.Afina(ultimo + janela, ultimo, colunas);
      const std::int64_t fim = std::max(ultimo, primeiro + janela);
      return s.Afina(fim - janela, fim, colunas);
    };
    for (int volta = 0; volta < 2; ++volta) {
      const std::vector<TLeituraTendencia> anteriores = std::move(escritas);
      escritas.clear();
      serie.Limpa();
      std::int64_t t = kT0;
      for (int i = 0; i < kLeituras; ++i) {
        if (volta == 0) {
          // Mostly a second apart, some at the same time, a pause now and then.
          const std::int64_t passo = caso.passoMs * 9 / 10 + gerador() % (caso.passoMs / 5 + 1);
          t += gerador() % 10 == 0 ? 0 : (gerador() % 200 == 0 ? 90 * caso.passoMs : passo);
        } else {
          t = anteriores[i].instanteMs;
        }
        const bool falta = (i / 40) % 9 == 8 || gerador() % 25 == 0;
        const TLeituraTendencia l{t, falta ? kNaN : valor(gerador),
                                  gerador() % 40 == 0 ? kNaN : valor(gerador)};
        serie.Acrescenta(l);
        escritas.push_back(l);
        // Drawn after most readings, not while the window is hidden, and
        // the second time round only at the end.
        const bool desenha =
            volta == 0 ? (i < 1000 || i >= 1600) && gerador() % 4 != 0 : i >= kLeituras - 10;
        if (!desenha) continue;
        const int colunas = caso.colunas[(i / 400) % caso.colunas.size()];
        const TTracos guardado = afina(serie, colunas);
        if (i % 37 == 0 || i >= kLeituras - 10) {
          TSerieTendencia nova(caso.capacidade);
          for (const auto& e : escritas) nova.Acrescenta(e);
          ASSERT_EQ(Texto(guardado), Texto(afina(nova, colunas)))
              << "round " << volta << ", reading " << i << ", " << colunas << " columns";
        }
        ++afinadas;
      }
    }
  }
}

TEST(SerieTendencia, TheRingForgetsTheOldestAndKeepsTimeInOrder) {
  // Whole blocks of 64 readings.
  TSerieTendencia serie(1000);
  ASSERT_EQ(serie.Capacidade(), 1024u);
  // An old spike that is forgotten, a recent one that is kept.
  for (int i = 0; i < 2500; ++i) {
    serie.Acrescenta({kT0 + i * 1000, i == 100 ? 500.0 : (i == 2000 ? 300.0 : 1.0), 0});
  }
  EXPECT_EQ(serie.Tamanho(), 1024u);
  EXPECT_EQ(serie[0].instanteMs, kT0 + 1476 * 1000);
  EXPECT_EQ(Maximo(serie.Afina(kT0, kT0 + 2500 * 1000, 300).vazao), 300.0);

  // The clock set back: the reading is kept at the latest time.
  serie.Acrescenta({kT0, 7, 7});
  EXPECT_EQ(serie[serie.Tamanho() - 1].instanteMs, kT0 + 2499 * 1000);
  EXPECT_EQ(serie[serie.Tamanho() - 1].vazao, 7);

  serie.Limpa();
  EXPECT_EQ(serie.Tamanho(), 0u);
  serie.Acrescenta({kT0, 2, 3});
  EXPECT_EQ(serie.Tamanho(), 1u);
  EXPECT_EQ(Maximo(serie.Afina(kT0, kT0, 10).vazao), 2.0);
}

TEST(SerieTendencia, NearestReading) {
  TSerieTendencia serie;
  for (const std::int64_t t : {1000, 2000, 4000}) serie.Acrescenta({t, 0, 0});
  const std::pair<std::int64_t, std::size_t> casos[] = {{0, 0},    {1000, 0}, {1499, 0}, {1500, 0},
                                                        {1501, 1}, {3000, 1}, {3001, 2}, {9000, 2}};
  for (const auto& [instante, indice] : casos) {
    EXPECT_EQ(serie.MaisProximo(instante), indice) << instante;
  }
}

TEST(EixoRedondo, RoundTicksInStepsOfOneTwoOrFive) {
  struct Caso {
    double minimo, maximo;
    int marcasMax;
    std::vector<double> marcas;
    int decimais;
  };
  const Caso casos[] = {
      {0, 9.7, 6, {0, 2, 4, 6, 8, 10}, 0},
      {0, 10, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
      {0, 10, 10, {0, 2, 4, 6, 8, 10}, 0},
      // Steps of 0.1 would take seven ticks.
      {0.13, 0.61, 6, {0, 0.2, 0.4, 0.6, 0.8}, 1},
      {-3.2, 7.1, 6, {-5, 0, 5, 10}, 0},
      {-40, -12, 5, {-40, -30, -20, -10}, 0},
      {1234.5, 1236.1, 5, {1234.5, 1235, 1235.5, 1236, 1236.5}, 1},
      {0.0012, 0.0019, 8, {0.0012, 0.0013, 0.0014, 0.0015, 0.0016, 0.0017, 0.0018, 0.0019}, 4},
      // Zero width: around the value, or 0..1 at zero.
      {0, 0, 6, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1},
      {50, 50, 6, {45, 50, 55}, 0},
      {-2, -2, 5, {-2.2, -2.1, -2, -1.9, -1.8}, 1},
      // Reversed ends are put in order; too few ticks asked still gives two.
      {10, 0, 1, {0, 10}, 0},
      // No finite range.
      {kNaN, 5, 6, {0, 1}, 0},
      {0, std::numeric_limits<double>::infinity(), 6, {0, 1}, 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.minimo) + ".." + std::to_string(caso.maximo));
    const TEixo eixo = EixoRedondo(caso.minimo, caso.maximo, caso.marcasMax);
    ASSERT_EQ(eixo.marcas.size(), caso.marcas.size());
    for (std::size_t i = 0; i < caso.marcas.size(); ++i) {
      EXPECT_DOUBLE_EQ(eixo.marcas[i], caso.marcas[i]) << i;
    }
    EXPECT_EQ(eixo.decimais, caso.decimais);
    EXPECT_EQ(eixo.inicio, eixo.marcas.front());
    EXPECT_EQ(eixo.fim, eixo.marcas.back());
  }
}

TEST(MarcasDeTempo, RoundTimesOfTheLocalClock) {
  constexpr std::int64_t s = 1000, min = 60 * s, h = 60 * min;
  struct Caso {
    const char* nome;
    std::int64_t inicio, fim;
    int marcasMax;
    std::int64_t deslocamento;
    std::int64_t passo;
    std::vector<std::int64_t> marcas;  // from kT0
  };
  const Caso casos[] = {
      {"5 min",
       3 * min + 17 * s,
       8 * min + 17 * s,
       6,
       0,
       min,
       {4 * min, 5 * min, 6 * min, 7 * min, 8 * min}},
      {"20 s", 5 * s, 25 * s, 5, 0, 5 * s, {5 * s, 10 * s, 15 * s, 20 * s, 25 * s}},
      {"15 s steps", 0, 60 * s, 5, 0, 15 * s, {0, 15 * s, 30 * s, 45 * s, 60 * s}},
      {"2 h", 0, 2 * h, 5, 0, 30 * min, {0, 30 * min, 60 * min, 90 * min, 2 * h}},
      {"zero width on a tick", 0, 0, 3, 0, s, {0}},
      {"zero width between ticks", 500, 500, 3, 0, s, {}},
      // Whole days at local midnight, three hours behind: 03:00 UTC.
      {"days", 0, 3 * 24 * h, 4, kBrasilia, 24 * h, {15 * h, 39 * h, 63 * h}},
      {"6 h local", 0, 24 * h, 5, kBrasilia, 6 * h, {3 * h, 9 * h, 15 * h, 21 * h}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const TMarcasTempo marcas =
        MarcasDeTempo(kT0 + caso.inicio, kT0 + caso.fim, caso.marcasMax, caso.deslocamento);
    EXPECT_EQ(marcas.passoMs, caso.passo);
    std::vector<std::int64_t> relativas;
    for (const std::int64_t t : marcas.marcas) relativas.push_back(t - kT0);
    EXPECT_EQ(relativas, caso.marcas);
  }
  // A month of readings keeps to the ticks asked.
  const TMarcasTempo mes = MarcasDeTempo(kT0, kT0 + 400 * 24 * h, 6, kBrasilia);
  EXPECT_LE(mes.marcas.size(), 6u);
  EXPECT_GE(mes.marcas.size(), 2u);
}

TEST(MarcasDeTempo, TheDateIsNeededWhenTheLocalDayChanges) {
  constexpr std::int64_t h = 3'600'000;
  // kT0 is 09:00 in Brasília.
  EXPECT_FALSE(CruzaDias(kT0, kT0 + 14 * h, kBrasilia));
  EXPECT_TRUE(CruzaDias(kT0, kT0 + 15 * h, kBrasilia));
  EXPECT_TRUE(CruzaDias(kT0, kT0 + 12 * h, 0));
}

}  // namespace
