// The parameter catalogue of the main window as one table: every row is a
// button that sends a parameter, the edit holding the value to send and the
// read-only echo of what the instrument reported. The window is built from
// this table, and the tests check the window against it.
#pragma once

#include <array>
#include <cstdint>

namespace quorix {

// A group box of the main window that holds parameter rows.
struct TGrupoCatalogo {
  const char* nome;
  const char* titulo;
  int left, top, width, height;
};

struct TLinhaCatalogo {
  std::uint8_t codigo;
  const char* grupo;  // title of the group box the row stands in
  int linha;          // place inside the group, 0 = top
  const char* botao;
  const char* legenda;
  const char* edit;
  const char* faixa;  // "<minimum>;<maximum>", kept as the edit's hint
  const char* padrao;
  const char* eco;
  // Tooltip given at the end of the window's creation; nullptr for none.
  const char* dica;
  // Tooltip the button carries before that; nullptr for none.
  const char* dicaInicial;
};

inline constexpr int kLinhasCatalogo = 21;

extern const std::array<TGrupoCatalogo, 4> kGruposCatalogo;

// The rows in the order they stand on the window, top to bottom per group.
extern const std::array<TLinhaCatalogo, kLinhasCatalogo> kCatalogo;

// The order the rows' controls are created in, which every scan over the
// edits follows: the row of code 28 is created before the row of code 27,
// although 27 stands above it.
extern const std::array<std::uint8_t, kLinhasCatalogo> kOrdemCriacao;

// The row of a code, or nullptr when the code has none.
const TLinhaCatalogo* LinhaDoCodigo(std::uint8_t codigo);

// The zero-totaliser button is the twentieth button that gets its tooltip at
// the end of creation; it has no row.
inline constexpr const char* kDicaZeroTot = "Zera o valor do totalizador parcial.";

}  // namespace quorix
