// Portas.Cnf, the file that tells which device each COM name stands for on
// POSIX: one line per port, "COM1=/dev/ttyUSB0", or a serial port on the
// network, "COM1=tcp://painel-3:4001" (a device server's raw TCP mode) or
// "COM1=rfc2217://[fd00::7]:2217" (the telnet COM-PORT option). Technicians edit it by hand,
// often with a Windows editor, so it may come as UTF-8 with a byte order mark
// or as UTF-16; every line that names a port but cannot be used is an error
// naming that line, never a silent fall-back to another device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win32posix {

// Eight lines of a full path each, comments and blank lines: whatever is
// larger than this is no port map, and is refused before it is read whole.
constexpr std::size_t kPortasCnfLimit = 64 * 1024;

struct PortsFile {
  // COM1..COM8: the device of each port (a path, or a network port's
  // address as NetworkPortText writes it), and the line it is on (1 for the
  // first line). A port without a line has an empty device and line 0.
  std::array<std::string, 8> Devices;
  std::array<int, 8> Lines{};
  // The first line that cannot be used and why, in Portuguese; Error is
  // empty when the whole file is sound. A fault is reported, and nothing of
  // the file is used, whichever port is asked for: a damaged line may be the
  // one meant for that port ("COM01=", "COM1:").
  int ErrorLine = 0;
  std::string Error;
};

// Reads the bytes of a Portas.Cnf. Lines end at CR LF, LF or a lone CR.
// Blank lines and lines starting with "#" are skipped; blanks around the name and the device are
// dropped; names are COM1..COM8 in any case; a device is a full path or a network port. The text is
// 8-bit, or UTF-8 after a byte order mark, or UTF-16 (either byte order) after its mark, which is
// decoded into UTF-8.
PortsFile ParsePortsFile(const std::string& bytes);

enum class NetworkKind { Tcp, Rfc2217 };

struct NetworkPort {
  NetworkKind Kind = NetworkKind::Tcp;
  std::string Host;  // a name or an address; an IPv6 address without its brackets
  std::uint16_t Port = 0;
  bool operator==(const NetworkPort&) const = default;
};

// A name or a path as a message box shows it: whole when it has at most
// `longest` bytes, otherwise its start and "...", cut between characters.
std::string ShortForMessage(std::string_view text, std::size_t longest);

// Whether a device text is meant as a network port ("scheme://...").
bool IsNetworkPortText(std::string_view text);

// Reads "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (scheme in any case,
// HOST a name, an IPv4 address or an IPv6 address in brackets, PORT
// 1..65535). Nothing else is taken: not a user name, a path, or blanks.
// On failure `why` says what is wrong, in Portuguese.
std::optional<NetworkPort> ParseNetworkPort(std::string_view text, std::string& why);

// The address as the port's messages and Portas.Cnf show it.
std::string NetworkPortText(const NetworkPort& port);

// 1..8 for "COM1".."COM8" (any case), 0 for anything else.
int ComPortNumber(const std::string& name);

}  // namespace win32posix
