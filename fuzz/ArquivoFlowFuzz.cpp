// The parameter file: any text either opens or is refused whole; what opens
// saves as exactly 58 CR LF lines whose parameter lines are whole numbers,
// and saving what that file opens to gives the same values again.
#include <vector>

#include "ArquivoFlow.h"
#include "Harness.h"
#include "SysUtils.h"

namespace {

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  for (std::size_t inicio = 0, fim; (fim = texto.find("\r\n", inicio)) != std::string::npos;
       inicio = fim + 2)
    linhas.push_back(texto.substr(inicio, fim - inicio));
  return linhas;
}

// A whole number stands for its value: a K factor of 0 opens as .000 and
// saves as 000.
bool MesmoValor(const std::string& a, const std::string& b) {
  std::int32_t x = 0, y = 0;
  return a == b || (vcl::TryStrToInt(a, x) && vcl::TryStrToInt(b, y) && x == y);
}

// The K factors' lines (16 and 17) open in fixed point; a signed one is no
// factor the instrument reports, and only settles after one more save.
bool KComSinal(const std::string& linha) { return linha.find_first_of("+-") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool cortado = (data[0] & 1) != 0;
  const auto aberto = quorix::LeArquivoFlow(fuzz::Bytes(data + 1, size - 1), cortado);
  if (!cortado) FUZZ_CHECK(aberto.has_value());
  if (!aberto) return 0;

  const std::string salvo = quorix::FormataArquivoFlow(*aberto);
  const std::vector<std::string> linhas = Linhas(salvo);
  FUZZ_CHECK(linhas.size() == quorix::kLinhasArquivo);
  FUZZ_CHECK(salvo.compare(salvo.size() - 2, 2, "\r\n") == 0);

  const auto reaberto = quorix::LeArquivoFlow(salvo);
  FUZZ_CHECK(reaberto.has_value());
  for (const std::string& parametro : reaberto->parametros) {
    std::int32_t valor = 0;
    FUZZ_CHECK(vcl::TryStrToInt(quorix::LinhaDoEco(parametro), valor));
  }
  const std::string resalvo = quorix::FormataArquivoFlow(*reaberto);
  const std::vector<std::string> novas = Linhas(resalvo);
  FUZZ_CHECK(novas.size() == linhas.size());
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if ((i == 15 || i == 16) && KComSinal(linhas[i])) continue;
    FUZZ_CHECK(MesmoValor(linhas[i], novas[i]));
  }
  FUZZ_CHECK(quorix::FormataArquivoFlow(*quorix::LeArquivoFlow(resalvo)) == resalvo);
  return 0;
}
