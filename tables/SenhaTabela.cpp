#include "SenhaTabela.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Arquivos.h"

namespace quorix {

namespace {

// The library reads a hash from a buffer of exactly this size, whatever the
// string's own length.
using TBufferHash = std::array<char, crypto_pwhash_STRBYTES>;

// The hash in the library's buffer, NUL-padded; nullopt when it cannot fit.
std::optional<TBufferHash> NoBuffer(const std::string& hash) {
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return std::nullopt;
  if (hash.find('\0') != std::string::npos) return std::nullopt;
  TBufferHash buffer{};
  std::memcpy(buffer.data(), hash.data(), hash.size());
  return buffer;
}

// The costs a hash string names.
struct TCusto {
  unsigned long long memoriaKiB = 0;
  unsigned long long passadas = 0;
  unsigned long long paralelismo = 0;
};

bool Consome(std::string_view& texto, std::string_view inicio) {
  if (!texto.starts_with(inicio)) return false;
  texto.remove_prefix(inicio.size());
  return true;
}

bool Numero(std::string_view& texto, unsigned long long& valor) {
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (erro != std::errc() || fim == texto.data()) return false;
  texto.remove_prefix(static_cast<std::size_t>(fim - texto.data()));
  return true;
}

// Unpadded Base64 of the library's alphabet, `tamanho` characters long.
bool Base64(std::string_view texto, std::size_t tamanho) {
  const auto digito = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  };
  return texto.size() == tamanho && std::all_of(texto.begin(), texto.end(), digito);
}

// The costs of a hash string of exactly the form the library's str function
// writes: Argon2id, version 19, the three costs in their order, a 16-byte
// salt and a 32-byte tag. The library's verify also takes Argon2i strings,
// shorter salts and tags and costs in other spellings; a file edited into one
// of those would check as a wrong password without a word, or pass for a
// hash when cut short.
std::optional<TCusto> CustoDoHash(std::string_view hash) {
  TCusto custo;
  if (!Consome(hash, crypto_pwhash_argon2id_STRPREFIX) || !Consome(hash, "v=19$m=") ||
      !Numero(hash, custo.memoriaKiB) || !Consome(hash, ",t=") || !Numero(hash, custo.passadas) ||
      !Consome(hash, ",p=") || !Numero(hash, custo.paralelismo) || !Consome(hash, "$")) {
    return std::nullopt;
  }
  const std::size_t separador = hash.find('$');
  if (separador == std::string_view::npos || !Base64(hash.substr(0, separador), 22) ||
      !Base64(hash.substr(separador + 1), 43)) {
    return std::nullopt;
  }
  return custo;
}

constexpr unsigned long long kMemoriaMaximaKiB = crypto_pwhash_MEMLIMIT_MODERATE / 1024;
constexpr unsigned long long kPassadasMaximas = crypto_pwhash_OPSLIMIT_SENSITIVE;
// The library writes one lane and computes lanes one after the other, so more
// lanes cost no less time; they only add the memory and the work of their own
// bookkeeping (32768 lanes in 256 MiB take two seconds and 292 MB).
constexpr unsigned long long kParalelismoMaximo = 1;

const IHashSenha* hashInstalado = nullptr;

}  // namespace

TSenhaDigitada::TSenhaDigitada(const char* bytes, std::size_t tamanho)
    : bytes_(new char[tamanho + 1]), tamanho_(tamanho) {
  if (tamanho > 0) std::memcpy(bytes_.get(), bytes, tamanho);
  bytes_[tamanho] = '\0';
}

TSenhaDigitada::TSenhaDigitada(TSenhaDigitada&& outra) noexcept
    : bytes_(std::move(outra.bytes_)), tamanho_(outra.tamanho_) {
  outra.tamanho_ = 0;
}

TSenhaDigitada::~TSenhaDigitada() {
  if (bytes_) ApagaMemoria(bytes_.get(), tamanho_ + 1);
}

