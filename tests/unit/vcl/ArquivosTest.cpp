#include "Arquivos.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "SemPrivilegio.h"

namespace fs = std::filesystem;

namespace {

class ArquivosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/arquivos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  // The names in the folder that end with `end`.
  std::vector<std::string> NamesEndingWith(const std::string& end) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
        names.push_back(name);
    }
    return names;
  }
  static ino_t Inode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  static std::size_t Size(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
  }
  // For the calling process and the ones it starts from then on: every
  // ftruncate fails with `error`, as the system would on a full disk.
  static bool FailEveryFtruncate(int error) {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ftruncate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
  }
  // A process id that no process has any more.
  static pid_t DeadProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }
  std::string dir_;
};

TEST_F(ArquivosTest, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  const std::string path = Path("Comm.Cnf");
  ASSERT_TRUE(vcl::SaveFileAtomically(path, "old\r\n"));
  chmod(path.c_str(), 0600);
  ASSERT_TRUE(vcl::SaveFileAtomically(path, std::string("new\0bytes\r\n", 11)));
  EXPECT_EQ(std::string("new\0bytes\r\n", 11), Contents(path));
  EXPECT_EQ(1u, Entries());
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

TEST_F(ArquivosTest, AFailedSaveGivesTheSystemsReasonAndKeepsTheOldFile) {
  std::string reason;
  EXPECT_FALSE(vcl::SaveFileAtomically(Path("no-such-folder/x.Qrx"), "x", &reason));
  EXPECT_EQ("arquivo ou pasta não existe", reason);

  // What the user may not write: the folder (no rename there), the file
  // itself (the folder would let a rename replace it), or the file a link
  // leads to. A hard-linked file is written in place only once the copy
  // beside it is on the disk, which takes flushing the folder, and a folder
  // the user may not read cannot be flushed. Nothing changes, not even the
  // file's inode.
  struct Case {
    const char* name;
    mode_t folderMode;  // 0: as made
    bool fileReadOnly;
    bool throughLink;
    bool hardLinked;
  } const cases[] = {
      {"read-only folder", 0555, false, false, false},
      {"read-only file", 0, true, false, false},
      {"link to a read-only file", 0, true, true, false},
      {"hard-linked file in a folder that cannot be read", 0300, false, false, true},
  };
  quorix_test::SemPrivilegio({dir_}, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string folder = Path(c.name);
      fs::create_directory(folder);
      const std::string path = folder + "/kept.Qrx";
      ASSERT_TRUE(vcl::SaveFileAtomically(path, "old"));
      const std::string named = c.throughLink ? folder + "/link.Qrx" : path;
      if (c.throughLink) fs::create_symlink("kept.Qrx", named);
      if (c.hardLinked) fs::create_hard_link(path, folder + "/other.Qrx");
      if (c.fileReadOnly) chmod(path.c_str(), 0444);
      const ino_t inode = Inode(path);
      const auto entries = std::distance(fs::directory_iterator(folder), {});
      if (c.folderMode != 0) chmod(folder.c_str(), c.folderMode);

      std::string why;
      EXPECT_FALSE(vcl::SaveFileAtomically(named, "new", &why));
      EXPECT_EQ("permissão negada", why);
      EXPECT_EQ("old", Contents(path));
      EXPECT_EQ(inode, Inode(path));
      chmod(folder.c_str(), 0755);
      EXPECT_EQ(entries, std::distance(fs::directory_iterator(folder), {}));
      EXPECT_EQ(c.throughLink, fs::is_symlink(named));
    }
  });
}

