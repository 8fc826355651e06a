#include "ResumoLinha.h"

#include <iterator>

namespace {

constexpr char kParidades[] = {'N', 'O', 'E', 'M', 'S'};
constexpr const char* kParadas[] = {"1", "1.5", "2"};

template <class Tabela>
bool Dentro(const Tabela& tabela, unsigned indice) {
  return indice < std::size(tabela);
}

}  // namespace

std::string ResumoQuadro(TBaudRate baud, TDataBits dados, TParityBits paridade, TStopBits parada) {
  // Settings come from a file the technician may have edited: an ordinal
  // out of range shows as "?" rather than reading past a table.
  const std::uint32_t bps = BaudRateBps(baud);
  std::string texto = bps ? std::to_string(bps) : "?";
  texto += ' ';
  texto += dados <= dbEight ? static_cast<char>('5' + dados) : '?';
  texto += Dentro(kParidades, paridade) ? kParidades[paridade] : '?';
  texto += Dentro(kParadas, parada) ? kParadas[parada] : "?";
  return texto;
}

std::string NomeComDispositivo(const std::string& nome, const std::string& dispositivo) {
  return dispositivo.empty() || dispositivo == nome ? nome : nome + " (" + dispositivo + ")";
}

std::string ResumoPorta(const std::string& nome, const std::string& dispositivo,
                        const std::string& quadro, TEstadoPorta estado) {
  std::string texto = nome.empty() ? "nenhuma porta" : nome;
  if (!dispositivo.empty() && dispositivo != nome) texto += " · " + dispositivo;
  switch (estado) {
    case TEstadoPorta::Aberta:
      return texto + " · " + quadro;
    case TEstadoPorta::Fechada:
      return texto + " · não abriu";
    case TEstadoPorta::Perdida:
      return texto + " · porta perdida";
  }
  return texto;
}
