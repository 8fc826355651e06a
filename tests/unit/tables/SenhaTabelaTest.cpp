#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SenhaTabela.h"

namespace {

namespace fs = std::filesystem;
using quorix::TSenhaTabela;
using Resultado = TSenhaTabela::TResultado;

std::string PastaNova() {
  char modelo[] = "/tmp/senha-test-XXXXXX";
  if (mkdtemp(modelo) == nullptr) throw std::runtime_error("mkdtemp");
  return modelo;
}

// `hash` with its costs replaced: memory in KiB, passes, lanes.
std::string Custo(const std::string& hash, unsigned long memoria, unsigned long passadas,
                  unsigned long lanes) {
  const std::size_t inicio = hash.find("$m=");
  const std::size_t fim = hash.find('$', inicio + 1);
  return hash.substr(0, inicio) + "$m=" + std::to_string(memoria) +
         ",t=" + std::to_string(passadas) + ",p=" + std::to_string(lanes) + hash.substr(fim);
}

std::string Variante(const std::string& hash, const std::string& prefixo) {
  return prefixo + hash.substr(std::string("$argon2id$").size());
}

std::string Versao(const std::string& hash, const std::string& versao) {
  std::string editado = hash;
  return editado.replace(editado.find("v=19"), 4, versao);
}

std::string Argon2i(const std::string& senha) {
  char hash[crypto_pwhash_argon2i_STRBYTES];
  if (crypto_pwhash_argon2i_str(hash, senha.data(), senha.size(),
                                crypto_pwhash_argon2i_OPSLIMIT_MIN,
                                crypto_pwhash_argon2i_MEMLIMIT_MIN) != 0) {
    throw std::runtime_error("crypto_pwhash_argon2i_str");
  }
  return hash;
}

class SenhaTabela : public ::testing::Test {
 protected:
  ~SenhaTabela() override {
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
  }

