// The serial port component: its line settings, opening and closing the
// device, overlapped reads and writes, and the event thread that hands line
// events to the handlers. Plain C++ over the Win32 communications API, so the
// same source builds on Windows and, through the POSIX stand-in, on Linux.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "Classes.h"
#include "GenAlg.h"
#include "SysUtils.h"
#include "Threads.h"

// Each setting is one byte; the ordinals are what the settings file stores.
enum TBaudRate : std::uint8_t {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200
};
// Bits per second of a speed; 0 for an ordinal past the last, as a
// hand-edited settings file may hold.
std::uint32_t BaudRateBps(TBaudRate BaudRate);

enum TPortType : std::uint8_t { COM1, COM2, COM3, COM4, COM5, COM6, COM7, COM8 };
enum TStopBits : std::uint8_t { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
// Number of data bits = ordinal + 5.
enum TDataBits : std::uint8_t { dbFive, dbSix, dbSeven, dbEight };
enum TParityBits : std::uint8_t { prNone, prOdd, prEven, prMark, prSpace };
enum TDtrFlowControl : std::uint8_t { dtrDisable, dtrEnable, dtrHandshake };
enum TRtsFlowControl : std::uint8_t { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TEvent : std::uint8_t {
  evRxChar,
  evTxEmpty,
  evRxFlag,
  evRing,
  evBreak,
  evCTS,
  evDSR,
  evError,
  evRLSD,
  evRx80Full
};
enum TSyncMethod : std::uint8_t { smSynchronize, smWindow, smNone };

// A set of TEvent in 16 bits: bit n is the event of ordinal n.
class TEvents {
 public:
  constexpr TEvents() = default;
  constexpr TEvents(std::initializer_list<TEvent> events) {
    for (TEvent e : events) bits_ = static_cast<std::uint16_t>(bits_ | (1u << e));
  }
  static constexpr TEvents FromBits(std::uint16_t bits) {
    TEvents set;
    set.bits_ = bits;
    return set;
  }
  static constexpr TEvents All() { return FromBits(0x03FF); }

  constexpr std::uint16_t Bits() const { return bits_; }
  constexpr bool Contains(TEvent e) const { return (bits_ >> e) & 1u; }
  constexpr bool Empty() const { return bits_ == 0; }
  void Include(TEvent e) { bits_ = static_cast<std::uint16_t>(bits_ | (1u << e)); }
  void Exclude(TEvent e) { bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << e)); }
  constexpr bool operator==(const TEvents&) const = default;

 private:
  std::uint16_t bits_ = 0;
};

// The notification a hidden notifier delivers for smWindow: wParam holds one
// system event bit (EV_RXCHAR, ...), lParam is 0.
constexpr unsigned WM_COMEVENT = 0x0400 + 9;

// A window message as the notifier hands it to TComPort::WindowMethod.
struct TMessage {
  unsigned Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

class EComPort : public vcl::Exception {
  using vcl::Exception::Exception;
};
class EComHandle : public EComPort {
  using EComPort::EComPort;
};
class EComState : public EComPort {
  using EComPort::EComPort;
};
class EComIO : public EComPort {
  using EComPort::EComPort;
};
class EComStatus : public EComPort {
  using EComPort::EComPort;
};

class TParity : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "TParity"; }

  // The parity ApplySettings puts into the device block; Open and the
  // settings dialog copy Bits into it before use.
  TParityBits ActiveBits = prNone;
  bool Check = false;
  bool Replace = false;
  std::uint8_t ReplaceChar = 0;
  TParityBits Bits = prNone;

 protected:
  void AssignTo(vcl::TPersistent& dest) const override;
};

