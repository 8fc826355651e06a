#include "QuadroTexto.h"

#include <algorithm>

#include "Instrumento.h"

namespace quorix {

std::string QuadroTexto(std::uint8_t codigo, const std::string& texto) {
  const std::size_t largura = instrumento::TextLength(codigo);

  std::string preparado = texto;
  std::erase(preparado, ' ');
  // Only the upper-case C alone: "c", "CC" or a typed degree sign and C go
  // out as they are.
  if (preparado == "C")
    preparado.insert(preparado.begin(), static_cast<char>(instrumento::kDegreeSign));
  preparado.resize(std::max(preparado.size(), largura), ' ');

  std::string quadro{'\0', static_cast<char>(codigo)};
  quadro.append(preparado, 0, largura);
  return quadro;
}

}  // namespace quorix
