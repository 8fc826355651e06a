#include "Contraste.h"

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

double Linear(std::uint8_t canal) {
  const double c = canal / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct THsl {
  double h, s, l;  // h in turns (0..1), s and l 0..1
};

THsl ParaHsl(TRgb cor) {
  const double r = cor.r / 255.0, g = cor.g / 255.0, b = cor.b / 255.0;
  const double maximo = std::max({r, g, b}), minimo = std::min({r, g, b});
  const double l = (maximo + minimo) / 2;
  const double d = maximo - minimo;
  if (d == 0) return {0, 0, l};
  const double s = d / (1 - std::abs(2 * l - 1));
  double h;
  if (maximo == r) {
    h = std::fmod((g - b) / d + 6, 6);
  } else if (maximo == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h / 6, s, l};
}

TRgb DeHsl(THsl hsl) {
  const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  const double h = hsl.h * 6;
  const double x = c * (1 - std::abs(std::fmod(h, 2) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = c, g = x;
  } else if (h < 2) {
    r = x, g = c;
  } else if (h < 3) {
    g = c, b = x;
  } else if (h < 4) {
    g = x, b = c;
  } else if (h < 5) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  const double m = hsl.l - c / 2;
  const auto canal = [m](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255));
  };
  return {canal(r), canal(g), canal(b)};
}

}  // namespace

double Luminancia(TRgb cor) {
  return 0.2126 * Linear(cor.r) + 0.7152 * Linear(cor.g) + 0.0722 * Linear(cor.b);
}

double RazaoContraste(TRgb a, TRgb b) {
  const double la = Luminancia(a), lb = Luminancia(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TRgb CorLegivel(TRgb cor, TRgb fundo, double minimo) {
  if (RazaoContraste(cor, fundo) >= minimo) return cor;
  // Black and white are the ends of every hue's lightness; the background
  // is nearer one of them, and the text moves towards the other.
  const bool fundoClaro =
      RazaoContraste(fundo, TRgb{0, 0, 0}) >= RazaoContraste(fundo, TRgb{255, 255, 255});
  THsl hsl = ParaHsl(cor);
  // One step of lightness is finer than one step of an 8-bit channel, so no
  // shade is skipped.
  constexpr double kPasso = 1.0 / 512;
  for (;;) {
    hsl.l = fundoClaro ? hsl.l - kPasso : hsl.l + kPasso;
    if (hsl.l <= 0 || hsl.l >= 1) break;
    const TRgb tom = DeHsl(hsl);
    if (RazaoContraste(tom, fundo) >= minimo) return tom;
  }
  return fundoClaro ? TRgb{0, 0, 0} : TRgb{255, 255, 255};
}

}  // namespace vcl
