#include "Mnemonicos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Mnemonicos, InitialsFirstThenAnyFreeLetterSkippingReservedAndTaken) {
  const std::vector<std::string> legendas = {
      "UpLoad", "Unidades", "Apaga Eco", "Abre", "Tabela", "Érro", "Ação", "A", "123",
  };
  // A, I, F, J are the menus'.
  const std::vector<char> esperadas = {
      'U',  // its initial
      'N',  // U is taken: its first free letter
      'E',  // A is reserved: the next word's initial
      'B',  // A reserved: first free letter
      'T',  //
      'R',  // É is no ASCII letter
      'O',  // A reserved, ç and ã passed over
      0,    // nothing left
      0,    // no letter at all
  };
  EXPECT_EQ(quorix::Mnemonicos(legendas, "aifj"), esperadas);
}

}  // namespace
