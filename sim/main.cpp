// quorix-sim: a simulated Quorix on a pseudo-terminal (--link), a real
// serial port (--device), or a TCP port as a serial device server has one
// (--tcp raw, --rfc2217 telnet COM-PORT), for running and testing the tool
// without an instrument. One line on standard error per request and reply
// (with its bytes unless --summary); one line on standard output once the
// line is ready.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

#include <memory>

#include "ComPortServer.h"
#include "LineFrame.h"
#include "Simulator.h"

namespace {

using quorix::sim::Faults;
using quorix::sim::LineFrame;
using quorix::sim::LineTiming;
using quorix::sim::Outgoing;
using quorix::sim::Simulator;

const char kUsage[] =
    "usage: quorix-sim (--link PATH | --device PATH | --tcp PORT | --rfc2217 PORT) [options]\n"
    "  --link PATH        open a pseudo-terminal and make PATH a symbolic link to it\n"
    "  --device PATH      use a serial device (raw, at --baud and --frame)\n"
    "  --tcp PORT         serve one client at a time on a TCP port, every byte a line byte,\n"
    "                     as the raw mode of a serial device server\n"
    "  --rfc2217 PORT     the same with the telnet COM-PORT option (RFC 2217): the line\n"
    "                     settings the client sends are kept, answered and logged\n"
    "  --bind ADDR        the address --tcp and --rfc2217 listen on (default 127.0.0.1)\n"
    "  --baud N           line speed (default 2400, as the tool)\n"
    "  --frame FRAME      data bits, parity and stop bits, as 8E1 (default 8N1); on a\n"
    "                     pseudo-terminal a far end at another speed or frame is not\n"
    "                     heard (logged as a speed mismatch), as a UART would not\n"
    "  --strict-timing    cut frames by line silence as a Modbus RTU slave does: a frame\n"
    "                     ends after 3.5 characters of silence and one with a silence of\n"
    "                     more than 1.5 characters inside it is discarded (above 19200\n"
    "                     baud: 1750 and 750 microseconds); by default frames are cut by\n"
    "                     their structure and may pause up to 250 ms inside\n"
    "  --state-file PATH  after each change write parameters, texts and table as code=value\n"
    "  --tot1 N           start the partial totaliser at N\n"
    "  --silent           never answer\n"
    "  --delay MS         wait MS before answering\n"
    "  --split MS         send each reply in two halves MS apart\n"
    "  --bad-crc          corrupt the CRC of Modbus replies\n"
    "  --summary          log each frame by what it means and its length, without its bytes\n"
    "  --version          print the version and exit\n"
    "\n"
    "Modbus RTU: the station is parameter 22 (1..247, default 1). Function 3 reads\n"
    "registers 96..103; any other function gets exception 1 (illegal function), an\n"
    "unknown register exception 2, a count of 0 or over 125 exception 3. Station 0 is\n"
    "broadcast: never answered, and nothing it asks for is done (the instrument has no\n"
    "Modbus writes). Stations 248..255 are reserved: their frames are skipped, and\n"
    "parameter 22 set to 0 or 248..255 leaves the instrument off Modbus. Frames for\n"
    "other stations, requests or replies, are skipped whole.\n";

const char kVersion[] = "quorix-sim " QUORIX_SIM_VERSION "\n";

struct Options {
  std::string link;
  std::string device;
  int tcpPort = 0;
  bool rfc2217 = false;
  std::string bind = "127.0.0.1";
  int baud = 2400;
  std::string frame = "8N1";
  bool strictTiming = false;
  bool summary = false;
  std::string stateFile;
  double tot1 = 0;
  Faults faults;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "quorix-sim: %s\n", message.c_str());
  std::exit(1);
}

