#include "Comissionamento.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quorix {

namespace {

unsigned Byte(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

std::string Hex4(std::uint16_t palavra) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  return {kDigitos[(palavra >> 12) & 15], kDigitos[(palavra >> 8) & 15],
          kDigitos[(palavra >> 4) & 15], kDigitos[palavra & 15]};
}

std::string Registros(const std::vector<std::uint16_t>& registros) {
  std::string texto;
  for (const std::uint16_t r : registros) {
    if (!texto.empty()) texto += ' ';
    texto += Hex4(r);
  }
  return texto;
}

// A field as a spreadsheet reads it back whole: one holding the separator,
// a quote or a line end goes in quotes, its quotes doubled.
std::string Campo(const std::string& texto) {
  if (texto.find_first_of(";\"\r\n") == std::string::npos) return texto;
  std::string campo = "\"";
  for (const char c : texto) {
    if (c == '"') campo += '"';
    campo += c;
  }
  return campo + '"';
}

std::string Normaliza(const std::string& texto) {
  std::string limpo;
  for (const char c : texto) {
    if (c != ' ' && c != '\t')
      limpo += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return limpo;
}

std::string Milissegundos(double ms) {
  return FormataDecimal(ms, ms == std::floor(ms) ? 0 : 1, '.') + " ms";
}

std::string ComUnidade(const std::optional<double>& valor, int casas, const std::string& unidade) {
  if (!valor) return "—";
  return FormataDecimal(*valor, casas, '.') + (unidade.empty() ? "" : " " + unidade);
}

}  // namespace

TDesfecho DesfechoDe(const TAnaliseResposta& analise) {
  switch (analise.tipo) {
    case TResposta::kValor:
      return TDesfecho::kOk;
    case TResposta::kExcecao:
      return TDesfecho::kExcecao;
    case TResposta::kIncompleta:
    case TResposta::kRegistros:
    case TResposta::kOutraEstacao:
    case TResposta::kOutraFuncao:
      break;
  }
  return TDesfecho::kOutra;
}

std::string TextoDesfecho(const TFimLeitura& fim) {
  switch (fim.desfecho) {
    case TDesfecho::kOk:
      return "ok";
    case TDesfecho::kTimeout:
      return "timeout";
    case TDesfecho::kCrc:
      return "crc";
    case TDesfecho::kExcecao:
      return "excecao " + std::to_string(fim.analise.recebido);
    case TDesfecho::kOutra:
      break;
  }
  switch (fim.analise.tipo) {
    case TResposta::kOutraEstacao:
      return "estacao " + std::to_string(fim.analise.recebido);
    case TResposta::kOutraFuncao:
      return "funcao " + std::to_string(fim.analise.recebido);
    case TResposta::kRegistros:
      return "registros";
    default:
      return "incompleta";
  }
}

std::vector<std::uint16_t> RegistrosDaResposta(const std::string& resposta) {
  std::vector<std::uint16_t> registros;
  // Station, function, byte count, data, two CRC bytes.
  if (resposta.size() < 5) return registros;
  const std::size_t presentes = resposta.size() - 5;
  const std::size_t bytes = std::min<std::size_t>(Byte(resposta, 2), presentes);
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    registros.push_back(
        static_cast<std::uint16_t>(Byte(resposta, 3 + i) * 256 + Byte(resposta, 4 + i)));
  }
  return registros;
}

void TEstatisticasLinha::Registra(const TFimLeitura& fim) {
  switch (fim.desfecho) {
    case TDesfecho::kOk:
      ++respostasBoas;
      break;
    case TDesfecho::kTimeout:
      ++timeouts;
      break;
    case TDesfecho::kCrc:
      ++crcRuins;
      break;
    case TDesfecho::kExcecao:
      ++excecoes;
      break;
    case TDesfecho::kOutra:
      ++outras;
      break;
  }
  if (fim.desfecho == TDesfecho::kTimeout || fim.tempoRespostaMs < 0) return;
  tempoUltimoMs = fim.tempoRespostaMs;
  tempoMaximoMs = std::max(tempoMaximoMs, fim.tempoRespostaMs);
  somaTemposMs += fim.tempoRespostaMs;
  ++tempos;
}

double TEstatisticasLinha::TempoMedioMs() const {
  return tempos == 0 ? -1 : static_cast<double>(somaTemposMs) / static_cast<double>(tempos);
}

