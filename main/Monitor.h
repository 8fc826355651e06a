// The traffic monitor's content as the rich-text box's line list sees it:
// lines of runs, each run a text with the character attributes it was written
// with. The window's REditor only mirrors this model, through an observer, so
// the layout rules are tested without Qt and every operation touches only the
// lines it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
// A frame the port refused: grey, not underlined, so it does not read as sent.
inline constexpr Atributos kAtributosRecusado{{128, 128, 128}, false};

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
  // The changes one record makes come between these two, so a view can show
  // them as one change instead of one per line.
  virtual void InicioLote() {}
  virtual void FimLote() {}
};

// Local wall time in milliseconds since 1970-01-01 00:00 of the local
// calendar: what a clock on the wall shows, so a day is a multiple of
// 86400000 and formatting needs no time zone.
using Instante = std::int64_t;
Instante AgoraLocal();

// Directions of DisplayPorta: what the monitor was told of a frame.
inline constexpr int kDirecaoRecebido = 0;
inline constexpr int kDirecaoEnviado = 1;
// A frame the port refused: nothing went out on the line.
inline constexpr int kDirecaoRecusado = 2;
// A note on the line itself (the port lost, the port back), whose text is
// the record's data.
inline constexpr int kDirecaoNota = 3;

// One frame as it went over the line (or was refused), kept for the traffic
// file and for showing it again in another format.
struct RegistroTrafego {
  Instante instante = 0;
  int direcao = kDirecaoRecebido;
  std::string dados;
  // A reply's time from the send it answers, in ms; -1 when it answers none.
  std::int64_t resposta = -1;
  friend bool operator==(const RegistroTrafego&, const RegistroTrafego&) = default;
};

// All traffic since start, at a bounded cost: when the frames held pass
// `limite` bytes (frame bytes plus each record's own size) the oldest go and
// are counted, so a tool left running for days keeps its latest traffic and
// says how much it let go.
class TTrafego {
 public:
  explicit TTrafego(std::size_t limite);
  void Acrescenta(RegistroTrafego registro);
  const std::deque<RegistroTrafego>& Registros() const { return registros_; }
  // Number of the record at Registros().front() in the whole run; records
  // before it were let go.
  std::uint64_t Primeiro() const { return primeiro_; }
  // Number the next record gets: every record of the run so far.
  std::uint64_t Total() const { return primeiro_ + registros_.size(); }
  std::size_t Custo() const { return custo_; }
  std::size_t Limite() const { return limite_; }

 private:
  static std::size_t CustoDe(const RegistroTrafego& registro);

  std::size_t limite_;
  std::size_t custo_ = 0;
  std::uint64_t primeiro_ = 0;
  std::deque<RegistroTrafego> registros_;
};

// 32 MiB: a frame of a few bytes costs about 70, so some 470 000 frames are
// kept, nearly a day of one exchange every 300 ms without a pause.
inline constexpr std::size_t kLimiteTrafego = std::size_t{32} << 20;

// How the monitor writes its lines. Decimal with no time is the default.
struct FormatoMonitor {
  bool hexadecimal = false;
  // Each line starts with the time it was written, and a reply adds its time
  // from the request.
  bool horario = false;
  friend bool operator==(const FormatoMonitor&, const FormatoMonitor&) = default;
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

  // The traffic written through DisplayPorta, whether or not the lines
  // showed it, and the clock that stamps it.
  TTrafego Trafego{kLimiteTrafego};
  std::function<Instante()> Relogio = AgoraLocal;

  FormatoMonitor Formato() const { return formato_; }
  // Writes the lines again from the traffic since the last "Apaga Rx", in
  // the new format; the observer sees it as a clear and the writes.
  void SetFormato(const FormatoMonitor& formato);
  // Writes the lines again in the same format, for an observer that now
  // draws them otherwise (the desktop's palette changed).
  void Reescreve();
  // Number of the first traffic record the lines show.
  std::uint64_t InicioLinhas() const { return inicioLinhas_; }

  // The observer is told of every change after it is made; nullptr for none.
  void SetObserver(IMonitorObserver* observer) { observer_ = observer; }
  IMonitorObserver* Observer() const { return observer_; }

 private:
  void ConfereIndice(int indice) const;
  void Escreve(std::size_t indice, const std::string& texto);

  std::vector<Linha> linhas_;
  IMonitorObserver* observer_ = nullptr;
  FormatoMonitor formato_;
  std::uint64_t inicioLinhas_ = 0;
};

// Lines beyond which the monitor writes nothing more.
inline constexpr int kMaxLinhasMonitor = 3000;

// The decimal text of a byte followed by one blank: "0 ", "255 ".
std::string FormataPalavra(std::uint8_t valor);
// The same in two upper-case hexadecimal digits when `hexadecimal`: "0A ".
std::string FormataPalavra(std::uint8_t valor, bool hexadecimal);
// Shows one record on the lines in the monitor's format, as DisplayPorta
// does, without keeping it in the traffic.
void MostraRegistro(TMonitorLinhas& monitor, const RegistroTrafego& registro);

// "hh:mm:ss.mmm" of the day of `instante`.
std::string FormataHorario(Instante instante);

// Writes `dados` into the monitor: direcao 1 = sent (the line ends with
// "(Tx)"), 0 = received, 2 = refused by the port (the line ends with
// "(não enviado)"). The frame is kept in the monitor's traffic, stamped by
// its clock or with `instante`, even when the line cap keeps it off the
// lines. Giving the box the focus is the window's part.
void DisplayPorta(TMonitorLinhas& monitor, const std::string& dados, int direcao);
void DisplayPorta(TMonitorLinhas& monitor, const std::string& dados, int direcao,
                  Instante instante);

// The traffic file: one line per frame, "dd/mm/aaaa hh:mm:ss.mmm", "Tx" or
// "Rx", the bytes in the chosen base, a refused frame's "(não enviado)" and a
// reply's time; CR LF line ends, 8-bit text. A first line says how many
// frames the bound let go, when it let any go.
std::string TextoTrafego(const TTrafego& trafego, bool hexadecimal);

// Writes a note on the line itself on a line of its own, so it never joins
// a reply's bytes; what is received next starts on the line after it. The
// note is kept in the traffic with the frames, so another format and the
// traffic file show it too.
void DisplayNota(TMonitorLinhas& monitor, const std::string& texto);

}  // namespace quorix
