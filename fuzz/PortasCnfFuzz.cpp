// Portas.Cnf as technicians write it by hand: any bytes either give a port
// map of full paths and network addresses, each address as the reader writes
// it, or name the one line that cannot be used; a sound map
// written back reads to the same map, and the same text saved as UTF-16 by a
// Windows editor reads the same too.
#include "Harness.h"
#include "PortasCnf.h"

namespace {

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

bool SameMap(const win32posix::PortsFile& a, const win32posix::PortsFile& b) {
  return a.Devices == b.Devices && a.Error == b.Error && a.ErrorLine == b.ErrorLine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);
  const win32posix::PortsFile parsed = win32posix::ParsePortsFile(input);
  if (!parsed.Error.empty()) {
    FUZZ_CHECK(parsed.ErrorLine >= 0);
    return 0;
  }
  std::string written;
  for (std::size_t port = 0; port < parsed.Devices.size(); ++port) {
    const std::string& device = parsed.Devices[port];
    FUZZ_CHECK(device.empty() == (parsed.Lines[port] == 0));
    if (device.empty()) continue;
    if (win32posix::IsNetworkPortText(device)) {
      std::string why;
      const auto network = win32posix::ParseNetworkPort(device, why);
      FUZZ_CHECK(network && win32posix::NetworkPortText(*network) == device);
    } else {
      FUZZ_CHECK(device[0] == '/');
    }
    written += "COM" + std::to_string(port + 1) + "=" + device + "\r\n";
  }
  const win32posix::PortsFile again = win32posix::ParsePortsFile(written);
  FUZZ_CHECK(again.Error.empty() && again.Devices == parsed.Devices);

  bool ascii = true;
  for (unsigned char c : input) ascii = ascii && c < 0x80;
  if (ascii && input.compare(0, 3, "\xEF\xBB\xBF") != 0)
    FUZZ_CHECK(SameMap(win32posix::ParsePortsFile(Utf16Le(input)), parsed));
  return 0;
}
