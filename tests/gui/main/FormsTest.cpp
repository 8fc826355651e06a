// Looking a control up by Tag: the last-created control of the kind asked
// for, also after controls are added or Tags change once lookups were made.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "Forms.h"

namespace {

TEST(TForm, FindByTagTakesTheLastCreatedControlOfTheKind) {
  vcl::TForm janela;
  auto* primeiro = janela.Add(new QLineEdit(&janela), "Primeiro", 5);
  auto* botao = janela.Add(new QPushButton(&janela), "Botao", 5);
  auto* segundo = janela.Add(new QLineEdit(&janela), "Segundo", 5);
  janela.Add(new QLineEdit(&janela), "Outro", 6);

  EXPECT_EQ(janela.FindByTag<QLineEdit>(5), segundo);
  EXPECT_EQ(janela.FindByTag<QPushButton>(5), botao);
  EXPECT_EQ(janela.FindByTag<QWidget>(5), segundo);
  EXPECT_EQ(janela.FindByTag<QPushButton>(6), nullptr);
  EXPECT_EQ(janela.FindByTag<QLineEdit>(7), nullptr);

  // What changes after those lookups counts in the next ones.
  auto* terceiro = janela.Add(new QLineEdit(&janela), "Terceiro", 5);
  EXPECT_EQ(janela.FindByTag<QLineEdit>(5), terceiro);
  vcl::SetTag(primeiro, 7);
  EXPECT_EQ(janela.FindByTag<QLineEdit>(7), primeiro);
  vcl::SetTag(segundo, 8);
  vcl::SetTag(terceiro, 8);
  EXPECT_EQ(janela.FindByTag<QLineEdit>(5), nullptr);
  EXPECT_EQ(janela.FindByTag<QWidget>(5), botao);
  EXPECT_EQ(janela.FindByTag<QLineEdit>(8), terceiro);
}

}  // namespace
