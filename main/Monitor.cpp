#include "Monitor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace quorix {

TMonitorLinhas::TMonitorLinhas() { ApagaRx(); }

std::string TMonitorLinhas::TextoLinha(int indice) const {
  std::string texto;
  for (const Trecho& trecho : Linhas(indice)) texto += trecho.texto;
  return texto;
}

std::string TMonitorLinhas::TextoPlano() const {
  std::string texto;
  for (int i = 0; i < TotalLinhas(); ++i) {
    if (i > 0) texto += '\n';
    texto += TextoLinha(i);
  }
  return texto;
}

void TMonitorLinhas::ConfereIndice(int indice) const {
  if (indice < 0 || indice >= Count()) throw std::out_of_range("List index out of bounds");
}

void TMonitorLinhas::Escreve(std::size_t indice, const std::string& texto) {
  if (texto.empty()) return;
  Linha& linha = linhas_[indice];
  // Runs with the same attributes are one run, so a reply that arrives in
  // many parts keeps its line a single run.
  if (!linha.empty() && linha.back().atributos == SelAttributes) {
    linha.back().texto += texto;
  } else {
    linha.push_back({texto, SelAttributes});
  }
  if (observer_) observer_->TextoAcrescentado(static_cast<int>(indice), texto, SelAttributes);
}

void TMonitorLinhas::Add(const std::string& texto) {
  Escreve(linhas_.size() - 1, texto);
  linhas_.emplace_back();
  if (observer_) observer_->LinhaAcrescentada();
}

void TMonitorLinhas::Delete(int indice) {
  ConfereIndice(indice);
  // Only the lines after it move; the monitor deletes next to the end.
  linhas_.erase(linhas_.begin() + indice);
  if (observer_) observer_->LinhaApagada(indice);
}

void TMonitorLinhas::AcrescentaNaLinha(int indice, const std::string& texto) {
  ConfereIndice(indice);
  Escreve(static_cast<std::size_t>(indice), texto);
}

void TMonitorLinhas::ApagaRx() {
  inicioLinhas_ = Trafego.Total();
  linhas_.assign(1, Linha{});
  if (observer_) observer_->Limpo();
  Add("");
}

void TMonitorLinhas::SetFormato(const FormatoMonitor& formato) {
  if (formato == formato_) return;
  formato_ = formato;
  Reescreve();
}

void TMonitorLinhas::Reescreve() {
  const std::uint64_t inicio = inicioLinhas_;
  ApagaRx();
  inicioLinhas_ = inicio;
  // Records let go by the bound are gone; the lines then start at the
  // oldest one kept.
  const std::uint64_t primeiro = Trafego.Primeiro();
  const auto& registros = Trafego.Registros();
  for (std::uint64_t n = std::max(inicio, primeiro); n < Trafego.Total(); ++n) {
    MostraRegistro(*this, registros[static_cast<std::size_t>(n - primeiro)]);
  }
}

TTrafego::TTrafego(std::size_t limite) : limite_(limite) {}

std::size_t TTrafego::CustoDe(const RegistroTrafego& registro) {
  return sizeof(RegistroTrafego) + registro.dados.capacity();
}

void TTrafego::Acrescenta(RegistroTrafego registro) {
  registro.dados.shrink_to_fit();
  custo_ += CustoDe(registro);
  registros_.push_back(std::move(registro));
  // The newest record stays even alone over the bound: it is the one the
  // lines are about to show.
  while (custo_ > limite_ && registros_.size() > 1) {
    custo_ -= CustoDe(registros_.front());
    registros_.pop_front();
    ++primeiro_;
  }
}

Instante AgoraLocal() {
  using namespace std::chrono;
  const auto agora = system_clock::now();
  const std::time_t segundos = system_clock::to_time_t(agora);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &segundos);
#else
  localtime_r(&segundos, &local);
#endif
  const sys_days dia{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
  const auto hora = hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
  const auto fracao = duration_cast<milliseconds>(agora.time_since_epoch()) % 1000;
  return duration_cast<milliseconds>(dia.time_since_epoch() + hora).count() + fracao.count();
}

std::string FormataPalavra(std::uint8_t valor) { return std::to_string(valor) + ' '; }

std::string FormataPalavra(std::uint8_t valor, bool hexadecimal) {
  if (!hexadecimal) return FormataPalavra(valor);
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  return {kDigitos[valor >> 4], kDigitos[valor & 0x0F], ' '};
}

namespace {

// The day a stamp is in and the time into that day, by one division that
// rounds down: a stamp before 1970 (a PC whose clock fell back to the epoch,
// west of Greenwich) is late on the day before, never on the day after.
struct DiaEHora {
  std::chrono::sys_days dia;
  Instante ms;
};

DiaEHora SeparaDia(Instante instante) {
  using namespace std::chrono;
  const sys_time<milliseconds> momento{milliseconds{instante}};
  const sys_days dia = floor<days>(momento);
  return {dia, (momento - dia).count()};
}

}  // namespace

