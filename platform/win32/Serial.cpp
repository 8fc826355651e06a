// The serial device behind a HANDLE: opening by port name, the device control
// block on termios, overlapped reads, writes and comm-event waits completed by
// a driver thread that sleeps in poll() on the device and a wake-up descriptor.
//
// The kernel's termios2 interface is used throughout (not the C library's
// termios) because it is the one that sets speeds without a Bxxx constant,
// such as 14400 and 56000.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>

#include "CommReturn.h"
#include "PortOpening.h"
#include "Win32Posix.h"

namespace win32posix {
namespace {

using Clock = std::chrono::steady_clock;

struct Speed {
  DWORD Baud;
  unsigned Code;  // BOTHER when the kernel has no constant for it
};

constexpr Speed Speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {14400, BOTHER},     {19200, B19200},     {28800, BOTHER},
    {38400, B38400},     {56000, BOTHER},     {57600, B57600},     {115200, B115200},
    {128000, BOTHER},    {230400, B230400},   {256000, BOTHER},    {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

const Speed* FindSpeed(DWORD baud) {
  for (const Speed& speed : Speeds) {
    if (speed.Baud == baud) return &speed;
  }
  return nullptr;
}

DWORD SpeedOf(const termios2& t) {
  const unsigned code = t.c_cflag & CBAUD;
  if (code != BOTHER) {
    for (const Speed& speed : Speeds) {
      if (speed.Code == code) return speed.Baud;
    }
  }
  return t.c_ospeed;
}

// Modem-line requests that the device has no lines for (a pseudo-terminal
// answers ENOTTY or EINVAL) are not failures: there is nothing to drive.
bool ModemRequest(int fd, unsigned long request, int value) {
  if (ioctl(fd, request, &value) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;
}

bool SetLines(int fd, int lines, bool on) {
  return ModemRequest(fd, on ? TIOCMBIS : TIOCMBIC, lines);
}

struct Operation {
  OVERLAPPED* Ov = nullptr;
  std::shared_ptr<Event> Done;
  BYTE* In = nullptr;
  const BYTE* Out = nullptr;
  DWORD Count = 0;
  DWORD Moved = 0;
  DWORD* EventMask = nullptr;
  std::optional<Clock::time_point> Deadline;  // total time-out
  std::optional<Clock::duration> Interval;    // longest gap between bytes
  Clock::time_point LastByte;
  bool AnyByte = false;  // done as soon as one byte came
};

enum class Toggle { Off, Kernel, Manual };

// What tells one node at a path from the next: the inode alone does not, as
// a new pseudo-terminal may take the number, and so the inode, of one that
// went; the change time does, and it also moves when udev sets the
// permissions of a new node.
struct NodeId {
  dev_t Device;
  ino_t Inode;
  timespec Changed;
  explicit NodeId(const struct stat& node)
      : Device(node.st_dev), Inode(node.st_ino), Changed(node.st_ctim) {}
  bool operator==(const NodeId& other) const {
    return Device == other.Device && Inode == other.Inode &&
           Changed.tv_sec == other.Changed.tv_sec && Changed.tv_nsec == other.Changed.tv_nsec;
  }
};

struct Device : KernelObject {
  Device(int fd, int wake, bool overlapped) : Fd(fd), WakeFd(wake), Overlapped(overlapped) {}
  ~Device() override { Close(); }

  const int Fd;
  const int WakeFd;
  const bool Overlapped;
  bool ExclusiveSet = false;  // this handle put the device in exclusive mode
  std::thread Driver;

  std::mutex Mutex;  // guards everything below
  bool Closed = false;
  bool HungUp = false;
  bool Draining = false;
  bool DrainWanted = false;
  DCB State{};
  COMMTIMEOUTS Timeouts{MAXDWORD, 0, 0, 0, 0};
  DWORD InQueue = 4096;
  DWORD OutQueue = 4096;
  DWORD Mask = 0;
  DWORD Occurred = 0;
  std::optional<Operation> Wait;
  std::deque<Operation> Reads;
  std::deque<Operation> Writes;
  // Bytes the driver thread took from the device ahead of the reader. Taking
  // them is how a new arrival is told from bytes already announced (poll()
  // reports input for as long as any is waiting), and how the event
  // character and the 80% mark are seen.
  std::deque<BYTE> Input;
  Toggle RtsToggle = Toggle::Off;
  bool RtsRaised = false;
  bool HaveCounters = false;
  serial_icounter_struct Counters{};
  DWORD LineErrors = 0;

  // Watching for the device to come back once it hung up: the path it was
  // opened by, the node that path named when last looked at, and an
  // inotify watch on the path's folder (or the nearest folder above it that
  // exists, when a whole folder went with the device).
  std::string Path;
  std::optional<NodeId> Seen;
  int WatchFd = -1;
  int WatchDir = -1;
  std::filesystem::path Watched;
  std::optional<Operation> Return;

  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(WakeFd, &one, sizeof one);
  }

  void Close() override {
    {
      std::lock_guard lock(Mutex);
      if (Closed) return;
      Closed = true;
      AbortAll(ERROR_OPERATION_ABORTED);
      // A drain held up by flow control would otherwise keep the driver
      // thread, and this call, waiting for ever.
      if (Draining) ioctl(Fd, TCFLSH, TCOFLUSH);
    }
    Wake();
    if (Driver.joinable()) Driver.join();
    if (RtsToggle == Toggle::Kernel) {
      serial_rs485 rs485{};
      ioctl(Fd, TIOCSRS485, &rs485);
    }
    // Exclusive mode belongs to the device, not to this descriptor, and
    // outlives it when someone else still holds the device (a simulator
    // keeping its pseudo-terminal open). Only a mode this handle set is
    // cleared: another program's is never touched.
    if (ExclusiveSet) ioctl(Fd, TIOCNXCL);
    close(Fd);
    close(WakeFd);
    if (WatchFd >= 0) close(WatchFd);
  }

  void Finish(Operation& op, DWORD status, DWORD events = 0) {
    Complete(op.Ov, op.Done, status, op.Moved, op.EventMask, events);
  }

  void AbortReads(DWORD status) {
    for (Operation& op : Reads) Finish(op, status);
    Reads.clear();
    if (Wait) Finish(*Wait, status);
    Wait.reset();
    if (Return) Finish(*Return, status);
    Return.reset();
  }

  void AbortWrites(DWORD status) {
    for (Operation& op : Writes) Finish(op, status);
    Writes.clear();
  }

  void AbortAll(DWORD status) {
    AbortReads(status);
    AbortWrites(status);
  }

  void MarkHungUp() {
    HungUp = true;
    DrainWanted = false;
    // A read that already holds bytes delivers them; nothing else can end
    // well on a device that is gone.
    for (Operation& op : Reads) Finish(op, op.Moved > 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE);
    Reads.clear();
    if (Wait) Finish(*Wait, ERROR_GEN_FAILURE);
    Wait.reset();
    AbortWrites(ERROR_GEN_FAILURE);
  }

  void Raise(DWORD bits) {
    Occurred |= bits & Mask;
    if (Wait && Occurred) {
      Finish(*Wait, ERROR_SUCCESS, Occurred);
      Occurred = 0;
      Wait.reset();
    }
  }

  // Reads what the device has, up to max bytes. With no minimum count and no
  // time set, an empty line reads as 0 bytes; one that hung up fails with
  // EIO (a pseudo-terminal whose other side closed) or shows in poll().
  std::size_t ReadDevice(BYTE* into, std::size_t max) {
    std::size_t got = 0;
    while (got < max && !HungUp) {
      const ssize_t n = read(Fd, into + got, max - got);
      if (n > 0) {
        std::size_t kept = static_cast<std::size_t>(n);
        if (State.fNull) {
          kept = static_cast<std::size_t>(std::remove(into + got, into + got + kept, 0) -
                                          (into + got));
        }
        got += kept;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n == 0 || errno == EAGAIN) {
        break;
      } else {
        MarkHungUp();
      }
    }
    return got;
  }

  // Line errors and breaks, where the driver counts them.
  DWORD CheckLine() {
    serial_icounter_struct now{};
    if (!HaveCounters || ioctl(Fd, TIOCGICOUNT, &now) != 0) return 0;
    DWORD errors = 0;
    if (now.overrun != Counters.overrun) errors |= CE_OVERRUN;
    if (now.buf_overrun != Counters.buf_overrun) errors |= CE_RXOVER;
    if (now.parity != Counters.parity) errors |= CE_RXPARITY;
    if (now.frame != Counters.frame) errors |= CE_FRAME;
    if (now.brk != Counters.brk) errors |= CE_BREAK;
    Counters = now;
    LineErrors |= errors;
    return ((errors & CE_BREAK) ? EV_BREAK : 0) | ((errors & ~CE_BREAK) ? EV_ERR : 0);
  }

  void PullInput() {
    BYTE buffer[512];
    DWORD events = 0;
    for (;;) {
      const std::size_t room = std::min<std::size_t>(
          sizeof buffer, InQueue - std::min<std::size_t>(InQueue, Input.size()));
      if (room == 0) break;
      const std::size_t got = ReadDevice(buffer, room);
      if (got == 0) break;
      const std::size_t before = Input.size();
      Input.insert(Input.end(), buffer, buffer + got);
      events |= EV_RXCHAR;
      if (std::find(buffer, buffer + got, static_cast<BYTE>(State.EvtChar)) != buffer + got) {
        events |= EV_RXFLAG;
      }
      const std::size_t full = InQueue * 8 / 10;
      if (before < full && Input.size() >= full) events |= EV_RX80FULL;
    }
    Raise(events | CheckLine());
  }

  bool ReadDone(const Operation& op, Clock::time_point now) const {
    return op.Moved == op.Count || (op.AnyByte && op.Moved > 0) ||
           (op.Deadline && now >= *op.Deadline) ||
           (op.Interval && op.Moved > 0 && now - op.LastByte >= *op.Interval);
  }

  void TakeInput(Operation& op, Clock::time_point now) {
    const std::size_t n = std::min<std::size_t>(op.Count - op.Moved, Input.size());
    if (n == 0) return;
    std::copy_n(Input.begin(), n, op.In + op.Moved);
    Input.erase(Input.begin(), Input.begin() + static_cast<std::ptrdiff_t>(n));
    op.Moved += static_cast<DWORD>(n);
    op.LastByte = now;
  }

  void FeedReads(Clock::time_point now) {
    while (!Reads.empty()) {
      Operation& op = Reads.front();
      TakeInput(op, now);
      if (!ReadDone(op, now)) break;
      Finish(op, ERROR_SUCCESS);
      Reads.pop_front();
    }
  }

  // Hands bytes to the device; false when the device failed.
  bool Push(Operation& op) {
    while (op.Moved < op.Count) {
      const ssize_t n = write(Fd, op.Out + op.Moved, op.Count - op.Moved);
      if (n > 0) {
        op.Moved += static_cast<DWORD>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return true;
      } else {
        return false;
      }
    }
    DrainWanted = true;
    return true;
  }

  void PushWrites(Clock::time_point now) {
    while (!Writes.empty()) {
      Operation& op = Writes.front();
      if (!Push(op)) {
        MarkHungUp();
        return;
      }
      if (op.Moved < op.Count && !(op.Deadline && now >= *op.Deadline)) break;
      Finish(op, op.Moved == op.Count ? ERROR_SUCCESS : ERROR_SEM_TIMEOUT);
      Writes.pop_front();
    }
    // Writes that have not started yet time out on their own clock too.
    std::erase_if(Writes, [&](Operation& op) {
      if (!op.Deadline || now < *op.Deadline) return false;
      Finish(op, ERROR_SEM_TIMEOUT);
      return true;
    });
  }

  std::optional<Clock::time_point> NextDeadline() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&](std::optional<Clock::time_point> at) {
      if (at && (!next || *at < *next)) next = at;
    };
    for (const Operation& op : Reads) {
      consider(op.Deadline);
      if (op.Interval && op.Moved > 0) consider(op.LastByte + *op.Interval);
    }
    for (const Operation& op : Writes) consider(op.Deadline);
    return next;
  }

