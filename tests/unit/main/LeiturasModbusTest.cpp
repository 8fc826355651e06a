#include "LeiturasModbus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ByteString.h"
#include "ModbusRtu.h"

namespace {

using namespace quorix;

TEST(Escala, EachTransducerFollowsItsOwnTableUpToTheBounds) {
  // A previous state unlike any row, so a kept value shows.
  const TEscala antes{100, 1};
  struct Caso {
    const char* fundoEscala;
    TEscala frequencia;
    TEscala corrente;
  };
  const Caso casos[] = {
      {"150", {10, 0}, {10, 0}},
      {"2", {1000, 2}, {1000, 2}},
      {"9", {1000, 2}, {1000, 2}},
      // The tables differ at 10, 100 and 1000.
      {"10", {1000, 2}, {100, 1}},
      {"11", {100, 1}, {100, 1}},
      {"99", {100, 1}, {100, 1}},
      {"100", {100, 1}, {10, 0}},
      {"101", {10, 0}, {10, 0}},
      {"1000", {10, 0}, {1, -1}},
      {"1001", {1, -1}, {1, -1}},
      {"32000", {1, -1}, {1, -1}},
      // Below the first step: the frequency side keeps both values at 1.
      {"1", {100, 1}, {1000, 2}},
      {"0", {100, 1}, {100, 1}},
      {"-5", {100, 1}, {100, 1}},
      {"$96", {10, 0}, {10, 0}},
      // No number: the multiplier says so, the shift stays.
      {"", {-1, 1}, {-1, 1}},
      {"abc", {-1, 1}, {-1, 1}},
      {"150 ", {-1, 1}, {-1, 1}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.fundoEscala);
    EXPECT_EQ(EscalaFrequencia(caso.fundoEscala, antes), caso.frequencia);
    EXPECT_EQ(Escala4a20(caso.fundoEscala, antes), caso.corrente);
  }
  // A number again after an empty echo brings the multiplier back.
  EXPECT_EQ(EscalaFrequencia("150", EscalaFrequencia("", antes)), (TEscala{10, 0}));
}

TEST(Escala, ValorInstIsFreeWhileTheSelectedTransducerHasAScale) {
  const TEscala com{10, 0};
  const TEscala sem{-1, 0};
  EXPECT_TRUE(LeituraInstantaneaLiberada(false, com, sem));
  EXPECT_FALSE(LeituraInstantaneaLiberada(true, com, sem));
  EXPECT_FALSE(LeituraInstantaneaLiberada(false, sem, com));
  EXPECT_TRUE(LeituraInstantaneaLiberada(true, sem, com));
}

TEST(Escala, TotaliserUnitFromItsEcho) {
  struct Caso {
    const char* eco;
    std::optional<std::string> unidade;
  };
  const Caso casos[] = {{"1", "litros"}, {" 1", "litros"},   {"2", "m3"},        {"7", "m3"},
                        {"0", "m3"},     {"", std::nullopt}, {"l", std::nullopt}};
  for (const Caso& caso : casos) {
    EXPECT_EQ(UnidadeTotalizador(caso.eco), caso.unidade) << '"' << caso.eco << '"';
  }
}

TEST(ValorInstantaneo, ThePointComesFromTheScaleOrElseFromTheEcho) {
  struct Caso {
    std::uint32_t valor;
    const char* eco;
    std::int32_t ponto;
    const char* texto;
  };
  const Caso casos[] = {
      {12345, "", 2, "12.345"},
      {12345, "", 1, "123.45"},
      {12345, "", 0, "1234.5"},
      {12345, "", -1, "12345"},
      {1234, "5", 0, "123.4"},  // full scale 150
      {1234, "", 2, "1.234"},   // 10 on the frequency side
      {1234, "", 1, "12.34"},   // 10 on the 4..20 mA side
      {65535, "", 2, "65.535"},
      // Without a scale point the echo's 1 to 3 decimals apply.
      {12345, "1", -1, "1234.5"},
      {12345, "3", -1, "12.345"},
      {12345, " 2", -1, "123.45"},
      {12345, "0", -1, "12345"},
      {12345, "4", -1, "12345"},
      {12345, "x", -1, "12345"},
      // Both would apply: the scale's point alone, never 123..45.
      {12345, "2", 1, "123.45"},
      {12345, "3", 0, "1234.5"},
      // Fewer digits than decimals: zeros in front.
      {5, "", 1, "0.05"},
      {0, "", 0, "0.0"},
      {99, "", 2, "0.099"},
      {123, "", 2, "0.123"},
      {7, "1", -1, "0.7"},
      {0, "", -1, "0"},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(ValorInstantaneo(caso.valor, caso.eco, caso.ponto), caso.texto)
        << caso.valor << " eco \"" << caso.eco << "\" k " << caso.ponto;
  }
}

TEST(LegendasPainel, CaptionsFollowTheSelectorAndTheEchoesAsText) {
  struct Caso {
    bool selecao4a20;
    const char* uniVazao;
    const char* tipoLeitura;
    const char* unidade;
    TLegendas legendas;
  };
  const Caso casos[] = {
      {false, "1", "3", "C", {"l/s (Freq.)", "(Freq.)"}},
      {false, "2", "1", "C", {"m3/h (Freq.)", "(Freq.)"}},
      {false, "", "1", "C", {"m3/h (Freq.)", "(Freq.)"}},
      {false, " 1", "1", "C", {"m3/h (Freq.)", "(Freq.)"}},  // text, not number
      {true, "1", "1", "C", {"C (4..20mA)", "(Freq.)"}},
      {true, "1", "3", "m3/h", {"m3/h (4..20mA)", "(4..20mA)"}},
      {true, "1", "", "", {" (4..20mA)", "(4..20mA)"}},
      {true, "1", "01", "C", {"C (4..20mA)", "(4..20mA)"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.selecao4a20 ? "4..20 " : "freq ") + caso.uniVazao + "/" +
                 caso.tipoLeitura);
    EXPECT_EQ(LegendasPainel(caso.selecao4a20, caso.uniVazao, caso.tipoLeitura, caso.unidade),
              caso.legendas);
  }
}

TEST(LegendasPainel, TypeOfReadingTwoAndAboveTiesTheSelectorTo4a20) {
  struct Caso {
    const char* eco;
    TSeletor seletor;
  };
  const Caso casos[] = {{"3", TSeletor::kSo4a20},    {"2", TSeletor::kSo4a20},
                        {"1", TSeletor::kLivre},     {"0", TSeletor::kLivre},
                        {"-1", TSeletor::kLivre},    {"", TSeletor::kInalterado},
                        {"x", TSeletor::kInalterado}};
  for (const Caso& caso : casos) {
    EXPECT_EQ(SeletorTransdutor(caso.eco), caso.seletor) << '"' << caso.eco << '"';
  }
}

TEST(DigitosTotalizador, PanelKShowsTheKthDigitFromTheRight) {
  struct Caso {
    std::uint32_t valor;
    const char* texto;
    const char* painelDe8a1;
    bool cabe;
  };
  const Caso casos[] = {
      {1234, "00001234", "00001234", true},
      {0, "00000000", "00000000", true},
      {100000, "00100000", "00100000", true},
      {99999999, "99999999", "99999999", true},
      // Beyond eight digits the panels keep the last eight; the text has all.
      {123456789, "123456789", "23456789", false},
      {4294967295u, "4294967295", "94967295", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.valor);
    const TTotalizador total = DigitosTotalizador(caso.valor);
    EXPECT_EQ(total.texto, caso.texto);
    std::string paineis;
    for (int k = 8; k >= 1; --k) paineis += total.digitos[k - 1];
    EXPECT_EQ(paineis, caso.painelDe8a1);
    EXPECT_EQ(total.cabe, caso.cabe);
  }
}

TEST(AnalisaResposta, OnlyTheRegistersAskedForFromTheStationAskedAreAValue) {
  BuildModbusRequest(1, 3, 100, 1);
  const std::string instantaneo = ModbusRequest;
  BuildModbusRequest(1, 3, 96, 2);
  const std::string total = ModbusRequest;
  // A reply that announces four data bytes and carries two, CRC valid.
  std::string curta = Bytes({0x01, 0x03, 0x04, 0x00, 0x01});
  AppendModbusCrc(curta);
  std::string semDados = Bytes({0x01, 0x03});
  AppendModbusCrc(semDados);
  struct Caso {
    const char* nome;
    const std::string& pedido;
    std::string resposta;
    TAnaliseResposta analise;
  };
  const Caso casos[] = {
      {"one register", instantaneo, BuildModbusReadReply(1, 3, {0x3039}), {TResposta::kValor}},
      {"function 4", instantaneo, BuildModbusReadReply(1, 4, {0x3039}), {TResposta::kValor}},
      {"two registers", total, BuildModbusReadReply(1, 3, {0x0001, 0x86A0}), {TResposta::kValor}},
      {"odd byte count",
       instantaneo,
       [] {
         std::string r = Bytes({0x01, 0x03, 0x03, 0x30, 0x39, 0x00});
         AppendModbusCrc(r);
         return r;
       }(),
       {TResposta::kValor}},
      {"exception", instantaneo, BuildModbusExceptionReply(1, 3, 2), {TResposta::kExcecao, 2}},
      {"exception to function 4",
       instantaneo,
       BuildModbusExceptionReply(1, 4, 4),
       {TResposta::kExcecao, 4}},
      {"short", total, curta, {TResposta::kIncompleta, 2, 4}},
      {"no byte count", instantaneo, semDados, {TResposta::kIncompleta, 0, 2}},
      {"one register for two",
       total,
       BuildModbusReadReply(1, 3, {0x0001}),
       {TResposta::kRegistros, 1, 2}},
      {"two registers for one",
       instantaneo,
       BuildModbusReadReply(1, 3, {0x0001, 0x0002}),
       {TResposta::kRegistros, 2, 1}},
      {"other station",
       instantaneo,
       BuildModbusReadReply(7, 3, {0x3039}),
       {TResposta::kOutraEstacao, 7, 1}},
      {"other station's exception",
       instantaneo,
       BuildModbusExceptionReply(7, 3, 2),
       {TResposta::kOutraEstacao, 7, 1}},
      {"other function",
       instantaneo,
       BuildModbusReadReply(1, 6, {0x3039}),
       {TResposta::kOutraFuncao, 6, 3}},
      {"other function's exception",
       instantaneo,
       BuildModbusExceptionReply(1, 16, 1),
       {TResposta::kOutraFuncao, 0x90, 3}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ASSERT_EQ(ModbusCrc16(caso.resposta, caso.resposta.size()), 0);
    EXPECT_EQ(AnalisaResposta(caso.pedido, caso.resposta), caso.analise);
  }
}

TEST(AnalisaResposta, TheTechnicianIsToldWhatCameBack) {
  struct Caso {
    TAnaliseResposta analise;
    const char* mensagem;
  };
  const Caso casos[] = {
      {{TResposta::kValor}, ""},
      {{TResposta::kExcecao, 2},
       "O Quorix respondeu à leitura com a exceção Modbus 2 (endereço de registro inválido).\r\n"
       "Nenhum valor foi lido."},
      {{TResposta::kExcecao, 1},
       "O Quorix respondeu à leitura com a exceção Modbus 1 (função não suportada).\r\n"
       "Nenhum valor foi lido."},
      {{TResposta::kExcecao, 77},
       "O Quorix respondeu à leitura com a exceção Modbus 77.\r\nNenhum valor foi lido."},
      {{TResposta::kIncompleta, 2, 4},
       "Resposta Modbus incompleta: chegaram 2 de 4 bytes de dados.\r\nNenhum valor foi lido."},
      {{TResposta::kRegistros, 1, 2},
       "A resposta Modbus trouxe 1 registro, mas a leitura pediu 2 registros.\r\n"
       "Nenhum valor foi lido."},
      {{TResposta::kOutraEstacao, 7, 1},
       "Resposta Modbus da estação 7, mas a leitura foi pedida à estação 1.\r\n"
       "Nenhum valor foi lido."},
      {{TResposta::kOutraFuncao, 6, 3},
       "Resposta Modbus com a função 6, mas a leitura pediu a função 3.\r\n"
       "Nenhum valor foi lido."},
  };
  for (const Caso& caso : casos) EXPECT_EQ(MensagemResposta(caso.analise), caso.mensagem);
}

}  // namespace
