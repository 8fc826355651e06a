#include "Mnemonicos.h"

namespace quorix {

namespace {

char Maiuscula(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

}  // namespace

std::vector<char> Mnemonicos(const std::vector<std::string>& legendas,
                             std::string_view reservadas) {
  std::string tomadas;
  for (const char c : reservadas) tomadas += Maiuscula(c);
  const auto livre = [&](char letra) {
    return letra != 0 && tomadas.find(letra) == std::string::npos;
  };
  std::vector<char> escolhidas;
  for (const std::string& legenda : legendas) {
    char escolhida = 0;
    // Initials first: a letter that starts a word is the one the eye finds.
    for (std::size_t i = 0; i < legenda.size() && !escolhida; ++i) {
      const bool inicial = i == 0 || legenda[i - 1] == ' ';
      if (inicial && livre(Maiuscula(legenda[i]))) escolhida = Maiuscula(legenda[i]);
    }
    for (std::size_t i = 0; i < legenda.size() && !escolhida; ++i) {
      if (livre(Maiuscula(legenda[i]))) escolhida = Maiuscula(legenda[i]);
    }
    if (escolhida) tomadas += escolhida;
    escolhidas.push_back(escolhida);
  }
  return escolhidas;
}

}  // namespace quorix
