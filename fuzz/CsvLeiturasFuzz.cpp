// The continuous readings' CSV on any reading: whatever the values, units
// and outcomes hold (";", quotes, line ends, bytes that are no UTF-8, NaN,
// infinities), each reading is one record of as many fields as the header,
// every field reads back to what the reading held, the records of a file
// follow each other, and a line of UTF-8 texts stays UTF-8.
#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "Comissionamento.h"
#include "Harness.h"
#include "LeitorCsv.h"

namespace {

using namespace quorix;

// Takes the fuzz bytes in order; past their end every value is zero.
class Fonte {
 public:
  Fonte(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Vazia() const { return at_ >= size_; }
  template <typename T>
  T Numero() {
    unsigned char bytes[sizeof(T)] = {};
    const std::size_t n = std::min(sizeof(T), size_ - std::min(at_, size_));
    if (n > 0) std::memcpy(bytes, data_ + at_, n);
    at_ += sizeof(T);
    T valor;
    std::memcpy(&valor, bytes, sizeof(T));
    return valor;
  }
  // A text of up to 255 bytes, its length first.
  std::string Texto() {
    const std::size_t pedido = Numero<std::uint8_t>();
    const std::size_t n = std::min(pedido, size_ - std::min(at_, size_));
    std::string texto = n > 0 ? fuzz::Bytes(data_ + at_, n) : std::string();
    at_ += n;
    return texto;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Moments of years 2..9998, so that the local date, a day either side of
// UTC's, still has the four-digit year a spreadsheet reads as a date.
constexpr std::int64_t kMomentoMinimo = -62104060800000;  // 0002-01-01T00:00:00Z
constexpr std::int64_t kMomentoMaximo = 253339228800000;  // 9998-01-01T00:00:00Z

TMomento Momento(Fonte& fonte) {
  const auto bruto = fonte.Numero<std::uint64_t>();
  const auto faixa = static_cast<std::uint64_t>(kMomentoMaximo - kMomentoMinimo);
  const auto utcMs = kMomentoMinimo + static_cast<std::int64_t>(bruto % faixa);
  // Offsets as far as a zone may go, 18 h either way.
  const auto fuso = static_cast<std::int32_t>(fonte.Numero<std::uint16_t>() % 2161) - 1080;
  return {utcMs, fuso};
}

double Valor(Fonte& fonte) {
  const auto tipo = fonte.Numero<std::uint8_t>();
  const auto bits = fonte.Numero<std::uint64_t>();
  switch (tipo % 4) {
    case 0:
      return std::numeric_limits<double>::quiet_NaN();
    case 1:
      return std::numeric_limits<double>::infinity();
    case 2:
      return -std::numeric_limits<double>::max();
    default:
      return std::bit_cast<double>(bits);
  }
}

std::string Resultado(Fonte& fonte) {
  const auto desfecho = fonte.Numero<std::uint8_t>();
  const auto tipo = fonte.Numero<std::uint8_t>();
  const auto recebido = fonte.Numero<std::uint32_t>();
  if (desfecho % 6 == 5) return kNaoLido;
  TFimLeitura fim;
  fim.desfecho = static_cast<TDesfecho>(desfecho % 6);
  fim.analise = {static_cast<TResposta>(tipo % 6), recebido};
  return TextoDesfecho(fim);
}

std::vector<std::uint16_t> Registros(Fonte& fonte) {
  std::vector<std::uint16_t> registros(fonte.Numero<std::uint8_t>() % 5);
  for (std::uint16_t& r : registros) r = fonte.Numero<std::uint16_t>();
  return registros;
}

// A reading, and the decimals its flow's text shows when that text is the
// value's own.
struct Gerada {
  TLeitura leitura;
  std::optional<int> casas;
};

Gerada Leitura(Fonte& fonte) {
  Gerada gerada;
  TLeitura& leitura = gerada.leitura;
  leitura.momento = Momento(fonte);
  leitura.vazao = Valor(fonte);
  const int casas = fonte.Numero<std::uint8_t>() % 10;
  leitura.textoVazao = fonte.Texto();
  // Mostly the text as the panel shows a number, a point before its
  // decimals ("123.4"); else any text, which must not split the line either.
  if (casas < 8 && !std::isnan(leitura.vazao)) {
    char texto[400];
    const auto fim =
        std::to_chars(texto, texto + sizeof texto, leitura.vazao, std::chars_format::fixed, casas);
    FUZZ_CHECK(fim.ec == std::errc());
    leitura.textoVazao.assign(texto, fim.ptr);
    gerada.casas = casas;
  }
  leitura.unidadeVazao = fonte.Texto();
  if (fonte.Numero<std::uint8_t>() & 1) leitura.total = fonte.Numero<std::uint32_t>();
  leitura.unidadeTotal = fonte.Texto();
  leitura.registrosVazao = Registros(fonte);
  leitura.registrosTotal = Registros(fonte);
  leitura.resultadoVazao = Resultado(fonte);
  leitura.resultadoTotal = Resultado(fonte);
  return gerada;
}

int Digitos(std::string_view texto, std::size_t de, std::size_t quantos) {
  int valor = 0;
  const auto fim = std::from_chars(texto.data() + de, texto.data() + de + quantos, valor);
  FUZZ_CHECK(fim.ec == std::errc() && fim.ptr == texto.data() + de + quantos);
  return valor;
}

// "2024-05-01T14:03:22-03:00" read as a spreadsheet would: the local date
// and time to the second and the offset must name the moment stamped.
void ConfereMomento(const std::string& campo, const TMomento& momento) {
  using namespace std::chrono;
  FUZZ_CHECK(campo.size() == 25);
  FUZZ_CHECK(campo[4] == '-' && campo[7] == '-' && campo[10] == 'T' && campo[13] == ':' &&
             campo[16] == ':' && (campo[19] == '+' || campo[19] == '-') && campo[22] == ':');
  const year_month_day data{year{Digitos(campo, 0, 4)},
                            month{static_cast<unsigned>(Digitos(campo, 5, 2))},
                            day{static_cast<unsigned>(Digitos(campo, 8, 2))}};
  FUZZ_CHECK(data.ok());
  const int horas = Digitos(campo, 11, 2), minutos = Digitos(campo, 14, 2);
  const int segundos = Digitos(campo, 17, 2);
  FUZZ_CHECK(horas < 24 && minutos < 60 && segundos < 60);
  const int fusoMinutos = Digitos(campo, 23, 2);
  FUZZ_CHECK(fusoMinutos < 60);
  int fuso = Digitos(campo, 20, 2) * 60 + fusoMinutos;
  if (campo[19] == '-') fuso = -fuso;
  FUZZ_CHECK(fuso == momento.fusoMinutos);
  const sys_seconds local = sys_days{data} + hours{horas} + minutes{minutos} + seconds{segundos};
  FUZZ_CHECK(local - minutes{fuso} ==
             floor<seconds>(sys_time<milliseconds>{milliseconds{momento.utcMs}}));
}

std::vector<std::uint16_t> LeRegistros(std::string_view texto) {
  std::vector<std::uint16_t> registros;
  if (texto.empty()) return registros;
  for (std::size_t i = 0;; i += 5) {
    FUZZ_CHECK(i + 4 <= texto.size());
    for (std::size_t k = i; k < i + 4; ++k)
      FUZZ_CHECK((texto[k] >= '0' && texto[k] <= '9') || (texto[k] >= 'A' && texto[k] <= 'F'));
    std::uint16_t r = 0;
    std::from_chars(texto.data() + i, texto.data() + i + 4, r, 16);
    registros.push_back(r);
    if (i + 4 == texto.size()) return registros;
    FUZZ_CHECK(texto[i + 4] == ' ');
  }
}

// The field as a spreadsheet with a decimal comma reads a number: no
// point, at most one comma before the decimals.
bool LeDecimalComVirgula(std::string campo, double& valor) {
  if (campo.find('.') != std::string::npos) return false;
  const std::size_t virgula = campo.find(',');
  if (virgula != std::string::npos) campo[virgula] = '.';
  const auto fim = std::from_chars(campo.data(), campo.data() + campo.size(), valor);
  return fim.ec == std::errc() && fim.ptr == campo.data() + campo.size();
}

// The flow's field: empty when the flow was not read; else the value itself
// when the text was the value's, to the decimals the text showed (an
// infinity as "inf"); any other text keeps its length, with no point left.
void ConfereVazao(const std::string& campo, const Gerada& gerada) {
  const TLeitura& leitura = gerada.leitura;
  if (std::isnan(leitura.vazao)) {
    FUZZ_CHECK(campo.empty());
    return;
  }
  if (!gerada.casas) {
    FUZZ_CHECK(campo.size() == leitura.textoVazao.size());
    FUZZ_CHECK(campo.find('.') == std::string::npos);
    return;
  }
  double lido = 0;
  FUZZ_CHECK(LeDecimalComVirgula(campo, lido));
  if (std::isinf(leitura.vazao)) {
    FUZZ_CHECK(lido == leitura.vazao);
  } else {
    const double meiaCasa = 0.5 * std::pow(10.0, -*gerada.casas);
    FUZZ_CHECK(std::fabs(lido - leitura.vazao) <=
               meiaCasa + std::fabs(leitura.vazao) * std::numeric_limits<double>::epsilon());
  }
}

void ConfereCampos(const std::vector<std::string>& campos, const Gerada& gerada) {
  const TLeitura& leitura = gerada.leitura;
  ConfereMomento(campos[0], leitura.momento);
  ConfereVazao(campos[1], gerada);
  FUZZ_CHECK(campos[2] == leitura.unidadeVazao);
  if (leitura.total) {
    std::uint32_t total = 0;
    const auto fim = std::from_chars(campos[3].data(), campos[3].data() + campos[3].size(), total);
    FUZZ_CHECK(fim.ec == std::errc() && fim.ptr == campos[3].data() + campos[3].size());
    FUZZ_CHECK(total == *leitura.total);
  } else {
    FUZZ_CHECK(campos[3].empty());
  }
  FUZZ_CHECK(campos[4] == UnidadeTotalCurta(leitura.unidadeTotal));
  const std::size_t barra = campos[5].find('/');
  FUZZ_CHECK(barra != std::string::npos && campos[5].find('/', barra + 1) == std::string::npos);
  FUZZ_CHECK(LeRegistros(std::string_view(campos[5]).substr(0, barra)) == leitura.registrosVazao);
  FUZZ_CHECK(LeRegistros(std::string_view(campos[5]).substr(barra + 1)) == leitura.registrosTotal);
  FUZZ_CHECK(campos[6] == (leitura.resultadoVazao == leitura.resultadoTotal
                               ? leitura.resultadoVazao
                               : leitura.resultadoVazao + "/" + leitura.resultadoTotal));
}

bool Utf8(std::string_view texto) {
  for (std::size_t i = 0; i < texto.size();) {
    const auto c = static_cast<unsigned char>(texto[i]);
    std::size_t seguintes = 0;
    char32_t ponto = c;
    if (c >= 0xC2 && c <= 0xDF) {
      seguintes = 1, ponto = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      seguintes = 2, ponto = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      seguintes = 3, ponto = c & 0x07;
    } else if (c >= 0x80) {
      return false;
    }
    for (std::size_t k = 1; k <= seguintes; ++k) {
      if (i + k >= texto.size()) return false;
      const auto d = static_cast<unsigned char>(texto[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      ponto = ponto << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are no UTF-8.
    constexpr char32_t kMenor[] = {0, 0x80, 0x800, 0x10000};
    if (ponto < kMenor[seguintes] || (ponto >= 0xD800 && ponto <= 0xDFFF) || ponto > 0x10FFFF)
      return false;
    i += seguintes + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string cabecalho = CabecalhoCsv();
  const std::optional<RegistrosCsv> titulos = LeCsv(cabecalho);
  FUZZ_CHECK(titulos && titulos->size() == 1);
  const std::size_t colunas = (*titulos)[0].size();

  Fonte fonte(data, size);
  std::string arquivo = cabecalho;
  std::vector<Gerada> leituras;
  // A few readings, so the records of one file are seen to follow each other.
  while (leituras.size() < 4 && (leituras.empty() || !fonte.Vazia())) {
    const Gerada gerada = Leitura(fonte);
    const TLeitura& leitura = gerada.leitura;
    const std::string linha = LinhaCsv(leitura);
    const std::optional<RegistrosCsv> lida = LeCsv(linha);
    FUZZ_CHECK(lida && lida->size() == 1);
    FUZZ_CHECK((*lida)[0].size() == colunas);
    ConfereCampos((*lida)[0], gerada);
    if (Utf8(leitura.textoVazao) && Utf8(leitura.unidadeVazao) && Utf8(leitura.unidadeTotal))
      FUZZ_CHECK(Utf8(linha));
    arquivo += linha;
    leituras.push_back(gerada);
  }
  const std::optional<RegistrosCsv> lido = LeCsv(arquivo);
  FUZZ_CHECK(lido && lido->size() == leituras.size() + 1);
  for (std::size_t i = 0; i < leituras.size(); ++i) ConfereCampos((*lido)[i + 1], leituras[i]);
  return 0;
}
