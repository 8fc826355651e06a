// The commissioning report as a plain description of what it prints: every
// text already formatted (UTF-8), so the page drawer only lays them out and
// the tests read the report's content without a PDF.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Catalogo.h"
#include "Comissionamento.h"

namespace quorix {

// How many of the readings kept the report lists: the last minutes of a run,
// enough to show the flow settled, without pages of figures.
inline constexpr std::size_t kLeiturasNoRelatorio = 20;

// What an empty field prints as: nothing read, or nothing typed.
inline constexpr const char* kSemValor = "—";

using TLinhasLegendaValor = std::vector<std::pair<std::string, std::string>>;

struct TDescricaoRelatorio {
  // Local, ISO 8601 with the offset from UTC: "2024-05-01T10:30:00-03:00".
  std::string dataHora;
  std::string programa;  // "Configurador Quorix 2.0.0"
  std::string porta;     // as the status text names it
  std::string estacao, firmware;

  // One row of the instrument's value beside the value to be sent.
  struct TParametro {
    std::string grupo;   // the group box it stands in on the window; "" for none
    std::string codigo;  // the parameter code, decimal
    std::string legenda;
    std::string valorInstrumento, valorEdit;
    bool difere = false;
  };
  // Every catalogue row, in the window's order.
  std::vector<TParametro> parametros;
  // The 16 points as the table window holds them: frequency, flow.
  std::vector<std::pair<std::string, std::string>> tabela;
  // The quantity read through 4..20 mA: name, short name, unit.
  std::array<TParametro, 3> nomes;

  struct TLeitura {
    std::string dataHora, vazao, unidadeVazao, total, unidadeTotal, resultado;
  };
  // The last kLeiturasNoRelatorio readings at most, oldest first; the trend
  // is drawn only when there are readings.
  std::vector<TLeitura> ultimasLeituras;
  // Caption and value lines of the timed totaliser test, when one was run.
  std::optional<TLinhasLegendaValor> testeTotalizador;
  // Caption and value lines of the line statistics.
  TLinhasLegendaValor estatisticas;
};

// Whether the edit holds another value than the instrument reported, given
// the parameter's code and both texts as the window keeps them (data texts,
// one byte per character).
using TComparaValores = std::function<bool(std::uint8_t codigo, const std::string& instrumento,
                                           const std::string& edit)>;

// Compares the texts as they stand. An instrument value not read yet (empty)
// differs from nothing: the report shows that it was not read instead.
bool DiferemComoTexto(std::uint8_t codigo, const std::string& instrumento, const std::string& edit);

// A field of the window: the value typed and the value the instrument
// reported. Data texts, one byte per character (Latin-1), as the window
// keeps them.
struct TCampoJanela {
  std::string edit, eco;
};

// What the main window and its two companion windows hold when the report
// is asked for.
struct TEstadoJanelas {
  // Seconds since the epoch, and the local offset from UTC at that instant.
  std::int64_t instanteUtc = 0;
  int deslocamentoSegundos = 0;
  std::string porta;  // UTF-8, the status text's summary of the port
  // Data texts (Latin-1).
  std::string estacao, firmware;
  // By kCatalogo's rows, in its order.
  std::array<TCampoJanela, kLinhasCatalogo> catalogo;
  // Cells of the table window, point by point: frequency, flow (Latin-1).
  std::array<std::pair<std::string, std::string>, 16> tabela;
  std::array<TCampoJanela, 3> nomes;
};

// The parts of the report that come from the windows' state; readings, the
// totaliser test and the line statistics are left for their owner to fill.
// `compara` decides which rows are marked as differing.
TDescricaoRelatorio DescreveRelatorio(const TEstadoJanelas& estado,
                                      const TComparaValores& compara = DiferemComoTexto);

// The continuous readings' part: the last kLeiturasNoRelatorio readings,
// oldest first, the totaliser test when one has a result, and the line
// statistics once a request went out.
void AcrescentaLeituras(TDescricaoRelatorio& descricao, const std::deque<TLeitura>& leituras,
                        const TEstatisticasLinha& estatisticas,
                        const std::optional<TResultadoTeste>& teste);

// "2024-05-01T10:30:00-03:00": the local time of `instanteUtc` at the given
// offset from UTC.
std::string DataHoraIso(std::int64_t instanteUtc, int deslocamentoSegundos);

// The file name a report is first proposed under: "Relatorio_2024-05-01_1030.pdf"
// from the report's date and time, so the reports of a day sort in order.
std::string NomeArquivoRelatorio(const std::string& dataHoraIso);


}  // namespace quorix
