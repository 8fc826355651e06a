// Portas.Cnf, the file that tells which device each COM name stands for on
// POSIX: one line per port, "COM1=/dev/ttyUSB0". Technicians edit it by hand,
// often with a Windows editor, so it may come as UTF-8 with a byte order mark
// or as UTF-16; every line that names a port but cannot be used is an error
// naming that line, never a silent fall-back to another device.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace win32posix {

// Eight lines of a full path each, comments and blank lines: whatever is
// larger than this is no port map, and is refused before it is read whole.
constexpr std::size_t kPortasCnfLimit = 64 * 1024;

struct PortsFile {
  // COM1..COM8: the device of each port, and the line it is on (1 for the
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

// Reads the bytes of a Portas.Cnf. Blank lines and lines starting with "#"
// are skipped; blanks around the name and the device are dropped; names are
// COM1..COM8 in any case; a device is a full path. The text is 8-bit, or
// UTF-8 after a byte order mark, or UTF-16 (either byte order) after its
// mark, which is decoded into UTF-8.
PortsFile ParsePortsFile(const std::string& bytes);

// 1..8 for "COM1".."COM8" (any case), 0 for anything else.
int ComPortNumber(const std::string& name);

}  // namespace win32posix