// A link in a folder that every user may write, such as /tmp, may have been
// planted there by another user to make root's save replace a file of the
// system. Such a link is not followed, as the kernel would not follow it;
// the links of the process's user or of the folder's owner are, and so are
// links in folders that are not shared.
TEST_F(ArquivosTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes links of another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Case {
    const char* name;
    mode_t folderMode;
    bool folderNobodys;
    bool linkNobodys;
    bool followed;
  } const cases[] = {
      {"another user's link in a shared folder", 01777, false, true, false},
      {"root's link in a shared folder", 01777, false, false, true},
      {"the folder owner's link in a shared folder", 01777, true, true, true},
      {"another user's link in a folder all may write, not sticky", 0777, false, true, true},
      {"another user's link in a sticky folder only root writes", 01755, false, true, true},
  };
  const std::string system = Path("shadow");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("shared"));
    ASSERT_TRUE(vcl::SaveFileAtomically(system, "secret"));
    ASSERT_EQ(0, chmod(system.c_str(), 0640));
    const ino_t inode = Inode(system);
    fs::create_directory(Path("shared"));
    ASSERT_EQ(0, chmod(Path("shared").c_str(), c.folderMode));
    if (c.folderNobodys) {
      ASSERT_EQ(0, chown(Path("shared").c_str(), nobody->pw_uid, 0));
    }
    const std::string link = Path("shared/x");
    fs::create_symlink(system, link);
    if (c.linkNobodys) {
      ASSERT_EQ(0, lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid));
    }

    std::string reason;
    EXPECT_EQ(c.followed, vcl::SaveFileAtomically(link, "planted", &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(system, fs::read_symlink(link).string());
    EXPECT_EQ(c.followed ? "planted" : "secret", Contents(system));
    EXPECT_EQ(0640u, Mode(system));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(Path("shared")), {}));
    EXPECT_EQ(2u, Entries());
    if (!c.followed) {
      EXPECT_EQ("o link simbólico pertence a outro usuário numa pasta compartilhada", reason);
      EXPECT_EQ(inode, Inode(system));
    }
  }
}

// A pipe is no file to replace, nor a device a link leads to (root saving
// through a link to /dev/null would put a plain file in its place): the
// save is refused and the node stays what it was.
TEST_F(ArquivosTest, ASaveOntoWhatIsNoPlainFileIsRefusedAndLeavesItAsItWas) {
  const std::string pipe = Path("pipe");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
  fs::create_symlink("pipe", Path("link.Qrx"));
  for (const char* name : {"pipe", "link.Qrx"}) {
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_FALSE(vcl::SaveFileAtomically(Path(name), "new", &why));
    EXPECT_EQ("não é um arquivo comum", why);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(Path("link.Qrx")));
    EXPECT_EQ(2u, Entries());
  }
}

// The file the user named gets the new contents, whatever way the name
// leads to it: a link stays a link to the same file, and every name of a
// file with hard links sees the new contents.
TEST_F(ArquivosTest, SavingThroughALinkChangesTheFileTheLinkNames) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> symlinks;  // name, what it holds
    std::string hardLink;
    std::string saved, file;
  } const cases[] = {
      {"relative link", {{"link.Qrx", "file.Qrx"}}, "", "link.Qrx", "file.Qrx"},
      {"absolute link", {{"link.Qrx", Path("sub/file.Qrx")}}, "", "link.Qrx", "sub/file.Qrx"},
      {"link to a link",
       {{"a.Qrx", "sub/b.Qrx"}, {"sub/b.Qrx", "../file.Qrx"}},
       "",
       "a.Qrx",
       "file.Qrx"},
      {"link to a missing file", {{"link.Qrx", "sub/new.Qrx"}}, "", "link.Qrx", "sub/new.Qrx"},
      {"hard link", {}, "other.Qrx", "file.Qrx", "file.Qrx"},
      {"hard link, by its other name", {}, "other.Qrx", "other.Qrx", "file.Qrx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("sub"));
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    fs::create_directory(Path("sub"));
    const bool fresh = c.file == "sub/new.Qrx";
    if (!fresh) {
      ASSERT_TRUE(vcl::SaveFileAtomically(Path(c.file), "old"));
    }
    for (const auto& [name, holds] : c.symlinks) fs::create_symlink(holds, Path(name));
    if (!c.hardLink.empty()) fs::create_hard_link(Path(c.file), Path(c.hardLink));
    const ino_t inode = Inode(Path(c.file));
    const auto entries = std::distance(fs::recursive_directory_iterator(dir_), {});

    ASSERT_TRUE(vcl::SaveFileAtomically(Path(c.saved), "new"));
    EXPECT_EQ("new", Contents(Path(c.file)));
    for (const auto& [name, holds] : c.symlinks) {
      EXPECT_TRUE(fs::is_symlink(Path(name))) << name;
      EXPECT_EQ(holds, fs::read_symlink(Path(name)).string());
    }
    if (!c.hardLink.empty()) {
      EXPECT_EQ("new", Contents(Path(c.hardLink)));
      EXPECT_EQ(inode, Inode(Path(c.file)));
      EXPECT_EQ(2u, fs::hard_link_count(Path(c.file)));
    }
    // Nothing else is left behind, in either folder.
    EXPECT_EQ(entries + (fresh ? 1 : 0), std::distance(fs::recursive_directory_iterator(dir_), {}));
  }
}

