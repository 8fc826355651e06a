#include "LeiturasContinuas.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "Arquivos.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "FonteJanela.h"
#include "QtVcl.h"
#include "RotuloStatus.h"
#include "SysUtils.h"
#include "Tendencia.h"

namespace {

constexpr const char* kNome = "FrmLeiturasContinuas";

struct TIntervalo {
  const char* legenda;
  vcl::Millis ms;
};
constexpr TIntervalo kIntervalos[] = {{"1 s", 1000},   {"2 s", 2000},   {"5 s", 5000},
                                      {"10 s", 10000}, {"30 s", 30000}, {"60 s", 60000}};
constexpr int kIntervaloPadrao = 1;

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }
std::string Utf8(const QString& texto) { return texto.toUtf8().toStdString(); }

// The widest line statistic: reply times of five digits.
constexpr const char* kEstatisticaMaisLarga = "última 99999 ms, média 99999.9 ms, máxima 99999 ms";

// A label whose text changes with every reading keeps the size of the
// widest text it will show. A label that takes the size of its text asks the
// window for a new layout at each change, and one that grows moves and
// repaints everything beside it.
void ReservaTamanho(QLabel* rotulo, const QString& maisLargo) {
  const QString texto = rotulo->text();
  rotulo->setText(maisLargo);
  rotulo->setFixedSize(rotulo->sizeHint());
  rotulo->setText(texto);
}

// The status line's own box: one line high whatever the line says. Its
// text changes at every reading, and a label in the window's layout asks
// for the whole window to be laid out anew at each change, every label in
// it measured again, and a long text widened the window; in a box with no
// layout, the label's request ends at the box.
class TCaixaStatus : public QWidget {
 public:
  TCaixaStatus(QWidget* pai, QLabel* rotulo) : QWidget(pai), rotulo_(rotulo) {
    rotulo->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // The label's own height for its line; no width of its own, so the
  // window's width is the one its other controls need.
  QSize sizeHint() const override { return {0, rotulo_->sizeHint().height()}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override { rotulo_->setGeometry(rect()); }

 private:
  QLabel* rotulo_;
};

// What the panel's box would have said, on one line.
std::string Erro(const quorix::TFimLeitura& fim) {
  switch (fim.desfecho) {
    case quorix::TDesfecho::kOk:
      return {};
    case quorix::TDesfecho::kTimeout:
      return "Timeout na recepção";
    case quorix::TDesfecho::kCrc:
      return "resposta com CRC errado";
    case quorix::TDesfecho::kExcecao:
    case quorix::TDesfecho::kOutra:
      break;
  }
  const std::string mensagem = quorix::MensagemResposta(fim.analise);
  return mensagem.substr(0, mensagem.find('\r'));
}

}  // namespace

const TFrmLeiturasContinuas* TFrmLeiturasContinuas::Existente(const TFrmConfVazao& principal) {
  // The window has no meta-object of its own, so Qt's cast would take any
  // widget of that name; the name and the C++ type together find it.
  return dynamic_cast<const TFrmLeiturasContinuas*>(
      principal.findChild<const QWidget*>(kNome, Qt::FindDirectChildrenOnly));
}

TFrmLeiturasContinuas& TFrmLeiturasContinuas::Abre(TFrmConfVazao& principal) {
  auto* janela = const_cast<TFrmLeiturasContinuas*>(Existente(principal));
  if (!janela) janela = new TFrmLeiturasContinuas(principal);
  janela->show();
  janela->raise();
  janela->activateWindow();
  return *janela;
}

TFrmLeiturasContinuas::TFrmLeiturasContinuas(TFrmConfVazao& principal)
    : vcl::TForm(&principal), principal_(principal) {
  setObjectName(kNome);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("Leituras contínuas"));
  setFont(FonteJanela());
  CriaControles();
  LigaEventos();
  MostraEstatisticas();
  MostraBotoes();
  Status("Parado.");
}

