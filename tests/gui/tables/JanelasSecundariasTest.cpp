#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <string>

#include "CnfUnidades.h"
#include "Cores.h"
#include "Dialogs.h"
#include "QtVcl.h"
#include "TabLinear.h"
#include "Timers.h"
#include "Variavel.h"

namespace {

std::string Utf8(const QString& texto) { return texto.toUtf8().toStdString(); }

class Secundarias : public ::testing::Test {
 protected:
  Secundarias() { vcl::SetTimerHost(&clock); }
  ~Secundarias() override {
    uni.reset();
    tab.reset();
    vcl::SetTimerHost(nullptr);
  }
  vcl::VirtualClock clock;
  vcl::ScopedScriptedDialogs dialogos;
  std::unique_ptr<TFrmTabLinear> tab = std::make_unique<TFrmTabLinear>();
  std::unique_ptr<TFrmCnfUnidades> uni = std::make_unique<TFrmCnfUnidades>();
};

TEST_F(Secundarias, TableWindowStartsWithHeadersAndZeros) {
  EXPECT_EQ(FrmTabLinear, tab.get());
  EXPECT_EQ(Utf8(tab->windowTitle()), "Pontos de linearização");
  QTableWidget* grid = tab->GridLin;
  ASSERT_EQ(grid->columnCount(), 17);
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(tab->Celula(0, 1), "Fraquencia");
  EXPECT_EQ(Utf8(grid->item(2, 0)->text()), "Vazão");
  EXPECT_TRUE(grid->item(0, 0)->text().isEmpty());
  for (int coluna = 1; coluna <= 16; ++coluna) {
    EXPECT_EQ(Utf8(grid->item(0, coluna)->text()), "Cél. " + std::to_string(coluna));
    EXPECT_EQ(tab->Celula(coluna, 1), "0");
    EXPECT_EQ(tab->Celula(coluna, 2), "0");
    EXPECT_EQ(grid->columnWidth(coluna), 40);
  }
  EXPECT_EQ(grid->columnWidth(0), 58);
  EXPECT_EQ(grid->rowHeight(1), 16);
  // The fixed row and column take no typing.
  EXPECT_FALSE(grid->item(0, 3)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->item(2, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(grid->item(2, 3)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->isEnabled());
  EXPECT_EQ(tab->SelectedColumn, 1);
  EXPECT_EQ(Utf8(tab->PainelCelula->text()), "Célula 1");
  EXPECT_EQ(vcl::Tag(tab->PbUpLoad), 254);
  EXPECT_EQ(tab->EdSenha->echoMode(), QLineEdit::Password);

  // Cells keep every byte of their text.
  tab->SetCelula(5, 2, "\xE7\x80");
  EXPECT_EQ(tab->Celula(5, 2), "\xE7\x80");
}

TEST_F(Secundarias, ClearingTheDownloadQueueEndsItAtTheFirstEntry) {
  for (int numero = 1; numero <= quorix::TFilaDownload::kEntradas; ++numero) {
    quorix::DownloadQueue[numero].Codigo = 40 + numero;
    quorix::DownloadQueue[numero].SetTexto("7");
  }
  tab->ZeraFilaDownLoad();
  for (int numero = 1; numero <= quorix::TFilaDownload::kEntradas; ++numero) {
    EXPECT_EQ(quorix::DownloadQueue[numero].Codigo, 0) << numero;
    EXPECT_EQ(quorix::DownloadQueue[numero].Texto(), "7") << numero;
  }
}

TEST_F(Secundarias, NamesWindowHasItsThreeRows) {
  EXPECT_EQ(FrmCnfUnidades, uni.get());
  EXPECT_EQ(Utf8(uni->windowTitle()), "Configuração de unidades");
  struct Linha {
    QLineEdit* edit;
    QPushButton* botao;
    QLineEdit* eco;
    int codigo;
    int tamanho;
    const char* padrao;
    const char* legenda;
  };
  for (const Linha& l :
       {Linha{uni->Edit1, uni->PbGrandeza, uni->EdEcoGrandeza, 37, 16, "Temperatura",
              "Nome da grandeza "},
        Linha{uni->Edit2, uni->PbGrandezaAbrev, uni->EdEcoGrandezaAbrev, 38, 4, "Temp",
              "Nome abreviado"},
        Linha{uni->Edit3, uni->PbUnidade, uni->EdEcoUnidade, 39, 4, "C", "Unidade de leitura"}}) {
    SCOPED_TRACE(l.codigo);
    EXPECT_EQ(vcl::Tag(l.edit), l.codigo);
    EXPECT_EQ(l.edit->maxLength(), l.tamanho);
    EXPECT_EQ(Utf8(l.edit->text()), l.padrao);
    EXPECT_EQ(vcl::Tag(l.botao), l.codigo);
    EXPECT_EQ(Utf8(l.botao->text()), l.legenda);
    EXPECT_EQ(vcl::Tag(l.eco), l.codigo + 100);
    EXPECT_EQ(l.eco->maxLength(), l.tamanho);
    EXPECT_TRUE(l.eco->isReadOnly());
    EXPECT_TRUE(l.eco->text().isEmpty());
    EXPECT_PRED2(quorix_test::MesmoMatiz, l.eco->palette().color(QPalette::Text),
                 QColor(255, 0, 0));
    EXPECT_EQ(uni->EcoDoCodigo(static_cast<std::uint8_t>(l.codigo)), l.eco);
    EXPECT_EQ(uni->FindByTag<QLineEdit>(l.codigo + 100), l.eco);
  }
  EXPECT_EQ(uni->EcoDoCodigo(40), nullptr);
}

}  // namespace
