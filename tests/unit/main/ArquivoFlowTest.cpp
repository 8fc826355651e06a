#include <gtest/gtest.h>

#include <string>

#include "ArquivoFlow.h"

namespace {

using quorix::FormataArquivoFlow;
using quorix::LeArquivoFlow;
using quorix::LinhaDoEco;
using quorix::TArquivoFlow;
using quorix::TextoDoK;

TEST(LinhaDoEco, StoresWhatReadsAsADecimalWholeNumberAndZeroForTheRest) {
  struct Caso {
    std::string eco;
    std::string linha;
  };
  const Caso casos[] = {
      {"1.000", "1000"},  // a K echo
      {".500", "500"},
      {"150", "150"},
      {"", "0"},  // never read
      {" 7", "7"},
      {"-3", "-3"},
      {"+7", "7"},
      {"007", "7"},
      {"7 ", "0"},  // trailing blank
      {"abc", "0"},
      {"1.2.3", "0"},  // only the first point goes
      {"$1F", "0"},    // no hexadecimal in a file line
      {"0x10", "0"},
      {"-", "0"},
      {"   ", "0"},
      {"2147483647", "2147483647"},
      {"2147483648", "0"},  // past 32 bits
      {"-2147483648", "-2147483648"},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(LinhaDoEco(caso.eco), caso.linha) << '"' << caso.eco << '"';
  }
}

TEST(TextoDoK, PutsThePointBeforeTheLastThreeDigits) {
  struct Caso {
    std::string linha;
    std::string texto;
  };
  const Caso casos[] = {
      {"1000", "1.000"},   {"500", ".500"}, {"5", ".005"},   {"", ".000"},
      {"12345", "12.345"}, {"50", ".050"},  {"abc", ".abc"},  // nothing validated
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(TextoDoK(caso.linha), caso.texto) << '"' << caso.linha << '"';
  }
}

// A configuration whose every line is told apart from the others.
TArquivoFlow Exemplo() {
  TArquivoFlow arquivo;
  for (int i = 0; i < quorix::kParametrosArquivo; ++i) arquivo.parametros[i] = std::to_string(i);
  arquivo.parametros[15] = "1.000";  // the 4..20 mA K echo
  arquivo.parametros[16] = ".500";   // the frequency K echo
  for (int i = 0; i < quorix::kPontosArquivo; ++i) {
    arquivo.tabela[i] = {"f " + std::to_string(i + 1), "v" + std::to_string(i + 1) + " x"};
  }
  arquivo.grandeza = "Nivel do canal";
  arquivo.grandezaAbrev = " Niv";
  arquivo.unidade =
      "\xB0"
      "C";  // degree sign in the system's code page
  return arquivo;
}

TEST(ArquivoFlow, WritesFiftyEightLinesInTheirPlaces) {
  const std::string texto = FormataArquivoFlow(Exemplo());
  std::string esperado;
  for (int i = 0; i < 15; ++i) esperado += std::to_string(i) + "\r\n";
  esperado += "1000\r\n500\r\n";
  for (int i = 17; i < 21; ++i) esperado += std::to_string(i) + "\r\n";
  for (int i = 1; i <= 16; ++i) {
    esperado += "f " + std::to_string(i) + "\r\nv" + std::to_string(i) + " x\r\n";
  }
  esperado +=
      "Nivel do canal\r\n Niv\r\n\xB0"
      "C\r\n\xB0"
      "C\r\n\xB0"
      "C\r\n";
  EXPECT_EQ(texto, esperado);
}

TEST(ArquivoFlow, NothingReadFromTheInstrumentSavesZerosAndEmptyNames) {
  TArquivoFlow arquivo;
  for (auto& ponto : arquivo.tabela) ponto = {"0", "0"};  // a fresh grid
  std::string esperado;
  for (int i = 0; i < 53; ++i) esperado += "0\r\n";
  esperado += "\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(FormataArquivoFlow(arquivo), esperado);
}

TEST(ArquivoFlow, ReadsBackIntoTheEditsWithTheKFactorsInFixedPoint) {
  const auto lido = LeArquivoFlow(FormataArquivoFlow(Exemplo()));
  ASSERT_TRUE(lido.has_value());
  // The K echoes 1.000 and .500 come back as the K edits show them.
  const TArquivoFlow esperado = Exemplo();
  EXPECT_EQ(lido->parametros, esperado.parametros);
  EXPECT_EQ(lido->tabela, esperado.tabela);
  EXPECT_EQ(lido->grandeza, esperado.grandeza);
  EXPECT_EQ(lido->grandezaAbrev, esperado.grandezaAbrev);
  EXPECT_EQ(lido->unidade, esperado.unidade);
}

TEST(ArquivoFlow, OnlyLinesSixteenAndSeventeenAreKFactors) {
  std::string texto;
  for (int i = 1; i <= 21; ++i) texto += "5\r\n";
  const auto lido = LeArquivoFlow(texto);
  ASSERT_TRUE(lido.has_value());
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(lido->parametros[i], (i == 15 || i == 16) ? ".005" : "5") << "line " << i + 1;
  }
}

TEST(ArquivoFlow, AShortFileReadsItsMissingLinesAsEmpty) {
  struct Caso {
    const char* nome;
    std::string texto;
  };
  const Caso casos[] = {
      {"empty", ""},
      {"one line without its end", "2"},
      {"three lines", "2\r\n3\r\n4\r\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto lido = LeArquivoFlow(caso.texto);
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(lido->parametros[0], caso.texto.empty() ? "" : "2");
    EXPECT_EQ(lido->parametros[15], ".000");
    EXPECT_EQ(lido->parametros[16], ".000");
    EXPECT_EQ(lido->parametros[20], "");
    EXPECT_EQ(lido->tabela[15][1], "");
    EXPECT_EQ(lido->unidade, "");
  }
}

TEST(ArquivoFlow, LineEndsOfEveryKindAndLinesPastTheLastAreNotRead) {
  std::string texto = "1\r2\n3\r\n\r\n";  // CR, LF, CR LF, then an empty line
  for (int i = 5; i <= 53; ++i) texto += "x\r\n";
  texto += "nome\r\nab\r\nm3\r\nlixo\r\nlixo\r\nalem\r\n";
  const auto lido = LeArquivoFlow(texto);
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(lido->parametros[0], "1");
  EXPECT_EQ(lido->parametros[1], "2");
  EXPECT_EQ(lido->parametros[2], "3");
  EXPECT_EQ(lido->parametros[3], "");
  EXPECT_EQ(lido->grandeza, "nome");
  EXPECT_EQ(lido->grandezaAbrev, "ab");
  EXPECT_EQ(lido->unidade, "m3");  // lines 57 and 58 are passed over
}

TEST(ArquivoFlow, TheHeadOfALargerFileMustHoldAllItsLines) {
  const std::string inteiro = FormataArquivoFlow(Exemplo());
  EXPECT_TRUE(LeArquivoFlow(inteiro + "e mais um monte de bytes", true).has_value());
  EXPECT_FALSE(LeArquivoFlow(inteiro.substr(0, inteiro.size() - 1), true).has_value());
  EXPECT_FALSE(LeArquivoFlow(std::string(1000, 'x'), true).has_value());
}

}  // namespace
