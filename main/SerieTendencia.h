// The trend's numbers without the drawing: the readings kept (a bounded ring
// that forgets the oldest), the thinning of a time span to a few points per
// pixel column, and the round ticks of the value and time axes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorix {

// One reading: when (ms since the epoch, UTC), the flow and the partial
// total; NaN for a value that was not read.
struct TLeituraTendencia {
  std::int64_t instanteMs = 0;
  double vazao = 0;
  double total = 0;
};

// A point of a line to draw; a NaN value breaks the line there.
struct TPontoTraco {
  std::int64_t instanteMs = 0;
  double valor = 0;
};

// What a run of readings holds of one quantity: its first, lowest, highest
// and last finite values, and whether values are missing before the first or
// after the last of them (a run with nothing finite but something missing
// has `nanAntes` set).
struct TResumo {
  bool temFinito = false;
  bool nanAntes = false;
  bool nanDepois = false;
  TPontoTraco primeiro, minimo, maximo, ultimo;
};

// The thinned lines of a span, in time order. Each may begin with the reading
// just before the span and end with the one just after it, so a line runs to
// the plot's edges instead of stopping short of them.
struct TTracos {
  std::vector<TPontoTraco> vazao;
  std::vector<TPontoTraco> total;
  // All the readings of the span, for the axes' ranges.
  TResumo vazaoNoIntervalo;
  TResumo totalNoIntervalo;
};

class TSerieTendencia {
 public:
  // 100000 readings: a day at one reading a second is 86400, and the rest is
  // the margin for a commissioning that runs into the next morning; at 24
  // bytes a reading that is 2.4 MB, reserved only as readings come.
  static constexpr std::size_t kCapacidadePadrao = 100000;

  // The capacity is rounded up to whole blocks (100032 by default).
  explicit TSerieTendencia(std::size_t capacidade = kCapacidadePadrao);

  // Keeps a reading, forgetting the oldest when full. Time never runs back
  // in the store (the searches rely on it): a reading stamped before the
  // latest one, as after the clock was set back, takes the latest one's time.
  void Acrescenta(TLeituraTendencia leitura);
  void Limpa();
  std::size_t Tamanho() const { return tamanho_; }
  std::size_t Capacidade() const { return capacidade_; }
  // The i-th reading kept, 0 the oldest.
  const TLeituraTendencia& operator[](std::size_t i) const { return leituras_[Fisico(i)]; }

  // The index of the first reading at or after `instanteMs` (Tamanho() when
  // there is none).
  std::size_t PrimeiroDesde(std::int64_t instanteMs) const {
    return Busca(instanteMs, 0, tamanho_);
  }
  // The index of the reading nearest in time to `instanteMs`; the earlier on
  // a tie. Needs a reading kept.
  std::size_t MaisProximo(std::int64_t instanteMs) const;

  // The lines of [inicioMs, fimMs] thinned for `colunas` pixel columns: the
  // span is cut by a grid of columns LarguraDaColuna wide from Origem(), at
  // most `colunas` + 1 of them with the two ends' cut short. Each column
  // gives at most its first, lowest, highest and last values in time order,
  // so no peak is lost, and a break where values are missing at its start or
  // end. Gaps narrower than a column inside it are not drawn: the column is
  // one stroke from its lowest to its highest value either way.
  //
  // The whole columns already behind the newest reading are kept for the
  // next call on the same grid: a new reading changes only the last column
  // and a forgotten one only the first, so a span that moves along with the
  // readings is thinned in the time of a few columns, not of all its
  // readings. The result is the same as thinning every column anew.
  TTracos Afina(std::int64_t inicioMs, std::int64_t fimMs, int colunas) const;

  // Where the columns' grid starts: the first reading kept since the series
  // was empty. A span from there, as "everything" is until the ring is
  // full, begins on a column's edge.
  std::int64_t Origem() const { return origem_; }
  // The columns' width for a span `larguraMs` wide (at least 1) thinned for
  // `colunas`: the least of 1..16 or m·2^e (m from 8 to 15) not below
  // larguraMs / colunas. A span that grows keeps its grid, and so its kept
  // columns, until it has grown by about an eighth, instead of changing the
  // width with every reading.
  static std::int64_t LarguraDaColuna(std::int64_t larguraMs, int colunas);

 private:
  // Each block of this many slots keeps a summary of its readings, so a
  // column spanning thousands of readings is folded block by block and the
  // cost of drawing does not grow with the readings kept.
  static constexpr std::size_t kBloco = 64;

