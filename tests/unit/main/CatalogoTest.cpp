#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Catalogo.h"
#include "Validacao.h"

namespace {

using quorix::kCatalogo;
using quorix::kOrdemCriacao;
using quorix::TLinhaCatalogo;

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  for (std::size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
    linhas.push_back(texto.substr(inicio, fim - inicio));
  linhas.push_back(texto.substr(inicio));
  return linhas;
}

TEST(Catalogo, CodesAndNamesAreUniqueAndRowsFillTheirGroupsInOrder) {
  std::set<int> codigos;
  std::set<std::string> nomes;
  for (const TLinhaCatalogo& linha : kCatalogo) {
    EXPECT_TRUE(codigos.insert(linha.codigo).second) << int(linha.codigo);
    for (const char* nome : {linha.botao, linha.edit, linha.eco})
      EXPECT_TRUE(nomes.insert(nome).second) << nome;
  }
  EXPECT_EQ(codigos.size(), 21u);
  EXPECT_EQ(codigos.count(20), 0u);
  EXPECT_EQ(codigos.count(32), 0u);

  for (const auto& grupo : quorix::kGruposCatalogo) {
    int esperada = 0;
    for (const TLinhaCatalogo& linha : kCatalogo) {
      if (std::string(linha.grupo) == grupo.titulo) {
        EXPECT_EQ(linha.linha, esperada++) << linha.botao;
      }
    }
    EXPECT_GT(esperada, 0) << grupo.titulo;
  }
}

TEST(Catalogo, CreationOrderIsTheScreenOrderWith28Before27) {
  std::vector<int> tela;
  for (const TLinhaCatalogo& linha : kCatalogo) tela.push_back(linha.codigo);
  std::vector<int> criacao(kOrdemCriacao.begin(), kOrdemCriacao.end());
  const auto k27 = std::find(criacao.begin(), criacao.end(), 27);
  const auto k28 = std::find(criacao.begin(), criacao.end(), 28);
  ASSERT_LT(k28, k27);
  std::iter_swap(k27, k28);
  EXPECT_EQ(criacao, tela);
}

TEST(Catalogo, DefaultsPassTheirOwnRangeCheck) {
  for (const TLinhaCatalogo& linha : kCatalogo) {
    EXPECT_TRUE(quorix::EntradaValida(linha.padrao, linha.faixa, linha.codigo == 11))
        << linha.edit << " '" << linha.padrao << "' '" << linha.faixa << "'";
  }
}

TEST(Catalogo, TooltipsKeepTheirLineBreaksAndBlanks) {
  struct Caso {
    int codigo;
    std::size_t linhas;  // counted after splitting at CR LF
    bool terminaEmQuebra;
  };
  const Caso casos[] = {{10, 4, false}, {11, 14, false}, {12, 2, false}, {13, 1, false},
                        {14, 1, false}, {15, 1, false},  {16, 1, false}, {17, 1, false},
                        {18, 3, false}, {21, 2, false},  {22, 1, false}, {23, 2, false},
                        {24, 3, false}, {25, 3, false},  {26, 2, false}, {29, 3, false},
                        {30, 8, true},  {31, 7, true},   {33, 4, true}};
  for (const Caso& caso : casos) {
    const TLinhaCatalogo* linha = quorix::LinhaDoCodigo(static_cast<std::uint8_t>(caso.codigo));
    ASSERT_NE(linha, nullptr);
    ASSERT_NE(linha->dica, nullptr) << caso.codigo;
    const std::vector<std::string> partes = Linhas(linha->dica);
    EXPECT_EQ(partes.size(), caso.linhas) << caso.codigo;
    EXPECT_EQ(partes.back().empty(), caso.terminaEmQuebra) << caso.codigo;
    EXPECT_EQ(std::string(linha->dica).find_first_of("\r\n") == std::string::npos,
              caso.linhas == 1);
  }
  EXPECT_EQ(quorix::LinhaDoCodigo(27)->dica, nullptr);
  EXPECT_EQ(quorix::LinhaDoCodigo(28)->dica, nullptr);

  const std::vector<std::string> larguras = Linhas(quorix::LinhaDoCodigo(11)->dica);
  const std::vector<std::string> esperadas{"7",  "15",   "22",   "30",   "45",   "60",
                                           "90", "120 ", "150 ", "180 ", "210 ", "240 "};
  EXPECT_EQ(std::vector<std::string>(larguras.begin() + 2, larguras.end()), esperadas);

  const std::string alternancia = quorix::LinhaDoCodigo(31)->dica;
  EXPECT_NE(alternancia.find("grupo 6 \"Alternância manual\" e o Quorix\":\r\n"),
            std::string::npos);
  EXPECT_NE(alternancia.find("\"+\" teremos alternância entre\":\r\n"), std::string::npos);
  EXPECT_NE(alternancia.find("4: Totalizador acum.  e totalizador parcial"), std::string::npos);

  EXPECT_STREQ(quorix::LinhaDoCodigo(11)->dicaInicial, "7;240");
  EXPECT_STREQ(quorix::LinhaDoCodigo(13)->dicaInicial, "1;10");
  for (const TLinhaCatalogo& linha : kCatalogo) {
    if (linha.codigo != 11 && linha.codigo != 13) {
      EXPECT_EQ(linha.dicaInicial, nullptr) << linha.botao;
    }
  }
}

}  // namespace
