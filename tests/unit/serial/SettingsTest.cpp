#include <gtest/gtest.h>

#include <array>

#include "Comms.h"

TEST(ComPortSettingsTest, NewPortHasTheDocumentedDefaults) {
  TComPort port;
  EXPECT_EQ(br2400, port.BaudRate);
  EXPECT_EQ(COM1, port.Port);
  EXPECT_EQ(sbOneStopBit, port.StopBits);
  EXPECT_EQ(dbEight, port.DataBits);
  EXPECT_EQ(0x03FF, port.Events.Bits());
  EXPECT_EQ(1024u, port.ReadBufSize);
  EXPECT_EQ(1024u, port.WriteBufSize);
  EXPECT_EQ(smSynchronize, port.SyncMethod());
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(port.RadioModem);
  EXPECT_EQ(INVALID_HANDLE_VALUE, port.Handle());
  EXPECT_EQ(prNone, port.Parity->Bits);
  EXPECT_EQ(rtsDisable, port.FlowControl->ControlRts);
  EXPECT_EQ(dtrDisable, port.FlowControl->ControlDtr);
  const TComTimeouts& t = *port.Timeouts;
  EXPECT_EQ((std::array<std::int32_t, 5>{-1, 0, 0, 100, 1000}),
            (std::array<std::int32_t, 5>{t.ReadInterval, t.ReadTotalMultiplier, t.ReadTotalConstant,
                                         t.WriteTotalMultiplier, t.WriteTotalConstant}));
}

TEST(ComPortSettingsTest, EnumerationsAreOneByteWithTheirOrdinals) {
  static_assert(sizeof(TBaudRate) == 1 && sizeof(TPortType) == 1 && sizeof(TEvents) == 2);
  EXPECT_EQ(12, br115200);
  EXPECT_EQ(7, COM8);
  EXPECT_EQ(3, rtsToggle);
  EXPECT_EQ(9, evRx80Full);
  EXPECT_EQ(0x0001, (TEvents{evRxChar}.Bits()));
  EXPECT_EQ(0x0201, (TEvents{evRxChar, evRx80Full}.Bits()));
  EXPECT_EQ(1033u, WM_COMEVENT);
}

TEST(ComPortSettingsTest, PortNameCoversCom1ToCom8Only) {
  TComPort port;
  const struct {
    int ordinal;
    const char* name;
  } cases[] = {{0, "COM1"}, {3, "COM4"}, {7, "COM8"}, {8, ""}, {255, ""}};
  for (const auto& c : cases) {
    port.Port = static_cast<TPortType>(c.ordinal);
    EXPECT_EQ(c.name, port.PortName()) << c.ordinal;
  }
}

TEST(ComPortSettingsTest, SyncMethodIsStoredWhileClosed) {
  TComPort port;
  port.SetSyncMethod(smNone);
  EXPECT_EQ(smNone, port.SyncMethod());
  port.SetSyncMethod(smWindow);
  EXPECT_EQ(smWindow, port.SyncMethod());
}

TEST(SettingsAssignTest, EachObjectCopiesItsValuesAndKeepsTheRadioModemNumbers) {
  TParity parity;
  parity.Bits = prEven;
  parity.Check = true;
  parity.Replace = true;
  parity.ReplaceChar = '?';
  parity.ActiveBits = prOdd;
  TParity parityCopy;
  parityCopy.Assign(parity);
  EXPECT_EQ(prEven, parityCopy.Bits);
  EXPECT_TRUE(parityCopy.Check);
  EXPECT_TRUE(parityCopy.Replace);
  EXPECT_EQ('?', parityCopy.ReplaceChar);

  TFlowControl flow;
  flow.OutCtsFlow = flow.OutDsrFlow = flow.XonXoffOut = flow.XonXoffIn = true;
  flow.ControlDtr = dtrHandshake;
  flow.ControlRts = rtsToggle;
  flow.TimeOutRx = flow.FrontPorch = flow.BackPorch = flow.Wait = 5;
  TFlowControl flowCopy;
  flowCopy.TimeOutRx = 11;
  flowCopy.FrontPorch = 12;
  flowCopy.BackPorch = 13;
  flowCopy.Wait = 14;
  flowCopy.Assign(flow);
  EXPECT_TRUE(flowCopy.OutCtsFlow && flowCopy.OutDsrFlow && flowCopy.XonXoffOut &&
              flowCopy.XonXoffIn);
  EXPECT_EQ(dtrHandshake, flowCopy.ControlDtr);
  EXPECT_EQ(rtsToggle, flowCopy.ControlRts);
  EXPECT_EQ((std::array<int, 4>{11, 12, 13, 14}),
            (std::array<int, 4>{flowCopy.TimeOutRx, flowCopy.FrontPorch, flowCopy.BackPorch,
                                flowCopy.Wait}));

  TComTimeouts timeouts;
  timeouts.ReadInterval = 1;
  timeouts.ReadTotalMultiplier = 2;
  timeouts.ReadTotalConstant = 3;
  timeouts.WriteTotalMultiplier = 4;
  timeouts.WriteTotalConstant = 5;
  TComTimeouts timeoutsCopy;
  timeoutsCopy.Assign(timeouts);
  EXPECT_EQ((std::array<int, 5>{1, 2, 3, 4, 5}),
            (std::array<int, 5>{timeoutsCopy.ReadInterval, timeoutsCopy.ReadTotalMultiplier,
                                timeoutsCopy.ReadTotalConstant, timeoutsCopy.WriteTotalMultiplier,
                                timeoutsCopy.WriteTotalConstant}));
}

TEST(SettingsAssignTest, CopyToAnotherClassIsRefusedNamingBoth) {
  TParity parity;
  TFlowControl flow;
  TComTimeouts timeouts;
  const struct {
    const vcl::TPersistent& source;
    vcl::TPersistent& target;
    const char* message;
  } cases[] = {{parity, flow, "Cannot assign a TParity to a TFlowControl"},
               {flow, timeouts, "Cannot assign a TFlowControl to a TComTimeouts"},
               {timeouts, parity, "Cannot assign a TComTimeouts to a TParity"}};
  for (const auto& c : cases) {
    try {
      c.target.Assign(c.source);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const vcl::EConvertError& e) {
      EXPECT_STREQ(c.message, e.what());
    }
  }
}
