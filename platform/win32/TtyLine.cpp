// A serial device on termios: opening it exclusively, the device control
// block as termios settings and modem lines, line errors from the driver's
// counters, and the watch for a device that hung up to come back.
//
// The kernel's termios2 interface is used throughout (not the C library's
// termios) because it is the one that sets speeds without a Bxxx constant,
// such as 14400 and 56000.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Line.h"
#include "Win32Posix.h"

namespace win32posix {
namespace {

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

void RawMode(termios2& t) {
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag |= CREAD | CLOCAL;
  std::memset(t.c_cc, 0, sizeof t.c_cc);
}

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

class TtyLine final : public Line {
 public:
  TtyLine(int fd, bool exclusiveSet, std::string path)
      : Fd(fd), ExclusiveSet(exclusiveSet), Path(std::move(path)) {
    HaveCounters = ioctl(Fd, TIOCGICOUNT, &Counters) == 0;
  }

  ~TtyLine() override {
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
    if (WatchFd >= 0) close(WatchFd);
  }

  pollfd PollFor(bool input, bool output) const override {
    pollfd fd{Fd, 0, 0};
    if (input) fd.events |= POLLIN;
    if (output) fd.events |= POLLOUT;
    return fd;
  }

  bool Serve(short revents) override { return !(revents & (POLLHUP | POLLERR | POLLNVAL)); }

  // With no minimum count and no time set, an empty line reads as 0 bytes;
  // one that hung up fails with EIO (a pseudo-terminal whose other side
  // closed) or shows in poll().
  long Read(BYTE* into, std::size_t max) override {
    for (;;) {
      const ssize_t n = read(Fd, into, max);
      if (n > 0) return n;
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno == EAGAIN) return 0;
      return -1;
    }
  }

  long Write(const BYTE* from, std::size_t count) override {
    for (;;) {
      const ssize_t n = write(Fd, from, count);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      return -1;
    }
  }

  DWORD OutputQueued() const override {
    int queued = 0;
    return ioctl(Fd, TIOCOUTQ, &queued) == 0 ? static_cast<DWORD>(queued) : 0;
  }

  void Drain() override {
    int queued = 0;
    if (ioctl(Fd, TIOCOUTQ, &queued) == 0 && queued > 0) ioctl(Fd, TCSBRK, 1);
  }

  void StopDrain() override { ioctl(Fd, TCFLSH, TCOFLUSH); }

  void BeforeWrite() override {
    if (RtsToggle == Toggle::Manual && !RtsRaised) {
      SetLines(Fd, TIOCM_RTS, true);
      RtsRaised = true;
    }
  }

  void AfterDrain() override {
    if (RtsToggle == Toggle::Manual && RtsRaised) {
      SetLines(Fd, TIOCM_RTS, false);
      RtsRaised = false;
    }
  }

  DWORD Speed() const override {
    termios2 t{};
    return ioctl(Fd, TCGETS2, &t) == 0 ? SpeedOf(t) : 0;
  }

  DWORD Apply(const DCB& dcb) override {
    termios2 t{};
    if (ioctl(Fd, TCGETS2, &t) != 0) return ErrorFromErrno(errno);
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
    const struct Speed& speed = *FindSpeed(dcb.BaudRate);
    t.c_cflag |= speed.Code;
    t.c_ispeed = t.c_ospeed = speed.Baud;
    if (ioctl(Fd, TCSETS2, &t) != 0) return ErrorFromErrno(errno);

    bool lines = SetLines(Fd, TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE);
    const Toggle before = RtsToggle;
    RtsToggle = Toggle::Off;
    RtsRaised = false;
    if (dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
      serial_rs485 rs485{};
      rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
      RtsToggle = ioctl(Fd, TIOCSRS485, &rs485) == 0 ? Toggle::Kernel : Toggle::Manual;
      // Without the kernel's help RTS rests low and rises around each write.
      if (RtsToggle == Toggle::Manual) lines = SetLines(Fd, TIOCM_RTS, false) && lines;
    } else {
      if (before == Toggle::Kernel) {
        serial_rs485 off{};
        ioctl(Fd, TIOCSRS485, &off);
      }
      lines = SetLines(Fd, TIOCM_RTS, dcb.fRtsControl != RTS_CONTROL_DISABLE) && lines;
    }
    return lines ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }

