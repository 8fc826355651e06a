#include "Comms.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <utility>

#include "Dialogs.h"
#include "Guard.h"
#ifndef _WIN32
#include "PortOpening.h"
#endif

#ifdef _WIN32
namespace {
// Windows announces an arriving device only to a window, through
// WM_DEVICECHANGE; the port has none, so there a lost device stays lost
// until the port is opened again.
BOOL WaitCommReturn(HANDLE, LPOVERLAPPED) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
}  // namespace
#else
#include "CommReturn.h"
#endif

namespace {

// The system event bits in the fixed order every delivery follows, with the
// setting that selects each.
struct TEventRow {
  DWORD Bit;
  TEvent Event;
};
constexpr TEventRow DeliveryOrder[] = {
    {EV_RXCHAR, evRxChar}, {EV_TXEMPTY, evTxEmpty},  {EV_BREAK, evBreak},   {EV_RING, evRing},
    {EV_CTS, evCTS},       {EV_DSR, evDSR},          {EV_RXFLAG, evRxFlag}, {EV_RLSD, evRLSD},
    {EV_ERR, evError},     {EV_RX80FULL, evRx80Full}};

constexpr DWORD BaudRates[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                               14400, 19200, 38400, 56000, 57600, 115200};

std::string WithCode(const char* text, DWORD code) { return text + vcl::IntToStr(code); }

}  // namespace

std::uint32_t BaudRateBps(TBaudRate BaudRate) {
  return BaudRate < std::size(BaudRates) ? BaudRates[BaudRate] : 0;
}

namespace {

// Settings files can carry any byte into an enumeration; the device block
// must never be built from a value outside its list.
void CheckOrdinal(unsigned value, unsigned last) {
  if (value > last) throw vcl::ERangeError();
}

DWORD TimeoutValue(std::int32_t value) {
  if (value < -1) throw vcl::ERangeError();
  return value == -1 ? MAXDWORD : static_cast<DWORD>(value);
}

// A device that no longer answers is gone: a removed USB adapter fails every
// call (Windows says access denied or bad command, Linux an I/O error), a
// purged wait on a working one does not.
bool DeviceLost(HANDLE device) {
  DCB state;
  std::memset(&state, 0, sizeof state);
  state.DCBlength = sizeof state;
  return !GetCommState(device, &state);
}

// A handler that throws must not end the event thread nor stop deliveries:
// its failure goes to the application error box, on the main thread. A
// port failure on a device that went is that loss, which the event thread
// reports next, once.
void Deliver(const std::function<void()>& raise, HANDLE device) {
  std::string message;
  try {
    raise();
    return;
  } catch (const EComPort& e) {
    if (DeviceLost(device)) return;
    message = e.what();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  vcl::TThread::Synchronize([&] { vcl::Dialogs().ShowException(message); });
}

}  // namespace

// Stands in for the hidden notification window of smWindow: a message sent to
// it is handled by the port's WindowMethod on the main thread, and the sender
// waits until it has been handled. It rides on Synchronize rather than on a
// window queue because the main thread's wait for the event thread to end
// serves synchronized calls, so a delivery in progress during Close completes.
class TComNotifier {
 public:
  explicit TComNotifier(TComPort& port) : port_(port) {}

  void Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    vcl::TThread::Synchronize([&] {
      vcl::Guard([&] {
        try {
          port_.WindowMethod(message);
        } catch (const EComPort&) {
          // As for the other methods: the loss is reported next, once.
          if (!DeviceLost(port_.Handle())) throw;
        }
      });
    });
  }

 private:
  TComPort& port_;
};

// One overlapped transfer. The block owns the bytes the driver works on, so a
// pending write does not depend on the caller's string and a pending read
// fills the caller's string only once it has completed.
struct TComPort::TAsyncBlock {
  OVERLAPPED Overlapped;
  std::string Data;
  std::string* Target = nullptr;
};

void TParity::AssignTo(vcl::TPersistent& dest) const {
  if (auto* target = dynamic_cast<TParity*>(&dest)) {
    target->Bits = Bits;
    target->Check = Check;
    target->Replace = Replace;
    target->ReplaceChar = ReplaceChar;
    return;
  }
  vcl::TPersistent::AssignTo(dest);
}

void TFlowControl::AssignTo(vcl::TPersistent& dest) const {
  if (auto* target = dynamic_cast<TFlowControl*>(&dest)) {
    target->OutCtsFlow = OutCtsFlow;
    target->OutDsrFlow = OutDsrFlow;
    target->ControlDtr = ControlDtr;
    target->ControlRts = ControlRts;
    target->XonXoffOut = XonXoffOut;
    target->XonXoffIn = XonXoffIn;
    return;
  }
  vcl::TPersistent::AssignTo(dest);
}

