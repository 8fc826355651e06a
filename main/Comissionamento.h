// The commissioning tools' pure pieces: what became of one Modbus reading,
// the line statistics of a continuous run, the readings it keeps and their
// CSV lines, and the timed totaliser test's arithmetic. No Qt: the window
// (LeiturasContinuas.cpp) only shows and files what these compute.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LeiturasModbus.h"

namespace quorix {

// The end of one Modbus reading as the link saw it.
enum class TDesfecho {
  kOk,       // the registers asked for
  kTimeout,  // no reply within the time-out
  kCrc,      // a reply whose CRC did not check
  kExcecao,  // an exception reply
  kOutra,    // a reply that checked but answered something else (another
             // station or function, too short, another register count)
};

struct TFimLeitura {
  // The instantaneous value, or else the partial totaliser.
  bool instantaneo = false;
  // Made by the continuous run, whose errors go to its status line.
  bool deFundo = false;
  TDesfecho desfecho = TDesfecho::kTimeout;
  // What the checked reply held, for kOk, kExcecao and kOutra.
  TAnaliseResposta analise{TResposta::kValor};
  // The whole reply, CRC included; empty on a time-out.
  std::string resposta;
  // The value read (kOk only).
  std::uint32_t valor = 0;
  // From the request's last byte to the reply's last byte; -1 without a
  // reply.
  std::int64_t tempoRespostaMs = -1;
};

// The outcome of a reading that checked.
TDesfecho DesfechoDe(const TAnaliseResposta& analise);

// The outcome as a file records it, ASCII: "ok", "timeout", "crc",
// "excecao 2", "estacao 7", "funcao 5", "incompleta", "registros".
std::string TextoDesfecho(const TFimLeitura& fim);
// A part of a reading that was not asked for (no scale for the
// instantaneous value, a download that began between the two requests).
inline constexpr const char* kNaoLido = "nao lido";

// The data registers of a read reply, as many as its byte count announces
// and its bytes hold (CRC excluded).
std::vector<std::uint16_t> RegistrosDaResposta(const std::string& resposta);

// Counts of a continuous run on the line.
struct TEstatisticasLinha {
  std::uint64_t pedidos = 0;
  std::uint64_t respostasBoas = 0;
  std::uint64_t timeouts = 0;
  std::uint64_t crcRuins = 0;
  std::uint64_t excecoes = 0;
  // Replies that checked but answered another request.
  std::uint64_t outras = 0;
  // Ticks that found the link busy and were dropped.
  std::uint64_t ticksPulados = 0;
  // Reply times over every reply that came (good or not), in ms; -1 before
  // the first.
  std::int64_t tempoUltimoMs = -1;
  std::int64_t tempoMaximoMs = -1;
  std::int64_t somaTemposMs = 0;
  std::uint64_t tempos = 0;

  void ContaPedido() { ++pedidos; }
  void ContaTickPulado() { ++ticksPulados; }
  void Registra(const TFimLeitura& fim);
  // -1 before the first reply.
  double TempoMedioMs() const;
  bool operator==(const TEstatisticasLinha&) const = default;
};

// Caption and value of each statistic, in the order the window lists them.
// UTF-8.
std::vector<std::pair<std::string, std::string>> LinhasEstatisticas(const TEstatisticasLinha& e);

// A moment as a reading is stamped: UTC and the local offset then.
struct TMomento {
  std::int64_t utcMs = 0;
  // East of UTC, in minutes (Brasília: -180).
  std::int32_t fusoMinutos = 0;
};
// The system's clock and zone.
TMomento Agora();
// "2024-05-01T14:03:22-03:00": local date and time to the second, with the
// offset.
std::string FormataMomento(const TMomento& momento);

// One tick of a continuous run: the instantaneous value, then the partial
// totaliser. Texts are UTF-8.
struct TLeitura {
  TMomento momento;
  // The flow in its unit, NaN when it was not read; `textoVazao` as the
  // panel shows it ("123.4").
  double vazao = std::numeric_limits<double>::quiet_NaN();
  std::string textoVazao;
  std::string unidadeVazao;
  std::optional<std::uint32_t> total;
  std::string unidadeTotal;
  std::vector<std::uint16_t> registrosVazao;
  std::vector<std::uint16_t> registrosTotal;
  std::string resultadoVazao = kNaoLido;
  std::string resultadoTotal = kNaoLido;
  // The total as a number, NaN when it was not read.
  double Total() const {
    return total ? static_cast<double>(*total) : std::numeric_limits<double>::quiet_NaN();
  }
};

// The readings file: UTF-8 with a byte order mark (which a spreadsheet
// needs to read the accents as UTF-8), ";" between fields, a decimal comma,
// CR LF. One header line, then one line per reading.
std::string CabecalhoCsv();
std::string LinhaCsv(const TLeitura& leitura);
// The outcome column: the two parts' outcomes, one when they agree
// ("ok"), else flow's then total's ("ok/timeout").
std::string ResultadoLeitura(const TLeitura& leitura);

// The unit of a flow, as litres per second per unit; none for a unit that
// is no flow (a 4..20 mA quantity in C, say). Blanks and case do not count.
std::optional<double> LitrosPorSegundo(const std::string& unidadeVazao);
// Litres per unit of the totaliser's caption ("litros", "m3"); none for any
// other.
std::optional<double> LitrosPorUnidadeTotal(const std::string& unidadeTotal);
// The totaliser's unit as a file writes it: "l" or "m3".
std::string UnidadeTotalCurta(const std::string& legendaTotal);

// The timed totaliser test: the totaliser read anew at its start and end,
// and the instantaneous readings in between.
struct TAmostraTotal {
  std::int64_t utcMs = 0;
  std::uint32_t total = 0;
};
struct TEntradaTeste {
  std::optional<TAmostraTotal> inicio;
  std::optional<TAmostraTotal> fim;
  // The totaliser's caption and the flow's unit.
  std::string unidadeTotal;
  std::string unidadeVazao;
  std::vector<double> vazoes;
};
struct TResultadoTeste {
  // False: nothing was read, and there is nothing to show.
  bool temResultado = false;
  double duracaoS = 0;
  // In the totaliser's unit.
  std::optional<double> volume;
  // In the flow's unit.
  std::optional<double> vazaoPeloVolume;
  std::optional<double> mediaLeituras;
  std::size_t leituras = 0;
  // (volume's mean − readings' mean) / readings' mean, in percent.
  std::optional<double> diferencaPct;
  std::string unidadeTotal;
  std::string unidadeVazao;
  // Why a figure is missing; UTF-8, empty when all are there.
  std::string mensagem;
};
TResultadoTeste CalculaTeste(const TEntradaTeste& entrada);

// Caption and value of each figure of a test, as the window and the report
// list them; a figure that is missing reads "—". UTF-8.
std::vector<std::pair<std::string, std::string>> LinhasResultadoTeste(const TResultadoTeste& r);

// A number with `casas` decimals and `ponto` as the decimal point: "1234,50".
// The file has the comma a Brazilian spreadsheet reads; the windows show "."
// as everywhere else in the tool.
std::string FormataDecimal(double valor, int casas, char ponto);

}  // namespace quorix
