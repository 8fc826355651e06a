// The traffic monitor's content as the rich-text box's line list sees it:
// lines of runs, each run a text with the character attributes it was written
// with. The window's REditor only mirrors this model, through an observer, so
// the layout rules are tested without Qt and every operation touches only the
// lines it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorix {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Atributos {
  Rgb cor;
  bool sublinhado = false;
  friend bool operator==(const Atributos&, const Atributos&) = default;
};

// Sent frames: green RGB(0, 128, 0), underlined; received bytes: red.
inline constexpr Atributos kAtributosTx{{0, 128, 0}, true};
inline constexpr Atributos kAtributosRx{{255, 0, 0}, false};
// Notes on the line itself (the port lost, the port back): blue.
inline constexpr Atributos kAtributosNota{{0, 0, 255}, false};

struct Trecho {
  std::string texto;
  Atributos atributos;
  friend bool operator==(const Trecho&, const Trecho&) = default;
};

using Linha = std::vector<Trecho>;

// What a view needs to follow the model one change at a time.
class IMonitorObserver {
 public:
  virtual ~IMonitorObserver() = default;
  // A new empty line was put at the end.
  virtual void LinhaAcrescentada() = 0;
  // Physical line `indice` was removed (never the last one).
  virtual void LinhaApagada(int indice) = 0;
  // `texto` was written at the end of physical line `indice` with `atributos`.
  virtual void TextoAcrescentado(int indice, const std::string& texto,
                                 const Atributos& atributos) = 0;
  // Everything was removed; one empty line is left.
  virtual void Limpo() = 0;
};

// The line list of a rich-text box. Physically there is always an empty last
// line: Add writes into it and opens a new one, and only counted lines can be
// deleted or written to. Count() leaves that empty last line out, as the
// platform's line list does, so it is the physical size minus one and costs
// nothing to ask.
class TMonitorLinhas {
 public:
  // The box starts with one empty line, the same state "Apaga Rx" leaves.
  TMonitorLinhas();

  int Count() const { return static_cast<int>(linhas_.size()) - 1; }
  // Physical lines, including the empty last one.
  int TotalLinhas() const { return static_cast<int>(linhas_.size()); }
  const Linha& Linhas(int indice) const { return linhas_.at(static_cast<std::size_t>(indice)); }
  std::string TextoLinha(int indice) const;
  // All lines joined by "\n", as a text control gives its plain text.
  std::string TextoPlano() const;

  // The character attributes in force at the insertion point: what the next
  // written text gets.
  Atributos SelAttributes = kAtributosRx;

  // Appends a line: the empty last line takes `texto` and a new empty last
  // line follows.
  void Add(const std::string& texto);
  // Deletes counted line `indice`; an index outside 0..Count()-1 throws
  // std::out_of_range.
  void Delete(int indice);
  // Replaces counted line `indice` with its own text followed by `texto`.
  // The line's existing runs keep their attributes; the appended text gets
  // SelAttributes (a run that ends with the same attributes is extended).
  // An index outside 0..Count()-1 throws std::out_of_range.
  void AcrescentaNaLinha(int indice, const std::string& texto);
  // "Apaga Rx": deletes all lines, then appends one empty line. Count() is
  // then 1, which lifts the line cap, and there is always a counted line for
  // the monitor's next write to go to.
  void ApagaRx();

  // The observer is told of every change after it is made; nullptr for none.
  void SetObserver(IMonitorObserver* observer) { observer_ = observer; }
  IMonitorObserver* Observer() const { return observer_; }

 private:
  void ConfereIndice(int indice) const;
  void Escreve(std::size_t indice, const std::string& texto);

  std::vector<Linha> linhas_;
  IMonitorObserver* observer_ = nullptr;
};

// Lines beyond which the monitor writes nothing more.
inline constexpr int kMaxLinhasMonitor = 3000;

// The decimal text of a byte followed by one blank: "0 ", "255 ".
std::string FormataPalavra(std::uint8_t valor);

// Writes `dados` into the monitor: direcao 1 = sent (the line ends with
// "(Tx)"), 0 = received. Giving the box the focus is the window's part.
void DisplayPorta(TMonitorLinhas& monitor, const std::string& dados, int direcao);

// Writes a note on the line itself on a line of its own, so it never joins
// a reply's bytes; what is received next starts on the line after it.
void DisplayNota(TMonitorLinhas& monitor, const std::string& texto);

}  // namespace quorix
