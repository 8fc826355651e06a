#include "DirTrab.h"

#include "LinhasTexto.h"

namespace quorix {

TDirTrab LeDirTrabCnf(const std::string& texto) {
  TLinhasTexto linhas(texto);
  TDirTrab dirTrab;
  dirTrab.pasta = linhas.Proxima();
  const std::string linha2 = linhas.Proxima();
  if (!linha2.empty()) dirTrab.drive = linha2[0];
  return dirTrab;
}

std::string FormataDirTrabCnf(const TDirTrab& dirTrab) {
  std::string texto = dirTrab.pasta + "\r\n";
  if (dirTrab.drive != 0) texto += dirTrab.drive;
  return texto + "\r\n";
}

char LetraDoDrive(const std::string& raiz) {
  const bool letra = raiz.size() >= 2 && raiz[1] == ':' &&
                     ((raiz[0] >= 'A' && raiz[0] <= 'Z') || (raiz[0] >= 'a' && raiz[0] <= 'z'));
  if (!letra) return '/';
  return static_cast<char>(raiz[0] >= 'a' ? raiz[0] : raiz[0] - 'A' + 'a');
}

}  // namespace quorix
