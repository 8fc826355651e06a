#include "SerieTendencia.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace quorix {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kDiaMs = 86'400'000;

bool Iguais(const TPontoTraco& a, const TPontoTraco& b) {
  return a.instanteMs == b.instanteMs && a.valor == b.valor;
}

void Poe(std::vector<TPontoTraco>& linha, const TPontoTraco& ponto) {
  if (linha.empty() || !Iguais(linha.back(), ponto)) linha.push_back(ponto);
}

// A break needs a line before it, and one is enough.
void Quebra(std::vector<TPontoTraco>& linha, std::int64_t instanteMs) {
  if (!linha.empty() && !std::isnan(linha.back().valor)) linha.push_back({instanteMs, kNaN});
}

void EmiteColuna(std::vector<TPontoTraco>& linha, const TResumo& coluna, std::int64_t inicioMs) {
  if (coluna.nanAntes) Quebra(linha, inicioMs);
  if (!coluna.temFinito) return;
  Poe(linha, coluna.primeiro);
  const bool minimoAntes = coluna.minimo.instanteMs <= coluna.maximo.instanteMs;
  Poe(linha, minimoAntes ? coluna.minimo : coluna.maximo);
  Poe(linha, minimoAntes ? coluna.maximo : coluna.minimo);
  Poe(linha, coluna.ultimo);
  if (coluna.nanDepois) Quebra(linha, coluna.ultimo.instanteMs);
}

// The neighbour of a span joins its line only when it has a value; one with
// none leaves the line to start or end at the span's edge.
void PoeVizinho(std::vector<TPontoTraco>& linha, std::int64_t instanteMs, double valor) {
  if (std::isfinite(valor)) linha.push_back({instanteMs, valor});
}

std::int64_t DivideAbaixo(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t DivideAcima(std::int64_t a, std::int64_t b) { return -DivideAbaixo(-a, b); }

double Potencia10(int expoente) { return std::pow(10.0, expoente); }

// n times `mantissa`·10^expoente, dividing by an exact power of ten for
// negative exponents so 3 × 0.1 gives 0.3 and not 0.30000000000000004.
double Marca(double n, int mantissa, int expoente) {
  return expoente >= 0 ? n * mantissa * Potencia10(expoente) : n * mantissa / Potencia10(-expoente);
}

}  // namespace

void Junta(TResumo& a, const TResumo& b) {
  if (!b.temFinito) {
    if (b.nanAntes) (a.temFinito ? a.nanDepois : a.nanAntes) = true;
    return;
  }
  if (!a.temFinito) {
    a.temFinito = true;
    a.nanAntes = a.nanAntes || b.nanAntes;
    a.primeiro = b.primeiro;
    a.minimo = b.minimo;
    a.maximo = b.maximo;
  } else {
    if (b.minimo.valor < a.minimo.valor) a.minimo = b.minimo;
    if (b.maximo.valor > a.maximo.valor) a.maximo = b.maximo;
  }
  a.ultimo = b.ultimo;
  a.nanDepois = b.nanDepois;
}

void TSerieTendencia::Junta(TExtremos& a, const TExtremos& b) {
  if (!b.temFinito) return;
  if (!a.temFinito) {
    a = b;
    return;
  }
  // On a tie the earlier one stays, as in the summary of the readings.
  if (b.minimo.valor < a.minimo.valor) a.minimo = b.minimo;
  if (b.maximo.valor > a.maximo.valor) a.maximo = b.maximo;
}

void TSerieTendencia::JuntaValor(TExtremos& a, std::int64_t instanteMs, double valor) {
  if (!std::isfinite(valor)) return;
  if (!a.temFinito) {
    a.temFinito = true;
    a.minimo = a.maximo = {instanteMs, valor};
  } else if (valor < a.minimo.valor) {
    a.minimo = {instanteMs, valor};
  } else if (valor > a.maximo.valor) {
    a.maximo = {instanteMs, valor};
  }
}

TSerieTendencia::TSerieTendencia(std::size_t capacidade)
    : capacidade_((std::max<std::size_t>(1, capacidade) + kBloco - 1) / kBloco * kBloco) {}

