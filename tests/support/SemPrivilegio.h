// Runs part of a test as a user without privileges. Root may write any file
// and any folder, and open any device, so what the tool does when the
// system refuses it would go untested where the tests run as root (CI).
// There the part runs in a child process that gives up root for `nobody`.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quorix_test {

// Whether any assertion after the first `antes` results of the running test
// failed.
inline bool FalhouDesde(int antes) {
  const testing::TestResult* resultado =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = antes; i < resultado->total_part_count(); ++i) {
    if (resultado->GetTestPartResult(i).failed()) return true;
  }
  return false;
}

// Runs `parte` in a child process that gives up root for `nobody` when the
// tests run as root (as itself otherwise), and returns what it returned. A
// child that could not give up root, or did not come to its end, fails the
// test. Only a process with a single thread may fork: no port may be open.
inline std::string EmFilhoSemPrivilegio(const std::function<std::string()>& parte) {
  const bool root = ::geteuid() == 0;
  uid_t uid = 0;
  gid_t gid = 0;
  if (root) {
    const passwd* usuario = ::getpwnam("nobody");
    if (usuario == nullptr) {
      ADD_FAILURE() << "no user \"nobody\" to run as";
      return {};
    }
    uid = usuario->pw_uid;
    gid = usuario->pw_gid;
  }
  int relato[2];
  if (::pipe(relato) != 0) {
    ADD_FAILURE() << "no pipe for the child's report";
    return {};
  }
  // What is buffered now would be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t filho = ::fork();
  if (filho == 0) {
    // The child reports through the pipe and its exit status only: no test
    // teardown, no exit handlers of the parent's run.
    ::close(relato[0]);
    const bool largou = !root || (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                                  ::setresuid(uid, uid, uid) == 0 && ::geteuid() == uid);
    if (!largou) {
      std::fprintf(stderr, "could not give up root for nobody\n");
      std::fflush(nullptr);
      ::_exit(2);
    }
    const std::string dito = parte();
    std::fflush(nullptr);
    for (std::size_t feito = 0; feito < dito.size();) {
      const ssize_t n = ::write(relato[1], dito.data() + feito, dito.size() - feito);
      if (n <= 0) ::_exit(3);
      feito += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(relato[1]);
  std::string dito;
  if (filho > 0) {
    char bloco[512];
    for (ssize_t n; (n = ::read(relato[0], bloco, sizeof bloco)) > 0;) dito.append(bloco, n);
  }
  ::close(relato[0]);
  if (filho < 0) {
    ADD_FAILURE() << "could not fork";
    return {};
  }
  int estado = 0;
  if (::waitpid(filho, &estado, 0) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
    ADD_FAILURE() << "the child did not come to its end; it said: " << dito;
  }
  return dito;
}

// Runs `parte` as a user who may write only what the modes let it. `entregues`
// are paths made by the test (its temporary folder, say) that become that
// user's first, so the part finds them as a user finds their own; a folder
// that root made would otherwise be closed to it. A failed assertion in the
// part fails the test, whichever process ran it. Run by any other user it
// runs in the test's own process.
inline void SemPrivilegio(const std::vector<std::string>& entregues,
                          const std::function<void()>& parte) {
  if (::geteuid() != 0) {
    parte();
    return;
  }
  const passwd* usuario = ::getpwnam("nobody");
  ASSERT_NE(usuario, nullptr) << "no user \"nobody\" to run as";
  for (const std::string& caminho : entregues) {
    ASSERT_EQ(::chown(caminho.c_str(), usuario->pw_uid, usuario->pw_gid), 0) << caminho;
  }
  const std::string falhou = EmFilhoSemPrivilegio([&] {
    const int antes =
        testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    parte();
    return std::string(FalhouDesde(antes) ? "failed" : "");
  });
  EXPECT_EQ(falhou, "") << "the part run as nobody failed (its messages are above)";
}

}  // namespace quorix_test
