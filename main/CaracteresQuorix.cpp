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

std::string Latin1ParaUtf8(const std::string& bytes) {
  std::string texto;
  texto.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      texto += c;
    } else {
      texto += static_cast<char>(0xC0 | (b >> 6));
      texto += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return texto;
}

std::string InstrumentoParaUtf8(const std::string& bytes) {
  return Latin1ParaUtf8(TextoParaTela(bytes));
}

}  // namespace quorix