  // A block keeps only the lowest and highest values of each quantity: a
  // column's first and last come from its ends, read anyway, and the smaller
  // summary is less memory to fetch for every column of a day's span.
  struct TExtremos {
    bool temFinito = false;
    TPontoTraco minimo, maximo;
  };
  struct TBloco {
    TExtremos vazao;
    TExtremos total;
  };

  std::size_t Fisico(std::size_t i) const {
    const std::size_t f = inicio_ + i;
    return f < capacidade_ ? f : f - capacidade_;
  }
  // The first reading at or after `instanteMs` in [de, ate); `ate` when none.
  std::size_t Busca(std::int64_t instanteMs, std::size_t de, std::size_t ate) const;
  // The first reading at or after `instanteMs` from index `de` on, found
  // first among the blocks' starts: the columns of a span are searched in
  // order, each a short way past the one before, and the blocks' starting
  // times are a small array that stays in the cache, where probing the
  // readings themselves would fetch a line of memory for each probe.
  std::size_t Galopa(std::int64_t instanteMs, std::size_t de) const;
  // As Busca, reading [de, ate) in order, for less than a block: the readings
  // it passes are a column's last ones, read next anyway, and a scan fetches
  // them in one stream where a binary search waits for each probe in turn.
  std::size_t Varre(std::int64_t instanteMs, std::size_t de, std::size_t ate) const;
  // The time of reading `i`, which starts a block.
  std::int64_t InstanteDoBloco(std::size_t i) const { return inicioBlocos_[Fisico(i) / kBloco]; }
  // The lowest and highest values of the readings [de, ate) (indices, oldest
  // first), appended to `vazao` and `total`.
  void Dobra(std::size_t de, std::size_t ate, TExtremos& vazao, TExtremos& total) const;
  // The summary of one quantity over the readings [de, ate), from its lowest
  // and highest values there.
  TResumo Completa(const TExtremos& extremos, double TLeituraTendencia::*valor, std::size_t de,
                   std::size_t ate) const;
  static void Junta(TExtremos& a, const TExtremos& b);
  static void JuntaValor(TExtremos& a, std::int64_t instanteMs, double valor);

  // One whole column of the grid, kept: its number from the origin and its
  // readings' summaries.
  struct TColuna {
    std::int64_t numero = 0;
    bool guardada = false;
    TResumo vazao;
    TResumo total;
  };
  // The summaries of the readings from index `leitura` on up to the time
  // `ateMs`, not included; returns the index of the first reading after them.
  std::size_t Resume(std::size_t leitura, std::int64_t ateMs, TResumo& vazao, TResumo& total) const;

  std::size_t capacidade_;
  std::vector<TLeituraTendencia> leituras_;
  std::vector<TBloco> blocos_;
  std::vector<std::int64_t> inicioBlocos_;  // the time of each block's first slot
  std::size_t inicio_ = 0;                  // slot of the oldest reading
  std::size_t tamanho_ = 0;
  std::int64_t origem_ = 0;
  // The last grid's width and its whole columns, column n in slot n modulo
  // the size; a cache of what the readings give, so the const Afina fills it.
  mutable std::int64_t larguraGrade_ = 0;
  mutable std::vector<TColuna> colunas_;
};

// Appends `b`, which follows `a` in time, to `a`.
void Junta(TResumo& a, const TResumo& b);

// A value axis with round ticks: steps of 1, 2 or 5 times a power of ten,
// the ends on ticks, at most `marcasMax` ticks (at least 2). A range of zero
// width is widened around its value (to 0..1 at zero); no finite range gives
// 0..1.
struct TEixo {
  double inicio = 0;
  double fim = 1;
  int decimais = 0;  // enough to tell the ticks apart
  std::vector<double> marcas;
};
TEixo EixoRedondo(double minimo, double maximo, int marcasMax);

// Time ticks over [inicioMs, fimMs] at a round step of the clock (1, 2, 5,
// 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6, 12 h; days), at most
// `marcasMax` of them (at least 1). They fall on round times of the local
// clock, `deslocamentoMs` ahead of UTC.
struct TMarcasTempo {
  std::int64_t passoMs = 1000;
  std::vector<std::int64_t> marcas;
};
TMarcasTempo MarcasDeTempo(std::int64_t inicioMs, std::int64_t fimMs, int marcasMax,
                           std::int64_t deslocamentoMs);

// Whether the local clock's date changes inside [inicioMs, fimMs], so the
// time labels need the date too.
bool CruzaDias(std::int64_t inicioMs, std::int64_t fimMs, std::int64_t deslocamentoMs);

}  // namespace quorix
