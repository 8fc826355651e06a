// The built program's command line: what it prints, and that --help and
// --version need no display.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Resultado {
  int status = -1;
  std::string saida;
  std::string erros;
};

// Runs the program with `argumentos` and no display of any kind, unless
// `plataforma` names Qt's platform; kills it if it has not ended in time.
Resultado Executa(const std::vector<std::string>& argumentos, const char* plataforma = nullptr) {
  int saida[2], erros[2];
  if (pipe(saida) != 0 || pipe(erros) != 0) return {};
  const pid_t filho = fork();
  if (filho == 0) {
    dup2(saida[1], STDOUT_FILENO);
    dup2(erros[1], STDERR_FILENO);
    close(saida[0]);
    close(erros[0]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (plataforma) {
      setenv("QT_QPA_PLATFORM", plataforma, 1);
    } else {
      unsetenv("QT_QPA_PLATFORM");
    }
    std::vector<char*> argv{const_cast<char*>(QUORIX_CONFIG_PATH)};
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(saida[1]);
  close(erros[1]);
  Resultado resultado;
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pollfd fds[] = {{saida[0], POLLIN, 0}, {erros[0], POLLIN, 0}};
  std::string* destinos[] = {&resultado.saida, &resultado.erros};
  int abertos = 2;
  while (abertos > 0) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        prazo - std::chrono::steady_clock::now());
    if (resta.count() <= 0 || poll(fds, 2, static_cast<int>(resta.count())) <= 0) {
      kill(filho, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char bloco[4096];
      const ssize_t lidos = read(fds[i].fd, bloco, sizeof bloco);
      if (lidos > 0) {
        destinos[i]->append(bloco, static_cast<std::size_t>(lidos));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --abertos;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int estado = 0;
  waitpid(filho, &estado, 0);
  resultado.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return resultado;
}

TEST(ProgramaLinhaComando, HelpAndVersionPrintAndEndWithoutADisplay) {
  struct Caso {
    const char* opcao;
    const char* comeco;
  };
  for (const Caso& caso : {Caso{"--help", "Uso: quorix-config"}, Caso{"-h", "Uso: quorix-config"},
                           Caso{"--version", "quorix-config 2.0.0"}}) {
    SCOPED_TRACE(caso.opcao);
    const Resultado r = Executa({caso.opcao});
    EXPECT_EQ(r.status, 0) << r.erros;
    EXPECT_EQ(r.saida.rfind(caso.comeco, 0), 0u) << r.saida;
    EXPECT_EQ(r.erros, "");
  }
}

TEST(ProgramaLinhaComando, AnArgumentThatIsNotQtsEndsWithTheUsageWithoutADisplay) {
  struct Caso {
    std::vector<std::string> argumentos;
    const char* recusado;
  };
  const Caso casos[] = {
      {{"--bogus"}, "--bogus"},
      {{"-platform", "offscreen", "parametros.Qrx"}, "parametros.Qrx"},
      {{"--style", "Fusion", "-reverse", "-x"}, "-x"},
      // Taken only by the X11 platform: offscreen leaves it to the tool.
      {{"-platform", "offscreen", "-display", ":7"}, "-display"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.recusado);
    const Resultado r = Executa(caso.argumentos);
    EXPECT_EQ(r.status, 2) << r.erros;
    EXPECT_EQ(r.saida, "");
    EXPECT_NE(r.erros.find(std::string("argumento desconhecido: ") + caso.recusado + "\n"),
              std::string::npos)
        << r.erros;
    EXPECT_NE(r.erros.find("Uso: quorix-config"), std::string::npos) << r.erros;
  }
}

}  // namespace
