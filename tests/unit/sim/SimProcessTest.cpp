// The built quorix-sim as a process: over its pseudo-terminal with plain
// POSIX calls, and against Debian's mbpoll as an independent Modbus master.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "ByteString.h"
#include "Instrument.h"

namespace {

namespace fs = std::filesystem;
using quorix::sim::HexBytes;
using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(10);

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int MillisLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads from fd until done(text) holds, the other end closes, or the deadline
// passes; returns what was read.
template <typename Done>
std::string ReadUntil(int fd, Done done, Clock::time_point deadline) {
  std::string text;
  while (!done(text)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MillisLeft(deadline)) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

const auto kUntilEof = [](const std::string&) { return false; };

struct TempDir {
  TempDir() {
    char name[] = "/tmp/quorix-sim-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// A child process with its standard output on a pipe and its standard error
// in a file.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const fs::path& errorFile, bool mergeStderr = false) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      if (mergeStderr) {
        dup2(fds[1], STDERR_FILENO);
      } else {
        const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  bool Started() const { return pid_ > 0; }
  // Reads standard output until it holds text (true) or ends (false).
  bool WaitForOutput(const std::string& text) {
    output_ += ReadUntil(
        out_, [&](const std::string& s) { return (output_ + s).find(text) != std::string::npos; },
        Clock::now() + kDeadline);
    return output_.find(text) != std::string::npos;
  }
  // Waits for the end of the process (its standard output closes as it
  // exits) and returns its wait status; -1 when it did not end in time.
  int Wait() {
    const auto deadline = Clock::now() + kDeadline;
    output_ += ReadUntil(out_, kUntilEof, deadline);
    if (MillisLeft(deadline) == 0) return -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return status;
  }
  int Signal(int sig) { return kill(pid_, sig) == 0 ? Wait() : -1; }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

int OpenLine(const fs::path& link) {
  const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return fd;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

std::string Exchange(int fd, const std::string& request, std::size_t replySize) {
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return "";
  return ReadUntil(
      fd, [&](const std::string& s) { return s.size() >= replySize; }, Clock::now() + kDeadline);
}

TEST(SimProcessTest, EchoesAParameterKeepsItsStateAndRemovesItsLinkOnSigterm) {
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  const fs::path state = dir.path / "state.txt";
  Child sim({QUORIX_SIM_PATH, "--link", link, "--state-file", state}, dir.path / "stderr.txt");
  ASSERT_TRUE(sim.Started());
  ASSERT_TRUE(sim.WaitForOutput("ready")) << sim.Output();
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadFile(state).find("\n16=150\n"), std::string::npos);

  const int fd = OpenLine(link);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, Bytes({0x00, 0x10, 0x01, 0x2C}), 4), Bytes({0x00, 0x10, 0x01, 0x2C}));
  // The state file is renamed into place before the echo goes out.
  EXPECT_NE(ReadFile(state).find("\n16=300\n"), std::string::npos);
  const std::string name = std::string("\x00\x25", 2) + "Nivel           ";
  EXPECT_EQ(Exchange(fd, name, 18), name);
  EXPECT_NE(ReadFile(state).find("\n37=Nivel           \n"), std::string::npos);
  close(fd);

  const int status = sim.Signal(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  const std::string log = ReadFile(dir.path / "stderr.txt");
  EXPECT_NE(log.find("rx 00 10 01 2C"), std::string::npos) << log;
  EXPECT_NE(log.find("tx 00 10 01 2C"), std::string::npos) << log;
}

TEST(SimProcessTest, SummaryLogsEachFrameWithoutItsBytes) {
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  Child sim({QUORIX_SIM_PATH, "--link", link, "--summary"}, dir.path / "stderr.txt");
  ASSERT_TRUE(sim.WaitForOutput("ready")) << ReadFile(dir.path / "stderr.txt");
  const int fd = OpenLine(link);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, Bytes({0x00, 0x10, 0x01, 0x2C}), 4), Bytes({0x00, 0x10, 0x01, 0x2C}));
  close(fd);
  EXPECT_EQ(sim.Signal(SIGTERM), 0);
  const std::string log = ReadFile(dir.path / "stderr.txt");
  EXPECT_NE(log.find("rx parameter 16 value 300 (4 bytes)\ntx record 16 = 300 (4 bytes)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("00 10 01 2C"), std::string::npos) << log;
}

TEST(SimProcessTest, ReplacesAStaleLinkButNeverAFile) {
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  fs::create_symlink("/dev/pts/does-not-exist", link);
  {
    Child sim({QUORIX_SIM_PATH, "--link", link}, dir.path / "stderr.txt");
    ASSERT_TRUE(sim.WaitForOutput("ready")) << ReadFile(dir.path / "stderr.txt");
    EXPECT_TRUE(fs::exists(link));  // the new link leads somewhere
    EXPECT_EQ(sim.Signal(SIGINT), 0);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

  std::ofstream(link) << "keep me";
  Child sim({QUORIX_SIM_PATH, "--link", link}, dir.path / "stderr.txt");
  const int status = sim.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(link), "keep me");
}

TEST(SimProcessTest, StrictTimingDiscardsARequestSplitByAPause) {
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  const fs::path log = dir.path / "stderr.txt";
  Child sim({QUORIX_SIM_PATH, "--link", link, "--strict-timing"}, log);
  ASSERT_TRUE(sim.WaitForOutput("ready")) << ReadFile(log);
  const int fd = OpenLine(link);
  ASSERT_GE(fd, 0);
  const std::string flow = Bytes({0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5});
  const std::string total = Bytes({0x01, 0x03, 0x00, 0x60, 0x00, 0x02, 0xC4, 0x15});
  EXPECT_EQ(Exchange(fd, flow, 7).size(), 7u) << "a request written at once is answered";

  // 100 ms is far past the 16 ms of silence that ends a frame at 2400 baud.
  ASSERT_EQ(write(fd, flow.data(), 3), 3);
  EXPECT_EQ(ReadUntil(fd, kUntilEof, Clock::now() + std::chrono::milliseconds(100)), "");
  ASSERT_EQ(write(fd, flow.data() + 3, 5), 5);
  // Replies keep the order of requests, so an answer to the split request
  // would come before this one's.
  const std::string reply = Exchange(fd, total, 9);
  ASSERT_GE(reply.size(), 3u);
  EXPECT_EQ(HexBytes(reply.substr(0, 3)), "01 03 04") << ReadFile(log);
  close(fd);
  EXPECT_EQ(sim.Signal(SIGTERM), 0);
}

// Sets the far end's side of the line as a serial program would.
void SetLine(int fd, speed_t speed, tcflag_t parity) {
  termios t{};
  tcgetattr(fd, &t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
  t.c_cflag |= parity;
  tcsetattr(fd, TCSANOW, &t);
}

// Reads the log until it holds `count` times `text`.
bool LogHolds(const fs::path& log, const std::string& text, std::size_t count) {
  const auto deadline = Clock::now() + kDeadline;
  for (;;) {
    const std::string all = ReadFile(log);
    std::size_t seen = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++seen;
    if (seen >= count) return true;
    if (Clock::now() > deadline) return false;
    poll(nullptr, 0, 10);
  }
}

TEST(SimProcessTest, AnswersOnlyAFarEndAtItsSpeedAndFrame) {
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  const fs::path log = dir.path / "stderr.txt";
  Child sim({QUORIX_SIM_PATH, "--link", link, "--baud", "9600", "--frame", "8O1"}, log);
  ASSERT_TRUE(sim.WaitForOutput("ready")) << ReadFile(log);
  const int fd = OpenLine(link);
  ASSERT_GE(fd, 0);
  const std::string upload = Bytes({0x00, 0xFF, 0x00, 0x7B});

  struct Case {
    speed_t speed;
    tcflag_t parity;
    const char* line;
  };
  const Case unheard[] = {{B2400, PARENB | PARODD, "2400 8O1"}, {B9600, 0, "9600 8N1"}};
  std::size_t mismatches = 0;
  for (const Case& c : unheard) {
    SCOPED_TRACE(c.line);
    SetLine(fd, c.speed, c.parity);
    ASSERT_EQ(write(fd, upload.data(), upload.size()), 4);
    // Once the instrument logged the request it will not answer it.
    ASSERT_TRUE(LogHolds(log, "speed mismatch", ++mismatches)) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("00 FF 00 7B | dropped: speed mismatch (line at " +
                                 std::string(c.line) + ", instrument at 9600 8O1)"),
              std::string::npos)
        << ReadFile(log);
    EXPECT_EQ(ReadUntil(fd, kUntilEof, Clock::now()), "");
  }
  SetLine(fd, B9600, PARENB | PARODD);
  EXPECT_EQ(Exchange(fd, upload, 250).size(), 250u) << ReadFile(log);
  close(fd);
  EXPECT_EQ(sim.Signal(SIGTERM), 0);
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Register values as mbpoll prints them: "[96]: \t100000".
std::map<int, long> MbpollValues(const std::string& output) {
  // Parsed by hand: std::regex trips a false maybe-uninitialized warning of
  // g++ 12 in the optimised sanitizer build.
  std::map<int, long> values;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    int reg = 0;
    long value = 0;
    if (std::sscanf(line.c_str(), " [%d]: %ld", &reg, &value) == 2) values[reg] = value;
  }
  return values;
}

// Register values the simulator logged for its last reply starting at first.
std::map<int, long> LoggedValues(const std::string& log, int first) {
  std::map<int, long> values;
  const std::string key = "registers " + std::to_string(first) + "=";
  const std::size_t at = log.rfind(key);
  if (at == std::string::npos) return values;
  std::stringstream line(log.substr(at + 10, log.find('\n', at) - at - 10));
  for (std::string item; line >> item;) {
    values[std::stoi(item)] = std::stol(item.substr(item.find('=') + 1));
  }
  return values;
}

TEST(MbpollPeerTest, ReadsTheTotaliserAndFlowsAsAnIndependentMaster) {
  if (!OnPath("mbpoll")) GTEST_SKIP() << "mbpoll is not installed";
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  const fs::path log = dir.path / "stderr.txt";
  Child sim({QUORIX_SIM_PATH, "--link", link, "--baud", "19200", "--tot1", "100000"}, log);
  ASSERT_TRUE(sim.WaitForOutput("ready")) << ReadFile(log);

  // -0: register numbers as on the wire; -B: high word first. Values after
  // the line are written.
  const auto mbpoll = [&](std::vector<std::string> args, std::vector<std::string> values = {}) {
    std::vector<std::string> argv = {"mbpoll", "-m", "rtu", "-b", "19200", "-P", "none",
                                     "-a",     "1",  "-0",  "-1", "-o",    "2"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(link);
    argv.insert(argv.end(), values.begin(), values.end());
    Child peer(argv, {}, true);
    const int status = peer.Wait();
    return std::make_pair(status, peer.Output());
  };

  const auto [totalStatus, total] = mbpoll({"-r", "96", "-c", "1", "-t", "4:int", "-B"});
  EXPECT_EQ(totalStatus, 0) << total;
  const std::map<int, long> words = LoggedValues(ReadFile(log), 96);
  ASSERT_EQ(words.size(), 2u) << ReadFile(log);
  const long logged = words.at(96) * 65536 + words.at(97);
  EXPECT_GE(logged, 100000);
  EXPECT_EQ(MbpollValues(total), (std::map<int, long>{{96, logged}})) << total;

  const auto [flowStatus, flow] = mbpoll({"-r", "100", "-c", "4", "-t", "4"});
  EXPECT_EQ(flowStatus, 0) << flow;
  const std::map<int, long> flows = LoggedValues(ReadFile(log), 100);
  EXPECT_EQ(flows.size(), 4u) << ReadFile(log);
  EXPECT_EQ(MbpollValues(flow), flows) << flow;
  EXPECT_GT(flows.at(100), 0);

  const auto [missingStatus, missing] = mbpoll({"-r", "10", "-c", "1", "-t", "4"});
  EXPECT_NE(missing.find("Illegal data address"), std::string::npos) << missing;

  for (const auto& [args, values] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"-r", "96", "-t", "4"}, {"5"}},          // write one register
           {{"-r", "96", "-t", "4"}, {"5", "6"}},     // write two
           {{"-r", "96", "-c", "1", "-t", "3"}, {}},  // read input registers
           {{"-r", "96", "-c", "1", "-t", "0"}, {}},  // read coils
       }) {
    const auto [status, output] = mbpoll(args, values);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("Illegal function"), std::string::npos) << output;
  }
}