[[noreturn]] void FailErrno(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

int NonNegative(const char* text, const char* option) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 100000000) {
    Fail(std::string("bad value for ") + option + ": " + text);
  }
  return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) Fail("missing value for " + arg);
      return argv[++i];
    };
    if (arg == "--link") {
      o.link = value();
    } else if (arg == "--device") {
      o.device = value();
    } else if (arg == "--tcp" || arg == "--rfc2217") {
      if (o.tcpPort != 0) Fail("give one of --tcp and --rfc2217, once");
      o.tcpPort = NonNegative(value(), arg.c_str());
      if (o.tcpPort == 0 || o.tcpPort > 65535) Fail("bad value for " + arg + ": a port 1..65535");
      o.rfc2217 = arg == "--rfc2217";
    } else if (arg == "--bind") {
      o.bind = value();
    } else if (arg == "--baud") {
      o.baud = NonNegative(value(), "--baud");
    } else if (arg == "--frame") {
      o.frame = value();
    } else if (arg == "--strict-timing") {
      o.strictTiming = true;
    } else if (arg == "--state-file") {
      o.stateFile = value();
    } else if (arg == "--tot1") {
      o.tot1 = NonNegative(value(), "--tot1");
    } else if (arg == "--silent") {
      o.faults.silent = true;
    } else if (arg == "--delay") {
      o.faults.delayMs = NonNegative(value(), "--delay");
    } else if (arg == "--split") {
      o.faults.splitMs = NonNegative(value(), "--split");
    } else if (arg == "--bad-crc") {
      o.faults.badCrc = true;
    } else if (arg == "--summary") {
      o.summary = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::fputs(kVersion, stdout);
      std::exit(0);
    } else {
      std::fputs(kUsage, stderr);
      Fail("unknown option " + arg);
    }
  }
  if (!o.link.empty() + !o.device.empty() + (o.tcpPort != 0) != 1) {
    std::fputs(kUsage, stderr);
    Fail("give exactly one of --link, --device, --tcp and --rfc2217");
  }
  if (!quorix::sim::ParseFrame(o.frame, o.baud)) Fail("bad value for --frame: " + o.frame);
  return o;
}

speed_t Speed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      Fail("unsupported speed " + std::to_string(baud));
  }
}

// Raw bytes at the instrument's speed and frame, no flow control.
void MakeRaw(int fd, const LineFrame& frame) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) FailErrno("tcgetattr");
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR | CSTOPB | CSIZE | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[frame.dataBits - 5] | CLOCAL | CREAD;
  if (frame.stopBits == 2) t.c_cflag |= CSTOPB;
  if (frame.parity != 'N') t.c_cflag |= PARENB;
  if (frame.parity == 'O' || frame.parity == 'M') t.c_cflag |= PARODD;
  if (frame.parity == 'M' || frame.parity == 'S') t.c_cflag |= CMSPAR;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const speed_t speed = Speed(frame.baud);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd, TCSANOW, &t) != 0) FailErrno("tcsetattr");
}

struct Line {
  int fd = -1;
  int heldSlave = -1;
  std::string slavePath;
};

Line OpenPseudoTerminal(const std::string& link, const LineFrame& frame) {
  Line line;
  line.fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (line.fd < 0) FailErrno("posix_openpt");
  if (grantpt(line.fd) != 0 || unlockpt(line.fd) != 0) FailErrno("grantpt/unlockpt");
  const char* name = ptsname(line.fd);
  if (name == nullptr) FailErrno("ptsname");
  line.slavePath = name;
  // Holding the slave open keeps the master from reporting a hang-up while
  // the tool has the port closed, and keeps the line settings between opens.
  line.heldSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.heldSlave < 0) FailErrno("open " + line.slavePath);
  MakeRaw(line.heldSlave, frame);

  // A symbolic link left behind by an earlier run is replaced; anything else
  // at that path is somebody's file and is left alone.
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    Fail("refusing to replace " + link + ": not a symbolic link");
  }
  const std::string temporary = link + ".tmp" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(name, temporary.c_str()) != 0) FailErrno("symlink " + temporary);
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    FailErrno("rename to " + link);
  }
  return line;
}

Line OpenDevice(const std::string& device, const LineFrame& frame) {
  Line line;
  line.fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.fd < 0) FailErrno("open " + device);
  MakeRaw(line.fd, frame);
  return line;
}

