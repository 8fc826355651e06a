#include "Monitor.h"

#include <stdexcept>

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
  linhas_.assign(1, Linha{});
  if (observer_) observer_->Limpo();
  Add("");
}

std::string FormataPalavra(std::uint8_t valor) { return std::to_string(valor) + ' '; }

void DisplayPorta(TMonitorLinhas& monitor, const std::string& dados, int direcao) {
  if (monitor.Count() >= kMaxLinhasMonitor) return;

  // The selection lengths the box is given along with the attributes select
  // text at the caret, which only the control's rendering would see; what
  // counts is the attributes in force when each text is written. The green
  // set first is overridden at once for a received reply.
  monitor.SelAttributes = direcao == 0 ? kAtributosRx : kAtributosTx;

  if (direcao == 1) monitor.Add("");

  // Moving the caret to the start changes no line. Appending an empty line and
  // deleting the last counted one leaves an empty last line whatever was
  // there.
  monitor.Add("");
  monitor.Delete(monitor.Count() - 1);

  std::string texto;
  for (const char byte : dados) texto += FormataPalavra(static_cast<std::uint8_t>(byte));

  monitor.AcrescentaNaLinha(monitor.Count() - 1, texto);

  if (direcao == 1) {
    monitor.AcrescentaNaLinha(monitor.Count() - 1, "(Tx)");
    monitor.SelAttributes = kAtributosRx;
    monitor.Add("");
  }
}

void DisplayNota(TMonitorLinhas& monitor, const std::string& texto) {
  if (monitor.Count() >= kMaxLinhasMonitor) return;
  if (!monitor.TextoLinha(monitor.Count() - 1).empty()) monitor.Add("");
  monitor.SelAttributes = kAtributosNota;
  monitor.AcrescentaNaLinha(monitor.Count() - 1, texto);
  monitor.SelAttributes = kAtributosRx;
  monitor.Add("");
}

}  // namespace quorix
