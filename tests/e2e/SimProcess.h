// quorix-sim as a child process on a pseudo-terminal of its own, for tests
// that need a peer on the line as a technician's bench would have one.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class SimProcess {
 public:
  // Starts the simulator with its link at `link` and its state written to
  // `stateFile`; extra options (faults) follow.
  SimProcess(const std::string& link, const std::string& stateFile,
             const std::vector<std::string>& extra = {}, const std::string& log = {})
      : link_(link), stateFile_(stateFile), log_(log) {
    Start({"--link", link}, extra);
  }
  // Starts the simulator serving a loopback TCP port: `mode` is "--tcp" or
  // "--rfc2217". Its output goes to `log`, whose ready line tells it listens.
  SimProcess(const std::string& mode, int port, const std::string& stateFile,
             const std::string& log, const std::vector<std::string>& extra = {})
      : stateFile_(stateFile), log_(log) {
    Start({mode, std::to_string(port)}, extra);
  }
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // True once the link to the pseudo-terminal exists, or the port listens.
  bool WaitReady(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return WaitFor(
        [&] {
          if (!Exists(stateFile_)) return false;
          return link_.empty() ? Log().find("ready on") != std::string::npos : Exists(link_);
        },
        limit);
  }

  // What the simulator wrote, when it was given a log.
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  void Start(const std::vector<std::string>& line, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {QUORIX_SIM_PATH};
    args.insert(args.end(), line.begin(), line.end());
    args.insert(args.end(), {"--state-file", stateFile_});
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      if (!log_.empty()) {
        const int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

 public:
  // The simulator's state: parameter and table codes to their values, names
  // under 37..39.
  std::map<int, std::string> State() const {
    std::map<int, std::string> state;
    std::ifstream in(stateFile_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      try {
        state[std::stoi(line.substr(0, eq))] = line.substr(eq + 1);
      } catch (const std::exception&) {
        // Lines that are not code=value (comments, totalisers) are not state.
      }
    }
    return state;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  template <class Condition>
  static bool WaitFor(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }

  std::string link_;
  std::string stateFile_;
  std::string log_;
  pid_t pid_ = -1;
};
