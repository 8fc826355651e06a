#include "PortOpening.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "Arquivos.h"
#include "PortasCnf.h"
#include "RazaoSistema.h"

namespace win32posix {
namespace {

std::mutex& FolderMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::string& Folder() {
  static auto* folder = new std::string;
  return *folder;
}

// Unix98 pseudo-terminal slaves (/dev/pts/N) and the multiplexer their
// masters are opened through (/dev/ptmx, /dev/pts/ptmx).
constexpr unsigned kPtySlaveFirstMajor = 136;
constexpr unsigned kPtySlaveLastMajor = 143;
constexpr unsigned kPtyMultiplexerMajor = 5;
constexpr unsigned kPtyMultiplexerMinor = 2;

bool IsPtyMultiplexer(dev_t device) {
  return major(device) == kPtyMultiplexerMajor && minor(device) == kPtyMultiplexerMinor;
}

std::optional<long> PtyIndex(dev_t device) {
  const unsigned number = major(device);
  if (number < kPtySlaveFirstMajor || number > kPtySlaveLastMajor) return std::nullopt;
  return static_cast<long>(number - kPtySlaveFirstMajor) * 256 + static_cast<long>(minor(device));
}

// A small /proc file whole; empty when it is gone or hidden.
std::string ReadProcFile(const std::string& path) {
  std::string text;
  vcl::ReadFileHead(path, 4096, text);
  return text;
}

// The pseudo-terminal a master descriptor serves, from its fdinfo.
std::optional<long> MasterIndex(const std::string& fdinfo) {
  const std::string text = ReadProcFile(fdinfo);
  const std::size_t at = text.find("tty-index:");
  if (at == std::string::npos) return std::nullopt;
  std::size_t pos = at + 10;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) {
    return std::nullopt;
  }
  long index = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    index = index * 10 + (text[pos++] - '0');
    if (index > 1L << 30) return std::nullopt;
  }
  return index;
}

// The name and the device it stands for, and where that came from. A path
// as long as Portas.Cnf can hold would run the box off the screen: the box
// shows its start, longer than any real device's name, and LastPortDevice
// keeps it whole for the monitor.
std::string Where(const PortOpening& o) {
  constexpr std::size_t kLongestDevice = 120;
  const std::string device = ShortForMessage(o.Device, kLongestDevice);
  if (o.Network) return o.Name == o.Device ? device : o.Name + " (" + device + ")";
  if (o.PortsFile.empty()) return device;
  if (o.Line > 0) {
    return o.Name + " (" + device + ", linha " + std::to_string(o.Line) + " de " + o.PortsFile +
           ")";
  }
  if (o.PortsFileFound) {
    return o.Name + " (" + device + ", pois " + o.PortsFile + " não tem linha " + o.Name + ")";
  }
  return o.Name + " (" + device + ", pois não há " + o.PortsFile + ")";
}

// How to point the name at the right device.
std::string Remedy(const PortOpening& o) {
  if (o.PortsFile.empty()) return "escolha outra porta";
  if (o.Line > 0) return "corrija a linha " + std::to_string(o.Line) + " de " + o.PortsFile;
  return "acrescente a " + o.PortsFile + " a linha " + o.Name +
         "= com o dispositivo da porta, como " + o.Name + "=/dev/ttyUSB0";
}

std::string HolderList(const std::vector<Holder>& holders) {
  std::string list;
  for (const Holder& holder : holders) {
    if (!list.empty()) list += ", ";
    list += holder.Name + " (pid " + std::to_string(holder.Pid) + ")";
  }
  return list;
}

}  // namespace

void SetPortsFolder(const std::string& folder) {
  std::lock_guard lock(FolderMutex());
  Folder() = folder;
}

std::string PortsFilePath() {
  std::string folder;
  {
    std::lock_guard lock(FolderMutex());
    folder = Folder();
  }
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::filesystem::path path(folder);
  if (folder.empty()) {
    std::error_code gone;
    path = std::filesystem::current_path(gone);
  }
  return (path / "Portas.Cnf").lexically_normal().string();
}

