// The table password's settings file: any bytes either hold one hash line or
// are damaged; a hash line writes back to the same file; whatever the file
// holds is judged without harm, and only an Argon2id hash of one lane passes;
// and a password hashed by the library checks against its own hash and no
// other text.
#include "Harness.h"
#include "SenhaTabela.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fuzz::Bytes(data, size);
  static const quorix::THashSodium hash = quorix::THashSodium::Minimo();

  if (const auto linha = quorix::LeArquivoSenha(bytes)) {
    FUZZ_CHECK(linha->find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    FUZZ_CHECK(quorix::LeArquivoSenha(quorix::FormataArquivoSenha(*linha)) == linha);
    if (hash.Aceita(*linha)) {
      FUZZ_CHECK(linha->starts_with("$argon2id$v=19$m="));
      FUZZ_CHECK(linha->find(",p=1$") != std::string::npos);
    }
  }

  // One library hash per input keeps the harness fast at the lowest cost.
  const std::string senha = bytes.substr(0, 16);
  const std::string gerado = hash.Gera(senha);
  FUZZ_CHECK(!gerado.empty() && hash.Aceita(gerado));
  FUZZ_CHECK(hash.Confere(gerado, senha));
  FUZZ_CHECK(!hash.Confere(gerado, senha + "x"));
  return 0;
}
