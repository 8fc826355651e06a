#include "ProcuraInstrumento.h"

#include <algorithm>

#include "Codec.h"
#include "Instrumento.h"

namespace quorix {

namespace ins = instrumento;

namespace {

// 2400 is the instrument's factory speed; 9600 and 19200 are what Modbus
// networks are mostly set to; the rest of the dialog's common speeds follow.
constexpr TBaudRate kOrdem[] = {br2400, br9600,  br19200, br4800,
                                br1200, br38400, br57600, br115200};

constexpr TAjusteLinha Quadro(TDataBits dados, TParityBits paridade) {
  return {br2400, dados, paridade, sbOneStopBit};
}
constexpr TAjusteLinha kQuadros[] = {Quadro(dbEight, prNone), Quadro(dbEight, prEven),
                                     Quadro(dbEight, prOdd)};

bool NasListas(const TAjusteLinha& a) {
  return a.baud <= br115200 && a.dados <= dbEight && a.paridade <= prSpace &&
         a.parada <= sbTwoStopBits;
}

// In half bits, for the one and a half stop bits.
std::int64_t MeiosBitsPorCaractere(const TAjusteLinha& a) {
  const std::int64_t partida = 2;
  const std::int64_t dados = 2 * (a.dados + 5);
  const std::int64_t paridade = a.paridade == prNone ? 0 : 2;
  const std::int64_t parada = a.parada == sbOneStopBit ? 2 : a.parada == sbOne5StopBits ? 3 : 4;
  return partida + dados + paridade + parada;
}

bool CodigoDoUpload(std::uint8_t codigo) {
  return (codigo >= ins::kFirstParameter && codigo <= ins::kLastParameter) ||
         ins::IsTextCode(codigo) ||
         (codigo >= ins::kFirstTableCode && codigo <= ins::kLastTableCode);
}

}  // namespace

TAjusteLinha AjusteDaPorta(const TComPort& porta) {
  return {porta.BaudRate, porta.DataBits, porta.Parity->Bits, porta.StopBits};
}

void AplicaAjuste(const TAjusteLinha& ajuste, TComPort& porta) {
  porta.BaudRate = ajuste.baud;
  porta.DataBits = ajuste.dados;
  porta.Parity->Bits = ajuste.paridade;
  porta.StopBits = ajuste.parada;
}

std::vector<TAjusteLinha> PlanoProcura(const TAjusteLinha& atual) {
  std::vector<TAjusteLinha> plano;
  // A setting outside the lists cannot be opened, so it is not tried.
  if (NasListas(atual)) plano.push_back(atual);
  for (TAjusteLinha quadro : kQuadros) {
    for (TBaudRate baud : kOrdem) {
      quadro.baud = baud;
      // The port's own setting is among these when it is a common one.
      if (std::find(plano.begin(), plano.end(), quadro) == plano.end()) plano.push_back(quadro);
    }
  }
  return plano;
}

std::size_t BytesRespostaCompleta() {
  const std::size_t parametros = ins::kLastParameter - ins::kFirstParameter + 1;
  const std::size_t tabela = ins::kLastTableCode - ins::kFirstTableCode + 1;
  std::size_t textos = 0;
  for (std::uint8_t codigo = ins::kQuantityName; codigo <= ins::kQuantityUnit; ++codigo) {
    textos += 2 + ins::TextLength(codigo);
  }
  return (parametros + tabela) * ins::kRecordSize + textos;
}

std::int64_t EsperaMs(const TAjusteLinha& ajuste) {
  const auto bytes = static_cast<std::int64_t>(ins::kFrameSize + BytesRespostaCompleta());
  const std::int64_t meiosBits = bytes * MeiosBitsPorCaractere(ajuste);
  const std::int64_t porSegundo = 2 * std::int64_t{BaudRateBps(ajuste.baud)};
  // Rounded up: a wait a fraction short would cut the reply's last byte.
  return (meiosBits * 1000 + porSegundo - 1) / porSegundo + ins::kEndOfReplyMs;
}

std::optional<TInstrumentoAchado> JulgaResposta(const std::string& resposta) {
  std::string resto = resposta;
  const std::vector<TRegistro> registros = DecodificaResposta(resto);
  if (registros.empty() || !resto.empty()) return std::nullopt;
  std::optional<std::uint16_t> estacao;
  std::optional<std::string> versao;
  // The decoder takes a text record cut short as it comes; the
  // instrument's answer has every record whole.
  std::size_t inteiros = 0;
  for (const TRegistro& registro : registros) {
    if (!CodigoDoUpload(registro.codigo)) return std::nullopt;
    inteiros += registro.ehTexto ? 2 + ins::TextLength(registro.codigo) : ins::kRecordSize;
    if (registro.codigo == ins::kStationCode) estacao = registro.valor;
    if (registro.codigo == ins::kFirmwareVersion) versao = registro.exibicao;
  }
  if (inteiros != resposta.size() || !estacao || !versao) return std::nullopt;
  return TInstrumentoAchado{*estacao, *versao};
}

}  // namespace quorix
