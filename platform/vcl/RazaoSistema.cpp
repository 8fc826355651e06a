#include "RazaoSistema.h"

#include <cerrno>

namespace vcl {

std::string RazaoDoSistema(int errnum) {
  switch (errnum) {
    case ENOENT:
      return "arquivo ou pasta não existe";
    case EACCES:
      return "permissão negada";
    case EPERM:
      return "operação não permitida";
    case EBUSY:
      return "dispositivo ou recurso ocupado";
    case EROFS:
      return "sistema de arquivos somente para leitura";
    case ENOSPC:
      return "não há espaço livre no dispositivo";
    case EISDIR:
      return "é uma pasta";
    case ENOTDIR:
      return "não é uma pasta";
    case EIO:
      return "erro de entrada e saída";
    case ENXIO:
      return "dispositivo ou endereço não existe";
    case ENODEV:
      return "dispositivo não existe";
    case ETIMEDOUT:
      return "tempo de conexão esgotado";
    case ECONNREFUSED:
      return "conexão recusada";
    case EHOSTUNREACH:
      return "máquina inalcançável";
    case ENETUNREACH:
      return "rede inalcançável";
    case ECONNRESET:
      return "conexão desfeita pela outra ponta";
    case EPIPE:
      return "a outra ponta fechou a conexão";
    case ELOOP:
      return "há links simbólicos demais no caminho";
    case ENAMETOOLONG:
      return "nome de arquivo longo demais";
    default:
      return std::generic_category().message(errnum);
  }
}

std::string RazaoDoSistema(const std::error_code& erro) {
  const std::error_condition condicao = erro.default_error_condition();
  if (condicao.category() == std::generic_category()) return RazaoDoSistema(condicao.value());
  return erro.message();
}

}  // namespace vcl
