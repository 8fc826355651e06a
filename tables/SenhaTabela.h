// The password that unlocks the linearisation table for editing: a setting of
// the installation, kept in the start folder only as a salted, slow hash, so
// the file tells nobody the password. Plain C++ over libsodium, no Qt.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// The settings file, beside Comm.Cnf in the start folder.
inline constexpr const char* kArquivoSenha = "Senha.Cnf";

// A typed password for as long as it is checked: one buffer of its own,
// wiped when the object goes, never copied.
class TSenhaDigitada {
 public:
  TSenhaDigitada(const char* bytes, std::size_t tamanho);
  ~TSenhaDigitada();
  TSenhaDigitada(const TSenhaDigitada&) = delete;
  TSenhaDigitada& operator=(const TSenhaDigitada&) = delete;
  // The buffer changes hands; nothing is copied.
  TSenhaDigitada(TSenhaDigitada&& outra) noexcept;
  TSenhaDigitada& operator=(TSenhaDigitada&&) = delete;

  std::string_view Texto() const { return {bytes_.get(), tamanho_}; }
  bool Vazia() const { return tamanho_ == 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t tamanho_;
};

// Overwrites memory that held a secret, in a way the compiler cannot drop as
// a dead store.
void ApagaMemoria(void* bytes, std::size_t tamanho);

// How a password becomes a storable hash and how a hash is checked. The
// program uses libsodium at its interactive cost; tests install the same
// library at its lowest cost, so a check takes microseconds.
class IHashSenha {
 public:
  virtual ~IHashSenha() = default;
  // The hash string of `senha` with a fresh salt; empty when the library
  // could not make one (out of memory).
  virtual std::string Gera(std::string_view senha) const = 0;
  // Whether `hash` is a hash string this program can check: an Argon2id one
  // of the form and length the library makes, at a cost of at most 256 MiB,
  // four passes and one lane, so a hand-edited file cannot stall the check
  // for minutes. Any other string counts as damaged, never as a wrong
  // password.
  virtual bool Aceita(const std::string& hash) const = 0;
  // Whether `senha` is the password of an accepted `hash`.
  virtual bool Confere(const std::string& hash, std::string_view senha) const = 0;
};

class THashSodium : public IHashSenha {
 public:
  // The library's interactive cost (64 MiB, two passes).
  static THashSodium Interativo();
  // The library's lowest cost, for tests only.
  static THashSodium Minimo();

  std::string Gera(std::string_view senha) const override;
  bool Aceita(const std::string& hash) const override;
  bool Confere(const std::string& hash, std::string_view senha) const override;

 private:
  THashSodium(unsigned long long passadas, std::size_t memoria);
  unsigned long long passadas_;
  std::size_t memoria_;
};

// The hasher every check uses: the interactive one unless a test installed
// another (nullptr puts the interactive one back).
const IHashSenha& HashSenha();
void SetHashSenha(const IHashSenha* hash);

// The file holds one line: the hash string, then CR LF.
std::string FormataArquivoSenha(const std::string& hash);
// The hash string a file's bytes hold: a single line, its line end (CR LF or
// LF) optional; nullopt for anything else (empty, more lines, a NUL byte).
std::optional<std::string> LeArquivoSenha(const std::string& bytes);

// The setting in a given file.
class TSenhaTabela {
 public:
  enum class TResultado {
    rsConfere,     // the right password
    rsNaoConfere,  // a wrong password
    rsSemSenha,    // no file: no password was ever set
    rsDanificada,  // a file that holds no accepted hash, or cannot be read
  };

  TSenhaTabela(std::string caminho, const IHashSenha& hash);

  // Reads the file anew at every check, so a supervisor's change holds at
  // once. A damaged file never counts as no password.
  TResultado Confere(std::string_view senha) const;
  // Stores the hash of `senha` (not empty) in place of the file. False, with
  // the reason, when nothing was written.
  bool Define(std::string_view senha, std::string& motivo) const;

  const std::string& Caminho() const { return caminho_; }

 private:
  std::string caminho_;
  const IHashSenha& hash_;
};

}  // namespace quorix
