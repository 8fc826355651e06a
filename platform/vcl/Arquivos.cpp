#include "Arquivos.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "RazaoSistema.h"

namespace vcl {

namespace {

void SetReason(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
}

// A name no other writer picks at the same moment: the process, a counter of
// this process's saves and the clock, so two instances saving the same file
// in one folder never share a temporary file.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  return path + ".~" + std::to_string(process) + "-" + std::to_string(counter++) + "-" +
         std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL) + ".tmp";
}

#ifdef _WIN32

std::string SystemMessage(DWORD code) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

#else

std::string SystemMessage(int code) { return RazaoDoSistema(code); }

// The folder part of a path: where the temporary file goes, and what is
// flushed after the rename.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Fail(std::string* reason, int error) {
  SetReason(reason, SystemMessage(error));
  return false;
}

// Whether following `link` (its owner given) could be a trap another user
// set: a link in a sticky folder that everyone may write, such as /tmp,
// which belongs neither to the process's user nor to the folder's owner.
// The kernel refuses to follow such a link itself (fs.protected_symlinks);
// a save follows links by hand, so that root saving to "/tmp/x" where a
// user planted "x -> /etc/shadow" would otherwise replace /etc/shadow.
bool PlantedLink(const std::string& link, uid_t linkOwner) {
  if (linkOwner == ::geteuid()) return false;
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && linkOwner != folder.st_uid;
}

// The file a path names once the symbolic links at its end are followed, so
// that a save through a link replaces the link's target and the link stays.
// A link whose target is missing leads to where that target would be, as a
// write through it would. Links among the folders on the way are the
// system's to follow.
bool FollowLinks(const std::string& path, std::string& target, std::string* reason) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    // The owner is read and the link is read through one handle, so the
    // link judged is the one followed even if the name changes meanwhile.
    const int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISLNK(info.st_mode)) {
      ::close(fd);
      return true;
    }
    if (PlantedLink(target, info.st_uid)) {
      ::close(fd);
      SetReason(reason, "o link simbólico pertence a outro usuário numa pasta compartilhada");
      return false;
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlinkat(fd, "", link, sizeof link);
    const int error = length < 0 ? errno : ENAMETOOLONG;
    ::close(fd);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof link) return Fail(reason, error);
    const std::string text(link, static_cast<std::size_t>(length));
    if (!text.empty() && text.front() == '/') {
      target = text;
    } else {
      const std::string folder = FolderOf(target);
      target = (folder == "/" ? "" : folder) + "/" + text;
    }
  }
  return Fail(reason, ELOOP);
}

// The process that made a temporary file, when `name` is one of the names
// this tool gives its temporary files ("NAME.~PID-N-T.tmp"); 0 otherwise.
pid_t TemporaryOwner(const std::string& name) {
  constexpr std::string_view kEnd = ".tmp";
  const std::size_t start = name.rfind(".~");
  if (start == std::string::npos || name.size() < start + 2 + kEnd.size() ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
    return 0;
  const std::string middle = name.substr(start + 2, name.size() - kEnd.size() - start - 2);
  // Three runs of digits with a dash between each.
  int runs = 0;
  bool inDigits = false;
  for (const char c : middle) {
    if (c >= '0' && c <= '9') {
      if (!inDigits) ++runs;
      inDigits = true;
    } else if (c == '-' && inDigits) {
      inDigits = false;
    } else {
      return 0;
    }
  }
  if (runs != 3 || !inDigits) return 0;
  const std::string digits = middle.substr(0, middle.find('-'));
  if (digits.size() > 9) return 0;
  return static_cast<pid_t>(std::stol(digits));
}

// A save killed half-way leaves its temporary file behind, where the open
// dialog lists it among every file. The next save in that folder removes
// those of processes that no longer run; a running process's may be a save
// under way in a second instance.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      ::unlinkat(::dirfd(entries), entry->d_name, 0);
  }
  ::closedir(entries);
}

// Gives the new file the old one's owner and group.
void KeepOwner(int fd, const struct stat& old) {
  if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  // Only root may give a file away; anyone may still give it a group of
  // their own. When that fails too the file stays the process's own, which
  // its user can still read and write: no reason to refuse the save.
  [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Flushes the folder of `path`, so that the names renamed or made there are
// on the disk: 0, or the system's error. A file system that cannot flush a
// folder at all (some network file systems refuse it as invalid) has
// nothing more to offer, and counts as flushed.
int FlushFolderOf(const std::string& path) {
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  const int error = ::fsync(folder) == 0 || errno == EINVAL ? 0 : errno;
  ::close(folder);
  return error;
}

void FlushFolder(const std::string& path) {
  // The old file or the new one is whole on the disk either way; only
  // which of them a power cut leaves depends on the flush.
  FlushFolderOf(path);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

#endif

}  // namespace

#ifdef _WIN32

// A file made on Windows takes the access list of its folder, which for the
// start folder is the user's own, so the access asked for changes nothing.
bool SaveFileAtomically(const std::string& path, const std::string& bytes, std::string* reason,
                        FileAccess) {
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryName(path);
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    SetReason(reason, SystemMessage(GetLastError()));
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0;
    done += written;
  }
  ok = ok && FlushFileBuffers(file) != 0;
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExA(temporary.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileA(temporary.c_str());
    SetReason(reason, SystemMessage(error));
  }
  return ok;
}

bool ReadFileHead(const std::string& path, std::size_t limit, std::string& bytes,
                  std::string* reason) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetReason(reason, SystemMessage(GetLastError()));
    return false;
  }
  std::string text;
  char block[65536];
  bool ok = true;
  while (text.size() < limit) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof block, limit - text.size()));
    if (!ReadFile(file, block, want, &got, nullptr)) {
      ok = false;
      SetReason(reason, SystemMessage(GetLastError()));
      break;
    }
    if (got == 0) break;
    text.append(block, got);
  }
  CloseHandle(file);
  if (ok) bytes = std::move(text);
  return ok;
}