void TSerieTendencia::Acrescenta(TLeituraTendencia leitura) {
  if (tamanho_ > 0) {
    leitura.instanteMs = std::max(leitura.instanteMs, (*this)[tamanho_ - 1].instanteMs);
  }
  std::size_t slot;
  if (tamanho_ < capacidade_) {
    slot = Fisico(tamanho_);
    leituras_.push_back(leitura);
    ++tamanho_;
  } else {
    slot = inicio_;
    leituras_[slot] = leitura;
    inicio_ = Fisico(1);
  }
  // A block is summarised from its first slot on: a block that is being
  // written over holds only new readings in its summary, and the old ones
  // left in it are folded one by one.
  const std::size_t bloco = slot / kBloco;
  if (slot % kBloco == 0) {
    if (bloco == blocos_.size()) {
      blocos_.emplace_back();
      inicioBlocos_.push_back(leitura.instanteMs);
    } else {
      blocos_[bloco] = {};
      inicioBlocos_[bloco] = leitura.instanteMs;
    }
  }
  if (tamanho_ == 1) origem_ = leitura.instanteMs;
  JuntaValor(blocos_[bloco].vazao, leitura.instanteMs, leitura.vazao);
  JuntaValor(blocos_[bloco].total, leitura.instanteMs, leitura.total);
}

void TSerieTendencia::Limpa() {
  leituras_.clear();
  blocos_.clear();
  inicioBlocos_.clear();
  inicio_ = 0;
  tamanho_ = 0;
  // Readings may now come from any time, into any column.
  larguraGrade_ = 0;
  colunas_.clear();
}

std::size_t TSerieTendencia::Busca(std::int64_t instanteMs, std::size_t de, std::size_t ate) const {
  while (de < ate) {
    const std::size_t meio = de + (ate - de) / 2;
    if ((*this)[meio].instanteMs < instanteMs) {
      de = meio + 1;
    } else {
      ate = meio;
    }
  }
  return de;
}

std::size_t TSerieTendencia::MaisProximo(std::int64_t instanteMs) const {
  const std::size_t depois = PrimeiroDesde(instanteMs);
  if (depois == tamanho_) return tamanho_ - 1;
  if (depois == 0) return 0;
  const std::int64_t antes = instanteMs - (*this)[depois - 1].instanteMs;
  return antes <= (*this)[depois].instanteMs - instanteMs ? depois - 1 : depois;
}

std::size_t TSerieTendencia::Varre(std::int64_t instanteMs, std::size_t de, std::size_t ate) const {
  while (de < ate && (*this)[de].instanteMs < instanteMs) ++de;
  return de;
}

std::size_t TSerieTendencia::Galopa(std::int64_t instanteMs, std::size_t de) const {
  // The first index at or after `de` that starts a block.
  std::size_t baixo = de + (kBloco - (inicio_ + de) % kBloco) % kBloco;
  if (baixo >= tamanho_ || InstanteDoBloco(baixo) >= instanteMs) {
    return Varre(instanteMs, de, std::min(baixo, tamanho_));
  }
  // Blocks' starts earlier than `instanteMs` up to `baixo`; the first one
  // not earlier, or the end, at `alto`.
  std::size_t passo = kBloco;
  std::size_t alto = baixo + passo;
  while (alto < tamanho_ && InstanteDoBloco(alto) < instanteMs) {
    baixo = alto;
    passo *= 2;
    alto = baixo + passo;
  }
  while (alto - baixo > kBloco) {
    const std::size_t meio = baixo + (alto - baixo) / kBloco / 2 * kBloco;
    if (meio < tamanho_ && InstanteDoBloco(meio) < instanteMs) {
      baixo = meio;
    } else {
      alto = meio;
    }
  }
  return Varre(instanteMs, baixo + 1, std::min(alto, tamanho_));
}

void TSerieTendencia::Dobra(std::size_t de, std::size_t ate, TExtremos& vazao,
                            TExtremos& total) const {
  std::size_t i = de;
  while (i < ate) {
    const std::size_t f = Fisico(i);
    // A whole block in the range is one run of the readings, oldest first,
    // except the one being written over, whose first slot holds a newer
    // reading than its last: that one never fits before `ate`.
    if (f % kBloco == 0 && i + kBloco <= ate) {
      Junta(vazao, blocos_[f / kBloco].vazao);
      Junta(total, blocos_[f / kBloco].total);
      i += kBloco;
      continue;
    }
    const TLeituraTendencia& leitura = leituras_[f];
    JuntaValor(vazao, leitura.instanteMs, leitura.vazao);
    JuntaValor(total, leitura.instanteMs, leitura.total);
    ++i;
  }
}

