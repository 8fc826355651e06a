#include <gtest/gtest.h>

#include "Validacao.h"

namespace {

struct Caso {
  const char* texto;
  const char* hint;
  bool parshall;
  bool valido;
};

TEST(EntradaValida, ComparesTruncatedMaximumAndExactMinimum) {
  const Caso casos[] = {
      // The maximum sees the truncated number, the minimum the number itself.
      {"64.5", "0;64", false, true},
      {"65", "0;64", false, false},
      {"0.5", "1;10", false, false},
      {"1", "1;10", false, true},
      {"10.9", "1;10", false, true},
      {"-0.5", "0;6", false, false},
      {"0", "0;6", false, true},
      {"150", "1;32000", false, true},
      {"32001", "1;32000", false, false},
      // Decimal text: exponent, sign, leading blanks; "." whatever the locale.
      {"1e2", "0;999", false, true},
      {"1e2", "0;64", false, false},
      {"  5", "1;10", false, true},
      {"+5", "1;10", false, true},
      {"1.000", "0;64", false, true},
      {"5 ", "1;10", false, false},
      {"1,5", "0;64", false, false},
      {"", "1;10", false, false},
      {"abc", "1;10", false, false},
      {"1e999", "0;999", false, false},
      // A hint that does not give two whole numbers rejects every entry.
      {"5", "", false, false},
      {"5", "1", false, false},
      {"5", "1;", false, false},
      {"5", ";10", false, false},
      {"5", "a;10", false, false},
      {"5", "1;10;20", false, false},
      {"5", " 1; 10", false, true},
      {"5", "$1;$A", false, true},
      // The Parshall width must be a nominal width as well as in range.
      {"8", "7;240", true, false},
      {"7", "7;240", true, true},
      {"240", "7;240", true, true},
      {"22.9", "7;240", true, true},
      {"8", "7;240", false, true},
      {"300", "7;300", true, false},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(quorix::EntradaValida(caso.texto, caso.hint, caso.parshall), caso.valido)
        << '"' << caso.texto << "\" with \"" << caso.hint << '"'
        << (caso.parshall ? " (Parshall)" : "");
  }
}

}  // namespace