void TFrmLeiturasContinuas::CriaControles() {
  auto* layout = new QVBoxLayout(this);

  auto* linhaComando = new QHBoxLayout;
  linhaComando->addWidget(new QLabel("Intervalo:", this));
  CbIntervalo = Add(new QComboBox(this), "CbIntervalo");
  for (const TIntervalo& intervalo : kIntervalos) {
    CbIntervalo->addItem(intervalo.legenda, QVariant::fromValue<qlonglong>(intervalo.ms));
  }
  CbIntervalo->setCurrentIndex(kIntervaloPadrao);
  TimerLeitura.SetInterval(kIntervalos[kIntervaloPadrao].ms);
  linhaComando->addWidget(CbIntervalo);
  PbIniciar = Add(new QPushButton("Iniciar", this), "PbIniciar");
  PbParar = Add(new QPushButton("Parar", this), "PbParar");
  linhaComando->addWidget(PbIniciar);
  linhaComando->addWidget(PbParar);
  linhaComando->addSpacing(16);
  EdVazao = Add(new QLineEdit(this), "EdVazao");
  EdVazao->setReadOnly(true);
  EdVazao->setAccessibleName(QString::fromUtf8("Valor instantâneo"));
  LabelVazao = Add(new QLabel(principal_.LabelVAlorInst->text(), this), "LabelVazao");
  EdTotal = Add(new QLineEdit(this), "EdTotal");
  EdTotal->setReadOnly(true);
  EdTotal->setAccessibleName("Totalizador parcial");
  LabelTotal = Add(new QLabel(principal_.PanelUniTot->text(), this), "LabelTotal");
  linhaComando->addWidget(EdVazao);
  linhaComando->addWidget(LabelVazao);
  linhaComando->addWidget(EdTotal);
  linhaComando->addWidget(LabelTotal);
  linhaComando->addStretch();
  layout->addLayout(linhaComando);

  // The trend brings its own span box.
  Tendencia = Add(new TTendencia(this), "Tendencia");
  // "Tudo" and the report's trend reach back as far as the readings kept.
  Tendencia->SetCapacidade(kMaxLeituras);
  Tendencia->setMinimumSize(560, 220);
  Tendencia->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(Tendencia, 1);

  auto* grupos = new QHBoxLayout;
  GbEstatisticas =
      Add(new QGroupBox(QString::fromUtf8("Estatísticas da linha"), this), "GbEstatisticas");
  auto* formEstatisticas = new QFormLayout(GbEstatisticas);
  for (const auto& [legenda, valor] : quorix::LinhasEstatisticas({})) {
    auto* rotulo = new QLabel(GbEstatisticas);
    ReservaTamanho(rotulo, QString::fromUtf8(kEstatisticaMaisLarga));
    ValoresEstatisticas.push_back(rotulo);
    formEstatisticas->addRow(Q(legenda) + ":", rotulo);
  }
  grupos->addWidget(GbEstatisticas);

  GbTeste = Add(new QGroupBox("Teste do totalizador", this), "GbTeste");
  auto* layoutTeste = new QVBoxLayout(GbTeste);
  auto* botoesTeste = new QHBoxLayout;
  PbIniciarTeste = Add(new QPushButton("Iniciar teste", GbTeste), "PbIniciarTeste");
  PbEncerrarTeste = Add(new QPushButton("Encerrar teste", GbTeste), "PbEncerrarTeste");
  botoesTeste->addWidget(PbIniciarTeste);
  botoesTeste->addWidget(PbEncerrarTeste);
  botoesTeste->addStretch();
  layoutTeste->addLayout(botoesTeste);
  auto* formTeste = new QFormLayout;
  for (const char* legenda : {"Tempo decorrido", "Volume", "Vazão média pelo volume",
                              "Média das leituras", "Diferença"}) {
    auto* rotulo = new QLabel(QString::fromUtf8("—"), GbTeste);
    ValoresTeste.push_back(rotulo);
    formTeste->addRow(QString::fromUtf8(legenda) + ":", rotulo);
  }
  layoutTeste->addLayout(formTeste);
  LabelMensagemTeste = Add(new QLabel(GbTeste), "LabelMensagemTeste");
  LabelMensagemTeste->setWordWrap(true);
  layoutTeste->addWidget(LabelMensagemTeste);
  layoutTeste->addStretch();
  grupos->addWidget(GbTeste, 1);
  layout->addLayout(grupos);

  auto* linhaArquivo = new QHBoxLayout;
  PbGravar = Add(new QPushButton(QString::fromUtf8("Gravar em arquivo…"), this), "PbGravar");
  PbEncerrarGravacao =
      Add(new QPushButton(QString::fromUtf8("Encerrar gravação"), this), "PbEncerrarGravacao");
  PbSalvar = Add(new QPushButton(QString::fromUtf8("Salvar leituras…"), this), "PbSalvar");
  LabelArquivo = Add(new QLabel(this), "LabelArquivo");
  LabelArquivo->setWordWrap(true);
  linhaArquivo->addWidget(PbGravar);
  linhaArquivo->addWidget(PbEncerrarGravacao);
  linhaArquivo->addWidget(PbSalvar);
  linhaArquivo->addWidget(LabelArquivo, 1);
  layout->addLayout(linhaArquivo);

  LabelStatus = Add(new TRotuloStatus(this), "LabelStatus");
  LabelStatus->setFrameShape(QFrame::Panel);
  LabelStatus->setFrameShadow(QFrame::Sunken);
  LabelStatus->setAccessibleName("Estado das leituras");
  layout->addWidget(new TCaixaStatus(this, LabelStatus));

  for (vcl::TFileDialog* dialogo : {&GravarDialog, &SalvarDialog}) {
    dialogo->Filter = "Planilha CSV (*.csv)|*.csv|Qualquer (*.*)|*.*";
    dialogo->DefaultExt = "csv";
  }
}

