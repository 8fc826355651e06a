// The serial device on pseudo-terminal pairs: the port opens the slave by
// its path, the test plays the far end on the master with plain POSIX calls.
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "CommReturn.h"
#include "PortOpening.h"
#include "PortasCnf.h"
#include "SemPrivilegio.h"
#include "Win32Posix.h"

unsigned DeviceSpeed(int fd);

namespace {

using namespace std::chrono_literals;
constexpr DWORD Deadline = 5000;  // ms; only ever reached when something is broken

// Runs a test in a folder of its own, for the port-name file.
struct TempFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path folder;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "win32-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::current_path(folder);
  }
  ~TempFolder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
  void Write(const std::string& text) const { std::ofstream(folder / "Portas.Cnf") << text; }
};

struct Overlapped {
  OVERLAPPED ov{};
  Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Overlapped() { CloseHandle(ov.hEvent); }
};

struct Outcome {
  DWORD error;
  DWORD bytes;
};

// The end of an overlapped call: at once, or after its event (with a
// deadline that only a fault reaches).
Outcome Finish(HANDLE port, Overlapped& o, BOOL started, DWORD immediate) {
  if (started) return {ERROR_SUCCESS, immediate};
  const DWORD error = GetLastError();
  if (error != ERROR_IO_PENDING) return {error, 0};
  DWORD bytes = 0;
  if (WaitForSingleObject(o.ov.hEvent, Deadline) != WAIT_OBJECT_0) {
    // The block must not go away under an operation that is still running.
    PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT);
    GetOverlappedResult(port, &o.ov, &bytes, TRUE);
    return {WAIT_TIMEOUT, 0};
  }
  if (!GetOverlappedResult(port, &o.ov, &bytes, FALSE)) return {GetLastError(), bytes};
  return {ERROR_SUCCESS, bytes};
}

HANDLE OpenPort(const std::string& name, DWORD flags = FILE_FLAG_OVERLAPPED) {
  return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

struct Line : ::testing::Test {
  int master = -1;
  int slave = -1;  // kept open to read back what the port set on the line
  std::string path;
  HANDLE port = INVALID_HANDLE_VALUE;

  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    fcntl(master, F_SETFL, O_NONBLOCK);
    port = OpenPort(path);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  }

  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    if (master >= 0) close(master);
    close(slave);
  }

  void HangUp() {
    close(master);
    master = -1;
  }

  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string Receive(std::size_t count) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Deadline);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(master, buffer, std::min(sizeof buffer, count - got.size()));
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  Outcome Write(const std::string& bytes) const {
    Overlapped o;
    DWORD written = 0;
    const BOOL started =
        WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &o.ov);
    return Finish(port, o, started, written);
  }

  // Up to `count` bytes from the port's side.
  std::string Read(DWORD count) const {
    std::string got(count, '\0');
    Overlapped o;
    DWORD read = 0;
    const BOOL started = ReadFile(port, got.data(), count, &read, &o.ov);
    got.resize(Finish(port, o, started, read).bytes);
    return got;
  }

  DWORD InputWaiting() const {
    DWORD errors = 0;
    COMSTAT status{};
    EXPECT_TRUE(ClearCommError(port, &errors, &status));
    return status.cbInQue;
  }

  // Starts a comm-event wait and returns its outcome once it ends.
  Outcome WaitEvent(DWORD mask, DWORD& events, const std::function<void()>& meanwhile = {}) {
    EXPECT_TRUE(SetCommMask(port, mask));
    Overlapped o;
    const BOOL started = WaitCommEvent(port, &events, &o.ov);
    if (meanwhile) meanwhile();
    return Finish(port, o, started, 0);
  }

  // Sends bytes from the far end and waits until the port announced them.
  void Arrive(const std::string& bytes) {
    DWORD events = 0;
    const Outcome waited = WaitEvent(EV_RXCHAR, events, [&] { Send(bytes); });
    ASSERT_EQ(waited.error, 0u);
    ASSERT_EQ(events, static_cast<DWORD>(EV_RXCHAR));
  }
};

struct NameCase {
  const char* file;  // nullptr: no Portas.Cnf at all
  const char* name;
  const char* device;  // nullptr: no device, error 2
};

