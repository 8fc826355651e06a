// Contrast between a text colour and its background as the web's
// accessibility guidelines measure it (relative luminance of sRGB), and the
// shade of a colour that reaches a given contrast against a background
// while keeping its hue, so a red title stays red on a dark desktop.
#pragma once

#include <cstdint>

namespace vcl {

struct TRgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The contrast the guidelines ask of normal-size text.
inline constexpr double kContrasteTexto = 4.5;

// Relative luminance, 0 (black) to 1 (white).
double Luminancia(TRgb cor);

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on
// white; the same whichever is given first.
double RazaoContraste(TRgb a, TRgb b);

// `cor` itself when it already reaches `minimo` against `fundo`; otherwise
// the same hue and saturation with the lightness moved away from the
// background, darker on a light one and lighter on a dark one, by the
// least step that reaches `minimo`. Black or white when no shade of the hue
// does.
TRgb CorLegivel(TRgb cor, TRgb fundo, double minimo = kContrasteTexto);

}  // namespace vcl
