// Sending a request and collecting its reply: the reply ends after 100 ms of
// silence on the line, and a request with no reply within 2000 ms ends in
// the time-out message.
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "LeiturasModbus.h"
#include "ModbusRtu.h"

void TFrmConfVazao::Transmite(const std::string& frame) {
  PedidoDeFundo = false;
  // A lost port takes nothing, and the technician hears it now rather than
  // from a time-out two seconds on. A port that never opened still ends in
  // the time-out below, as it always has.
  if (portaPerdida_) {
    RecusaSemPorta(frame, "nada foi enviado");
    return;
  }
  // A write that fails sends nothing; the request then meets the time-out,
  // which is how the technician learns of it. The monitor marks the frame
  // as not sent, so it does not read as gone out; a failure that throws
  // still ends the handler in the error box.
  std::int32_t escritos = 0;
  try {
    escritos = ComPort.WriteString(frame, true);
  } catch (...) {
    DisplayPorta(frame, quorix::kDirecaoRecusado);
    throw;
  }
  FimTx = Monitor.Relogio();
  DisplayPorta(frame, escritos > 0 ? quorix::kDirecaoEnviado : quorix::kDirecaoRecusado);
  // Already on when an earlier request is unanswered: the time-out keeps
  // running from that first request.
  TimerTimeOut.SetEnabled(true);
  AwaitingReply = true;
}

void TFrmConfVazao::ComPortRxChar(vcl::TObject*, std::int32_t InQue) {
  TimerFimRx.SetEnabled(false);
  TimerFimRx.SetEnabled(true);
  if (InQue <= 0) return;
  std::string recebidos;
  const std::int32_t lidos = ComPort.ReadString(recebidos, InQue, true);
  if (lidos > 0 && RxBuffer.empty()) InicioRx = Monitor.Relogio();
  // Only the bytes actually read: a short read must not pad the reply.
  if (lidos > 0) RxBuffer.append(recebidos, 0, static_cast<std::size_t>(lidos));
  if (lidos > 0) FimRx = Monitor.Relogio();
}

void TFrmConfVazao::ComPortError(vcl::TObject*) {
  // Line errors are not reported: a damaged reply shows in the monitor and
  // a lost one ends in the time-out.
}

void TFrmConfVazao::TimerFimRxTimer() {
  TimerFimRx.SetEnabled(false);
  TimerTimeOut.SetEnabled(false);
  const std::string recebido = RxBuffer;
  const bool modbus = ReadingInstant || ReadingTotal;
  const bool instantaneo = ReadingInstant;
  const bool crcCerto = modbus && RespostaModbusValida();
  quorix::TAnaliseResposta analise{quorix::TResposta::kValor};
  if (modbus) {
    if (crcCerto) analise = TrataRespostaModbus();
  } else if (ProcuraAceitaResposta(RxBuffer)) {
    RecebeParametros(RxBuffer);
  }
  DisplayPorta(recebido, 0);
  ReadingInstant = false;
  ReadingTotal = false;
  RxBuffer.clear();
  AwaitingReply = false;
  AvisaRespostaModbus();
  ProcuraFimDeResposta();
  if (modbus) NotificaFimLeitura(instantaneo, crcCerto, analise, recebido);
}

bool TFrmConfVazao::RespostaModbusValida() const {
  // Over a whole frame, its own CRC included, the CRC is 0.
  return ModbusCrc16(RxBuffer, RxBuffer.size()) == 0;
}

void TFrmConfVazao::TimerTimeOutTimer() {
  TimerTimeOut.SetEnabled(false);
  const bool modbus = ReadingInstant || ReadingTotal;
  const bool instantaneo = ReadingInstant;
  ReadingTotal = false;
  ReadingInstant = false;
  // A continuous run counts its time-outs in its own window.
  if (!PedidoDeFundo) vcl::MessageDlg("Timeout na recepção", vcl::TMsgDlgType::mtError, vcl::mbOK);
  // Cleared only now: a reply that comes while the box is open is still
  // the answer to the request.
  AwaitingReply = false;
  if (modbus) NotificaTimeout(instantaneo);
}
