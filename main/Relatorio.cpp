#include "Relatorio.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "CaracteresQuorix.h"
#include "Versao.h"

namespace quorix {

namespace {

struct TNome {
  std::uint8_t codigo;
  const char* legenda;
};
// The captions of the names window's buttons.
constexpr TNome kNomes[] = {
    {37, "Nome da grandeza"}, {38, "Nome abreviado"}, {39, "Unidade de leitura"}};

std::string OuSemValor(std::string texto) { return texto.empty() ? kSemValor : texto; }

TDescricaoRelatorio::TParametro Parametro(const char* grupo, std::uint8_t codigo,
                                          const char* legenda, const TCampoJanela& campo,
                                          const TComparaValores& compara) {
  const std::string eco = Latin1ParaUtf8(campo.eco);
  const std::string edit = Latin1ParaUtf8(campo.edit);
  return {grupo,           std::to_string(codigo), legenda,
          OuSemValor(eco), OuSemValor(edit),       compara(codigo, campo.eco, campo.edit)};
}

}  // namespace

bool DiferemComoTexto(std::uint8_t, const std::string& instrumento, const std::string& edit) {
  return !instrumento.empty() && instrumento != edit;
}

std::string DataHoraIso(std::int64_t instanteUtc, int deslocamentoSegundos) {
  return FormataMomento({instanteUtc * 1000, deslocamentoSegundos / 60});
}

void AcrescentaLeituras(TDescricaoRelatorio& descricao, const std::deque<TLeitura>& leituras,
                        const TEstatisticasLinha& estatisticas,
                        const std::optional<TResultadoTeste>& teste) {
  const std::size_t primeira =
      leituras.size() > kLeiturasNoRelatorio ? leituras.size() - kLeiturasNoRelatorio : 0;
  for (std::size_t i = primeira; i < leituras.size(); ++i) {
    const TLeitura& l = leituras[i];
    descricao.ultimasLeituras.push_back({FormataMomento(l.momento), OuSemValor(l.textoVazao),
                                         OuSemValor(l.unidadeVazao),
                                         l.total ? std::to_string(*l.total) : kSemValor,
                                         OuSemValor(l.unidadeTotal), ResultadoLeitura(l)});
  }
  if (teste && teste->temResultado) descricao.testeTotalizador = LinhasResultadoTeste(*teste);
  if (estatisticas.pedidos > 0) descricao.estatisticas = LinhasEstatisticas(estatisticas);
}

std::string NomeArquivoRelatorio(const std::string& dataHoraIso) {
  // "YYYY-MM-DDTHH:MM..." -> "YYYY-MM-DD_HHMM"; a colon is no part of a
  // file name on every system the tool runs on.
  if (dataHoraIso.size() < 16) return "Relatorio.pdf";
  return "Relatorio_" + dataHoraIso.substr(0, 10) + "_" + dataHoraIso.substr(11, 2) +
         dataHoraIso.substr(14, 2) + ".pdf";
}

TDescricaoRelatorio DescreveRelatorio(const TEstadoJanelas& estado,
                                      const TComparaValores& compara) {
  TDescricaoRelatorio descricao;
  descricao.dataHora = DataHoraIso(estado.instanteUtc, estado.deslocamentoSegundos);
  descricao.programa = std::string("Configurador Quorix ") + kVersaoPrograma;
  descricao.porta = estado.porta;
  descricao.estacao = OuSemValor(Latin1ParaUtf8(estado.estacao));
  descricao.firmware = OuSemValor(Latin1ParaUtf8(estado.firmware));
  for (std::size_t i = 0; i < kCatalogo.size(); ++i) {
    const TLinhaCatalogo& linha = kCatalogo[i];
    descricao.parametros.push_back(
        Parametro(linha.grupo, linha.codigo, linha.legenda, estado.catalogo[i], compara));
  }
  for (const auto& [frequencia, vazao] : estado.tabela) {
    descricao.tabela.emplace_back(OuSemValor(Latin1ParaUtf8(frequencia)),
                                  OuSemValor(Latin1ParaUtf8(vazao)));
  }
  for (std::size_t i = 0; i < descricao.nomes.size(); ++i) {
    descricao.nomes[i] =
        Parametro("", kNomes[i].codigo, kNomes[i].legenda, estado.nomes[i], compara);
  }
  return descricao;
}

}  // namespace quorix
