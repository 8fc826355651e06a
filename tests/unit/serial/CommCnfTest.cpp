#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>

#include "CommCnf.h"
#include "PtyLine.h"

namespace {

using Values = std::array<int, 16>;

// The sixteen settings the file carries, in its line order, read straight
// from the port.
Values SettingsOf(const TComPort& p) {
  const TFlowControl& f = *p.FlowControl;
  return {p.Port,       p.BaudRate,   p.StopBits,  p.DataBits,   p.Parity->Bits, f.OutCtsFlow,
          f.OutDsrFlow, f.XonXoffOut, f.XonXoffIn, f.ControlRts, f.ControlDtr,   p.RadioModem,
          f.TimeOutRx,  f.FrontPorch, f.BackPorch, f.Wait};
}

// A port whose every setting differs from both the defaults and the files
// below, so a test sees which settings a reading changed.
void Preset(TComPort& p) {
  p.Port = COM4;
  p.BaudRate = br57600;
  p.StopBits = sbTwoStopBits;
  p.DataBits = dbSix;
  p.Parity->Bits = prSpace;
  p.FlowControl->OutCtsFlow = p.FlowControl->OutDsrFlow = true;
  p.FlowControl->XonXoffOut = p.FlowControl->XonXoffIn = true;
  p.FlowControl->ControlRts = rtsEnable;
  p.FlowControl->ControlDtr = dtrHandshake;
  p.RadioModem = true;
  p.FlowControl->TimeOutRx = p.FlowControl->FrontPorch = 77;
  p.FlowControl->BackPorch = p.FlowControl->Wait = 77;
}

const Values presetValues = {3, 11, 2, 1, 4, 1, 1, 1, 1, 1, 2, 1, 77, 77, 77, 77};

const char* const com2File =
    "1\r\n6\r\n0\r\n3\r\n0\r\n1\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n500\r\n20\r\n30\r\n40\r\n";

}  // namespace

TEST(CommCnfReadTest, FilesFillThePortAsFarAsTheyAreValid) {
  enum Error { none, range, inout };
  const struct {
    const char* what;
    const char* text;
    Error error;
    Values expected;
  } cases[] = {
      {"COM2, 9600 baud, RTS handshake and CTS output flow",
       com2File,
       none,
       {1, 6, 0, 3, 0, 1, 0, 0, 0, 2, 0, 0, 500, 20, 30, 40}},
      {"a Boolean line holding 2",
       "1\r\n6\r\n0\r\n3\r\n2\r\n2\r\n0\r\n",
       range,
       {1, 6, 0, 3, 2, 1, 1, 1, 1, 1, 2, 1, 77, 77, 77, 77}},
      {"radio-modem flag holding 5",
       "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n5\r\n",
       range,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 77, 77, 77, 77}},
      {"only five lines",
       "2\r\n4\r\n1\r\n2\r\n1\r\n",
       none,
       {2, 4, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"empty lines move the values up",
       "1\r\n\r\n6\r\n\r\n\r\n0\r\n3\r\n",
       none,
       {1, 6, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"blanks before and text after a value",
       "  1 COM2\r\n\t6\r\n",
       none,
       {1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"LF line ends and no final line end",
       "1\n6\n0\n3\n4",
       none,
       {1, 6, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a value that is not a number",
       "1\r\n6\r\nnove\r\n3\r\n",
       inout,
       {1, 6, 2, 1, 4, 1, 1, 1, 1, 1, 2, 1, 77, 77, 77, 77}},
      {"a number cut by a letter",
       "1\r\n96O0\r\n",
       inout,
       {1, 11, 2, 1, 4, 1, 1, 1, 1, 1, 2, 1, 77, 77, 77, 77}},
      {"an empty file", "", none, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TComPort port;
    Preset(port);
    try {
      ReadCommCnf(c.text, port);
      EXPECT_EQ(none, c.error);
    } catch (const vcl::ERangeError& e) {
      EXPECT_EQ(range, c.error);
      EXPECT_STREQ("Range check error", e.what());
    } catch (const vcl::EInOutError& e) {
      EXPECT_EQ(inout, c.error);
      EXPECT_STREQ("Invalid numeric input", e.what());
    }
    EXPECT_EQ(c.expected, SettingsOf(port));
  }
}

TEST(CommCnfReadTest, StartUpReadsCommCnfInTheStartFolderOnlyWhenItIsThere) {
  TempFolder folder;
  const std::string startDir = folder.Path() + "\\";
  TComPort port;
  Preset(port);
  EXPECT_FALSE(CarregaParametrosComm(startDir, port));
  EXPECT_EQ(presetValues, SettingsOf(port));

  folder.WriteFile("Comm.Cnf", com2File);
  EXPECT_TRUE(CarregaParametrosComm(startDir, port));
  EXPECT_EQ((Values{1, 6, 0, 3, 0, 1, 0, 0, 0, 2, 0, 0, 500, 20, 30, 40}), SettingsOf(port));

  folder.WriteFile("Comm.Cnf", "1\r\nx\r\n");
  EXPECT_THROW(CarregaParametrosComm(startDir, port), vcl::EInOutError);
}

TEST(CommCnfWriteTest, TheTagNamesTheFile) {
  const struct {
    int tag;
    const char* file;
  } cases[] = {{0, "Comm.Cnf"},  {1, "Comm2.Cnf"}, {2, "Comm3.Cnf"},
               {3, "Comm4.Cnf"}, {4, nullptr},     {-1, nullptr}};
  const char* const all[] = {"Comm.Cnf", "Comm2.Cnf", "Comm3.Cnf", "Comm4.Cnf"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    TempFolder folder;
    TComPort port;
    port.Tag = c.tag;
    port.Directory = folder.Path() + "\\";
    EXPECT_EQ(c.file != nullptr, WriteCommCnf(port));
    for (const char* name : all) {
      EXPECT_EQ(c.file && std::string(c.file) == name, folder.Exists(name)) << name;
    }
  }
}

TEST(CommCnfWriteTest, WritesSixteenDecimalLinesWithCrLfAndReadsThemBack) {
  TempFolder folder;
  TComPort port;
  port.Directory = folder.Path() + "\\";
  port.Port = COM2;
  port.BaudRate = br9600;
  port.FlowControl->ControlRts = rtsHandshake;
  port.FlowControl->OutCtsFlow = true;
  port.FlowControl->TimeOutRx = 500;
  port.FlowControl->FrontPorch = 20;
  port.FlowControl->BackPorch = 30;
  port.FlowControl->Wait = 40;
  ASSERT_TRUE(WriteCommCnf(port));
  EXPECT_EQ(com2File, folder.FileText("Comm.Cnf"));

  TComPort other;
  Preset(other);
  other.Directory = port.Directory;
  ASSERT_TRUE(WriteCommCnf(other));
  TComPort reread;
  ASSERT_TRUE(CarregaParametrosComm(port.Directory, reread));
  EXPECT_EQ(presetValues, SettingsOf(reread));
  EXPECT_FALSE(folder.Exists("Comm.Cnf.tmp"));
}

TEST(CommCnfWriteTest, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder folder;
  TComPort port;
  port.Directory = folder.Path() + "\\";
  ASSERT_TRUE(WriteCommCnf(port));
  const std::string old = folder.FileText("Comm.Cnf");

  // A file-size limit of a few bytes makes the write fail halfway, as a
  // full disk would.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &tiny);
  Preset(port);
  const bool written = WriteCommCnf(port);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(old, folder.FileText("Comm.Cnf"));
}
