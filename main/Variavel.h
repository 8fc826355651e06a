// The download queue shared by the download of all parameters and the table
// download, its cursor, and the rules that fill it and send from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorix {

class TItemDownload {
 public:
  const std::string& Texto() const { return texto_; }
  // Keeps only the first kTamanhoTexto characters.
  void SetTexto(const std::string& texto);

  // The parameter code to send; 0 or less ends the queue.
  std::int32_t Codigo = 0;

  static constexpr std::size_t kTamanhoTexto = 40;

 private:
  std::string texto_;
};

// 40 entries numbered 1 to 40, as the cursor counts them.
class TFilaDownload {
 public:
  static constexpr int kEntradas = 40;
  // `numero` is 1..40; anything else throws std::out_of_range.
  TItemDownload& operator[](int numero);
  const TItemDownload& operator[](int numero) const;

 private:
  std::array<TItemDownload, kEntradas> itens_;
};

// The process-wide queue and the number (1..40) of the next entry to send.
extern TFilaDownload DownloadQueue;
extern int DownloadCursor;

// A sequence stops before this entry: at most 34 entries go out.
inline constexpr int kCursorFimDownload = 35;

// Sets the code of every entry to 0; the texts stay. Every filling begins
// with it.
void ZeraFilaDownLoad(TFilaDownload& fila);

// One edit of the main window, as the download reads it.
struct TEditValor {
  int tag = 0;
  std::string texto;
};

// The three quantity texts: name (code 37), short name (38), unit (39).
struct TNomesGrandeza {
  std::string grandeza, abreviado, unidade;
};

// The main window's download: clears the queue, then from entry 1 queues every
// value edit (Tag 10..98), in creation order, as the decimal text of its
// integer value with the first "." removed (0 when it is not a number), then,
// when given, the three quantity texts as their text frames without the
// leading 0x00. Puts the cursor back to 1; switching the sending timer on is
// the window's part.
void PreencheFilaDownload(TFilaDownload& fila, int& cursor, const std::vector<TEditValor>& edits,
                          const std::optional<TNomesGrandeza>& nomes);

// The table download: clears the queue, then queues the 16 points column by
// column, each point's frequency (codes 40, 42 ... 70) before its flow
// (41, 43 ... 71), as the cells' texts (cut to 40 characters). Entries 33 to
// 40 stay ended. Puts the cursor back to 1. `pontos` holds the 16 points
// (frequency, flow) in column order.
void PreencheFilaTabela(TFilaDownload& fila, int& cursor,
                        const std::vector<std::pair<std::string, std::string>>& pontos);

// Why the table download must not start: the first cell, in column order
// and frequency before flow, whose text is not a whole number from 0 to
// 65535 of at most 40 characters, named by its column and row; empty when
// every cell is one. A larger number would reach the instrument as its low
// 16 bits, a text that is not a number as a frame without a value, and a
// longer one cut.
std::string CelulaForaDaFaixa(const std::vector<std::pair<std::string, std::string>>& pontos);

// The parameter frame of a code and a value text: 0x00, code, then the
// value's high and low bytes when the text is an integer (low eight bits of
// each), nothing when it is not.
std::string QuadroParametro(std::uint8_t codigo, const std::string& texto);

// One firing of the sending timer: the frame of the entry at the cursor, and
// the cursor moved on; nothing when the entry's code is 0 or less or the
// cursor has reached 35. An empty value text is sent as 123; a quantity text
// (codes 37..39) goes out as its text frame.
std::optional<std::string> ProximoQuadroDownload(const TFilaDownload& fila, int& cursor);

}  // namespace quorix
