#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinhaComando.h"

namespace {

using quorix::TAcaoLinha;

TEST(LinhaComando, TheFirstOfHelpAndVersionDecidesAndQtsOptionsAreLeftAlone) {
  struct Caso {
    std::vector<std::string> argumentos;
    TAcaoLinha acao;
  };
  const Caso casos[] = {
      {{}, TAcaoLinha::Executa},
      {{"--help"}, TAcaoLinha::Ajuda},
      {{"-h"}, TAcaoLinha::Ajuda},
      {{"--version"}, TAcaoLinha::Versao},
      {{"-platform", "offscreen"}, TAcaoLinha::Executa},
      {{"-platform", "offscreen", "--help"}, TAcaoLinha::Ajuda},
      {{"--version", "--help"}, TAcaoLinha::Versao},
      {{"--helpme"}, TAcaoLinha::Executa},
  };
  for (const Caso& caso : casos) {
    std::string linha;
    for (const std::string& a : caso.argumentos) linha += a + " ";
    EXPECT_EQ(quorix::AcaoDaLinhaComando(caso.argumentos), caso.acao) << linha;
  }
}

TEST(LinhaComando, VersionAndHelpSayWhatTheToolIs) {
  EXPECT_EQ(quorix::TextoVersao(), "quorix-config 2.0.0 (07/08/2007)\n");
  const std::string ajuda = quorix::TextoAjuda();
  for (const char* trecho : {"--help", "--version", "Portas.Cnf", "Comm.Cnf"}) {
    EXPECT_NE(ajuda.find(trecho), std::string::npos) << trecho;
  }
}

TEST(LinhaComando, AnArgumentQtDidNotTakeIsNamedInTheError) {
  EXPECT_EQ(quorix::ErroArgumentos({}), "");
  const std::string erro = quorix::ErroArgumentos({"config.Qrx", "-x"});
  EXPECT_NE(erro.find("argumento desconhecido: config.Qrx\n"), std::string::npos) << erro;
  EXPECT_NE(erro.find("--help"), std::string::npos) << erro;
}

}  // namespace
