// The Win32 side of a port handle: opening by port name, the device control
// block, overlapped reads, writes and comm-event waits completed by a driver
// thread that sleeps in poll() on the line and a wake-up descriptor. What
// the line is, a serial device or a serial port across the network, is the
// Line's business (Line.h).
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "CommReturn.h"
#include "Line.h"
#include "PortOpening.h"
#include "Win32Posix.h"

namespace win32posix {
namespace {

struct Operation {
  OVERLAPPED* Ov = nullptr;
  std::shared_ptr<Event> Done;
  BYTE* In = nullptr;
  const BYTE* Out = nullptr;
  DWORD Count = 0;
  DWORD Moved = 0;
  DWORD* EventMask = nullptr;
  std::optional<Clock::time_point> Deadline;  // total time-out
  std::optional<Clock::duration> Interval;    // longest gap between bytes
  Clock::time_point LastByte;
  bool AnyByte = false;  // done as soon as one byte came
};

struct Device : KernelObject {
  Device(std::unique_ptr<Line> line, int wake, bool overlapped)
      : L(std::move(line)), WakeFd(wake), Overlapped(overlapped) {}
  ~Device() override { Close(); }

  std::unique_ptr<Line> L;  // released at the closing, which frees the device at once
  const int WakeFd;
  const bool Overlapped;
  std::thread Driver;

  std::mutex Mutex;  // guards everything below, and the line
  bool Closed = false;
  bool HungUp = false;
  bool Draining = false;
  bool DrainWanted = false;
  DCB State{};
  COMMTIMEOUTS Timeouts{MAXDWORD, 0, 0, 0, 0};
  DWORD InQueue = 4096;
  DWORD OutQueue = 4096;
  DWORD Mask = 0;
  DWORD Occurred = 0;
  std::optional<Operation> Wait;
  std::deque<Operation> Reads;
  std::deque<Operation> Writes;
  // Bytes the driver thread took from the line ahead of the reader. Taking
  // them is how a new arrival is told from bytes already announced (poll()
  // reports input for as long as any is waiting), and how the event
  // character and the 80% mark are seen.
  std::deque<BYTE> Input;
  DWORD LineErrors = 0;
  // The wait for a line that went to come back.
  std::optional<Operation> Return;

  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(WakeFd, &one, sizeof one);
  }

  void Close() override {
    {
      std::lock_guard lock(Mutex);
      if (Closed) return;
      Closed = true;
      AbortAll(ERROR_OPERATION_ABORTED);
      if (Draining) L->StopDrain();
    }
    Wake();
    if (Driver.joinable()) Driver.join();
    {
      std::lock_guard lock(Mutex);
      L.reset();
    }
    close(WakeFd);
  }

  void Finish(Operation& op, DWORD status, DWORD events = 0) {
    Complete(op.Ov, op.Done, status, op.Moved, op.EventMask, events);
  }

  void AbortReads(DWORD status) {
    for (Operation& op : Reads) Finish(op, status);
    Reads.clear();
    if (Wait) Finish(*Wait, status);
    Wait.reset();
    if (Return) Finish(*Return, status);
    Return.reset();
  }

  void AbortWrites(DWORD status) {
    for (Operation& op : Writes) Finish(op, status);
    Writes.clear();
  }

  void AbortAll(DWORD status) {
    AbortReads(status);
    AbortWrites(status);
  }

  void MarkHungUp() {
    HungUp = true;
    DrainWanted = false;
    // A read that already holds bytes delivers them; nothing else can end
    // well on a line that is gone.
    for (Operation& op : Reads) Finish(op, op.Moved > 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE);
    Reads.clear();
    if (Wait) Finish(*Wait, ERROR_GEN_FAILURE);
    Wait.reset();
    AbortWrites(ERROR_GEN_FAILURE);
  }

  void Raise(DWORD bits) {
    Occurred |= bits & Mask;
    if (Wait && Occurred) {
      Finish(*Wait, ERROR_SUCCESS, Occurred);
      Occurred = 0;
      Wait.reset();
    }
  }

