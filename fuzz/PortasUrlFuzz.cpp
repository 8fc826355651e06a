// A network port's address as technicians type it into Portas.Cnf: any
// text is either an address with a host and a port 1..65535 that writes
// back to itself, or refused with a reason; in a file it is the same.
#include "Harness.h"
#include "PortasCnf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);
  std::string why;
  const std::optional<win32posix::NetworkPort> port = win32posix::ParseNetworkPort(input, why);
  if (!port) {
    FUZZ_CHECK(!why.empty());
  } else {
    FUZZ_CHECK(!port->Host.empty() && port->Port >= 1);
    FUZZ_CHECK(port->Host.find_first_of(" \t@/[]") == std::string::npos);
    const std::string text = win32posix::NetworkPortText(*port);
    std::string again;
    FUZZ_CHECK(win32posix::ParseNetworkPort(text, again) == port);
  }
  if (input.find_first_of("\r\n") != std::string::npos) return 0;
  const win32posix::PortsFile file = win32posix::ParsePortsFile("COM1=" + input + "\r\n");
  if (file.Error.empty() && win32posix::IsNetworkPortText(file.Devices[0])) {
    std::string again;
    FUZZ_CHECK(win32posix::ParseNetworkPort(file.Devices[0], again).has_value());
  }
  return 0;
}