void TFrmLeiturasContinuas::LigaEventos() {
  vcl::On(PbIniciar, &QPushButton::clicked, this, [this] { PbIniciarClick(); });
  vcl::On(PbParar, &QPushButton::clicked, this, [this] { PbPararClick(); });
  vcl::On(CbIntervalo, &QComboBox::currentIndexChanged, this, [this] { CbIntervaloChange(); });
  vcl::On(PbIniciarTeste, &QPushButton::clicked, this, [this] { PbIniciarTesteClick(); });
  vcl::On(PbEncerrarTeste, &QPushButton::clicked, this, [this] { PbEncerrarTesteClick(); });
  vcl::On(PbGravar, &QPushButton::clicked, this, [this] { PbGravarClick(); });
  vcl::On(PbSalvar, &QPushButton::clicked, this, [this] { PbSalvarClick(); });
  vcl::On(PbEncerrarGravacao, &QPushButton::clicked, this, [this] { PbEncerrarGravacaoClick(); });
  TimerLeitura.OnTimer = [this] { TimerLeituraTimer(); };
  // The window lives as long as the main window, so these never outlive it.
  principal_.AoFimLeituraModbus = [this](const quorix::TFimLeitura& fim) { FimLeitura(fim); };
  principal_.AoMudarPorta = [this](bool perdida) { MudaPorta(perdida); };
}

void TFrmLeiturasContinuas::closeEvent(QCloseEvent* event) {
  // A run no one sees would keep the line busy and the panel's errors
  // quiet; the readings, the file and the place of the window stay.
  vcl::Guard([this] {
    if (rodando_) PbPararClick();
  });
  event->accept();
}

void TFrmLeiturasContinuas::PbIniciarClick() {
  if (rodando_) return;
  rodando_ = true;
  MostraBotoes();
  Status(portaPerdida_ ? "Porta perdida: as leituras começam quando ela voltar." : "Lendo…");
  // The first reading goes at once, the next ones at the interval.
  if (!portaPerdida_) TimerLeituraTimer();
  TimerLeitura.SetEnabled(!portaPerdida_);
}

void TFrmLeiturasContinuas::PbPararClick() {
  if (!rodando_) return;
  // A test needs the readings: stopping them ends it, with the total read
  // anew as at any end.
  if (estadoTeste_ == TEstadoTeste::kEmCurso) PbEncerrarTesteClick();
  rodando_ = false;
  std::erase_if(fila_, [](TPedido p) { return p == TPedido::kVazao || p == TPedido::kTotal; });
  // A test's reading still to go keeps the timer for its retry.
  TimerLeitura.SetEnabled(estadoTeste_ != TEstadoTeste::kParado && !portaPerdida_);
  MostraBotoes();
  Status("Parado.");
}

