#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ByteString.h"
#include "Variavel.h"

namespace {

using quorix::ProximoQuadroDownload;
using quorix::TEditValor;
using quorix::TFilaDownload;

// The main window's edits in creation order with their default texts: the
// value edits (code 28 before 27), the echo fields (Tag + 100) and the edits
// that belong to no row (Tag 0).
std::vector<TEditValor> EditsPadrao() {
  return {{0, "0"},       {10, "1"},      {11, "7"},    {12, "2"}, {13, "5"},     {14, "5"},
          {15, "1"},      {16, "150"},    {17, "50"},   {18, "1"}, {21, "1"},     {22, "1"},
          {23, "4"},      {24, "0"},      {25, "0"},    {26, "0"}, {28, "1.000"}, {27, "1.000"},
          {29, "1"},      {30, "1"},      {31, "1"},    {33, "1"}, {110, "3"},    {111, "9"},
          {128, "1.000"}, {127, "1.000"}, {0, "0.0.0"}, {99, "5"}, {9, "5"}};
}

std::vector<std::string> EnviaTudo(const TFilaDownload& fila, int& cursor) {
  std::vector<std::string> quadros;
  while (const std::optional<std::string> quadro = ProximoQuadroDownload(fila, cursor)) {
    quadros.push_back(*quadro);
  }
  return quadros;
}

TEST(Download, SendsTheCatalogueInCreationOrderThenTheNames) {
  TFilaDownload fila;
  int cursor = 17;
  quorix::PreencheFilaDownload(fila, cursor, EditsPadrao(),
                               quorix::TNomesGrandeza{"Temperatura", "Temp", "C"});
  EXPECT_EQ(cursor, 1);

  const std::vector<std::string> esperados = {
      Bytes({0, 10, 0, 1}), Bytes({0, 11, 0, 7}), Bytes({0, 12, 0, 2}), Bytes({0, 13, 0, 5}),
      Bytes({0, 14, 0, 5}), Bytes({0, 15, 0, 1}), Bytes({0, 16, 0, 150}), Bytes({0, 17, 0, 50}),
      Bytes({0, 18, 0, 1}), Bytes({0, 21, 0, 1}), Bytes({0, 22, 0, 1}), Bytes({0, 23, 0, 4}),
      Bytes({0, 24, 0, 0}), Bytes({0, 25, 0, 0}), Bytes({0, 26, 0, 0}), Bytes({0, 28, 0x03, 0xE8}),
      Bytes({0, 27, 0x03, 0xE8}), Bytes({0, 29, 0, 1}), Bytes({0, 30, 0, 1}), Bytes({0, 31, 0, 1}),
      Bytes({0, 33, 0, 1}),
      // The names go out exactly as the names window's buttons send them.
      Bytes({0, 37}) + "Temperatura     ", Bytes({0, 38}) + "Temp",
      Bytes({0, 39, 0xDF, 'C', ' ', ' '})};
  EXPECT_EQ(EnviaTudo(fila, cursor), esperados);
  EXPECT_EQ(cursor, 25);
  // The end stays the end: the timer finds nothing more on later firings.
  EXPECT_EQ(ProximoQuadroDownload(fila, cursor), std::nullopt);
  EXPECT_EQ(cursor, 25);
}

TEST(Download, LeavesTheNamesOutWhenNoneAreGiven) {
  TFilaDownload fila;
  fila[22].Codigo = 37;  // left from a download that sent the names
  int cursor = 1;
  quorix::PreencheFilaDownload(fila, cursor, EditsPadrao(), std::nullopt);
  const auto quadros = EnviaTudo(fila, cursor);
  ASSERT_EQ(quadros.size(), 21u);
  EXPECT_EQ(quadros.back(), Bytes({0, 33, 0, 1}));
  EXPECT_EQ(fila[22].Codigo, 0);
}

TEST(Download, ReadsEachEditAsAnIntegerWithoutItsFirstPoint) {
  struct Caso {
    const char* texto;
    const char* fila;
    std::string quadro;
  };
  const Caso casos[] = {
      {"7.5", "75", Bytes({0, 11, 0, 75})},
      {"", "0", Bytes({0, 11, 0, 0})},
      {"abc", "0", Bytes({0, 11, 0, 0})},
      {"1.000", "1000", Bytes({0, 11, 0x03, 0xE8})},
      {"1.2.3", "0", Bytes({0, 11, 0, 0})},
      {"64.000", "64000", Bytes({0, 11, 0xFA, 0x00})},
      {" $1F", "31", Bytes({0, 11, 0, 31})},
      {"-5", "-5", Bytes({0, 11, 0, 0xFB})},
      {"70000", "70000", Bytes({0, 11, 0x11, 0x70})},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    TFilaDownload fila;
    int cursor = 1;
    quorix::PreencheFilaDownload(fila, cursor, {{11, caso.texto}}, std::nullopt);
    EXPECT_EQ(fila[1].Texto(), caso.fila);
    EXPECT_EQ(fila[1].Codigo, 11);
    EXPECT_EQ(ProximoQuadroDownload(fila, cursor), caso.quadro);
  }
}

TEST(Download, SendsQueuedTextsAsParameterFrames) {
  struct Caso {
    const char* texto;
    std::string quadro;
  };
  // What the table download queues: an empty cell goes out as 123, a text
  // that is no integer as the bare code.
  const Caso casos[] = {
      {"1500", Bytes({0, 45, 0x05, 0xDC})},
      {"", Bytes({0, 45, 0, 123})},
      {"abc", Bytes({0, 45})},
      {"1.5", Bytes({0, 45})},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    TFilaDownload fila;
    fila[1].SetTexto(caso.texto);
    fila[1].Codigo = 45;
    int cursor = 1;
    EXPECT_EQ(EnviaTudo(fila, cursor), std::vector<std::string>{caso.quadro});
    EXPECT_EQ(cursor, 2);
  }
}

TEST(Download, SendsAtMostThirtyFourEntries) {
  TFilaDownload fila;
  for (int numero = 1; numero <= TFilaDownload::kEntradas; ++numero) {
    fila[numero].SetTexto(std::to_string(numero));
    fila[numero].Codigo = 39 + numero;
  }
  int cursor = 1;
  const auto quadros = EnviaTudo(fila, cursor);
  ASSERT_EQ(quadros.size(), 34u);
  EXPECT_EQ(quadros.back(), Bytes({0, 73, 0, 34}));
  EXPECT_EQ(cursor, quorix::kCursorFimDownload);
}

TEST(Download, RefillingRestartsFromTheFirstEntryAndEndsTheOldQueue) {
  // A longer table download is running when the main download is refilled.
  TFilaDownload fila;
  for (int numero = 1; numero <= 32; ++numero) {
    fila[numero].SetTexto("7");
    fila[numero].Codigo = 39 + numero;
  }
  int cursor = 1;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ProximoQuadroDownload(fila, cursor));

