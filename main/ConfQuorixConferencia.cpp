// What the tool would send beside what the instrument reported: an echo that
// differs from its edit is marked wherever it stands (the parameter rows,
// the three names, the table's cells), a download's question lists what it
// would change, and after a download every echo is checked against what was
// sent. Nothing here sends a frame.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

#include "Catalogo.h"
#include "CnfUnidades.h"
#include "Codec.h"
#include "ConfQuorix.h"
#include "CoresLegiveis.h"
#include "Dialogs.h"
#include "Instrumento.h"
#include "QtVcl.h"
#include "TabLinear.h"

namespace {

namespace ins = quorix::instrumento;

const char* const kDifere = "Difere do valor a enviar";

// Amber stands out against a white base and against a dark one alike, and
// dark red on it reads well; the echoes' usual red on amber would not.
const QColor kFundoDifere(255, 176, 0);
const QColor kTextoDifere(128, 0, 0);

// Set while an echo is marked.
constexpr const char* kMarcado = "ecoMarcado";

void MarcaEco(QLineEdit* eco, bool difere) {
  if (difere == eco->property(kMarcado).toBool()) return;
  eco->setProperty(kMarcado, difere);
  QPalette paleta = eco->palette();
  if (difere) {
    paleta.setColor(QPalette::Base, kFundoDifere);
    paleta.setColor(QPalette::Text, kTextoDifere);
    eco->setPalette(paleta);
    eco->setAccessibleDescription(QString::fromUtf8(kDifere));
    return;
  }
  // The background and the text go back to what the desktop's palette gives
  // now, which may have changed while the echo was marked, and the echo's
  // own colour is shaded against that again.
  paleta.setResolveMask(paleta.resolveMask() & ~((QPalette::ResolveMask{1} << QPalette::Base) |
                                                 (QPalette::ResolveMask{1} << QPalette::Text)));
  eco->setPalette(paleta);
  vcl::ReaplicaCores(eco);
  eco->setAccessibleDescription(QString());
}

QString Utf8(const std::string& texto) { return QString::fromUtf8(texto.c_str()); }

// The monitor keeps its texts as bytes of the 8-bit code page.
std::string NaPagina(const std::string& utf8) { return vcl::Bytes(Utf8(utf8)); }

// The box's lines on the monitor's one: "19 de 21 parâmetros conferidos;
// diferem do enviado ou não voltaram: …; …".
std::string UmaLinha(std::string texto) {
  for (std::size_t fim; (fim = texto.find("\r\n")) != std::string::npos;) {
    const bool frase = fim > 0 && texto[fim - 1] == '.';
    const bool lista = fim > 0 && texto[fim - 1] == ':';
    if (frase) --fim;
    texto.replace(fim, frase ? 3 : 2, lista ? " " : "; ");
  }
  return texto;
}

}  // namespace

void TFrmConfVazao::LigaConferencia() {
  for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
    const std::uint8_t codigo = linha.codigo;
    for (QLineEdit* campo : {FindByTag<QLineEdit>(codigo), FindByTag<QLineEdit>(codigo + 100)}) {
      vcl::On(campo, &QLineEdit::textChanged, this, [this, codigo] { MarcaLinha(codigo); });
    }
  }
  TimerConferencia.Name = "TimerConferencia";
  TimerConferencia.OnTimer = [this] { TimerConferenciaTimer(); };
}

void TFrmConfVazao::LigaConferencia(TFrmTabLinear& tabela) {
  vcl::On(tabela.PbCopiaInstrumento, &QPushButton::clicked, this,
          [this] { CopiaDoInstrumentoTabela(); });
  QObject::connect(tabela.GridLin, &QTableWidget::itemChanged, this,
                   [this](QTableWidgetItem* item) {
                     if (item->row() >= 1 && item->column() >= 1) {
                       vcl::Guard([&] { MarcaCelula(item->column(), item->row()); });
                     }
                   });
}

void TFrmConfVazao::LigaConferencia(TFrmCnfUnidades& nomes) {
  vcl::On(nomes.PbCopiaInstrumento, &QPushButton::clicked, this,
          [this] { CopiaDoInstrumentoNomes(); });
  for (const std::uint8_t codigo : {ins::kQuantityName, ins::kQuantityShort, ins::kQuantityUnit}) {
    auto* edit = nomes.FindByTag<QLineEdit>(codigo);
    vcl::On(edit, &QLineEdit::textChanged, this, [this, codigo] { MarcaNome(codigo); });
    vcl::On(nomes.EcoDoCodigo(codigo), &QLineEdit::textChanged, this,
            [this, codigo] { MarcaNome(codigo); });
    // The window is handed over while it is built, before the process-wide
    // instance points to it.
    vcl::On(edit, &QLineEdit::textEdited, this, [&nomes] { nomes.MarcaNomesDefinidos(); });
  }
}

