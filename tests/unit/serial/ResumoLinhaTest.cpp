#include "ResumoLinha.h"

#include <gtest/gtest.h>

namespace {

TEST(ResumoLinhaTest, FrameReadsAsSerialToolsWriteIt) {
  struct Caso {
    TBaudRate baud;
    TDataBits dados;
    TParityBits paridade;
    TStopBits parada;
    const char* esperado;
  };
  const Caso casos[] = {
      {br2400, dbEight, prNone, sbOneStopBit, "2400 8N1"},
      {br9600, dbSeven, prEven, sbTwoStopBits, "9600 7E2"},
      {br1200, dbEight, prOdd, sbOne5StopBits, "1200 8O1.5"},
      {br115200, dbFive, prMark, sbOneStopBit, "115200 5M1"},
      {br110, dbSix, prSpace, sbOneStopBit, "110 6S1"},
      // Ordinals a hand-edited settings file may hold.
      {static_cast<TBaudRate>(13), static_cast<TDataBits>(4), static_cast<TParityBits>(5),
       static_cast<TStopBits>(3), "? ???"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ResumoQuadro(c.baud, c.dados, c.paridade, c.parada), c.esperado) << c.esperado;
  }
}

TEST(ResumoLinhaTest, MessagesNameThePortWithItsDeviceWhenItIsAnother) {
  EXPECT_EQ(NomeComDispositivo("COM1", "/dev/ttyUSB0"), "COM1 (/dev/ttyUSB0)");
  EXPECT_EQ(NomeComDispositivo("COM1", ""), "COM1");
  EXPECT_EQ(NomeComDispositivo("COM3", "COM3"), "COM3");
}

TEST(ResumoLinhaTest, PortNamesItsDeviceAndItsState) {
  EXPECT_EQ(ResumoPorta("COM1", "/dev/ttyUSB0", "2400 8N1", TEstadoPorta::Aberta),
            "COM1 · /dev/ttyUSB0 · 2400 8N1");
  EXPECT_EQ(ResumoPorta("COM1", "/dev/ttyUSB0", "2400 8N1", TEstadoPorta::Perdida),
            "COM1 · /dev/ttyUSB0 · porta perdida");
  EXPECT_EQ(ResumoPorta("COM2", "", "2400 8N1", TEstadoPorta::Fechada), "COM2 · não abriu");
  // On Windows the device is the port's own name.
  EXPECT_EQ(ResumoPorta("COM3", "COM3", "9600 8E1", TEstadoPorta::Aberta), "COM3 · 9600 8E1");
  EXPECT_EQ(ResumoPorta("", "", "2400 8N1", TEstadoPorta::Fechada), "nenhuma porta · não abriu");
}

}  // namespace