bool AppendToFile(const std::string& path, const std::string& bytes, const std::string& firstBytes,
                  std::string* reason) {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetReason(reason, SystemMessage(GetLastError()));
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  const std::string data = ok && size.QuadPart == 0 ? firstBytes + bytes : bytes;
  DWORD written = 0;
  ok = ok && WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) != 0;
  DWORD error = ok ? 0 : GetLastError();
  if (ok && written != data.size()) {
    ok = false;
    error = ERROR_DISK_FULL;
  }
  if (ok && FlushFileBuffers(file) == 0) {
    ok = false;
    error = GetLastError();
  }
  CloseHandle(file);
  if (!ok) SetReason(reason, SystemMessage(error));
  return ok;
}

#else

namespace {

// Writes the new contents over a file that other names share, so that they
// all see them. The contents are complete on the disk in `temporary` first;
// that file is then renamed to a name the clean-up of leftovers leaves
// alone, so that when this write fails part-way or the process dies during
// it, the whole new contents are still there to be copied over the file.
bool WriteInPlace(const std::string& target, const std::string& temporary, const std::string& bytes,
                  FileAccess access, std::string* reason) {
  const std::string copy = temporary.substr(0, temporary.size() - 4) + ".novo";
  if (::rename(temporary.c_str(), copy.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Fail(reason, error);
  }
  // The copy's name must be on the disk before the file is touched, or a
  // power cut during the write could leave the file cut short and no copy.
  if (const int error = FlushFolderOf(copy); error != 0) {
    ::unlink(copy.c_str());
    return Fail(reason, error);
  }
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Nothing of the file was touched: the copy is of no use.
    const int error = errno;
    ::unlink(copy.c_str());
    return Fail(reason, error);
  }
  // Only the file's owner may narrow it; another user's file keeps its mode
  // and takes the contents all the same.
  if (access == FileAccess::kOwnerOnly) ::fchmod(fd, 0600);
  bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
            ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    SetReason(reason,
              SystemMessage(error) + "; o novo conteúdo, completo, ficou em \"" + copy + "\"");
    return false;
  }
  ::unlink(copy.c_str());
  FlushFolder(target);
  return true;
}

}  // namespace

bool SaveFileAtomically(const std::string& path, const std::string& bytes, std::string* reason,
                        FileAccess access) {
  std::string target;
  if (!FollowLinks(path, target, reason)) return false;
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Fail(reason, EISDIR);
  // A device or a pipe would be replaced by a plain file: a link to
  // /dev/null saved over as root would take the machine's /dev/null away.
  if (exists && !S_ISREG(old.st_mode)) {
    SetReason(reason, "não é um arquivo comum");
    return false;
  }
  // A rename needs only the folder's permission, so a file the user may not
  // write would be replaced all the same. The effective user is the one
  // that counts, as for an open.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return Fail(reason, errno);
  RemoveStaleTemporaries(FolderOf(target));

  std::string temporary;
  int fd = -1;
  const mode_t created = access == FileAccess::kOwnerOnly ? 0600 : 0666;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = TemporaryName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(reason, errno);
  // A file the process may not give away becomes its own, which its user
  // can still read and write: no reason to refuse the save.
  if (exists) KeepOwner(fd, old);
  // After the owner, since giving a file away clears its set-id bits.
  bool ok = true;
  if (access == FileAccess::kOwnerOnly)
    ok = ::fchmod(fd, 0600) == 0;
  else if (exists)
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && exists && old.st_nlink > 1)
    return WriteInPlace(target, temporary, bytes, access, reason);
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return Fail(reason, error);
  }
  FlushFolder(target);
  return true;
}

bool ReadFileHead(const std::string& path, std::size_t limit, std::string& bytes,
                  std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SetReason(reason, SystemMessage(errno));
    return false;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int error = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    SetReason(reason, SystemMessage(error));
    return false;
  }
  std::string text;
  char block[65536];
  while (text.size() < limit) {
    const std::size_t want = std::min(sizeof block, limit - text.size());
    const ssize_t got = ::read(fd, block, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      SetReason(reason, SystemMessage(error));
      return false;
    }
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  bytes = std::move(text);
  return true;
}

bool AppendToFile(const std::string& path, const std::string& bytes, const std::string& firstBytes,
                  std::string* reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    SetReason(reason, SystemMessage(errno));
    return false;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  int error = ok ? 0 : errno;
  if (ok && !S_ISREG(info.st_mode)) {
    ok = false;
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  const std::string data = ok && info.st_size == 0 ? firstBytes + bytes : bytes;
  if (ok) {
    // One write, so a reader never sees the line cut; O_APPEND puts it at
    // the end even when another program appends too.
    ssize_t n = -1;
    do {
      n = ::write(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      ok = false;
      error = errno;
    } else if (static_cast<std::size_t>(n) != data.size()) {
      ok = false;
      error = ENOSPC;
    }
  }
  if (ok && ::fdatasync(fd) != 0) {
    ok = false;
    error = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) SetReason(reason, SystemMessage(error));
  return ok;
}

#endif

}  // namespace vcl
