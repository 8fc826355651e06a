#include "Arquivos.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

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

  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const std::string path = Path("kept.Qrx");
  ASSERT_TRUE(vcl::SaveFileAtomically(path, "old"));
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(vcl::SaveFileAtomically(path, "new", &reason));
  EXPECT_EQ("permissão negada", reason);
  EXPECT_EQ("old", Contents(path));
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
  if (geteuid() == 0) GTEST_SKIP() << "root writes a read-only file";
  chmod(path.c_str(), 0400);
  EXPECT_FALSE(vcl::AppendToFile(path, "3\r\n", "", &reason));
  EXPECT_EQ("Permission denied", reason);
  EXPECT_EQ("h\r\n1\r\n2\r\n", Contents(path));
}

}  // namespace