  // Waits for the output to leave the device, without holding the lock, so
  // calls from other threads go on meanwhile (pending operations wait for the
  // drain, a few character times); then reports the empty transmitter.
  void DrainOutput(std::unique_lock<std::mutex>& lock) {
    DrainWanted = false;
    int queued = 0;
    if (ioctl(Fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
      Draining = true;
      lock.unlock();
      ioctl(Fd, TCSBRK, 1);
      lock.lock();
      Draining = false;
    }
    if (Closed || HungUp || DrainWanted || !Writes.empty()) return;
    if (RtsToggle == Toggle::Manual && RtsRaised) {
      SetLines(Fd, TIOCM_RTS, false);
      RtsRaised = false;
    }
    Raise(EV_TXEMPTY);
  }

  // Points the watch at the device's folder, or at the nearest folder above
  // it that exists; false when no watch can be set.
  bool ArmWatch() {
    std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    std::error_code error;
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
           folder.has_relative_path()) {
      folder = folder.parent_path();
    }
    if (folder.empty()) folder = ".";
    if (WatchFd >= 0 && WatchDir >= 0 && folder == Watched) return true;
    if (WatchFd < 0) WatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (WatchFd < 0) return false;
    if (WatchDir >= 0) inotify_rm_watch(WatchFd, WatchDir);
    WatchDir = inotify_add_watch(
        WatchFd, folder.c_str(),
        IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    Watched = folder;
    return WatchDir >= 0;
  }

  // Takes the folder's news, which only says when to look at the path
  // again; a folder that went moves the watch up.
  void ReadWatch() {
    alignas(inotify_event) char buffer[4096];
    bool folderGone = false;
    for (;;) {
      const ssize_t n = read(WatchFd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->wd == WatchDir && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
          folderGone = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (folderGone) WatchDir = -1;
    // A folder on the way to the device may have appeared as well: the
    // watch follows it down.
    ArmWatch();
  }

  // Ends the return wait when the path may lead to the device again.
  void CheckReturn() {
    if (!Return) return;
    struct stat now {};
    if (stat(Path.c_str(), &now) != 0) return;
    const NodeId node(now);
    if (Seen && node == *Seen) return;
    Seen = node;
    Finish(*Return, ERROR_SUCCESS);
    Return.reset();
  }

  void Run() {
    std::unique_lock lock(Mutex);
    short revents = 0;
    bool watchNews = false;
    while (!Closed) {
      const Clock::time_point now = Clock::now();
      if (!HungUp) {
        if (revents & (POLLIN | POLLHUP | POLLERR)) PullInput();
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) MarkHungUp();
      } else if (watchNews) {
        ReadWatch();
        CheckReturn();
      }
      FeedReads(now);
      PushWrites(now);
      if (DrainWanted && Writes.empty()) {
        DrainOutput(lock);
        revents = 0;
        continue;
      }
      pollfd fds[2] = {{WakeFd, POLLIN, 0}, {Fd, 0, 0}};
      if (Input.size() < InQueue) fds[1].events |= POLLIN;
      if (!Writes.empty()) fds[1].events |= POLLOUT;
      // A device that hung up keeps reporting it, so its place goes to the
      // watch on its folder, while someone waits for it to come back.
      if (HungUp) fds[1] = {Return && WatchDir >= 0 ? WatchFd : -1, POLLIN, 0};
      int timeout = -1;
      if (const auto next = NextDeadline()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
        timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1 << 30));
      }
      lock.unlock();
      while (poll(fds, 2, timeout) < 0 && errno == EINTR) {
      }
      lock.lock();
      revents = HungUp ? 0 : fds[1].revents;
      watchNews = HungUp && fds[1].fd >= 0 && (fds[1].revents & POLLIN);
      if (fds[0].revents & POLLIN) {
        std::uint64_t value = 0;
        [[maybe_unused]] const auto got = read(WakeFd, &value, sizeof value);
      }
    }
  }
};

// Lets an operation start on a block: its event is reset and its status
// reads as pending until the operation completes.
void Start(OVERLAPPED* ov, const std::shared_ptr<Event>& event) {
  std::lock_guard lock(SyncMutex());
  ov->Internal = StatusPending;
  ov->InternalHigh = 0;
  if (event) event->Signalled = false;
}

DWORD Result(OVERLAPPED* ov, DWORD& bytes) {
  std::lock_guard lock(SyncMutex());
  bytes = static_cast<DWORD>(ov->InternalHigh);
  return static_cast<DWORD>(ov->Internal);
}

// What a call on a device returns once its operation was submitted: at once
// when it is done, pending (997) on an overlapped handle, otherwise after
// waiting for it.
BOOL Conclude(Device& device, std::unique_lock<std::mutex>& lock, OVERLAPPED* ov, LPDWORD bytes) {
  DWORD moved = 0;
  DWORD status = Result(ov, moved);
  if (status == StatusPending) {
    device.Wake();
    lock.unlock();
    if (device.Overlapped) {
      if (bytes) *bytes = 0;
      return Fail(ERROR_IO_PENDING);
    }
    std::unique_lock sync(SyncMutex());
    SyncChanged().wait(sync, [&] { return ov->Internal != StatusPending; });
    moved = static_cast<DWORD>(ov->InternalHigh);
    status = static_cast<DWORD>(ov->Internal);
  }
  if (bytes) *bytes = moved;
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

// The checks every device call makes; on success the device is locked.
struct Access {
  std::shared_ptr<Device> Dev;
  std::unique_lock<std::mutex> Lock;
  DWORD Error = ERROR_SUCCESS;
  explicit Access(HANDLE handle) : Dev(Find<Device>(handle)) {
    if (!Dev) {
      Error = ERROR_INVALID_HANDLE;
      return;
    }
    Lock = std::unique_lock(Dev->Mutex);
    if (Dev->Closed) Error = ERROR_INVALID_HANDLE;
  }
};

// The block an operation runs on: the caller's for an overlapped handle
// (which must have one), otherwise a private one the call waits on.
struct Block {
  OVERLAPPED Own{};
  OVERLAPPED* Ov = nullptr;
  std::shared_ptr<Event> Done;
  DWORD Error = ERROR_SUCCESS;
  Block(const Device& device, OVERLAPPED* given) {
    if (!device.Overlapped) {
      Ov = &Own;
      return;
    }
    if (!given) {
      Error = ERROR_INVALID_PARAMETER;
      return;
    }
    Ov = given;
    if (given->hEvent) {
      Done = Find<Event>(given->hEvent);
      if (!Done) Error = ERROR_INVALID_HANDLE;
    }
  }
};

void FillDefaultState(DCB& dcb, const termios2& t) {
  dcb = DCB{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = SpeedOf(t);
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
}

DWORD CheckState(const DCB& dcb) {
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS || !FindSpeed(dcb.BaudRate)) {
    return ERROR_INVALID_PARAMETER;
  }
  // As Windows has it: 1.5 stop bits only with 5 data bits, 2 stop bits
  // never with 5, and XON must differ from XOFF when either is used.
  if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return ERROR_INVALID_PARAMETER;
  if (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) return ERROR_INVALID_PARAMETER;
  if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

void RawMode(termios2& t) {
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag |= CREAD | CLOCAL;
  std::memset(t.c_cc, 0, sizeof t.c_cc);
}

}  // namespace

}  // namespace win32posix

using namespace win32posix;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  PortOpening& opening = LastPortOpening();
  opening = PortOpening{};
  if (!lpFileName || dwCreationDisposition != OPEN_EXISTING) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  opening = ResolvePort(lpFileName);
  if (opening.Problem != OpenProblem::None) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = open(opening.Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    NoteRefusal(opening, error);
    Fail(ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  bool exclusive = false;  // set here, so this opening may clear it again
  const auto giveBack = [&] {
    if (exclusive) ioctl(fd, TIOCNXCL);
    close(fd);
    return INVALID_HANDLE_VALUE;
  };
  const auto refuse = [&](int error) {
    NoteRefusal(opening, error);
    Fail(ErrorFromErrno(error));
    return giveBack();
  };
  const auto busy = [&](std::vector<Holder> holders, bool exclusiveMode) {
    NoteBusy(opening, std::move(holders), exclusiveMode);
    Fail(ERROR_ACCESS_DENIED);
    return giveBack();
  };
  termios2 t{};
  struct stat info {};
  if (ioctl(fd, TCGETS2, &t) != 0 || fstat(fd, &info) != 0) return refuse(errno);
  // Another program's exclusive mode keeps out every opener but a
  // privileged one; the tool respects it even then, and leaves it set. The
  // mode outlives the program that set it while the far end keeps the line
  // open, so when the far end alone holds the device the mode is a leftover
  // (or the far end's own) and the line is the tool's to take. It is still
  // not the tool's to clear: it cannot tell whose it is.
  int locked = 0;
  const bool inherited = ioctl(fd, TIOCGEXCL, &locked) == 0 && locked;
  if (inherited) {
    std::vector<Holder> holders = DeviceHolders(info.st_rdev);
    if (!OnlyFarEnd(holders)) return busy(std::move(holders), true);
  }
  // TIOCEXCL keeps out later openers, but not a privileged one; the lock
  // keeps out every program that takes it, root included.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return refuse(errno);
    return busy(DeviceHolders(info.st_rdev), false);
  }
  if (!inherited) exclusive = ioctl(fd, TIOCEXCL) == 0;
  // Neither keeps out a program that opened the device earlier with a plain
  // open: the two would steal each other's bytes. The far end of a
  // pseudo-terminal holds its slave too, and is the line itself.
  std::vector<Holder> holders = DeviceHolders(info.st_rdev);
  if (std::any_of(holders.begin(), holders.end(), [](const Holder& h) { return !h.FarEnd; })) {
    return busy(std::move(holders), false);
  }
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
  }
  // No echo or line editing may touch the bytes before the first DCB.
  RawMode(t);
  if (ioctl(fd, TCSETS2, &t) != 0) return refuse(errno);
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return refuse(errno);

