#include <gtest/gtest.h>

#include <string>

#include "ByteString.h"
#include "QuadroTexto.h"

namespace {

struct Caso {
  int codigo;
  std::string texto;
  std::string quadro;
};

TEST(QuadroTexto, PreparesPadsAndCutsTheText) {
  const Caso casos[] = {
      {37, "Temperatura", Bytes({0x00, 0x25}) + "Temperatura     "},
      {38, "Temp", Bytes({0x00, 0x26, 0x54, 0x65, 0x6D, 0x70})},
      {39, "C", Bytes({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20})},
      {39, "m 3", Bytes({0x00, 0x27, 0x6D, 0x33, 0x20, 0x20})},
      {39, "c", Bytes({0x00, 0x27, 0x63, 0x20, 0x20, 0x20})},
      {39, "CC", Bytes({0x00, 0x27}) + "CC  "},
      {39, Bytes({0xB0}) + "C", Bytes({0x00, 0x27, 0xB0}) + "C  "},
      {39, " C ", Bytes({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20})},
      {38, "C", Bytes({0x00, 0x26, 0xDF, 0x43, 0x20, 0x20})},
      {37, "Vazao do canal 1", Bytes({0x00, 0x25}) + "Vazaodocanal1   "},
      {37, "ABCDEFGHIJKLMNOP", Bytes({0x00, 0x25}) + "ABCDEFGHIJKLMNOP"},
      {37, "ABCDEFGHIJKLMNOPQRS", Bytes({0x00, 0x25}) + "ABCDEFGHIJKLMNOP"},
      {38, "Tempo", Bytes({0x00, 0x26}) + "Temp"},
      {39, "", Bytes({0x00, 0x27}) + "    "},
      {39, "   ", Bytes({0x00, 0x27}) + "    "},
      {37, "", Bytes({0x00, 0x25}) + std::string(16, ' ')},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(quorix::QuadroTexto(static_cast<std::uint8_t>(caso.codigo), caso.texto), caso.quadro)
        << caso.codigo << " \"" << caso.texto << '"';
  }
}

}  // namespace