// A listening socket on the address and port asked for, IPv4 or IPv6.
int Listen(const std::string& address, int port) {
  sockaddr_storage where{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v6;
  } else {
    Fail("--bind wants a numeric address: " + address);
  }
  const int fd = socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) FailErrno("socket");
  // A server stopped and started again takes its port back at once.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) {
    FailErrno("bind " + address + " port " + std::to_string(port));
  }
  if (listen(fd, 4) != 0) FailErrno("listen");
  return fd;
}

// Only the link this run made is removed: another run may have taken the
// name over since.
void RemoveLink(const std::string& link, const std::string& target) {
  char buffer[4096];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

void WriteStateFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "quorix-sim: cannot write %s\n", temporary.c_str());
      return;
    }
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "quorix-sim: cannot rename %s: %s\n", temporary.c_str(),
                 std::strerror(errno));
  }
}

// Written before the answer that follows the change goes out.
void SaveStateIfChanged(Simulator& sim, const std::string& path) {
  if (sim.TakeStateChanged() && !path.empty()) WriteStateFile(path, sim.instrument().StateText());
}

std::int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// SIGINT and SIGTERM stay blocked and are read from a descriptor that the
// loop waits on beside the line. A handler is not certain to run while the
// loop sleeps: a sanitizer runtime defers it to the next call it intercepts,
// which may never come. A blocked signal stays pending and makes the
// descriptor readable at once, whenever it arrives, even before the loop.
int BlockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) FailErrno("sigprocmask");
  const int fd = signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) FailErrno("signalfd");
  signal(SIGPIPE, SIG_IGN);
  return fd;
}