std::vector<std::pair<std::string, std::string>> LinhasEstatisticas(const TEstatisticasLinha& e) {
  std::string tempo = "—";
  if (e.tempos > 0) {
    tempo = "última " + Milissegundos(static_cast<double>(e.tempoUltimoMs)) + ", média " +
            Milissegundos(std::round(e.TempoMedioMs() * 10) / 10) + ", máxima " +
            Milissegundos(static_cast<double>(e.tempoMaximoMs));
  }
  return {
      {"Pedidos", std::to_string(e.pedidos)},
      {"Respostas boas", std::to_string(e.respostasBoas)},
      {"Timeouts", std::to_string(e.timeouts)},
      {"CRC errado", std::to_string(e.crcRuins)},
      {"Exceções", std::to_string(e.excecoes)},
      {"Outras respostas", std::to_string(e.outras)},
      {"Leituras puladas (linha ocupada)", std::to_string(e.ticksPulados)},
      {"Tempo de resposta", tempo},
  };
}

TMomento Agora() {
  using namespace std::chrono;
  const auto agora = system_clock::now();
  const std::time_t segundos = system_clock::to_time_t(agora);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &segundos);
  // The local calendar read as UTC, less the moment itself.
  const auto fuso = static_cast<std::int32_t>((_mkgmtime(&local) - segundos) / 60);
#else
  localtime_r(&segundos, &local);
  const auto fuso = static_cast<std::int32_t>(local.tm_gmtoff / 60);
#endif
  return {duration_cast<milliseconds>(agora.time_since_epoch()).count(), fuso};
}

std::string FormataMomento(const TMomento& momento) {
  using namespace std::chrono;
  const milliseconds local{momento.utcMs + std::int64_t{momento.fusoMinutos} * 60000};
  const sys_days dia = floor<days>(sys_time<milliseconds>(local));
  const year_month_day data{dia};
  const auto segundos = duration_cast<seconds>(sys_time<milliseconds>(local) - dia).count();
  const int fuso = std::abs(momento.fusoMinutos);
  char texto[40];
  std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d",
                static_cast<int>(data.year()), static_cast<unsigned>(data.month()),
                static_cast<unsigned>(data.day()), static_cast<int>(segundos / 3600),
                static_cast<int>(segundos / 60 % 60), static_cast<int>(segundos % 60),
                momento.fusoMinutos < 0 ? '-' : '+', fuso / 60, fuso % 60);
  return texto;
}

std::string CabecalhoCsv() {
  return "\xEF\xBB\xBF"
         "data e hora;vazão;unidade da vazão;total parcial;unidade do total;registros;"
         "resultado\r\n";
}

std::string ResultadoLeitura(const TLeitura& leitura) {
  if (leitura.resultadoVazao == leitura.resultadoTotal) return leitura.resultadoVazao;
  return leitura.resultadoVazao + "/" + leitura.resultadoTotal;
}

std::string LinhaCsv(const TLeitura& leitura) {
  std::string vazao;
  if (!std::isnan(leitura.vazao)) {
    vazao = leitura.textoVazao;
    std::replace(vazao.begin(), vazao.end(), '.', ',');
  }
  const std::string total = leitura.total ? std::to_string(*leitura.total) : "";
  std::string registros = Registros(leitura.registrosVazao);
  registros += "/" + Registros(leitura.registrosTotal);
  // The value's text is quoted like the units: the window hands over the
  // panel's plain number, but no other text may split the line either.
  return FormataMomento(leitura.momento) + ";" + Campo(vazao) + ";" + Campo(leitura.unidadeVazao) +
         ";" + total + ";" + Campo(UnidadeTotalCurta(leitura.unidadeTotal)) + ";" + registros +
         ";" + ResultadoLeitura(leitura) + "\r\n";
}

std::optional<double> LitrosPorSegundo(const std::string& unidadeVazao) {
  static const std::pair<const char*, double> kUnidades[] = {
      {"l/s", 1.0},     {"l/min", 1.0 / 60},     {"l/h", 1.0 / 3600},
      {"m3/s", 1000.0}, {"m3/min", 1000.0 / 60}, {"m3/h", 1000.0 / 3600},
      {"m³/s", 1000.0}, {"m³/min", 1000.0 / 60}, {"m³/h", 1000.0 / 3600},
  };
  const std::string procurada = Normaliza(unidadeVazao);
  for (const auto& [nome, fator] : kUnidades) {
    if (procurada == nome) return fator;
  }
  return std::nullopt;
}

