// The names screen readers and UI automation clients know the controls of a
// parameter row by. The button is named by its caption; the edit and the
// echo beside it by the same caption and what they hold, so the three stay
// apart.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

inline std::string LegendaAcessivel(std::string_view legenda) {
  while (!legenda.empty() && legenda.back() == ' ') legenda.remove_suffix(1);
  return std::string(legenda);
}

// The edit holding the value the button sends.
inline std::string NomeDoValor(std::string_view legenda) {
  return LegendaAcessivel(legenda) + " (valor a enviar)";
}

// The read-only echo of what the instrument last reported.
inline std::string NomeDoEco(std::string_view legenda) {
  return LegendaAcessivel(legenda) + " (valor do instrumento)";
}

}  // namespace quorix
