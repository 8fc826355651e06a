// The program's command line. --help and --version are answered before the
// application object exists, so they print and end without a window or a
// display; what Qt does not take after that is no option of the tool.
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

// The message for the arguments Qt left (still without the program's name),
// or an empty text when it left none.
std::string ErroArgumentos(const std::vector<std::string>& restantes);

// The exit status of a command line that was not understood.
inline constexpr int kSaidaUsoErrado = 2;

}  // namespace quorix
