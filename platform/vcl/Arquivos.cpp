#include "Arquivos.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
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

// The folder part of a path, for flushing the rename to the disk.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

bool SaveFileAtomically(const std::string& path, const std::string& bytes, std::string* reason) {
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

bool SaveFileAtomically(const std::string& path, const std::string& bytes, std::string* reason) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = TemporaryName(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetReason(reason, SystemMessage(errno));
    return false;
  }
  struct stat old {};
  bool ok = true;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    SetReason(reason, SystemMessage(error));
    return false;
  }
  // The rename is on the disk only once its folder is; a folder that cannot
  // be flushed (some network file systems) still holds the whole new file.
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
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