  auto device =
      std::make_shared<Device>(fd, wake, (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0);
  device->ExclusiveSet = exclusive;
  FillDefaultState(device->State, t);
  device->Path = opening.Device;
  device->HaveCounters = ioctl(fd, TIOCGICOUNT, &device->Counters) == 0;
  device->Driver = std::thread([raw = device.get()] { raw->Run(); });
  return AddObject(std::move(device));
}

BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (dwInQueue == 0 || dwOutQueue == 0) return Fail(ERROR_INVALID_PARAMETER);
  // The kernel's queues have a fixed size; this one bounds what the driver
  // thread takes in ahead of the reader.
  access.Dev->InQueue = dwInQueue;
  access.Dev->OutQueue = dwOutQueue;
  access.Dev->Wake();
  return TRUE;
}

BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  if (access.Dev->HungUp) return Fail(ERROR_GEN_FAILURE);
  termios2 t{};
  if (ioctl(access.Dev->Fd, TCGETS2, &t) != 0) return Fail(ErrorFromErrno(errno));
  *lpDCB = access.Dev->State;
  lpDCB->BaudRate = SpeedOf(t);
  return TRUE;
}

BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  const DCB& dcb = *lpDCB;
  if (const DWORD error = CheckState(dcb)) return Fail(error);
  Device& dev = *access.Dev;

  termios2 t{};
  if (ioctl(dev.Fd, TCGETS2, &t) != 0) return Fail(ErrorFromErrno(errno));
  RawMode(t);
  static constexpr unsigned Sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CBAUD | CIBAUD);
  t.c_cflag |= Sizes[dcb.ByteSize - 5] | HUPCL;
  // With 5 data bits the UART sends 1.5 stop bits where CSTOPB asks for two.
  if (dcb.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  static constexpr unsigned Parities[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                          PARENB | CMSPAR};
  t.c_cflag |= Parities[dcb.Parity];
  if (dcb.fParity) t.c_iflag |= INPCK;
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  if (dcb.fOutX) t.c_iflag |= IXON;
  if (dcb.fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  const Speed& speed = *FindSpeed(dcb.BaudRate);
  t.c_cflag |= speed.Code;
  t.c_ispeed = t.c_ospeed = speed.Baud;
  if (ioctl(dev.Fd, TCSETS2, &t) != 0) return Fail(ErrorFromErrno(errno));

  bool lines = SetLines(dev.Fd, TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE);
  const Toggle before = dev.RtsToggle;
  dev.RtsToggle = Toggle::Off;
  dev.RtsRaised = false;
  if (dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
    serial_rs485 rs485{};
    rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    dev.RtsToggle = ioctl(dev.Fd, TIOCSRS485, &rs485) == 0 ? Toggle::Kernel : Toggle::Manual;
    // Without the kernel's help RTS rests low and rises around each write.
    if (dev.RtsToggle == Toggle::Manual) lines = SetLines(dev.Fd, TIOCM_RTS, false) && lines;
  } else {
    if (before == Toggle::Kernel) {
      serial_rs485 off{};
      ioctl(dev.Fd, TIOCSRS485, &off);
    }
    lines = SetLines(dev.Fd, TIOCM_RTS, dcb.fRtsControl != RTS_CONTROL_DISABLE) && lines;
  }
  if (!lines) return Fail(ErrorFromErrno(errno));
  dev.State = dcb;
  dev.State.DCBlength = sizeof(DCB);
  return TRUE;
}

BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  *lpCommTimeouts = access.Dev->Timeouts;
  return TRUE;
}

BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  access.Dev->Timeouts = *lpCommTimeouts;
  return TRUE;
}

BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  dev.Mask = dwEvtMask;
  dev.Occurred = 0;
  // A new mask ends the wait in progress, reporting no event.
  if (dev.Wait) dev.Finish(*dev.Wait, ERROR_SUCCESS, 0);
  dev.Wait.reset();
  return TRUE;
}

BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpEvtMask) return Fail(ERROR_INVALID_PARAMETER);
  *lpEvtMask = access.Dev->Mask;
  return TRUE;
}

BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!lpEvtMask || dev.Mask == 0 || dev.Wait) return Fail(ERROR_INVALID_PARAMETER);
  // Events that came before the hang-up are still told, the last bytes
  // among them; only then does the wait fail.
  if (dev.HungUp && dev.Occurred == 0) return Fail(ERROR_GEN_FAILURE);
  Start(block.Ov, block.Done);
  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  op.EventMask = lpEvtMask;
  dev.Wait = op;
  dev.Raise(0);  // events that came since the last wait end this one at once
  return Conclude(dev, access.Lock, block.Ov, nullptr);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!lpBuffer && nNumberOfBytesToRead > 0) return Fail(ERROR_INVALID_PARAMETER);
  if (dev.HungUp && dev.Input.empty()) return Fail(ERROR_GEN_FAILURE);
  Start(block.Ov, block.Done);

  const Clock::time_point now = Clock::now();
  const COMMTIMEOUTS& t = dev.Timeouts;
  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  op.In = static_cast<BYTE*>(lpBuffer);
  op.Count = nNumberOfBytesToRead;
  const bool atOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                      t.ReadTotalTimeoutConstant == 0;
  op.AnyByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
               t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
  const std::uint64_t total = op.AnyByte ? t.ReadTotalTimeoutConstant
                                         : std::uint64_t{t.ReadTotalTimeoutMultiplier} * op.Count +
                                               t.ReadTotalTimeoutConstant;
  if (total > 0 && !atOnce) op.Deadline = now + std::chrono::milliseconds(total);
  if (!op.AnyByte && t.ReadIntervalTimeout > 0 && t.ReadIntervalTimeout != MAXDWORD) {
    op.Interval = std::chrono::milliseconds(t.ReadIntervalTimeout);
  }

  // Reads are served in order: only the first one takes bytes at once, and
  // from the device no more than it asked for, so the rest are still there
  // to be announced.
  if (dev.Reads.empty()) {
    dev.TakeInput(op, now);
    const std::size_t got = dev.ReadDevice(op.In + op.Moved, op.Count - op.Moved);
    op.Moved += static_cast<DWORD>(got);
    if (got > 0) op.LastByte = now;
    if (op.Moved == op.Count || atOnce || (op.AnyByte && op.Moved > 0) || dev.HungUp) {
      dev.Finish(op, op.Moved > 0 || !dev.HungUp ? ERROR_SUCCESS : ERROR_GEN_FAILURE);
      return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesRead);
    }
  }
  dev.Reads.push_back(op);
  return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesRead);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!lpBuffer && nNumberOfBytesToWrite > 0) return Fail(ERROR_INVALID_PARAMETER);
  if (dev.HungUp) return Fail(ERROR_GEN_FAILURE);
  Start(block.Ov, block.Done);

  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  op.Out = static_cast<const BYTE*>(lpBuffer);
  op.Count = nNumberOfBytesToWrite;
  const COMMTIMEOUTS& t = dev.Timeouts;
  const std::uint64_t total =
      std::uint64_t{t.WriteTotalTimeoutMultiplier} * op.Count + t.WriteTotalTimeoutConstant;
  if (total > 0) op.Deadline = Clock::now() + std::chrono::milliseconds(total);
  if (op.Count > 0 && dev.RtsToggle == Toggle::Manual && !dev.RtsRaised) {
    SetLines(dev.Fd, TIOCM_RTS, true);
    dev.RtsRaised = true;
  }
  if (dev.Writes.empty()) {
    if (!dev.Push(op)) {
      const DWORD error = ErrorFromErrno(errno);
      if (error == ERROR_GEN_FAILURE) dev.MarkHungUp();
      dev.Finish(op, error);
      return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesWritten);
    }
    if (op.Moved == op.Count) {
      dev.Finish(op, ERROR_SUCCESS);
      dev.Wake();  // the driver thread reports the drained output
      return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesWritten);
    }
  }
  dev.Writes.push_back(op);
  return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesWritten);
}

BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  constexpr DWORD All = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  if (dwFlags == 0 || (dwFlags & ~All) != 0) return Fail(ERROR_INVALID_PARAMETER);
  Device& dev = *access.Dev;
  if (dwFlags & PURGE_TXABORT) dev.AbortWrites(ERROR_OPERATION_ABORTED);
  if (dwFlags & PURGE_RXABORT) dev.AbortReads(ERROR_OPERATION_ABORTED);
  if ((dwFlags & PURGE_TXCLEAR) && !dev.HungUp && ioctl(dev.Fd, TCFLSH, TCOFLUSH) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  if (dwFlags & PURGE_RXCLEAR) {
    dev.Input.clear();
    if (!dev.HungUp && ioctl(dev.Fd, TCFLSH, TCIFLUSH) != 0) return Fail(ErrorFromErrno(errno));
  }
  return TRUE;
}

BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  int waiting = 0;
  if (!dev.HungUp && ioctl(dev.Fd, FIONREAD, &waiting) != 0) {
    const DWORD error = ErrorFromErrno(errno);
    if (error != ERROR_GEN_FAILURE) return Fail(error);
    // Hung up before the driver thread woke to it.
    dev.MarkHungUp();
  }
  // The bytes taken in before a hang-up are still there to be read, and
  // their count is what a reader asks for first; a device with nothing left
  // has no status any more.
  if (dev.HungUp && dev.Input.empty()) return Fail(ERROR_GEN_FAILURE);
  int queued = 0;
  if (dev.HungUp || ioctl(dev.Fd, TIOCOUTQ, &queued) != 0) queued = 0;
  if (!dev.HungUp) dev.CheckLine();
  if (lpErrors) *lpErrors = dev.LineErrors;
  dev.LineErrors = 0;
  if (lpStat) {
    *lpStat = COMSTAT{};
    lpStat->cbInQue = static_cast<DWORD>(dev.Input.size()) + static_cast<DWORD>(waiting);
    DWORD pending = static_cast<DWORD>(queued);
    for (const Operation& op : dev.Writes) pending += op.Count - op.Moved;
    lpStat->cbOutQue = pending;
  }
  return TRUE;
}

BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  const int fd = access.Dev->Fd;
  bool ok = false;
  switch (dwFunc) {
    case SETRTS:
    case CLRRTS:
      ok = SetLines(fd, TIOCM_RTS, dwFunc == SETRTS);
      break;
    case SETDTR:
    case CLRDTR:
      ok = SetLines(fd, TIOCM_DTR, dwFunc == SETDTR);
      break;
    case SETBREAK:
      ok = ioctl(fd, TIOCSBRK) == 0;
      break;
    case CLRBREAK:
      ok = ioctl(fd, TIOCCBRK) == 0;
      break;
    case SETXOFF:
      ok = ioctl(fd, TCXONC, TCOOFF) == 0;
      break;
    case SETXON:
      ok = ioctl(fd, TCXONC, TCOON) == 0;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  return ok ? TRUE : Fail(ErrorFromErrno(errno));
}

BOOL WINAPI WaitCommReturn(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!dev.HungUp) {
    // The caller may have seen the device fail before the driver thread
    // woke to it.
    termios2 t{};
    if (ioctl(dev.Fd, TCGETS2, &t) != 0 && ErrorFromErrno(errno) == ERROR_GEN_FAILURE) {
      dev.MarkHungUp();
    }
  }
  if (!dev.HungUp || dev.Return) return Fail(ERROR_INVALID_PARAMETER);
  if (!dev.Seen) {
    // The node the device was: the path naming it again is no return.
    struct stat node {};
    if (fstat(dev.Fd, &node) == 0) dev.Seen = NodeId(node);
  }
  // A pseudo-terminal named by its own node never comes back: the next one
  // to take its number is another line. Only a purge or closing ends the
  // wait then.
  const bool mayReturn = dev.Path.rfind("/dev/pts/", 0) != 0;
  if (mayReturn && !dev.ArmWatch()) return Fail(ErrorFromErrno(errno));
  Start(block.Ov, block.Done);
  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  dev.Return = op;
  // What changed before the watch was set is seen now.
  if (mayReturn) dev.CheckReturn();
  return Conclude(dev, access.Lock, block.Ov, nullptr);
}
