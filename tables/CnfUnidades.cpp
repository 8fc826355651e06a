#include "CnfUnidades.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "CaracteresQuorix.h"
#include "ConfQuorix.h"
#include "CoresLegiveis.h"
#include "Dialogs.h"
#include "FonteJanela.h"
#include "Instrumento.h"
#include "NomesAcessiveis.h"
#include "QtVcl.h"
#include "QuadroTexto.h"

TFrmCnfUnidades* FrmCnfUnidades = nullptr;

namespace {

namespace ins = quorix::instrumento;

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// The instrument takes one byte per character in the tool's 8-bit code page
// (Latin-1). The first character outside it, when there is one.
std::optional<char32_t> ForaDoCodigo(const QString& texto) {
  for (const char32_t caractere : texto.toUcs4()) {
    if (caractere > 0xFF) return caractere;
  }
  return std::nullopt;
}

}  // namespace

TFrmCnfUnidades::TFrmCnfUnidades(QWidget* parent) : vcl::TForm(parent) {
  FrmCnfUnidades = this;
  setWindowTitle(Texto("Configuração de unidades"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(FonteJanela());
  setFixedSize(392, 124);

  struct Linha {
    std::uint8_t codigo;
    const char* botao;
    const char* legenda;
    const char* edit;
    const char* padrao;
    const char* eco;
    QPushButton* TFrmCnfUnidades::*membroBotao;
    QLineEdit* TFrmCnfUnidades::*membroEdit;
    QLineEdit* TFrmCnfUnidades::*membroEco;
  };
  using F = TFrmCnfUnidades;
  const Linha linhas[] = {
      {ins::kQuantityName, "PbGrandeza", "Nome da grandeza ", "Edit1", "Temperatura",
       "EdEcoGrandeza", &F::PbGrandeza, &F::Edit1, &F::EdEcoGrandeza},
      {ins::kQuantityShort, "PbGrandezaAbrev", "Nome abreviado", "Edit2", "Temp",
       "EdEcoGrandezaAbrev", &F::PbGrandezaAbrev, &F::Edit2, &F::EdEcoGrandezaAbrev},
      {ins::kQuantityUnit, "PbUnidade", "Unidade de leitura", "Edit3", "C", "EdEcoUnidade",
       &F::PbUnidade, &F::Edit3, &F::EdEcoUnidade},
  };
  int y = 8;
  for (const Linha& linha : linhas) {
    const int tamanho = static_cast<int>(ins::TextLength(linha.codigo));
    auto* botao = Add(new QPushButton(Texto(linha.legenda), this), linha.botao, linha.codigo);
    botao->setGeometry(8, y, 120, 24);
    auto* edit = Add(new QLineEdit(Texto(linha.padrao), this), linha.edit, linha.codigo);
    edit->setGeometry(134, y + 1, 120, 21);
    edit->setMaxLength(tamanho);
    edit->setAccessibleName(QString::fromStdString(quorix::NomeDoValor(linha.legenda)));
    auto* eco = Add(new QLineEdit(this), linha.eco, linha.codigo + 100);
    eco->setGeometry(260, y + 1, 120, 21);
    eco->setMaxLength(tamanho);
    eco->setReadOnly(true);
    eco->setAccessibleName(QString::fromStdString(quorix::NomeDoEco(linha.legenda)));
    vcl::DefineCor(eco, QPalette::Text, QColor(255, 0, 0));
    this->*linha.membroBotao = botao;
    this->*linha.membroEdit = edit;
    this->*linha.membroEco = eco;
    vcl::On(botao, &QPushButton::clicked, this, [this, botao] { PbCnfUnidadeClick(botao); });
    y += 28;
  }
  PbCopiaInstrumento =
      Add(new QPushButton(Texto("Copiar do instrumento"), this), "PbCopiaInstrumento");
  PbCopiaInstrumento->setGeometry(216, y, 164, 24);
  if (FrmConfVazao) FrmConfVazao->LigaConferencia(*this);
  // Creation order is screen order; the echoes leave it.
  EcosSemParadaDeTab();
}

TFrmCnfUnidades::~TFrmCnfUnidades() {
  if (FrmCnfUnidades == this) FrmCnfUnidades = nullptr;
}

QLineEdit* TFrmCnfUnidades::EcoDoCodigo(std::uint8_t codigo) const {
  switch (codigo) {
    case ins::kQuantityName:
      return EdEcoGrandeza;
    case ins::kQuantityShort:
      return EdEcoGrandezaAbrev;
    case ins::kQuantityUnit:
      return EdEcoUnidade;
    default:
      return nullptr;
  }
}

void TFrmCnfUnidades::DefineTexto(std::uint8_t codigo, const std::string& texto) {
  auto* edit = FindByTag<QLineEdit>(codigo);
  const QString novo = vcl::Latin1(quorix::TextoParaTela(texto));
  const int largura = static_cast<int>(ins::TextLength(codigo));
  // The limit goes back to the width first, or a longer text set before
  // would keep the edit taking more than can be typed.
  edit->setMaxLength(largura);
  edit->setMaxLength(std::max(largura, static_cast<int>(novo.size())));
  edit->setText(novo);
}

std::string TFrmCnfUnidades::BytesDoInstrumento(const QLineEdit* campo) {
  return quorix::TextoParaInstrumento(vcl::Bytes(campo->text()));
}

void TFrmCnfUnidades::MostraBytesDoInstrumento(QLineEdit* campo, const std::string& bytes) {
  campo->setText(vcl::Latin1(quorix::TextoParaTela(bytes)));
}

void TFrmCnfUnidades::ShowModal() {
  QEventLoop laco;
  modal_ = &laco;
  setWindowModality(Qt::ApplicationModal);
  // Over the window it blocks, as a modal dialog opens, so it is never
  // missed in a corner while the main window takes no input.
  if (FrmConfVazao) move(FrmConfVazao->frameGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
  laco.exec();
  modal_ = nullptr;
  setWindowModality(Qt::NonModal);
}

void TFrmCnfUnidades::hideEvent(QHideEvent* event) {
  vcl::TForm::hideEvent(event);
  if (modal_) modal_->quit();
}

void TFrmCnfUnidades::keyPressEvent(QKeyEvent* event) {
  // Escape closes it as it closes any modal dialog; the edits leave the key
  // to the window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  vcl::TForm::keyPressEvent(event);
}

bool TFrmCnfUnidades::TextoNoCodigo(const QLineEdit* edit, const char* consequencia) const {
  // Converting such a character would send a "?" or bytes of another
  // encoding in its place.
  const auto caractere = ForaDoCodigo(edit->text());
  if (!caractere) return true;
  const QString nome = QString::fromUcs4(&*caractere, 1);
  const QString ponto = QString::number(*caractere, 16).toUpper().rightJustified(4, '0');
  vcl::MessageDlg(("O caractere \"" + nome + "\" (U+" + ponto +
                   ") não existe no código de caracteres do Quorix.\r\n" + Texto(consequencia))
                      .toStdString(),
                  vcl::TMsgDlgType::mtError, vcl::mbOK);
  return false;
}

void TFrmCnfUnidades::PbCnfUnidadeClick(QPushButton* sender) {
  const auto codigo = static_cast<std::uint8_t>(vcl::Tag(sender));
  const QLineEdit* edit = FindByTag<QLineEdit>(codigo);
  if (!TextoNoCodigo(edit, "O texto não foi transmitido.")) return;
  FrmConfVazao->Transmite(quorix::QuadroTexto(codigo, BytesDoInstrumento(edit)));
}
