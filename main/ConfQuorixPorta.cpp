// The line to the instrument going and coming back: a USB adapter pulled out
// and plugged in again, a simulator stopped and started. The port reopens
// the device by itself; the window tells the technician once, in the
// monitor and in one box, and shows the return in the monitor.
#include <QProgressBar>
#include <QTimer>

#include "ConfQuorix.h"
#include "Dialogs.h"
#include "Guard.h"
#include "ResumoLinha.h"

namespace {

// "COM1 (/dev/ttyUSB0)", or the port name alone when it maps to no device.
std::string NomePorta(const TComPort& porta) {
  return NomeComDispositivo(porta.PortName(), porta.DeviceName());
}

// What every box about a lost port ends with: the technician's part, and
// that the tool does the rest by itself.
constexpr const char* kReconecte =
    "\nReconecte o dispositivo: a porta será reaberta assim que ele voltar.";

}  // namespace

void TFrmConfVazao::ComPortDeviceLost(vcl::TObject*) {
  // No byte can follow: what came before the loss is the whole reply,
  // handled and shown now, ahead of the note, and counted by a continuous
  // run before it hears of the loss.
  if (!RxBuffer.empty()) TimerFimRxTimer();
  NotificaPorta(true);
  // A request still unanswered never will be, and a download cannot go on:
  // their time-out boxes would only repeat this one, every two seconds.
  TimerTimeOut.SetEnabled(false);
  AwaitingReply = false;
  ReadingInstant = false;
  ReadingTotal = false;
  TimerTx.SetEnabled(false);
  TimerTimeOutEco.SetEnabled(false);
  ProgressoDownload->hide();
  InterrompeDownload("pela perda da porta");
  portaPerdida_ = true;
  AtualizaStatus();

  const std::string nome = NomePorta(ComPort);
  quorix::DisplayNota(Monitor, "Porta " + nome + " perdida");
  // The port looks for the device again only once this handler has
  // returned, so a box held open here would keep the port from coming
  // back until someone closes it: the box goes up after the handler.
  const std::string aviso = "A porta " + nome + " foi perdida." + kReconecte;
  QTimer::singleShot(0, this, [aviso] {
    vcl::Guard([&] { vcl::MessageDlg(aviso, vcl::TMsgDlgType::mtError, vcl::mbOK); });
  });
}

void TFrmConfVazao::ComPortDeviceRestored(vcl::TObject*) {
  portaPerdida_ = false;
  AtualizaStatus();
  // The technician who plugged the adapter back sees the port working in
  // the monitor; a box would only ask for a click.
  quorix::DisplayNota(Monitor, "Porta " + NomePorta(ComPort) + " reaberta");
  // A box of what waited for the port is left for after the handler too,
  // so the bytes that come meanwhile are not held back.
  QTimer::singleShot(0, this, [this] { vcl::Guard([this] { PortaDeVolta(); }); });
}

void TFrmConfVazao::RecusaSemPorta(const std::string& frame, const char* oQue) {
  DisplayPorta(frame, quorix::kDirecaoRecusado);
  // No reply can come: a reading's flags left set would send the next reply
  // down the Modbus road.
  ReadingInstant = false;
  ReadingTotal = false;
  vcl::MessageDlg("A porta " + NomePorta(ComPort) + " está perdida: " + oQue + "." + kReconecte,
                  vcl::TMsgDlgType::mtError, vcl::mbOK);
}

void TFrmConfVazao::PortaDeVolta() {
  AvisaDownloadInterrompido();
  NotificaPorta(false);
}