TEST(PortNames, ResolveThroughPortasCnfInTheCurrentFolder) {
  const NameCase cases[] = {
      {nullptr, "COM1", "/dev/ttyS0"},
      {nullptr, "COM8", "/dev/ttyS7"},
      {"COM1=/dev/ttyUSB0\n", "COM1", "/dev/ttyUSB0"},
      {"COM1=/dev/ttyUSB0\r\nCOM2=/dev/ttyACM0\r\n", "COM2", "/dev/ttyACM0"},
      {"\n# COM3=/dev/old\n\n  COM3 =  /dev/new tty \t\r\n", "COM3", "/dev/new tty"},
      {"#COM4=/dev/ttyUSB4\n", "COM4", "/dev/ttyS3"},
      {"COM1=/dev/ttyUSB0\n", "COM6", "/dev/ttyS5"},
      {"com5=/dev/ttyUSB5\n", "COM5", "/dev/ttyUSB5"},
      {"\xEF\xBB\xBF"
       "COM1=/dev/ttyUSB0\r\n",
       "COM1", "/dev/ttyUSB0"},
      {"COM1=/dev/ttyUSB0\n", "/dev/pts/7", "/dev/pts/7"},
      // A damaged line is never passed over for the port's fall-back device.
      {"COM1=\nCOM1=/dev/second\n", "COM1", nullptr},
      {"COM1:\n", "COM1", nullptr},
      {"COM01=/dev/ttyUSB0\n", "COM1", nullptr},
      {"COM2=/dev/ttyUSB0\nCOM01=/dev/ttyUSB1\n", "COM2", nullptr},
      {nullptr, "COM9", nullptr},
      {nullptr, "COM0", nullptr},
      {"ttyUSB0=/dev/ttyUSB0\n", "ttyUSB0", nullptr},
      {nullptr, "", nullptr},
  };
  for (const NameCase& c : cases) {
    TempFolder folder;
    if (c.file) folder.Write(c.file);
    const win32posix::PortOpening found = win32posix::ResolvePort(c.name);
    SCOPED_TRACE(std::string(c.name) + " with " + (c.file ? c.file : "no file"));
    if (c.device) {
      EXPECT_EQ(found.Problem, win32posix::OpenProblem::None) << found.Detail;
      EXPECT_EQ(found.Device, c.device);
    } else {
      EXPECT_NE(found.Problem, win32posix::OpenProblem::None);
      EXPECT_EQ(found.Device, "");
    }
  }
}

// The main window's folder list moves the current folder; the port map
// stays in the start folder with the other settings files.
TEST(PortNames, PortasCnfIsReadFromThePortsFolderWhereverTheCurrentFolderIs) {
  TempFolder start;
  start.Write("COM1=/dev/from-start\n");
  const std::string startFolder = start.folder.string() + "\\";
  TempFolder elsewhere;
  elsewhere.Write("COM1=/dev/from-elsewhere\n");
  win32posix::SetPortsFolder(startFolder);
  const win32posix::PortOpening found = win32posix::ResolvePort("COM1");
  EXPECT_EQ(found.Device, "/dev/from-start");
  EXPECT_EQ(found.PortsFile, (start.folder / "Portas.Cnf").string());
  win32posix::SetPortsFolder("");
  EXPECT_EQ(win32posix::ResolvePort("COM1").Device, "/dev/from-elsewhere");
}

TEST(PortNames, AnUnusablePortasCnfIsReportedWithItsPathAndLine) {
  TempFolder folder;
  const std::string file = (folder.folder / "Portas.Cnf").string();
  const struct {
    const char* what;
    std::function<void()> make;
    std::string advice;
  } cases[] = {
      {"damaged line", [&] { folder.Write("# mapa\nCOM1=/dev/ttyUSB0\nCOM1:\n"); },
       "Linha 3 de " + file + ": use \"=\""},
      {"too large", [&] { folder.Write(std::string(win32posix::kPortasCnfLimit + 1, '#')); },
       file + " tem mais de 64 KiB"},
      {"a folder", [&] { std::filesystem::create_directory(folder.folder / "Portas.Cnf"); },
       file + " não pode ser lido"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.folder / "Portas.Cnf");
    c.make();
    SetLastError(0);
    EXPECT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(win32posix::LastPortAdvice().rfind(c.advice, 0), 0u) << win32posix::LastPortAdvice();
    EXPECT_EQ(win32posix::LastPortDevice(), "");
  }
}

TEST(PortNames, MissingDevicesAndOtherNamesFailWithNotFound) {
  TempFolder folder;
  folder.Write("COM1=/nonexistent/ttyUSB9\n");
  for (const char* name : {"COM1", "/nonexistent/tty", "relative-name", "", "COM9", "/dev/null"}) {
    SetLastError(0);
    EXPECT_EQ(OpenPort(name), INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << name;
  }
}

// A path as long as Portas.Cnf holds: the advice, which the port's error box
// shows under its first line, names only its start; the device the port
// reports, which the monitor and the status line show, stays whole.
TEST(PortNames, AVeryLongDevicePathIsCutInTheAdviceAndKeptWhole) {
  TempFolder folder;
  const std::string device = "/dev/" + std::string(60 * 1024, 'a');
  folder.Write("COM1=" + device + "\r\n");
  EXPECT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32posix::LastPortDevice(), device);
  const std::string advice = win32posix::LastPortAdvice();
  EXPECT_LT(advice.size(), 400u);
  EXPECT_EQ(advice.rfind("COM1 (" + device.substr(0, 120) + "..., linha 1 de ", 0), 0u)
      << advice.substr(0, 300);
}

// What a child that opens a port reports: the error, then the advice; or
// "opened".
std::string OpenedAsNobody(const std::string& name) {
  SetLastError(0);
  const HANDLE opened = OpenPort(name);
  std::string seen = std::to_string(GetLastError()) + " " + win32posix::LastPortAdvice();
  if (opened != INVALID_HANDLE_VALUE) {
    CloseHandle(opened);
    seen = "opened";
  }
  return seen;
}

// Run in a child process that is no longer root, when the tests are: root
// opens any device, whatever its mode.
TEST(PortNames, ADeviceTheUserMayNotOpenSaysToJoinDialout) {
  int master = -1;
  int slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(fchmod(slave, 0), 0);
  // No port is open, so this process has a single thread to fork.
  const std::string seen = quorix_test::EmFilhoSemPrivilegio([&] { return OpenedAsNobody(name); });
  close(master);
  close(slave);
  EXPECT_NE(seen, "opened");
  EXPECT_EQ(seen.rfind("5 " + std::string(name) + ": sem permissão", 0), 0u) << seen;
  EXPECT_NE(seen.find("grupo dialout"), std::string::npos) << seen;
}