std::string FormataHorario(Instante instante) {
  const Instante ms = SeparaDia(instante).ms;
  char texto[16];
  std::snprintf(texto, sizeof texto, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
  return texto;
}

namespace {

// Latin-1, as every text of the monitor's lines and of its file.
const std::string kNaoEnviado = "(n\xE3o enviado)";

std::string Bytes(const std::string& dados, bool hexadecimal) {
  std::string texto;
  texto.reserve(dados.size() * 4);
  for (const char byte : dados)
    texto += FormataPalavra(static_cast<std::uint8_t>(byte), hexadecimal);
  return texto;
}

std::string TempoResposta(std::int64_t ms) { return "(" + std::to_string(ms) + " ms)"; }

}  // namespace

namespace {

// Tells the observer where a record's changes start and end.
class TLote {
 public:
  explicit TLote(const TMonitorLinhas& monitor) : observer_(monitor.Observer()) {
    if (observer_) observer_->InicioLote();
  }
  ~TLote() {
    if (observer_) observer_->FimLote();
  }
  TLote(const TLote&) = delete;
  TLote& operator=(const TLote&) = delete;

 private:
  IMonitorObserver* observer_;
};

}  // namespace

void MostraRegistro(TMonitorLinhas& monitor, const RegistroTrafego& registro) {
  if (monitor.Count() >= kMaxLinhasMonitor) return;
  const TLote lote(monitor);
  const FormatoMonitor formato = monitor.Formato();
  if (registro.direcao == kDirecaoNota) {
    if (!monitor.TextoLinha(monitor.Count() - 1).empty()) monitor.Add("");
    monitor.SelAttributes = kAtributosNota;
    monitor.AcrescentaNaLinha(
        monitor.Count() - 1,
        (formato.horario ? FormataHorario(registro.instante) + ' ' : "") + registro.dados);
    monitor.SelAttributes = kAtributosRx;
    monitor.Add("");
    return;
  }
  const bool envio = registro.direcao != kDirecaoRecebido;

  // The selection lengths the box is given along with the attributes select
  // text at the caret, which only the control's rendering would see; what
  // counts is the attributes in force when each text is written.
  monitor.SelAttributes = registro.direcao == kDirecaoRecebido  ? kAtributosRx
                          : registro.direcao == kDirecaoEnviado ? kAtributosTx
                                                                : kAtributosRecusado;

  if (envio) monitor.Add("");

  // The box's own steps then append an empty line and delete the last
  // counted one. The last line is always empty here, so that pair changes
  // nothing, and a view spared it repaints less.

  std::string texto;
  if (formato.horario) {
    texto = FormataHorario(registro.instante) + ' ';
    if (registro.resposta >= 0) texto += TempoResposta(registro.resposta) + ' ';
  }
  texto += Bytes(registro.dados, formato.hexadecimal);
  // The marker takes the attributes of the frame, so it is written with it.
  if (registro.direcao == kDirecaoEnviado) texto += "(Tx)";
  if (registro.direcao == kDirecaoRecusado) texto += kNaoEnviado;

  monitor.AcrescentaNaLinha(monitor.Count() - 1, texto);

  if (envio) {
    monitor.SelAttributes = kAtributosRx;
    monitor.Add("");
  }
}

void DisplayPorta(TMonitorLinhas& monitor, const std::string& dados, int direcao) {
  DisplayPorta(monitor, dados, direcao, monitor.Relogio());
}

void DisplayPorta(TMonitorLinhas& monitor, const std::string& dados, int direcao,
                  Instante instante) {
  RegistroTrafego registro{instante, direcao, dados, -1};
  // A reply answers the send just before it; a second part of it, or bytes
  // after a refused frame, answer nothing.
  const auto& anteriores = monitor.Trafego.Registros();
  if (direcao == kDirecaoRecebido && !anteriores.empty() &&
      anteriores.back().direcao == kDirecaoEnviado) {
    registro.resposta = instante - anteriores.back().instante;
  }
  monitor.Trafego.Acrescenta(registro);
  MostraRegistro(monitor, registro);
}

std::string TextoTrafego(const TTrafego& trafego, bool hexadecimal) {
  std::string texto;
  if (trafego.Primeiro() > 0) {
    texto += std::to_string(trafego.Primeiro()) +
             " quadros mais antigos descartados: o tr\xE1"
             "fego guardado tem um limite de " +
             std::to_string(trafego.Limite() >> 20) + " MiB\r\n";
  }
  for (const RegistroTrafego& registro : trafego.Registros()) {
    const std::chrono::year_month_day dia{SeparaDia(registro.instante).dia};
    char data[16];
    std::snprintf(data, sizeof data, "%02u/%02u/%04d ", static_cast<unsigned>(dia.day()),
                  static_cast<unsigned>(dia.month()), static_cast<int>(dia.year()));
    texto += data + FormataHorario(registro.instante);
    if (registro.direcao == kDirecaoNota) {
      texto += " -- " + registro.dados + "\r\n";
      continue;
    }
    texto += registro.direcao == kDirecaoRecebido ? " Rx " : " Tx ";
    texto += Bytes(registro.dados, hexadecimal);
    if (registro.direcao == kDirecaoRecusado) texto += kNaoEnviado;
    if (registro.resposta >= 0) texto += TempoResposta(registro.resposta);
    // The bytes' last blank goes when nothing follows it.
    if (!texto.empty() && texto.back() == ' ') texto.pop_back();
    texto += "\r\n";
  }
  return texto;
}

void DisplayNota(TMonitorLinhas& monitor, const std::string& texto) {
  RegistroTrafego registro{monitor.Relogio(), kDirecaoNota, texto, -1};
  monitor.Trafego.Acrescenta(registro);
  MostraRegistro(monitor, registro);
}

}  // namespace quorix
