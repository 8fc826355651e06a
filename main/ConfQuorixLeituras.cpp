// What continuous reading needs of the main window: the panel's own two
// requests made on its behalf, whether the link is free for one, and the
// end of every Modbus reading and the port's loss and return told to it.
// The window itself is LeiturasContinuas.cpp.
#include <QPushButton>

#include "Comissionamento.h"
#include "ConfQuorix.h"
#include "ModbusRtu.h"

void TFrmConfVazao::LeituraDeFundo(bool instantaneo) {
  if (instantaneo) {
    PbInstClick();
  } else {
    PbTotalizadorClick();
  }
  // After the send: Transmite clears the mark for every send, so a click of
  // the technician's that follows is reported as always.
  PedidoDeFundo = true;
}

bool TFrmConfVazao::DownloadEmCurso() const {
  // Between two frames the sequence waits on TimerTimeOutEco with TimerTx off.
  return TimerTx.Enabled() || TimerTimeOutEco.Enabled();
}

bool TFrmConfVazao::LinkOcupado() const {
  return AwaitingReply || TimerFimRx.Enabled() || !RxBuffer.empty() || DownloadEmCurso();
}

void TFrmConfVazao::NotificaFimLeitura(bool instantaneo, bool crcCerto,
                                       const quorix::TAnaliseResposta& analise,
                                       const std::string& resposta) {
  quorix::TFimLeitura fim;
  fim.instantaneo = instantaneo;
  fim.deFundo = PedidoDeFundo;
  fim.desfecho = crcCerto ? quorix::DesfechoDe(analise) : quorix::TDesfecho::kCrc;
  fim.analise = analise;
  fim.resposta = resposta;
  if (fim.desfecho == quorix::TDesfecho::kOk) {
    fim.valor = static_cast<std::uint32_t>(ModbusRegisters[1]);
  }
  fim.tempoRespostaMs = FimRx >= FimTx ? FimRx - FimTx : -1;
  PedidoDeFundo = false;
  if (AoFimLeituraModbus) AoFimLeituraModbus(fim);
}

void TFrmConfVazao::NotificaTimeout(bool instantaneo) {
  quorix::TFimLeitura fim;
  fim.instantaneo = instantaneo;
  fim.deFundo = PedidoDeFundo;
  fim.desfecho = quorix::TDesfecho::kTimeout;
  PedidoDeFundo = false;
  if (AoFimLeituraModbus) AoFimLeituraModbus(fim);
}

void TFrmConfVazao::NotificaPorta(bool perdida) {
  if (AoMudarPorta) AoMudarPorta(perdida);
}
