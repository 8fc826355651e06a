#include "Conferencia.h"

#include <algorithm>

#include "CaracteresQuorix.h"
#include "Catalogo.h"
#include "Codec.h"
#include "Instrumento.h"
#include "QuadroTexto.h"
#include "SysUtils.h"
#include "Variavel.h"

namespace quorix {

namespace {

namespace ins = instrumento;

bool EhCelula(std::uint8_t codigo) {
  return codigo >= ins::kFirstTableCode && codigo <= ins::kLastTableCode;
}

bool EhFatorK(std::uint8_t codigo) { return codigo == 27 || codigo == 28; }

// The main download's reading of an edit: the first point goes, whatever
// the code, and what is not a number goes out as 0.
std::string TextoDaLinha(const std::string& texto) {
  std::string semPonto = texto;
  if (const std::size_t ponto = semPonto.find('.'); ponto != std::string::npos)
    semPonto.erase(ponto, 1);
  std::int32_t valor = 0;
  if (!vcl::TryStrToInt(semPonto, valor)) valor = 0;
  return vcl::IntToStr(valor);
}

// The 16-bit value a numeric frame carries.
std::optional<std::uint16_t> ValorDoQuadro(const std::string& quadro) {
  if (quadro.size() < ins::kFrameSize) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(quadro[2]) * 256 +
                                    static_cast<unsigned char>(quadro[3]));
}

std::string Junta(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const std::string& linha : linhas) {
    if (!texto.empty()) texto += "\r\n";
    texto += linha;
  }
  return texto;
}

}  // namespace

std::string QuadroDoValor(std::uint8_t codigo, const std::string& texto) {
  if (ins::IsTextCode(codigo)) return QuadroTexto(codigo, texto);
  if (EhCelula(codigo)) return QuadroParametro(codigo, texto.empty() ? "123" : texto);
  return QuadroParametro(codigo, TextoDaLinha(texto));
}

bool MesmoValor(std::uint8_t codigo, const std::string& texto, const std::string& eco) {
  // The degree sign the unit "C" goes out with may come back in front of it
  // or not at all; the text frame of either is the same.
  return QuadroDoValor(codigo, texto) == QuadroDoValor(codigo, eco);
}

std::string ValorComoEco(std::uint8_t codigo, const std::string& texto) {
  if (ins::IsTextCode(codigo)) {
    std::string semBrancos = texto;
    std::erase(semBrancos, ' ');
    return semBrancos;
  }
  const auto valor = ValorDoQuadro(QuadroDoValor(codigo, texto));
  if (!valor) return texto;
  return EhFatorK(codigo) ? FormataFatorK(*valor) : std::to_string(*valor);
}

std::string NomeDoCodigo(std::uint8_t codigo) {
  if (const TLinhaCatalogo* linha = LinhaDoCodigo(codigo)) return linha->legenda;
  switch (codigo) {
    case ins::kQuantityName:
      return "Nome da grandeza";
    case ins::kQuantityShort:
      return "Nome abreviado";
    case ins::kQuantityUnit:
      return "Unidade de leitura";
    default:
      break;
  }
  if (EhCelula(codigo)) {
    const int celula = (codigo - ins::kFirstTableCode) / 2 + 1;
    return "Célula " + std::to_string(celula) + (codigo % 2 == 0 ? ", frequência" : ", vazão");
  }
  return "Código " + std::to_string(codigo);
}

bool Difere(const TValorEco& item) {
  return !item.eco.empty() && !MesmoValor(item.codigo, item.valor, item.eco);
}

std::vector<std::string> ListaDiferencas(const std::vector<TValorEco>& itens) {
  if (std::all_of(itens.begin(), itens.end(), [](const TValorEco& i) { return i.eco.empty(); }))
    return {"Os valores do instrumento não foram lidos (UpLoad)."};
  std::vector<std::string> linhas;
  for (const TValorEco& item : itens) {
    if (!Difere(item)) continue;
    linhas.push_back(NomeDoCodigo(item.codigo) + ": " + InstrumentoParaUtf8(item.eco) + " → " +
                     InstrumentoParaUtf8(ValorComoEco(item.codigo, item.valor)));
  }
  if (linhas.empty()) linhas.push_back("Nenhum valor difere do instrumento.");
  return linhas;
}

std::string ConfirmacaoComDiferencas(const std::string& pergunta,
                                     const std::vector<TValorEco>& itens) {
  // A blank line keeps the list apart from the question it answers.
  return pergunta + "\r\n\r\n" + Junta(ListaDiferencas(itens));
}

TResultadoConferencia ConfereDownload(const std::vector<TEnviado>& enviados) {
  TResultadoConferencia resultado;
  resultado.total = static_cast<int>(enviados.size());
  for (const TEnviado& enviado : enviados) {
    if (enviado.eco && MesmoValor(enviado.codigo, enviado.valor, *enviado.eco)) {
      ++resultado.conferidos;
      continue;
    }
    std::string linha = NomeDoCodigo(enviado.codigo) + ": enviado " +
                        InstrumentoParaUtf8(ValorComoEco(enviado.codigo, enviado.valor));
    linha += enviado.eco ? ", instrumento " + InstrumentoParaUtf8(*enviado.eco) : ", sem resposta";
    resultado.falhas.push_back(std::move(linha));
  }
  return resultado;
}

std::string TextoConferencia(const TResultadoConferencia& resultado, const std::string& oQue) {
  std::vector<std::string> linhas{std::to_string(resultado.conferidos) + " de " +
                                  std::to_string(resultado.total) + " " + oQue + " conferidos."};
  if (!resultado.falhas.empty()) {
    linhas.push_back("Diferem do enviado ou não voltaram:");
    linhas.insert(linhas.end(), resultado.falhas.begin(), resultado.falhas.end());
  }
  return Junta(linhas);
}

std::string TextoInterrompido(int enviados, int total, const std::string& porque) {
  return "O DownLoad foi interrompido " + porque + ": " + std::to_string(enviados) + " de " +
         std::to_string(total) +
         " enviados.\r\nO Quorix ficou com parte dos valores: repita o DownLoad.";
}

}  // namespace quorix
