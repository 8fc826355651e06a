// The password check on its own thread, its outcome served by the test as the
// program's loop serves it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "ConferenciaSenha.h"
#include "Threads.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorix::TConferenciaSenha;
using quorix::TSenhaDigitada;
using quorix::TSenhaTabela;
using Resultado = TSenhaTabela::TResultado;

bool ServeAte(const std::function<bool()>& feito) {
  const auto limite = std::chrono::steady_clock::now() + 5s;
  while (!feito() && std::chrono::steady_clock::now() < limite) {
    if (vcl::WaitForSynchronize(50)) vcl::CheckSynchronize();
  }
  return feito();
}

TSenhaDigitada Digitada(const std::string& texto) { return {texto.data(), texto.size()}; }

class ConferenciaSenha : public ::testing::Test {
 protected:
  ~ConferenciaSenha() override {
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
  }
  static std::string PastaNova() {
    char modelo[] = "/tmp/conferencia-test-XXXXXX";
    if (mkdtemp(modelo) == nullptr) throw std::runtime_error("mkdtemp");
    return modelo;
  }

  // The check's outcome as the main thread got it.
  struct Entrega {
    Resultado resultado;
    bool naThreadPrincipal;
  };
  std::unique_ptr<TConferenciaSenha> Confere(const quorix::IHashSenha& hash,
                                             const std::string& texto) {
    return std::make_unique<TConferenciaSenha>(TSenhaTabela(caminho, hash), Digitada(texto),
                                               [this](Resultado resultado) {
                                                 entrega = Entrega{resultado, vcl::IsMainThread()};
                                               });
  }

  const std::string pasta = PastaNova();
  const std::string caminho = pasta + "/" + quorix::kArquivoSenha;
  const quorix::THashSodium rapido = quorix::THashSodium::Minimo();
  std::optional<Entrega> entrega;
};

TEST_F(ConferenciaSenha, EveryOutcomeComesBackOnTheMainThread) {
  struct Caso {
    const char* nome;
    const char* arquivo;  // nullptr: none; "": the password "segredo"
    const char* digitada;
    Resultado resultado;
  };
  const Caso casos[] = {
      {"no password", nullptr, "segredo", Resultado::rsSemSenha},
      {"the right one", "", "segredo", Resultado::rsConfere},
      {"a wrong one", "", "Segredo", Resultado::rsNaoConfere},
      {"a damaged file", "segredo\r\n", "segredo", Resultado::rsDanificada},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    fs::remove(caminho);
    std::string motivo;
    if (caso.arquivo && *caso.arquivo == '\0') {
      ASSERT_TRUE(TSenhaTabela(caminho, rapido).Define("segredo", motivo)) << motivo;
    } else if (caso.arquivo) {
      std::ofstream(caminho, std::ios::binary) << caso.arquivo;
    }
    entrega.reset();
    const auto conferencia = Confere(rapido, caso.digitada);
    ASSERT_TRUE(ServeAte([&] { return entrega.has_value(); }));
    EXPECT_EQ(entrega->resultado, caso.resultado);
    EXPECT_TRUE(entrega->naThreadPrincipal);
  }
}

// At the program's own cost a check takes a tenth of a second, so each is
// still hashing or handing over when its object goes: the end waits for the
// thread, and the outcome reaches nobody.
TEST_F(ConferenciaSenha, AnObjectThatGoesFirstWaitsForItsThreadAndHearsNothing) {
  const quorix::THashSodium interativo = quorix::THashSodium::Interativo();
  std::string motivo;
  ASSERT_TRUE(TSenhaTabela(caminho, interativo).Define("segredo", motivo)) << motivo;
  for (const bool entregaPendente : {false, true}) {
    SCOPED_TRACE(entregaPendente ? "its outcome waiting" : "hashing");
    auto conferencia = Confere(interativo, "segredo");
    if (entregaPendente) {
      ASSERT_TRUE(vcl::WaitForSynchronize(5000));
    }
    conferencia.reset();
    EXPECT_FALSE(vcl::CheckSynchronize());
    EXPECT_FALSE(entrega.has_value());
  }
}

}  // namespace