  std::string Arquivo() const {
    std::ifstream in(Caminho(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Escreve(const std::string& bytes) const {
    std::ofstream(Caminho(), std::ios::binary) << bytes;
  }
  std::string Caminho() const { return pasta + "/" + quorix::kArquivoSenha; }

  const std::string pasta = PastaNova();
  const quorix::THashSodium rapido = quorix::THashSodium::Minimo();
  const TSenhaTabela senha{Caminho(), rapido};
};

TEST_F(SenhaTabela, StoresOnlyASaltedHashThatChecksTheRightPasswordOnly) {
  EXPECT_EQ(senha.Confere("segredo"), Resultado::rsSemSenha);
  EXPECT_EQ(senha.Confere(""), Resultado::rsSemSenha);

  std::string motivo;
  ASSERT_TRUE(senha.Define("segredo", motivo)) << motivo;
  const std::string primeiro = Arquivo();
  EXPECT_EQ(primeiro.find("segredo"), std::string::npos);
  EXPECT_EQ(primeiro.rfind("$argon2id$", 0), 0u) << primeiro;
  EXPECT_TRUE(primeiro.ends_with("\r\n"));
  EXPECT_EQ(primeiro.find('\n'), primeiro.size() - 1);

  for (const char* errada : {"", "Segredo", "segredo ", "segred", "segredo\n"}) {
    EXPECT_EQ(senha.Confere(errada), Resultado::rsNaoConfere) << errada;
  }
  EXPECT_EQ(senha.Confere("segredo"), Resultado::rsConfere);

  // The same password again gets a salt of its own; the new one replaces
  // the old.
  ASSERT_TRUE(senha.Define("segredo", motivo)) << motivo;
  EXPECT_NE(Arquivo(), primeiro);
  ASSERT_TRUE(senha.Define("outra", motivo)) << motivo;
  EXPECT_EQ(senha.Confere("segredo"), Resultado::rsNaoConfere);
  EXPECT_EQ(senha.Confere("outra"), Resultado::rsConfere);

  // A file written with LF alone, as an editor may leave it, still holds
  // the hash.
  const std::string hash = Arquivo().substr(0, Arquivo().size() - 2);
  Escreve(hash + "\n");
  EXPECT_EQ(senha.Confere("outra"), Resultado::rsConfere);
  Escreve(hash);
  EXPECT_EQ(senha.Confere("outra"), Resultado::rsConfere);
}

TEST_F(SenhaTabela, ADamagedFileUnlocksNothingAndIsNeverNoPassword) {
  std::string motivo;
  ASSERT_TRUE(senha.Define("segredo", motivo)) << motivo;
  const std::string hash = Arquivo().substr(0, Arquivo().size() - 2);
  struct Caso {
    const char* nome;
    std::string bytes;
  };
  const Caso casos[] = {
      {"empty", ""},
      {"a blank line", "\r\n"},
      {"the password in clear", "segredo\r\n"},
      {"cut short", hash.substr(0, hash.size() - 4) + "\r\n"},
      {"cut by one", hash.substr(0, hash.size() - 1) + "\r\n"},
      {"one character changed", hash.substr(0, hash.size() - 1) + "!\r\n"},
      {"a second line", hash + "\r\nsegredo\r\n"},
      {"a NUL inside", hash.substr(0, 20) + std::string(1, '\0') + hash.substr(20) + "\r\n"},
      {"too long", hash + std::string(200, 'A') + "\r\n"},
      {"an old scrypt hash",
       "$7$C6..../....SodiumChloride$kBGj9fHznVYFQMEn/qDCfrDevf9YDtcDdKvEqHJLV8D\r\n"},
      // A cost this program never makes would hold the window for minutes.
      {"a huge cost",
       "$argon2id$v=19$m=4194304,t=4000,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
       "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\r\n"},
      // Within the memory and passes, but 32768 lanes take seconds and more
      // memory than the memory cost says; the library never writes more
      // than one.
      {"32768 lanes", Custo(hash, 262144, 1, 32768) + "\r\n"},
      {"two lanes", Custo(hash, 64, 1, 2) + "\r\n"},
      // The library's verify reads Argon2i as well: an edited variant would
      // check as a wrong password, a real one of the same password as right.
      {"edited to Argon2i", Variante(hash, "$argon2i$") + "\r\n"},
      {"an Argon2i hash of the password", Argon2i("segredo") + "\r\n"},
      {"another version", Versao(hash, "v=16") + "\r\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Escreve(caso.bytes);
    for (const char* tentativa : {"segredo", ""}) {
      EXPECT_EQ(senha.Confere(tentativa), Resultado::rsDanificada) << tentativa;
    }
  }

  // Something that is there but cannot be read is damaged too.
  fs::remove(Caminho());
  fs::create_directory(Caminho());
  EXPECT_EQ(senha.Confere("segredo"), Resultado::rsDanificada);
}

// The caps bound each cost on its own, at the library's most costly settings
// short of the ones that take seconds.
TEST(HashSenha, EachCostIsCappedOnItsOwn) {
  const quorix::THashSodium rapido = quorix::THashSodium::Minimo();
  const std::string hash = rapido.Gera("segredo");
  struct Caso {
    unsigned long memoria, passadas, lanes;
    bool aceita;
  };
  const Caso casos[] = {
      {8, 1, 1, true},   {262144, 4, 1, true},      {262145, 1, 1, false},    {8, 5, 1, false},
      {16, 1, 2, false}, {262144, 1, 32768, false}, {262144, 4000, 1, false},
  };
  for (const Caso& caso : casos) {
    const std::string editado = Custo(hash, caso.memoria, caso.passadas, caso.lanes);
    EXPECT_EQ(rapido.Aceita(editado), caso.aceita) << editado;
  }
}

TEST_F(SenhaTabela, AFailedWriteKeepsTheOldPasswordAndSaysWhy) {
  std::string motivo;
  ASSERT_TRUE(senha.Define("segredo", motivo)) << motivo;
  EXPECT_FALSE(senha.Define("", motivo));
  EXPECT_EQ(senha.Confere("segredo"), Resultado::rsConfere);

  const TSenhaTabela semPasta(pasta + "/falta/" + quorix::kArquivoSenha, rapido);
  motivo.clear();
  EXPECT_FALSE(semPasta.Define("segredo", motivo));
  EXPECT_FALSE(motivo.empty());
  EXPECT_EQ(semPasta.Confere("segredo"), Resultado::rsSemSenha);
}

// Other users of the PC may not read the hash, not even from a file that an
// older version or a copy left readable by all.
TEST_F(SenhaTabela, TheFileIsReadableByItsOwnerAlone) {
  const mode_t umaskAntes = umask(022);
  std::string motivo;
  ASSERT_TRUE(senha.Define("segredo", motivo)) << motivo;
  EXPECT_EQ(fs::status(Caminho()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(Caminho(), fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(senha.Define("outra", motivo)) << motivo;
  EXPECT_EQ(fs::status(Caminho()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  umask(umaskAntes);
}

TEST(HashSenha, TheProgramHashesAtTheLibrarysInteractiveCost) {
  const std::string hash = quorix::HashSenha().Gera("segredo");
  EXPECT_NE(hash.find("$m=65536,t=2,"), std::string::npos) << hash;
  EXPECT_TRUE(quorix::HashSenha().Confere(hash, "segredo"));
  // A test's fast hasher is used while installed, and only then.
  const quorix::THashSodium rapido = quorix::THashSodium::Minimo();
  quorix::SetHashSenha(&rapido);
  EXPECT_NE(quorix::HashSenha().Gera("x").find("$m=8,t=1,"), std::string::npos);
  quorix::SetHashSenha(nullptr);
  EXPECT_NE(&quorix::HashSenha(), &rapido);
}

}  // namespace
