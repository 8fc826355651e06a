// Colours as the tests compare them.
#pragma once

#include <QColor>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Contraste.h"

namespace quorix_test {

// A coloured text shows its colour's hue in whatever shade reads on the
// palette's background: red stays red, however dark.
inline bool MesmoMatiz(const QColor& a, const QColor& b) {
  const int diferenca = std::abs(a.hslHue() - b.hslHue());
  return a.hslSaturation() > 128 && b.hslSaturation() > 128 &&
         std::min(diferenca, 360 - diferenca) <= 3;
}

// The contrast between two colours, as the guidelines for text measure it.
inline double Contraste(const QColor& a, const QColor& b) {
  const auto rgb = [](const QColor& c) {
    return vcl::TRgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue())};
  };
  return vcl::RazaoContraste(rgb(a), rgb(b));
}

}  // namespace quorix_test