  DWORD Escape(DWORD function) override {
    bool ok = false;
    switch (function) {
      case SETRTS:
      case CLRRTS:
        ok = SetLines(Fd, TIOCM_RTS, function == SETRTS);
        break;
      case SETDTR:
      case CLRDTR:
        ok = SetLines(Fd, TIOCM_DTR, function == SETDTR);
        break;
      case SETBREAK:
        ok = ioctl(Fd, TIOCSBRK) == 0;
        break;
      case CLRBREAK:
        ok = ioctl(Fd, TIOCCBRK) == 0;
        break;
      case SETXOFF:
        ok = ioctl(Fd, TCXONC, TCOOFF) == 0;
        break;
      case SETXON:
        ok = ioctl(Fd, TCXONC, TCOON) == 0;
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
    return ok ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }

  bool FlushOutput() override { return ioctl(Fd, TCFLSH, TCOFLUSH) == 0; }
  bool FlushInput() override { return ioctl(Fd, TCFLSH, TCIFLUSH) == 0; }
  bool InputWaiting(int& count) const override { return ioctl(Fd, FIONREAD, &count) == 0; }

  DWORD TakeLineErrors() override {
    serial_icounter_struct now{};
    if (!HaveCounters || ioctl(Fd, TIOCGICOUNT, &now) != 0) return 0;
    DWORD errors = 0;
    if (now.overrun != Counters.overrun) errors |= CE_OVERRUN;
    if (now.buf_overrun != Counters.buf_overrun) errors |= CE_RXOVER;
    if (now.parity != Counters.parity) errors |= CE_RXPARITY;
    if (now.frame != Counters.frame) errors |= CE_FRAME;
    if (now.brk != Counters.brk) errors |= CE_BREAK;
    Counters = now;
    return errors;
  }

  bool Gone() const override {
    termios2 t{};
    return ioctl(Fd, TCGETS2, &t) != 0 && ErrorFromErrno(errno) == ERROR_GEN_FAILURE;
  }

  // A pseudo-terminal named by its own node never comes back: the next one
  // to take its number is another line.
  bool MayReturn() const override { return Path.rfind("/dev/pts/", 0) != 0; }

  bool BeginReturn() override {
    if (!Seen) {
      // The node the device was: the path naming it again is no return.
      struct stat node {};
      if (fstat(Fd, &node) == 0) Seen = NodeId(node);
    }
    return !MayReturn() || ArmWatch();
  }

  // A device that hung up keeps reporting it, so its place goes to the
  // watch on its folder.
  pollfd ReturnPoll() const override {
    return {MayReturn() && WatchDir >= 0 ? WatchFd : -1, POLLIN, 0};
  }

  bool Returned(short revents, Clock::time_point) override {
    if (!MayReturn()) return false;
    if (revents & POLLIN) ReadWatch();
    // What changed before the watch was set is seen too.
    return CheckReturn();
  }

 private:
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

  // Whether the path may lead to the device again.
  bool CheckReturn() {
    struct stat now {};
    if (stat(Path.c_str(), &now) != 0) return false;
    const NodeId node(now);
    if (Seen && node == *Seen) return false;
    Seen = node;
    return true;
  }

  const int Fd;
  const bool ExclusiveSet;  // this handle put the device in exclusive mode
  const std::string Path;
  Toggle RtsToggle = Toggle::Off;
  bool RtsRaised = false;
  bool HaveCounters = false;
  serial_icounter_struct Counters{};

  // Watching for the device to come back once it hung up: the node the path
  // named when last looked at, and an inotify watch on the path's folder (or
  // the nearest folder above it that exists, when a whole folder went with
  // the device).
  std::optional<NodeId> Seen;
  int WatchFd = -1;
  int WatchDir = -1;
  std::filesystem::path Watched;
};

// Whether a character device is a terminal line. The kernel files each
// device under its class, /sys/dev/char/MAJ:MIN/subsystem linking to it,
// and every serial driver's lines are in "tty"; a watchdog, whose mere
// opening arms it, or the kernel log is not. Pseudo-terminal slaves have
// no node there and are known by their major. When /sys is not mounted or
// the link cannot be read, any character device passes, as it did before
// this could be told: the terminal ioctl after the opening still refuses
// one that is no line.
bool IsTerminal(dev_t device) {
  if (IsPtySlave(device)) return true;
  const std::string link = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                           std::to_string(minor(device)) + "/subsystem";
  char target[4096];
  const ssize_t size = readlink(link.c_str(), target, sizeof target);
  if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) return true;
  return std::filesystem::path(std::string(target, static_cast<std::size_t>(size))).filename() ==
         "tty";
}

}  // namespace

bool KnownSpeed(DWORD baud) { return FindSpeed(baud) != nullptr; }

std::unique_ptr<Line> OpenTtyLine(PortOpening& opening) {
  const auto unopened = [&](int error) -> std::unique_ptr<Line> {
    NoteRefusal(opening, error);
    Fail(ErrorFromErrno(error));
    return nullptr;
  };
  // Opening a file read-write is not harmless (a FIFO's writer wakes, a
  // watched file reports it, a watchdog device arms), so a path that is no
  // terminal line is refused before it is opened.
  struct stat node {};
  if (stat(opening.Device.c_str(), &node) != 0) return unopened(errno);
  if (!S_ISCHR(node.st_mode) || !IsTerminal(node.st_rdev)) return unopened(ENOTTY);
  const int fd = open(opening.Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unopened(errno);
  bool exclusive = false;  // set here, so this opening may clear it again
  const auto giveBack = [&]() -> std::unique_ptr<Line> {
    if (exclusive) ioctl(fd, TIOCNXCL);
    close(fd);
    return nullptr;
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
  // mode outlives the program that set it: on a serial device for good, on
  // a pseudo-terminal while its master stays open. So when the far end
  // alone holds the device the mode is a leftover (or the far end's own)
  // and the line is the tool's to take, but not to clear: it cannot tell
  // whose it is. When nobody holds the device at all (a privileged opener
  // sees every process) the mode guards nothing: it was left by a program
  // that ended, and the tool takes it over, to clear it on closing.
  int locked = 0;
  const bool inherited = ioctl(fd, TIOCGEXCL, &locked) == 0 && locked;
  bool leftover = false;
  if (inherited) {
    std::vector<Holder> holders = DeviceHolders(info.st_rdev);
    leftover = holders.empty() && !HeldHere(info.st_rdev, fd);
    if (!leftover && !OnlyFarEnd(holders)) return busy(std::move(holders), true);
  }
  // TIOCEXCL keeps out later openers, but not a privileged one; the lock
  // keeps out every program that takes it, root included.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return refuse(errno);
    return busy(DeviceHolders(info.st_rdev), false);
  }
  if (!inherited || leftover) exclusive = ioctl(fd, TIOCEXCL) == 0;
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
  return std::make_unique<TtyLine>(fd, exclusive, opening.Device);
}

}  // namespace win32posix