class TFlowControl : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "TFlowControl"; }

  bool OutCtsFlow = false;
  bool OutDsrFlow = false;
  TDtrFlowControl ControlDtr = dtrDisable;
  TRtsFlowControl ControlRts = rtsDisable;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
  // Radio-modem timing, carried with the settings; the port itself never
  // reads them.
  std::int32_t TimeOutRx = 0;
  std::int32_t FrontPorch = 0;
  std::int32_t BackPorch = 0;
  std::int32_t Wait = 0;

 protected:
  void AssignTo(vcl::TPersistent& dest) const override;
};

// Milliseconds (multipliers: milliseconds per byte); -1 is the all-ones value.
class TComTimeouts : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "TComTimeouts"; }

  std::int32_t ReadInterval = -1;
  std::int32_t ReadTotalMultiplier = 0;
  std::int32_t ReadTotalConstant = 0;
  std::int32_t WriteTotalMultiplier = 100;
  std::int32_t WriteTotalConstant = 1000;

 protected:
  void AssignTo(vcl::TPersistent& dest) const override;
};

using TRxCharEvent = std::function<void(vcl::TObject* sender, std::int32_t InQue)>;

class TComPort;
class TComNotifier;

// Waits on the driver for the port's selected events and hands each reported
// event to the port's handlers on the thread SyncMethod chooses.
class TComThread : public vcl::TThread {
 public:
  explicit TComThread(TComPort* AComPort);
  // Stops the thread and waits for it; on the main thread the wait serves a
  // delivery in progress, so it completes instead of blocking both threads.
  ~TComThread() override;

  void Stop();

 protected:
  void Execute() override;

 private:
  void DispatchEvents();
  void DoEvents();
  void SendEvents();
  // Raises one of the port's own notifications on the thread SyncMethod
  // chooses, as the line events are.
  void Notify(const std::function<void()>& raiser);
  // After the device was lost: reports it, waits until the device is back
  // and the port has reopened it (true, with `device` the new handle), or
  // until the port closes (false).
  bool AwaitReturn(HANDLE& device, OVERLAPPED& overlapped);

  TComPort* ComPort;
  DWORD EventMask = 0;
  HANDLE StopEvent;
  // The device mask, set again on a reopened device.
  DWORD WatchedMask = 0;
};

class TComPort : public vcl::TComponent {
 public:
  explicit TComPort(vcl::TComponent* AOwner = nullptr);
  ~TComPort() override;
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  std::string ClassName() const override { return "TComPort"; }

  // Line settings: plain stores that reach the device at the next Open.
  TBaudRate BaudRate = br2400;
  TPortType Port = COM1;
  TStopBits StopBits = sbOneStopBit;
  TDataBits DataBits = dbEight;
  // Folder of the settings file written by ShowSetupDialog; on POSIX also
  // the folder of Portas.Cnf, which maps the port names to devices (empty:
  // the current folder).
  std::string Directory;
  bool DiscardNull = false;
  std::uint8_t EventChar = 0;
  // The events the event thread watches; empty means no event thread.
  TEvents Events = TEvents::All();
  std::uint32_t WriteBufSize = 1024;
  std::uint32_t ReadBufSize = 1024;
  bool RadioModem = false;
  // Owned by the port for its whole life; callers change their fields.
  TParity* const Parity;
  TComTimeouts* const Timeouts;
  TFlowControl* const FlowControl;

  TSyncMethod SyncMethod() const { return FSyncMethod; }
  // Refused with EComPort while connected, unless the value is unchanged.
  void SetSyncMethod(TSyncMethod Value);

  TRxCharEvent OnRxChar;
  vcl::TNotifyEvent OnTxEmpty;
  vcl::TNotifyEvent OnBreak;
  vcl::TNotifyEvent OnRing;
  vcl::TNotifyEvent OnCTS;
  vcl::TNotifyEvent OnDSR;
  vcl::TNotifyEvent OnRLSD;
  vcl::TNotifyEvent OnError;
  vcl::TNotifyEvent OnRxFlag;
  vcl::TNotifyEvent OnOpen;
  vcl::TNotifyEvent OnClose;
  vcl::TNotifyEvent OnRx80Full;
  // The device went away while the port was open (a USB adapter pulled out,
  // the far end of a pseudo-terminal gone), raised once per loss after the
  // bytes received before it were delivered; and the port reopened it, with
  // the settings of the last Open, when it came back. The port stays
  // Connected all along.
  vcl::TNotifyEvent OnDeviceLost;
  vcl::TNotifyEvent OnDeviceRestored;
  // The owner's search for the instrument's speed and frame. When set, the
  // settings dialog offers it; the dialog then closes as "Cancela" does and
  // the search runs once the port is open again.
  std::function<void()> OnProcuraInstrumento;

