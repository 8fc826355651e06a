#include "SenhaTabela.h"

#include <sodium.h>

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

// The value of a cost field ("m=", "t=", "p=") of an Argon2 hash string.
std::optional<unsigned long long> Campo(const std::string& hash, const char* chave) {
  const std::size_t inicio = hash.find(chave);
  if (inicio == std::string::npos) return std::nullopt;
  const char* primeiro = hash.data() + inicio + std::strlen(chave);
  unsigned long long valor = 0;
  const auto [fim, erro] = std::from_chars(primeiro, hash.data() + hash.size(), valor);
  if (erro != std::errc() || fim == primeiro) return std::nullopt;
  return valor;
}

// The salt and the tag of the hash strings the library makes (16 and 32
// bytes in unpadded Base64). The library would also read shorter ones, so a
// file cut short could otherwise pass for a hash.
bool FormatoDaBiblioteca(const std::string& hash) {
  const std::size_t antesDaMarca = hash.rfind('$');
  if (antesDaMarca == std::string::npos || antesDaMarca == 0) return false;
  const std::size_t antesDoSal = hash.rfind('$', antesDaMarca - 1);
  if (antesDoSal == std::string::npos) return false;
  return hash.size() - antesDaMarca - 1 == 43 && antesDaMarca - antesDoSal - 1 == 22;
}

constexpr unsigned long long kMemoriaMaximaKiB = crypto_pwhash_MEMLIMIT_MODERATE / 1024;
constexpr unsigned long long kPassadasMaximas = crypto_pwhash_OPSLIMIT_SENSITIVE;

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
  // -1: not a hash string of any algorithm the library has; 0 or 1 only say
  // whether its cost is the one this hasher would use.
  if (!buffer || !FormatoDaBiblioteca(hash) ||
      crypto_pwhash_str_needs_rehash(buffer->data(), passadas_, memoria_) < 0) {
    return false;
  }
  const auto memoria = Campo(hash, "$m=");
  const auto passadas = Campo(hash, ",t=");
  return memoria && passadas && *memoria <= kMemoriaMaximaKiB && *passadas <= kPassadasMaximas;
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