// The command line the README gives: mbpoll numbers registers from 1, so
// register 96 is its reference 97; the simulator's speed by default is the
// tool's.
TEST(MbpollPeerTest, TheReadmeCommandLineReadsThePartialTotaliser) {
  if (!OnPath("mbpoll")) GTEST_SKIP() << "mbpoll is not installed";
  TempDir dir;
  const fs::path link = dir.path / "ttyQuorix";
  const fs::path log = dir.path / "stderr.txt";
  Child sim({QUORIX_SIM_PATH, "--link", link, "--tot1", "100000"}, log);
  ASSERT_TRUE(sim.WaitForOutput("ready")) << ReadFile(log);
  Child peer({"mbpoll", "-m", "rtu", "-b", "2400", "-P", "none", "-a", "1", "-r", "97", "-t",
              "4:int", "-B", "-1", link},
             {}, true);
  EXPECT_EQ(peer.Wait(), 0) << peer.Output();
  const std::map<int, long> words = LoggedValues(ReadFile(log), 96);
  ASSERT_EQ(words.size(), 2u) << ReadFile(log);
  EXPECT_EQ(MbpollValues(peer.Output()),
            (std::map<int, long>{{97, words.at(96) * 65536 + words.at(97)}}))
      << peer.Output();
}

}  // namespace
