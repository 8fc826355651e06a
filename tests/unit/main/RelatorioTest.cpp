#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "CaracteresQuorix.h"
#include "Catalogo.h"
#include "Relatorio.h"

namespace {

using quorix::DataHoraIso;
using quorix::DescreveRelatorio;
using quorix::DiferemComoTexto;
using quorix::kCatalogo;
using quorix::TEstadoJanelas;

TEST(DataHoraIso, WritesTheLocalTimeWithItsOffset) {
  struct Caso {
    std::int64_t utc;
    int deslocamento;
    const char* texto;
  };
  const Caso casos[] = {
      {0, 0, "1970-01-01T00:00:00+00:00"},
      {1714570200, -3 * 3600, "2024-05-01T10:30:00-03:00"},  // 13:30 UTC
      {1714570200, 5 * 3600 + 1800, "2024-05-01T19:00:00+05:30"},
      {1714570200, -(3 * 3600 + 1800), "2024-05-01T10:00:00-03:30"},
      // The local date is not the UTC date: back across a leap day, and
      // forward into a new year.
      {1709254800, -3 * 3600, "2024-02-29T22:00:00-03:00"},  // 2024-03-01 01:00 UTC
      {1735687800, 3600, "2025-01-01T00:30:00+01:00"},       // 2024-12-31 23:30 UTC
      {1714570259, 0, "2024-05-01T13:30:59+00:00"},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(DataHoraIso(caso.utc, caso.deslocamento), caso.texto)
        << caso.utc << " " << caso.deslocamento;
  }
}

TEST(AcrescentaLeituras, KeepsTheLastReadingsOldestFirstAndTheTestOnlyWithAResult) {
  std::deque<quorix::TLeitura> leituras;
  for (int i = 0; i < 25; ++i) {
    quorix::TLeitura l;
    l.momento = {1714570200000 + i * 1000, -180};
    l.textoVazao = std::to_string(100 + i);
    l.unidadeVazao = "l/s";
    l.total = static_cast<std::uint32_t>(i);
    l.unidadeTotal = "m3";
    l.resultadoVazao = l.resultadoTotal = "ok";
    leituras.push_back(l);
  }
  leituras.back().textoVazao.clear();
  leituras.back().total.reset();
  leituras.back().resultadoVazao = leituras.back().resultadoTotal = "timeout";

  quorix::TDescricaoRelatorio d;
  quorix::AcrescentaLeituras(d, leituras, {}, quorix::TResultadoTeste{});
  ASSERT_EQ(d.ultimasLeituras.size(), quorix::kLeiturasNoRelatorio);
  EXPECT_EQ(d.ultimasLeituras.front().dataHora, "2024-05-01T10:30:05-03:00");
  EXPECT_EQ(d.ultimasLeituras.front().vazao, "105");
  EXPECT_EQ(d.ultimasLeituras.front().total, "5");
  EXPECT_EQ(d.ultimasLeituras.back().vazao, quorix::kSemValor);
  EXPECT_EQ(d.ultimasLeituras.back().total, quorix::kSemValor);
  EXPECT_EQ(d.ultimasLeituras.back().resultado, "timeout");
  // A test without a result and a run that asked nothing print nothing.
  EXPECT_FALSE(d.testeTotalizador);
  EXPECT_TRUE(d.estatisticas.empty());

  quorix::TEstatisticasLinha estatisticas;
  estatisticas.ContaPedido();
  quorix::TResultadoTeste teste;
  teste.temResultado = true;
  teste.duracaoS = 10;
  quorix::TDescricaoRelatorio comTeste;
  quorix::AcrescentaLeituras(comTeste, {}, estatisticas, teste);
  ASSERT_TRUE(comTeste.testeTotalizador);
  EXPECT_EQ(*comTeste.testeTotalizador, quorix::LinhasResultadoTeste(teste));
  EXPECT_EQ(comTeste.estatisticas, quorix::LinhasEstatisticas(estatisticas));
}

TEST(NomeArquivoRelatorio, NamesTheFileByDateAndMinuteWithoutColons) {
  EXPECT_EQ(quorix::NomeArquivoRelatorio("2024-05-01T10:30:59-03:00"),
            "Relatorio_2024-05-01_1030.pdf");
  EXPECT_EQ(quorix::NomeArquivoRelatorio("2024-05-01"), "Relatorio.pdf");
}

TEST(DiferemComoTexto, MarksOnlyAValueReadThatIsNotTheEditsText) {
  struct Caso {
    const char* instrumento;
    const char* edit;
    bool difere;
  };
  const Caso casos[] = {
      {"150", "150", false}, {"150", "151", true},
      {"", "151", false},  // never read: nothing to compare with
      {"150", "", true},     {" 150", "150", true},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(DiferemComoTexto(16, caso.instrumento, caso.edit), caso.difere)
        << '"' << caso.instrumento << "\" \"" << caso.edit << '"';
  }
}

TEST(Latin1ParaUtf8, KeepsAsciiAndWidensTheUpperHalf) {
  EXPECT_EQ(quorix::Latin1ParaUtf8("m3/h"), "m3/h");
  EXPECT_EQ(quorix::Latin1ParaUtf8("Vaz\xE3o \xB0"
                                   "C \xFF"),
            "Vazão °C ÿ");
}

class DescreveRelatorioTest : public ::testing::Test {
 protected:
  DescreveRelatorioTest() {
    estado.instanteUtc = 1714570200;
    estado.deslocamentoSegundos = -3 * 3600;
    estado.porta = "COM1 · /dev/ttyUSB0 · 2400 8N1";
    estado.estacao = "7";
    estado.firmware = "1.2.3";
    for (std::size_t i = 0; i < kCatalogo.size(); ++i) {
      const std::string valor = std::to_string(kCatalogo[i].codigo * 10);
      estado.catalogo[i] = {valor, valor};
    }
    for (std::size_t i = 0; i < estado.tabela.size(); ++i) {
      estado.tabela[i] = {std::to_string(100 * (i + 1)), std::to_string(i + 1)};
    }
    estado.nomes = {{{"N\xEDvel", "N\xEDvel"}, {"Niv", "Nv"}, {"m", ""}}};
  }
  std::size_t Linha(std::uint8_t codigo) const {
    for (std::size_t i = 0; i < kCatalogo.size(); ++i) {
      if (kCatalogo[i].codigo == codigo) return i;
    }
    ADD_FAILURE() << "no row " << int(codigo);
    return 0;
  }
  TEstadoJanelas estado;
};

TEST_F(DescreveRelatorioTest, HoldsEveryCatalogueRowInTheWindowsOrderWithBothValues) {
  estado.catalogo[Linha(16)] = {"150", "1500"};  // typed, not sent
  estado.catalogo[Linha(22)] = {"7", ""};        // not read
  estado.catalogo[Linha(15)] = {"", "2"};        // edit emptied
  const auto relatorio = DescreveRelatorio(estado);

  ASSERT_EQ(relatorio.parametros.size(), kCatalogo.size());
  for (std::size_t i = 0; i < kCatalogo.size(); ++i) {
    const auto& parametro = relatorio.parametros[i];
    SCOPED_TRACE(kCatalogo[i].legenda);
    EXPECT_EQ(parametro.codigo, std::to_string(kCatalogo[i].codigo));
    EXPECT_EQ(parametro.legenda, kCatalogo[i].legenda);
    EXPECT_EQ(parametro.grupo, kCatalogo[i].grupo);
    EXPECT_EQ(parametro.difere, kCatalogo[i].codigo == 16 || kCatalogo[i].codigo == 15);
  }
  const auto& fundoEscala = relatorio.parametros[Linha(16)];
  EXPECT_EQ(fundoEscala.valorInstrumento, "1500");
  EXPECT_EQ(fundoEscala.valorEdit, "150");
  EXPECT_EQ(relatorio.parametros[Linha(22)].valorInstrumento, quorix::kSemValor);
  EXPECT_EQ(relatorio.parametros[Linha(15)].valorEdit, quorix::kSemValor);
  EXPECT_EQ(relatorio.parametros[Linha(15)].valorInstrumento, "2");
}

TEST_F(DescreveRelatorioTest, HoldsTheHeaderTheTablePointByPointAndTheNames) {
  estado.tabela[15] = {"", ""};
  const auto relatorio = DescreveRelatorio(estado);
  EXPECT_EQ(relatorio.dataHora, "2024-05-01T10:30:00-03:00");
  EXPECT_EQ(relatorio.porta, "COM1 · /dev/ttyUSB0 · 2400 8N1");
  EXPECT_EQ(relatorio.estacao, "7");
  EXPECT_EQ(relatorio.firmware, "1.2.3");
  EXPECT_EQ(relatorio.programa, "Configurador Quorix 2.0.0");

  ASSERT_EQ(relatorio.tabela.size(), 16u);
  EXPECT_EQ(relatorio.tabela[0], (std::pair<std::string, std::string>{"100", "1"}));
  EXPECT_EQ(relatorio.tabela[14], (std::pair<std::string, std::string>{"1500", "15"}));
  EXPECT_EQ(relatorio.tabela[15],
            (std::pair<std::string, std::string>{quorix::kSemValor, quorix::kSemValor}));

  const std::vector<std::vector<std::string>> nomes = {
      {"37", "Nome da grandeza", "Nível", "Nível", "0"},
      {"38", "Nome abreviado", "Nv", "Niv", "1"},
      {"39", "Unidade de leitura", quorix::kSemValor, "m", "0"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& nome = relatorio.nomes[i];
    EXPECT_EQ((std::vector<std::string>{nome.codigo, nome.legenda, nome.valorInstrumento,
                                        nome.valorEdit, nome.difere ? "1" : "0"}),
              nomes[i]);
  }
  // Left for the owners of the readings to fill.
  EXPECT_TRUE(relatorio.ultimasLeituras.empty());
  EXPECT_FALSE(relatorio.testeTotalizador);
  EXPECT_TRUE(relatorio.estatisticas.empty());
}

TEST_F(DescreveRelatorioTest, AsksTheComparisonGivenWithTheCodeAndTheTextsAsKept) {
  estado.catalogo[Linha(27)] = {"0.500", ".500"};
  std::vector<std::string> perguntas;
  const auto relatorio = DescreveRelatorio(
      estado, [&](std::uint8_t codigo, const std::string& instrumento, const std::string& edit) {
        perguntas.push_back(std::to_string(codigo) + " " + instrumento + " " + edit);
        return codigo == 27;
      });
  EXPECT_TRUE(relatorio.parametros[Linha(27)].difere);
  EXPECT_FALSE(relatorio.parametros[Linha(16)].difere);
  // Every row and every name is asked about once, with the texts as the
  // window keeps them: one byte per character, as the download sends them.
  EXPECT_EQ(perguntas.size(), kCatalogo.size() + 3);
  EXPECT_NE(std::find(perguntas.begin(), perguntas.end(), "27 .500 0.500"), perguntas.end());
  EXPECT_NE(std::find(perguntas.begin(), perguntas.end(), "37 N\xEDvel N\xEDvel"), perguntas.end());
}

}  // namespace
