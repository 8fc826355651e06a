// What opening a port name goes through on POSIX: the device Portas.Cnf maps
// it to, who else holds that device, and, when the opening fails, a line in
// Portuguese that tells the technician what to do. The port component calls
// the first three functions below; the rest is the stand-in's own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "PortasCnf.h"

namespace win32posix {

// The folder whose Portas.Cnf the next port-name opening reads: the program's
// start folder, where its other settings files are, however its current
// folder moves. A "\" counts as "/"; empty means the current folder.
void SetPortsFolder(const std::string& folder);

// The device the calling thread's last CreateFileA of a port reached or
// tried; empty when the name stood for no device.
std::string LastPortDevice();

// What to do about the calling thread's last failed CreateFileA of a port,
// in Portuguese; empty when it did not fail.
std::string LastPortAdvice();

enum class OpenProblem {
  None,
  NoSuchName,           // neither COM1..COM8 nor a full path
  PortsFileUnreadable,  // Portas.Cnf is there but cannot be read
  PortsFileDamaged,     // a line of Portas.Cnf cannot be used
  NotFound,             // the device does not exist
  NotSerial,            // the device is no serial port
  NoPermission,
  Busy,  // another program holds the device
  Other,
  // A network port:
  UnknownHost,      // the name does not resolve
  Refused,          // nothing listens at that port
  Unreachable,      // no route to the network or the host
  ConnectTimedOut,  // no answer within the connect time-out
  ComPortRefused,   // the server turned down the telnet COM-PORT option
  NoNegotiation,    // the server never answered the option's negotiation
};

// A process that holds a device, as fuser shows it.
struct Holder {
  pid_t Pid = 0;
  std::string Name;
  // It also holds the master of the pseudo-terminal whose slave the device
  // is: it is the far end of the line (a simulator, socat), not a rival.
  bool FarEnd = false;
};

// Whether everyone in `holders` is the far end of the line; false when
// there is nobody, as another user's holder goes unseen.
bool OnlyFarEnd(const std::vector<Holder>& holders);

// Whether this process has `device` open on a descriptor other than
// `except` (-1 for none): another port of the tool on the same device.
bool HeldHere(dev_t device, int except);

// Whether `device` is a pseudo-terminal slave (/dev/pts/N).
bool IsPtySlave(dev_t device);

struct PortOpening {
  std::string Name;                    // as given: "COM1", or a device path
  std::string Device;                  // what it stands for; empty when none could be named
  std::optional<NetworkPort> Network;  // set when the device is a network port
  std::string PortsFile;               // the Portas.Cnf read, a full path; empty for a device path
  bool PortsFileFound = false;
  int Line = 0;  // the Portas.Cnf line that maps the port, or the damaged line; 0 for none
  OpenProblem Problem = OpenProblem::None;
  std::string Detail;           // why the line is damaged, or the system's reason
  bool Exclusive = false;       // busy: the device is in exclusive mode (TIOCEXCL)
  std::vector<Holder> Holders;  // busy: who holds it
  // Busy: the exclusive mode is on with nobody holding the device, left by
  // a program that ended without clearing it.
  bool Leftover = false;
  // Leftover: some processes (another user's) were out of the search's
  // sight, so one of them may hold the device instead.
  bool OthersUnseen = false;
  bool PseudoTerminal = false;  // the device is a pseudo-terminal slave
};

// The device a name stands for: COM1..COM8 through Portas.Cnf in the ports
// folder (read no further than it can hold), a port without a line as
// /dev/ttyS0..7; a full path or a network port's address as it is. Problem tells why there is none.
PortOpening ResolvePort(const std::string& name);

// The path of the Portas.Cnf that ResolvePort reads now.
std::string PortsFilePath();

// The other processes, among those this user may see, that have `device` (a
// character device number) open, found as fuser does through /proc/*/fd.
// `everyoneSeen`, when given, tells whether no process was out of sight.
std::vector<Holder> DeviceHolders(dev_t device, bool* everyoneSeen = nullptr);

// Records why the system refused to open the device (an errno value).
void NoteRefusal(PortOpening& opening, int error);
// Records that the device is busy, with the processes that hold it.
void NoteBusy(PortOpening& opening, std::vector<Holder> holders, bool exclusive);
// Records that the system refused the device for an exclusive mode that
// nobody holds it for (see PortOpening::Leftover and OthersUnseen).
void NoteLeftover(PortOpening& opening, bool pseudoTerminal, bool othersUnseen);

// The line that says what to do about a failed opening, in Portuguese.
std::string DescribeOpenFailure(const PortOpening& opening);

// The record behind LastPortDevice and LastPortAdvice; CreateFileA fills it.
PortOpening& LastPortOpening();

}  // namespace win32posix
