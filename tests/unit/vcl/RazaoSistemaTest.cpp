#include "RazaoSistema.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace {

TEST(RazaoSistema, TheErrorsOfFilesAndPortsReadInPortuguese) {
  struct Caso {
    int errnum;
    const char* razao;
  };
  const Caso casos[] = {
      {ENOENT, "arquivo ou pasta não existe"},
      {EACCES, "permissão negada"},
      {EPERM, "operação não permitida"},
      {EBUSY, "dispositivo ou recurso ocupado"},
      {EROFS, "sistema de arquivos somente para leitura"},
      {ENOSPC, "não há espaço livre no dispositivo"},
      {EISDIR, "é uma pasta"},
      {ENOTDIR, "não é uma pasta"},
      {EIO, "erro de entrada e saída"},
      {ENXIO, "dispositivo ou endereço não existe"},
      {ENODEV, "dispositivo não existe"},
      {ETIMEDOUT, "tempo de conexão esgotado"},
      {ECONNREFUSED, "conexão recusada"},
      {EHOSTUNREACH, "máquina inalcançável"},
      {ENETUNREACH, "rede inalcançável"},
      {ECONNRESET, "conexão desfeita pela outra ponta"},
      {EPIPE, "a outra ponta fechou a conexão"},
      {ELOOP, "há links simbólicos demais no caminho"},
      {ENAMETOOLONG, "nome de arquivo longo demais"},
  };
  std::set<std::string> vistas;
  for (const Caso& caso : casos) {
    EXPECT_EQ(vcl::RazaoDoSistema(caso.errnum), caso.razao) << std::strerror(caso.errnum);
    vistas.insert(caso.razao);
  }
  EXPECT_EQ(vistas.size(), std::size(casos)) << "two errors read the same";
}

TEST(RazaoSistema, AnyOtherErrorKeepsTheSystemsText) {
  for (const int errnum : {EMFILE, EXDEV, 99999}) {
    EXPECT_EQ(vcl::RazaoDoSistema(errnum), std::generic_category().message(errnum)) << errnum;
  }
}

TEST(RazaoSistema, AFileSystemErrorReadsAsItsErrnoValue) {
  std::error_code erro;
  std::filesystem::current_path("/no/such/folder", erro);
  EXPECT_EQ(vcl::RazaoDoSistema(erro), "arquivo ou pasta não existe");
  EXPECT_EQ(vcl::RazaoDoSistema(std::make_error_code(std::errc::permission_denied)),
            "permissão negada");
  const std::error_code ausente(EHOSTUNREACH, std::system_category());
  EXPECT_EQ(vcl::RazaoDoSistema(ausente), "máquina inalcançável");
}

}  // namespace