// Root saving over a technician's file leaves it the technician's, with
// the mode it had, set-id bits included.
TEST_F(ArquivosTest, TheReplacedFileKeepsItsOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  for (const mode_t mode : {0640u, 02750u, 0444u}) {
    SCOPED_TRACE(mode);
    const std::string path = Path("theirs.Qrx");
    ASSERT_TRUE(vcl::SaveFileAtomically(path, "old"));
    ASSERT_EQ(0, chown(path.c_str(), nobody->pw_uid, nobody->pw_gid));
    ASSERT_EQ(0, chmod(path.c_str(), mode));
    ASSERT_TRUE(vcl::SaveFileAtomically(path, "new"));
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ("new", Contents(path));
    EXPECT_EQ(nobody->pw_uid, info.st_uid);
    EXPECT_EQ(nobody->pw_gid, info.st_gid);
    EXPECT_EQ(mode, info.st_mode & 07777);
  }
}

// A file that holds a secret's hash is the owner's alone however it is
// saved, and however widely an earlier copy could be read.
TEST_F(ArquivosTest, AnOwnerOnlySaveLeavesTheFileReadableByItsOwnerAlone) {
  const mode_t umaskWas = umask(022);
  struct Case {
    const char* name;
    mode_t before;  // 0: no file yet
    bool hardLinked;
  } const cases[] = {{"new file", 0, false},
                     {"file readable by all", 0644, false},
                     {"hard-linked file readable by all", 0644, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("Senha.Cnf");
    fs::remove(path);
    fs::remove(Path("copy.Cnf"));
    if (c.before != 0) {
      ASSERT_TRUE(vcl::SaveFileAtomically(path, "old"));
      chmod(path.c_str(), c.before);
      if (c.hardLinked) fs::create_hard_link(path, Path("copy.Cnf"));
    }
    ASSERT_TRUE(vcl::SaveFileAtomically(path, "hash", nullptr, vcl::FileAccess::kOwnerOnly));
    EXPECT_EQ("hash", Contents(path));
    EXPECT_EQ(0600u, Mode(path));
  }
  umask(umaskWas);
}

// A save killed half-way leaves its temporary file; the next save in that
// folder removes those of processes that are gone, and nothing else: not a
// running instance's save under way, not a file that only looks alike.
TEST_F(ArquivosTest, TheNextSaveRemovesTheTemporaryFilesOfSavesThatDied) {
  const std::string dead = std::to_string(DeadProcess());
  const std::string alive = std::to_string(getpid());
  const std::vector<std::string> removed = {"a.Qrx.~" + dead + "-0-812577017.tmp",
                                            "Comm.Cnf.~" + dead + "-12-5.tmp"};
  const std::vector<std::string> kept = {
      "a.Qrx.~" + alive + "-0-812577017.tmp",
      "a.Qrx.~" + dead + "-0-812577017.novo",
      "a.Qrx.~" + dead + "-0.tmp",
      "a.Qrx.~" + dead + "-x-1.tmp",
      "a.Qrx." + dead + "-0-1.tmp",
      "notes.tmp",
  };
  for (const auto& name : removed) std::ofstream(Path(name)) << "x";
  for (const auto& name : kept) std::ofstream(Path(name)) << "x";
  ASSERT_TRUE(vcl::SaveFileAtomically(Path("b.Qrx"), "new"));
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(Path(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(Path(name))) << name;
}

// Two instances saving the same file in one folder: a reader sees one of the
// two files whole at every moment, never an empty or mixed one.
TEST_F(ArquivosTest, ConcurrentSavesNeverShowAPartialFile) {
  const std::string path = Path("Comm.Cnf");
  const std::string a(4096, 'a'), b(8192, 'b');
  ASSERT_TRUE(vcl::SaveFileAtomically(path, a));
  std::atomic<bool> stop{false};
  auto writer = [&](const std::string& text) {
    while (!stop) ASSERT_TRUE(vcl::SaveFileAtomically(path, text));
  };
  std::thread first(writer, a), second(writer, b);
  int bad = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string seen = Contents(path);
    if (seen != a && seen != b) ++bad;
  }
  stop = true;
  first.join();
  second.join();
  EXPECT_EQ(0, bad);
  EXPECT_EQ(1u, Entries());
}

// A writer killed at any moment of a save leaves the old file or the new
// one, never a mix or a truncated file.
TEST_F(ArquivosTest, AWriterKilledDuringASaveLeavesTheOldFileOrTheNew) {
  const std::string path = Path("big.Qrx");
  const std::string old(1 << 20, 'o'), fresh(4 << 20, 'n');
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(vcl::SaveFileAtomically(path, old));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) vcl::SaveFileAtomically(path, fresh);
    }
    usleep(static_cast<useconds_t>(2000 + round * 3000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string seen = Contents(path);
    EXPECT_TRUE(seen == old || seen == fresh) << "round " << round << ": " << seen.size();
  }
  // The temporary files of the killed saves do not outlive the next save.
  ASSERT_TRUE(vcl::SaveFileAtomically(path, old));
  EXPECT_EQ(1u, Entries());
}