  // Reads what the line has, up to max bytes.
  std::size_t ReadDevice(BYTE* into, std::size_t max) {
    std::size_t got = 0;
    while (got < max && !HungUp) {
      const long n = L->Read(into + got, max - got);
      if (n > 0) {
        std::size_t kept = static_cast<std::size_t>(n);
        if (State.fNull) {
          kept = static_cast<std::size_t>(std::remove(into + got, into + got + kept, 0) -
                                          (into + got));
        }
        got += kept;
      } else if (n == 0) {
        break;
      } else {
        MarkHungUp();
      }
    }
    return got;
  }

  // Line errors and breaks, where the line counts them, as events.
  DWORD CheckLine() {
    const DWORD errors = L->TakeLineErrors();
    LineErrors |= errors;
    return ((errors & CE_BREAK) ? EV_BREAK : 0) | ((errors & ~CE_BREAK) ? EV_ERR : 0);
  }

  void PullInput() {
    BYTE buffer[512];
    DWORD events = 0;
    for (;;) {
      const std::size_t room = std::min<std::size_t>(
          sizeof buffer, InQueue - std::min<std::size_t>(InQueue, Input.size()));
      if (room == 0) break;
      const std::size_t got = ReadDevice(buffer, room);
      if (got == 0) break;
      const std::size_t before = Input.size();
      Input.insert(Input.end(), buffer, buffer + got);
      events |= EV_RXCHAR;
      if (std::find(buffer, buffer + got, static_cast<BYTE>(State.EvtChar)) != buffer + got) {
        events |= EV_RXFLAG;
      }
      const std::size_t full = InQueue * 8 / 10;
      if (before < full && Input.size() >= full) events |= EV_RX80FULL;
    }
    Raise(events | CheckLine());
  }

  bool ReadDone(const Operation& op, Clock::time_point now) const {
    return op.Moved == op.Count || (op.AnyByte && op.Moved > 0) ||
           (op.Deadline && now >= *op.Deadline) ||
           (op.Interval && op.Moved > 0 && now - op.LastByte >= *op.Interval);
  }

  void TakeInput(Operation& op, Clock::time_point now) {
    const std::size_t n = std::min<std::size_t>(op.Count - op.Moved, Input.size());
    if (n == 0) return;
    std::copy_n(Input.begin(), n, op.In + op.Moved);
    Input.erase(Input.begin(), Input.begin() + static_cast<std::ptrdiff_t>(n));
    op.Moved += static_cast<DWORD>(n);
    op.LastByte = now;
  }

  void FeedReads(Clock::time_point now) {
    while (!Reads.empty()) {
      Operation& op = Reads.front();
      TakeInput(op, now);
      if (!ReadDone(op, now)) break;
      Finish(op, ERROR_SUCCESS);
      Reads.pop_front();
    }
  }

  // Hands bytes to the line; false when the line failed.
  bool Push(Operation& op) {
    while (op.Moved < op.Count) {
      const long n = L->Write(op.Out + op.Moved, op.Count - op.Moved);
      if (n > 0) {
        op.Moved += static_cast<DWORD>(n);
      } else if (n == 0) {
        return true;
      } else {
        return false;
      }
    }
    DrainWanted = true;
    return true;
  }

  void PushWrites(Clock::time_point now) {
    while (!Writes.empty()) {
      Operation& op = Writes.front();
      if (!Push(op)) {
        MarkHungUp();
        return;
      }
      if (op.Moved < op.Count && !(op.Deadline && now >= *op.Deadline)) break;
      Finish(op, op.Moved == op.Count ? ERROR_SUCCESS : ERROR_SEM_TIMEOUT);
      Writes.pop_front();
    }
    // Writes that have not started yet time out on their own clock too.
    std::erase_if(Writes, [&](Operation& op) {
      if (!op.Deadline || now < *op.Deadline) return false;
      Finish(op, ERROR_SEM_TIMEOUT);
      return true;
    });
  }