  // "COM1".."COM8"; empty for any other Port value.
  std::string PortName() const;
  // The device the last Open reached or tried: on POSIX the path PortName
  // stands for, on Windows PortName itself; empty before any Open and when
  // the name stood for no device.
  const std::string& DeviceName() const { return FDeviceName; }

  void Open();
  void Close();
  bool CreateHandle();
  void DestroyHandle();
  void ApplySettings();
  std::int32_t InputCount();

  // Bytes written; -1 while a write left pending (WaitFor false) goes on. A
  // write the system refuses at once is dropped without an exception.
  std::int32_t WriteString(const std::string& Str, bool WaitFor);
  // Str gets length Count; returns the bytes read into its start, or -1 while
  // a read left pending goes on. A pending read fills Str when
  // WaitForLastAsync takes it, so Str must outlive the read.
  std::int32_t ReadString(std::string& Str, std::int32_t Count, bool WaitFor);
  bool AsyncPending() const { return !AsyncStack->IsEmpty(); }
  // Byte count of the newest pending transfer; -2 when nothing is pending.
  std::int32_t WaitForLastAsync();
  void AbortAllAsync();

  // Runs the serial settings dialog, stores the choices and the settings
  // file, and reopens the port. Defined with the dialog (Qt side).
  void ShowSetupDialog();

  // Message handler of the notifier (main thread): WM_COMEVENT raises the
  // handler of the one bit in WParam.
  void WindowMethod(TMessage& Message);

  bool Connected() const { return FConnected; }
  HANDLE Handle() const { return FHandle; }
  bool ThreadCreated() const { return FThreadCreated; }
  const TComThread* EventThread() const { return FEventThread; }
  const TComNotifier* NotifyWindow() const { return FNotifyWindow; }
  // The device control block the last ApplySettings built.
  const ::DCB& DeviceControlBlock() const { return FDCB; }

 private:
  friend class TComThread;
  struct TAsyncBlock;

  TAsyncBlock* InitAsync();
  void DoneAsync(TAsyncBlock* Block);
  // Takes the result of a block's operation (after waiting for it when it
  // went pending), copies a read's bytes out and releases the block.
  std::int32_t FinishAsync(TAsyncBlock* Block, bool Wait);
  void StopEventThread();
  // Opens `Name` (a port name or, on POSIX, a device path) into FHandle and
  // records the device it reached in FDeviceName; throws EComHandle when
  // the system refuses.
  bool OpenHandle(std::string Name);
  // Opens again the device the port was lost on and applies the settings;
  // on success the lost handle is closed, otherwise it is kept. Main thread.
  bool Reconnect();

  void DoRxChar();
  void DoTxEmpty();
  void DoBreak();
  void DoRing();
  void DoCTS();
  void DoDSR();
  void DoRxFlag();
  void DoRLSD();
  void DoError();
  void DoRx80Full();
  void DoDeviceLost();
  void DoDeviceRestored();
  // The raiser for one system event bit; false when the bit names none.
  bool RaiseEvent(DWORD Bit);

  TComThread* FEventThread = nullptr;
  bool FThreadCreated = false;
  TStack* const AsyncStack;
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  std::string FDeviceName;
  TComNotifier* FNotifyWindow = nullptr;
  bool FConnected = false;
  TSyncMethod FSyncMethod = smSynchronize;
  ::DCB FDCB{};
};
