#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "Comms.h"
#include "Dialogs.h"
#include "PtyLine.h"

using namespace std::chrono_literals;

namespace {

// A port on COM1, which Portas.Cnf points at a fresh pseudo-terminal.
class PortTest : public ::testing::Test {
 protected:
  PortTest() { folder.MapPort("COM1", line.SlavePath()); }

  // The handlers a test binds use its locals, which are gone by now; with
  // smSynchronize they run only when this thread serves them, so they can be
  // unbound before the port closes.
  void TearDown() override {
    port.OnRxChar = nullptr;
    port.OnTxEmpty = nullptr;
    port.OnOpen = nullptr;
    port.OnClose = nullptr;
    port.Close();
  }

  TempFolder folder;
  PtyLine line;
  TComPort port;
};

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EComPort& e) {
    return e.what();
  }
  return "no EComPort";
}

// The line callers and tests know; a second line may say what to do.
std::string FirstLine(const std::string& message) { return message.substr(0, message.find('\n')); }

}  // namespace

TEST_F(PortTest, OpenAndCloseRaiseTheirEventsInOrder) {
  std::vector<std::string> seen;
  port.OnOpen = [&](vcl::TObject* sender) {
    EXPECT_EQ(&port, sender);
    seen.push_back("open");
  };
  port.OnClose = [&](vcl::TObject*) { seen.push_back("close"); };

  port.Close();
  EXPECT_TRUE(seen.empty()) << "Close on a port that never opened";
  port.Open();
  EXPECT_TRUE(port.Connected());
  EXPECT_TRUE(port.ThreadCreated());
  port.Open();
  port.Close();
  port.Close();
  EXPECT_EQ((std::vector<std::string>{"open", "close", "open", "close"}), seen);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(INVALID_HANDLE_VALUE, port.Handle());
}

TEST_F(PortTest, OpenFailuresCarryTheSystemCodeAndLeaveThePortClosed) {
  folder.MapPort("COM2", folder.Path() + "/no-such-device");
  TComPort missing;
  missing.Port = COM2;
  const std::string error = ErrorOf([&] { missing.Open(); });
  EXPECT_EQ("Unable to open com port: 2", FirstLine(error));
  EXPECT_NE(error.find("\nCOM2 (" + folder.Path() + "/no-such-device, linha 2 de " + folder.Path() +
                       "/Portas.Cnf): o dispositivo não existe"),
            std::string::npos)
      << error;
  EXPECT_EQ(folder.Path() + "/no-such-device", missing.DeviceName());
  EXPECT_FALSE(missing.Connected());
  EXPECT_EQ(INVALID_HANDLE_VALUE, missing.Handle());

  port.Open();
  TComPort second;
  bool opened = false;
  second.OnOpen = [&](vcl::TObject*) { opened = true; };
  EXPECT_EQ("Unable to open com port: 5", FirstLine(ErrorOf([&] { second.Open(); })));
  EXPECT_FALSE(second.Connected());
  EXPECT_FALSE(opened);
}

TEST_F(PortTest, ADamagedPortasCnfLineIsNamedAndNoOtherDeviceIsTried) {
  folder.WriteFile("Portas.Cnf", "COM1=" + line.SlavePath() + "\r\nCOM01=/dev/ttyUSB0\r\n");
  const std::string error = ErrorOf([&] { port.Open(); });
  EXPECT_EQ("Unable to open com port: 2", FirstLine(error));
  EXPECT_NE(error.find("\nLinha 2 de " + folder.Path() + "/Portas.Cnf: \"COM01\" não é uma porta"),
            std::string::npos)
      << error;
  EXPECT_EQ("", port.DeviceName());
  EXPECT_FALSE(port.Connected());
}

