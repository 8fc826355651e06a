#include "CaracteresQuorix.h"

#include <algorithm>
#include <utility>

#include "Instrumento.h"

namespace quorix {

namespace {

constexpr char kGrauNoInstrumento = static_cast<char>(instrumento::kDegreeSign);
constexpr char kGrauLatin1 = static_cast<char>(0xB0);

// The one pair of bytes the two character sets place the other way round.
std::string Troca(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(), [](char c) {
    if (c == kGrauNoInstrumento) return kGrauLatin1;
    if (c == kGrauLatin1) return kGrauNoInstrumento;
    return c;
  });
  return texto;
}

}  // namespace

std::string TextoParaTela(std::string bytes) { return Troca(std::move(bytes)); }

std::string TextoParaInstrumento(std::string naTela) { return Troca(std::move(naTela)); }

}  // namespace quorix