  std::optional<Clock::time_point> NextDeadline() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&](std::optional<Clock::time_point> at) {
      if (at && (!next || *at < *next)) next = at;
    };
    for (const Operation& op : Reads) {
      consider(op.Deadline);
      if (op.Interval && op.Moved > 0) consider(op.LastByte + *op.Interval);
    }
    for (const Operation& op : Writes) consider(op.Deadline);
    if (HungUp && Return) consider(L->ReturnDeadline());
    return next;
  }

  // Waits for the output to leave the line, without holding the lock, so
  // calls from other threads go on meanwhile (pending operations wait for the
  // drain, a few character times); then reports the empty transmitter.
  void DrainOutput(std::unique_lock<std::mutex>& lock) {
    DrainWanted = false;
    Draining = true;
    lock.unlock();
    L->Drain();
    lock.lock();
    Draining = false;
    if (Closed || HungUp || DrainWanted || !Writes.empty()) return;
    L->AfterDrain();
    Raise(EV_TXEMPTY);
  }

  void Run() {
    std::unique_lock lock(Mutex);
    short revents = 0;
    short returnEvents = 0;
    bool returnNews = false;
    while (!Closed) {
      const Clock::time_point now = Clock::now();
      if (!HungUp) {
        const bool working = L->Serve(revents);
        if (revents & (POLLIN | POLLHUP | POLLERR)) PullInput();
        if (!working && !HungUp) MarkHungUp();
      } else if (Return && (returnNews || (L->ReturnDeadline() && now >= *L->ReturnDeadline()))) {
        if (L->Returned(returnEvents, now)) {
          Finish(*Return, ERROR_SUCCESS);
          Return.reset();
        }
      }
      FeedReads(now);
      PushWrites(now);
      if (DrainWanted && Writes.empty() && !L->Holding()) {
        DrainOutput(lock);
        revents = 0;
        continue;
      }
      pollfd fds[2] = {{WakeFd, POLLIN, 0}, L->PollFor(Input.size() < InQueue, !Writes.empty())};
      // A line that went keeps reporting it, so its place goes to what
      // tells of its return, while someone waits for it to come back.
      if (HungUp) fds[1] = Return ? L->ReturnPoll() : pollfd{-1, 0, 0};
      int timeout = -1;
      if (const auto next = NextDeadline()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
        timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1 << 30));
      }
      lock.unlock();
      while (poll(fds, 2, timeout) < 0 && errno == EINTR) {
      }
      lock.lock();
      revents = HungUp ? 0 : fds[1].revents;
      returnNews = HungUp && fds[1].fd >= 0 && fds[1].revents != 0;
      returnEvents = returnNews ? fds[1].revents : 0;
      if (fds[0].revents & POLLIN) {
        std::uint64_t value = 0;
        [[maybe_unused]] const auto got = read(WakeFd, &value, sizeof value);
      }
    }
  }
};

// Lets an operation start on a block: its event is reset and its status
// reads as pending until the operation completes.
void Start(OVERLAPPED* ov, const std::shared_ptr<Event>& event) {
  std::lock_guard lock(SyncMutex());
  ov->Internal = StatusPending;
  ov->InternalHigh = 0;
  if (event) event->Signalled = false;
}

DWORD Result(OVERLAPPED* ov, DWORD& bytes) {
  std::lock_guard lock(SyncMutex());
  bytes = static_cast<DWORD>(ov->InternalHigh);
  return static_cast<DWORD>(ov->Internal);
}

