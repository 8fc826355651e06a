// The telnet COM-PORT option (RFC 2217) as bytes: the option negotiation
// (RFC 854/855, BINARY from RFC 856), the doubling of the byte 0xFF in data,
// and the subcommands that set a remote serial port's speed, frame and
// modem lines. Pure code, no sockets: what arrives is fed in, what is owed
// to the peer comes out, so a network line and the simulator's server share
// it and a test or a fuzzer can drive it byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rfc2217 {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kComPort = 44;

// Subcommands from the client; the server answers each with its code + 100.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kFlowControlSuspend = 8;
constexpr std::uint8_t kFlowControlResume = 9;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerOffset = 100;

// SET-PARITY values.
enum class Parity : std::uint8_t { None = 1, Odd = 2, Even = 3, Mark = 4, Space = 5 };
// SET-STOPSIZE values.
enum class StopSize : std::uint8_t { One = 1, Two = 2, OneAndHalf = 3 };
// SET-CONTROL values.
enum class Flow : std::uint8_t { None = 1, XonXoff = 2, Hardware = 3 };
constexpr std::uint8_t kBreakOn = 5;
constexpr std::uint8_t kBreakOff = 6;
constexpr std::uint8_t kDtrOn = 8;
constexpr std::uint8_t kDtrOff = 9;
constexpr std::uint8_t kRtsOn = 11;
constexpr std::uint8_t kRtsOff = 12;

// What a client asks of the server's port when the tool applies its
// settings.
struct PortSettings {
  std::uint32_t Baud = 9600;
  std::uint8_t DataSize = 8;
  Parity FrameParity = Parity::None;
  StopSize StopBits = StopSize::One;
  Flow FlowControl = Flow::None;
  bool Dtr = true;
  bool Rts = true;  // not sent under hardware flow control, where the server drives RTS
};

// Data bytes as they go on a telnet connection: 0xFF doubled.
std::string Escape(std::string_view data);

// IAC SB COM-PORT-OPTION code value IAC SE, the code and value escaped.
std::string Subcommand(std::uint8_t code, std::string_view value);
std::string SetBaudRate(std::uint32_t baud, std::uint8_t code = kSetBaudRate);
std::string SetControl(std::uint8_t value);

// The subcommands that put the server's port at `settings`, in the order a
// port takes them: speed, frame, flow control, then the modem lines.
std::string SettingsCommands(const PortSettings& settings);

// The speed in a SET-BAUDRATE value (four bytes, network order); 0 when the
// value is not four bytes long.
std::uint32_t BaudRateOf(std::string_view value);

// A COM-PORT-OPTION subcommand received, its value unescaped.
struct Received {
  std::uint8_t Code;
  std::string Value;
  bool operator==(const Received&) const = default;
};

// One end of a telnet connection that carries a serial port: the client (a
// network line of the tool) or the server (the simulator). Each end asks
// for the options it needs at the start, accepts what it can do, refuses
// the rest, and answers a request only when it changes an option's state,
// so two ends never loop answering each other (RFC 854's rule).
class Session {
 public:
  enum class Role { Client, Server };
  explicit Session(Role role);

  // The negotiation to send once connected.
  std::string Start();

  // Takes bytes received, in any pieces: a command split between two reads
  // is completed by the next. The data they carry is appended to `data`,
  // the negotiation answers owed to the peer to `answer`.
  void Receive(std::string_view bytes, std::string& data, std::string& answer);

  // The COM-PORT subcommands received since the last call.
  std::vector<Received> TakeSubcommands();

  // The peer agreed to the COM-PORT option, or refused it (DONT or WONT
  // 44); neither before it answered.
  bool ComPortAgreed() const;
  bool ComPortRefused() const { return refused_; }

 private:
  enum class State : std::uint8_t { No, WantYes, Yes };
  enum class Parse : std::uint8_t { Data, Iac, Option, Sub, SubIac };

  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& answer);
  bool WeWant(std::uint8_t option) const;
  bool TheyMay(std::uint8_t option) const;
  void EndSubcommand();

  Role role_;
  std::array<State, 256> us_{};    // options on our side (WILL/WONT)
  std::array<State, 256> them_{};  // options on the peer's side (DO/DONT)
  bool refused_ = false;
  Parse parse_ = Parse::Data;
  std::uint8_t verb_ = 0;
  std::string sub_;
  bool subOverflow_ = false;
  std::vector<Received> received_;
};

}  // namespace rfc2217
