#include "CaracteresQuorix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorix::TextoParaInstrumento;
using quorix::TextoParaTela;

TEST(CaracteresQuorix, TheDisplaysDegreeSignIsShownAsOneAndATypedOneGoesOutAsIt) {
  struct Caso {
    std::string instrumento;
    std::string tela;  // Latin-1
  };
  const Caso casos[] = {
      {"\xDF"
       "C",
       "\xB0"
       "C"},
      {"Temp", "Temp"},
      {"m\xB3/h", "m\xB3/h"},
      {"\xE7\xE3o", "\xE7\xE3o"},
      {"\xB0", "\xDF"},
      {std::string("\0\xDF", 2), std::string("\0\xB0", 2)},
      {"", ""},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(TextoParaTela(caso.instrumento), caso.tela) << caso.instrumento;
    EXPECT_EQ(TextoParaInstrumento(caso.tela), caso.instrumento) << caso.instrumento;
  }
}

TEST(CaracteresQuorix, EveryByteHasACharacterOfItsOwnAndReadsBackAsItself) {
  std::string todos;
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  const std::string tela = TextoParaTela(todos);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(tela.find(tela[static_cast<std::size_t>(b)]), static_cast<std::size_t>(b)) << b;
  }
  EXPECT_EQ(TextoParaInstrumento(tela), todos);
}

}  // namespace
