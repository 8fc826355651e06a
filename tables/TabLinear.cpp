#include "TabLinear.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "FonteJanela.h"
#include "Instrumento.h"
#include "QtVcl.h"
#include "Variavel.h"

TFrmTabLinear* FrmTabLinear = nullptr;

namespace {

constexpr int kColunas = 17;
constexpr int kLinhas = 3;

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// A value cell tells a screen reader which point and quantity it holds
// before its value, since the grid's own headers are cells like it.
class CelulaValor : public QTableWidgetItem {
 public:
  CelulaValor(int linha, int coluna)
      : QTableWidgetItem(UserType),
        rotulo_((linha == 1 ? Texto("Frequência") : Texto("Vazão")) + Texto(" da célula ") +
                QString::number(coluna)) {}

  QVariant data(int role) const override {
    if (role == Qt::AccessibleTextRole) return rotulo_ + ": " + text();
    return QTableWidgetItem::data(role);
  }

 private:
  QString rotulo_;
};

}  // namespace

TFrmTabLinear::TFrmTabLinear(QWidget* parent) : vcl::TForm(parent) {
  FrmTabLinear = this;
  setWindowTitle(Texto("Pontos de linearização"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(FonteJanela());
  setFixedSize(716, 100);

  GridLin = Add(new QTableWidget(kLinhas, kColunas, this), "GridLin");
  GridLin->setGeometry(8, 8, 700, 50);
  // The fixed row and column are cells of the grid, as the form library's
  // string grid has them, so every cell is addressed (column, row) alike.
  GridLin->horizontalHeader()->hide();
  GridLin->verticalHeader()->hide();
  GridLin->horizontalHeader()->setMinimumSectionSize(16);
  GridLin->verticalHeader()->setMinimumSectionSize(16);
  GridLin->horizontalHeader()->setDefaultSectionSize(40);
  GridLin->verticalHeader()->setDefaultSectionSize(16);
  GridLin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridLin->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridLin->setEnabled(false);
  GridLin->setAccessibleName(Texto("Tabela de linearização"));
  for (int linha = 0; linha < kLinhas; ++linha) {
    for (int coluna = 0; coluna < kColunas; ++coluna) {
      const bool fixa = linha == 0 || coluna == 0;
      QTableWidgetItem* item = fixa ? new QTableWidgetItem : new CelulaValor(linha, coluna);
      if (linha == 0 && coluna == 0) item->setData(Qt::AccessibleTextRole, Texto("Grandeza"));
      if (fixa) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
      }
      GridLin->setItem(linha, coluna, item);
    }
  }
  ImagemGrid = Add(new QLabel(this), "ImagemGrid");
  ImagemGrid->setGeometry(GridLin->geometry());
  ImagemGrid->setAccessibleName(Texto("Tabela bloqueada"));

  PainelCelula = Add(new QLabel(this), "PainelCelula");
  PainelCelula->setGeometry(8, 70, 70, 22);
  PainelCelula->setAlignment(Qt::AlignCenter);
  LabelSenha = Add(new QLabel(Texto("Senha:"), this), "LabelSenha");
  LabelSenha->setGeometry(86, 74, 36, 14);
  EdSenha = Add(new QLineEdit(this), "EdSenha");
  EdSenha->setGeometry(124, 70, 70, 21);
  EdSenha->setEchoMode(QLineEdit::Password);
  EdSenha->setAccessibleName(Texto("Senha"));
  EdSenha->setStyleSheet("lineedit-password-character: 42");
  PbSenhaOk = Add(new QPushButton(Texto("Ok"), this), "PbSenhaOk");
  PbSenhaOk->setGeometry(198, 69, 36, 24);
  PbZeraTab = Add(new QPushButton(Texto("Zera tabela"), this), "PbZeraTab");
  PbZeraTab->setGeometry(250, 69, 80, 24);
  PbZeraTab->setToolTip(Texto("Zera toda tabela"));
  PbZeraCel = Add(new QPushButton(Texto("Zera vazão"), this), "PbZeraCel");
  PbZeraCel->setGeometry(334, 69, 80, 24);
  PbZeraCel->setToolTip(Texto("Zera a vazão da célula selecionada"));
  PbDownLoad = Add(new QPushButton(Texto("DownLoad"), this), "PbDownLoad");
  PbDownLoad->setGeometry(444, 69, 80, 24);
  PbDownLoad->setToolTip(Texto("Transmite todos os parâmetros de linearização"));
  PbUpLoad =
      Add(new QPushButton(Texto("UpLoad"), this), "PbUpLoad", quorix::instrumento::kTableUpload);
  PbUpLoad->setGeometry(528, 69, 80, 24);
  PbUpLoad->setToolTip(Texto("Recebe todos os parametros de linearização do instumento"));
  PbFecha = Add(new QPushButton(Texto("Fecha"), this), "PbFecha");
  PbFecha->setGeometry(628, 69, 80, 24);

  vcl::Guard([this] { FormCreate(); });
}

TFrmTabLinear::~TFrmTabLinear() {
  if (FrmTabLinear == this) FrmTabLinear = nullptr;
}

void TFrmTabLinear::FormCreate() {
  SelectedColumn = 1;
  PainelCelula->setText(Texto("Célula 1"));
  GridLin->setColumnWidth(0, 58);
  SetCelula(0, 1, "Fraquencia");
  GridLin->item(2, 0)->setText(Texto("Vazão"));
  for (int coluna = 1; coluna <= quorix::instrumento::kTablePoints; ++coluna) {
    GridLin->item(0, coluna)->setText(Texto("Cél. ") + QString::number(coluna));
    SetCelula(coluna, 1, "0");
    SetCelula(coluna, 2, "0");
  }
}

std::string TFrmTabLinear::Celula(int coluna, int linha) const {
  return vcl::Bytes(GridLin->item(linha, coluna)->text());
}

void TFrmTabLinear::SetCelula(int coluna, int linha, const std::string& texto) {
  GridLin->item(linha, coluna)->setText(vcl::Latin1(texto));
}

void TFrmTabLinear::ZeraFilaDownLoad() { quorix::ZeraFilaDownLoad(quorix::DownloadQueue); }