// A file with other names is written in place, which a kill can cut short;
// the whole new contents are then in the copy beside it, which the next
// save leaves for the user.
TEST_F(ArquivosTest, AWriterKilledWhileWritingAHardLinkedFileLeavesTheNewContentsWhole) {
  const std::string path = Path("big.Qrx"), other = Path("other.Qrx");
  const std::string old(1 << 20, 'o'), fresh(16 << 20, 'n');
  int cut = 0;  // rounds whose kill cut the write short
  for (int round = 0; round < 16; ++round) {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    ASSERT_TRUE(vcl::SaveFileAtomically(path, old));
    fs::create_hard_link(path, other);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(vcl::SaveFileAtomically(path, fresh) ? 0 : 1);
    // The file grows past the old contents only while it is written in
    // place; each round kills the writer further into that write.
    const std::size_t reached = old.size() + 1 + round * (fresh.size() - old.size()) / 16;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool gone = false;
    while (!gone && Size(path) < reached && std::chrono::steady_clock::now() < deadline) {
      gone = waitpid(child, nullptr, WNOHANG) == child;
      std::this_thread::yield();
    }
    if (!gone) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    const std::string seen = Contents(path);
    EXPECT_EQ(seen.size(), Contents(other).size()) << "round " << round;
    const std::vector<std::string> copies = NamesEndingWith(".novo");
    if (seen != old && seen != fresh) {
      ++cut;
      ASSERT_EQ(1u, copies.size()) << "round " << round << ": " << seen.size();
      EXPECT_EQ(fresh, Contents(Path(copies[0])));
    }
    ASSERT_TRUE(vcl::SaveFileAtomically(Path("next.Qrx"), "x"));
    EXPECT_TRUE(NamesEndingWith(".tmp").empty()) << "round " << round;
    EXPECT_EQ(copies, NamesEndingWith(".novo")) << "round " << round;
  }
  // Were no write cut short, the checks above would hold of any save.
  EXPECT_GT(cut, 0);
}