timespec AsTimespec(std::int64_t us) {
  constexpr std::int64_t kUsPerSecond = 1000000;
  return {static_cast<time_t>(us / kUsPerSecond), static_cast<long>(us % kUsPerSecond * 1000)};
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const int stopSignals = BlockStopSignals();
  const LineFrame frame = *quorix::sim::ParseFrame(options.frame, options.baud);
  const bool network = options.tcpPort != 0;
  Line line;
  int listener = -1;
  // A pseudo-terminal carries bytes whatever either side sets, so the
  // instrument hears the far end only when the far end's side of it is set
  // as the instrument is; a real port's UART does that by itself.
  quorix::sim::Kept kept;
  if (network) {
    listener = Listen(options.bind, options.tcpPort);
  } else {
    line = options.link.empty() ? OpenDevice(options.device, frame)
                                : OpenPseudoTerminal(options.link, frame);
    if (line.heldSlave >= 0) kept = quorix::sim::WhatIsKept(line.heldSlave);
    if (!kept.parityEnable && frame.parity == 'E') {
      std::fprintf(stderr,
                   "quorix-sim: this pseudo-terminal drops the parity-enable flag: a far end at "
                   "no parity is heard as at even parity\n");
    }
    if (!kept.dataBits && frame.dataBits != 8) {
      std::fprintf(stderr,
                   "quorix-sim: this pseudo-terminal forces 8 data bits: a far end at any data "
                   "bits is heard\n");
    }
    if (fcntl(line.fd, F_SETFL, fcntl(line.fd, F_GETFL) | O_NONBLOCK) != 0) FailErrno("fcntl");
  }
  const auto log = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
  // The telnet side of the client connected now, for --rfc2217.
  std::unique_ptr<quorix::sim::ComPortServer> comPort;

  Simulator sim(
      options.faults, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); },
      NowUs(), LineTiming{options.strictTiming, options.baud});
  sim.LogBytes(!options.summary);
  sim.instrument().SetPartial(options.tot1);
  if (!options.stateFile.empty()) WriteStateFile(options.stateFile, sim.instrument().StateText());

  if (network) {
    std::printf("quorix-sim: ready on %s://%s:%d\n", options.rfc2217 ? "rfc2217" : "tcp",
                options.bind.c_str(), options.tcpPort);
  } else if (options.link.empty()) {
    std::printf("quorix-sim: ready on %s\n", options.device.c_str());
  } else {
    std::printf("quorix-sim: ready on %s linked as %s\n", line.slavePath.c_str(),
                options.link.c_str());
  }
  std::fflush(stdout);

  std::deque<Outgoing> scheduled;
  std::string output;
  int status = 0;
  for (;;) {
    const std::int64_t now = NowUs();
    for (Outgoing& o : sim.Tick(now)) scheduled.push_back(std::move(o));
    SaveStateIfChanged(sim, options.stateFile);
    while (!scheduled.empty() && scheduled.front().dueUs <= now) {
      const std::string& bytes = scheduled.front().bytes;
      output += comPort ? quorix::sim::ComPortServer::Send(bytes) : bytes;
      scheduled.pop_front();
    }
    // Sleep until a byte or a stop signal comes, a reply falls due, or the
    // line has been silent long enough to settle the bytes held; with none
    // of these pending, wait for bytes or the signal alone. The time-out is
    // in microseconds, which the strict timing's silences need.
    std::int64_t wake = -1;
    if (!scheduled.empty()) wake = scheduled.front().dueUs;
    if (const auto deadline = sim.NextDeadline(); deadline && (wake < 0 || *deadline < wake)) {
      wake = *deadline;
    }
    const timespec left = AsTimespec(std::max<std::int64_t>(0, wake - now));

    pollfd fds[2] = {{stopSignals, POLLIN, 0},
                     {line.fd, static_cast<short>(POLLIN | (output.empty() ? 0 : POLLOUT)), 0}};
    // With no client the simulator waits for one.
    if (network && line.fd < 0) fds[1] = {listener, POLLIN, 0};
    if (ppoll(fds, 2, wake < 0 ? nullptr : &left, nullptr) < 0) {
      if (errno == EINTR) continue;
      FailErrno("poll");
    }
    if (fds[0].revents & POLLIN) break;
    if (network && line.fd < 0) {
      if (fds[1].revents & POLLIN) {
        line.fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (line.fd >= 0) {
          const int on = 1;
          setsockopt(line.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          log("-- a client connected");
          if (options.rfc2217) {
            comPort = std::make_unique<quorix::sim::ComPortServer>(options.baud, log);
            output = comPort->Start();
          }
        }
      }
      continue;
    }
    // A client that leaves is the end of its connection, not of the
    // simulator: the next one is served.
    const auto clientLeft = [&] {
      log("-- the client left");
      close(line.fd);
      line.fd = -1;
      output.clear();
      scheduled.clear();
      comPort.reset();
    };
    if (fds[1].revents & POLLIN) {
      char buffer[4096];
      const ssize_t n = read(line.fd, buffer, sizeof buffer);
      std::string data(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n > 0 && comPort) {
        data.clear();
        comPort->Receive(std::string_view(buffer, static_cast<std::size_t>(n)), data, output);
      }
      const std::optional<LineFrame> far =
          line.heldSlave >= 0 ? quorix::sim::ReadLineFrame(line.heldSlave) : std::nullopt;
      if (n > 0 && far && !quorix::sim::Hears(frame, *far, kept)) {
        // A UART at another speed or frame reads framing errors and garbage
        // and answers nothing.
        std::fprintf(stderr, "-- %s | dropped: speed mismatch (line at %s, instrument at %s)\n",
                     quorix::sim::HexBytes(data).c_str(), quorix::sim::FrameText(*far).c_str(),
                     quorix::sim::FrameText(frame).c_str());
      } else if (n > 0) {
        for (Outgoing& o : sim.Receive(data, NowUs())) scheduled.push_back(std::move(o));
        SaveStateIfChanged(sim, options.stateFile);
      } else if (network && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
        clientLeft();
        continue;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        std::fprintf(stderr, "quorix-sim: the line was closed\n");
        status = 1;
        break;
      }
    } else if (network && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      clientLeft();
      continue;
    } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      std::fprintf(stderr, "quorix-sim: the line was closed\n");
      status = 1;
      break;
    }
    if ((fds[1].revents & POLLOUT) && !output.empty()) {
      const ssize_t n = write(line.fd, output.data(), output.size());
      if (n > 0) output.erase(0, static_cast<std::size_t>(n));
    }
  }

  if (!options.link.empty()) RemoveLink(options.link, line.slavePath);
  close(line.fd);
  if (line.heldSlave >= 0) close(line.heldSlave);
  std::fprintf(stderr, "quorix-sim: stopped\n");
  return status;
}
