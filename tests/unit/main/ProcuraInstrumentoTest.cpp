#include "ProcuraInstrumento.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ByteString.h"
#include "ResumoLinha.h"

namespace {

using quorix::EsperaMs;
using quorix::JulgaResposta;
using quorix::PlanoProcura;
using quorix::TAjusteLinha;
using quorix::TInstrumentoAchado;

std::vector<std::string> Textos(const std::vector<TAjusteLinha>& plano) {
  std::vector<std::string> textos;
  for (const TAjusteLinha& a : plano)
    textos.push_back(ResumoQuadro(a.baud, a.dados, a.paridade, a.parada));
  return textos;
}

const std::vector<std::string> kVelocidades = {"2400", "9600",  "19200", "4800",
                                               "1200", "38400", "57600", "115200"};

std::vector<std::string> Lista(const char* quadro) {
  std::vector<std::string> textos;
  for (const std::string& v : kVelocidades) textos.push_back(v + " " + quadro);
  return textos;
}

std::vector<std::string> Junta(std::vector<std::vector<std::string>> partes) {
  std::vector<std::string> todos;
  for (auto& parte : partes) todos.insert(todos.end(), parte.begin(), parte.end());
  return todos;
}

TEST(PlanoProcura, TriesThePortsOwnSettingFirstThenEachSpeedWithEachFrameOnce) {
  struct Caso {
    TAjusteLinha atual;
    std::vector<std::string> plano;
  };
  const Caso casos[] = {
      // The factory setting is the list's first: tried once, not twice.
      {{br2400, dbEight, prNone, sbOneStopBit}, Junta({Lista("8N1"), Lista("8E1"), Lista("8O1")})},
      // Further down the list: first, and not again in its place.
      {{br19200, dbEight, prEven, sbOneStopBit},
       Junta({{"19200 8E1"},
              Lista("8N1"),
              {"2400 8E1", "9600 8E1", "4800 8E1", "1200 8E1", "38400 8E1", "57600 8E1",
               "115200 8E1"},
              Lista("8O1")})},
      // A frame or speed of the dialog the search would not try itself.
      {{br14400, dbSeven, prEven, sbTwoStopBits},
       Junta({{"14400 7E2"}, Lista("8N1"), Lista("8E1"), Lista("8O1")})},
      // A hand-edited settings file's speed outside the lists cannot open.
      {{static_cast<TBaudRate>(13), dbEight, prNone, sbOneStopBit},
       Junta({Lista("8N1"), Lista("8E1"), Lista("8O1")})},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(
        ResumoQuadro(caso.atual.baud, caso.atual.dados, caso.atual.paridade, caso.atual.parada));
    EXPECT_EQ(Textos(PlanoProcura(caso.atual)), caso.plano);
  }
}

TEST(EsperaMs, IsTheRequestAndTheWholeUploadReplyAtThatSpeedAndFramePlusTheEndOfReply) {
  // Every parameter record, the three texts and the table: 24 * 4 + 18 + 6
  // + 6 + 32 * 4 bytes, after the 4 bytes of the request.
  EXPECT_EQ(quorix::BytesRespostaCompleta(), 254u);
  struct Caso {
    TAjusteLinha ajuste;
    std::int64_t ms;
  };
  const Caso casos[] = {
      {{br2400, dbEight, prNone, sbOneStopBit}, 1075 + 100},   // 2580 bits
      {{br1200, dbEight, prEven, sbOneStopBit}, 2365 + 100},   // 2838 bits: past 2000 ms
      {{br9600, dbEight, prOdd, sbOneStopBit}, 296 + 100},     // 2838 bits, rounded up
      {{br115200, dbEight, prNone, sbOneStopBit}, 23 + 100},   // 22.4 ms rounded up
      {{br4800, dbSeven, prNone, sbOne5StopBits}, 511 + 100},  // 9.5 bits a character
      {{br300, dbEight, prNone, sbTwoStopBits}, 9460 + 100},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(ResumoQuadro(caso.ajuste.baud, caso.ajuste.dados, caso.ajuste.paridade,
                              caso.ajuste.parada));
    EXPECT_EQ(EsperaMs(caso.ajuste), caso.ms);
  }
}

std::string Registro(int codigo, int valor) {
  return Bytes({0x00, codigo, valor >> 8, valor & 0xFF});
}

TEST(JulgaResposta, FindsTheInstrumentOnlyInAWholeReplyOfItsRecords) {
  const std::string estacaoEVersao = Registro(22, 7) + Registro(32, 123);
  const std::string nome = std::string("\x00\x25", 2) + "Vazao           ";
  struct Caso {
    const char* nome;
    std::string resposta;
    std::optional<TInstrumentoAchado> achado;
  };
  const Caso casos[] = {
      {"station and version", estacaoEVersao, TInstrumentoAchado{7, "1.2.3"}},
      {"among the others, texts and table included",
       Registro(10, 2) + nome + estacaoEVersao + Registro(41, 256) + Registro(71, 9),
       TInstrumentoAchado{7, "1.2.3"}},
      {"station 0 is reported as it is", Registro(32, 64000) + Registro(22, 0),
       TInstrumentoAchado{0, "6.4.000"}},
      {"nothing", "", std::nullopt},
      {"no version", Registro(22, 7) + Registro(10, 2), std::nullopt},
      {"no station", Registro(32, 123) + Registro(10, 2), std::nullopt},
      {"bytes left over", estacaoEVersao + Bytes({0x00, 0x0A}), std::nullopt},
      {"a text record cut short", estacaoEVersao + nome.substr(0, 10), std::nullopt},
      {"a code the instrument never sends", estacaoEVersao + Registro(0x9C, 1), std::nullopt},
      {"the request echoed by the line", Registro(255, 123) + estacaoEVersao, std::nullopt},
      // What a UART at four times the speed makes of records: bytes of 0xFF
      // and 0x00 mostly, which read as no record of the instrument.
      {"garbage", Bytes({0x00, 0xFE, 0xFF, 0x00, 0xF8, 0x00, 0x80, 0xFF}), std::nullopt},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(JulgaResposta(caso.resposta), caso.achado);
  }
}

}  // namespace