void TFrmConfVazao::MarcaLinha(std::uint8_t codigo) {
  QLineEdit* eco = FindByTag<QLineEdit>(codigo + 100);
  MarcaEco(eco, quorix::Difere({codigo, vcl::Bytes(FindByTag<QLineEdit>(codigo)->text()),
                                vcl::Bytes(eco->text())}));
}

void TFrmConfVazao::MarcaNome(std::uint8_t codigo) {
  if (!FrmCnfUnidades) return;
  QLineEdit* eco = FrmCnfUnidades->EcoDoCodigo(codigo);
  MarcaEco(eco, quorix::Difere({codigo,
                                TFrmCnfUnidades::BytesDoInstrumento(
                                    FrmCnfUnidades->FindByTag<QLineEdit>(codigo)),
                                TFrmCnfUnidades::BytesDoInstrumento(eco)}));
}

void TFrmConfVazao::MarcaCelula(int coluna, int linha) {
  if (!FrmTabLinear) return;
  const std::uint8_t codigo = linha == 1 ? ins::FrequencyCode(coluna) : ins::FlowCode(coluna);
  const std::string eco = FrmTabLinear->EcoCelula(coluna, linha);
  const bool difere = quorix::Difere({codigo, FrmTabLinear->Celula(coluna, linha), eco});
  QTableWidgetItem* item = FrmTabLinear->GridLin->item(linha, coluna);
  // The cell is both what is sent and where the instrument's value is
  // kept: a marked cell names that value in its tooltip and to a screen
  // reader. Its own change would come back here.
  const QSignalBlocker bloqueio(FrmTabLinear->GridLin);
  if (difere) {
    const QString instrumento = Utf8("no instrumento: ") + vcl::Latin1(eco);
    item->setBackground(kFundoDifere);
    item->setForeground(kTextoDifere);
    item->setToolTip(Utf8("Valor ") + instrumento);
    item->setData(Qt::AccessibleDescriptionRole, Utf8(kDifere) + "; " + instrumento);
  } else {
    item->setData(Qt::BackgroundRole, QVariant());
    item->setData(Qt::ForegroundRole, QVariant());
    item->setData(Qt::ToolTipRole, QVariant());
    item->setData(Qt::AccessibleDescriptionRole, QVariant());
  }
}

std::vector<quorix::TValorEco> TFrmConfVazao::ValoresPrincipais(bool comNomes) const {
  std::vector<quorix::TValorEco> itens;
  for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
    itens.push_back({linha.codigo, vcl::Bytes(FindByTag<QLineEdit>(linha.codigo)->text()),
                     vcl::Bytes(FindByTag<QLineEdit>(linha.codigo + 100)->text())});
  }
  if (comNomes) {
    for (const std::uint8_t codigo :
         {ins::kQuantityName, ins::kQuantityShort, ins::kQuantityUnit}) {
      itens.push_back(
          {codigo,
           TFrmCnfUnidades::BytesDoInstrumento(FrmCnfUnidades->FindByTag<QLineEdit>(codigo)),
           TFrmCnfUnidades::BytesDoInstrumento(FrmCnfUnidades->EcoDoCodigo(codigo))});
    }
  }
  return itens;
}

std::vector<quorix::TValorEco> TFrmConfVazao::ValoresTabela() const {
  std::vector<quorix::TValorEco> itens;
  for (int coluna = 1; coluna <= ins::kTablePoints; ++coluna) {
    itens.push_back({ins::FrequencyCode(coluna), FrmTabLinear->Celula(coluna, 1),
                     FrmTabLinear->EcoCelula(coluna, 1)});
    itens.push_back({ins::FlowCode(coluna), FrmTabLinear->Celula(coluna, 2),
                     FrmTabLinear->EcoCelula(coluna, 2)});
  }
  return itens;
}

std::string TFrmConfVazao::PerguntaDownload(const char* pergunta, bool comNomes) const {
  std::string texto = quorix::ConfirmacaoComDiferencas(pergunta, ValoresPrincipais(comNomes));
  if (comNomes) {
    texto += "\r\n\r\nVão também os textos de unidades: \"" +
             FrmCnfUnidades->Edit1->text().toStdString() + "\", \"" +
             FrmCnfUnidades->Edit2->text().toStdString() + "\", \"" +
             FrmCnfUnidades->Edit3->text().toStdString() + "\".";
  }
  return texto;
}

