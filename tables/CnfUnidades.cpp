#include "CnfUnidades.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>

#include "FonteJanela.h"
#include "Instrumento.h"
#include "NomesAcessiveis.h"

TFrmCnfUnidades* FrmCnfUnidades = nullptr;

namespace {

namespace ins = quorix::instrumento;

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TFrmCnfUnidades::TFrmCnfUnidades(QWidget* parent) : vcl::TForm(parent) {
  FrmCnfUnidades = this;
  setWindowTitle(Texto("Configuração de unidades"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(FonteJanela());
  setFixedSize(392, 96);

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
    QPalette vermelho = eco->palette();
    vermelho.setColor(QPalette::Text, QColor(255, 0, 0));
    eco->setPalette(vermelho);
    this->*linha.membroBotao = botao;
    this->*linha.membroEdit = edit;
    this->*linha.membroEco = eco;
    y += 28;
  }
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

void TFrmCnfUnidades::ShowModal() {
  QEventLoop laco;
  modal_ = &laco;
  setWindowModality(Qt::ApplicationModal);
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