// A write in place that fails part-way, as on a disk that fills up, leaves
// the file half-written; the save says so and where the whole new contents
// are, and that copy outlives the next save in the folder.
TEST_F(ArquivosTest, AFailedWriteOfAHardLinkedFileNamesTheCopyThatHoldsTheNewContents) {
  const std::string path = Path("big.Qrx"), other = Path("other.Qrx");
  // Shorter than the old contents, so that the failing cut leaves a mix.
  const std::string old(64 << 10, 'o'), fresh(16 << 10, 'n');
  ASSERT_TRUE(vcl::SaveFileAtomically(path, old));
  fs::create_hard_link(path, other);
  const ino_t inode = Inode(path);
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // Only the write in place cuts the file to its new length; the copy is
    // a new file written whole. So the disk "fills up" at that cut alone.
    if (!FailEveryFtruncate(ENOSPC)) _exit(2);
    std::string reason;
    const bool saved = vcl::SaveFileAtomically(path, fresh, &reason);
    const bool sent =
        write(pipeFds[1], reason.data(), reason.size()) == static_cast<ssize_t>(reason.size());
    _exit(!saved && sent ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string reason;
  char block[512];
  for (ssize_t n; (n = read(pipeFds[0], block, sizeof block)) > 0;)
    reason.append(block, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(2, WEXITSTATUS(status)) << "the child could not make ftruncate fail";
  ASSERT_EQ(0, WEXITSTATUS(status)) << "the save did not fail: " << reason;

  const std::vector<std::string> copies = NamesEndingWith(".novo");
  ASSERT_EQ(1u, copies.size());
  EXPECT_EQ("não há espaço livre no dispositivo; o novo conteúdo, completo, ficou em \"" +
                Path(copies[0]) + "\"",
            reason);
  EXPECT_EQ(fresh, Contents(Path(copies[0])));
  EXPECT_TRUE(NamesEndingWith(".tmp").empty());
  // Both names are still the one file, whatever it holds now.
  EXPECT_EQ(inode, Inode(path));
  EXPECT_EQ(2u, fs::hard_link_count(path));

  // The saving process is gone, and still its copy is no leftover.
  ASSERT_TRUE(vcl::SaveFileAtomically(Path("next.Qrx"), "x"));
  EXPECT_EQ(copies, NamesEndingWith(".novo"));
  EXPECT_EQ(fresh, Contents(Path(copies[0])));
}

TEST_F(ArquivosTest, ReadsAtMostTheLimitAndReportsWhatCannotBeRead) {
  const std::string path = Path("big.Cnf");
  ASSERT_TRUE(vcl::SaveFileAtomically(path, std::string(200000, 'x')));
  std::string bytes = "untouched";
  ASSERT_TRUE(vcl::ReadFileHead(path, 100001, bytes));
  EXPECT_EQ(100001u, bytes.size());

  struct Case {
    std::string path, reason;
  } cases[] = {{Path("missing"), "arquivo ou pasta não existe"}, {dir_, "é uma pasta"}};
  for (const Case& c : cases) {
    bytes = "untouched";
    std::string reason;
    EXPECT_FALSE(vcl::ReadFileHead(c.path, 10, bytes, &reason)) << c.path;
    EXPECT_EQ(c.reason, reason);
    EXPECT_EQ("untouched", bytes);
  }
}

TEST_F(ArquivosTest, AppendsGoAfterWhatIsThereWithTheHeaderOnlyInAnEmptyFile) {
  const std::string path = Path("leituras.csv");
  ASSERT_TRUE(vcl::AppendToFile(path, "1\r\n", "h\r\n"));
  ASSERT_TRUE(vcl::AppendToFile(path, "2\r\n", "h\r\n"));
  EXPECT_EQ("h\r\n1\r\n2\r\n", Contents(path));
  // A file kept from an earlier run goes on where it ended.
  const std::string antigo = Path("antigo.csv");
  std::ofstream(antigo, std::ios::binary) << "h\r\n0\r\n";
  ASSERT_TRUE(vcl::AppendToFile(antigo, "1\r\n", "h\r\n"));
  EXPECT_EQ("h\r\n0\r\n1\r\n", Contents(antigo));

  std::string reason;
  EXPECT_FALSE(vcl::AppendToFile(Path("no-such-folder/x.csv"), "x", "", &reason));
  EXPECT_EQ("arquivo ou pasta não existe", reason);
  EXPECT_FALSE(vcl::AppendToFile(dir_, "x", "", &reason));
  EXPECT_EQ("é uma pasta", reason);
  quorix_test::SemPrivilegio({dir_, path}, [&] {
    chmod(path.c_str(), 0400);
    EXPECT_FALSE(vcl::AppendToFile(path, "3\r\n", "", &reason));
    EXPECT_EQ("permissão negada", reason);
    EXPECT_EQ("h\r\n1\r\n2\r\n", Contents(path));
  });
}

}  // namespace
