// The download of all parameters, and the paced sending of the queue that it
// shares with the table download: one frame about every 300 ms, without
// waiting for the echoes, which come back through the normal receive path.

#include <QLineEdit>
#include <QProgressBar>
#include <optional>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "QtVcl.h"
#include "Variavel.h"

namespace {

const char* const kConfirmaDownload =
    "ATENÇÃO: Esta operação ira transmitir todos os parâmetros para o Quorix\r\n"
    "portando certifique-se que todos os campos estajam corretamente preenchidos.\r\n"
    "Confirma a operação de DownLoad?";

// How many entries the sequence from entry 1 will send.
int TamanhoDaSequencia(const quorix::TFilaDownload& fila) {
  int total = 0;
  while (total + 1 < quorix::kCursorFimDownload && fila[total + 1].Codigo > 0) ++total;
  return total;
}

}  // namespace

void TFrmConfVazao::PbDownLoadClick() {
  // The names window's defaults would overwrite the instrument's own names:
  // the texts go only once the technician has set them.
  const bool comNomes = FrmCnfUnidades->NomesDefinidos();
  if (vcl::MessageDlg(PerguntaDownload(kConfirmaDownload, comNomes), vcl::TMsgDlgType::mtWarning,
                      vcl::mbYesNo) == vcl::mrNo) {
    return;
  }
  std::optional<quorix::TNomesGrandeza> nomes;
  if (comNomes) {
    // The three names go out one byte per character; one that has no byte
    // would go out as "?" in the middle of an otherwise good download.
    for (const QLineEdit* nome :
         {FrmCnfUnidades->Edit1, FrmCnfUnidades->Edit2, FrmCnfUnidades->Edit3}) {
      if (!FrmCnfUnidades->TextoNoCodigo(nome, "O DownLoad não foi feito.")) return;
    }
    nomes = quorix::TNomesGrandeza{FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->Edit1),
                                   FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->Edit2),
                                   FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->Edit3)};
  }
  std::vector<quorix::TEditValor> edits;
  for (QObject* componente : Components()) {
    if (auto* edit = qobject_cast<QLineEdit*>(componente)) {
      edits.push_back({vcl::Tag(edit), vcl::Bytes(edit->text())});
    }
  }
  quorix::PreencheFilaDownload(quorix::DownloadQueue, quorix::DownloadCursor, edits, nomes);
  IniciaConferencia(false, comNomes);
  TimerTx.SetEnabled(true);
}

void TFrmConfVazao::TimerTxTimer() {
  // Off before anything can fail, so a failing send never leaves the timer
  // repeating it every 100 ms.
  TimerTx.SetEnabled(false);
  const auto quadro = quorix::ProximoQuadroDownload(quorix::DownloadQueue, quorix::DownloadCursor);
  if (!quadro) {
    ProgressoDownload->hide();
    AguardaEcos();
    return;
  }
  if (portaPerdida_) {
    // A sequence started while the port is lost (a loss during one stops
    // it already) stops at its first frame and says so once, instead of
    // sending every frame into nothing.
    DesisteConferencia();
    RecusaSemPorta(*quadro, "o DownLoad não foi feito");
    return;
  }
  Transmite(*quadro);
  AnotaEnviado(static_cast<std::uint8_t>((*quadro)[1]));
  TimerTimeOutEco.SetEnabled(true);
  MostraProgresso(quorix::DownloadCursor - 1);
}

void TFrmConfVazao::TimerTimeOutEcoTimer() {
  TimerTx.SetEnabled(true);
  TimerTimeOutEco.SetEnabled(false);
}

void TFrmConfVazao::MostraProgresso(int enviados) {
  // A refill while a sequence runs starts it again from its first entry, so
  // the total is taken anew at every frame.
  ProgressoDownload->setMaximum(TamanhoDaSequencia(quorix::DownloadQueue));
  ProgressoDownload->setValue(enviados);
  ProgressoDownload->show();
}
