#include "LinhaComando.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Versao.h"

namespace quorix {

namespace {

constexpr char kUso[] = "Uso: quorix-config [opção]\n";

// Qt 6's own options, as QCoreApplication, QGuiApplication, QApplication and
// the X11 platform take them out of the command line.
constexpr std::array<std::string_view, 17> kOpcoesQtComValor = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowtitle", "-qwindowicon", "-session", "-style", "-stylesheet", "-qmljsdebugger",
    // X11 only
    "-display", "-geometry", "-title", "-icon", "-name", "-visual"};
constexpr std::array<std::string_view, 7> kOpcoesQtSemValor = {
    "-reverse", "-testability", "-widgetcount", "-qdevel", "-qdebug", "-nograb", "-dograb"};
// Options that also take their value after "=".
constexpr std::array<std::string_view, 3> kOpcoesQtComIgual = {
    "-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N>
bool Contem(const std::array<std::string_view, N>& lista, std::string_view opcao) {
  return std::find(lista.begin(), lista.end(), opcao) != lista.end();
}

}  // namespace

TAcaoLinha AcaoDaLinhaComando(const std::vector<std::string>& argumentos) {
  for (const std::string& argumento : argumentos) {
    if (argumento == "--help" || argumento == "-h") return TAcaoLinha::Ajuda;
    if (argumento == "--version") return TAcaoLinha::Versao;
  }
  return TAcaoLinha::Executa;
}

std::string TextoAjuda() {
  return std::string(kUso) +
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

std::vector<std::string> ArgumentosForaDoQt(const std::vector<std::string>& argumentos) {
  std::vector<std::string> fora;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    std::string_view opcao = argumentos[i];
    if (opcao.starts_with("--")) opcao.remove_prefix(1);
    const bool comIgual = std::any_of(kOpcoesQtComIgual.begin(), kOpcoesQtComIgual.end(),
                                      [&](std::string_view o) { return opcao.starts_with(o); });
    if (comIgual || Contem(kOpcoesQtSemValor, opcao)) continue;
    if (Contem(kOpcoesQtComValor, opcao) && i + 1 < argumentos.size()) {
      ++i;
      continue;
    }
    fora.push_back(argumentos[i]);
  }
  return fora;
}

std::string ErroArgumentos(const std::vector<std::string>& restantes) {
  if (restantes.empty()) return {};
  std::string_view opcao = restantes.front();
  if (opcao.starts_with("--")) opcao.remove_prefix(1);
  // One of Qt's own options left last has no value; one with its value
  // after it is one the platform in use does not take (-display off X11).
  const std::string problema = Contem(kOpcoesQtComValor, opcao) && restantes.size() == 1
                                   ? "falta o valor de " + restantes.front()
                                   : "argumento desconhecido: " + restantes.front();
  return "quorix-config: " + problema + "\n" + kUso +
         "Use quorix-config --help para ver as opções.\n";
}

}  // namespace quorix