TResumo TSerieTendencia::Completa(const TExtremos& extremos, double TLeituraTendencia::*valor,
                                  std::size_t de, std::size_t ate) const {
  TResumo resumo;
  if (!extremos.temFinito) {
    resumo.nanAntes = ate > de;
    return resumo;
  }
  resumo.temFinito = true;
  resumo.minimo = extremos.minimo;
  resumo.maximo = extremos.maximo;
  std::size_t primeiro = de;
  while (!std::isfinite((*this)[primeiro].*valor)) ++primeiro;
  std::size_t ultimo = ate - 1;
  while (!std::isfinite((*this)[ultimo].*valor)) --ultimo;
  resumo.nanAntes = primeiro > de;
  resumo.nanDepois = ultimo < ate - 1;
  resumo.primeiro = {(*this)[primeiro].instanteMs, (*this)[primeiro].*valor};
  resumo.ultimo = {(*this)[ultimo].instanteMs, (*this)[ultimo].*valor};
  return resumo;
}

std::int64_t TSerieTendencia::LarguraDaColuna(std::int64_t larguraMs, int colunas) {
  const std::int64_t n = std::max(1, colunas);
  const std::int64_t minima = std::max<std::int64_t>(1, (larguraMs + n - 1) / n);
  if (minima <= 16) return minima;
  const int e = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(minima))) - 4;
  const std::int64_t passo = std::int64_t{1} << e;
  return (minima + passo - 1) / passo * passo;
}

std::size_t TSerieTendencia::Resume(std::size_t leitura, std::int64_t ateMs, TResumo& vazao,
                                    TResumo& total) const {
  const std::size_t fim = Galopa(ateMs, leitura);
  if (fim == leitura) {
    vazao = total = {};
    return fim;
  }
  TExtremos extremosVazao, extremosTotal;
  Dobra(leitura, fim, extremosVazao, extremosTotal);
  vazao = Completa(extremosVazao, &TLeituraTendencia::vazao, leitura, fim);
  total = Completa(extremosTotal, &TLeituraTendencia::total, leitura, fim);
  return fim;
}

TTracos TSerieTendencia::Afina(std::int64_t inicioMs, std::int64_t fimMs, int colunas) const {
  TTracos tracos;
  if (tamanho_ == 0 || colunas < 1 || fimMs < inicioMs) return tracos;
  const std::int64_t largura = LarguraDaColuna(fimMs - inicioMs + 1, colunas);
  // The span meets at most colunas + 1 columns, so none of them shares a slot.
  const std::size_t vagas = static_cast<std::size_t>(colunas) + 2;
  if (largura != larguraGrade_ || colunas_.size() != vagas) {
    larguraGrade_ = largura;
    colunas_.assign(vagas, {});
  }
  const std::int64_t primeira = DivideAbaixo(inicioMs - origem_, largura);
  const std::int64_t ultima = DivideAbaixo(fimMs - origem_, largura);
  const std::size_t pontos = 4 * static_cast<std::size_t>(ultima - primeira + 1) + 2;
  tracos.vazao.reserve(pontos);
  tracos.total.reserve(pontos);

  std::size_t de = PrimeiroDesde(inicioMs);
  if (de > 0) {
    const TLeituraTendencia& antes = (*this)[de - 1];
    PoeVizinho(tracos.vazao, antes.instanteMs, antes.vazao);
    PoeVizinho(tracos.total, antes.instanteMs, antes.total);
  }
  // A kept column may have lost readings only if it starts at or before the
  // oldest one; one is kept only once no new reading can fall into it, that
  // is once the newest reading is past its end (time never runs back).
  const std::int64_t maisAntigo = (*this)[0].instanteMs;
  const std::int64_t maisNovo = (*this)[tamanho_ - 1].instanteMs;
  // Whether `de` is the first reading of the column at hand: after a kept
  // column it is found again when next needed.
  bool sabido = true;
  for (std::int64_t n = primeira; n <= ultima; ++n) {
    const std::int64_t comeco = origem_ + n * largura;
    const std::int64_t desdeMs = std::max(comeco, inicioMs);
    const std::int64_t ateMs = std::min(comeco + largura, fimMs + 1);
    const bool inteira = desdeMs == comeco && ateMs == comeco + largura;
    const auto giro = static_cast<std::int64_t>(vagas);
    TColuna& coluna = colunas_[static_cast<std::size_t>(n - DivideAbaixo(n, giro) * giro)];
    TResumo vazao, total;
    const TResumo* pVazao = &vazao;
    const TResumo* pTotal = &total;
    if (inteira && coluna.guardada && coluna.numero == n && comeco > maisAntigo) {
      pVazao = &coluna.vazao;
      pTotal = &coluna.total;
      sabido = false;
    } else {
      if (!sabido) de = PrimeiroDesde(desdeMs);
      sabido = true;
      if (de == tamanho_) break;
      de = Resume(de, ateMs, vazao, total);
      if (inteira && comeco + largura <= maisNovo) coluna = {n, true, vazao, total};
    }
    EmiteColuna(tracos.vazao, *pVazao, desdeMs);
    EmiteColuna(tracos.total, *pTotal, desdeMs);
    quorix::Junta(tracos.vazaoNoIntervalo, *pVazao);
    quorix::Junta(tracos.totalNoIntervalo, *pTotal);
  }
  if (!sabido) de = PrimeiroDesde(fimMs + 1);
  if (de < tamanho_) {
    const TLeituraTendencia& depois = (*this)[de];
    PoeVizinho(tracos.vazao, depois.instanteMs, depois.vazao);
    PoeVizinho(tracos.total, depois.instanteMs, depois.total);
  }
  return tracos;
}