PortOpening ResolvePort(const std::string& name) {
  PortOpening o;
  o.Name = name;
  const int port = ComPortNumber(name);
  if (port == 0) {
    if (!name.empty() && name[0] == '/') {
      o.Device = name;
    } else if (IsNetworkPortText(name)) {
      o.Device = name;
      o.Network = ParseNetworkPort(name, o.Detail);
      if (!o.Network) o.Problem = OpenProblem::NoSuchName;
    } else {
      o.Problem = OpenProblem::NoSuchName;
    }
    return o;
  }
  o.Name = "COM" + std::to_string(port);
  o.PortsFile = PortsFilePath();
  const std::string fallback = "/dev/ttyS" + std::to_string(port - 1);
  struct stat info {};
  if (::stat(o.PortsFile.c_str(), &info) != 0 && errno == ENOENT) {
    o.Device = fallback;
    return o;
  }
  o.PortsFileFound = true;
  std::string bytes;
  if (!vcl::ReadFileHead(o.PortsFile, kPortasCnfLimit + 1, bytes, &o.Detail)) {
    o.Problem = OpenProblem::PortsFileUnreadable;
    return o;
  }
  if (bytes.size() > kPortasCnfLimit) {
    o.Problem = OpenProblem::PortsFileDamaged;
    o.Detail = "tem mais de " + std::to_string(kPortasCnfLimit / 1024) +
               " KiB, grande demais para um mapa de portas";
    return o;
  }
  const PortsFile file = ParsePortsFile(bytes);
  if (!file.Error.empty()) {
    o.Problem = OpenProblem::PortsFileDamaged;
    o.Line = file.ErrorLine;
    o.Detail = file.Error;
    return o;
  }
  const auto slot = static_cast<std::size_t>(port - 1);
  o.Line = file.Lines[slot];
  o.Device = o.Line > 0 ? file.Devices[slot] : fallback;
  if (IsNetworkPortText(o.Device)) o.Network = ParseNetworkPort(o.Device, o.Detail);
  return o;
}

std::vector<Holder> DeviceHolders(dev_t device, bool* everyoneSeen) {
  if (everyoneSeen) *everyoneSeen = true;
  std::vector<Holder> holders;
  const std::optional<long> pty = PtyIndex(device);
  DIR* proc = ::opendir("/proc");
  if (!proc) return holders;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        })) {
      continue;
    }
    Holder holder;
    holder.Pid = static_cast<pid_t>(std::stol(pid));
    if (holder.Pid == self) continue;
    const std::string base = "/proc/" + pid;
    // Another user's process (without privilege) or one that just ended.
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds) {
      if (errno != ENOENT && everyoneSeen) *everyoneSeen = false;
      continue;
    }
    bool holds = false;
    while (const dirent* fd = ::readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      struct stat info {};
      if (::fstatat(::dirfd(fds), fd->d_name, &info, 0) != 0 || !S_ISCHR(info.st_mode)) continue;
      if (info.st_rdev == device) holds = true;
      if (pty && IsPtyMultiplexer(info.st_rdev) &&
          MasterIndex(base + "/fdinfo/" + fd->d_name) == pty) {
        holder.FarEnd = true;
      }
    }
    ::closedir(fds);
    if (!holds) continue;
    holder.Name = ReadProcFile(base + "/comm");
    while (!holder.Name.empty() && (holder.Name.back() == '\n' || holder.Name.back() == '\r')) {
      holder.Name.pop_back();
    }
    holders.push_back(std::move(holder));
  }
  ::closedir(proc);
  std::sort(holders.begin(), holders.end(),
            [](const Holder& a, const Holder& b) { return a.Pid < b.Pid; });
  return holders;
}