void TComTimeouts::AssignTo(vcl::TPersistent& dest) const {
  if (auto* target = dynamic_cast<TComTimeouts*>(&dest)) {
    target->ReadInterval = ReadInterval;
    target->ReadTotalMultiplier = ReadTotalMultiplier;
    target->ReadTotalConstant = ReadTotalConstant;
    target->WriteTotalMultiplier = WriteTotalMultiplier;
    target->WriteTotalConstant = WriteTotalConstant;
    return;
  }
  vcl::TPersistent::AssignTo(dest);
}

TComThread::TComThread(TComPort* AComPort)
    : vcl::TThread(true),
      ComPort(AComPort),
      StopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  for (const TEventRow& row : DeliveryOrder) {
    if (ComPort->Events.Contains(row.Event)) WatchedMask |= row.Bit;
  }
  SetCommMask(ComPort->Handle(), WatchedMask);
  Start();
}

TComThread::~TComThread() {
  Stop();
  Terminate();
  WaitFor();
}

void TComThread::Stop() { SetEvent(StopEvent); }

void TComThread::Execute() {
  HANDLE device = ComPort->Handle();
  OVERLAPPED overlapped;
  std::memset(&overlapped, 0, sizeof overlapped);
  overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  const HANDLE waitList[2] = {StopEvent, overlapped.hEvent};
  bool waitPending = false;
  DWORD transferred = 0;
  for (;;) {
    // A wait that cannot start on a device that still answers would fail
    // again at once: the thread ends rather than spin, and the port stays
    // open without deliveries until it is closed.
    if (!WaitCommEvent(device, &EventMask, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
      if (DeviceLost(device) && AwaitReturn(device, overlapped)) continue;
      break;
    }
    waitPending = true;
    const DWORD signalled = WaitForMultipleObjects(2, waitList, FALSE, INFINITE);
    if (signalled != WAIT_OBJECT_0 + 1) break;
    waitPending = false;
    if (GetOverlappedResult(device, &overlapped, &transferred, FALSE)) {
      DispatchEvents();
    } else if (DeviceLost(device) && !AwaitReturn(device, overlapped)) {
      break;
    }
    // Otherwise the wait ended in error on a working device (a purge): it
    // is dropped and the thread waits again.
  }
  if (waitPending) {
    // The driver would otherwise complete the outstanding wait into
    // EventMask and the block after this object is gone: a new event mask
    // ends the wait, and the thread waits for it to finish.
    SetCommMask(device, 0);
    GetOverlappedResult(device, &overlapped, &transferred, TRUE);
  }
  PurgeComm(device, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  CloseHandle(overlapped.hEvent);
  CloseHandle(StopEvent);
}

void TComThread::DispatchEvents() {
  switch (ComPort->SyncMethod()) {
    case smSynchronize:
      Synchronize([this] { DoEvents(); });
      break;
    case smWindow:
      SendEvents();
      break;
    case smNone:
      DoEvents();
      break;
  }
}

void TComThread::DoEvents() {
  for (const TEventRow& row : DeliveryOrder) {
    if (EventMask & row.Bit) Deliver([&] { ComPort->RaiseEvent(row.Bit); }, ComPort->Handle());
  }
}

void TComThread::Notify(const std::function<void()>& raiser) {
  const auto raise = [&] { Deliver(raiser, ComPort->Handle()); };
  if (ComPort->SyncMethod() == smNone) {
    raise();
  } else {
    Synchronize(raise);
  }
}

bool TComThread::AwaitReturn(HANDLE& device, OVERLAPPED& overlapped) {
  Notify([this] { ComPort->DoDeviceLost(); });
  const HANDLE waitList[2] = {StopEvent, overlapped.hEvent};
  DWORD transferred = 0;
  for (;;) {
    if (!WaitCommReturn(device, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
      // Nothing will tell of the device's return: only the port's Close
      // ends the wait.
      WaitForSingleObject(StopEvent, INFINITE);
      return false;
    }
    if (WaitForMultipleObjects(2, waitList, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
      // The wait still writes into the block: it ends before the block goes.
      PurgeComm(device, PURGE_RXABORT);
      GetOverlappedResult(device, &overlapped, &transferred, TRUE);
      return false;
    }
    if (!GetOverlappedResult(device, &overlapped, &transferred, FALSE)) continue;
    // The handle changes on the main thread, which every other use of it
    // runs on; a port that is closing opens nothing.
    bool back = false;
    Synchronize(
        [&] { back = WaitForSingleObject(StopEvent, 0) != WAIT_OBJECT_0 && ComPort->Reconnect(); });
    if (!back) continue;
    device = ComPort->Handle();
    SetCommMask(device, WatchedMask);
    Notify([this] { ComPort->DoDeviceRestored(); });
    return true;
  }
}

void TComThread::SendEvents() {
  for (const TEventRow& row : DeliveryOrder) {
    if (EventMask & row.Bit) ComPort->FNotifyWindow->Send(WM_COMEVENT, row.Bit, 0);
  }
}

TComPort::TComPort(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner),
      Parity(new TParity),
      Timeouts(new TComTimeouts),
      FlowControl(new TFlowControl),
      AsyncStack(new TStack) {}

TComPort::~TComPort() {
  try {
    Close();
  } catch (...) {
    // A failed abort or a throwing OnClose must not leave a thread or a
    // device behind the component.
    StopEventThread();
    delete FNotifyWindow;
    FNotifyWindow = nullptr;
    DestroyHandle();
    FConnected = false;
  }
  while (!AsyncStack->IsEmpty()) DoneAsync(static_cast<TAsyncBlock*>(AsyncStack->Pop()));
  delete AsyncStack;
  delete FlowControl;
  delete Timeouts;
  delete Parity;
}

void TComPort::SetSyncMethod(TSyncMethod Value) {
  if (Value == FSyncMethod) return;
  if (FConnected) throw EComPort("Cannot set SyncMethod while connected");
  FSyncMethod = Value;
}

std::string TComPort::PortName() const {
  if (Port > COM8) return {};
  return "COM" + vcl::IntToStr(Port + 1);
}

void TComPort::Open() {
  Close();
  CreateHandle();
  Parity->ActiveBits = Parity->Bits;
  try {
    ApplySettings();
  } catch (...) {
    // The device is open but the port is not: close it, or the next Open of
    // the same device would find it busy.
    DestroyHandle();
    throw;
  }
  // The notifier exists before the thread can send it anything.
  if (FSyncMethod == smWindow) FNotifyWindow = new TComNotifier(*this);
  if (!Events.Empty()) {
    FEventThread = new TComThread(this);
    FThreadCreated = true;
  } else {
    FThreadCreated = false;
  }
  FConnected = true;
  if (OnOpen) OnOpen(this);
}

void TComPort::Close() {
  if (!FConnected) return;
  AbortAllAsync();
  if (FThreadCreated) StopEventThread();
  if (FSyncMethod == smWindow) {
    delete FNotifyWindow;
    FNotifyWindow = nullptr;
  }
  DestroyHandle();
  FConnected = false;
  if (OnClose) OnClose(this);
}

void TComPort::StopEventThread() {
  delete FEventThread;
  FEventThread = nullptr;
}

bool TComPort::CreateHandle() { return OpenHandle(PortName()); }

bool TComPort::OpenHandle(std::string Name) {
#ifndef _WIN32
  // Portas.Cnf stays with the other settings files, wherever the current
  // folder has moved since the start.
  win32posix::SetPortsFolder(Directory);
#endif
  FHandle = CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
  const DWORD error = GetLastError();
#ifndef _WIN32
  FDeviceName = win32posix::LastPortDevice();
#else
  FDeviceName = std::move(Name);
#endif
  if (FHandle == INVALID_HANDLE_VALUE) {
    // The first line is the one callers and logs know; the second says what
    // to do about it, where the system can tell.
    std::string message = WithCode("Unable to open com port: ", error);
#ifndef _WIN32
    if (const std::string advice = win32posix::LastPortAdvice(); !advice.empty()) {
      message += "\n" + advice;
    }
#endif
    throw EComHandle(message);
  }
  return true;
}

bool TComPort::Reconnect() {
  const HANDLE lost = FHandle;
  try {
    // The device the port was lost on, not the name looked up anew: the
    // ports file may have changed or be half written meanwhile, and frames
    // meant for this line must not go out on another.
    OpenHandle(FDeviceName);
    ApplySettings();
  } catch (const std::exception&) {
    DestroyHandle();
    FHandle = lost;
    return false;
  }
  CloseHandle(lost);
  return true;
}

void TComPort::DestroyHandle() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  FHandle = INVALID_HANDLE_VALUE;
}

void TComPort::ApplySettings() {
  const char* const stateError = "Unable to set com state: ";
  if (!SetupComm(FHandle, ReadBufSize, WriteBufSize))
    throw EComState(WithCode(stateError, GetLastError()));

  // The XON/XOFF limits are 16-bit members of the block.
  if (ReadBufSize / 4 > 0xFFFF) throw vcl::ERangeError();
  CheckOrdinal(BaudRate, br115200);
  CheckOrdinal(DataBits, dbEight);
  CheckOrdinal(StopBits, sbTwoStopBits);
  CheckOrdinal(Parity->ActiveBits, prSpace);
  CheckOrdinal(FlowControl->ControlDtr, dtrHandshake);
  CheckOrdinal(FlowControl->ControlRts, rtsToggle);
  std::memset(&FDCB, 0, sizeof FDCB);
  FDCB.DCBlength = sizeof FDCB;
  FDCB.BaudRate = BaudRates[BaudRate];
  FDCB.fBinary = 1;
  FDCB.fParity = Parity->Check;
  FDCB.fOutxCtsFlow = FlowControl->OutCtsFlow;
  FDCB.fOutxDsrFlow = FlowControl->OutDsrFlow;
  FDCB.fDtrControl = FlowControl->ControlDtr;
  FDCB.fOutX = FlowControl->XonXoffOut;
  FDCB.fInX = FlowControl->XonXoffIn;
  FDCB.fErrorChar = Parity->Replace;
  FDCB.fNull = DiscardNull;
  FDCB.fRtsControl = FlowControl->ControlRts;
  FDCB.XonLim = static_cast<WORD>(ReadBufSize / 4);
  FDCB.XoffLim = static_cast<WORD>(ReadBufSize / 4);
  FDCB.ByteSize = static_cast<BYTE>(DataBits + 5);
  FDCB.Parity = Parity->ActiveBits;
  FDCB.StopBits = StopBits;
  FDCB.XonChar = 0x11;
  FDCB.XoffChar = 0x13;
  FDCB.ErrorChar = static_cast<char>(Parity->Replace ? Parity->ReplaceChar : 0);
  FDCB.EofChar = 0;
  FDCB.EvtChar = static_cast<char>(EventChar);
  if (!SetCommState(FHandle, &FDCB)) throw EComState(WithCode(stateError, GetLastError()));

  COMMTIMEOUTS timeouts;
  if (!GetCommTimeouts(FHandle, &timeouts)) throw EComState(WithCode(stateError, GetLastError()));
  timeouts.ReadIntervalTimeout = TimeoutValue(Timeouts->ReadInterval);
  timeouts.ReadTotalTimeoutMultiplier = TimeoutValue(Timeouts->ReadTotalMultiplier);
  timeouts.ReadTotalTimeoutConstant = TimeoutValue(Timeouts->ReadTotalConstant);
  timeouts.WriteTotalTimeoutMultiplier = TimeoutValue(Timeouts->WriteTotalMultiplier);
  timeouts.WriteTotalTimeoutConstant = TimeoutValue(Timeouts->WriteTotalConstant);
  if (!SetCommTimeouts(FHandle, &timeouts)) throw EComState(WithCode(stateError, GetLastError()));
}

std::int32_t TComPort::InputCount() {
  DWORD errors = 0;
  COMSTAT status;
  std::memset(&status, 0, sizeof status);
  if (!ClearCommError(FHandle, &errors, &status)) {
    throw EComStatus(WithCode("Unable to read com status: ", GetLastError()));
  }
  return static_cast<std::int32_t>(status.cbInQue);
}

TComPort::TAsyncBlock* TComPort::InitAsync() {
  auto* block = new TAsyncBlock;
  std::memset(&block->Overlapped, 0, sizeof block->Overlapped);
  block->Overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return block;
}

void TComPort::DoneAsync(TAsyncBlock* Block) {
  CloseHandle(Block->Overlapped.hEvent);
  delete Block;
}

std::int32_t TComPort::FinishAsync(TAsyncBlock* Block, bool Wait) {
  DWORD transferred = 0;
  bool ok = !Wait || WaitForSingleObject(Block->Overlapped.hEvent, INFINITE) == WAIT_OBJECT_0;
  if (ok) ok = GetOverlappedResult(FHandle, &Block->Overlapped, &transferred, FALSE);
  const DWORD error = ok ? 0 : GetLastError();
  if (ok && Block->Target) {
    std::string& target = *Block->Target;
    if (target.size() < transferred) target.resize(transferred);
    std::copy_n(Block->Data.begin(), transferred, target.begin());
  }
  DoneAsync(Block);
  if (!ok) throw EComIO(WithCode("Operation failed: ", error));
  return static_cast<std::int32_t>(transferred);
}

std::int32_t TComPort::WriteString(const std::string& Str, bool WaitFor) {
  TAsyncBlock* block = InitAsync();
  block->Data = Str;
  AsyncStack->Push(block);
  DWORD written = 0;
  if (WriteFile(FHandle, block->Data.data(), static_cast<DWORD>(block->Data.size()), &written,
                &block->Overlapped)) {
    AsyncStack->Pop();
    return FinishAsync(block, false);
  }
  if (GetLastError() == ERROR_IO_PENDING) return WaitFor ? WaitForLastAsync() : -1;
  // Refused at once (a port that did not open, for instance): the request
  // just gets no reply, which the caller's time-out reports.
  AsyncStack->Pop();
  DoneAsync(block);
  return 0;
}

std::int32_t TComPort::ReadString(std::string& Str, std::int32_t Count, bool WaitFor) {
  const std::size_t length = Count > 0 ? static_cast<std::size_t>(Count) : 0;
  Str.resize(length);
  TAsyncBlock* block = InitAsync();
  block->Data.resize(length);
  block->Target = &Str;
  AsyncStack->Push(block);
  DWORD read = 0;
  if (ReadFile(FHandle, block->Data.data(), static_cast<DWORD>(length), &read,
               &block->Overlapped)) {
    AsyncStack->Pop();
    return FinishAsync(block, false);
  }
  const DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) return WaitFor ? WaitForLastAsync() : -1;
  AsyncStack->Pop();
  DoneAsync(block);
  throw EComIO(WithCode("Operation aborted: ", error));
}

std::int32_t TComPort::WaitForLastAsync() {
  if (AsyncStack->IsEmpty()) return -2;
  return FinishAsync(static_cast<TAsyncBlock*>(AsyncStack->Pop()), true);
}

void TComPort::AbortAllAsync() {
  if (AsyncStack->IsEmpty()) return;
  if (!PurgeComm(FHandle, PURGE_TXABORT | PURGE_RXABORT)) {
    throw EComIO(WithCode("Cannot abort operation: ", GetLastError()));
  }
  // A cancelled operation still completes into its block; only a finished
  // one may be released. Its caller's string is not touched any more.
  while (!AsyncStack->IsEmpty()) {
    auto* block = static_cast<TAsyncBlock*>(AsyncStack->Pop());
    DWORD transferred = 0;
    GetOverlappedResult(FHandle, &block->Overlapped, &transferred, TRUE);
    DoneAsync(block);
  }
}

void TComPort::WindowMethod(TMessage& Message) {
  if (Message.Msg == WM_COMEVENT) {
    RaiseEvent(static_cast<DWORD>(Message.WParam));
    Message.Result = 0;
    return;
  }
  // The notifier is no system window, so there is no default processing.
  Message.Result = 0;
}

bool TComPort::RaiseEvent(DWORD Bit) {
  switch (Bit) {
    case EV_RXCHAR:
      DoRxChar();
      return true;
    case EV_TXEMPTY:
      DoTxEmpty();
      return true;
    case EV_BREAK:
      DoBreak();
      return true;
    case EV_RING:
      DoRing();
      return true;
    case EV_CTS:
      DoCTS();
      return true;
    case EV_DSR:
      DoDSR();
      return true;
    case EV_RXFLAG:
      DoRxFlag();
      return true;
    case EV_RLSD:
      DoRLSD();
      return true;
    case EV_ERR:
      DoError();
      return true;
    case EV_RX80FULL:
      DoRx80Full();
      return true;
    default:
      return false;
  }
}

void TComPort::DoRxChar() {
  if (OnRxChar) {
    const std::int32_t inQue = InputCount();
    OnRxChar(this, inQue);
  }
}
void TComPort::DoTxEmpty() {
  if (OnTxEmpty) OnTxEmpty(this);
}
void TComPort::DoBreak() {
  if (OnBreak) OnBreak(this);
}
void TComPort::DoRing() {
  if (OnRing) OnRing(this);
}
void TComPort::DoCTS() {
  if (OnCTS) OnCTS(this);
}
void TComPort::DoDSR() {
  if (OnDSR) OnDSR(this);
}
void TComPort::DoRxFlag() {
  if (OnRxFlag) OnRxFlag(this);
}
void TComPort::DoRLSD() {
  if (OnRLSD) OnRLSD(this);
}
void TComPort::DoError() {
  if (OnError) OnError(this);
}
void TComPort::DoRx80Full() {
  if (OnRx80Full) OnRx80Full(this);
}
void TComPort::DoDeviceLost() {
  if (OnDeviceLost) OnDeviceLost(this);
}
void TComPort::DoDeviceRestored() {
  if (OnDeviceRestored) OnDeviceRestored(this);
}
