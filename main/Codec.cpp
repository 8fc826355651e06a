#include "Codec.h"

#include <algorithm>

#include "Instrumento.h"
#include "Variavel.h"

namespace quorix {

namespace {

constexpr std::uint8_t kFatorKFreq = 27;
constexpr std::uint8_t kFatorK420 = 28;

bool EhFatorK(std::uint8_t codigo) { return codigo == kFatorKFreq || codigo == kFatorK420; }

// Inserts `texto` before the character at `posicao` (0-based); a position
// beyond the end appends, as the run-time library's Insert does.
void Insere(std::string& alvo, std::size_t posicao, const std::string& texto) {
  alvo.insert(std::min(posicao, alvo.size()), texto);
}

}  // namespace

std::string QuadroBotao(std::uint8_t codigo, const std::optional<std::string>& texto) {
  std::string valor = texto && !texto->empty() ? *texto : "123";
  // K factors are typed with a decimal point and travel as the integer
  // without it: "1.000" goes out as 1000.
  if (EhFatorK(codigo)) {
    if (const std::size_t ponto = valor.find('.'); ponto != std::string::npos)
      valor.erase(ponto, 1);
  }
  if (codigo == instrumento::kZeroTotaliser) valor = "1";
  // The value bytes follow the same rule as the queued frames of a download.
  return QuadroParametro(codigo, valor);
}

std::string FormataVersao(std::uint16_t valor) {
  std::string texto = std::to_string(valor);
  Insere(texto, 2, ".");
  Insere(texto, 1, ".");
  return texto;
}

std::string FormataFatorK(std::uint16_t valor) {
  std::string texto = std::to_string(valor);
  if (texto.size() < 3) texto.insert(0, 3 - texto.size(), '0');
  texto.insert(texto.size() - 3, ".");
  return texto;
}

std::string LimpaTexto(std::uint8_t codigo, std::string texto) {
  // The unit "C" goes out as the display's degree sign 0xDF and "C"; when the
  // instrument pads it behind a blank, the sign and the blank are dropped.
  if (codigo == instrumento::kQuantityUnit && texto.size() >= 2 &&
      static_cast<unsigned char>(texto[1]) == instrumento::kDegreeSign) {
    texto.erase(0, 2);
  }
  std::erase(texto, '\0');
  std::erase(texto, ' ');
  return texto;
}

std::vector<TRegistro> DecodificaResposta(std::string& resposta) {
  std::vector<TRegistro> registros;
  std::size_t pos = 0;
  while (resposta.size() - pos > 3) {
    TRegistro registro;
    registro.codigo = static_cast<std::uint8_t>(resposta[pos + 1]);
    pos += 2;
    if (instrumento::IsTextCode(registro.codigo)) {
      const std::size_t tamanho =
          std::min(instrumento::TextLength(registro.codigo), resposta.size() - pos);
      registro.ehTexto = true;
      registro.exibicao = LimpaTexto(registro.codigo, resposta.substr(pos, tamanho));
      pos += tamanho;
    } else {
      registro.valor = static_cast<std::uint16_t>(static_cast<unsigned char>(resposta[pos]) * 256 +
                                                  static_cast<unsigned char>(resposta[pos + 1]));
      pos += 2;
      if (registro.codigo == instrumento::kFirmwareVersion) {
        registro.exibicao = FormataVersao(registro.valor);
      } else if (EhFatorK(registro.codigo)) {
        registro.exibicao = FormataFatorK(registro.valor);
      } else {
        registro.exibicao = std::to_string(registro.valor);
      }
    }
    registros.push_back(std::move(registro));
  }
  resposta.erase(0, pos);
  return registros;
}

}  // namespace quorix
