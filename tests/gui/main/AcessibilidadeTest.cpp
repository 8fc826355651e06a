// What a screen reader or a UI automation client sees of the windows,
// through Qt's accessibility interfaces: every control has a name of its
// own, and a parameter's edit is found by the name its caption gives it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <map>
#include <string>
#include <vector>

#include "Catalogo.h"
#include "Janelas.h"

namespace {

using namespace quorix_test;

std::string NomeAcessivel(QObject* objeto) {
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(objeto);
  return interface ? Utf8(interface->text(QAccessible::Name)) : std::string();
}

// The edit of `janela` that a client finds by `nome`.
QLineEdit* EditDeNome(const vcl::TForm& janela, const std::string& nome) {
  for (QObject* componente : janela.Components()) {
    auto* edit = qobject_cast<QLineEdit*>(componente);
    if (edit && NomeAcessivel(edit) == nome) return edit;
  }
  return nullptr;
}

TEST_F(Janelas, EachParameterEditAndEchoIsFoundByItsCaption) {
  Cria();
  for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
    SCOPED_TRACE(linha.legenda);
    const std::string legenda = linha.legenda;
    EXPECT_EQ(EditDeNome(*conf, legenda + " (valor a enviar)"), Controle<QLineEdit>(linha.edit));
    EXPECT_EQ(EditDeNome(*conf, legenda + " (valor do instrumento)"),
              Controle<QLineEdit>(linha.eco));
  }
  // The names window's caption "Nome da grandeza " ends in a blank that a
  // name does not keep.
  EXPECT_EQ(EditDeNome(*uni, "Nome da grandeza (valor a enviar)"), uni->Edit1);
  EXPECT_EQ(EditDeNome(*uni, "Nome da grandeza (valor do instrumento)"), uni->EdEcoGrandeza);
  EXPECT_EQ(EditDeNome(*uni, "Unidade de leitura (valor do instrumento)"), uni->EdEcoUnidade);
}

// A label without a name of its own is read as its text, and two labels may
// show the same text ("4..20mA"); every other control needs a name that no
// other control of its window has.
TEST_F(Janelas, NoTwoControlsOfAWindowShareAName) {
  Cria();
  const vcl::TForm* janelas[] = {conf.get(), tab.get(), uni.get()};
  for (const vcl::TForm* janela : janelas) {
    SCOPED_TRACE(janela->metaObject()->className());
    std::map<std::string, std::string> donos;
    for (QObject* componente : janela->Components()) {
      if (!componente->isWidgetType()) continue;
      const std::string objeto = componente->objectName().toStdString();
      const std::string nome = NomeAcessivel(componente);
      EXPECT_FALSE(nome.empty()) << objeto << " has no accessible name";
      auto* rotulo = qobject_cast<QLabel*>(componente);
      if (nome.empty() || (rotulo && rotulo->accessibleName().isEmpty())) continue;
      const auto [outro, novo] = donos.emplace(nome, objeto);
      EXPECT_TRUE(novo) << objeto << " and " << outro->second << " are both \"" << nome << "\"";
    }
    EXPECT_GT(donos.size(), 5u);
  }
}

TEST_F(Janelas, EveryGridCellSaysWhichPointItHolds) {
  Cria();
  QAccessibleInterface* grade = QAccessible::queryAccessibleInterface(tab->GridLin);
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(Utf8(grade->text(QAccessible::Name)), "Tabela de linearização");
  QAccessibleTableInterface* tabela = grade->tableInterface();
  ASSERT_NE(tabela, nullptr);
  ASSERT_EQ(tabela->rowCount(), 3);
  ASSERT_EQ(tabela->columnCount(), 17);
  std::map<std::string, int> nomes;
  for (int linha = 0; linha < 3; ++linha) {
    for (int coluna = 0; coluna < 17; ++coluna) {
      QAccessibleInterface* celula = tabela->cellAt(linha, coluna);
      ASSERT_NE(celula, nullptr);
      const std::string nome = Utf8(celula->text(QAccessible::Name));
      EXPECT_FALSE(nome.empty()) << linha << "," << coluna;
      ++nomes[nome];
    }
  }
  EXPECT_EQ(nomes.size(), 3u * 17u);
  // A value cell's name follows its value.
  tab->SetCelula(7, 2, "120");
  EXPECT_EQ(Utf8(tabela->cellAt(2, 7)->text(QAccessible::Name)), "Vazão da célula 7: 120");
  EXPECT_EQ(Utf8(tabela->cellAt(1, 16)->text(QAccessible::Name)), "Frequência da célula 16: 0");
}

}  // namespace