void TFrmLeiturasContinuas::CbIntervaloChange() {
  const int indice = CbIntervalo->currentIndex();
  if (indice >= 0) TimerLeitura.SetInterval(kIntervalos[indice].ms);
}

void TFrmLeiturasContinuas::TimerLeituraTimer() {
  if (principal_.LinkOcupado()) {
    // Never queued behind what holds the line: the next tick reads anew.
    if (!rodando_) return;
    estatisticas_.ContaTickPulado();
    MostraEstatisticas();
    Status(principal_.DownloadEmCurso()
               ? "Pausado durante o DownLoad: as leituras voltam quando ele terminar."
               : Hora() + ": linha ocupada, leitura pulada.");
    return;
  }
  // With the line free nothing of ours is outstanding any more.
  emCurso_.reset();
  fila_.clear();
  leituraAberta_ = false;
  if (testePendente_) {
    fila_.push_back(*testePendente_);
    testePendente_.reset();
  }
  if (rodando_) {
    fila_.push_back(TPedido::kVazao);
    fila_.push_back(TPedido::kTotal);
    corrente_ = quorix::TLeitura{};
    corrente_.momento = Relogio();
    leituraAberta_ = true;
  } else if (fila_.empty()) {
    TimerLeitura.SetEnabled(false);
    return;
  }
  Prossegue();
}

void TFrmLeiturasContinuas::Prossegue() {
  while (!fila_.empty()) {
    if (portaPerdida_ || principal_.LinkOcupado()) {
      for (const TPedido pedido : fila_) {
        if (pedido == TPedido::kInicioTeste || pedido == TPedido::kFimTeste)
          testePendente_ = pedido;
      }
      fila_.clear();
      if (leituraAberta_) FechaLeitura();
      return;
    }
    const TPedido pedido = fila_.front();
    fila_.pop_front();
    // With no scale for the selected transducer the panel cannot read the
    // value either.
    if (pedido == TPedido::kVazao && !principal_.PbInst->isEnabled()) continue;
    Envia(pedido);
    return;
  }
}

void TFrmLeiturasContinuas::Envia(TPedido pedido) {
  emCurso_ = pedido;
  estatisticas_.ContaPedido();
  MostraEstatisticas();
  principal_.LeituraDeFundo(pedido == TPedido::kVazao);
}

void TFrmLeiturasContinuas::PedeTeste(TPedido pedido) {
  fila_.push_back(pedido);
  // Behind our own request under way; otherwise now, or at the next tick
  // when the line is busy.
  if (!emCurso_) Prossegue();
  TimerLeitura.SetEnabled(!portaPerdida_);
}

void TFrmLeiturasContinuas::FimLeitura(const quorix::TFimLeitura& fim) {
  if (!emCurso_) return;
  const TPedido pedido = *emCurso_;
  emCurso_.reset();
  if (!fim.deFundo) {
    // The technician's request went out after ours, and this reply was
    // taken as its answer; the tick's reading is lost.
    fila_.clear();
    leituraAberta_ = false;
    if (pedido == TPedido::kInicioTeste || pedido == TPedido::kFimTeste) testePendente_ = pedido;
    Status(Hora() + ": leitura interrompida por outro pedido na linha.");
    return;
  }
  estatisticas_.Registra(fim);
  MostraEstatisticas();
  if (fim.desfecho != quorix::TDesfecho::kOk) {
    const char* qual = pedido == TPedido::kVazao   ? "valor instantâneo"
                       : pedido == TPedido::kTotal ? "totalizador"
                                                   : "totalizador do teste";
    Status(Hora() + ", " + qual + ": " + Erro(fim));
  }
  switch (pedido) {
    case TPedido::kVazao:
      AplicaVazao(fim);
      break;
    case TPedido::kTotal:
      AplicaTotal(fim);
      FechaLeitura();
      break;
    case TPedido::kInicioTeste:
    case TPedido::kFimTeste:
      AplicaTeste(pedido, fim);
      break;
  }
  Prossegue();
}