  quorix::PreencheFilaDownload(fila, cursor, EditsPadrao(),
                               quorix::TNomesGrandeza{"Temperatura", "Temp", "C"});
  EXPECT_EQ(cursor, 1);
  const auto quadros = EnviaTudo(fila, cursor);
  ASSERT_EQ(quadros.size(), 24u);
  EXPECT_EQ(quadros.front(), Bytes({0, 10, 0, 1}));
  // Entries past the new ones keep their text but lost their code.
  EXPECT_EQ(fila[25].Codigo, 0);
  EXPECT_EQ(fila[25].Texto(), "7");
}

TEST(Download, SendsTheTableColumnByColumnFrequencyBeforeFlow) {
  std::vector<std::pair<std::string, std::string>> pontos;
  for (int coluna = 1; coluna <= 16; ++coluna) {
    pontos.emplace_back(std::to_string(coluna), std::to_string(100 + coluna));
  }
  pontos[2].second = "1500";
  pontos[4].first = "";
  pontos[5].second = std::string(39, ' ') + "12345";
  // Left over from a longer queue: the table must end it after its 32 cells.
  TFilaDownload fila;
  for (int numero = 1; numero <= TFilaDownload::kEntradas; ++numero) fila[numero].Codigo = 99;
  int cursor = 9;

  quorix::PreencheFilaTabela(fila, cursor, pontos);
  EXPECT_EQ(cursor, 1);
  for (int numero = 33; numero <= TFilaDownload::kEntradas; ++numero) {
    EXPECT_EQ(fila[numero].Codigo, 0) << numero;
  }
  EXPECT_EQ(fila[12].Texto(), std::string(39, ' ') + "1");

  const auto quadros = EnviaTudo(fila, cursor);
  ASSERT_EQ(quadros.size(), 32u);
  for (std::size_t i = 0; i < quadros.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(quadros[i].at(1)), 40 + i) << i;
  }
  EXPECT_EQ(quadros[0], Bytes({0, 40, 0, 1}));
  EXPECT_EQ(quadros[1], Bytes({0, 41, 0, 101}));
  EXPECT_EQ(quadros[5], Bytes({0, 45, 0x05, 0xDC}));  // column 3, flow 1500
  EXPECT_EQ(quadros[8], Bytes({0, 48, 0, 123}));      // an empty cell
  EXPECT_EQ(quadros[11], Bytes({0, 51, 0, 1}));       // cut to its first 40 characters
  EXPECT_EQ(quadros[31], Bytes({0, 71, 0, 116}));
}

