// The program's command line. --help and --version are answered before the
// application object exists, so they print and end without a window or a
// display. So is an argument that is neither the tool's nor one of Qt's
// options: Qt would first look for a display, and without one it aborts
// before the tool could say what was wrong.
#pragma once

#include <string>
#include <vector>

namespace quorix {

enum class TAcaoLinha { Executa, Ajuda, Versao };

// `argumentos` without the program's name. The first of --help and
// --version decides; anything else is left for Qt.
TAcaoLinha AcaoDaLinhaComando(const std::vector<std::string>& argumentos);

std::string TextoAjuda();
std::string TextoVersao();

// The arguments that are not Qt's own options nor their values, in order.
// Qt takes its options with one dash or two ("-platform", "--platform");
// those of its X11 platform are taken only under X11, so one of them may
// still be left over once the application object exists.
std::vector<std::string> ArgumentosForaDoQt(const std::vector<std::string>& argumentos);

// The message for the arguments Qt left (still without the program's name),
// or an empty text when it left none.
std::string ErroArgumentos(const std::vector<std::string>& restantes);

// The exit status of a command line that was not understood.
inline constexpr int kSaidaUsoErrado = 2;

}  // namespace quorix