void TFrmLeiturasContinuas::MudaPorta(bool perdida) {
  portaPerdida_ = perdida;
  if (perdida) {
    // Nothing under way will be answered.
    const std::optional<TPedido> perdido = emCurso_;
    emCurso_.reset();
    fila_.clear();
    leituraAberta_ = false;
    TimerLeitura.SetEnabled(false);
    if (perdido == TPedido::kInicioTeste || perdido == TPedido::kFimTeste) testePendente_ = perdido;
    if (rodando_ || estadoTeste_ != TEstadoTeste::kParado) {
      Status("Porta perdida: leituras paradas até a porta voltar.");
    }
  } else if (rodando_ || estadoTeste_ != TEstadoTeste::kParado) {
    TimerLeitura.SetEnabled(true);
    Status("Porta de volta: leituras retomadas.");
  }
  MostraBotoes();
}

void TFrmLeiturasContinuas::AplicaVazao(const quorix::TFimLeitura& fim) {
  const std::string unidadeNomes =
      FrmCnfUnidades ? vcl::Bytes(FrmCnfUnidades->EdEcoUnidade->text()) : "";
  const std::string unidade = quorix::UnidadeInstantaneo(
      principal_.Rg4a20Ma->isChecked(), vcl::Bytes(principal_.EdEcoUniVazao->text()), unidadeNomes);
  corrente_.unidadeVazao = Utf8(vcl::Latin1(unidade).trimmed());
  corrente_.resultadoVazao = quorix::TextoDesfecho(fim);
  // As the panel showed it, by its own rules.
  EdVazao->setText(principal_.EdValorInst->text());
  LabelVazao->setText(principal_.LabelVAlorInst->text());
  if (fim.desfecho != quorix::TDesfecho::kOk) return;
  corrente_.textoVazao = vcl::Bytes(principal_.EdValorInst->text());
  double vazao = 0;
  if (vcl::TryStrToFloat(corrente_.textoVazao, vazao)) corrente_.vazao = vazao;
  corrente_.registrosVazao = quorix::RegistrosDaResposta(fim.resposta);
  if ((estadoTeste_ == TEstadoTeste::kEmCurso || estadoTeste_ == TEstadoTeste::kEncerrando) &&
      !std::isnan(corrente_.vazao)) {
    vazoesTeste_.push_back(corrente_.vazao);
  }
}

void TFrmLeiturasContinuas::MostraTotal() {
  EdTotal->setText(principal_.EdValorTot->text());
  LabelTotal->setText(principal_.PanelUniTot->text() + ' ' + principal_.LabelValorTot->text());
}

void TFrmLeiturasContinuas::AplicaTotal(const quorix::TFimLeitura& fim) {
  MostraTotal();
  corrente_.unidadeTotal = Utf8(principal_.PanelUniTot->text());
  corrente_.resultadoTotal = quorix::TextoDesfecho(fim);
  if (fim.desfecho != quorix::TDesfecho::kOk) return;
  corrente_.total = fim.valor;
  corrente_.registrosTotal = quorix::RegistrosDaResposta(fim.resposta);
}

void TFrmLeiturasContinuas::AplicaTeste(TPedido pedido, const quorix::TFimLeitura& fim) {
  MostraTotal();
  const bool lido = fim.desfecho == quorix::TDesfecho::kOk;
  const quorix::TAmostraTotal amostra{Relogio().utcMs, fim.valor};
  if (pedido == TPedido::kFimTeste) {
    EncerraTeste(lido ? std::optional(amostra) : std::nullopt);
    return;
  }
  if (!lido) {
    estadoTeste_ = TEstadoTeste::kParado;
    LabelMensagemTeste->setText(
        Q("O totalizador não foi lido (" + quorix::TextoDesfecho(fim) + "): o teste não começou."));
  } else {
    inicioTeste_ = amostra;
    estadoTeste_ = TEstadoTeste::kEmCurso;
    MostraTeste();
  }
  MostraBotoes();
}

