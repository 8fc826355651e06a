// A line's settings and state in the few words a status line has room for:
// "COM1 · /dev/ttyUSB0 · 2400 8N1".
#pragma once

#include <string>

#include "Comms.h"

// Speed and frame as serial tools write them: "2400 8N1", "9600 7E2",
// "1200 8O1.5".
std::string ResumoQuadro(TBaudRate baud, TDataBits dados, TParityBits paridade, TStopBits parada);

// "COM1 (/dev/ttyUSB0)" as messages name a port, or the port's name alone
// when it stands for no other device (on Windows the device is the name).
std::string NomeComDispositivo(const std::string& nome, const std::string& dispositivo);

enum class TEstadoPorta { Aberta, Fechada, Perdida };

// The port's name, the device behind it when there is one and it differs
// from the name, then the speed and frame of an open port, or what keeps
// the port from working ("porta perdida", "não abriu").
std::string ResumoPorta(const std::string& nome, const std::string& dispositivo,
                        const std::string& quadro, TEstadoPorta estado);
