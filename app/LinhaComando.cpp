#include "LinhaComando.h"

#include "Versao.h"

namespace quorix {

TAcaoLinha AcaoDaLinhaComando(const std::vector<std::string>& argumentos) {
  for (const std::string& argumento : argumentos) {
    if (argumento == "--help" || argumento == "-h") return TAcaoLinha::Ajuda;
    if (argumento == "--version") return TAcaoLinha::Versao;
  }
  return TAcaoLinha::Executa;
}

std::string TextoAjuda() {
  return "Uso: quorix-config [opção]\n"
         "\n"
         "Configurador do Quorix: lê e envia os parâmetros do instrumento pela porta\n"
         "serial, edita a tabela de linearização e mostra o tráfego da linha.\n"
         "\n"
         "Opções:\n"
         "  -h, --help     mostra esta ajuda e termina\n"
         "      --version  mostra a versão e termina\n"
         "As opções do Qt também valem, por exemplo -platform offscreen.\n"
         "\n"
         "O programa guarda Comm.Cnf (porta serial) e DirTrab.Cnf (pasta de trabalho)\n"
         "na pasta em que é iniciado. No Linux, as portas COM1 a COM8 são os\n"
         "dispositivos do arquivo Portas.Cnf dessa pasta, uma linha por porta\n"
         "(COM1=/dev/ttyUSB0); uma porta sem linha é /dev/ttyS0 a /dev/ttyS7.\n";
}

std::string TextoVersao() {
  return std::string("quorix-config ") + kVersaoPrograma + " (" + kDataPrograma + ")\n";
}

std::string ErroArgumentos(const std::vector<std::string>& restantes) {
  if (restantes.empty()) return {};
  return "quorix-config: argumento desconhecido: " + restantes.front() +
         "\nUse quorix-config --help para ver as opções.\n";
}

}  // namespace quorix
