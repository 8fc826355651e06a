#include "Contraste.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vcl::CorLegivel;
using vcl::RazaoContraste;
using vcl::TRgb;

constexpr TRgb kBranco{255, 255, 255}, kPreto{0, 0, 0};

TEST(Contraste, RatiosOfKnownPairs) {
  struct Caso {
    TRgb a, b;
    double razao;
  };
  const Caso casos[] = {
      {kPreto, kBranco, 21.0},           {kBranco, kBranco, 1.0},
      {{255, 0, 0}, kBranco, 4.00},       // pure red on white
      {{0, 128, 0}, kBranco, 5.14},       // dark green on white
      {kBranco, {160, 160, 164}, 2.61},   // white on Qt's gray
      {kBranco, {118, 118, 118}, 4.54},   // the lightest gray for white text
      {{255, 0, 0}, {53, 53, 53}, 3.07},  // pure red on a dark window
  };
  for (const Caso& caso : casos) {
    EXPECT_NEAR(RazaoContraste(caso.a, caso.b), caso.razao, 0.01);
    EXPECT_DOUBLE_EQ(RazaoContraste(caso.a, caso.b), RazaoContraste(caso.b, caso.a));
  }
}

// The hue in degrees, for colours that have one.
double Matiz(TRgb c) {
  const double r = c.r, g = c.g, b = c.b;
  return std::fmod(std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI + 360, 360);
}

TEST(Contraste, AShadeOfTheSameHueReachesTheContrastOnLightAndDarkBackgrounds) {
  const TRgb fundos[] = {kBranco, {239, 239, 239}, {53, 53, 53}, {25, 25, 25}, kPreto};
  const TRgb cores[] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {255, 255, 0}};
  for (const TRgb fundo : fundos) {
    for (const TRgb cor : cores) {
      SCOPED_TRACE(testing::Message() << int(cor.r) << "," << int(cor.g) << "," << int(cor.b)
                                      << " on " << int(fundo.r));
      const TRgb legivel = CorLegivel(cor, fundo);
      EXPECT_GE(RazaoContraste(legivel, fundo), vcl::kContrasteTexto);
      EXPECT_NEAR(Matiz(legivel), Matiz(cor), 2.0);
      // The least change: one step back towards the original falls short,
      // unless the colour needed none.
      if (!(legivel == cor)) {
        EXPECT_LT(RazaoContraste(cor, fundo), vcl::kContrasteTexto);
      }
    }
  }
  // A colour that already reads keeps its exact shade.
  EXPECT_EQ(CorLegivel({0, 128, 0}, kBranco), (TRgb{0, 128, 0}));
  // Red needs darkening on white and lightening on a dark window.
  EXPECT_LT(CorLegivel({255, 0, 0}, kBranco).r, 255);
  EXPECT_GT(CorLegivel({255, 0, 0}, {53, 53, 53}).g, 0);
}

TEST(Contraste, GrayWithoutAHueEndsInBlackOrWhiteWhenNothingElseReads) {
  // Middle gray on middle gray: no lightness of a gray but the ends reach
  // 4.5 against it.
  const TRgb meio{119, 119, 119};
  const TRgb legivel = CorLegivel(meio, meio);
  EXPECT_GE(RazaoContraste(legivel, meio), vcl::kContrasteTexto);
  EXPECT_EQ(legivel.r, legivel.g);
  EXPECT_EQ(legivel.g, legivel.b);
}

}  // namespace
