// Internals shared by the two halves of the stand-in: the table of kernel-like
// objects behind HANDLE values, events, the completion of overlapped
// operations and the one place where errno becomes a Win32 error number.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace win32posix {

// Internal of an OVERLAPPED while its operation runs; once it is done the
// member holds the operation's Win32 error number (0 for success).
constexpr ULONG_PTR StatusPending = 0x103;

struct KernelObject {
  virtual ~KernelObject() = default;
  // Called once, when the last handle to the object is closed.
  virtual void Close() {}
};

struct Event : KernelObject {
  Event(bool manual, bool initial) : Manual(manual), Signalled(initial) {}
  const bool Manual;
  bool Signalled;  // guarded by SyncMutex()
};

// Every event state and every overlapped completion is guarded by this one
// mutex and announced on its condition, so a wait on several events, or on an
// operation's result, needs no polling.
std::mutex& SyncMutex();
std::condition_variable& SyncChanged();

HANDLE AddObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindObject(HANDLE handle);
template <typename T>
std::shared_ptr<T> Find(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindObject(handle));
}

DWORD ErrorFromErrno(int error);
// Sets the calling thread's last error and returns FALSE, for the common
// failure exit of the API functions.
BOOL Fail(DWORD error);

// Ends an overlapped operation: stores status and byte count in the block,
// writes the reported event bits when the operation was a comm-event wait,
// then signals the block's event.
void Complete(OVERLAPPED* ov, const std::shared_ptr<Event>& event, DWORD status, DWORD bytes,
              DWORD* eventMask = nullptr, DWORD events = 0);
void SetSignalled(Event& event, bool signalled);

}  // namespace win32posix
