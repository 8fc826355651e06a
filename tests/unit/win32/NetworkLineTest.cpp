// A COM name mapped to a serial port on the network: the test plays the
// device server on a loopback socket with plain POSIX calls (and the
// codec, for the telnet side), the port is opened through Portas.Cnf.
#include <windows.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "CommReturn.h"
#include "Line.h"
#include "PortOpening.h"
#include "Rfc2217.h"

namespace {

using namespace std::chrono_literals;
constexpr DWORD Deadline = 5000;  // ms; only ever reached when something is broken

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out += static_cast<char>(b);
  return out;
}

// A device server's listening socket on a free loopback port.
struct Server {
  int listener = -1;
  int client = -1;
  std::uint16_t port = 0;

  Server() { Listen(0); }
  ~Server() {
    if (client >= 0) close(client);
    if (listener >= 0) close(listener);
  }

  void Listen(std::uint16_t at) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(at);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }

  void StopListening() {
    close(listener);
    listener = -1;
  }

  bool Pending(int waitMs) const {
    pollfd fd{listener, POLLIN, 0};
    return poll(&fd, 1, waitMs) == 1;
  }

  void Accept() {
    ASSERT_TRUE(Pending(Deadline));
    client = accept(listener, nullptr, nullptr);
    ASSERT_GE(client, 0);
  }

  void Drop() {
    close(client);
    client = -1;
  }

  void Send(const std::string& bytes) const {
    ASSERT_EQ(send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `done` holds for what came, or the deadline.
  template <class Done>
  std::string ReceiveUntil(Done done) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Deadline);
    while (!done(got) && std::chrono::steady_clock::now() < end) {
      pollfd fd{client, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char buffer[512];
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string Receive(std::size_t count) const {
    return ReceiveUntil([&](const std::string& got) { return got.size() >= count; });
  }
};

struct TempFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path folder;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "net-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::current_path(folder);
  }
  ~TempFolder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
  void Map(const std::string& device) const {
    std::ofstream(folder / "Portas.Cnf") << "COM1=" << device << "\r\n";
  }
};

HANDLE OpenCom1() {
  return CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

struct Overlapped {
  OVERLAPPED ov{};
  Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Overlapped() { CloseHandle(ov.hEvent); }
};

// The end of an overlapped call, with a deadline only a fault reaches.
DWORD Finish(HANDLE port, Overlapped& o, BOOL started, DWORD* bytes = nullptr) {
  DWORD moved = 0;
  if (!started) {
    if (GetLastError() != ERROR_IO_PENDING) return GetLastError();
    if (WaitForSingleObject(o.ov.hEvent, Deadline) != WAIT_OBJECT_0) {
      PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT);
      GetOverlappedResult(port, &o.ov, &moved, TRUE);
      return WAIT_TIMEOUT;
    }
    if (!GetOverlappedResult(port, &o.ov, &moved, FALSE)) return GetLastError();
  } else {
    GetOverlappedResult(port, &o.ov, &moved, FALSE);
  }
  if (bytes) *bytes = moved;
  return ERROR_SUCCESS;
}

DWORD WriteAll(HANDLE port, const std::string& bytes) {
  Overlapped o;
  DWORD moved = 0;
  const DWORD error = Finish(
      port, o, WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &moved, &o.ov),
      &moved);
  return error == ERROR_SUCCESS && moved == bytes.size() ? ERROR_SUCCESS : error;
}

// Waits for the events in `mask`, then reads what came.
std::string ReadArrival(HANDLE port, std::size_t count) {
  COMMTIMEOUTS timeouts{0, 0, Deadline, 0, 0};
  SetCommTimeouts(port, &timeouts);
  std::string got(count, '\0');
  Overlapped o;
  DWORD moved = 0;
  const DWORD error =
      Finish(port, o, ReadFile(port, got.data(), static_cast<DWORD>(count), &moved, &o.ov), &moved);
  if (error != ERROR_SUCCESS) return "error " + std::to_string(error);
  got.resize(moved);
  return got;
}