// What a call on a device returns once its operation was submitted: at once
// when it is done, pending (997) on an overlapped handle, otherwise after
// waiting for it.
BOOL Conclude(Device& device, std::unique_lock<std::mutex>& lock, OVERLAPPED* ov, LPDWORD bytes) {
  DWORD moved = 0;
  DWORD status = Result(ov, moved);
  if (status == StatusPending) {
    device.Wake();
    lock.unlock();
    if (device.Overlapped) {
      if (bytes) *bytes = 0;
      return Fail(ERROR_IO_PENDING);
    }
    std::unique_lock sync(SyncMutex());
    SyncChanged().wait(sync, [&] { return ov->Internal != StatusPending; });
    moved = static_cast<DWORD>(ov->InternalHigh);
    status = static_cast<DWORD>(ov->Internal);
  }
  if (bytes) *bytes = moved;
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

// The checks every device call makes; on success the device is locked.
struct Access {
  std::shared_ptr<Device> Dev;
  std::unique_lock<std::mutex> Lock;
  DWORD Error = ERROR_SUCCESS;
  explicit Access(HANDLE handle) : Dev(Find<Device>(handle)) {
    if (!Dev) {
      Error = ERROR_INVALID_HANDLE;
      return;
    }
    Lock = std::unique_lock(Dev->Mutex);
    if (Dev->Closed) Error = ERROR_INVALID_HANDLE;
  }
};

// The block an operation runs on: the caller's for an overlapped handle
// (which must have one), otherwise a private one the call waits on.
struct Block {
  OVERLAPPED Own{};
  OVERLAPPED* Ov = nullptr;
  std::shared_ptr<Event> Done;
  DWORD Error = ERROR_SUCCESS;
  Block(const Device& device, OVERLAPPED* given) {
    if (!device.Overlapped) {
      Ov = &Own;
      return;
    }
    if (!given) {
      Error = ERROR_INVALID_PARAMETER;
      return;
    }
    Ov = given;
    if (given->hEvent) {
      Done = Find<Event>(given->hEvent);
      if (!Done) Error = ERROR_INVALID_HANDLE;
    }
  }
};

void FillDefaultState(DCB& dcb, DWORD baud) {
  dcb = DCB{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = baud;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
}

DWORD CheckState(const DCB& dcb) {
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS || !KnownSpeed(dcb.BaudRate)) {
    return ERROR_INVALID_PARAMETER;
  }
  // As Windows has it: 1.5 stop bits only with 5 data bits, 2 stop bits
  // never with 5, and XON must differ from XOFF when either is used.
  if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return ERROR_INVALID_PARAMETER;
  if (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) return ERROR_INVALID_PARAMETER;
  if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace win32posix

using namespace win32posix;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  PortOpening& opening = LastPortOpening();
  opening = PortOpening{};
  if (!lpFileName || dwCreationDisposition != OPEN_EXISTING) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  opening = ResolvePort(lpFileName);
  if (opening.Problem != OpenProblem::None) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<Line> line = opening.Network ? OpenNetworkLine(opening) : OpenTtyLine(opening);
  if (!line) return INVALID_HANDLE_VALUE;
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    Fail(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  const DWORD speed = line->Speed();
  auto device = std::make_shared<Device>(std::move(line), wake,
                                         (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0);
  FillDefaultState(device->State, speed);
  device->Driver = std::thread([raw = device.get()] { raw->Run(); });
  return AddObject(std::move(device));
}

BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (dwInQueue == 0 || dwOutQueue == 0) return Fail(ERROR_INVALID_PARAMETER);
  // The kernel's queues have a fixed size; this one bounds what the driver
  // thread takes in ahead of the reader.
  access.Dev->InQueue = dwInQueue;
  access.Dev->OutQueue = dwOutQueue;
  access.Dev->Wake();
  return TRUE;
}

BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  if (access.Dev->HungUp) return Fail(ERROR_GEN_FAILURE);
  const DWORD speed = access.Dev->L->Speed();
  if (speed == 0) return Fail(ErrorFromErrno(errno));
  *lpDCB = access.Dev->State;
  lpDCB->BaudRate = speed;
  return TRUE;
}

BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  const DCB& dcb = *lpDCB;
  if (const DWORD error = CheckState(dcb)) return Fail(error);
  Device& dev = *access.Dev;

  if (const DWORD error = dev.L->Apply(dcb)) return Fail(error);
  dev.State = dcb;
  dev.State.DCBlength = sizeof(DCB);
  return TRUE;
}

BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  *lpCommTimeouts = access.Dev->Timeouts;
  return TRUE;
}

BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  access.Dev->Timeouts = *lpCommTimeouts;
  return TRUE;
}

BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  dev.Mask = dwEvtMask;
  dev.Occurred = 0;
  // A new mask ends the wait in progress, reporting no event.
  if (dev.Wait) dev.Finish(*dev.Wait, ERROR_SUCCESS, 0);
  dev.Wait.reset();
  return TRUE;
}

BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  if (!lpEvtMask) return Fail(ERROR_INVALID_PARAMETER);
  *lpEvtMask = access.Dev->Mask;
  return TRUE;
}

BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!lpEvtMask || dev.Mask == 0 || dev.Wait) return Fail(ERROR_INVALID_PARAMETER);
  // Events that came before the hang-up are still told, the last bytes
  // among them; only then does the wait fail.
  if (dev.HungUp && dev.Occurred == 0) return Fail(ERROR_GEN_FAILURE);
  Start(block.Ov, block.Done);
  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  op.EventMask = lpEvtMask;
  dev.Wait = op;
  dev.Raise(0);  // events that came since the last wait end this one at once
  return Conclude(dev, access.Lock, block.Ov, nullptr);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!lpBuffer && nNumberOfBytesToRead > 0) return Fail(ERROR_INVALID_PARAMETER);
  if (dev.HungUp && dev.Input.empty()) return Fail(ERROR_GEN_FAILURE);
  Start(block.Ov, block.Done);

  const Clock::time_point now = Clock::now();
  const COMMTIMEOUTS& t = dev.Timeouts;
  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  op.In = static_cast<BYTE*>(lpBuffer);
  op.Count = nNumberOfBytesToRead;
  const bool atOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                      t.ReadTotalTimeoutConstant == 0;
  op.AnyByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
               t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
  const std::uint64_t total = op.AnyByte ? t.ReadTotalTimeoutConstant
                                         : std::uint64_t{t.ReadTotalTimeoutMultiplier} * op.Count +
                                               t.ReadTotalTimeoutConstant;
  if (total > 0 && !atOnce) op.Deadline = now + std::chrono::milliseconds(total);
  if (!op.AnyByte && t.ReadIntervalTimeout > 0 && t.ReadIntervalTimeout != MAXDWORD) {
    op.Interval = std::chrono::milliseconds(t.ReadIntervalTimeout);
  }

  // Reads are served in order: only the first one takes bytes at once, and
  // from the device no more than it asked for, so the rest are still there
  // to be announced.
  if (dev.Reads.empty()) {
    dev.TakeInput(op, now);
    const std::size_t got = dev.ReadDevice(op.In + op.Moved, op.Count - op.Moved);
    op.Moved += static_cast<DWORD>(got);
    if (got > 0) op.LastByte = now;
    if (op.Moved == op.Count || atOnce || (op.AnyByte && op.Moved > 0) || dev.HungUp) {
      dev.Finish(op, op.Moved > 0 || !dev.HungUp ? ERROR_SUCCESS : ERROR_GEN_FAILURE);
      return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesRead);
    }
  }
  dev.Reads.push_back(op);
  return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesRead);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!lpBuffer && nNumberOfBytesToWrite > 0) return Fail(ERROR_INVALID_PARAMETER);
  if (dev.HungUp) return Fail(ERROR_GEN_FAILURE);
  Start(block.Ov, block.Done);

  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  op.Out = static_cast<const BYTE*>(lpBuffer);
  op.Count = nNumberOfBytesToWrite;
  const COMMTIMEOUTS& t = dev.Timeouts;
  const std::uint64_t total =
      std::uint64_t{t.WriteTotalTimeoutMultiplier} * op.Count + t.WriteTotalTimeoutConstant;
  if (total > 0) op.Deadline = Clock::now() + std::chrono::milliseconds(total);
  if (op.Count > 0) dev.L->BeforeWrite();
  if (dev.Writes.empty()) {
    if (!dev.Push(op)) {
      const DWORD error = ErrorFromErrno(errno);
      if (error == ERROR_GEN_FAILURE) dev.MarkHungUp();
      dev.Finish(op, error);
      return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesWritten);
    }
    if (op.Moved == op.Count) {
      dev.Finish(op, ERROR_SUCCESS);
      dev.Wake();  // the driver thread reports the drained output
      return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesWritten);
    }
  }
  dev.Writes.push_back(op);
  return Conclude(dev, access.Lock, block.Ov, lpNumberOfBytesWritten);
}

BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  constexpr DWORD All = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  if (dwFlags == 0 || (dwFlags & ~All) != 0) return Fail(ERROR_INVALID_PARAMETER);
  Device& dev = *access.Dev;
  if (dwFlags & PURGE_TXABORT) dev.AbortWrites(ERROR_OPERATION_ABORTED);
  if (dwFlags & PURGE_RXABORT) dev.AbortReads(ERROR_OPERATION_ABORTED);
  if ((dwFlags & PURGE_TXCLEAR) && !dev.HungUp && !dev.L->FlushOutput()) {
    return Fail(ErrorFromErrno(errno));
  }
  if (dwFlags & PURGE_RXCLEAR) {
    dev.Input.clear();
    if (!dev.HungUp && !dev.L->FlushInput()) return Fail(ErrorFromErrno(errno));
  }
  return TRUE;
}

BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  int waiting = 0;
  if (!dev.HungUp && !dev.L->InputWaiting(waiting)) {
    const DWORD error = ErrorFromErrno(errno);
    if (error != ERROR_GEN_FAILURE) return Fail(error);
    // Hung up before the driver thread woke to it.
    dev.MarkHungUp();
  }
  // The bytes taken in before a hang-up are still there to be read, and
  // their count is what a reader asks for first; a device with nothing left
  // has no status any more.
  if (dev.HungUp && dev.Input.empty()) return Fail(ERROR_GEN_FAILURE);
  const DWORD queued = dev.HungUp ? 0 : dev.L->OutputQueued();
  if (!dev.HungUp) dev.CheckLine();
  if (lpErrors) *lpErrors = dev.LineErrors;
  dev.LineErrors = 0;
  if (lpStat) {
    *lpStat = COMSTAT{};
    lpStat->cbInQue = static_cast<DWORD>(dev.Input.size()) + static_cast<DWORD>(waiting);
    DWORD pending = queued;
    for (const Operation& op : dev.Writes) pending += op.Count - op.Moved;
    lpStat->cbOutQue = pending;
  }
  return TRUE;
}

BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  const DWORD error = access.Dev->L->Escape(dwFunc);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI WaitCommReturn(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
  Access access(hFile);
  if (access.Error) return Fail(access.Error);
  Device& dev = *access.Dev;
  Block block(dev, lpOverlapped);
  if (block.Error) return Fail(block.Error);
  if (!dev.HungUp) {
    // The caller may have seen the device fail before the driver thread
    // woke to it.
    if (dev.L->Gone()) dev.MarkHungUp();
  }
  if (!dev.HungUp || dev.Return) return Fail(ERROR_INVALID_PARAMETER);
  // A line that never comes back still waits: only a purge or closing ends
  // the wait then.
  if (!dev.L->BeginReturn()) return Fail(ErrorFromErrno(errno));
  Start(block.Ov, block.Done);
  Operation op;
  op.Ov = block.Ov;
  op.Done = block.Done;
  dev.Return = op;
  // What changed before the watch was set is seen now.
  if (dev.L->Returned(0, Clock::now())) {
    dev.Finish(*dev.Return, ERROR_SUCCESS);
    dev.Return.reset();
  }
  return Conclude(dev, access.Lock, block.Ov, nullptr);
}