void ApagaMemoria(void* bytes, std::size_t tamanho) { sodium_memzero(bytes, tamanho); }

THashSodium::THashSodium(unsigned long long passadas, std::size_t memoria)
    : passadas_(passadas), memoria_(memoria) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

THashSodium THashSodium::Interativo() {
  return THashSodium(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

THashSodium THashSodium::Minimo() {
  return THashSodium(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
}

std::string THashSodium::Gera(std::string_view senha) const {
  TBufferHash buffer{};
  if (crypto_pwhash_str(buffer.data(), senha.data(), senha.size(), passadas_, memoria_) != 0) {
    return {};
  }
  return buffer.data();
}

bool THashSodium::Aceita(const std::string& hash) const {
  const auto buffer = NoBuffer(hash);
  const auto custo = CustoDoHash(hash);
  // -1: a hash string the library cannot read (its costs out of the
  // algorithm's bounds); 0 or 1 only say whether its cost is the one this
  // hasher would use.
  if (!buffer || !custo ||
      crypto_pwhash_str_needs_rehash(buffer->data(), passadas_, memoria_) < 0) {
    return false;
  }
  return custo->memoriaKiB <= kMemoriaMaximaKiB && custo->passadas <= kPassadasMaximas &&
         custo->paralelismo <= kParalelismoMaximo;
}

bool THashSodium::Confere(const std::string& hash, std::string_view senha) const {
  if (!Aceita(hash)) return false;
  const auto buffer = NoBuffer(hash);
  return crypto_pwhash_str_verify(buffer->data(), senha.data(), senha.size()) == 0;
}

const IHashSenha& HashSenha() {
  static const THashSodium interativo = THashSodium::Interativo();
  return hashInstalado ? *hashInstalado : interativo;
}

void SetHashSenha(const IHashSenha* hash) { hashInstalado = hash; }

std::string FormataArquivoSenha(const std::string& hash) { return hash + "\r\n"; }

std::optional<std::string> LeArquivoSenha(const std::string& bytes) {
  std::string linha = bytes;
  if (linha.ends_with("\r\n")) {
    linha.resize(linha.size() - 2);
  } else if (linha.ends_with('\n')) {
    linha.pop_back();
  }
  if (linha.empty() || linha.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    return std::nullopt;
  }
  return linha;
}

TSenhaTabela::TSenhaTabela(std::string caminho, const IHashSenha& hash)
    : caminho_(std::move(caminho)), hash_(hash) {}

TSenhaTabela::TResultado TSenhaTabela::Confere(std::string_view senha) const {
  std::error_code erro;
  // Only a name that is not there at all means no password; anything that
  // is there (a folder, an unreadable file) is a damaged setting.
  if (!std::filesystem::exists(std::filesystem::symlink_status(caminho_, erro))) {
    return erro && erro != std::errc::no_such_file_or_directory ? TResultado::rsDanificada
                                                                : TResultado::rsSemSenha;
  }
  // One byte more than the longest hash and its line end: a longer file is
  // no hash at all.
  std::string bytes;
  if (!vcl::ReadFileHead(caminho_, crypto_pwhash_STRBYTES + 2, bytes)) {
    return TResultado::rsDanificada;
  }
  const std::optional<std::string> hash = LeArquivoSenha(bytes);
  if (!hash || !hash_.Aceita(*hash)) return TResultado::rsDanificada;
  return hash_.Confere(*hash, senha) ? TResultado::rsConfere : TResultado::rsNaoConfere;
}

bool TSenhaTabela::Define(std::string_view senha, std::string& motivo) const {
  if (senha.empty()) {
    motivo = "empty password";
    return false;
  }
  const std::string hash = hash_.Gera(senha);
  if (hash.empty()) {
    motivo = "out of memory";
    return false;
  }
  // Anyone who reads the hash can try passwords against it at leisure.
  return vcl::SaveFileAtomically(caminho_, FormataArquivoSenha(hash), &motivo,
                                 vcl::FileAccess::kOwnerOnly);
}

}  // namespace quorix