std::optional<double> LitrosPorUnidadeTotal(const std::string& unidadeTotal) {
  const std::string procurada = Normaliza(unidadeTotal);
  if (procurada == "litros" || procurada == "l") return 1.0;
  if (procurada == "m3") return 1000.0;
  return std::nullopt;
}

std::string UnidadeTotalCurta(const std::string& legendaTotal) {
  return Normaliza(legendaTotal) == "litros" ? "l" : legendaTotal;
}

TResultadoTeste CalculaTeste(const TEntradaTeste& entrada) {
  TResultadoTeste r;
  r.unidadeTotal = UnidadeTotalCurta(entrada.unidadeTotal);
  r.unidadeVazao = entrada.unidadeVazao;
  r.leituras = entrada.vazoes.size();
  if (!entrada.inicio && !entrada.fim && entrada.vazoes.empty()) {
    r.mensagem = "Nenhuma leitura no teste: não há resultado.";
    return r;
  }
  r.temResultado = true;
  if (!entrada.vazoes.empty()) {
    double soma = 0;
    for (const double v : entrada.vazoes) soma += v;
    r.mediaLeituras = soma / static_cast<double>(entrada.vazoes.size());
  } else {
    r.mensagem = "Nenhuma leitura do valor instantâneo durante o teste.";
  }
  const auto junta = [&r](const std::string& texto) {
    r.mensagem += (r.mensagem.empty() ? "" : " ") + texto;
  };
  if (!entrada.inicio || !entrada.fim) {
    junta(std::string("O totalizador não foi lido ao ") +
          (entrada.inicio ? "encerrar" : "iniciar") + " o teste: não há volume.");
    return r;
  }
  r.duracaoS = static_cast<double>(entrada.fim->utcMs - entrada.inicio->utcMs) / 1000.0;
  if (entrada.fim->total < entrada.inicio->total) {
    junta("O totalizador voltou de " + std::to_string(entrada.inicio->total) + " para " +
          std::to_string(entrada.fim->total) +
          " durante o teste (foi zerado, ou passou de 4294967295 e recomeçou do zero): não há "
          "volume.");
    return r;
  }
  r.volume = static_cast<double>(entrada.fim->total - entrada.inicio->total);
  const auto litrosTotal = LitrosPorUnidadeTotal(entrada.unidadeTotal);
  const auto litrosVazao = LitrosPorSegundo(entrada.unidadeVazao);
  if (!litrosVazao) {
    junta("\"" + entrada.unidadeVazao + "\" não é uma unidade de vazão: não há vazão média " +
          "pelo volume.");
  } else if (!litrosTotal) {
    junta("\"" + entrada.unidadeTotal + "\" não é uma unidade de volume: não há vazão média " +
          "pelo volume.");
  } else if (r.duracaoS <= 0) {
    junta("O teste não durou: não há vazão média pelo volume.");
  } else {
    r.vazaoPeloVolume = *r.volume * *litrosTotal / r.duracaoS / *litrosVazao;
  }
  if (r.vazaoPeloVolume && r.mediaLeituras && *r.mediaLeituras != 0) {
    r.diferencaPct = (*r.vazaoPeloVolume - *r.mediaLeituras) / *r.mediaLeituras * 100.0;
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> LinhasResultadoTeste(const TResultadoTeste& r) {
  if (!r.temResultado) return {};
  const bool medido = r.volume.has_value();
  std::string media = ComUnidade(r.mediaLeituras, 3, r.unidadeVazao);
  media += " (" + std::to_string(r.leituras) + (r.leituras == 1 ? " leitura)" : " leituras)");
  return {
      {"Tempo decorrido", ComUnidade(medido ? std::optional(r.duracaoS) : std::nullopt, 1, "s")},
      {"Volume", ComUnidade(r.volume, 0, r.unidadeTotal)},
      {"Vazão média pelo volume", ComUnidade(r.vazaoPeloVolume, 3, r.unidadeVazao)},
      {"Média das leituras", media},
      {"Diferença", ComUnidade(r.diferencaPct, 2, "%")},
  };
}

std::string FormataDecimal(double valor, int casas, char ponto) {
  char texto[64];
  // to_chars ignores the locale, which a Qt program sets from the system.
  const auto fim =
      std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed, casas);
  std::string resultado(texto, fim.ptr);
  std::replace(resultado.begin(), resultado.end(), '.', ponto);
  // A value that rounds to zero has no sign.
  if (resultado.front() == '-' &&
      resultado.find_first_not_of(std::string("-0") + ponto) == std::string::npos) {
    resultado.erase(0, 1);
  }
  return resultado;
}

}  // namespace quorix
