#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ByteString.h"
#include "Codec.h"

namespace {

using quorix::DecodificaResposta;
using quorix::QuadroBotao;
using quorix::TRegistro;

std::string Hex(const std::string& bytes) {
  std::string texto;
  for (const char c : bytes) {
    char par[4];
    std::snprintf(par, sizeof par, "%02X ", static_cast<unsigned char>(c));
    texto += par;
  }
  return texto;
}

struct CasoQuadro {
  int codigo;
  std::optional<std::string> texto;
  std::string quadro;
};

TEST(QuadroBotao, BuildsTheFrameOfEveryKindOfValueText) {
  const CasoQuadro casos[] = {
      {16, "150", Bytes({0x00, 0x10, 0x00, 0x96})},
      {255, std::nullopt, Bytes({0x00, 0xFF, 0x00, 0x7B})},  // upload: no edit
      {254, std::nullopt, Bytes({0x00, 0xFE, 0x00, 0x7B})},  // table upload
      {12, "", Bytes({0x00, 0x0C, 0x00, 0x7B})},             // empty edit sends 123
      {20, std::nullopt, Bytes({0x00, 0x14, 0x00, 0x01})},   // zeroing is always 1
      {20, "77", Bytes({0x00, 0x14, 0x00, 0x01})},
      {27, "1.000", Bytes({0x00, 0x1B, 0x03, 0xE8})},
      {28, "1.000", Bytes({0x00, 0x1C, 0x03, 0xE8})},
      {27, "1.5", Bytes({0x00, 0x1B, 0x00, 0x0F})},  // only the point goes
      {28, "64", Bytes({0x00, 0x1C, 0x00, 0x40})},   // sent as 64, that is 0.064
      {27, "1.2.3", Bytes({0x00, 0x1B})},            // only the first point goes
      {27, ".", Bytes({0x00, 0x1B})},                // nothing left after the point
      {11, "7.5", Bytes({0x00, 0x0B})},              // a point elsewhere: not a number
      {10, "abc", Bytes({0x00, 0x0A})},
      {10, "1 ", Bytes({0x00, 0x0A})},               // trailing blank: not a number
      {10, "  3", Bytes({0x00, 0x0A, 0x00, 0x03})},  // leading blanks are skipped
      {10, "+2", Bytes({0x00, 0x0A, 0x00, 0x02})},
      {16, "$10", Bytes({0x00, 0x10, 0x00, 0x10})},
      {16, "0x10", Bytes({0x00, 0x10, 0x00, 0x10})},
      {16, "65535", Bytes({0x00, 0x10, 0xFF, 0xFF})},
      {16, "256", Bytes({0x00, 0x10, 0x01, 0x00})},
      {16, "-5", Bytes({0x00, 0x10, 0x00, 0xFB})},     // high truncates toward zero
      {16, "-300", Bytes({0x00, 0x10, 0xFF, 0xD4})},   // high -1, low -44
      {16, "70000", Bytes({0x00, 0x10, 0x11, 0x70})},  // low eight bits of each
      {16, "99999999999", Bytes({0x00, 0x10})},        // beyond 32 bits: not a number
  };
  for (const CasoQuadro& caso : casos) {
    EXPECT_EQ(Hex(QuadroBotao(static_cast<std::uint8_t>(caso.codigo), caso.texto)),
              Hex(caso.quadro))
        << "code " << caso.codigo << " text '" << caso.texto.value_or("<none>") << "'";
  }
}

TRegistro Num(int codigo, int valor, std::string exibicao) {
  return {static_cast<std::uint8_t>(codigo), false, static_cast<std::uint16_t>(valor),
          std::move(exibicao)};
}
TRegistro Txt(int codigo, std::string exibicao) {
  return {static_cast<std::uint8_t>(codigo), true, 0, std::move(exibicao)};
}

struct CasoResposta {
  const char* nome;
  std::string resposta;
  std::vector<TRegistro> registros;
  std::string sobra;
};

TEST(DecodificaResposta, DecodesRecordsInSequenceAndLeavesTheTail) {
  const CasoResposta casos[] = {
      {"plain echo", Bytes({0, 0x0A, 0, 2}), {Num(10, 2, "2")}, ""},
      {"first byte not examined", Bytes({0x55, 0x10, 0, 0x96}), {Num(16, 150, "150")}, ""},
      {"K 1000", Bytes({0, 0x1B, 0x03, 0xE8}), {Num(27, 1000, "1.000")}, ""},
      {"K 500", Bytes({0, 0x1B, 0x01, 0xF4}), {Num(27, 500, ".500")}, ""},
      {"K 123", Bytes({0, 0x1C, 0, 123}), {Num(28, 123, ".123")}, ""},
      {"K 64000", Bytes({0, 0x1C, 0xFA, 0x00}), {Num(28, 64000, "64.000")}, ""},
      {"K 5", Bytes({0, 0x1C, 0, 5}), {Num(28, 5, ".005")}, ""},
      {"K 0", Bytes({0, 0x1B, 0, 0}), {Num(27, 0, ".000")}, ""},
      {"version 123", Bytes({0, 0x20, 0, 123}), {Num(32, 123, "1.2.3")}, ""},
      {"version 1000", Bytes({0, 0x20, 0x03, 0xE8}), {Num(32, 1000, "1.0.00")}, ""},
      {"version 64000", Bytes({0, 0x20, 0xFA, 0x00}), {Num(32, 64000, "6.4.000")}, ""},
      {"version 5", Bytes({0, 0x20, 0, 5}), {Num(32, 5, "5..")}, ""},
      {"version 0", Bytes({0, 0x20, 0, 0}), {Num(32, 0, "0..")}, ""},
      {"version 45", Bytes({0, 0x20, 0, 45}), {Num(32, 45, "4.5.")}, ""},
      {"cell", Bytes({0, 0x29, 0x01, 0x00}), {Num(41, 256, "256")}, ""},
      {"largest value", Bytes({0, 0x47, 0xFF, 0xFF}), {Num(71, 65535, "65535")}, ""},
      {"seven bytes", Bytes({0, 0x0A, 0, 3, 0, 0x0B, 0}), {Num(10, 3, "3")}, Bytes({0, 0x0B, 0})},
      {"three bytes", Bytes({0, 0x0A, 0}), {}, Bytes({0, 0x0A, 0})},
      {"empty", "", {}, ""},
      {"several",
       Bytes({0, 0x0A, 0, 1, 0, 0x14, 0, 1, 0, 0x1C, 0x03, 0xE8}),
       {Num(10, 1, "1"), Num(20, 1, "1"), Num(28, 1000, "1.000")},
       ""},
      {"name with inner blanks and nulls",
       std::string("\0\x25", 2) + "Vazao  total" + std::string(4, '\0'),
       {Txt(37, "Vazaototal")},
       ""},
      {"name then number",
       std::string("\0\x25", 2) + "Temperatura     " + Bytes({0, 0x0A, 0, 2}),
       {Txt(37, "Temperatura"), Num(10, 2, "2")},
       ""},
      {"short name", std::string("\0\x26", 2) + "Temp", {Txt(38, "Temp")}, ""},
      {"degree after a blank", Bytes({0, 0x27, ' ', 0xDF, 'C', ' '}), {Txt(39, "C")}, ""},
      {"degree first stays",
       Bytes({0, 0x27, 0xDF, 'C', ' ', ' '}),
       {Txt(39,
            "\xDF"
            "C")},
       ""},
      {"degree rule is the unit's only",
       Bytes({0, 0x26, ' ', 0xDF, 'C', ' '}),
       {Txt(38,
            "\xDF"
            "C")},
       ""},
      {"text cut short by the end", std::string("\0\x25", 2) + "Na", {Txt(37, "Na")}, ""},
      {"unit cut short", Bytes({0, 0x27, 'm', '3'}), {Txt(39, "m3")}, ""},
      {"shifted reply is taken as it comes",
       Bytes({0x0A, 0, 2, 0, 0x0B, 0, 7, 0}),
       {Num(0, 0x0200, "512"), Num(0, 0x0700, "1792")},
       ""},
  };
  for (const CasoResposta& caso : casos) {
    std::string resposta = caso.resposta;
    EXPECT_EQ(DecodificaResposta(resposta), caso.registros) << caso.nome;
    EXPECT_EQ(Hex(resposta), Hex(caso.sobra)) << caso.nome;
  }
}

}  // namespace