std::string TFrmConfVazao::PerguntaTabela(const char* pergunta) const {
  return quorix::ConfirmacaoComDiferencas(pergunta, ValoresTabela());
}

void TFrmConfVazao::CopiaDoInstrumentoClick() {
  // What the main download sends: the parameter rows and the names.
  for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
    const QString eco = FindByTag<QLineEdit>(linha.codigo + 100)->text();
    if (!eco.isEmpty()) FindByTag<QLineEdit>(linha.codigo)->setText(eco);
  }
  CopiaDoInstrumentoNomes();
}

void TFrmConfVazao::CopiaDoInstrumentoNomes() {
  bool copiou = false;
  for (const std::uint8_t codigo : {ins::kQuantityName, ins::kQuantityShort, ins::kQuantityUnit}) {
    const QString eco = FrmCnfUnidades->EcoDoCodigo(codigo)->text();
    if (eco.isEmpty()) continue;
    FrmCnfUnidades->FindByTag<QLineEdit>(codigo)->setText(eco);
    copiou = true;
  }
  if (copiou) FrmCnfUnidades->MarcaNomesDefinidos();
}

void TFrmConfVazao::CopiaDoInstrumentoTabela() {
  for (int coluna = 1; coluna <= ins::kTablePoints; ++coluna) {
    for (const int linha : {1, 2}) {
      const std::string eco = FrmTabLinear->EcoCelula(coluna, linha);
      if (!eco.empty()) FrmTabLinear->SetCelula(coluna, linha, eco);
    }
  }
}

void TFrmConfVazao::IniciaConferencia(bool tabela, bool comNomes) {
  // A new filling replaces the running sequence, and its check with it.
  TimerConferencia.SetEnabled(false);
  enviados_.clear();
  codigosEnviados_.clear();
  for (const quorix::TValorEco& item : tabela ? ValoresTabela() : ValoresPrincipais(comNomes)) {
    enviados_.push_back({item.codigo, item.valor, std::nullopt});
  }
  oQueConfere_ = tabela ? "valores da tabela" : "parâmetros";
}

void TFrmConfVazao::AnotaEnviado(std::uint8_t codigo) {
  if (!enviados_.empty()) codigosEnviados_.insert(codigo);
}

void TFrmConfVazao::AnotaEco(const quorix::TRegistro& registro) {
  // Only an echo that came after its frame answers it.
  if (!codigosEnviados_.contains(registro.codigo)) return;
  for (quorix::TEnviado& enviado : enviados_) {
    if (enviado.codigo == registro.codigo) enviado.eco = registro.exibicao;
  }
}

void TFrmConfVazao::AguardaEcos() {
  // The last frame's echo gets the reply time-out the instrument is given
  // for any request.
  if (enviados_.empty() || codigosEnviados_.size() < enviados_.size()) return;
  TimerConferencia.SetEnabled(false);
  TimerConferencia.SetEnabled(true);
}

void TFrmConfVazao::TimerConferenciaTimer() {
  TimerConferencia.SetEnabled(false);
  const quorix::TResultadoConferencia resultado = quorix::ConfereDownload(enviados_);
  enviados_.clear();
  codigosEnviados_.clear();
  const std::string texto = quorix::TextoConferencia(resultado, oQueConfere_);
  quorix::DisplayNota(Monitor, NaPagina("DownLoad: " + UmaLinha(texto)));
  const bool tudo = resultado.conferidos == resultado.total;
  vcl::MessageDlg(texto, tudo ? vcl::TMsgDlgType::mtInformation : vcl::TMsgDlgType::mtWarning,
                  vcl::mbOK);
}

void TFrmConfVazao::InterrompeDownload(const char* porque) {
  const auto total = static_cast<int>(enviados_.size());
  const auto enviados = static_cast<int>(codigosEnviados_.size());
  if (total == 0 || enviados >= total) return;
  TimerTx.SetEnabled(false);
  TimerTimeOutEco.SetEnabled(false);
  enviados_.clear();
  codigosEnviados_.clear();
  avisoInterrompido_ = quorix::TextoInterrompido(enviados, total, porque);
  quorix::DisplayNota(Monitor, NaPagina("DownLoad interrompido: " + std::to_string(enviados) +
                                        " de " + std::to_string(total) + " enviados"));
}

void TFrmConfVazao::DesisteConferencia() {
  enviados_.clear();
  codigosEnviados_.clear();
}

void TFrmConfVazao::AvisaDownloadInterrompido() {
  if (avisoInterrompido_.empty()) return;
  const std::string aviso = std::move(avisoInterrompido_);
  avisoInterrompido_.clear();
  vcl::MessageDlg(aviso, vcl::TMsgDlgType::mtWarning, vcl::mbOK);
}