// A mapped path that is no terminal line is not opened at all: opening a
// file read-write wakes a FIFO's writer and tells every watcher of the
// file; opening a device may set it going (a watchdog arms).
TEST(PortNames, APathThatIsNoLineIsRefusedWithoutBeingOpened) {
  TempFolder folder;
  const struct {
    const char* what;
    // False when this system does not let the test make it.
    std::function<bool(const std::string&)> make;
  } cases[] = {
      {"a file", [](const std::string& at) { return !!(std::ofstream(at) << "quorix\n"); }},
      {"a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; }},
      {"a folder", [](const std::string& at) { return std::filesystem::create_directory(at); }},
      // The null device's number on a node of the test's own, which nobody
      // else opens while the test watches it.
      {"a character device that is no line",
       [](const std::string& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
  };
  std::string unmade;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = (folder.folder / c.what).string();
    if (!c.make(at)) {
      unmade += std::string(" ") + c.what + " (" + std::strerror(errno) + ")";
      continue;
    }
    folder.Write("COM1=" + at + "\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, at.c_str(), IN_OPEN), 0);
    SetLastError(0);
    EXPECT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const std::string advice = win32posix::LastPortAdvice();
    EXPECT_EQ(advice.rfind("COM1 (" + at + ", linha 1 de ", 0), 0u) << advice;
    EXPECT_NE(advice.find(": não é uma porta serial; corrija a linha 1 de "), std::string::npos)
        << advice;
    // The open is reported as it happens, so it would be waiting by now.
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the path was opened";
    close(watch);
  }
  // Making a device node takes privilege.
  if (!unmade.empty()) GTEST_SKIP() << "could not make:" << unmade;
}

// A program that set exclusive mode and ended without clearing it (killed
// with SIGKILL, say) leaves the mode on a line that nobody holds any more:
// on a pseudo-terminal while its master stays open, here this process's.
// The mode then guards nothing. A privileged opener takes the line and
// clears the mode when it closes; anyone else is refused by the kernel and
// told what left the mode and how to clear it.
TEST(Exclusive, AModeLeftOnALineNobodyHoldsIsTakenAndClearedOnClosing) {
  int master = -1;
  int slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The master stays open to the end, or the line goes with it.
  const std::unique_ptr<int, void (*)(int*)> keep(&master, [](int* fd) { close(*fd); });
  ASSERT_EQ(fchmod(slave, 0666), 0);
  ASSERT_EQ(ioctl(slave, TIOCEXCL), 0);
  close(slave);
  const auto mode = [&] {
    // Root opens the line whatever its mode, and the mode is the line's.
    const int look = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    int excl = -1;
    if (look >= 0) ioctl(look, TIOCGEXCL, &excl);
    if (look >= 0) close(look);
    return excl;
  };

  // The test's own processes, root's, are out of nobody's sight: one of
  // them might hold the line, as far as nobody can tell.
  const std::string seen = quorix_test::EmFilhoSemPrivilegio([&] { return OpenedAsNobody(name); });
  EXPECT_EQ(seen.rfind("5 " + std::string(name) + ": o modo exclusivo ", 0), 0u) << seen;
  if (geteuid() == 0) {
    EXPECT_NE(seen.find("nenhum programa seu está com a porta aberta: ou foi deixado por um "
                        "programa que terminou sem desligá-lo, ou a porta está em uso por um "
                        "programa de outro usuário."),
              std::string::npos)
        << seen;
  }
  EXPECT_NE(seen.find("reinicie o programa da outra ponta da linha"), std::string::npos) << seen;
  EXPECT_NE(seen.find("abra a porta uma vez com este programa como root"), std::string::npos)
      << seen;

  if (geteuid() != 0) GTEST_SKIP() << "taking the line over needs root";
  ASSERT_EQ(mode(), 1);
  const HANDLE port = OpenPort(name);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << win32posix::LastPortAdvice();
  // Taken over: later openers are kept out as from any line the port holds.
  EXPECT_EQ(quorix_test::EmFilhoSemPrivilegio([&] { return OpenedAsNobody(name); }).rfind("5 ", 0),
            0u);
  CloseHandle(port);
  EXPECT_EQ(mode(), 0) << "the mode left on the line stayed set";
}

TEST_F(Line, ComNameOpensTheDeviceNamedInPortasCnf) {
  CloseHandle(port);
  TempFolder folder;
  folder.Write("# test line\nCOM4=" + path + "\n");
  port = OpenPort("COM4");
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(Write("ok").bytes, 2u);
  EXPECT_EQ(Receive(2), "ok");
}

TEST_F(Line, ASecondOpenInThisProcessIsDenied) {
  SetLastError(0);
  EXPECT_EQ(OpenPort(path), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Closing gives the device back, exclusive mode included.
  ASSERT_TRUE(CloseHandle(port));
  port = OpenPort(path);
  EXPECT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
}

TEST_F(Line, AnotherProcessCannotTakeTheOpenDevice) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process got the device";
}

TEST_F(Line, ADeviceHeldByAnotherProcessIsDenied) {
  CloseHandle(port);
  port = INVALID_HANDLE_VALUE;
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    [[maybe_unused]] auto w = write(ready[1], &held, 1);
    char go;
    [[maybe_unused]] auto r = read(release[0], &go, 1);
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  SetLastError(0);
  EXPECT_EQ(OpenPort(path), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_EQ(write(release[1], "x", 1), 1);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  port = OpenPort(path);
  EXPECT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
}

// Another program holding the device the way most do, with a plain open and
// no lock: `sleep` with the device open and, when given, a pseudo-terminal
// master too. posix_spawn returns once the program runs, so the device is
// held by then.
struct Holding {
  pid_t pid = -1;
  Holding(const std::string& device, int master) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int next = 3;
    if (master >= 0) posix_spawn_file_actions_adddup2(&actions, master, next++);
    posix_spawn_file_actions_addopen(&actions, next++, device.c_str(), O_RDWR | O_NOCTTY, 0);
    // Nothing else of this process, its own line's master above all.
    posix_spawn_file_actions_addclosefrom_np(&actions, next);
    char program[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {program, seconds, nullptr};
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Holding() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

TEST_F(Line, AProgramHoldingTheDeviceMakesItBusyUnlessItIsTheFarEnd) {
  CloseHandle(port);
  port = INVALID_HANDLE_VALUE;
  int otherMaster = -1;
  int otherSlave = -1;
  ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
  const struct {
    const char* what;
    int master;
    bool busy;
  } cases[] = {
      {"the device alone", -1, true},
      // Like quorix-sim or socat, which keep the slave open beside the master.
      {"the device and the master of its line", master, false},
      {"the device and the master of another line", otherMaster, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Holding holder(path, c.master);
    ASSERT_GT(holder.pid, 0);
    SetLastError(0);
    const HANDLE opened = OpenPort(path);
    if (c.busy) {
      EXPECT_EQ(opened, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      const std::string advice = win32posix::LastPortAdvice();
      EXPECT_EQ(
          advice.rfind(path + ": em uso por sleep (pid " + std::to_string(holder.pid) + ")", 0), 0u)
          << advice;
    } else {
      EXPECT_NE(opened, INVALID_HANDLE_VALUE) << GetLastError();
      CloseHandle(opened);
    }
  }
  close(otherMaster);
  close(otherSlave);
}

TEST_F(Line, ExclusiveModeSetByAnotherIsBusyAndStaysSet) {
  CloseHandle(port);
  port = INVALID_HANDLE_VALUE;
  const auto exclusive = [&] {
    int mode = -1;
    EXPECT_EQ(ioctl(slave, TIOCGEXCL, &mode), 0);
    return mode;
  };
  // Another holder put the line in exclusive mode; the tool may be root.
  ASSERT_EQ(ioctl(slave, TIOCEXCL), 0);
  SetLastError(0);
  EXPECT_EQ(OpenPort(path), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(exclusive(), 1) << "the other holder's mode was cleared";

  // The mode the port sets itself is the port's to clear.
  ASSERT_EQ(ioctl(slave, TIOCNXCL), 0);
  port = OpenPort(path);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(exclusive(), 1);
  CloseHandle(port);
  port = INVALID_HANDLE_VALUE;
  EXPECT_EQ(exclusive(), 0);
}

// A program that put the line in exclusive mode and ended without clearing
// it (killed, say) leaves the mode on the line for as long as the far end
// keeps the line open. The far end alone is then no reason to refuse the
// line; anyone else still is. The kernel itself refuses an unprivileged
// opener, who is told what left the mode and what frees the line.
TEST_F(Line, ExclusiveModeWithOnlyTheFarEndHoldingTheLineIsALeftover) {
  CloseHandle(port);
  port = INVALID_HANDLE_VALUE;
  const bool privileged = geteuid() == 0;
  const struct {
    const char* what;
    int master;  // the holder's, when it is the far end
    bool opens;  // for a privileged opener
    std::string says;
  } cases[] = {
      {"the far end", master, true, path + ": o modo exclusivo ficou ligado na linha"},
      {"another program", -1, false, path + ": em uso, em modo exclusivo, por sleep (pid "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Holding holder(path, c.master);
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(ioctl(slave, TIOCEXCL), 0);
    const HANDLE opened = OpenPort(path);
    if (c.opens && privileged) {
      EXPECT_NE(opened, INVALID_HANDLE_VALUE) << win32posix::LastPortAdvice();
      CloseHandle(opened);
    } else {
      EXPECT_EQ(opened, INVALID_HANDLE_VALUE);
      const std::string advice = win32posix::LastPortAdvice();
      EXPECT_EQ(advice.rfind(c.says, 0), 0u) << advice;
    }
    int mode = -1;
    EXPECT_EQ(ioctl(slave, TIOCGEXCL, &mode), 0);
    EXPECT_EQ(mode, 1) << "a mode the port did not set was cleared";
    ASSERT_EQ(ioctl(slave, TIOCNXCL), 0);
  }
}

struct StateCase {
  DWORD baud;
  BYTE size;
  BYTE parity;
  BYTE stop;
  bool ctsFlow;
  bool outX;
  bool inX;
  tcflag_t parityBits;  // of PARENB, PARODD, CMSPAR
};

DCB MakeState(const StateCase& c) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = c.baud;
  dcb.fBinary = 1;
  dcb.ByteSize = c.size;
  dcb.Parity = c.parity;
  dcb.StopBits = c.stop;
  dcb.fOutxCtsFlow = c.ctsFlow;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fOutX = c.outX;
  dcb.fInX = c.inX;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

TEST_F(Line, DeviceControlBlockReachesTheLine) {
  const StateCase cases[] = {
      {9600, 8, NOPARITY, ONESTOPBIT, false, false, false, 0},
      {110, 7, EVENPARITY, TWOSTOPBITS, false, false, false, PARENB},
      {14400, 8, ODDPARITY, ONESTOPBIT, true, false, false, PARENB | PARODD},
      {56000, 6, MARKPARITY, ONESTOPBIT, false, true, false, PARENB | PARODD | CMSPAR},
      {115200, 5, SPACEPARITY, ONE5STOPBITS, false, false, true, PARENB | CMSPAR},
      {19200, 8, NOPARITY, ONESTOPBIT, false, true, true, 0},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.baud);
    DCB dcb = MakeState(c);
    dcb.XonChar = 0x21;
    dcb.XoffChar = 0x23;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(DeviceSpeed(slave), c.baud);
    // A pseudo-terminal forces 8 data bits and no parity enable; the rest of
    // the parity choice stays visible.
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityBits & (PARODD | CMSPAR));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop != ONESTOPBIT);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.ctsFlow);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.outX);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.inX);
    EXPECT_EQ(t.c_cc[VSTART], 0x21);
    EXPECT_EQ(t.c_cc[VSTOP], 0x23);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the line stays raw";

    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, c.baud);
    EXPECT_EQ(back.ByteSize, c.size);
    EXPECT_EQ(back.Parity, c.parity);
    EXPECT_EQ(back.StopBits, c.stop);
    EXPECT_EQ(back.fOutX, c.outX ? 1u : 0u);
  }
}

TEST_F(Line, RtsHandshakeAndModemLinesAreAcceptedWithoutModemLines) {
  DCB dcb = MakeState({9600, 8, NOPARITY, ONESTOPBIT, false, false, false, 0});
  for (DWORD rts : {RTS_CONTROL_DISABLE, RTS_CONTROL_HANDSHAKE, RTS_CONTROL_TOGGLE}) {
    dcb.fRtsControl = rts;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    ASSERT_TRUE(SetCommState(port, &dcb)) << rts << ": " << GetLastError();
    termios t{};
    tcgetattr(slave, &t);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, rts == RTS_CONTROL_HANDSHAKE);
    // Writes still go out while RTS follows them.
    EXPECT_EQ(Write("rts").bytes, 3u);
    EXPECT_EQ(Receive(3), "rts");
  }
}

TEST_F(Line, InvalidDeviceControlBlocksAreBadParameters) {
  const auto valid = [] {
    return MakeState({9600, 8, NOPARITY, ONESTOPBIT, false, false, false, 0});
  };
  const std::function<void(DCB&)> faults[] = {
      [](DCB& d) { d.ByteSize = 4; },
      [](DCB& d) { d.ByteSize = 9; },
      [](DCB& d) { d.Parity = 5; },
      [](DCB& d) { d.StopBits = 3; },
      [](DCB& d) { d.BaudRate = 12345; },
      [](DCB& d) { d.BaudRate = 0; },
      [](DCB& d) { d.StopBits = ONE5STOPBITS; },
      [](DCB& d) {
        d.ByteSize = 5;
        d.StopBits = TWOSTOPBITS;
      },
      [](DCB& d) {
        d.fOutX = 1;
        d.XoffChar = d.XonChar;
      },
  };
  DCB before{};
  ASSERT_TRUE(GetCommState(port, &before));
  for (std::size_t i = 0; i < std::size(faults); ++i) {
    DCB dcb = valid();
    faults[i](dcb);
    SetLastError(0);
    EXPECT_FALSE(SetCommState(port, &dcb)) << "case " << i;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "case " << i;
  }
  DCB after{};
  ASSERT_TRUE(GetCommState(port, &after));
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a refused block changes nothing";
}

TEST_F(Line, QueueSizesAndTimeoutsAreKept) {
  EXPECT_FALSE(SetupComm(port, 0, 1024));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(SetupComm(port, 1024, 1024));
  COMMTIMEOUTS set{MAXDWORD, 0, 0, 100, 1000};
  ASSERT_TRUE(SetCommTimeouts(port, &set));
  COMMTIMEOUTS got{};
  ASSERT_TRUE(GetCommTimeouts(port, &got));
  EXPECT_EQ(std::memcmp(&set, &got, sizeof set), 0);
}

TEST_F(Line, OverlappedWriteOfFourBytesCompletesWithFour) {
  Overlapped o;
  DWORD written = 0;
  const BOOL started = WriteFile(port, "\x00\x10\x00\x96", 4, &written, &o.ov);
  const Outcome done = Finish(port, o, started, written);
  EXPECT_EQ(done.error, 0u);
  EXPECT_EQ(done.bytes, 4u);
  EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, 0), WAIT_OBJECT_0) << "completion signals the event";
  EXPECT_EQ(Receive(4), std::string("\x00\x10\x00\x96", 4));
}