bool HeldHere(dev_t device, int except) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return false;
  bool held = false;
  while (const dirent* fd = ::readdir(fds)) {
    if (fd->d_name[0] == '.') continue;
    const int number = std::atoi(fd->d_name);
    if (number == except || number == ::dirfd(fds)) continue;
    struct stat info {};
    if (::fstat(number, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device) {
      held = true;
      break;
    }
  }
  ::closedir(fds);
  return held;
}

bool IsPtySlave(dev_t device) { return PtyIndex(device).has_value(); }

bool OnlyFarEnd(const std::vector<Holder>& holders) {
  return !holders.empty() &&
         std::all_of(holders.begin(), holders.end(), [](const Holder& h) { return h.FarEnd; });
}

void NoteRefusal(PortOpening& o, int error) {
  switch (error) {
    case EBUSY:
    case EWOULDBLOCK: {
      // A terminal's open answers EBUSY to an unprivileged opener only for
      // exclusive mode (EAGAIN is a terminal still closing).
      const bool exclusive = error == EBUSY;
      struct stat info {};
      if (::stat(o.Device.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
        bool everyoneSeen = true;
        std::vector<Holder> holders = DeviceHolders(info.st_rdev, &everyoneSeen);
        if (exclusive && holders.empty() && !HeldHere(info.st_rdev, -1)) {
          NoteLeftover(o, IsPtySlave(info.st_rdev), !everyoneSeen);
        } else {
          NoteBusy(o, std::move(holders), exclusive);
        }
      } else {
        o.Problem = OpenProblem::Busy;
        o.Exclusive = exclusive;
      }
      return;
    }
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      o.Problem = OpenProblem::NotFound;
      return;
    case ENOTTY:
      o.Problem = OpenProblem::NotSerial;
      return;
    case EACCES:
    case EPERM:
      o.Problem = OpenProblem::NoPermission;
      return;
    default:
      o.Problem = OpenProblem::Other;
      o.Detail = vcl::RazaoDoSistema(error);
  }
}

void NoteBusy(PortOpening& o, std::vector<Holder> holders, bool exclusive) {
  o.Problem = OpenProblem::Busy;
  o.Exclusive = exclusive;
  o.Holders = std::move(holders);
  // The rivals are the ones to close; only when there are none (the far
  // end set exclusive mode itself) is the far end the one that holds it.
  if (!o.Holders.empty() && !OnlyFarEnd(o.Holders)) {
    std::erase_if(o.Holders, [](const Holder& h) { return h.FarEnd; });
  }
}

void NoteLeftover(PortOpening& o, bool pseudoTerminal, bool othersUnseen) {
  o.Problem = OpenProblem::Busy;
  o.Exclusive = true;
  o.Holders.clear();
  o.Leftover = true;
  o.OthersUnseen = othersUnseen;
  o.PseudoTerminal = pseudoTerminal;
}

std::string DescribeOpenFailure(const PortOpening& o) {
  switch (o.Problem) {
    case OpenProblem::None:
      return {};
    case OpenProblem::NoSuchName:
      return (o.Name.empty() ? std::string("Nenhuma porta escolhida")
                             : "\"" + o.Name + "\" não é uma porta") +
             ": escolha uma de COM1 a COM8 em \"Porta serial\".";
    case OpenProblem::PortsFileUnreadable:
      return o.PortsFile + " não pode ser lido (" + o.Detail +
             "): confira o arquivo e suas permissões.";
    case OpenProblem::PortsFileDamaged:
      if (o.Line == 0) {
        return o.PortsFile + " " + o.Detail + ": deixe nele só as linhas das portas, como " +
               "COM1=/dev/ttyUSB0.";
      }
      return "Linha " + std::to_string(o.Line) + " de " + o.PortsFile + ": " + o.Detail +
             ". Corrija a linha; o formato é COM1=/dev/ttyUSB0 ou COM1=tcp://servidor:porta, uma "
             "porta por linha.";
    case OpenProblem::NotFound:
      return Where(o) + ": o dispositivo não existe. Ligue o adaptador ou " + Remedy(o) + ".";
    case OpenProblem::NotSerial:
      return Where(o) + ": não é uma porta serial; " + Remedy(o) + ".";
    case OpenProblem::NoPermission:
      return Where(o) +
             ": sem permissão de acesso. Inclua o seu usuário no grupo dialout "
             "(sudo adduser $USER dialout) e entre de novo na sessão.";
    case OpenProblem::Busy: {
      // Only a privileged opener passes the mode, and the tool clears it
      // once it closes; an adapter plugged in again is a new device, and a
      // pseudo-terminal whose far end starts again is a new line. Another
      // user's program is out of an unprivileged user's sight, and may be
      // the one that holds the device: ModemManager, run by root, sets the
      // mode on each adapter it probes.
      if (o.Leftover) {
        const char* remedy = o.PseudoTerminal
                                 ? "reinicie o programa da outra ponta da linha (por exemplo, o "
                                   "simulador)"
                                 : "desconecte e reconecte o adaptador";
        const std::string advice = ". Para desligá-lo, " + std::string(remedy) +
                                   ", ou abra a porta uma vez com este programa como root.";
        if (o.OthersUnseen) {
          return Where(o) +
                 ": o modo exclusivo está ligado e nenhum programa seu está com a porta "
                 "aberta: ou foi deixado por um programa que terminou sem desligá-lo, ou a "
                 "porta está em uso por um programa de outro usuário" +
                 (o.PseudoTerminal ? "" : " (como o ModemManager)") + advice;
        }
        return Where(o) +
               ": o modo exclusivo ficou ligado, deixado por um programa que terminou sem "
               "desligá-lo (nenhum programa está com a porta aberta)" +
               advice;
      }
      // Nothing but the far end holds the line, so the mode was left by a
      // program that ended while the far end kept the line open (or the far
      // end set it itself); restarting the far end is what frees the line.
      if (o.Exclusive && OnlyFarEnd(o.Holders)) {
        return Where(o) +
               ": o modo exclusivo ficou ligado na linha, deixado por um programa que "
               "terminou. Reinicie o programa da outra ponta da linha (por exemplo, o "
               "simulador): " +
               HolderList(o.Holders) + ".";
      }
      const std::string mode = o.Exclusive ? ", em modo exclusivo," : "";
      if (o.Holders.empty()) {
        return Where(o) + ": em uso" + mode +
               " por outro programa. Feche-o ou escolha outra porta.";
      }
      return Where(o) + ": em uso" + mode + " por " + HolderList(o.Holders) +
             (o.Holders.size() == 1 ? ". Feche esse programa" : ". Feche esses programas") +
             " ou escolha outra porta.";
    }
    case OpenProblem::Other:
      return Where(o) + ": o sistema recusou a abertura (" + o.Detail + ").";
    case OpenProblem::UnknownHost:
      return Where(o) + ": servidor desconhecido";
    case OpenProblem::Refused:
      return Where(o) + ": conexão recusada";
    case OpenProblem::Unreachable:
      return Where(o) + ": servidor inalcançável";
    case OpenProblem::ConnectTimedOut:
      return Where(o) + ": o servidor não respondeu em " + o.Detail;
    case OpenProblem::ComPortRefused:
      return Where(o) +
             ": o servidor recusou a opção COM-PORT (RFC 2217); se ele está em modo TCP bruto, "
             "use tcp://";
    case OpenProblem::NoNegotiation:
      return Where(o) +
             ": o servidor não respondeu à negociação RFC 2217; se ele está em modo TCP bruto, "
             "use tcp://";
  }
  return {};
}

PortOpening& LastPortOpening() {
  thread_local PortOpening last;
  return last;
}

std::string LastPortDevice() { return LastPortOpening().Device; }

std::string LastPortAdvice() { return DescribeOpenFailure(LastPortOpening()); }

}  // namespace win32posix
