// Finding the instrument when its speed and frame are not known: the port
// takes each setting of the plan in turn and sends the upload request, so
// the monitor shows every try; the window's timers wait as long as the
// whole reply takes at that setting, and the ordinary end of a reply judges
// what came. Nothing here waits inside a handler.
#include <QString>

#include "Codec.h"
#include "CommCnf.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "FrmProcura.h"
#include "Instrumento.h"
#include "ResumoLinha.h"

namespace {

namespace ins = quorix::instrumento;

std::string Quadro(const quorix::TAjusteLinha& a) {
  return ResumoQuadro(a.baud, a.dados, a.paridade, a.parada);
}

// "COM1 (/dev/ttyUSB0)", or the port name alone when it maps to no device.
std::string NomePorta(const TComPort& porta) {
  return NomeComDispositivo(porta.PortName(), porta.DeviceName());
}

}  // namespace

void TFrmConfVazao::ProcuraInstrumentoClick() {
  // One search at a time; a second request brings the running one forward.
  if (procura_) {
    FrmProcura->raise();
    return;
  }
  procura_.emplace();
  procura_->original = quorix::AjusteDaPorta(ComPort);
  procura_->plano = quorix::PlanoProcura(procura_->original);
  FrmProcura = new TFrmProcura(this, NomePorta(ComPort), static_cast<int>(procura_->plano.size()));
  FrmProcura->OnCancela = [this] { CancelaProcura(); };
  FrmProcura->show();
  TentaAjuste();
}

void TFrmConfVazao::TentaAjuste() {
  const quorix::TAjusteLinha ajuste = procura_->plano[procura_->tentativa];
  FrmProcura->MostraTentativa(static_cast<int>(procura_->tentativa) + 1, Quadro(ajuste));
  quorix::AplicaAjuste(ajuste, ComPort);
  try {
    ComPort.Open();
  } catch (...) {
    // The error box says why the port refused; the technician gets the
    // port back as it was.
    EncerraProcura(false);
    throw;
  }
  // The monitor tells at which setting each request went out.
  quorix::DisplayNota(Monitor, "Procura: " + Quadro(ajuste));
  Transmite(quorix::QuadroBotao(ins::kUpload, std::nullopt));
  // The search's own wait stands for the reply time-out: silence at a
  // wrong setting is the expected answer, not a fault to report.
  TimerTimeOut.SetEnabled(false);
  TimerProcura.SetEnabled(false);
  TimerProcura.SetInterval(quorix::EsperaMs(ajuste));
  TimerProcura.SetEnabled(true);
}

void TFrmConfVazao::TimerProcuraTimer() {
  TimerProcura.SetEnabled(false);
  // A reply under way is heard to its end, where it is judged.
  if (!RxBuffer.empty() || TimerFimRx.Enabled()) return;
  ProximoAjuste();
}

void TFrmConfVazao::ProximoAjuste() {
  ++procura_->tentativa;
  if (procura_->tentativa == procura_->plano.size()) {
    NenhumInstrumento();
  } else {
    TentaAjuste();
  }
}

bool TFrmConfVazao::ProcuraAceitaResposta(const std::string& resposta) {
  if (!procura_) return true;
  procura_->respondeu = true;
  procura_->achado = quorix::JulgaResposta(resposta);
  return procura_->achado.has_value();
}

void TFrmConfVazao::ProcuraFimDeResposta() {
  if (!procura_ || !procura_->respondeu) return;
  procura_->respondeu = false;
  TimerProcura.SetEnabled(false);
  if (procura_->achado) {
    InstrumentoAchado();
  } else {
    ProximoAjuste();
  }
}

void TFrmConfVazao::InstrumentoAchado() {
  const quorix::TInstrumentoAchado achado = *procura_->achado;
  const quorix::TAjusteLinha original = procura_->original;
  const std::string quadro = Quadro(procura_->plano[procura_->tentativa]);
  EncerraProcura(true);
  const std::string texto = "Instrumento encontrado em " + NomePorta(ComPort) + " a " + quadro +
                            ": estação Modbus " + std::to_string(achado.estacao) + ", versão " +
                            achado.versao + ".\r\nManter estes parâmetros de comunicação?";
  // The port stays at the setting found while the box is open. Only an
  // explicit No gives the old setting back; kept, it is stored as "Grava"
  // in the serial settings dialog stores it.
  if (vcl::MessageDlg(texto, vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo) == vcl::mrNo) {
    quorix::AplicaAjuste(original, ComPort);
    ComPort.Open();
  } else {
    WriteCommCnf(ComPort);
  }
}

void TFrmConfVazao::NenhumInstrumento() {
  EncerraProcura(false);
  vcl::MessageDlg(
      "Nenhum instrumento respondeu em " + NomePorta(ComPort) + " a nenhuma velocidade.",
      vcl::TMsgDlgType::mtWarning, vcl::mbOK);
}

void TFrmConfVazao::CancelaProcura() {
  // A reply still coming in is shown when it ends but not decoded: it
  // answers a request of the search, which is over.
  AwaitingReply = false;
  EncerraProcura(false);
}

void TFrmConfVazao::EncerraProcura(bool manter) {
  TimerProcura.SetEnabled(false);
  TimerTimeOut.SetEnabled(false);
  const quorix::TAjusteLinha original = procura_->original;
  procura_.reset();
  if (FrmProcura) {
    FrmProcura->OnCancela = nullptr;
    FrmProcura->hide();
    FrmProcura->deleteLater();
    FrmProcura = nullptr;
  }
  if (manter) return;
  quorix::AplicaAjuste(original, ComPort);
  ComPort.Open();
}
