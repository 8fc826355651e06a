// Colours as the tests compare them.
#pragma once

#include <QColor>
#include <algorithm>
#include <cstdlib>

namespace quorix_test {

// A coloured text shows its colour's hue in whatever shade reads on the
// palette's background: red stays red, however dark.
inline bool MesmoMatiz(const QColor& a, const QColor& b) {
  const int diferenca = std::abs(a.hslHue() - b.hslHue());
  return a.hslSaturation() > 128 && b.hslSaturation() > 128 &&
         std::min(diferenca, 360 - diferenca) <= 3;
}

}  // namespace quorix_test
