#include "Conferencia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorix::TEnviado;
using quorix::TValorEco;

TEST(Conferencia, ValuesCompareAsTheInstrumentReadsThem) {
  struct Caso {
    int codigo;
    const char* valor;
    const char* eco;
    bool mesmo;
  };
  const Caso casos[] = {
      {13, "007", "7", true},
      {13, " 7", "7", true},
      {13, "5", "8", false},
      {16, "$96", "150", true},  // hexadecimal, as the integer rules read it
      {27, "1.000", "1.000", true},
      {27, "1000", "1.000", true},
      {27, "1.5", ".015", true},  // only the point goes: 15
      {27, "1.500", ".015", false},
      {28, "64.000", "64.000", true},
      {11, "7.5", "75", true},  // the download drops the point of every row
      {12, "", "0", true},      // an empty edit and letters go out as 0
      {12, "abc", "0", true},
      {12, "abc", "1", false},
      {24, "65536", "0", true},  // the frame holds the low 16 bits
      {45, "1500", "1500", true},
      {45, "01500", "1500", true},
      {45, "", "123", true},  // an empty cell goes out as 123
      {45, "", "0", false},
      {45, "abc", "0", false},  // a cell that is no number has no value
      {37, "Temp Ext", "TempExt", true},
      {37, "Temperatura", "Temperatur", false},
      {38, "Temp", "temp", false},
      {39, "C", "C", true},
      {39, "C",
       "\xDF"
       "C",
       true},  // the degree sign the unit C goes out with, echoed or dropped
      {39, "c", "C", false},
      {39, "m 3", "m3", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.codigo) + " \"" + caso.valor + "\" vs \"" + caso.eco + "\"");
    EXPECT_EQ(quorix::MesmoValor(static_cast<std::uint8_t>(caso.codigo), caso.valor, caso.eco),
              caso.mesmo);
  }
}

TEST(Conferencia, TheValueToSendIsShownAsItsEchoWillShowIt) {
  struct Caso {
    int codigo;
    const char* valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {13, "007", "7"},  {27, "1.5", ".015"}, {27, "1000", "1.000"},
      {11, "7.5", "75"}, {12, "", "0"},       {24, "70000", "4464"},
      {45, "", "123"},   {45, "12a", "12a"},  {37, "A B", "AB"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.valor);
    EXPECT_EQ(quorix::ValorComoEco(static_cast<std::uint8_t>(caso.codigo), caso.valor),
              caso.esperado);
  }
}

TEST(Conferencia, NamesComeFromTheCatalogueTheNamesWindowAndTheGrid) {
  EXPECT_EQ(quorix::NomeDoCodigo(13), "Filtro para frequencia");
  EXPECT_EQ(quorix::NomeDoCodigo(27), "Ajuste de leitura freq. (K, formato: 2.3)");
  EXPECT_EQ(quorix::NomeDoCodigo(37), "Nome da grandeza");
  EXPECT_EQ(quorix::NomeDoCodigo(39), "Unidade de leitura");
  EXPECT_EQ(quorix::NomeDoCodigo(40), "Célula 1, frequência");
  EXPECT_EQ(quorix::NomeDoCodigo(45), "Célula 3, vazão");
  EXPECT_EQ(quorix::NomeDoCodigo(71), "Célula 16, vazão");
}

TEST(Conferencia, TheConfirmationListsWhatWouldChange) {
  const std::string pergunta = "Confirma?";
  // Not read at all.
  EXPECT_EQ(quorix::ConfirmacaoComDiferencas(pergunta, {{13, "5", ""}, {27, "1.000", ""}}),
            "Confirma?\r\n\r\nOs valores do instrumento não foram lidos (UpLoad).");
  // Read, and the same as the instrument reads them.
  EXPECT_EQ(quorix::ConfirmacaoComDiferencas(pergunta, {{13, "007", "7"}, {27, "1000", "1.000"}}),
            "Confirma?\r\n\r\nNenhum valor difere do instrumento.");
  // Only those that differ, the instrument's value first; a row not read
  // has nothing to differ from.
  const std::vector<TValorEco> itens = {{13, "5", "8"},
                                        {14, "5", "5"},
                                        {16, "150", ""},
                                        {27, "1.5", "1.000"},
                                        {39, "m 3",
                                         "\xDF"
                                         "C"},
                                        {45, "1500", "0"}};
  EXPECT_EQ(quorix::ListaDiferencas(itens),
            (std::vector<std::string>{"Filtro para frequencia: 8 → 5",
                                      "Ajuste de leitura freq. (K, formato: 2.3): 1.000 → .015",
                                      "Unidade de leitura: °C → m3", "Célula 3, vazão: 0 → 1500"}));
  EXPECT_TRUE(quorix::Difere(itens[0]));
  EXPECT_FALSE(quorix::Difere(itens[1]));
  EXPECT_FALSE(quorix::Difere(itens[2]));
  // An empty edit is sent as well, so it differs from an echo other than 0.
  EXPECT_TRUE(quorix::Difere({12, "", "2"}));
}

TEST(Conferencia, TheCheckCountsWhatCameBackAsSentAndNamesTheRest) {
  const std::vector<TEnviado> enviados = {{13, "5", "5"},
                                          {27, "1250", "1.250"},
                                          {16, "150", "149"},
                                          {17, "50", std::nullopt},
                                          {37, "Nivel", "Nivel"}};
  const quorix::TResultadoConferencia resultado = quorix::ConfereDownload(enviados);
  EXPECT_EQ(resultado.conferidos, 3);
  EXPECT_EQ(resultado.total, 5);
  EXPECT_EQ(quorix::TextoConferencia(resultado, "parâmetros"),
            "3 de 5 parâmetros conferidos.\r\n"
            "Diferem do enviado ou não voltaram:\r\n"
            "Fundo de escala para leitura frequencia: enviado 150, instrumento 149\r\n"
            "Fundo de escala para leitura 4..20 mA.: enviado 50, sem resposta");

  // The display's degree sign reads as one in the box.
  EXPECT_EQ(quorix::ConfereDownload({{39,
                                      "\xDF"
                                      "F",
                                      "\xDF"
                                      "C"}})
                .falhas,
            std::vector<std::string>{"Unidade de leitura: enviado °F, instrumento °C"});

  const auto tudo = quorix::ConfereDownload({{40, "0", "0"}, {41, "", "123"}});
  EXPECT_EQ(quorix::TextoConferencia(tudo, "valores da tabela"),
            "2 de 2 valores da tabela conferidos.");
}

TEST(Conferencia, AnInterruptedDownloadSaysHowFarItGot) {
  EXPECT_EQ(quorix::TextoInterrompido(6, 24, "pela perda da porta"),
            "O DownLoad foi interrompido pela perda da porta: 6 de 24 enviados.\r\n"
            "O Quorix ficou com parte dos valores: repita o DownLoad.");
}

}  // namespace
