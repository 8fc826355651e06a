#include "Validacao.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "SysUtils.h"

namespace quorix {

namespace {

// Nominal widths of the Parshall flumes the instrument knows, in cm.
constexpr int kLargurasParshall[] = {7, 15, 22, 30, 45, 60, 90, 120, 150, 180, 210, 240};

}  // namespace

bool EntradaValida(const std::string& texto, const std::string& hint, bool calhaParshall) {
  double numero = 0;
  if (!vcl::TryStrToFloat(texto, numero)) return false;
  const double n = std::trunc(numero);

  // A hint without ";" leaves the maximum empty, which is not a number.
  const std::size_t separador = hint.find(';');
  const std::string textoMinimo = hint.substr(0, separador);
  const std::string textoMaximo =
      separador == std::string::npos ? std::string() : hint.substr(separador + 1);
  std::int32_t minimo = 0;
  std::int32_t maximo = 0;
  if (!vcl::TryStrToInt(textoMinimo, minimo) || !vcl::TryStrToInt(textoMaximo, maximo)) {
    return false;
  }

  if (n > maximo || numero < minimo) return false;
  if (calhaParshall) {
    return std::find(std::begin(kLargurasParshall), std::end(kLargurasParshall), n) !=
           std::end(kLargurasParshall);
  }
  return true;
}

}  // namespace quorix
