#include "Variavel.h"

#include <cmath>
#include <stdexcept>

#include "CaracteresQuorix.h"
#include "Conferencia.h"
#include "Instrumento.h"
#include "QuadroTexto.h"
#include "SysUtils.h"

namespace quorix {

TFilaDownload DownloadQueue;
int DownloadCursor = 1;

void TItemDownload::SetTexto(const std::string& texto) { texto_ = texto.substr(0, kTamanhoTexto); }

TItemDownload& TFilaDownload::operator[](int numero) {
  if (numero < 1 || numero > kEntradas) throw std::out_of_range("Download queue index");
  return itens_[static_cast<std::size_t>(numero - 1)];
}

const TItemDownload& TFilaDownload::operator[](int numero) const {
  return const_cast<TFilaDownload&>(*this)[numero];
}

void ZeraFilaDownLoad(TFilaDownload& fila) {
  for (int numero = 1; numero <= TFilaDownload::kEntradas; ++numero) fila[numero].Codigo = 0;
}

void PreencheFilaDownload(TFilaDownload& fila, int& cursor, const std::vector<TEditValor>& edits,
                          const std::optional<TNomesGrandeza>& nomes) {
  ZeraFilaDownLoad(fila);
  int numero = 1;
  const auto enfileira = [&](std::int32_t codigo, const std::string& texto) {
    // The sequence stops at entry 35 anyway; the queue has 40 places.
    if (numero > TFilaDownload::kEntradas) return;
    fila[numero].SetTexto(texto);
    fila[numero].Codigo = codigo;
    ++numero;
  };

  for (const TEditValor& edit : edits) {
    if (edit.tag <= 9 || edit.tag >= 99) continue;
    // Every code loses its first point, not only the K factors: "7.5" in the
    // Parshall row goes out as 75.
    std::string texto = edit.texto;
    if (const std::size_t ponto = texto.find('.'); ponto != std::string::npos)
      texto.erase(ponto, 1);
    std::int32_t valor = 0;
    if (!vcl::TryStrToInt(texto, valor)) valor = 0;
    enfileira(edit.tag, vcl::IntToStr(valor));
  }

  if (nomes) {
    const std::pair<std::uint8_t, const std::string*> textos[] = {
        {instrumento::kQuantityName, &nomes->grandeza},
        {instrumento::kQuantityShort, &nomes->abreviado},
        {instrumento::kQuantityUnit, &nomes->unidade}};
    for (const auto& [codigo, texto] : textos)
      enfileira(codigo, QuadroTexto(codigo, *texto).substr(1));
  }

  cursor = 1;
}

void PreencheFilaTabela(TFilaDownload& fila, int& cursor,
                        const std::vector<std::pair<std::string, std::string>>& pontos) {
  ZeraFilaDownLoad(fila);
  for (int coluna = 1; coluna <= instrumento::kTablePoints; ++coluna) {
    const auto& [frequencia, vazao] = pontos.at(static_cast<std::size_t>(coluna - 1));
    fila[2 * coluna - 1].SetTexto(frequencia);
    fila[2 * coluna - 1].Codigo = instrumento::FrequencyCode(coluna);
    fila[2 * coluna].SetTexto(vazao);
    fila[2 * coluna].Codigo = instrumento::FlowCode(coluna);
  }
  cursor = 1;
}

std::string CelulaForaDaFaixa(const std::vector<std::pair<std::string, std::string>>& pontos) {
  for (std::size_t i = 0; i < pontos.size(); ++i) {
    const int coluna = static_cast<int>(i) + 1;
    for (const auto& [texto, codigo] :
         {std::pair{&pontos[i].first, instrumento::FrequencyCode(coluna)},
          std::pair{&pontos[i].second, instrumento::FlowCode(coluna)}}) {
      std::int32_t valor = 0;
      // The queue keeps a cell's first 40 characters only.
      if (texto->size() <= TItemDownload::kTamanhoTexto && vcl::TryStrToInt(*texto, valor) &&
          valor >= 0 && valor <= 0xFFFF) {
        continue;
      }
      return NomeDoCodigo(codigo) + ": \"" + Latin1ParaUtf8(*texto) +
             "\" não é um número de 0 a 65535.";
    }
  }
  return {};
}

std::string QuadroParametro(std::uint8_t codigo, const std::string& texto) {
  std::string quadro{'\0', static_cast<char>(codigo)};
  std::int32_t valor = 0;
  if (vcl::TryStrToInt(texto, valor)) {
    const auto alto = static_cast<std::int64_t>(std::trunc(valor / 256.0));
    const std::int64_t baixo = valor - 256 * alto;
    quadro += static_cast<char>(alto & 0xFF);
    quadro += static_cast<char>(baixo & 0xFF);
  }
  return quadro;
}

std::optional<std::string> ProximoQuadroDownload(const TFilaDownload& fila, int& cursor) {
  if (cursor < 1 || cursor >= kCursorFimDownload) return std::nullopt;
  const TItemDownload& item = fila[cursor];
  if (item.Codigo <= 0) return std::nullopt;
  ++cursor;

  // A queued quantity text already holds the code and the padded text.
  if (item.Codigo >= instrumento::kQuantityName && item.Codigo <= instrumento::kQuantityUnit) {
    return std::string(1, '\0') + item.Texto();
  }
  return QuadroParametro(static_cast<std::uint8_t>(item.Codigo),
                         item.Texto().empty() ? "123" : item.Texto());
}

}  // namespace quorix
