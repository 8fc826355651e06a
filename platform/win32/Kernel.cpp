// Handles, events, waits and error numbers.
#include <cerrno>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "Win32Posix.h"

namespace win32posix {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

struct HandleTable {
  std::mutex Mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> Objects;
  // Values are never reused, so a stale handle cannot reach a newer object;
  // they stay clear of 0 and of INVALID_HANDLE_VALUE.
  std::uintptr_t Next = 0x1000;
};

// The table and the synchronisation below are never destroyed: devices still
// open at exit keep their driver threads, which must not meet a destroyed
// mutex while static objects are torn down.
HandleTable& Table() {
  static auto* table = new HandleTable;
  return *table;
}

}  // namespace

std::mutex& SyncMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::condition_variable& SyncChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

HANDLE AddObject(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard lock(table.Mutex);
  const std::uintptr_t value = table.Next;
  table.Next += 4;
  table.Objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.Mutex);
  const auto found = table.Objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == table.Objects.end() ? nullptr : found->second;
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case ENOTTY:  // the path exists but is no serial device
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:  // flock: another opener holds the device
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ECANCELED:
      return ERROR_OPERATION_ABORTED;
    case ETIMEDOUT:
      return ERROR_SEM_TIMEOUT;
    default:
      // EIO (a line that hung up, an adapter pulled out) and the rest: the
      // device no longer works.
      return ERROR_GEN_FAILURE;
  }
}

BOOL Fail(DWORD error) {
  lastError = error;
  return FALSE;
}

void SetSignalled(Event& event, bool signalled) {
  {
    std::lock_guard lock(SyncMutex());
    event.Signalled = signalled;
  }
  if (signalled) SyncChanged().notify_all();
}

void Complete(OVERLAPPED* ov, const std::shared_ptr<Event>& event, DWORD status, DWORD bytes,
              DWORD* eventMask, DWORD events) {
  {
    std::lock_guard lock(SyncMutex());
    if (eventMask) *eventMask = events;
    ov->InternalHigh = bytes;
    ov->Internal = status;
    if (event) event->Signalled = true;
  }
  SyncChanged().notify_all();
}

}  // namespace win32posix

using namespace win32posix;

DWORD WINAPI GetLastError() { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.Mutex);
    const auto found = table.Objects.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (found == table.Objects.end()) return Fail(ERROR_INVALID_HANDLE);
    object = std::move(found->second);
    table.Objects.erase(found);
  }
  // Outside the table's lock: closing a device waits for its driver thread.
  object->Close();
  return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName) {
  // Named events are shared between processes on Windows; nothing here uses
  // them, and a private event under a name would silently break that promise.
  if (lpName) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddObject(std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  const auto event = Find<Event>(hEvent);
  if (!event) return Fail(ERROR_INVALID_HANDLE);
  SetSignalled(*event, true);
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  const auto event = Find<Event>(hEvent);
  if (!event) return Fail(ERROR_INVALID_HANDLE);
  SetSignalled(*event, false);
  return TRUE;
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    Fail(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Event>> events;
  for (DWORD i = 0; i < nCount; ++i) {
    events.push_back(Find<Event>(lpHandles[i]));
    if (!events.back()) {
      Fail(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  // An auto-reset event is consumed by the wait that it releases.
  const auto take = [](Event& event) {
    if (!event.Manual) event.Signalled = false;
  };
  const auto ready = [&]() -> std::optional<DWORD> {
    if (bWaitAll) {
      for (const auto& event : events) {
        if (!event->Signalled) return std::nullopt;
      }
      for (const auto& event : events) take(*event);
      return WAIT_OBJECT_0;
    }
    for (DWORD i = 0; i < nCount; ++i) {
      if (events[i]->Signalled) {
        take(*events[i]);
        return WAIT_OBJECT_0 + i;
      }
    }
    return std::nullopt;
  };
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
  std::unique_lock lock(SyncMutex());
  for (;;) {
    if (const auto result = ready()) return *result;
    if (dwMilliseconds == INFINITE) {
      SyncChanged().wait(lock);
    } else if (SyncChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
      if (const auto result = ready()) return *result;
      return WAIT_TIMEOUT;
    }
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
  if (!FindObject(hFile)) return Fail(ERROR_INVALID_HANDLE);
  if (!lpOverlapped || !lpNumberOfBytesTransferred) return Fail(ERROR_INVALID_PARAMETER);
  std::unique_lock lock(SyncMutex());
  // The block's own state, not its event, says when the operation is over:
  // the event may be shared, reset by someone else, or absent.
  if (bWait) {
    SyncChanged().wait(lock, [&] { return lpOverlapped->Internal != StatusPending; });
  } else if (lpOverlapped->Internal == StatusPending) {
    return Fail(ERROR_IO_INCOMPLETE);
  }
  *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
  const auto status = static_cast<DWORD>(lpOverlapped->Internal);
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}
