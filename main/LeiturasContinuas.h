// "Leituras contínuas": the live panel's two readings repeated at an
// interval, with the line's statistics, a timed totaliser test, and the
// readings kept and filed. One instance per main window, not modal; it lives
// as long as the main window and closing it only hides it, so it keeps its
// place, size and readings while the tool runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Comissionamento.h"
#include "FileDialogs.h"
#include "Forms.h"
#include "Timers.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmConfVazao;
class TTendencia;

class TFrmLeiturasContinuas : public vcl::TForm {
 public:
  // The main window's instance, made at the first call and shown.
  static TFrmLeiturasContinuas& Abre(TFrmConfVazao& principal);
  // The window once it was opened, else nullptr.
  static const TFrmLeiturasContinuas* Existente(const TFrmConfVazao& principal);

  explicit TFrmLeiturasContinuas(TFrmConfVazao& principal);
  TFrmLeiturasContinuas(const TFrmLeiturasContinuas&) = delete;
  TFrmLeiturasContinuas& operator=(const TFrmLeiturasContinuas&) = delete;

  QComboBox* CbIntervalo = nullptr;  // 1, 2, 5, 10, 30, 60 s
  QPushButton* PbIniciar = nullptr;
  QPushButton* PbParar = nullptr;
  // The last reading, as the main panel shows it.
  QLineEdit* EdVazao = nullptr;
  QLabel* LabelVazao = nullptr;
  QLineEdit* EdTotal = nullptr;
  QLabel* LabelTotal = nullptr;
  // One value label per line statistic, in LinhasEstatisticas' order.
  QGroupBox* GbEstatisticas = nullptr;
  std::vector<QLabel*> ValoresEstatisticas;
  // Flow and total over time, with its span box.
  TTendencia* Tendencia = nullptr;
  // The timed totaliser test; one value label per figure, in
  // LinhasResultadoTeste' order.
  QGroupBox* GbTeste = nullptr;
  QPushButton* PbIniciarTeste = nullptr;
  QPushButton* PbEncerrarTeste = nullptr;
  std::vector<QLabel*> ValoresTeste;
  QLabel* LabelMensagemTeste = nullptr;
  // Readings on file.
  QPushButton* PbGravar = nullptr;
  // Stops writing to the file "Gravar em arquivo…" chose.
  QPushButton* PbEncerrarGravacao = nullptr;
  QPushButton* PbSalvar = nullptr;
  QLabel* LabelArquivo = nullptr;
  // What the run is doing, and its last error.
  QLabel* LabelStatus = nullptr;

  vcl::TTimer TimerLeitura{nullptr, 2000, false};
  vcl::TFileDialog GravarDialog{vcl::TFileDialogKind::fdSave};
  vcl::TFileDialog SalvarDialog{vcl::TFileDialogKind::fdSave};

  // The clock readings are stamped with.
  std::function<quorix::TMomento()> Relogio = quorix::Agora;

  // What a report needs: the readings kept (the oldest go past
  // kMaxLeituras), the line statistics, and the last test's result.
  const std::deque<quorix::TLeitura>& Leituras() const { return leituras_; }
  const quorix::TEstatisticasLinha& Estatisticas() const { return estatisticas_; }
  const std::optional<quorix::TResultadoTeste>& ResultadoTeste() const { return resultado_; }
  bool Rodando() const { return rodando_; }
  // Two days at one reading a second.
  static constexpr std::size_t kMaxLeituras = 172800;

  void PbIniciarClick();
  void PbPararClick();
  void CbIntervaloChange();
  void TimerLeituraTimer();
  void PbIniciarTesteClick();
  void PbEncerrarTesteClick();
  void PbGravarClick();
  void PbEncerrarGravacaoClick();
  void PbSalvarClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class TPedido { kVazao, kTotal, kInicioTeste, kFimTeste };
  enum class TEstadoTeste { kParado, kIniciando, kEmCurso, kEncerrando };

  void CriaControles();
  void LigaEventos();

  void FimLeitura(const quorix::TFimLeitura& fim);
  void MudaPorta(bool perdida);
  // Sends the next request of the tick, or drops the rest when the link is
  // no longer free.
  void Prossegue();
  void Envia(TPedido pedido);
  void PedeTeste(TPedido pedido);
  void AplicaVazao(const quorix::TFimLeitura& fim);
  void MostraTotal();
  void AplicaTotal(const quorix::TFimLeitura& fim);
  void AplicaTeste(TPedido pedido, const quorix::TFimLeitura& fim);
  void FechaLeitura();
  void Grava(const quorix::TLeitura& leitura);
  void EncerraTeste(const std::optional<quorix::TAmostraTotal>& fim);

  void MostraEstatisticas();
  void MostraTeste();
  void MostraBotoes();
  // The file readings go to, and whether they go now.
  void MostraArquivo();
  void Status(const std::string& texto);
  std::string Hora() const;

  TFrmConfVazao& principal_;
  bool rodando_ = false;
  // Between the port's loss and its return; the run waits.
  bool portaPerdida_ = false;
  std::deque<TPedido> fila_;
  std::optional<TPedido> emCurso_;
  // A test reading that found the link busy goes first at the next tick.
  std::optional<TPedido> testePendente_;
  quorix::TLeitura corrente_;
  bool leituraAberta_ = false;
  std::deque<quorix::TLeitura> leituras_;
  quorix::TEstatisticasLinha estatisticas_;

  TEstadoTeste estadoTeste_ = TEstadoTeste::kParado;
  std::optional<quorix::TAmostraTotal> inicioTeste_;
  std::vector<double> vazoesTeste_;
  std::optional<quorix::TResultadoTeste> resultado_;

  // The file every reading is appended to; empty for none.
  std::string arquivo_;
  std::uint64_t gravadas_ = 0;
};