TEST_F(Line, ReadWithDefaultTimeoutsReturnsWhatIsWaitingAtOnce) {
  Arrive("abc");
  EXPECT_EQ(InputWaiting(), 3u);
  char buffer[10] = {};
  Overlapped o;
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port, buffer, 10, &read, &o.ov)) << GetLastError();
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, 0), WAIT_OBJECT_0);
  // Nothing waiting: still at once, with nothing.
  ASSERT_TRUE(ReadFile(port, buffer, 10, &read, &o.ov));
  EXPECT_EQ(read, 0u);
}

TEST_F(Line, ReadWithTotalTimeoutWaitsForTheCountOrTheTime) {
  COMMTIMEOUTS timeouts{0, 0, 300, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  char buffer[10] = {};
  {
    Overlapped o;
    DWORD read = 0;
    const BOOL started = ReadFile(port, buffer, 10, &read, &o.ov);
    ASSERT_FALSE(started);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_FALSE(GetOverlappedResult(port, &o.ov, &read, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    Send("0123456789");
    ASSERT_EQ(WaitForSingleObject(o.ov.hEvent, Deadline), WAIT_OBJECT_0);
    EXPECT_TRUE(GetOverlappedResult(port, &o.ov, &read, FALSE));
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
  }
  {
    Overlapped o;
    DWORD read = 0;
    Send("xy");
    const BOOL started = ReadFile(port, buffer, 10, &read, &o.ov);
    const Outcome done = Finish(port, o, started, read);
    EXPECT_EQ(done.error, 0u);
    EXPECT_EQ(done.bytes, 2u) << "the total time ends the read with what came";
  }
}

TEST_F(Line, WriteThatCannotLeaveInTimeFailsWithTheBytesWritten) {
  // The far end reads nothing, so the line's buffer fills and stays full.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 200};
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  const std::string bulk(1 << 20, 'w');
  const Outcome done = Write(bulk);
  EXPECT_EQ(done.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
  EXPECT_GT(done.bytes, 0u);
  EXPECT_LT(done.bytes, bulk.size());
}

TEST_F(Line, HandleWithoutOverlappedFlagCompletesEachCallBeforeReturning) {
  DWORD moved = 0;
  EXPECT_FALSE(ReadFile(port, &moved, 1, &moved, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER))
      << "an overlapped handle needs a block";
  CloseHandle(port);
  port = OpenPort(path, 0);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  COMMTIMEOUTS blocking{0, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &blocking));
  ASSERT_TRUE(WriteFile(port, "sync", 4, &moved, nullptr));
  EXPECT_EQ(moved, 4u);
  EXPECT_EQ(Receive(4), "sync");
  auto reader = std::async(std::launch::async, [&] {
    char buffer[3] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(port, buffer, 3, &read, nullptr);
    return ok ? std::string(buffer, read) : std::string("failed");
  });
  Send("a");
  Send("bc");
  ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(Deadline)), std::future_status::ready);
  EXPECT_EQ(reader.get(), "abc");
}

TEST_F(Line, RxCharIsReportedOncePerArrival) {
  Arrive("12");
  // The same bytes, still unread, are not announced again.
  DWORD events = 0;
  Overlapped o;
  ASSERT_FALSE(WaitCommEvent(port, &events, &o.ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, 50), WAIT_TIMEOUT);
  Send("3");
  ASSERT_EQ(WaitForSingleObject(o.ov.hEvent, Deadline), WAIT_OBJECT_0);
  DWORD bytes = 0;
  ASSERT_TRUE(GetOverlappedResult(port, &o.ov, &bytes, FALSE));
  EXPECT_EQ(events, static_cast<DWORD>(EV_RXCHAR));
  EXPECT_EQ(InputWaiting(), 3u);
}

TEST_F(Line, TxEmptyFollowsAWrite) {
  DWORD events = 0;
  const Outcome waited =
      WaitEvent(EV_TXEMPTY | EV_RXCHAR, events, [&] { EXPECT_EQ(Write("ping").bytes, 4u); });
  EXPECT_EQ(waited.error, 0u);
  EXPECT_EQ(events, static_cast<DWORD>(EV_TXEMPTY));
  EXPECT_EQ(Receive(4), "ping");
}

TEST_F(Line, ANewMaskEndsThePendingWaitWithNoEvent) {
  DWORD events = 0xFFFF;
  const Outcome waited = WaitEvent(EV_RXCHAR, events, [&] { EXPECT_TRUE(SetCommMask(port, 0)); });
  EXPECT_EQ(waited.error, 0u);
  EXPECT_EQ(events, 0u);
  // With no events selected there is nothing to wait for.
  Overlapped o;
  EXPECT_FALSE(WaitCommEvent(port, &events, &o.ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Line, PurgeAbortsPendingWaitsAndReads) {
  COMMTIMEOUTS blocking{0, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &blocking));
  DWORD events = 0;
  const Outcome waited =
      WaitEvent(EV_RXCHAR, events, [&] { EXPECT_TRUE(PurgeComm(port, PURGE_RXABORT)); });
  EXPECT_EQ(waited.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));

  char buffer[8];
  Overlapped o;
  DWORD read = 0;
  const BOOL started = ReadFile(port, buffer, sizeof buffer, &read, &o.ov);
  EXPECT_FALSE(started);
  EXPECT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT));
  EXPECT_EQ(Finish(port, o, started, read).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));

  EXPECT_FALSE(PurgeComm(port, 0x10));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Line, ClearPurgeDropsWaitingInput) {
  Arrive("stale");
  ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
  EXPECT_EQ(InputWaiting(), 0u);
}