TEixo EixoRedondo(double minimo, double maximo, int marcasMax) {
  TEixo eixo;
  eixo.marcas = {0, 1};
  if (!std::isfinite(minimo) || !std::isfinite(maximo)) return eixo;
  if (maximo < minimo) std::swap(minimo, maximo);
  const double magnitude = std::max(std::fabs(minimo), std::fabs(maximo));
  // A range below the ninth digit of its values is one value to the eye, and
  // ticks for it would need more digits than a label has room for.
  if (maximo - minimo <= magnitude * 1e-9) {
    if (magnitude == 0) {
      minimo = 0;
      maximo = 1;
    } else {
      minimo -= magnitude * 0.1;
      maximo += magnitude * 0.1;
    }
  }
  const double largura = maximo - minimo;
  if (!std::isfinite(largura)) return eixo;
  marcasMax = std::max(2, marcasMax);
  static constexpr int kMantissas[] = {1, 2, 5};
  // Start one decade below the rough step, so the first fit is the finest.
  int expoente = static_cast<int>(std::floor(std::log10(largura / marcasMax))) - 1;
  for (;; ++expoente) {
    for (const int mantissa : kMantissas) {
      const double passo = mantissa * Potencia10(expoente);
      // A hair of slack, so 0.3 / 0.1 = 2.9999999999999996 counts as 3.
      const double primeiro = std::floor(minimo / passo + 1e-9);
      const double ultimo = std::ceil(maximo / passo - 1e-9);
      if (ultimo - primeiro + 1 > marcasMax) continue;
      eixo.decimais = std::max(0, -expoente);
      eixo.marcas.clear();
      for (double n = primeiro; n <= ultimo; ++n) {
        eixo.marcas.push_back(Marca(n, mantissa, expoente));
      }
      eixo.inicio = eixo.marcas.front();
      eixo.fim = eixo.marcas.back();
      return eixo;
    }
  }
}

TMarcasTempo MarcasDeTempo(std::int64_t inicioMs, std::int64_t fimMs, int marcasMax,
                           std::int64_t deslocamentoMs) {
  static constexpr std::int64_t kPassos[] = {
      1'000,      2'000,      5'000,      10'000,  15'000,     30'000,     60'000,
      120'000,    300'000,    600'000,    900'000, 1'800'000,  3'600'000,  7'200'000,
      10'800'000, 21'600'000, 43'200'000, kDiaMs,  2 * kDiaMs, 7 * kDiaMs, 14 * kDiaMs};
  TMarcasTempo marcas;
  if (fimMs < inicioMs) return marcas;
  marcasMax = std::max(1, marcasMax);
  const std::int64_t local0 = inicioMs + deslocamentoMs;
  const std::int64_t local1 = fimMs + deslocamentoMs;
  auto quantas = [&](std::int64_t passo) {
    return DivideAbaixo(local1, passo) - DivideAcima(local0, passo) + 1;
  };
  std::int64_t passo = 0;
  for (const std::int64_t candidato : kPassos) {
    if (quantas(candidato) <= marcasMax) {
      passo = candidato;
      break;
    }
  }
  // Longer spans than fourteen ticks a fortnight apart: whole months of 30 days.
  for (std::int64_t meses = 1; passo == 0; ++meses) {
    if (quantas(meses * 30 * kDiaMs) <= marcasMax) passo = meses * 30 * kDiaMs;
  }
  marcas.passoMs = passo;
  for (std::int64_t n = DivideAcima(local0, passo); n * passo <= local1; ++n) {
    marcas.marcas.push_back(n * passo - deslocamentoMs);
  }
  return marcas;
}

bool CruzaDias(std::int64_t inicioMs, std::int64_t fimMs, std::int64_t deslocamentoMs) {
  return DivideAbaixo(inicioMs + deslocamentoMs, kDiaMs) !=
         DivideAbaixo(fimMs + deslocamentoMs, kDiaMs);
}

}  // namespace quorix
