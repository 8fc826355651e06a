// The live panel's number rules: the scale a full scale gives, where the
// decimal point of the instantaneous value goes, the panel's captions, the
// totaliser's digits, and whether a checked Modbus reply answers the request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quorix {

// The scale of one transducer: the multiplier the instrument applies to the
// instantaneous value it reports (1000, 100, 10 or 1; -1 while the full
// scale echo holds no number) and the decimal shift that goes with it (2, 1,
// 0, or -1 for no point).
struct TEscala {
  std::int32_t multiplicador;
  std::int32_t ponto;
  bool operator==(const TEscala&) const = default;
};

// The scale from the text of a full-scale echo. The frequency reading counts
// a full scale from above 1, 10, 100 and 1000; the 4..20 mA reading from 1,
// 10, 100 and 1000 themselves, so at those bounds the frequency side has one
// decimal more. An echo that is no number sets the multiplier to -1 and keeps
// the shift; a number below the first bound keeps both.
TEscala EscalaFrequencia(const std::string& fundoEscala, TEscala anterior);
TEscala Escala4a20(const std::string& fundoEscala, TEscala anterior);

// "Valor inst." can be read only while the selected transducer has a scale.
bool LeituraInstantaneaLiberada(bool selecao4a20, TEscala frequencia, TEscala corrente);

// The totaliser unit for the text of its echo; nothing when the echo holds
// no number, so the caption stays as it was.
std::optional<std::string> UnidadeTotalizador(const std::string& eco);

// The instantaneous value as shown. The instrument reports the value times
// the scale multiplier, so the scale's shift places the point (shift + 1
// decimals); the decimals of the point echo (1 to 3) apply only when the
// scale has no point, so the text never gets two points. A value with no
// more digits than its decimals gets a leading zero (0.5, 0.0): a number that
// starts with a point is easily misread.
std::string ValorInstantaneo(std::uint32_t valor, const std::string& ecoPontoDecimal,
                             std::int32_t ponto);

// Captions of the instantaneous value and of the totaliser. The echoes are
// compared as text with "1"; `unidade` is the unit echo of the names window.
struct TLegendas {
  std::string valorInst;
  std::string valorTot;
  bool operator==(const TLegendas&) const = default;
};
TLegendas LegendasPainel(bool selecao4a20, const std::string& ecoUniVazao,
                         const std::string& ecoTipoLeitura, const std::string& unidade);
// The unit of the instantaneous value, as its caption begins: the flow unit
// of code 15 for the frequency transducer, the names window's unit for the
// 4..20 mA one.
std::string UnidadeInstantaneo(bool selecao4a20, const std::string& ecoUniVazao,
                               const std::string& unidade);

// What the type-of-reading echo does to the transducer selector: types 2 and
// above measure only through 4..20 mA.
enum class TSeletor { kInalterado, kLivre, kSo4a20 };
TSeletor SeletorTransdutor(const std::string& ecoTipoLeitura);

// The totaliser for its eight digit panels. `texto` is the number with zeros
// in front up to eight characters; digitos[k - 1] is the k-th digit from the
// right, the one panel PTotk shows. A total of nine or more digits does not
// fit the panels (`cabe` false): the panels hold its last eight digits and
// the whole number has to be shown as text.
struct TTotalizador {
  std::string texto;
  std::array<char, 8> digitos;
  bool cabe;
};
TTotalizador DigitosTotalizador(std::uint32_t valor);

// Whether a reply whose CRC checked answers the read request, and if not,
// what came back instead.
enum class TResposta {
  kValor,         // the registers asked for
  kExcecao,       // an exception reply; `recebido` is its code
  kIncompleta,    // fewer data bytes (`recebido`) than announced (`esperado`)
  kRegistros,     // another number of registers (`recebido`) than asked
  kOutraEstacao,  // from station `recebido`, not the one addressed
  kOutraFuncao,   // with function `recebido`, not the one asked
};
struct TAnaliseResposta {
  TResposta tipo;
  unsigned recebido = 0;
  unsigned esperado = 0;
  bool operator==(const TAnaliseResposta&) const = default;
};
// `pedido` is the request as built, `resposta` the whole reply, CRC included.
// A function 4 reply is read like one of function 3.
TAnaliseResposta AnalisaResposta(const std::string& pedido, const std::string& resposta);

// What the technician is told when a reply holds no value; empty for a
// value. UTF-8.
std::string MensagemResposta(const TAnaliseResposta& analise);

}  // namespace quorix
