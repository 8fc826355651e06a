// Line-by-line reading of the program's 8-bit text files, the way the
// run-time library reads a text file: a line ends at CR (an LF right after
// it belongs to the same line end) or at a lone LF, and past the end of the
// text every line reads as empty without any error.
#pragma once

#include <cstddef>
#include <string>

namespace quorix {

class TLinhasTexto {
 public:
  explicit TLinhasTexto(const std::string& texto) : texto_(texto) {}

  std::string Proxima() {
    const std::size_t inicio = pos_;
    while (pos_ < texto_.size() && texto_[pos_] != '\r' && texto_[pos_] != '\n') ++pos_;
    std::string linha = texto_.substr(inicio, pos_ - inicio);
    if (pos_ < texto_.size() && texto_[pos_++] == '\r' && pos_ < texto_.size() &&
        texto_[pos_] == '\n')
      ++pos_;
    return linha;
  }

  // How far the lines read so far reach into the text.
  std::size_t Posicao() const { return pos_; }

 private:
  const std::string& texto_;
  std::size_t pos_ = 0;
};

}  // namespace quorix
