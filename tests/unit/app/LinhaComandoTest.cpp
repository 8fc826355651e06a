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

TEST(LinhaComando, QtsOptionsAndTheirValuesAreToldFromEverythingElse) {
  using Linha = std::vector<std::string>;
  struct Caso {
    Linha argumentos;
    Linha fora;
  };
  const Caso casos[] = {
      {{}, {}},
      {{"-platform", "offscreen"}, {}},
      {{"--platform", "offscreen", "-style", "Fusion", "-reverse"}, {}},
      {{"-style=Fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1234"}, {}},
      {{"-display", ":1", "-geometry", "800x600", "-name", "q", "-nograb"}, {}},
      {{"-session", "abc_1", "-qwindowtitle", "parametros.Qrx"}, {}},
      {{"--bogus"}, {"--bogus"}},
      {{"-platform", "offscreen", "parametros.Qrx"}, {"parametros.Qrx"}},
      // A value that looks like an option is still the value.
      {{"-qwindowtitle", "--bogus", "-x"}, {"-x"}},
      // An option without its value, or glued to it without "=", is not Qt's.
      {{"-reverse", "-platform"}, {"-platform"}},
      {{"-platformoffscreen", "-stylesheet", "a.qss", "-"}, {"-platformoffscreen", "-"}},
      {{"---platform", "offscreen"}, {"---platform", "offscreen"}},
  };
  for (const Caso& caso : casos) {
    std::string linha;
    for (const std::string& a : caso.argumentos) linha += a + " ";
    EXPECT_EQ(quorix::ArgumentosForaDoQt(caso.argumentos), caso.fora) << linha;
  }
}

TEST(LinhaComando, AnArgumentQtDoesNotTakeIsNamedInTheErrorWithTheUsage) {
  EXPECT_EQ(quorix::ErroArgumentos({}), "");
  const std::string erro = quorix::ErroArgumentos({"config.Qrx", "-x"});
  EXPECT_NE(erro.find("argumento desconhecido: config.Qrx\n"), std::string::npos) << erro;
  EXPECT_NE(erro.find("Uso: quorix-config"), std::string::npos) << erro;
  EXPECT_NE(erro.find("--help"), std::string::npos) << erro;
  // Qt's own option, left without its value.
  for (const char* opcao : {"-style", "--platform"}) {
    EXPECT_NE(quorix::ErroArgumentos({opcao}).find(std::string("falta o valor de ") + opcao + "\n"),
              std::string::npos)
        << opcao;
  }
  // With its value after it, the platform in use did not take it.
  EXPECT_NE(quorix::ErroArgumentos({"-display", ":7"}).find("argumento desconhecido: -display\n"),
            std::string::npos);
}

}  // namespace
