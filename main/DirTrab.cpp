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

}  // namespace quorix