void TFrmLeiturasContinuas::EncerraTeste(const std::optional<quorix::TAmostraTotal>& fim) {
  const std::string unidadeNomes =
      FrmCnfUnidades ? vcl::Bytes(FrmCnfUnidades->EdEcoUnidade->text()) : "";
  const std::string unidadeVazao = quorix::UnidadeInstantaneo(
      principal_.Rg4a20Ma->isChecked(), vcl::Bytes(principal_.EdEcoUniVazao->text()), unidadeNomes);
  resultado_ = quorix::CalculaTeste({inicioTeste_, fim, Utf8(principal_.PanelUniTot->text()),
                                     Utf8(vcl::Latin1(unidadeVazao).trimmed()), vazoesTeste_});
  estadoTeste_ = TEstadoTeste::kParado;
  if (!rodando_) TimerLeitura.SetEnabled(false);
  MostraTeste();
  MostraBotoes();
}

void TFrmLeiturasContinuas::PbIniciarTesteClick() {
  if (estadoTeste_ != TEstadoTeste::kParado) return;
  estadoTeste_ = TEstadoTeste::kIniciando;
  inicioTeste_.reset();
  vazoesTeste_.clear();
  resultado_.reset();
  MostraTeste();
  LabelMensagemTeste->setText(Q("Lendo o totalizador para iniciar o teste…"));
  MostraBotoes();
  // The mean of the instantaneous value needs the readings.
  if (!rodando_) PbIniciarClick();
  PedeTeste(TPedido::kInicioTeste);
}

void TFrmLeiturasContinuas::PbEncerrarTesteClick() {
  if (estadoTeste_ != TEstadoTeste::kEmCurso) return;
  estadoTeste_ = TEstadoTeste::kEncerrando;
  LabelMensagemTeste->setText(Q("Lendo o totalizador para encerrar o teste…"));
  MostraBotoes();
  PedeTeste(TPedido::kFimTeste);
}

void TFrmLeiturasContinuas::PbGravarClick() {
  if (!GravarDialog.Execute()) return;
  const std::string arquivo = GravarDialog.FileName;
  std::string razao;
  // Created with its header now, so a file that cannot be written is known
  // at once; one kept from before goes on where it ended.
  if (!vcl::AppendToFile(arquivo, {}, quorix::CabecalhoCsv(), &razao)) {
    vcl::MessageDlg("Não foi possível gravar as leituras no arquivo:\r\n" +
                        Utf8(QFile::decodeName(arquivo.c_str())) + "\r\n" + razao,
                    vcl::TMsgDlgType::mtError, vcl::mbOK);
    return;
  }
  arquivo_ = arquivo;
  gravadas_ = 0;
  MostraArquivo();
  MostraBotoes();
}

void TFrmLeiturasContinuas::PbEncerrarGravacaoClick() {
  if (arquivo_.empty()) return;
  LabelArquivo->setText(Q("Gravação encerrada: ") + QString::number(gravadas_) +
                        QString::fromUtf8(gravadas_ == 1 ? " leitura em " : " leituras em ") +
                        QFile::decodeName(arquivo_.c_str()));
  arquivo_.clear();
  MostraBotoes();
}

void TFrmLeiturasContinuas::MostraArquivo() {
  if (arquivo_.empty()) return;
  // While the run is stopped the file waits for it: nothing is written.
  const QString nome = QFile::decodeName(arquivo_.c_str());
  const QString quantas =
      QString::number(gravadas_) + QString::fromUtf8(gravadas_ == 1 ? " leitura" : " leituras");
  LabelArquivo->setText(rodando_ ? "Gravando em " + nome + " (" + quantas + ")"
                                 : Q("Gravação em ") + nome + " (" + quantas +
                                       Q("), parada até Iniciar"));
}

void TFrmLeiturasContinuas::Grava(const quorix::TLeitura& leitura) {
  std::string razao;
  const QString nome = QFile::decodeName(arquivo_.c_str());
  if (vcl::AppendToFile(arquivo_, quorix::LinhaCsv(leitura), quorix::CabecalhoCsv(), &razao)) {
    ++gravadas_;
    MostraArquivo();
    return;
  }
  // The run goes on; the next reading tries again.
  const std::string texto =
      "Falha ao gravar a leitura das " + Hora() + " em " + Utf8(nome) + ": " + razao;
  LabelArquivo->setText(Q(texto));
  Status(texto);
}

