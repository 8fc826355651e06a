// A serial port on a device server across the network: a TCP connection in
// the server's raw mode, where every byte is a line byte, or a telnet
// connection with the COM-PORT option (RFC 2217), where the settings the
// tool applies travel as subcommands and data bytes 0xFF are doubled.
//
// A connection that drops is a line that hung up. Its return is watched by
// connecting again after a pause that doubles from 1 s up to 30 s, never in
// a busy loop; the connection that succeeds is handed to the next opening of
// the same address, so a server that takes one client at a time is not
// asked twice.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Line.h"
#include "RazaoSistema.h"
#include "Rfc2217.h"
#include "Win32Posix.h"

namespace win32posix {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 3s;
constexpr auto kFirstPause = 1s;
constexpr auto kLongestPause = 30s;
// What the line takes in ahead of the socket before a writer has to wait.
constexpr std::size_t kHeld = 64 * 1024;

// Connections made while watching for a lost line's return, waiting for
// the opening that takes them over, by address text.
struct Parked {
  std::mutex Mutex;
  std::map<std::string, int> Sockets;
};

Parked& ParkedSockets() {
  static auto* parked = new Parked;
  return *parked;
}

void Park(const std::string& address, int fd) {
  Parked& parked = ParkedSockets();
  std::lock_guard lock(parked.Mutex);
  auto [at, added] = parked.Sockets.try_emplace(address, fd);
  if (!added) {
    close(at->second);
    at->second = fd;
  }
}

// The parked connection to `address` (-1 when none); with `only`, just
// that one.
int Unpark(const std::string& address, int only = -1) {
  Parked& parked = ParkedSockets();
  std::lock_guard lock(parked.Mutex);
  const auto at = parked.Sockets.find(address);
  if (at == parked.Sockets.end() || (only >= 0 && at->second != only)) return -1;
  const int fd = at->second;
  parked.Sockets.erase(at);
  return fd;
}

struct Address {
  sockaddr_storage Storage{};
  socklen_t Length = 0;
};

// Starts a connection without waiting: the socket, with `error` 0 when it
// connected at once or EINPROGRESS while it is on its way; -1 when no
// socket could be made.
int StartConnect(const Address& address, int& error) {
  const int fd = socket(address.Storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  error = connect(fd, reinterpret_cast<const sockaddr*>(&address.Storage), address.Length) == 0
              ? 0
              : errno;
  return fd;
}

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// Short frames go out at once; a server that vanishes without closing (its
// cable pulled) is found by keep-alive probes within half a minute.
void TuneSocket(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  const int idle = 10, interval = 5, count = 3;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

rfc2217::PortSettings SettingsOf(const DCB& dcb) {
  rfc2217::PortSettings s;
  s.Baud = dcb.BaudRate;
  s.DataSize = dcb.ByteSize;
  // The DCB's parity and the option's values are in the same order, one
  // apart: none, odd, even, mark, space.
  s.FrameParity = static_cast<rfc2217::Parity>(dcb.Parity + 1);
  s.StopBits = dcb.StopBits == ONESTOPBIT     ? rfc2217::StopSize::One
               : dcb.StopBits == ONE5STOPBITS ? rfc2217::StopSize::OneAndHalf
                                              : rfc2217::StopSize::Two;
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) {
    s.FlowControl = rfc2217::Flow::Hardware;
  } else if (dcb.fOutX || dcb.fInX) {
    s.FlowControl = rfc2217::Flow::XonXoff;
  }
  s.Dtr = dcb.fDtrControl != DTR_CONTROL_DISABLE;
  // RTS raised around each write cannot be timed across a network: an RS-485
  // server turns its driver on by itself, and RTS rests low as on a port
  // that toggles it.
  s.Rts = dcb.fRtsControl == RTS_CONTROL_ENABLE;
  return s;
}

class NetworkLine final : public Line {
 public:
  NetworkLine(int fd, std::string address, std::vector<Address> addresses, bool telnet)
      : Fd(fd),
        AddressText(std::move(address)),
        Addresses(std::move(addresses)),
        Telnet(telnet),
        Session(rfc2217::Session::Role::Client) {}

  ~NetworkLine() override {
    if (Fd >= 0) close(Fd);
    if (Probe >= 0) close(Probe);
    // A connection made for this line's return that no opening took.
    if (ParkedFd >= 0) {
      const int fd = Unpark(AddressText, ParkedFd);
      if (fd >= 0) close(fd);
    }
  }

  // The telnet negotiation, before the line is handed out: the option must
  // be agreed before any setting can be sent.
  OpenProblem Negotiate(Clock::time_point deadline, std::string& detail) {
    Out = Session.Start();
    while (!Session.ComPortAgreed()) {
      if (Session.ComPortRefused()) return OpenProblem::ComPortRefused;
      if (!Flush()) {
        detail = vcl::RazaoDoSistema(errno);
        return OpenProblem::Other;
      }
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return OpenProblem::NoNegotiation;
      pollfd fd = PollFor(true, false);
      while (poll(&fd, 1, static_cast<int>(left)) < 0 && errno == EINTR) {
      }
      if (fd.revents == 0) continue;
      if (!Receive()) {
        detail = "o servidor fechou a conexão";
        return OpenProblem::Other;
      }
    }
    return Flush() ? OpenProblem::None : OpenProblem::Other;
  }

  pollfd PollFor(bool input, bool output) const override {
    pollfd fd{Fd, 0, 0};
    if (input) fd.events |= POLLIN;
    if (output || !Out.empty()) fd.events |= POLLOUT;
    return fd;
  }

  bool Serve(short revents) override {
    if ((revents & POLLOUT) && !Flush()) return false;
    return !(revents & (POLLHUP | POLLERR | POLLNVAL));
  }

  long Read(BYTE* into, std::size_t max) override {
    while (In.empty()) {
      if (Dead) return -1;
      if (!Receive()) {
        if (In.empty()) return -1;
        break;
      }
      if (In.empty() && !MoreWaiting) return 0;
    }
    const std::size_t n = std::min(max, In.size());
    std::memcpy(into, In.data(), n);
    In.erase(0, n);
    return static_cast<long>(n);
  }

  long Write(const BYTE* from, std::size_t count) override {
    if (!Flush()) return -1;
    if (Out.size() >= kHeld) return 0;
    const std::string_view data(reinterpret_cast<const char*>(from), count);
    Out += Telnet ? rfc2217::Escape(data) : std::string(data);
    if (!Flush()) return -1;
    return static_cast<long>(count);
  }

  bool Holding() const override { return !Out.empty(); }
  DWORD OutputQueued() const override { return static_cast<DWORD>(Out.size()); }

  DWORD Speed() const override {
    if (Dead) {
      errno = EIO;
      return 0;
    }
    return Baud;
  }

  DWORD Apply(const DCB& dcb) override {
    if (Dead) return ERROR_GEN_FAILURE;
    Baud = dcb.BaudRate;
    if (Telnet) Out += rfc2217::SettingsCommands(SettingsOf(dcb));
    return Flush() ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }

  DWORD Escape(DWORD function) override {
    std::uint8_t control = 0;
    std::uint8_t command = rfc2217::kSetControl;
    switch (function) {
      case SETRTS:
        control = rfc2217::kRtsOn;
        break;
      case CLRRTS:
        control = rfc2217::kRtsOff;
        break;
      case SETDTR:
        control = rfc2217::kDtrOn;
        break;
      case CLRDTR:
        control = rfc2217::kDtrOff;
        break;
      case SETBREAK:
        control = rfc2217::kBreakOn;
        break;
      case CLRBREAK:
        control = rfc2217::kBreakOff;
        break;
      case SETXOFF:
        command = rfc2217::kFlowControlSuspend;
        break;
      case SETXON:
        command = rfc2217::kFlowControlResume;
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
    // The raw mode has no lines to drive, as a pseudo-terminal has none.
    if (!Telnet) return ERROR_SUCCESS;
    Out += command == rfc2217::kSetControl ? rfc2217::SetControl(control)
                                           : rfc2217::Subcommand(command, {});
    return Flush() ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }

  // What was handed to the socket is on its way; only what the line holds
  // could be dropped, and among it are answers the server waits for.
  bool FlushOutput() override { return true; }

  bool FlushInput() override {
    In.clear();
    while (!Dead && Receive() && MoreWaiting) {
    }
    In.clear();
    return true;
  }

  bool InputWaiting(int& count) const override {
    int waiting = 0;
    if (!Dead && ioctl(Fd, FIONREAD, &waiting) != 0) return false;
    count = static_cast<int>(In.size()) + waiting;
    return true;
  }

  bool Gone() const override {
    if (Dead) return true;
    char byte = 0;
    return recv(Fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

  bool BeginReturn() override {
    if (Fd >= 0) {
      close(Fd);
      Fd = -1;
    }
    Dead = true;
    // A return that failed at the opening (a server that took the connection
    // but not the negotiation) counts as a failed attempt too.
    NextTry = Clock::now() + ReconnectPause(Begun ? ++Failures : Failures);
    Begun = true;
    return true;
  }

  pollfd ReturnPoll() const override { return {Probe, POLLOUT, 0}; }

  std::optional<Clock::time_point> ReturnDeadline() const override {
    return Probe >= 0 ? ProbeDeadline : NextTry;
  }

  bool Returned(short revents, Clock::time_point now) override {
    if (Probe >= 0) {
      const bool answered = (revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
      if (answered && SocketError(Probe) == 0) return Connected();
      if (answered || now >= ProbeDeadline) Retry(now);
      return false;
    }
    if (now < NextTry || Addresses.empty()) return false;
    int error = 0;
    const Address& address = Addresses[Attempt++ % Addresses.size()];
    Probe = StartConnect(address, error);
    if (Probe >= 0 && error == 0) return Connected();
    if (Probe >= 0 && error == EINPROGRESS) {
      ProbeDeadline = now + kConnectTimeout;
      return false;
    }
    Retry(now);
    return false;
  }

 private:
  // Takes what the socket has; false when the connection ended or failed.
  // MoreWaiting tells whether a full buffer came, so there may be more.
  bool Receive() {
    char buffer[4096];
    MoreWaiting = false;
    for (;;) {
      const ssize_t n = recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        if (Telnet) {
          Session.Receive(bytes, In, Out);
          Session.TakeSubcommands();
        } else {
          In.append(bytes);
        }
        MoreWaiting = static_cast<std::size_t>(n) == sizeof buffer;
        return Flush();
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      Dead = true;
      return false;
    }
  }

  // Sends what the line holds, as far as the socket takes it.
  bool Flush() {
    while (!Out.empty() && !Dead) {
      const ssize_t n = send(Fd, Out.data(), Out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        Out.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;
      } else {
        Dead = true;
        return false;
      }
    }
    return !Dead;
  }

  bool Connected() {
    TuneSocket(Probe);
    ParkedFd = Probe;
    Park(AddressText, Probe);
    Probe = -1;
    return true;
  }

  void Retry(Clock::time_point now) {
    if (Probe >= 0) close(Probe);
    Probe = -1;
    NextTry = now + ReconnectPause(++Failures);
  }

  int Fd;
  const std::string AddressText;
  const std::vector<Address> Addresses;
  const bool Telnet;
  rfc2217::Session Session;
  std::string Out;  // bytes for the socket: data as sent, answers and subcommands
  std::string In;   // data received, not read yet
  bool MoreWaiting = false;
  bool Dead = false;
  DWORD Baud = 9600;

  // The return: the attempts that failed, when the next is due, the attempt
  // on its way, and the connection it made, until an opening takes it.
  bool Begun = false;
  unsigned Failures = 0;
  Clock::time_point NextTry;
  int Probe = -1;
  Clock::time_point ProbeDeadline;
  std::size_t Attempt = 0;
  int ParkedFd = -1;
};

OpenProblem ProblemOf(int error) {
  switch (error) {
    case ECONNREFUSED:
      return OpenProblem::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
      return OpenProblem::Unreachable;
    case ETIMEDOUT:
      return OpenProblem::ConnectTimedOut;
    default:
      return OpenProblem::Other;
  }
}

// Connects to the first address that answers within the time left; the
// socket, or -1 with `error` the last address's reason.
int ConnectFirst(const std::vector<Address>& addresses, Clock::time_point deadline, int& error) {
  error = ETIMEDOUT;
  for (const Address& address : addresses) {
    const int fd = StartConnect(address, error);
    if (fd < 0) continue;
    if (error == 0) return fd;
    if (error == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      int ready = 0;
      do {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ready = left > 0 ? poll(&wait, 1, static_cast<int>(left)) : 0;
      } while (ready < 0 && errno == EINTR);
      error = ready > 0 ? SocketError(fd) : ETIMEDOUT;
      if (error == 0) return fd;
    }
    close(fd);
    if (Clock::now() >= deadline) break;
  }
  return -1;
}

}  // namespace

Clock::duration ReconnectPause(unsigned failures) {
  const Clock::duration longest = kLongestPause;
  Clock::duration pause = kFirstPause;
  for (unsigned i = 0; i < failures && pause < longest; ++i) pause *= 2;
  return std::min(pause, longest);
}

std::unique_ptr<Line> OpenNetworkLine(PortOpening& opening) {
  const NetworkPort& port = *opening.Network;
  const auto fail = [&](OpenProblem problem, DWORD error) -> std::unique_ptr<Line> {
    opening.Problem = problem;
    Fail(error);
    return nullptr;
  };
  const Clock::time_point deadline = Clock::now() + kConnectTimeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port.Port);
  const int resolved = getaddrinfo(port.Host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    if (resolved == EAI_SYSTEM) opening.Detail = vcl::RazaoDoSistema(errno);
    return fail(resolved == EAI_SYSTEM ? OpenProblem::Other : OpenProblem::UnknownHost,
                ERROR_FILE_NOT_FOUND);
  }
  std::vector<Address> addresses;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    Address address;
    std::memcpy(&address.Storage, a->ai_addr, a->ai_addrlen);
    address.Length = a->ai_addrlen;
    addresses.push_back(address);
  }
  freeaddrinfo(found);

  int fd = Unpark(opening.Device);
  if (fd < 0) {
    int error = 0;
    fd = ConnectFirst(addresses, deadline, error);
    if (fd < 0) {
      const OpenProblem problem = ProblemOf(error);
      if (problem == OpenProblem::ConnectTimedOut) {
        opening.Detail = "3 s";
        return fail(problem, ERROR_SEM_TIMEOUT);
      }
      if (problem == OpenProblem::Other) opening.Detail = vcl::RazaoDoSistema(error);
      return fail(problem, ERROR_FILE_NOT_FOUND);
    }
    TuneSocket(fd);
  }
  const bool telnet = port.Kind == NetworkKind::Rfc2217;
  auto line = std::make_unique<NetworkLine>(fd, opening.Device, std::move(addresses), telnet);
  if (telnet) {
    const OpenProblem problem = line->Negotiate(deadline, opening.Detail);
    if (problem != OpenProblem::None) {
      return fail(problem,
                  problem == OpenProblem::NoNegotiation ? ERROR_SEM_TIMEOUT : ERROR_GEN_FAILURE);
    }
  }
  return line;
}

}  // namespace win32posix