struct NetworkLine : ::testing::Test {
  TempFolder folder;
  Server server;
  HANDLE port = INVALID_HANDLE_VALUE;
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  }
  std::string Address(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.port);
  }
  // The server's side of the telnet negotiation, answered as a device
  // server would, while the port opens on another thread.
  void OpenTelnet(rfc2217::Session& session) {
    folder.Map(Address("rfc2217"));
    auto opening = std::async(std::launch::async, OpenCom1);
    server.Accept();
    std::string toClient = session.Start();
    server.Send(toClient);
    const std::string asked = server.Receive(9);
    std::string data, answer;
    session.Receive(asked, data, answer);
    server.Send(answer);
    port = opening.get();
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << win32posix::LastPortAdvice();
    ASSERT_TRUE(session.ComPortAgreed());
  }
};

TEST_F(NetworkLine, RawBytesGoBothWaysWithTheEventsOfADevice) {
  folder.Map(Address("tcp"));
  port = OpenCom1();
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << win32posix::LastPortAdvice();
  server.Accept();
  EXPECT_EQ(win32posix::LastPortDevice(), Address("tcp"));

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 19200;
  dcb.ByteSize = 8;
  ASSERT_TRUE(SetCommState(port, &dcb));
  ASSERT_TRUE(GetCommState(port, &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_TRUE(EscapeCommFunction(port, CLRDTR));

  ASSERT_TRUE(SetCommMask(port, EV_TXEMPTY));
  const std::string out = B({0x01, 0xFF, 0x00, 0xFE});
  ASSERT_EQ(WriteAll(port, out), ERROR_SUCCESS);
  DWORD events = 0;
  Overlapped wait;
  ASSERT_EQ(Finish(port, wait, WaitCommEvent(port, &events, &wait.ov)), ERROR_SUCCESS);
  EXPECT_EQ(events, DWORD{EV_TXEMPTY});
  ASSERT_EQ(WriteAll(port, "!"), ERROR_SUCCESS);
  // Raw: the bytes exactly, no settings or telnet traffic among them.
  EXPECT_EQ(server.Receive(out.size() + 1), out + "!");

  // Only arrivals from here on: the second write's own TXEMPTY is not one.
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  server.Send(B({0xFF, 0x10, 0x20}));
  Overlapped arrival;
  ASSERT_EQ(Finish(port, arrival, WaitCommEvent(port, &events, &arrival.ov)), ERROR_SUCCESS);
  EXPECT_EQ(events, DWORD{EV_RXCHAR});
  EXPECT_EQ(ReadArrival(port, 3), B({0xFF, 0x10, 0x20}));
}

TEST_F(NetworkLine, Rfc2217SendsTheSettingsAndEscapesDataBothWays) {
  rfc2217::Session session(rfc2217::Session::Role::Server);
  OpenTelnet(session);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 19200;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  ASSERT_TRUE(SetCommState(port, &dcb));
  ASSERT_EQ(WriteAll(port, B({0xFF, 0x00, 0xFF})), ERROR_SUCCESS);
  ASSERT_TRUE(EscapeCommFunction(port, SETDTR));

  // Seven subcommands, the data, one more subcommand.
  std::string data, answer;
  const std::string wire = server.ReceiveUntil([&](const std::string& got) {
    rfc2217::Session probe(rfc2217::Session::Role::Server);
    std::string d, a;
    probe.Receive(got, d, a);
    return probe.TakeSubcommands().size() == 8;
  });
  session.Receive(wire, data, answer);
  EXPECT_EQ(data, B({0xFF, 0x00, 0xFF}));
  EXPECT_NE(wire.find(B({0xFF, 0xFF, 0x00, 0xFF, 0xFF})), std::string::npos);
  using R = rfc2217::Received;
  EXPECT_EQ(session.TakeSubcommands(), (std::vector<R>{{1, B({0, 0, 0x4B, 0})},
                                                       {2, B({7})},
                                                       {3, B({3})},
                                                       {4, B({2})},
                                                       {5, B({1})},
                                                       {5, B({9})},
                                                       {5, B({11})},
                                                       {5, B({8})}}));

  // The server's answers and data 0xFF reach the reader as data only.
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  server.Send(rfc2217::SetBaudRate(19200, 101) + rfc2217::Escape(B({0xFF, 0xAA})) + B({255, 241}) +
              rfc2217::Escape(B({0xFF})));
  EXPECT_EQ(ReadArrival(port, 3), B({0xFF, 0xAA, 0xFF}));
}

TEST_F(NetworkLine, AServerThatRefusesTheOptionIsToldAtTheOpening) {
  folder.Map(Address("rfc2217"));
  auto opening = std::async(std::launch::async, [] {
    const HANDLE handle = OpenCom1();
    return std::make_pair(handle, win32posix::LastPortAdvice());
  });
  server.Accept();
  server.Receive(9);
  server.Send(B({255, 254, 44}));
  const auto [handle, advice] = opening.get();
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(advice, "COM1 (" + Address("rfc2217") +
                        "): o servidor recusou a opção COM-PORT (RFC 2217); se ele está em modo "
                        "TCP bruto, use tcp://");
}

TEST_F(NetworkLine, NothingListeningOrNoSuchHostIsTheSecondLineOfTheError) {
  const std::string address = Address("tcp");
  server.StopListening();
  const struct {
    std::string device;
    DWORD error;
    std::string advice;
  } cases[] = {
      {address, ERROR_FILE_NOT_FOUND, "COM1 (" + address + "): conexão recusada"},
      {"tcp://nao-existe.invalid:4001", ERROR_FILE_NOT_FOUND,
       "COM1 (tcp://nao-existe.invalid:4001): servidor desconhecido"},
  };
  for (const auto& c : cases) {
    folder.Map(c.device);
    EXPECT_EQ(OpenCom1(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(win32posix::LastPortAdvice(), c.advice);
  }
}

TEST(NetworkLineReturn, ThePauseBetweenAttemptsDoublesUpToHalfAMinute) {
  std::vector<long> seconds;
  for (unsigned failures = 0; failures < 8; ++failures) {
    seconds.push_back(
        std::chrono::duration_cast<std::chrono::seconds>(win32posix::ReconnectPause(failures))
            .count());
  }
  EXPECT_EQ(seconds, (std::vector<long>{1, 2, 4, 8, 16, 30, 30, 30}));
}

// A dropped connection is a hang-up; its return waits the first pause, and
// the connection it makes is the one the next opening uses.
TEST_F(NetworkLine, ADroppedConnectionHangsUpAndItsReturnIsTheNextOpening) {
  folder.Map(Address("tcp"));
  port = OpenCom1();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  server.Accept();
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  DWORD events = 0;
  Overlapped wait;
  const BOOL started = WaitCommEvent(port, &events, &wait.ov);
  const std::uint16_t at = server.port;
  server.Drop();
  server.StopListening();
  EXPECT_EQ(Finish(port, wait, started), DWORD{ERROR_GEN_FAILURE});
  DCB dcb{};
  EXPECT_FALSE(GetCommState(port, &dcb));

  const auto lost = std::chrono::steady_clock::now();
  Overlapped back;
  const BOOL returning = WaitCommReturn(port, &back.ov);
  ASSERT_FALSE(returning);
  ASSERT_EQ(GetLastError(), DWORD{ERROR_IO_PENDING});
  server.Listen(at);
  ASSERT_EQ(Finish(port, back, returning), ERROR_SUCCESS);
  EXPECT_GE(std::chrono::steady_clock::now() - lost, 1s);

  server.Accept();
  const HANDLE again = OpenCom1();
  ASSERT_NE(again, INVALID_HANDLE_VALUE) << win32posix::LastPortAdvice();
  // The opening took the connection the return made: no second one.
  EXPECT_FALSE(server.Pending(0));
  CloseHandle(port);
  port = again;
  ASSERT_EQ(WriteAll(port, "ok"), ERROR_SUCCESS);
  EXPECT_EQ(server.Receive(2), "ok");
}

}  // namespace
