// The private parameter protocol: the frame a parameter button sends, and the
// records of the instrument's reply decoded into what the windows show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorix {

// The frame of a parameter button: 0x00, code, value high, value low, built
// from the text of the edit with the button's code (std::nullopt when there
// is no such edit). A missing or empty text sends 123; the K factors (27, 28)
// lose their first "."; zeroing the totaliser (20) always sends 1. A text
// that is not a whole number leaves the two-byte frame 0x00, code.
std::string QuadroBotao(std::uint8_t codigo, const std::optional<std::string>& texto);

// One record of a reply.
struct TRegistro {
  std::uint8_t codigo = 0;
  // Codes 37..39 carry a text; every other code a 16-bit value.
  bool ehTexto = false;
  std::uint16_t valor = 0;
  // What the destination shows: the cleaned text of a text record; for a
  // numeric record its decimal text, the firmware version with points
  // (code 32) or the K factor with three decimals (27, 28).
  std::string exibicao;
  friend bool operator==(const TRegistro&, const TRegistro&) = default;
};

// Consumes `resposta` record by record while it holds more than three bytes,
// strictly in sequence (the protocol has no way to resynchronise). The three
// bytes or fewer that cannot form a record stay in `resposta`; a text record
// cut short by the end of the reply takes what is there.
std::vector<TRegistro> DecodificaResposta(std::string& resposta);

// The display forms, exposed for the decoder's tests and callers alike.
std::string FormataVersao(std::uint16_t valor);  // 123 -> "1.2.3"
std::string FormataFatorK(std::uint16_t valor);  // 500 -> ".500"
std::string LimpaTexto(std::uint8_t codigo, std::string texto);

}  // namespace quorix
