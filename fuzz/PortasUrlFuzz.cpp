// A network port's address as technicians type it into Portas.Cnf: any
// text is either an address with a host and a port 1..65535 that writes
// back to itself, or refused with a reason; only a text meant as an address
// is ever taken as one, and in a file it is the same. An address written out
// from any host the reader takes reads back as that address.
#include <algorithm>
#include <cctype>

#include "Harness.h"
#include "PortasCnf.h"

namespace {

// The other way round: a port made of the fuzz bytes, written, then read.
void WriteThenRead(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  win32posix::NetworkPort port;
  port.Kind = (data[0] & 1) != 0 ? win32posix::NetworkKind::Rfc2217 : win32posix::NetworkKind::Tcp;
  port.Port = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
  port.Host = fuzz::Bytes(data + 3, size - 3);
  const std::string text = win32posix::NetworkPortText(port);
  FUZZ_CHECK(win32posix::IsNetworkPortText(text));
  std::string why;
  const std::optional<win32posix::NetworkPort> back = win32posix::ParseNetworkPort(text, why);
  if (back) FUZZ_CHECK(*back == port);
  const auto name = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  };
  const auto v6 = [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
  };
  const bool plainName = std::all_of(port.Host.begin(), port.Host.end(), name);
  const bool address6 = port.Host.find(':') != std::string::npos &&
                        std::all_of(port.Host.begin(), port.Host.end(), v6);
  if (port.Port != 0 && !port.Host.empty() && (plainName || address6)) FUZZ_CHECK(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);
  std::string why;
  const std::optional<win32posix::NetworkPort> port = win32posix::ParseNetworkPort(input, why);
  if (!port) {
    FUZZ_CHECK(!why.empty());
  } else {
    FUZZ_CHECK(win32posix::IsNetworkPortText(input));
    FUZZ_CHECK(!port->Host.empty() && port->Port >= 1);
    FUZZ_CHECK(port->Host.find_first_of(" \t@/[]") == std::string::npos);
    const std::string text = win32posix::NetworkPortText(*port);
    std::string again;
    FUZZ_CHECK(win32posix::ParseNetworkPort(text, again) == port);
  }
  WriteThenRead(data, size);
  if (input.find_first_of("\r\n") != std::string::npos) return 0;
  const win32posix::PortsFile file = win32posix::ParsePortsFile("COM1=" + input + "\r\n");
  // An address the reader takes is taken on a port's line, as it writes it.
  if (port) FUZZ_CHECK(file.Error.empty() && file.Devices[0] == win32posix::NetworkPortText(*port));
  if (file.Error.empty() && win32posix::IsNetworkPortText(file.Devices[0])) {
    std::string again;
    const auto stored = win32posix::ParseNetworkPort(file.Devices[0], again);
    FUZZ_CHECK(stored.has_value() && win32posix::NetworkPortText(*stored) == file.Devices[0]);
  }
  return 0;
}
