// The parameter file (extension Qrx): one instrument's configuration as 58
// positional 8-bit text lines, each ended by CR LF. Lines 1-21 are the
// numeric parameters, 22-53 the linearisation table point by point
// (frequency, then flow), 54-56 the quantity name, short name and unit, and
// 57-58 the unit again, which no reader interprets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorix {

inline constexpr int kParametrosArquivo = 21;
inline constexpr int kPontosArquivo = 16;
inline constexpr int kLinhasArquivo = 58;

// The parameter codes of lines 1-21 in file order: code 28 (the 4..20 mA K
// factor) comes before code 27 (the frequency K factor).
inline constexpr std::array<std::uint8_t, kParametrosArquivo> kCodigosArquivo{
    10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 28, 27, 29, 30, 31, 33};

// A whole configuration as texts. What is saved comes from the echo fields
// (what the instrument last reported); what is opened goes to the editable
// fields, so `parametros` holds echo texts on the way out and edit texts on
// the way in.
struct TArquivoFlow {
  std::array<std::string, kParametrosArquivo> parametros;
  // Per point: [0] the frequency cell, [1] the flow cell, as the grid holds
  // them.
  std::array<std::array<std::string, 2>, kPontosArquivo> tabela;
  std::string grandeza;
  std::string grandezaAbrev;
  std::string unidade;
};

// An echo's text as a file line: the first "." is dropped (a K factor shows
// 1.000 for the stored 1000), and what remains must be a decimal whole
// number (leading blanks and one sign allowed, nothing after the digits);
// anything else, an empty echo included, is stored as "0".
std::string LinhaDoEco(const std::string& eco);

// A stored K factor in the fixed-point form the K edits take: zeros in front
// up to three characters, then a point before the last three ("500" ->
// ".500", "" -> ".000", "12345" -> "12.345").
std::string TextoDoK(const std::string& linha);

std::string FormataArquivoFlow(const TArquivoFlow& arquivo);

// The largest file text a parameter file is read from: far more than 58
// lines of grid cells and names ever take, so a large file picked by mistake
// cannot stall the window.
inline constexpr std::size_t kMaxArquivoFlow = 1024 * 1024;

// Reads a file's text into the fields it fills: the two K lines in their
// fixed-point form, every other text unchanged. A short file reads as if
// every missing line were empty; lines past 58 are not read. `cortado` says
// the text is only the head of a larger file: its 58 lines must then end
// inside the text, or it is no parameter file and nothing is read.
std::optional<TArquivoFlow> LeArquivoFlow(const std::string& texto, bool cortado = false);

}  // namespace quorix