TEST_F(Line, ClosingTheHandleEndsItsPendingOperations) {
  COMMTIMEOUTS blocking{0, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &blocking));
  char buffer[8];
  Overlapped o;
  DWORD read = 0;
  ASSERT_FALSE(ReadFile(port, buffer, sizeof buffer, &read, &o.ov));
  ASSERT_TRUE(CloseHandle(port));
  EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, Deadline), WAIT_OBJECT_0);
  EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &read, &o.ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  port = INVALID_HANDLE_VALUE;
}

TEST_F(Line, HangUpFailsThePendingWaitAndEveryLaterOne) {
  DWORD events = 0;
  const Outcome waited = WaitEvent(EV_RXCHAR, events, [&] { HangUp(); });
  EXPECT_NE(waited.error, 0u);
  EXPECT_NE(waited.error, static_cast<DWORD>(WAIT_TIMEOUT));

  Overlapped o;
  EXPECT_FALSE(WaitCommEvent(port, &events, &o.ov));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  char buffer[4];
  DWORD moved = 0;
  EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &moved, &o.ov));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_FALSE(WriteFile(port, "x", 1, &moved, &o.ov));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
}

// True once `done` holds, false when the deadline passed first.
bool Eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Deadline);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::yield();
  }
  return true;
}

bool NoticedHangUp(HANDLE port) {
  DCB dcb{};
  return !GetCommState(port, &dcb) && GetLastError() == ERROR_GEN_FAILURE;
}

