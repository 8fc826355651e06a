// The simulator's side of a telnet COM-PORT connection (RFC 2217): it takes
// the client's bytes apart into line data and subcommands, keeps the line
// settings the client asked for, and answers each subcommand with the value
// now in force, as a device server does. Pure code over the codec.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Rfc2217.h"

namespace quorix::sim {

struct LineSettings {
  std::uint32_t baud = 2400;
  int dataBits = 8;
  char parity = 'N';       // N, O, E, M, S
  const char* stop = "1";  // "1", "1.5", "2"
  bool dtr = true;
  bool rts = true;
  // "9600 8N1"
  std::string Text() const;
};

class ComPortServer {
 public:
  using Log = std::function<void(const std::string& line)>;
  ComPortServer(std::uint32_t baud, Log log);

  // The negotiation that opens a connection.
  std::string Start();
  // Takes bytes from the client: the line data they carry is appended to
  // `data`, the negotiation and the subcommands' answers to `answer`.
  void Receive(std::string_view bytes, std::string& data, std::string& answer);
  // Data for the client, escaped.
  static std::string Send(std::string_view data) { return rfc2217::Escape(data); }

  const LineSettings& settings() const { return settings_; }

 private:
  std::string Answer(const rfc2217::Received& sub);

  rfc2217::Session session_;
  LineSettings settings_;
  Log log_;
};

}  // namespace quorix::sim
