// Network serial ports through the port's Win32 calls, as the port
// component uses them, against a device server played on loopback TCP:
// - 1 MiB each way through a raw and an RFC 2217 line, the bytes checked
//   intact and in order (every byte value, 0xFF among them);
// - the delay from the far end's last reply byte to the port holding it,
//   over loopback TCP and over a pseudo-terminal, side by side.
// Each pair ends with its ratio.
#include <windows.h>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "Rfc2217.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = 1 << 20;
constexpr DWORD kDeadline = 10000;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The folder whose Portas.Cnf maps COM1 for the run.
struct Folder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path folder;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "netbench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::current_path(folder);
  }
  ~Folder() {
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

DWORD Complete(HANDLE port, Overlapped& o, BOOL started, DWORD immediate) {
  if (started) return immediate;
  Check(GetLastError() == ERROR_IO_PENDING, "operation failed");
  Check(WaitForSingleObject(o.ov.hEvent, kDeadline) == WAIT_OBJECT_0, "operation hung");
  DWORD moved = 0;
  Check(GetOverlappedResult(port, &o.ov, &moved, FALSE), "operation failed");
  return moved;
}

void WriteAll(HANDLE port, const std::string& bytes) {
  Overlapped o;
  DWORD moved = 0;
  const BOOL started =
      WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &moved, &o.ov);
  Check(Complete(port, o, started, moved) == bytes.size(), "short write");
}

// Reads `count` bytes as the port component does: wait for an arrival,
// then take what is there.
std::string ReadAll(HANDLE port, std::size_t count) {
  std::string got;
  std::string buffer(64 * 1024, '\0');
  while (got.size() < count) {
    DWORD events = 0;
    Overlapped wait;
    Complete(port, wait, WaitCommEvent(port, &events, &wait.ov), 0);
    for (;;) {
      Overlapped o;
      DWORD moved = 0;
      const DWORD want = static_cast<DWORD>(std::min(buffer.size(), count - got.size()));
      const BOOL started = ReadFile(port, buffer.data(), want, &moved, &o.ov);
      moved = Complete(port, o, started, moved);
      if (moved == 0) break;
      got.append(buffer, 0, moved);
      if (got.size() == count) break;
    }
  }
  return got;
}

void Configure(HANDLE port) {
  Check(SetupComm(port, 64 * 1024, 64 * 1024), "SetupComm");
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};  // a read takes what is there
  Check(SetCommTimeouts(port, &timeouts), "SetCommTimeouts");
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  Check(GetCommState(port, &dcb), "GetCommState");
  dcb.BaudRate = 115200;
  Check(SetCommState(port, &dcb), "SetCommState");
  Check(SetCommMask(port, EV_RXCHAR), "SetCommMask");
}

