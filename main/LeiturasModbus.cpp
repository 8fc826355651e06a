#include "LeiturasModbus.h"

#include "SysUtils.h"

namespace quorix {

namespace {

struct TDegrau {
  std::int32_t limite;
  TEscala escala;
};

// The larger the full scale, the fewer decimals the instrument's multiplier
// leaves room for in one 16-bit register.
constexpr TDegrau kDegraus[] = {
    {1, {1000, 2}},
    {10, {100, 1}},
    {100, {10, 0}},
    {1000, {1, -1}},
};

TEscala Escala(const std::string& fundoEscala, TEscala anterior, bool limiteIncluso) {
  std::int32_t f = 0;
  if (!vcl::TryStrToInt(fundoEscala, f)) return {-1, anterior.ponto};
  TEscala escala = anterior;
  for (const TDegrau& degrau : kDegraus) {
    if (limiteIncluso ? f >= degrau.limite : f > degrau.limite) escala = degrau.escala;
  }
  return escala;
}

constexpr std::size_t kDigitos = 8;

// Station, function, byte count, then the two CRC bytes: the least a reply
// that says anything can hold.
constexpr std::size_t kMenorResposta = 5;

unsigned At(const std::string& s, std::size_t i) {
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0u;
}

// Holding and input registers come back in the same layout.
bool FuncaoDeLeitura(unsigned funcao) { return funcao == 3 || funcao == 4; }

// The exception codes of the Modbus application protocol.
const char* DescricaoExcecao(unsigned codigo) {
  switch (codigo) {
    case 1:
      return "função não suportada";
    case 2:
      return "endereço de registro inválido";
    case 3:
      return "valor de dado inválido";
    case 4:
      return "falha no equipamento";
    case 5:
      return "pedido aceito, ainda em processamento";
    case 6:
      return "equipamento ocupado";
    case 8:
      return "erro de paridade na memória";
    case 10:
      return "caminho do gateway indisponível";
    case 11:
      return "o equipamento atrás do gateway não respondeu";
    default:
      return nullptr;
  }
}

std::string Registros(unsigned n) {
  return std::to_string(n) + (n == 1 ? " registro" : " registros");
}

}  // namespace

TEscala EscalaFrequencia(const std::string& fundoEscala, TEscala anterior) {
  return Escala(fundoEscala, anterior, false);
}

TEscala Escala4a20(const std::string& fundoEscala, TEscala anterior) {
  return Escala(fundoEscala, anterior, true);
}

bool LeituraInstantaneaLiberada(bool selecao4a20, TEscala frequencia, TEscala corrente) {
  return (selecao4a20 ? corrente : frequencia).multiplicador != -1;
}

std::optional<std::string> UnidadeTotalizador(const std::string& eco) {
  std::int32_t unidade = 0;
  if (!vcl::TryStrToInt(eco, unidade)) return std::nullopt;
  return unidade == 1 ? "litros" : "m3";
}

std::string ValorInstantaneo(std::uint32_t valor, const std::string& ecoPontoDecimal,
                             std::int32_t ponto) {
  std::string texto = std::to_string(valor);
  std::int32_t decimais = 0;
  std::int32_t casasEco = 0;
  if (ponto >= 0) {
    decimais = ponto + 1;
  } else if (vcl::TryStrToInt(ecoPontoDecimal, casasEco) && casasEco >= 1 && casasEco <= 3) {
    decimais = casasEco;
  }
  if (decimais == 0) return texto;
  const auto casas = static_cast<std::size_t>(decimais);
  if (texto.size() <= casas) texto.insert(0, casas + 1 - texto.size(), '0');
  texto.insert(texto.size() - casas, ".");
  return texto;
}

TLegendas LegendasPainel(bool selecao4a20, const std::string& ecoUniVazao,
                         const std::string& ecoTipoLeitura, const std::string& unidade) {
  const std::string valorInst = UnidadeInstantaneo(selecao4a20, ecoUniVazao, unidade);
  if (!selecao4a20) return {valorInst + " (Freq.)", "(Freq.)"};
  return {valorInst + " (4..20mA)", ecoTipoLeitura == "1" ? "(Freq.)" : "(4..20mA)"};
}

std::string UnidadeInstantaneo(bool selecao4a20, const std::string& ecoUniVazao,
                               const std::string& unidade) {
  if (selecao4a20) return unidade;
  return ecoUniVazao == "1" ? "l/s" : "m3/h";
}

TSeletor SeletorTransdutor(const std::string& ecoTipoLeitura) {
  std::int32_t tipo = 0;
  if (!vcl::TryStrToInt(ecoTipoLeitura, tipo)) return TSeletor::kInalterado;
  return tipo >= 2 ? TSeletor::kSo4a20 : TSeletor::kLivre;
}

TTotalizador DigitosTotalizador(std::uint32_t valor) {
  TTotalizador total{std::to_string(valor), {}, true};
  if (total.texto.size() < kDigitos) total.texto.insert(0, kDigitos - total.texto.size(), '0');
  for (std::size_t k = 1; k <= kDigitos; ++k) {
    total.digitos[k - 1] = total.texto[total.texto.size() - k];
  }
  total.cabe = total.texto.size() <= kDigitos;
  return total;
}

TAnaliseResposta AnalisaResposta(const std::string& pedido, const std::string& resposta) {
  const unsigned estacao = At(pedido, 0);
  const unsigned funcao = At(pedido, 1);
  const unsigned registros = At(pedido, 4) * 256 + At(pedido, 5);
  if (resposta.size() < kMenorResposta) return {TResposta::kIncompleta, 0, 2 * registros};

  const unsigned origem = At(resposta, 0);
  const unsigned funcaoResposta = At(resposta, 1);
  if (origem != estacao) return {TResposta::kOutraEstacao, origem, estacao};
  if ((funcaoResposta & 0x80) != 0 && FuncaoDeLeitura(funcaoResposta & 0x7F)) {
    return {TResposta::kExcecao, At(resposta, 2), 0};
  }
  if (!FuncaoDeLeitura(funcaoResposta)) return {TResposta::kOutraFuncao, funcaoResposta, funcao};

  const unsigned anunciados = At(resposta, 2);
  const auto presentes = static_cast<unsigned>(resposta.size() - kMenorResposta);
  if (presentes < anunciados) return {TResposta::kIncompleta, presentes, anunciados};
  if (anunciados / 2 != registros) return {TResposta::kRegistros, anunciados / 2, registros};
  return {TResposta::kValor, 0, 0};
}

std::string MensagemResposta(const TAnaliseResposta& analise) {
  const std::string semValor = ".\r\nNenhum valor foi lido.";
  switch (analise.tipo) {
    case TResposta::kValor:
      return {};
    case TResposta::kExcecao: {
      std::string texto =
          "O Quorix respondeu à leitura com a exceção Modbus " + std::to_string(analise.recebido);
      if (const char* descricao = DescricaoExcecao(analise.recebido)) {
        texto += std::string(" (") + descricao + ")";
      }
      return texto + semValor;
    }
    case TResposta::kIncompleta:
      return "Resposta Modbus incompleta: chegaram " + std::to_string(analise.recebido) + " de " +
             std::to_string(analise.esperado) + " bytes de dados" + semValor;
    case TResposta::kRegistros:
      return "A resposta Modbus trouxe " + Registros(analise.recebido) + ", mas a leitura pediu " +
             Registros(analise.esperado) + semValor;
    case TResposta::kOutraEstacao:
      return "Resposta Modbus da estação " + std::to_string(analise.recebido) +
             ", mas a leitura foi pedida à estação " + std::to_string(analise.esperado) + semValor;
    case TResposta::kOutraFuncao:
      return "Resposta Modbus com a função " + std::to_string(analise.recebido) +
             ", mas a leitura pediu a função " + std::to_string(analise.esperado) + semValor;
  }
  return {};
}

}  // namespace quorix