// The far end writes its last bytes and closes at once: the port has taken
// them in, and the kernel drops what it still held at the hang-up, so what
// the port took must still be told, counted and read before anything fails.
TEST_F(Line, BytesTakenInBeforeAHangUpAreToldCountedAndReadBeforeTheLineFails) {
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  Send("tail");
  // All four counted and none left in the kernel: the port holds them.
  ASSERT_TRUE(Eventually([&] {
    int inKernel = -1;
    return InputWaiting() == 4 && ioctl(slave, FIONREAD, &inKernel) == 0 && inKernel == 0;
  }));
  HangUp();
  ASSERT_TRUE(Eventually([&] { return NoticedHangUp(port); }));

  Overlapped o;
  DWORD events = 0;
  const BOOL started = WaitCommEvent(port, &events, &o.ov);
  ASSERT_EQ(Finish(port, o, started, 0).error, 0u);
  EXPECT_EQ(events, static_cast<DWORD>(EV_RXCHAR));
  DWORD errors = 0;
  COMSTAT status{};
  ASSERT_TRUE(ClearCommError(port, &errors, &status)) << GetLastError();
  EXPECT_EQ(status.cbInQue, 4u);
  EXPECT_EQ(Read(status.cbInQue), "tail");

  // Now the hang-up, once: every later call fails at once.
  EXPECT_FALSE(ClearCommError(port, &errors, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_FALSE(WaitCommEvent(port, &events, &o.ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  char buffer[4];
  DWORD moved = 0;
  EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &moved, &o.ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
}

// A link to a pseudo-terminal, as the simulator's --link makes, standing for
// a device path that goes and comes back with its adapter.
struct LinkedPty {
  int master = -1;
  int slave = -1;
  LinkedPty() {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    path = name;
  }
  ~LinkedPty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void HangUp() {
    close(master);
    master = -1;
  }
  // Points `link` here in one step, as a replaced link appears to a reader.
  void LinkAs(const std::filesystem::path& link) const {
    const std::filesystem::path fresh = link.string() + ".new";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(path, fresh);
    std::filesystem::rename(fresh, link);
  }
  std::string path;
};

struct ReturnCase {
  const char* what;
  const char* link;  // under the test's folder
  // What goes between the hang-up and the new device's link.
  std::function<void(const std::filesystem::path& link)> meanwhile;
};

TEST(DeviceReturn, AHungUpPortWaitsForItsPathToLeadToADeviceAgain) {
  const ReturnCase cases[] = {
      {"link replaced in its folder", "link",
       [](const std::filesystem::path& link) {
         std::filesystem::remove(link);
         std::ofstream(link.parent_path() / "unrelated") << "x";
       }},
      {"link left in place", "link", [](const std::filesystem::path&) {}},
      {"folder gone with the device and made again", "by-id/usb-adapter",
       [](const std::filesystem::path& link) { std::filesystem::remove_all(link.parent_path()); }},
  };
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::filesystem::path link = folder.folder / c.link;
    LinkedPty first;
    ASSERT_FALSE(first.path.empty());
    first.LinkAs(link);
    const HANDLE lost = OpenPort(link.string());
    ASSERT_NE(lost, INVALID_HANDLE_VALUE) << GetLastError();
    Overlapped o;
    EXPECT_FALSE(WaitCommReturn(lost, &o.ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER))
        << "a working device has nothing to come back from";

    first.HangUp();
    ASSERT_TRUE(Eventually([&] { return NoticedHangUp(lost); }));
    ASSERT_FALSE(WaitCommReturn(lost, &o.ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    c.meanwhile(link);
    EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, 50), WAIT_TIMEOUT)
        << "nothing at the path leads to a device yet";

    LinkedPty second;
    second.LinkAs(link);
    ASSERT_EQ(WaitForSingleObject(o.ov.hEvent, Deadline), WAIT_OBJECT_0);
    DWORD bytes = 0;
    EXPECT_TRUE(GetOverlappedResult(lost, &o.ov, &bytes, FALSE)) << GetLastError();

    const HANDLE back = OpenPort(link.string());
    ASSERT_NE(back, INVALID_HANDLE_VALUE) << GetLastError();
    Overlapped w;
    DWORD written = 0;
    const BOOL sent = WriteFile(back, "ok", 2, &written, &w.ov);
    EXPECT_EQ(Finish(back, w, sent, written).bytes, 2u);
    char got[2] = {};
    EXPECT_EQ(read(second.master, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    CloseHandle(back);

    // The node it came back as is no news: the next wait waits for a
    // change, and the purge that ends the event loop ends it too.
    ASSERT_FALSE(WaitCommReturn(lost, &o.ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, 50), WAIT_TIMEOUT);
    EXPECT_TRUE(PurgeComm(lost, PURGE_RXABORT));
    ASSERT_EQ(WaitForSingleObject(o.ov.hEvent, Deadline), WAIT_OBJECT_0);
    EXPECT_FALSE(GetOverlappedResult(lost, &o.ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(lost);
  }
}

TEST_F(Line, APseudoTerminalNamedByItsNodeNeverComesBack) {
  HangUp();
  ASSERT_TRUE(Eventually([&] { return NoticedHangUp(port); }));
  Overlapped o;
  ASSERT_FALSE(WaitCommReturn(port, &o.ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // The next pseudo-terminal takes the lowest free number, most likely this
  // one's: it is another line all the same.
  LinkedPty next;
  EXPECT_EQ(WaitForSingleObject(o.ov.hEvent, 50), WAIT_TIMEOUT) << next.path;
  EXPECT_TRUE(PurgeComm(port, PURGE_RXABORT));
  ASSERT_EQ(WaitForSingleObject(o.ov.hEvent, Deadline), WAIT_OBJECT_0);
  DWORD bytes = 0;
  EXPECT_FALSE(GetOverlappedResult(port, &o.ov, &bytes, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

// The event thread's loop on a device that is gone ends at its first
// failure instead of spinning through empty successes.
TEST_F(Line, EventLoopOnAHungUpDeviceEndsByItself) {
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_TXEMPTY | EV_ERR));
  HangUp();
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> deliveries{0};
  auto loop = std::async(std::launch::async, [&] {
    Overlapped o;
    const HANDLE list[2] = {stop, o.ov.hEvent};
    DWORD mask = 0;
    DWORD bytes = 0;
    for (int round = 0; round < 100000; ++round) {
      if (!WaitCommEvent(port, &mask, &o.ov) && GetLastError() != ERROR_IO_PENDING) return round;
      if (WaitForMultipleObjects(2, list, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return -1;
      if (!GetOverlappedResult(port, &o.ov, &bytes, FALSE)) return round;
      ++deliveries;
    }
    return -2;
  });
  const bool ended =
      loop.wait_for(std::chrono::milliseconds(Deadline)) == std::future_status::ready;
  SetEvent(stop);
  ASSERT_TRUE(ended);
  EXPECT_LE(loop.get(), 1);
  EXPECT_LE(deliveries.load(), 1);
  CloseHandle(stop);
}

// The shape of the port component: an event thread waits and reads, the
// main thread writes and asks for the status, on the same handle at once.
TEST_F(Line, EventThreadAndMainThreadShareTheHandle) {
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_TXEMPTY));
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::mutex mutex;
  std::condition_variable grew;
  std::string received;
  std::thread events([&] {
    Overlapped wait;
    const HANDLE list[2] = {stop, wait.ov.hEvent};
    DWORD mask = 0;
    DWORD bytes = 0;
    for (;;) {
      if (!WaitCommEvent(port, &mask, &wait.ov) && GetLastError() != ERROR_IO_PENDING) return;
      if (WaitForMultipleObjects(2, list, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
      if (!GetOverlappedResult(port, &wait.ov, &bytes, FALSE)) return;
      if (!(mask & EV_RXCHAR)) continue;
      DWORD errors = 0;
      COMSTAT status{};
      ClearCommError(port, &errors, &status);
      std::string chunk(status.cbInQue, '\0');
      Overlapped r;
      DWORD got = 0;
      if (!ReadFile(port, chunk.data(), status.cbInQue, &got, &r.ov)) continue;
      std::lock_guard lock(mutex);
      received.append(chunk, 0, got);
      grew.notify_all();
    }
    SetCommMask(port, 0);
    GetOverlappedResult(port, &wait.ov, &bytes, TRUE);
  });
  std::string sent;
  for (int i = 0; i < 200; ++i) {
    const std::string frame = "frame" + std::to_string(i) + ";";
    Send(frame);
    sent += frame;
    EXPECT_EQ(Write(frame).bytes, frame.size());
    EXPECT_EQ(Receive(frame.size()), frame);
    DWORD errors = 0;
    COMSTAT status{};
    EXPECT_TRUE(ClearCommError(port, &errors, &status));
  }
  {
    std::unique_lock lock(mutex);
    grew.wait_for(lock, std::chrono::milliseconds(Deadline),
                  [&] { return received.size() >= sent.size(); });
    EXPECT_EQ(received, sent);
  }
  SetEvent(stop);
  events.join();
  CloseHandle(stop);
}

}  // namespace
