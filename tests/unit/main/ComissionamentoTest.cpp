#include "Comissionamento.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ByteString.h"
#include "LeitorCsv.h"
#include "ModbusRtu.h"

namespace {

using namespace quorix;

// 2024-05-01 17:03:22.250 UTC.
constexpr std::int64_t kMaio = 1714583002250;

TEST(Teste, VolumeMeansAndDifferenceFromTheTwoTotalsAndTheReadings) {
  struct Caso {
    const char* nome;
    std::uint32_t inicio;
    std::uint32_t fim;
    std::int64_t duracaoMs;
    const char* unidadeTotal;
    const char* unidadeVazao;
    std::vector<double> vazoes;
    double volume;
    double vazaoPeloVolume;
    double media;
    double diferencaPct;
  };
  const Caso casos[] = {
      // 900 l in 10 s is 90 l/s; the readings say 100 l/s.
      {"litres, l/s", 1000, 1900, 10000, "litros", "l/s", {95, 105}, 900, 90, 100, -10},
      // 3 m3 in 120 s is 90 m3/h.
      {"m3, m3/h", 7, 10, 120000, "m3", "m3/h", {90, 90, 90}, 3, 90, 90, 0},
      // 600 l in 60 s counted in m3/h: 36 m3/h.
      {"litres, m3/h", 0, 600, 60000, "litros", "m3/h", {40}, 600, 36, 40, -10},
      {"m3, l/s", 4294967290u, 4294967295u, 50000, "m3", " L/S ", {100}, 5, 100, 100, 0},
      {"m3, l/min", 1, 2, 60000, "m3", "l/min", {1000}, 1, 1000, 1000, 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const TResultadoTeste r = CalculaTeste({TAmostraTotal{kMaio, caso.inicio},
                                            TAmostraTotal{kMaio + caso.duracaoMs, caso.fim},
                                            caso.unidadeTotal, caso.unidadeVazao, caso.vazoes});
    ASSERT_TRUE(r.temResultado);
    EXPECT_DOUBLE_EQ(r.duracaoS, static_cast<double>(caso.duracaoMs) / 1000);
    ASSERT_TRUE(r.volume && r.vazaoPeloVolume && r.mediaLeituras && r.diferencaPct);
    EXPECT_DOUBLE_EQ(*r.volume, caso.volume);
    EXPECT_NEAR(*r.vazaoPeloVolume, caso.vazaoPeloVolume, 1e-9);
    EXPECT_DOUBLE_EQ(*r.mediaLeituras, caso.media);
    EXPECT_NEAR(*r.diferencaPct, caso.diferencaPct, 1e-9);
    EXPECT_EQ(r.leituras, caso.vazoes.size());
    EXPECT_EQ(r.mensagem, "");
  }
}

TEST(Teste, AMissingFigureIsLeftOutAndSaysWhy) {
  const TAmostraTotal inicio{kMaio, 500};
  const TAmostraTotal depois{kMaio + 10000, 600};
  struct Caso {
    const char* nome;
    TEntradaTeste entrada;
    bool temResultado;
    bool volume;
    bool vazaoPeloVolume;
    bool media;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"nothing read",
       {std::nullopt, std::nullopt, "litros", "l/s", {}},
       false,
       false,
       false,
       false,
       "Nenhuma leitura no teste: não há resultado."},
      {"zeroed during the test",
       {inicio, TAmostraTotal{kMaio + 10000, 3}, "litros", "l/s", {10}},
       true,
       false,
       false,
       true,
       "O totalizador voltou de 500 para 3 durante o teste (foi zerado, ou passou de 4294967295 e "
       "recomeçou do zero): não há volume."},
      {"wrapped past 2^32",
       {TAmostraTotal{kMaio, 4294967000u}, TAmostraTotal{kMaio + 10000, 200}, "litros", "l/s", {}},
       true,
       false,
       false,
       false,
       "Nenhuma leitura do valor instantâneo durante o teste. O totalizador voltou de 4294967000 "
       "para 200 durante o teste (foi zerado, ou passou de 4294967295 e recomeçou do zero): não há "
       "volume."},
      {"end not read",
       {inicio, std::nullopt, "litros", "l/s", {10, 12}},
       true,
       false,
       false,
       true,
       "O totalizador não foi lido ao encerrar o teste: não há volume."},
      {"start not read",
       {std::nullopt, depois, "litros", "l/s", {10}},
       true,
       false,
       false,
       true,
       "O totalizador não foi lido ao iniciar o teste: não há volume."},
      // A 4..20 mA quantity that is no flow still has its volume counted.
      {"unit that is no flow",
       {inicio, depois, "litros", "C", {10}},
       true,
       true,
       false,
       true,
       "\"C\" não é uma unidade de vazão: não há vazão média pelo volume."},
      {"total in a unit that is no volume",
       {inicio, depois, "galões", "l/s", {10}},
       true,
       true,
       false,
       true,
       "\"galões\" não é uma unidade de volume: não há vazão média pelo volume."},
      {"no time",
       {inicio, TAmostraTotal{kMaio, 600}, "litros", "l/s", {10}},
       true,
       true,
       false,
       true,
       "O teste não durou: não há vazão média pelo volume."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const TResultadoTeste r = CalculaTeste(caso.entrada);
    EXPECT_EQ(r.temResultado, caso.temResultado);
    EXPECT_EQ(r.volume.has_value(), caso.volume);
    EXPECT_EQ(r.vazaoPeloVolume.has_value(), caso.vazaoPeloVolume);
    EXPECT_EQ(r.mediaLeituras.has_value(), caso.media);
    EXPECT_FALSE(r.diferencaPct.has_value());
    EXPECT_EQ(r.mensagem, caso.mensagem);
  }
  // Readings that average zero give no percentage to divide by.
  const TResultadoTeste parado = CalculaTeste({inicio, depois, "litros", "l/s", {0, 0}});
  EXPECT_TRUE(parado.vazaoPeloVolume.has_value());
  EXPECT_FALSE(parado.diferencaPct.has_value());
}

TEST(Teste, TheFiguresAsTheWindowListsThem) {
  const TResultadoTeste r = CalculaTeste(
      {TAmostraTotal{kMaio, 1000}, TAmostraTotal{kMaio + 10400, 1900}, "litros", "l/s", {95, 105}});
  using Linhas = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(LinhasResultadoTeste(r), (Linhas{
                                         {"Tempo decorrido", "10.4 s"},
                                         {"Volume", "900 l"},
                                         {"Vazão média pelo volume", "86.538 l/s"},
                                         {"Média das leituras", "100.000 l/s (2 leituras)"},
                                         {"Diferença", "-13.46 %"},
                                     }));
  const TResultadoTeste semFim =
      CalculaTeste({TAmostraTotal{kMaio, 1000}, std::nullopt, "m3", "m3/h", {7}});
  EXPECT_EQ(LinhasResultadoTeste(semFim), (Linhas{
                                              {"Tempo decorrido", "—"},
                                              {"Volume", "—"},
                                              {"Vazão média pelo volume", "—"},
                                              {"Média das leituras", "7.000 m3/h (1 leitura)"},
                                              {"Diferença", "—"},
                                          }));
  EXPECT_TRUE(LinhasResultadoTeste(CalculaTeste({})).empty());
}

TEST(Unidades, FlowAndTotaliserUnitsInLitres) {
  EXPECT_EQ(LitrosPorSegundo("l/s"), 1.0);
  EXPECT_EQ(LitrosPorSegundo("m3/h"), 1000.0 / 3600);
  EXPECT_EQ(LitrosPorSegundo("M3/H "), 1000.0 / 3600);
  EXPECT_EQ(LitrosPorSegundo("m³/min"), 1000.0 / 60);
  EXPECT_EQ(LitrosPorSegundo("l/h"), 1.0 / 3600);
  EXPECT_EQ(LitrosPorSegundo("C"), std::nullopt);
  EXPECT_EQ(LitrosPorSegundo(""), std::nullopt);
  EXPECT_EQ(LitrosPorUnidadeTotal("litros"), 1.0);
  EXPECT_EQ(LitrosPorUnidadeTotal("m3"), 1000.0);
  EXPECT_EQ(LitrosPorUnidadeTotal("kg"), std::nullopt);
  EXPECT_EQ(UnidadeTotalCurta("litros"), "l");
  EXPECT_EQ(UnidadeTotalCurta("m3"), "m3");
}

TFimLeitura Fim(TDesfecho desfecho, std::int64_t tempoMs,
                TAnaliseResposta analise = {TResposta::kValor}) {
  TFimLeitura fim;
  fim.desfecho = desfecho;
  fim.tempoRespostaMs = tempoMs;
  fim.analise = analise;
  return fim;
}

TEST(Desfecho, EachEndOfAReadingAsTheFileWritesIt) {
  struct Caso {
    TAnaliseResposta analise;
    TDesfecho desfecho;
    const char* texto;
  };
  const Caso respostas[] = {
      {{TResposta::kValor}, TDesfecho::kOk, "ok"},
      {{TResposta::kExcecao, 2}, TDesfecho::kExcecao, "excecao 2"},
      {{TResposta::kOutraEstacao, 7, 1}, TDesfecho::kOutra, "estacao 7"},
      {{TResposta::kOutraFuncao, 5, 3}, TDesfecho::kOutra, "funcao 5"},
      {{TResposta::kIncompleta, 2, 4}, TDesfecho::kOutra, "incompleta"},
      {{TResposta::kRegistros, 1, 2}, TDesfecho::kOutra, "registros"},
  };
  for (const Caso& caso : respostas) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(DesfechoDe(caso.analise), caso.desfecho);
    EXPECT_EQ(TextoDesfecho(Fim(caso.desfecho, 40, caso.analise)), caso.texto);
  }
  EXPECT_EQ(TextoDesfecho(Fim(TDesfecho::kTimeout, -1)), "timeout");
  EXPECT_EQ(TextoDesfecho(Fim(TDesfecho::kCrc, 40)), "crc");
}

TEST(Estatisticas, CountEachOutcomeAndTimeEveryReplyThatCame) {
  TEstatisticasLinha e;
  EXPECT_EQ(e.TempoMedioMs(), -1);
  EXPECT_EQ(LinhasEstatisticas(e).back().second, "—");
  for (int i = 0; i < 6; ++i) e.ContaPedido();
  e.ContaTickPulado();
  e.Registra(Fim(TDesfecho::kOk, 40));
  e.Registra(Fim(TDesfecho::kOk, 50));
  e.Registra(Fim(TDesfecho::kTimeout, -1));
  e.Registra(Fim(TDesfecho::kCrc, 90));
  e.Registra(Fim(TDesfecho::kExcecao, 35, {TResposta::kExcecao, 2}));
  e.Registra(Fim(TDesfecho::kOutra, 45, {TResposta::kOutraEstacao, 2, 1}));
  EXPECT_EQ(e.pedidos, 6u);
  EXPECT_EQ(e.respostasBoas, 2u);
  EXPECT_EQ(e.timeouts, 1u);
  EXPECT_EQ(e.crcRuins, 1u);
  EXPECT_EQ(e.excecoes, 1u);
  EXPECT_EQ(e.outras, 1u);
  EXPECT_EQ(e.ticksPulados, 1u);
  // The time-out has no reply time; the last one that came was 45 ms.
  EXPECT_EQ(e.tempoUltimoMs, 45);
  EXPECT_EQ(e.tempoMaximoMs, 90);
  EXPECT_DOUBLE_EQ(e.TempoMedioMs(), 52);
  const std::vector<std::pair<std::string, std::string>> linhas = LinhasEstatisticas(e);
  ASSERT_EQ(linhas.size(), 8u);
  EXPECT_EQ(linhas[0], (std::pair<std::string, std::string>{"Pedidos", "6"}));
  EXPECT_EQ(linhas[6].second, "1");
  EXPECT_EQ(linhas[7].second, "última 45 ms, média 52 ms, máxima 90 ms");
  e.Registra(Fim(TDesfecho::kOk, 41));
  EXPECT_EQ(LinhasEstatisticas(e)[7].second, "última 41 ms, média 50.2 ms, máxima 90 ms");
}

TEST(Csv, MomentsInLocalTimeWithTheirOffset) {
  struct Caso {
    std::int32_t fuso;
    const char* texto;
  };
  const Caso casos[] = {
      {-180, "2024-05-01T14:03:22-03:00"},
      {0, "2024-05-01T17:03:22+00:00"},
      {330, "2024-05-01T22:33:22+05:30"},
      // The local day may be another than UTC's.
      {-1080, "2024-04-30T23:03:22-18:00"},
      {480, "2024-05-02T01:03:22+08:00"},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(FormataMomento({kMaio, caso.fuso}), caso.texto);
  }
}

TEST(Csv, OneHeaderThenOneLinePerReadingWithDecimalComma) {
  EXPECT_EQ(CabecalhoCsv(),
            "\xEF\xBB\xBF"
            "data e hora;vazão;unidade da vazão;total parcial;unidade do total;registros;"
            "resultado\r\n");
  TLeitura lida;
  lida.momento = {kMaio, -180};
  lida.vazao = 123.4;
  lida.textoVazao = "123.4";
  lida.unidadeVazao = "l/s";
  lida.total = 100000;
  lida.unidadeTotal = "litros";
  lida.registrosVazao = {1234};
  lida.registrosTotal = {0x0001, 0x86A0};
  lida.resultadoVazao = "ok";
  lida.resultadoTotal = "ok";
  EXPECT_EQ(LinhaCsv(lida), "2024-05-01T14:03:22-03:00;123,4;l/s;100000;l;04D2/0001 86A0;ok\r\n");

  TLeitura falhas = lida;
  falhas.vazao = std::nan("");
  falhas.registrosVazao.clear();
  falhas.resultadoVazao = "timeout";
  falhas.unidadeTotal = "m3";
  EXPECT_EQ(LinhaCsv(falhas), "2024-05-01T14:03:22-03:00;;l/s;100000;m3;/0001 86A0;timeout/ok\r\n");

  TLeitura nada;
  nada.momento = {kMaio, 0};
  nada.unidadeVazao = "a;\"b\"";
  nada.unidadeTotal = "m3";
  nada.resultadoVazao = "excecao 2";
  nada.resultadoTotal = "crc";
  EXPECT_EQ(LinhaCsv(nada), "2024-05-01T17:03:22+00:00;;\"a;\"\"b\"\"\";;m3;/;excecao 2/crc\r\n");
}

// Whatever a reading's texts hold, a spreadsheet reads its line back as one
// record of the header's fields, each the text written.
TEST(Csv, EveryReadingReadsBackFieldByFieldWhateverItsTexts) {
  struct Caso {
    const char* textoVazao;
    const char* unidadeVazao;
    const char* unidadeTotal;
    const char* campoVazao;
    const char* campoTotal;
  };
  const Caso casos[] = {
      {"123.4", "a;\"b\"", "litros", "123,4", "l"},
      {"-0.5", "m\r\n3/h", "m3\n", "-0,5", "m3\n"},
      {"7", "\"", "\r", "7", "\r"},
      {"1e3", "l/s \xE9\xFF", ";", "1e3", ";"},
      // A value's text is quoted like any other field, so one that is not
      // the panel's plain number cannot split the line.
      {"1;5", "l/s", "m3", "1;5", "m3"},
      {"2\"3", "l/s", "m3", "2\"3", "m3"},
      {"4\r\n5.6", "l/s", "m3", "4\r\n5,6", "m3"},
  };
  for (const Caso& caso : casos) {
    TLeitura leitura;
    leitura.momento = {kMaio, -180};
    leitura.vazao = 1;
    leitura.textoVazao = caso.textoVazao;
    leitura.unidadeVazao = caso.unidadeVazao;
    leitura.total = 42;
    leitura.unidadeTotal = caso.unidadeTotal;
    leitura.resultadoVazao = "ok";
    leitura.resultadoTotal = "ok";
    const std::optional<RegistrosCsv> lido = LeCsv(CabecalhoCsv() + LinhaCsv(leitura));
    ASSERT_TRUE(lido.has_value()) << caso.textoVazao << " " << caso.unidadeVazao;
    ASSERT_EQ(lido->size(), 2u) << caso.textoVazao << " " << caso.unidadeVazao;
    ASSERT_EQ((*lido)[1].size(), (*lido)[0].size()) << caso.textoVazao;
    EXPECT_EQ((*lido)[1],
              (std::vector<std::string>{"2024-05-01T14:03:22-03:00", caso.campoVazao,
                                        caso.unidadeVazao, "42", caso.campoTotal, "/", "ok"}));
  }
}

// The reader the tests and the fuzz harness read the file with must refuse
// what a spreadsheet would read otherwise than written, or it would hide a
// broken line.
TEST(Csv, TheTestsReaderTakesOnlyWhatReadsBackWhole) {
  const std::pair<const char*, RegistrosCsv> lidos[] = {
      {"", {}},
      {"\xEF\xBB\xBF"
       "a;b\r\n",
       {{"a", "b"}}},
      {";\r\n\r\n", {{"", ""}, {""}}},
      {"\"a;\"\"b\"\"\r\nc\";d\r\n", {{"a;\"b\"\r\nc", "d"}}},
      {"\"\"\r\n", {{""}}},
  };
  for (const auto& [texto, registros] : lidos) {
    const std::optional<RegistrosCsv> lido = LeCsv(texto);
    ASSERT_TRUE(lido.has_value()) << texto;
    EXPECT_EQ(*lido, registros) << texto;
  }
  const char* const recusados[] = {
      "a;b",         // no line end after the last record
      "a;b\n",       // a bare line feed
      "a\rb\r\n",    // a bare carriage return
      "a\"b\r\n",    // a quote inside an unquoted field
      "\"a\"b\r\n",  // text after the closing quote
      "\"a;b\r\n",   // a quote never closed
      "a;",          // a separator with no line end after it
  };
  for (const char* texto : recusados) EXPECT_FALSE(LeCsv(texto).has_value()) << texto;
}

TEST(Csv, RegistersOfAReplyAsItsByteCountAndBytesAllow) {
  EXPECT_EQ(RegistrosDaResposta(BuildModbusReadReply(1, 3, {0x0001, 0x86A0})),
            (std::vector<std::uint16_t>{0x0001, 0x86A0}));
  EXPECT_EQ(RegistrosDaResposta(BuildModbusReadReply(1, 3, {1234})),
            (std::vector<std::uint16_t>{1234}));
  // Byte count 3: the odd byte is no register.
  std::string impar = Bytes({0x01, 0x03, 0x03, 0x00, 0x05, 0x07});
  AppendModbusCrc(impar);
  EXPECT_EQ(RegistrosDaResposta(impar), (std::vector<std::uint16_t>{5}));
  // Announces four bytes, holds two.
  std::string curta = Bytes({0x01, 0x03, 0x04, 0x00, 0x09});
  AppendModbusCrc(curta);
  EXPECT_EQ(RegistrosDaResposta(curta), (std::vector<std::uint16_t>{9}));
  EXPECT_TRUE(RegistrosDaResposta(Bytes({0x01, 0x83, 0x02, 0xC0, 0xF1})).empty());
  EXPECT_TRUE(RegistrosDaResposta("").empty());
}

TEST(Csv, NumbersWithTheirDecimalPoint) {
  EXPECT_EQ(FormataDecimal(1234.5, 2, ','), "1234,50");
  EXPECT_EQ(FormataDecimal(-0.004, 2, ','), "0,00");
  EXPECT_EQ(FormataDecimal(-0.004, 2, '.'), "0.00");
  EXPECT_EQ(FormataDecimal(-12.26, 1, '.'), "-12.3");
  EXPECT_EQ(FormataDecimal(90, 0, ','), "90");
}

}  // namespace
