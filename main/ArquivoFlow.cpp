#include "ArquivoFlow.h"

#include "LinhasTexto.h"
#include "SysUtils.h"

namespace quorix {

namespace {

// Lines 16 and 17 hold the two K factors.
constexpr int kLinhaK420 = 15;
constexpr int kLinhaKFreq = 16;

bool SoDigitos(const std::string& texto) {
  if (texto.empty()) return false;
  for (const char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string LinhaDoEco(const std::string& eco) {
  std::string texto = eco;
  if (const std::size_t ponto = texto.find('.'); ponto != std::string::npos) texto.erase(ponto, 1);
  // The run-time library's conversion also takes hexadecimal; a file line is
  // decimal only.
  std::size_t inicio = texto.find_first_not_of(' ');
  if (inicio == std::string::npos) return "0";
  if (texto[inicio] == '-' || texto[inicio] == '+') ++inicio;
  std::int32_t valor = 0;
  if (!SoDigitos(texto.substr(inicio)) || !vcl::TryStrToInt(texto, valor)) return "0";
  return vcl::IntToStr(valor);
}

std::string TextoDoK(const std::string& linha) {
  std::string texto = linha;
  if (texto.size() < 3) texto.insert(0, 3 - texto.size(), '0');
  texto.insert(texto.size() - 3, 1, '.');
  return texto;
}

std::string FormataArquivoFlow(const TArquivoFlow& arquivo) {
  std::string texto;
  const auto linha = [&texto](const std::string& conteudo) { texto += conteudo + "\r\n"; };
  for (const std::string& eco : arquivo.parametros) linha(LinhaDoEco(eco));
  for (const auto& ponto : arquivo.tabela) {
    linha(ponto[0]);
    linha(ponto[1]);
  }
  linha(arquivo.grandeza);
  linha(arquivo.grandezaAbrev);
  linha(arquivo.unidade);
  linha(arquivo.unidade);
  linha(arquivo.unidade);
  return texto;
}

std::optional<TArquivoFlow> LeArquivoFlow(const std::string& texto, bool cortado) {
  TLinhasTexto linhas(texto);
  TArquivoFlow arquivo;
  for (int i = 0; i < kParametrosArquivo; ++i) {
    const std::string linha = linhas.Proxima();
    arquivo.parametros[i] = (i == kLinhaK420 || i == kLinhaKFreq) ? TextoDoK(linha) : linha;
  }
  for (auto& ponto : arquivo.tabela) {
    ponto[0] = linhas.Proxima();
    ponto[1] = linhas.Proxima();
  }
  arquivo.grandeza = linhas.Proxima();
  arquivo.grandezaAbrev = linhas.Proxima();
  arquivo.unidade = linhas.Proxima();
  linhas.Proxima();
  linhas.Proxima();
  // The last line read must have ended before the cut, by its line end.
  if (cortado && linhas.Posicao() >= texto.size()) return std::nullopt;
  return arquivo;
}

}  // namespace quorix
