// Runs part of a test as a user without privileges. Root may write any file
// and any folder, so what the tool does when the system refuses it would go
// untested where the tests run as root (CI). There the part runs in a child
// process that gives up root for `nobody`; run by any other user it runs in
// the test's own process.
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

// Runs `parte` as a user who may write only what the modes let it. `entregues`
// are paths made by the test (its temporary folder, say) that become that
// user's first, so the part finds them as a user finds their own; a folder
// that root made would otherwise be closed to it. A failed assertion in the
// part fails the test, whichever process ran it.
inline void SemPrivilegio(const std::vector<std::string>& entregues,
                          const std::function<void()>& parte) {
  if (::geteuid() != 0) {
    parte();
    return;
  }
  const passwd* usuario = ::getpwnam("nobody");
  ASSERT_NE(usuario, nullptr) << "no user \"nobody\" to run as";
  const uid_t uid = usuario->pw_uid;
  const gid_t gid = usuario->pw_gid;
  for (const std::string& caminho : entregues) {
    ASSERT_EQ(::chown(caminho.c_str(), uid, gid), 0) << caminho;
  }
  // What is buffered now would be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // The child reports through its exit status only: no test teardown, no
    // exit handlers of the parent's run.
    const int antes =
        testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    const bool largou = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                        ::setresuid(uid, uid, uid) == 0 && ::geteuid() == uid;
    if (!largou) {
      std::fprintf(stderr, "could not give up root for nobody\n");
      std::fflush(nullptr);
      ::_exit(2);
    }
    parte();
    std::fflush(nullptr);
    ::_exit(FalhouDesde(antes) ? 1 : 0);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0)
      << "the part run as nobody failed (its messages are above)";
}

}  // namespace quorix_test
