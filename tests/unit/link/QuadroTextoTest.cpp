#include <gtest/gtest.h>

#include <string>

#include "QuadroTexto.h"

namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string texto;
  for (const int byte : bytes) texto += static_cast<char>(byte);
  return texto;
}

struct Caso {
  int codigo;
  std::string texto;
  std::string quadro;
};

TEST(QuadroTexto, PreparesPadsAndCutsTheText) {
  const Caso casos[] = {
      {37, "Temperatura", B({0x00, 0x25}) + "Temperatura     "},
      {38, "Temp", B({0x00, 0x26, 0x54, 0x65, 0x6D, 0x70})},
      {39, "C", B({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20})},
      {39, "m 3", B({0x00, 0x27, 0x6D, 0x33, 0x20, 0x20})},
      {39, "c", B({0x00, 0x27, 0x63, 0x20, 0x20, 0x20})},
      {39, "CC", B({0x00, 0x27}) + "CC  "},
      {39, B({0xB0}) + "C", B({0x00, 0x27, 0xB0}) + "C  "},
      {39, " C ", B({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20})},
      {38, "C", B({0x00, 0x26, 0xDF, 0x43, 0x20, 0x20})},
      {37, "Vazao do canal 1", B({0x00, 0x25}) + "Vazaodocanal1   "},
      {37, "ABCDEFGHIJKLMNOP", B({0x00, 0x25}) + "ABCDEFGHIJKLMNOP"},
      {37, "ABCDEFGHIJKLMNOPQRS", B({0x00, 0x25}) + "ABCDEFGHIJKLMNOP"},
      {38, "Tempo", B({0x00, 0x26}) + "Temp"},
      {39, "", B({0x00, 0x27}) + "    "},
      {39, "   ", B({0x00, 0x27}) + "    "},
      {37, "", B({0x00, 0x25}) + std::string(16, ' ')},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(quorix::QuadroTexto(static_cast<std::uint8_t>(caso.codigo), caso.texto), caso.quadro)
        << caso.codigo << " \"" << caso.texto << '"';
  }
}

}  // namespace