void TFrmLeiturasContinuas::PbSalvarClick() {
  if (!SalvarDialog.Execute()) return;
  std::string texto = quorix::CabecalhoCsv();
  for (const quorix::TLeitura& leitura : leituras_) texto += quorix::LinhaCsv(leitura);
  std::string razao;
  const std::string nome = Utf8(QFile::decodeName(SalvarDialog.FileName.c_str()));
  if (!vcl::SaveFileAtomically(SalvarDialog.FileName, texto, &razao)) {
    vcl::MessageDlg("Não foi possível salvar as leituras no arquivo:\r\n" + nome + "\r\n" + razao,
                    vcl::TMsgDlgType::mtError, vcl::mbOK);
    return;
  }
  Status(std::to_string(leituras_.size()) +
         (leituras_.size() == 1 ? " leitura salva em " : " leituras salvas em ") + nome + ".");
}

void TFrmLeiturasContinuas::MostraEstatisticas() {
  const auto linhas = quorix::LinhasEstatisticas(estatisticas_);
  for (std::size_t i = 0; i < linhas.size() && i < ValoresEstatisticas.size(); ++i) {
    ValoresEstatisticas[i]->setText(Q(linhas[i].second));
  }
}

void TFrmLeiturasContinuas::MostraTeste() {
  if (estadoTeste_ == TEstadoTeste::kEmCurso && inicioTeste_) {
    const double decorrido = static_cast<double>(Relogio().utcMs - inicioTeste_->utcMs) / 1000;
    for (QLabel* valor : ValoresTeste) valor->setText(QString::fromUtf8("—"));
    ValoresTeste[0]->setText(Q(quorix::FormataDecimal(decorrido, 1, '.') + " s"));
    LabelMensagemTeste->setText(
        Q("Teste em curso desde o total " + std::to_string(inicioTeste_->total) + ", " +
          std::to_string(vazoesTeste_.size()) + " leituras do valor instantâneo."));
    return;
  }
  for (QLabel* valor : ValoresTeste) valor->setText(QString::fromUtf8("—"));
  if (!resultado_) {
    LabelMensagemTeste->clear();
    return;
  }
  const auto linhas = quorix::LinhasResultadoTeste(*resultado_);
  for (std::size_t i = 0; i < linhas.size() && i < ValoresTeste.size(); ++i) {
    ValoresTeste[i]->setText(Q(linhas[i].second));
  }
  LabelMensagemTeste->setText(Q(resultado_->mensagem));
}

void TFrmLeiturasContinuas::MostraBotoes() {
  PbIniciar->setEnabled(!rodando_);
  PbParar->setEnabled(rodando_);
  PbIniciarTeste->setEnabled(estadoTeste_ == TEstadoTeste::kParado);
  PbEncerrarTeste->setEnabled(estadoTeste_ == TEstadoTeste::kEmCurso);
  PbEncerrarGravacao->setEnabled(!arquivo_.empty());
  MostraArquivo();
}

void TFrmLeiturasContinuas::Status(const std::string& texto) {
  LabelStatus->setText(Q(texto));
  LabelStatus->setToolTip(LabelStatus->text());
}

std::string TFrmLeiturasContinuas::Hora() const {
  // "2024-05-01T14:03:22-03:00" holds the time at 11.
  return quorix::FormataMomento(Relogio()).substr(11, 8);
}

void TFrmLeiturasContinuas::FechaLeitura() {
  leituraAberta_ = false;
  leituras_.push_back(corrente_);
  if (leituras_.size() > kMaxLeituras) leituras_.pop_front();
  if (corrente_.resultadoVazao == "ok" && corrente_.resultadoTotal == "ok") {
    Status("Lendo a cada " + std::string(kIntervalos[CbIntervalo->currentIndex()].legenda) +
           ". Última leitura às " + Hora() + ".");
  }
  // After the status, so a failed write is what it says.
  if (!arquivo_.empty()) Grava(corrente_);
  Tendencia->SetUnidades(QString::fromStdString(corrente_.unidadeVazao),
                         QString::fromStdString(corrente_.unidadeTotal));
  Tendencia->Acrescenta(corrente_.momento.utcMs, corrente_.vazao, corrente_.Total());
  if (estadoTeste_ == TEstadoTeste::kEmCurso) MostraTeste();
}
