// The main window's controls outside the parameter rows, their placing, and
// the binding of every control and timer event to its handler.
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <string>

#include "ConfQuorix.h"
#include "CoresLegiveis.h"
#include "Instrumento.h"
#include "QtVcl.h"

namespace {

const QColor kVermelho(255, 0, 0);
const QColor kVerde(0, 128, 0);

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void TFrmConfVazao::FonteNormal(QWidget* controle) const {
  QFont normal = font();
  normal.setBold(false);
  controle->setFont(normal);
  vcl::DefineCor(controle, QPalette::WindowText, QColor());
}

QGroupBox* TFrmConfVazao::NovoGrupo(QWidget* pai, const char* nome, const char* titulo,
                                    const QRect& lugar, const QColor& cor) {
  auto* grupo = Add(new QGroupBox(Texto(titulo), pai), nome);
  grupo->setGeometry(lugar);
  QFont negrito = font();
  negrito.setBold(true);
  grupo->setFont(negrito);
  vcl::DefineCor(grupo, QPalette::WindowText, cor);
  return grupo;
}

QPushButton* TFrmConfVazao::NovoBotao(QWidget* pai, const char* nome, int tag, const char* legenda,
                                      const QRect& lugar) {
  auto* botao = Add(new QPushButton(Texto(legenda), pai), nome, tag);
  botao->setGeometry(lugar);
  FonteNormal(botao);
  return botao;
}

QLineEdit* TFrmConfVazao::NovoEdit(QWidget* pai, const char* nome, int tag, const char* texto,
                                   const QRect& lugar, const std::string& nomeAcessivel) {
  auto* edit = Add(new QLineEdit(Texto(texto), pai), nome, tag);
  edit->setGeometry(lugar);
  edit->setAccessibleName(QString::fromStdString(nomeAcessivel));
  FonteNormal(edit);
  return edit;
}

QLabel* TFrmConfVazao::NovoRotulo(QWidget* pai, const char* nome, const char* texto,
                                  const QRect& lugar, const std::string& nomeAcessivel) {
  auto* rotulo = Add(new QLabel(Texto(texto), pai), nome);
  rotulo->setGeometry(lugar);
  rotulo->setAccessibleName(QString::fromStdString(nomeAcessivel));
  FonteNormal(rotulo);
  return rotulo;
}

void TFrmConfVazao::CriaControles() {
  Cliente = new QWidget(this);
  Cliente->setObjectName("Cliente");
  Cliente->setGeometry(0, 0, 784, 452);
  CriaCatalogo();

  PbLeitura =
      NovoBotao(Cliente, "PbLeitura", quorix::instrumento::kUpload, "UpLoad", {4, 308, 83, 26});
  PbLeitura->setToolTip(Texto("Faz UpLoad dos parâmetros do Quorix"));
  PbDownLoad = NovoBotao(Cliente, "PbDownLoad", 0, "DownLoad", {114, 308, 83, 26});
  PbDownLoad->setToolTip(Texto("Transmite todos os campos de parâmetros para o Quorix"));
  PbApagaEco = NovoBotao(Cliente, "PbApagaEco", 0, "Apaga Eco", {222, 308, 83, 26});
  PbApagaEco->setToolTip(Texto("Apaga eco dos parâmetros"));
  PbUnidade = NovoBotao(Cliente, "PbUnidade", 0, "Unidades", {4, 337, 83, 25});
  PbUnidade->setToolTip(Texto("Unidades para leitura 4..20 mA."));
  PbPorta = NovoBotao(Cliente, "PbPorta", 0, "Porta serial", {114, 337, 83, 26});
  PbPorta->setToolTip(Texto("Configura Porta serial"));
  BitBtn1 = NovoBotao(Cliente, "BitBtn1", 0, "Apaga Rx", {222, 337, 83, 26});
  BitBtn1->setToolTip(Texto("Apaga janela de valores recebidos"));

  PbZeroTot = NovoBotao(Cliente, "PbZeroTot", quorix::instrumento::kZeroTotaliser,
                        "Zera totalizador", {311, 278, 110, 25});
  vcl::DefineCor(PbZeroTot, QPalette::ButtonText, kVermelho);
  EdVersao = NovoEdit(Cliente, "EdVersao", 0, "0.0.0", {430, 280, 34, 21},
                      "Versão do firmware (valor do instrumento)");
  // The instrument reports it; typing over it would show a version no
  // instrument has.
  EdVersao->setReadOnly(true);
  // In the free space of the right-hand column, under "Arquivo".
  ProgressoDownload = Add(new QProgressBar(Cliente), "ProgressoDownload");
  ProgressoDownload->setGeometry(618, 246, 161, 16);
  ProgressoDownload->setFormat("%v / %m");
  ProgressoDownload->setAccessibleName("Progresso do DownLoad");
  ProgressoDownload->hide();
  Label10 = NovoRotulo(Cliente, "Label10", "Versão do firmware do Quorix", {469, 284, 148, 13});

  REditor = Add(new QPlainTextEdit(Cliente), "REditor");
  REditor->setGeometry(311, 307, 302, 141);
  REditor->setAccessibleName(Texto("Monitor de tráfego"));

  DirLb = Add(new QListWidget(Cliente), "DirLb");
  DirLb->setGeometry(618, 8, 161, 148);
  DirLb->setAccessibleName("Pasta de trabalho");
  SelDrive = Add(new QComboBox(Cliente), "SelDrive");
  SelDrive->setGeometry(618, 162, 161, 21);
  SelDrive->setAccessibleName("Unidade de disco");
  GroupBox6 = NovoGrupo(Cliente, "GroupBox6", "Arquivo", {618, 185, 161, 46}, kVerde);
  PbSalva = NovoBotao(GroupBox6, "PbSalva", 0, "Salva", {8, 16, 70, 24});
  PbSalva->setToolTip(Texto("Salva todos os parâmetros em disco"));
  PbAbre = NovoBotao(GroupBox6, "PbAbre", 0, "Abre", {83, 16, 70, 24});
  PbAbre->setToolTip(Texto("Abre um arquivo de parâmetros"));
  CriaListasPasta();
  CriaDialogosArquivo();

  CriaPainelModbus();
  CriaMarca();
  // Its entries click the buttons made above.
  CriaMenu();
}

void TFrmConfVazao::CriaPainelModbus() {
  GroupBox7 = NovoGrupo(Cliente, "GroupBox7", "Leituras modbus", {4, 364, 302, 85}, kVerde);
  PbInst = NovoBotao(GroupBox7, "PbInst", 0, "Valor inst.", {6, 18, 75, 22});
  PbInst->setToolTip(Texto("Leitura Modbus do valor instantâneo"));
  // The caption beside it holds "m3/h (4..20mA)" whole, up to the
  // transducer group.
  EdValorInst = NovoEdit(GroupBox7, "EdValorInst", 0, "", {84, 19, 58, 21},
                         "Valor instantâneo (valor do instrumento)");
  EdValorInst->setReadOnly(true);
  LabelVAlorInst = NovoRotulo(GroupBox7, "LabelVAlorInst", "4..20mA", {144, 23, 76, 13});

  PbTotalizador = NovoBotao(GroupBox7, "PbTotalizador", 0, "Totalizado", {6, 54, 75, 22});
  PbTotalizador->setToolTip(Texto("Leitura Modbus do totalizador parcial (Tot1)"));
  PanelUniTot = NovoRotulo(GroupBox7, "PanelUniTot", "m3", {84, 42, 88, 12});
  PanelUniTot->setAlignment(Qt::AlignCenter);
  // PTot8 is the leftmost digit, PTot1 the units.
  QLabel** digitos[] = {&PTot8, &PTot7, &PTot6, &PTot5, &PTot4, &PTot3, &PTot2, &PTot1};
  const char* nomes[] = {"PTot8", "PTot7", "PTot6", "PTot5", "PTot4", "PTot3", "PTot2", "PTot1"};
  for (int i = 0; i < 8; ++i) {
    QLabel* digito = NovoRotulo(GroupBox7, nomes[i], "0", {84 + 11 * i, 55, 11, 20});
    digito->setAlignment(Qt::AlignCenter);
    digito->setFrameShape(QFrame::Panel);
    digito->setFrameShadow(QFrame::Sunken);
    digito->setAutoFillBackground(true);
    // White digits on the shade of gray they read on.
    QPalette paleta = digito->palette();
    paleta.setColor(QPalette::WindowText, Qt::white);
    digito->setPalette(paleta);
    vcl::DefineCor(digito, QPalette::Window, Qt::gray);
    *digitos[i] = digito;
  }
  NomeiaDigitos();
  LabelValorTot = NovoRotulo(GroupBox7, "LabelValorTot", "4..20mA", {172, 59, 48, 13});
  EdValorTot = NovoEdit(GroupBox7, "EdValorTot", 0, "00000000", {84, 55, 88, 21},
                        "Totalizador parcial (valor do instrumento)");
  EdValorTot->setReadOnly(true);
  EdValorTot->hide();

  Rg4a20 = Add(new QGroupBox("Transdutor", GroupBox7), "Rg4a20");
  Rg4a20->setGeometry(220, 10, 79, 70);
  // Without a name of its own Qt would call it by the group it stands in.
  Rg4a20->setAccessibleName("Transdutor");
  FonteNormal(Rg4a20);
  Rg4a20Freq = Add(new QRadioButton(Texto("Frequência"), Rg4a20), "Rg4a20Freq");
  Rg4a20Freq->setGeometry(3, 18, 75, 20);
  Rg4a20Ma = Add(new QRadioButton(Texto("4..20 mA."), Rg4a20), "Rg4a20Ma");
  Rg4a20Ma->setGeometry(3, 42, 75, 20);
  Rg4a20Itens = new QButtonGroup(Rg4a20);
  Rg4a20Itens->addButton(Rg4a20Freq, 0);
  Rg4a20Itens->addButton(Rg4a20Ma, 1);
  Rg4a20Freq->setChecked(true);
}

void TFrmConfVazao::CriaMarca() {
  Panel2 = Add(new QFrame(Cliente), "Panel2");
  Panel2->setGeometry(618, 279, 161, 169);
  Panel2->setFrameShape(QFrame::Panel);
  Panel2->setFrameShadow(QFrame::Raised);
  Panel2->setAccessibleName("Fabricante");
  LabelFabricante =
      NovoRotulo(Panel2, "LabelFabricante", "Instrumentação de vazão", {6, 12, 149, 16});
  LabelFabricante->setAlignment(Qt::AlignCenter);
  // The maker's web address had a line below the name; the tool knows of no
  // address it could honestly give, so the line stays blank.

  Panel1 = Add(new QFrame(Panel2), "Panel1");
  Panel1->setGeometry(6, 100, 149, 62);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setAccessibleName("Programa");
  LabelNome = NovoRotulo(Panel1, "LabelNome", "Configurador Quorix", {4, 8, 141, 16});
  LabelNome->setAlignment(Qt::AlignCenter);
  QFont negrito = LabelNome->font();
  negrito.setBold(true);
  LabelNome->setFont(negrito);
  LabelVersao = NovoRotulo(Panel1, "LabelVersao", "Versão", {2, 36, 66, 16});
  LabelVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2 = NovoRotulo(Panel1, "Label2", "de", {70, 36, 13, 16});
  DataVersao = NovoRotulo(Panel1, "DataVersao", "", {85, 36, 62, 16});
}

void TFrmConfVazao::LigaEventos() {
  for (QPushButton* botao :
       {PbTipoLeitura, PbLarguraCalha, PbUnidadeTot,    PbFiltroFreq,  PbFiltro420,  PbUnidadeVazao,
        PbFeFreq,      PbFe420,        PbColetorAberto, PbSetPointTot, PbAreaModBus, PbLargPulso,
        PbLimiteHi,    PbLimiteLow,    PbDelayAlarme,   PbKFreq,       PbK420,       PbSaida4a20,
        PbGrupo,       PbAlternancia,  PbLinearizacao,  PbLeitura,     PbZeroTot}) {
    vcl::On(botao, &QPushButton::clicked, this, [this, botao] { PbConfigClick(botao); });
  }
  vcl::On(PbPorta, &QPushButton::clicked, this, [this] { PbPortaClick(); });
  vcl::On(PbAbreTabela, &QPushButton::clicked, this, [this] { PbAbreTabelaClick(); });
  vcl::On(PbUnidade, &QPushButton::clicked, this, [this] { PbUnidadeClick(); });
  vcl::On(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  vcl::On(PbApagaEco, &QPushButton::clicked, this, [this] { PbApagaEcoClick(); });
  vcl::On(PbDownLoad, &QPushButton::clicked, this, [this] { PbDownLoadClick(); });
  vcl::On(PbSalva, &QPushButton::clicked, this, [this] { PbSalvaClick(); });
  vcl::On(PbAbre, &QPushButton::clicked, this, [this] { PbAbreClick(); });
  QObject::connect(DirLb, &QListWidget::itemActivated, this,
                   [this](QListWidgetItem* item) { vcl::Guard([&] { DirLbActivated(item); }); });
  for (QObject* componente : Components()) {
    auto* edit = qobject_cast<QLineEdit*>(componente);
    const int tag = edit ? vcl::Tag(edit) : 0;
    if (tag > 9 && tag < 99) vcl::OnExit(edit, [this, edit] { EdParExit(edit); });
  }
  vcl::On(Rg4a20Itens, &QButtonGroup::idClicked, this, [this] { Rg4a20Click(); });
  LigaPainel();
  LigaConferencia();

  TimerFimRx.Name = "TimerFimRx";
  TimerFimRx.OnTimer = [this] { TimerFimRxTimer(); };
  TimerTimeOut.Name = "TimerTimeOut";
  TimerTimeOut.OnTimer = [this] { TimerTimeOutTimer(); };
  TimerTx.Name = "TimerTx";
  TimerTx.OnTimer = [this] { TimerTxTimer(); };
  TimerTimeOutEco.Name = "TimerTimeOutEco";
  TimerTimeOutEco.OnTimer = [this] { TimerTimeOutEcoTimer(); };
  TimerPbZeraTot.Name = "TimerPbZeraTot";
  TimerPbZeraTot.OnTimer = [this] { TimerPbZeraTotTimer(); };
  TimerTesteMulEscala.Name = "TimerTesteMulEscala";
  TimerProcura.Name = "TimerProcura";
  TimerProcura.OnTimer = [this] { TimerProcuraTimer(); };

  ComPort.Name = "ComPort";
  // The port's notifications arrive through Synchronize, which would throw a
  // handler's failure back into the event thread; the guard reports it here.
  ComPort.OnRxChar = [this](vcl::TObject* sender, std::int32_t InQue) {
    vcl::Guard([&] { ComPortRxChar(sender, InQue); });
  };
  ComPort.OnError = [this](vcl::TObject* sender) { vcl::Guard([&] { ComPortError(sender); }); };
  // A port lost and then opened anew by hand (the settings dialog, a
  // search) is back as when it returns by itself; what waits for its return
  // is told once the opening is done, as a box or a reading in the middle
  // of it would find the port half set.
  ComPort.OnOpen = [this](vcl::TObject*) {
    const bool deVolta = portaPerdida_;
    portaPerdida_ = false;
    AtualizaDicaPorta();
    if (deVolta) QTimer::singleShot(0, this, [this] { vcl::Guard([this] { PortaDeVolta(); }); });
  };
  ComPort.OnDeviceLost = [this](vcl::TObject* sender) {
    vcl::Guard([&] { ComPortDeviceLost(sender); });
  };
  ComPort.OnDeviceRestored = [this](vcl::TObject* sender) {
    vcl::Guard([&] { ComPortDeviceRestored(sender); });
  };
  ComPort.OnProcuraInstrumento = [this] { ProcuraInstrumentoClick(); };
}