// The main window's folder list moves the current folder; Portas.Cnf stays
// in the start folder, which the window gives the port as its Directory.
TEST_F(PortTest, PortasCnfIsReadFromTheStartFolderWhereverTheCurrentFolderMoves) {
  port.Directory = folder.Path() + "\\";
  TempFolder elsewhere;
  elsewhere.MapPort("COM1", elsewhere.Path() + "/not-the-line");
  port.Open();
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(line.SlavePath(), port.DeviceName());
}

TEST_F(PortTest, SyncMethodCannotChangeWhileConnected) {
  port.Open();
  port.SetSyncMethod(smSynchronize);
  EXPECT_EQ("Cannot set SyncMethod while connected", ErrorOf([&] { port.SetSyncMethod(smNone); }));
  EXPECT_EQ(smSynchronize, port.SyncMethod());
  port.Close();
  port.SetSyncMethod(smNone);
  EXPECT_EQ(smNone, port.SyncMethod());
}

TEST_F(PortTest, SettingsReachTheLineOnlyAtTheNextOpen) {
  port.Open();
  termios seen;
  ASSERT_EQ(0, tcgetattr(line.Master(), &seen));
  EXPECT_EQ(B2400, cfgetospeed(&seen));
  port.BaudRate = br9600;
  port.Parity->Bits = prEven;
  ASSERT_EQ(0, tcgetattr(line.Master(), &seen));
  EXPECT_EQ(B2400, cfgetospeed(&seen));
  EXPECT_EQ(prNone, port.DeviceControlBlock().Parity);
  port.Open();
  ASSERT_EQ(0, tcgetattr(line.Master(), &seen));
  EXPECT_EQ(B9600, cfgetospeed(&seen));
  EXPECT_EQ(prEven, port.Parity->ActiveBits);
  EXPECT_EQ(prEven, port.DeviceControlBlock().Parity);
}