// The device server's end: a loopback listener, one client, and the telnet
// side when the line is RFC 2217.
class Server {
 public:
  explicit Server(bool telnet) : telnet_(telnet), session_(rfc2217::Session::Role::Server) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    Check(listen(listener_, 1) == 0, "listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Server() {
    if (client_ >= 0) close(client_);
    close(listener_);
  }
  std::string Address() const {
    return std::string(telnet_ ? "rfc2217" : "tcp") + "://127.0.0.1:" + std::to_string(port_);
  }
  // Accepts the port's connection and answers its negotiation.
  void Accept() {
    client_ = accept(listener_, nullptr, nullptr);
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (telnet_) Send(session_.Start(), false);
  }
  void Send(const std::string& bytes, bool data = true) const {
    const std::string wire = data && telnet_ ? rfc2217::Escape(bytes) : bytes;
    for (std::size_t sent = 0; sent < wire.size();) {
      const ssize_t n = send(client_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
      Check(n > 0, "send");
      sent += static_cast<std::size_t>(n);
    }
  }
  // Line data until `count` bytes came; telnet traffic is answered on the way.
  std::string Receive(std::size_t count) {
    std::string data;
    char buffer[64 * 1024];
    while (data.size() < count) {
      const ssize_t n = recv(client_, buffer, sizeof buffer, 0);
      Check(n > 0, "recv");
      if (telnet_) {
        std::string answer;
        session_.Receive(std::string_view(buffer, static_cast<std::size_t>(n)), data, answer);
        session_.TakeSubcommands();
        if (!answer.empty()) Send(answer, false);
      } else {
        data.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return data;
  }

 private:
  bool telnet_;
  rfc2217::Session session_;
  int listener_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
};

// The port on the server's line, opened while the server accepts (the
// telnet opening waits for the server's answer).
HANDLE Connect(Server& server, Folder& folder) {
  folder.Map(server.Address());
  std::thread accepting([&] { server.Accept(); });
  const HANDLE port = OpenCom1();
  accepting.join();
  Check(port != INVALID_HANDLE_VALUE, "open");
  Configure(port);
  return port;
}

void BM_MiBEachWay(benchmark::State& state) {
  const bool telnet = state.range(0) != 0;
  const std::string data = Pattern(kMiB);
  Folder folder;
  Server server(telnet);
  const HANDLE port = Connect(server, folder);
  for (auto _ : state) {
    std::string received;
    std::thread far([&] { received = server.Receive(data.size()); });
    WriteAll(port, data);
    far.join();
    std::thread back([&] { server.Send(data); });
    const std::string read = ReadAll(port, data.size());
    back.join();
    if (received != data || read != data) {
      state.SkipWithError("bytes lost, changed or out of order");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * data.size()));
  state.SetLabel(telnet ? "rfc2217" : "raw tcp");
  CloseHandle(port);
}
BENCHMARK(BM_MiBEachWay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reply of a parameter frame's size; the time runs from the far end's
// write of its last byte to the port holding the whole reply.
constexpr std::size_t kReply = 20;

void MeasureReplies(benchmark::State& state, HANDLE port,
                    const std::function<void(const std::string&)>& write) {
  const std::string reply = Pattern(kReply);
  for (auto _ : state) {
    write(reply.substr(0, kReply - 1));
    Check(ReadAll(port, kReply - 1).size() == kReply - 1, "head");
    const auto start = Clock::now();
    write(reply.substr(kReply - 1));
    Check(ReadAll(port, 1) == reply.substr(kReply - 1), "last byte");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_LastByteOverTcp(benchmark::State& state) {
  Folder folder;
  Server server(false);
  const HANDLE port = Connect(server, folder);
  const auto write = [&](const std::string& bytes) { server.Send(bytes); };
  MeasureReplies(state, port, write);
  CloseHandle(port);
}
BENCHMARK(BM_LastByteOverTcp)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LastByteOverPty(benchmark::State& state) {
  Folder folder;
  int master = -1;
  int slave = -1;
  char name[256];
  Check(openpty(&master, &slave, name, nullptr, nullptr) == 0, "openpty");
  termios raw{};
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);
  folder.Map(name);
  const HANDLE port = OpenCom1();
  Check(port != INVALID_HANDLE_VALUE, "open");
  Configure(port);
  const auto write = [&](const std::string& bytes) {
    Check(::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "write");
  };
  MeasureReplies(state, port, write);
  CloseHandle(port);
  close(slave);
  close(master);
}
BENCHMARK(BM_LastByteOverPty)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The console report, then each pair's ratio.
class WithRatios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto bytes = run.counters.find("bytes_per_second");
      figures_[run.run_name.str()] =
          bytes != run.counters.end() ? double(bytes->second) : run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* pairs[][3] = {
        {"1 MiB each way, throughput rfc2217 / raw", "BM_MiBEachWay/1/real_time",
         "BM_MiBEachWay/0/real_time"},
        {"last reply byte to the port, tcp / pty", "BM_LastByteOverTcp/manual_time",
         "BM_LastByteOverPty/manual_time"},
    };
    for (const auto& pair : pairs) {
      const auto a = figures_.find(pair[1]);
      const auto b = figures_.find(pair[2]);
      if (a == figures_.end() || b == figures_.end() || b->second <= 0) continue;
      std::printf("%-44s = %.2f\n", pair[0], a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  WithRatios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