TEST(DownloadQueue, ClearsCodesKeepsTextsAndCutsLongTexts) {
  TFilaDownload fila;
  for (int numero = 1; numero <= TFilaDownload::kEntradas; ++numero) {
    fila[numero].SetTexto(std::string(50, static_cast<char>('A' + numero % 26)));
    fila[numero].Codigo = numero;
  }
  EXPECT_EQ(fila[1].Texto(), std::string(40, 'B'));

  quorix::ZeraFilaDownLoad(fila);
  for (int numero = 1; numero <= TFilaDownload::kEntradas; ++numero) {
    EXPECT_EQ(fila[numero].Codigo, 0) << numero;
    EXPECT_EQ(fila[numero].Texto().size(), 40u) << numero;
  }
  EXPECT_THROW(fila[0], std::out_of_range);
  EXPECT_THROW(fila[41], std::out_of_range);
}

TEST(Download, TheTableIsRefusedAtItsFirstCellThatIsNoSixteenBitNumber) {
  struct Caso {
    std::size_t coluna;
    bool vazao;
    std::string texto;
    std::string motivo;  // empty: the table may go
  };
  const Caso casos[] = {
      {16, true, "65535", ""},
      {1, false, "0", ""},
      {3, false, " $FF", ""},
      {7, true, "70000", "Célula 7, vazão: \"70000\" não é um número de 0 a 65535."},
      {2, false, "-1", "Célula 2, frequência: \"-1\" não é um número de 0 a 65535."},
      {4, true, "1234567", "Célula 4, vazão: \"1234567\" não é um número de 0 a 65535."},
      {5, false, "", "Célula 5, frequência: \"\" não é um número de 0 a 65535."},
      {9, true, "1.5", "Célula 9, vazão: \"1.5\" não é um número de 0 a 65535."},
      {12, true, std::string(39, ' ') + "12",
       "Célula 12, vazão: \"" + std::string(39, ' ') + "12\" não é um número de 0 a 65535."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    std::vector<std::pair<std::string, std::string>> pontos(16, {"10", "20"});
    auto& celula = caso.vazao ? pontos[caso.coluna - 1].second : pontos[caso.coluna - 1].first;
    celula = caso.texto;
    EXPECT_EQ(quorix::CelulaForaDaFaixa(pontos), caso.motivo);
  }
  // The first in column order is named, frequency before flow.
  std::vector<std::pair<std::string, std::string>> pontos(16, {"10", "20"});
  pontos[5] = {"x", "y"};
  pontos[9].first = "99999";
  EXPECT_EQ(quorix::CelulaForaDaFaixa(pontos),
            "Célula 6, frequência: \"x\" não é um número de 0 a 65535.");
}

}  // namespace