TEST_F(PortTest, DeviceControlBlockFollowsTheSettings) {
  static_assert(sizeof(DCB) == 28);
  const struct {
    const char* what;
    std::function<void(TComPort&)> set;
    std::function<void(const DCB&)> check;
  } cases[] = {
      {"defaults", [](TComPort&) {},
       [](const DCB& d) {
         EXPECT_EQ(28u, d.DCBlength);
         EXPECT_EQ(2400u, d.BaudRate);
         EXPECT_EQ(1u, d.fBinary);
         EXPECT_EQ(0u, d.fParity + d.fOutxCtsFlow + d.fOutxDsrFlow + d.fDtrControl +
                           d.fDsrSensitivity + d.fTXContinueOnXoff + d.fOutX + d.fInX +
                           d.fErrorChar + d.fNull + d.fRtsControl + d.fAbortOnError);
         EXPECT_EQ(256, d.XonLim);
         EXPECT_EQ(256, d.XoffLim);
         EXPECT_EQ(8, d.ByteSize);
         EXPECT_EQ(0, d.Parity);
         EXPECT_EQ(0, d.StopBits);
         EXPECT_EQ(0x11, d.XonChar);
         EXPECT_EQ(0x13, d.XoffChar);
         EXPECT_EQ(0, d.ErrorChar);
         EXPECT_EQ(0, d.EofChar);
         EXPECT_EQ(0, d.EvtChar);
       }},
      {"handshakes",
       [](TComPort& p) {
         p.FlowControl->ControlRts = rtsToggle;
         p.FlowControl->ControlDtr = dtrHandshake;
         p.FlowControl->OutCtsFlow = true;
         p.FlowControl->OutDsrFlow = true;
         p.FlowControl->XonXoffOut = true;
         p.FlowControl->XonXoffIn = true;
       },
       [](const DCB& d) {
         EXPECT_EQ(3u, d.fRtsControl);
         EXPECT_EQ(2u, d.fDtrControl);
         EXPECT_EQ(4u, d.fOutxCtsFlow + d.fOutxDsrFlow + d.fOutX + d.fInX);
       }},
      {"framing",
       [](TComPort& p) {
         p.BaudRate = br115200;
         p.DataBits = dbSeven;
         p.StopBits = sbTwoStopBits;
         p.Parity->Bits = prMark;
         p.Parity->Check = true;
         p.ReadBufSize = 4000;
       },
       [](const DCB& d) {
         EXPECT_EQ(115200u, d.BaudRate);
         EXPECT_EQ(7, d.ByteSize);
         EXPECT_EQ(2, d.StopBits);
         EXPECT_EQ(3, d.Parity);
         EXPECT_EQ(1u, d.fParity);
         EXPECT_EQ(1000, d.XonLim);
         EXPECT_EQ(1000, d.XoffLim);
       }},
      {"replacement and event characters",
       [](TComPort& p) {
         p.Parity->Replace = true;
         p.Parity->ReplaceChar = '?';
         p.DiscardNull = true;
         p.EventChar = 0x7E;
       },
       [](const DCB& d) {
         EXPECT_EQ(1u, d.fErrorChar);
         EXPECT_EQ('?', d.ErrorChar);
         EXPECT_EQ(1u, d.fNull);
         EXPECT_EQ(0x7E, d.EvtChar);
       }},
      {"replacement character without replacement",
       [](TComPort& p) { p.Parity->ReplaceChar = '?'; },
       [](const DCB& d) {
         EXPECT_EQ(0u, d.fErrorChar);
         EXPECT_EQ(0, d.ErrorChar);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TComPort fresh;
    c.set(fresh);
    fresh.Open();
    c.check(fresh.DeviceControlBlock());
    fresh.Close();
  }
}

TEST_F(PortTest, OutOfRangeSettingsAreRefusedAndACorrectedOpenSucceeds) {
  const struct {
    const char* what;
    std::function<void(TComPort&)> spoil;
  } cases[] = {
      {"input queue too large for the XON/XOFF limits",
       [](TComPort& p) { p.ReadBufSize = 262144; }},
      {"negative time-out", [](TComPort& p) { p.Timeouts->WriteTotalConstant = -2; }},
      {"speed outside the list", [](TComPort& p) { p.BaudRate = static_cast<TBaudRate>(13); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TComPort fresh;
    c.spoil(fresh);
    EXPECT_THROW(fresh.Open(), vcl::ERangeError);
    EXPECT_FALSE(fresh.Connected());
    EXPECT_EQ(INVALID_HANDLE_VALUE, fresh.Handle());
    TComPort corrected;
    corrected.Open();
    EXPECT_TRUE(corrected.Connected());
  }
}

TEST_F(PortTest, WritesAndReadsTransferTheBytes) {
  bool rxChar = false;
  port.OnRxChar = [&](vcl::TObject*, std::int32_t) { rxChar = true; };
  port.Events = {};
  port.Open();
  EXPECT_FALSE(port.ThreadCreated());
  EXPECT_EQ(4, port.WriteString(std::string("\x00\x10\x00\x96", 4), true));
  EXPECT_FALSE(port.AsyncPending());
  EXPECT_EQ(std::string("\x00\x10\x00\x96", 4), line.Read(4, 2s));

  line.Write("xyz");
  ASSERT_TRUE(ServeUntil([&] { return port.InputCount() == 3; }));
  std::string got;
  EXPECT_EQ(3, port.ReadString(got, 10, true));
  EXPECT_EQ(10u, got.size());
  EXPECT_EQ("xyz", got.substr(0, 3));
  EXPECT_FALSE(port.AsyncPending());
  EXPECT_EQ(-2, port.WaitForLastAsync());
  EXPECT_FALSE(vcl::CheckSynchronize());
  EXPECT_FALSE(rxChar) << "no event thread watches a port with no events";
}

TEST_F(PortTest, TransfersOnAClosedPortFailAtOnce) {
  EXPECT_EQ(0, port.WriteString("abcd", true));
  std::string got;
  EXPECT_EQ("Operation aborted: 6", ErrorOf([&] { port.ReadString(got, 4, true); }));
  EXPECT_EQ(4u, got.size());
  EXPECT_FALSE(port.AsyncPending());
}

TEST_F(PortTest, PendingWritesAreWaitedForNewestFirst) {
  port.Events = {};
  port.Open();
  // More than the pseudo-terminal buffers, so the writes cannot complete
  // until the far end reads; the callers' strings go away meanwhile.
  const std::string first(200000, 'a');
  const std::string second(1000, 'b');
  {
    std::string temporary = first;
    ASSERT_EQ(-1, port.WriteString(temporary, false));
  }
  EXPECT_TRUE(port.AsyncPending());
  ASSERT_EQ(-1, port.WriteString(std::string(second), false));

  std::string received;
  std::thread reader([&] { received = line.Read(first.size() + second.size(), 20s); });
  EXPECT_EQ(1000, port.WaitForLastAsync());
  EXPECT_TRUE(port.AsyncPending());
  EXPECT_EQ(200000, port.WaitForLastAsync());
  EXPECT_FALSE(port.AsyncPending());
  reader.join();
  EXPECT_EQ(first + second, received);
}

TEST_F(PortTest, CloseAbortsPendingTransfers) {
  port.Events = {};
  // Reads that wait for all their bytes, so one stays pending.
  port.Timeouts->ReadInterval = 0;
  port.Open();
  ASSERT_EQ(-1, port.WriteString(std::string(200000, 'a'), false));
  {
    // An aborted read must not fill a string its caller has given up.
    std::string abandoned;
    ASSERT_EQ(-1, port.ReadString(abandoned, 10, false));
  }
  port.Close();
  EXPECT_FALSE(port.AsyncPending());
  EXPECT_FALSE(port.Connected());
  line.Write("late bytes");
  EXPECT_EQ(-2, port.WaitForLastAsync());
}

namespace {

// What the handlers saw, from whichever thread ran them.
struct Deliveries {
  std::mutex mutex;
  std::string bytes;
  std::vector<std::thread::id> threads;
  int calls = 0;

  void Add(const std::string& got) {
    std::lock_guard lock(mutex);
    bytes += got;
    threads.push_back(std::this_thread::get_id());
    ++calls;
  }
  std::size_t Size() {
    std::lock_guard lock(mutex);
    return bytes.size();
  }
  int Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// What the handlers use lives in the fixture and the port closes before it
// goes, since with smNone a handler may be running on the event thread.
class DeliveryTest : public PortTest, public ::testing::WithParamInterface<TSyncMethod> {
 protected:
  void TearDown() override {
    port.Close();
    PortTest::TearDown();
  }

  vcl::ScopedScriptedDialogs boxes;
  Deliveries seen;
  std::atomic<bool> failNext{true};
};

}  // namespace

TEST_P(DeliveryTest, ReceivedBytesReachTheHandlerAndAFailingHandlerIsReported) {
  port.SetSyncMethod(GetParam());
  port.OnRxChar = [&](vcl::TObject* sender, std::int32_t inQue) {
    EXPECT_EQ(&port, sender);
    if (inQue <= 0) return;
    std::string got;
    const std::int32_t n = port.ReadString(got, inQue, true);
    seen.Add(got.substr(0, static_cast<std::size_t>(n)));
    if (failNext.exchange(false)) throw EComIO("Operation failed: 31");
  };
  port.Open();

  line.Write("abc");
  ASSERT_TRUE(ServeUntil([&] { return boxes.shown().size() == 1 && seen.Size() == 3; }));
  EXPECT_TRUE(boxes.shown()[0].isException);
  EXPECT_EQ("Operation failed: 31", boxes.shown()[0].text);

  line.Write("defg");
  ASSERT_TRUE(ServeUntil([&] { return seen.Size() == 7; })) << "deliveries go on";
  EXPECT_EQ("abcdefg", seen.bytes);
  const bool onMain = GetParam() != smNone;
  for (std::thread::id id : seen.threads) EXPECT_EQ(onMain, id == std::this_thread::get_id());
  port.Close();
  EXPECT_EQ(1u, boxes.shown().size());
}

INSTANTIATE_TEST_SUITE_P(SyncMethods, DeliveryTest,
                         ::testing::Values(smSynchronize, smWindow, smNone));

TEST_F(PortTest, OnlySelectedEventsAreReportedAndInputCountOnlyWithAHandler) {
  // With evTxEmpty alone selected, a write raises OnTxEmpty and bytes that
  // arrive raise nothing.
  Deliveries txEmpty;
  bool rxChar = false;
  port.Events = {evTxEmpty};
  port.OnTxEmpty = [&](vcl::TObject*) { txEmpty.Add(""); };
  port.OnRxChar = [&](vcl::TObject*, std::int32_t) { rxChar = true; };
  port.Open();
  line.Write("zz");
  port.WriteString("hello", true);
  EXPECT_EQ("hello", line.Read(5, 2s));
  ASSERT_TRUE(ServeUntil([&] { return txEmpty.Calls() >= 1; }));
  EXPECT_FALSE(rxChar);
  EXPECT_EQ(2, port.InputCount());
}

TEST_F(PortTest, WindowMethodRaisesTheHandlerOfTheOneBitInWParam) {
  std::vector<std::string> raised;
  auto note = [&](const char* name) {
    return [&raised, name](vcl::TObject*) { raised.push_back(name); };
  };
  port.OnTxEmpty = note("TxEmpty");
  port.OnBreak = note("Break");
  port.OnRing = note("Ring");
  port.OnCTS = note("CTS");
  port.OnDSR = note("DSR");
  port.OnRxFlag = note("RxFlag");
  port.OnRLSD = note("RLSD");
  port.OnError = note("Error");
  port.OnRx80Full = note("Rx80Full");
  const struct {
    std::uintptr_t bit;
    const char* handler;
  } cases[] = {{EV_TXEMPTY, "TxEmpty"},
               {EV_BREAK, "Break"},
               {EV_RING, "Ring"},
               {EV_CTS, "CTS"},
               {EV_DSR, "DSR"},
               {EV_RXFLAG, "RxFlag"},
               {EV_RLSD, "RLSD"},
               {EV_ERR, "Error"},
               {EV_RX80FULL, "Rx80Full"},
               {0x0200, nullptr},
               {EV_TXEMPTY | EV_BREAK, nullptr}};
  for (const auto& c : cases) {
    raised.clear();
    TMessage message{WM_COMEVENT, c.bit, 0, 99};
    port.WindowMethod(message);
    EXPECT_EQ(0, message.Result);
    if (c.handler) {
      EXPECT_EQ(std::vector<std::string>{c.handler}, raised) << c.bit;
    } else {
      EXPECT_TRUE(raised.empty()) << c.bit;
    }
  }
  raised.clear();
  TMessage other{WM_COMEVENT + 1, EV_TXEMPTY, 0, 99};
  port.WindowMethod(other);
  EXPECT_TRUE(raised.empty());
}

TEST_F(PortTest, CloseWhileBytesKeepComingEndsTheThread) {
  Deliveries seen;
  port.OnRxChar = [&](vcl::TObject*, std::int32_t inQue) {
    if (inQue <= 0) return;
    std::string got;
    const std::int32_t n = port.ReadString(got, inQue, true);
    seen.Add(got.substr(0, static_cast<std::size_t>(n)));
  };
  port.Open();
  // The far end never blocks, also once nobody reads the line any more.
  fcntl(line.Master(), F_SETFL, fcntl(line.Master(), F_GETFL) | O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop) {
      if (write(line.Master(), "0123456789", 10) < 0) std::this_thread::yield();
    }
  });
  ASSERT_TRUE(ServeUntil([&] { return seen.Size() >= 100; }));
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(nullptr, port.EventThread());
  const int callsAtClose = seen.Calls();
  EXPECT_FALSE(vcl::CheckSynchronize()) << "no delivery outlives Close";
  stop = true;
  sender.join();
  EXPECT_EQ(callsAtClose, seen.Calls());
}

TEST_F(PortTest, AHungUpLineLeavesTheProcessIdleAndThePortReopens) {
  Deliveries seen;
  port.OnRxChar = [&](vcl::TObject*, std::int32_t inQue) {
    std::string got;
    if (inQue > 0) port.ReadString(got, inQue, true);
    seen.Add(got);
  };
  port.Open();
  line.Write("a");
  ASSERT_TRUE(ServeUntil([&] { return seen.Size() == 1; }));

  line.HangUp();
  const double cpuBefore = ProcessCpuSeconds();
  const auto until = std::chrono::steady_clock::now() + 2s;
  // Serve whatever the thread hands over for two seconds of wall time.
  ServeUntil([&] { return std::chrono::steady_clock::now() >= until; }, 3s);
  const double cpuUsed = ProcessCpuSeconds() - cpuBefore;
  EXPECT_LT(cpuUsed, 0.3) << "the event thread spins on a hung-up line";
  EXPECT_TRUE(port.Connected());
  port.Close();

  PtyLine back;
  folder.MapPort("COM1", back.SlavePath());
  port.Open();
  back.Write("b");
  ASSERT_TRUE(ServeUntil([&] { return seen.Size() == 2; }));
  EXPECT_EQ("ab", seen.bytes);
}

namespace {

// What the port told of its line, in order, as one text per notification.
struct LineStory {
  std::vector<std::string> told;
  void Bind(TComPort& port) {
    port.OnRxChar = [this, &port](vcl::TObject*, std::int32_t inQue) {
      if (inQue <= 0) return;
      std::string got;
      const std::int32_t n = port.ReadString(got, inQue, true);
      told.push_back("rx " + got.substr(0, static_cast<std::size_t>(n)));
    };
    port.OnDeviceLost = [this](vcl::TObject*) { told.push_back("lost"); };
    port.OnDeviceRestored = [this](vcl::TObject*) { told.push_back("restored"); };
  }
  bool Has(const std::string& what) const {
    return std::find(told.begin(), told.end(), what) != told.end();
  }
};

// COM1 goes through a link to the line, as the simulator's --link makes it,
// so the line can go and a new one come back under the same name.
class LostLineTest : public PortTest {
 protected:
  LostLineTest() : link(folder.Path() + "/ttyQuorix") {
    std::filesystem::create_symlink(line.SlavePath(), link);
    folder.MapPort("COM1", link);
  }
  void TearDown() override {
    port.OnDeviceLost = nullptr;
    port.OnDeviceRestored = nullptr;
    PortTest::TearDown();
  }
  void Relink(const std::string& to) const {
    const std::string fresh = link + ".new";
    std::filesystem::create_symlink(to, fresh);
    std::filesystem::rename(fresh, link);
  }

  vcl::ScopedScriptedDialogs boxes;
  std::string link;
  LineStory story;
};

}  // namespace

TEST_F(LostLineTest, TheLastBytesBeforeAHangUpArriveAndThenTheLossIsToldOnceWithoutABox) {
  story.Bind(port);
  port.Open();
  line.Write("tail");
  // Counted by the port and none left in the kernel: the port holds them.
  // Nothing is served meanwhile, so the handler has not read them yet.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (port.InputCount() != 4 || line.Unread() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
  line.HangUp();
  ASSERT_TRUE(ServeUntil([&] { return story.Has("lost"); }));

  // Idle while lost: the event thread sleeps until the device comes back.
  const double cpuBefore = ProcessCpuSeconds();
  const auto until = std::chrono::steady_clock::now() + 1s;
  ServeUntil([&] { return std::chrono::steady_clock::now() >= until; }, 2s);
  EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.1);
  EXPECT_EQ((std::vector<std::string>{"rx tail", "lost"}), story.told);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  EXPECT_TRUE(port.Connected());
}

TEST_F(LostLineTest, ALostDeviceIsReopenedWithItsSettingsWhenItsPathComesBack) {
  story.Bind(port);
  port.BaudRate = br9600;
  port.Open();
  EXPECT_EQ(link, port.DeviceName());
  // The far end keeps writing into the new line only once the port is back.
  PtyLine back;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PtyLine& gone = round == 0 ? line : back;
    story.told.clear();
    gone.HangUp();
    ASSERT_TRUE(ServeUntil([&] { return story.Has("lost"); }));
    if (round == 1) break;

    // Something that is no serial line comes first: the port cannot open
    // it and waits on, without a word, for the next change.
    folder.WriteFile("plain-file", "x");
    Relink(folder.Path() + "/plain-file");
    const auto until = std::chrono::steady_clock::now() + 200ms;
    ServeUntil([&] { return std::chrono::steady_clock::now() >= until; }, 1s);
    EXPECT_EQ((std::vector<std::string>{"lost"}), story.told);

    Relink(back.SlavePath());
    ASSERT_TRUE(ServeUntil([&] { return story.Has("restored"); }));
    EXPECT_EQ((std::vector<std::string>{"lost", "restored"}), story.told);
    termios seen;
    ASSERT_EQ(0, tcgetattr(back.Master(), &seen));
    EXPECT_EQ(B9600, cfgetospeed(&seen));
    EXPECT_EQ(2, port.WriteString("ok", true));
    EXPECT_EQ("ok", back.Read(2, 2s));
    back.Write("b");
    ASSERT_TRUE(ServeUntil([&] { return story.Has("rx b"); }));
  }
  // Lost a second time, and closed while lost.
  EXPECT_EQ((std::vector<std::string>{"lost"}), story.told);
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(boxes.Texts().empty());
}

// Portas.Cnf may be rewritten while the port is lost (and read half
// written); the port must not come back on whatever COM1 names by then.
TEST_F(LostLineTest, ALostPortComesBackOnTheDeviceItWasLostOnWhateverPortasCnfSaysMeanwhile) {
  story.Bind(port);
  port.Open();
  const PtyLine elsewhere;
  const struct {
    const char* what;
    std::string portsFile;
  } cases[] = {
      {"emptied, as a rewrite leaves it for a moment", ""},
      {"COM1 moved to another line", "COM1=" + elsewhere.SlavePath() + "\r\n"},
  };
  std::vector<PtyLine> backs(std::size(cases));
  PtyLine* gone = &line;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    story.told.clear();
    gone->HangUp();
    ASSERT_TRUE(ServeUntil([&] { return story.Has("lost"); }));
    folder.WriteFile("Portas.Cnf", cases[i].portsFile);
    Relink(backs[i].SlavePath());
    ASSERT_TRUE(ServeUntil([&] { return story.Has("restored"); }));
    EXPECT_EQ(link, port.DeviceName());
    EXPECT_EQ(2, port.WriteString("ok", true));
    EXPECT_EQ("ok", backs[i].Read(2, 2s));
    gone = &backs[i];
  }
}

TEST_F(LostLineTest, APortFailureInAHandlerOnADeviceThatWentIsTheLossNotABox) {
  story.Bind(port);
  std::vector<PtyLine> lines(2);
  for (const TSyncMethod method : {smSynchronize, smWindow}) {
    SCOPED_TRACE(method);
    PtyLine& current = lines[method == smSynchronize ? 0 : 1];
    Relink(current.SlavePath());
    port.OnRxChar = [&](vcl::TObject*, std::int32_t) {
      current.HangUp();
      // What a handler meets on Windows when the adapter goes mid-delivery.
      throw EComStatus("Unable to read com status: 22");
    };
    story.told.clear();
    port.SetSyncMethod(method);
    port.Open();
    current.Write("x");
    ASSERT_TRUE(ServeUntil([&] { return story.Has("lost"); }));
    EXPECT_TRUE(boxes.Texts().empty());
    port.Close();
  }
}
