// The tool's values beside the instrument's: whether an edit and its echo
// hold the same value as the instrument reads it, the list of what a
// download would change, and the check of a download against its echoes.
// Texts in are bytes (the instrument's 8-bit code page); texts out are UTF-8
// for the message boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorix {

// The frame a download sends for the value text of a code: a parameter row
// (10..33) loses its first "." and goes out as 0 when it is not a number; a
// table cell (40..71) goes out as typed, 123 when empty; a quantity text
// (37..39) as its text frame. Two texts that give the same frame are the
// same value to the instrument: "007" and "7", "1.000" and "1000" for a K
// factor, "Temp Ext" and "TempExt" for a name.
std::string QuadroDoValor(std::uint8_t codigo, const std::string& texto);
bool MesmoValor(std::uint8_t codigo, const std::string& texto, const std::string& eco);

// How the instrument will report the value a text sends, as its echo shows
// it: "1.500" for a K factor typed "1.5", "75" for a Parshall width typed
// "7.5", a name without its blanks. A cell that is not a number stays as
// typed.
std::string ValorComoEco(std::uint8_t codigo, const std::string& texto);

// What the technician calls the value of a code (UTF-8): the button's
// caption for a parameter row, the names window's caption for a quantity
// text, "Célula 3, vazão" for a table cell.
std::string NomeDoCodigo(std::uint8_t codigo);

// One value to send beside the instrument's: `eco` empty when the
// instrument has not reported it.
struct TValorEco {
  std::uint8_t codigo = 0;
  std::string valor;
  std::string eco;
};

// Whether the echo is to be marked: it holds a value and the edit would
// send another one. An empty edit counts, since a download sends it too.
bool Difere(const TValorEco& item);

// The lines below a download's question: "Filtro para frequencia: 8 → 5"
// (the instrument's value, then the value to send) for each value that
// differs, "Nenhum valor difere do instrumento." when none does, "Os valores
// do instrumento não foram lidos (UpLoad)." when no echo holds a value.
std::vector<std::string> ListaDiferencas(const std::vector<TValorEco>& itens);

// The question with its list below, lines joined by CR LF.
std::string ConfirmacaoComDiferencas(const std::string& pergunta,
                                     const std::vector<TValorEco>& itens);

// One value a download sent and what came back for it since it went out.
struct TEnviado {
  std::uint8_t codigo = 0;
  std::string valor;
  std::optional<std::string> eco;
};

struct TResultadoConferencia {
  int conferidos = 0;
  int total = 0;
  // UTF-8, one line each: "Filtro para frequencia: enviado 5, instrumento 8"
  // or "...: enviado 5, sem resposta".
  std::vector<std::string> falhas;
};

TResultadoConferencia ConfereDownload(const std::vector<TEnviado>& enviados);

// The box's text: "21 de 21 parâmetros conferidos." or that line with the
// values that differ or never came back below it. `oQue` names what was
// sent in the plural ("parâmetros", "valores da tabela").
std::string TextoConferencia(const TResultadoConferencia& resultado, const std::string& oQue);

// A download cut short: how far it got and that it must be repeated.
// `porque` says what stopped it ("pela perda da porta").
std::string TextoInterrompido(int enviados, int total, const std::string& porque);

}  // namespace quorix
